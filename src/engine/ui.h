// UI widgets: rect transforms, canvases, graphics (image, raw image, text), canvas groups and
// sprites. Pointer events, buttons, event triggers and raycasters are in ui_events.h.
//
// Coordinates. Screen points are pixels of the logical screen, origin bottom left (camera.h).
// A root canvas is laid out by its scaler: its rect is the screen (or its camera's viewport)
// divided by the scale factor, so with the 1080x1920 reference a 540x960 screen has a
// 1080x1920 canvas at scale 0.5. In ScreenSpaceOverlay mode the canvas's world space *is*
// screen pixels (z 0); in ScreenSpaceCamera mode the canvas is placed `planeDistance` in front
// of its camera, facing it, and scaled to fill its view, so the camera's projection puts it
// exactly over the screen. Either way local coordinates inside the canvas are canvas units.
//
// Layout. A RectTransform keeps anchors, pivot, size delta and anchored position; its rect is
// resolved against its parent's rect whenever asked, and its local position is re-derived
// from the anchored position when its parent changes size (a new screen size, a new parent,
// new anchors). Setting localPosition moves the anchored position along. In prefab files the
// "position" of a RectTransform object is therefore its anchored position (x, y) and z.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Engine;
class Screen;
class Resources;
class FieldReader;
class Canvas;
class Graphic;

// ---------------------------------------------------------------------------------------------
// Sprites

struct SpriteBorder {
  float left = 0, bottom = 0, right = 0, top = 0;  // pixels, for sliced drawing
};

// An image resource: "<path>.png" with its size read from the PNG header; an optional
// "<path>.sprite.json" gives {"border": [l, b, r, t], "pixelsPerUnit": 100, "pivot": [x, y]}.
// Atlases are folders: "Atlas/<atlas>/<sprite>".
struct Sprite {
  std::string name;            // file name without extension
  std::string path;            // resource path it was loaded by
  std::filesystem::path file;  // the PNG, for the front end
  int width = 0;
  int height = 0;
  float pixelsPerUnit = 100;
  SpriteBorder border;
  Vector2 pivot{0.5f, 0.5f};
  Vector2 size() const { return {float(width), float(height)}; }
};

// Registers the sprite loader with `r` (every Resources gets it by default).
void RegisterSpriteLoader(Resources& r);
// Loads a sprite through the current engine's resources (cached, shared); null when missing.
std::shared_ptr<Sprite> LoadSprite(const std::string& path);

// ---------------------------------------------------------------------------------------------
// RectTransform

class RectTransform : public Transform {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };

  RectTransform() = default;
  RectTransform(const RectTransform& o);
  std::shared_ptr<Component> Clone() const override { return std::make_shared<RectTransform>(*this); }
  const char* TypeName() const override { return "RectTransform"; }

  Vector2 anchorMin() const { return anchorMin_; }
  Vector2 anchorMax() const { return anchorMax_; }
  Vector2 pivot() const { return pivot_; }
  Vector2 sizeDelta() const { return sizeDelta_; }
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  // The anchored position keeps its value through these (the rect moves, as it does in the
  // engine this stands in for).
  void SetAnchorMin(Vector2 v);
  void SetAnchorMax(Vector2 v);
  void SetAnchors(Vector2 min, Vector2 max);
  void SetPivot(Vector2 v);
  void SetSizeDelta(Vector2 v);
  void SetAnchoredPosition(Vector2 v);
  // Edges relative to the anchors: lower left and upper right corners.
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);
  // Sets the size along one axis, keeping the anchors.
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The rectangle in this transform's own local space (the pivot at the origin).
  Rect rect() const;
  // Corners in world space: bottom left, top left, top right, bottom right.
  void GetLocalCorners(Vector3 out[4]) const;
  void GetWorldCorners(Vector3 out[4]) const;
  // The same corners in screen pixels, through the camera of this transform's canvas (none for
  // an overlay canvas). The front end draws from these.
  void GetScreenCorners(Vector2 out[4]) const;

  // Nearest canvas at or above this object, or null.
  Canvas* canvas() const;
  // Re-derives the local positions of this transform and its descendants from their anchored
  // positions (done automatically when sizes or parents change).
  void ForceUpdateRectTransforms();

  void OnTransformChanged() override;
  // Objects made in code under a parent get their local position from their anchors here.
  void Awake() override { ApplyLayout(); }

 private:
  friend class Canvas;
  Rect ParentRect() const;
  Vector2 AnchorReference(const Rect& parentRect) const;
  Canvas* DrivingCanvas() const;  // the root canvas on this object, if any
  void ApplyLayout();             // local position from the anchored position
  void LayoutChanged();           // own rect may differ: re-derive self and children
  void RelayoutChildren();

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
  Vector2 anchoredPosition_{};
  Vector2 lastLocal_{};  // local x, y last derived from or written to anchoredPosition_
  Transform* lastParent_ = nullptr;
  bool applying_ = false;
  // The parent's RectTransform and the canvas on this object, as of `linksVersion_`.
  void RefreshLinks() const;
  mutable uint64_t linksVersion_ = 0;
  mutable RectTransform* parentRect_ = nullptr;
  mutable Canvas* ownCanvas_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Canvas

class CanvasScaler : public ComponentT<CanvasScaler> {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };
  const char* TypeName() const override { return "CanvasScaler"; }

  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1080, 1920};
  // Expand fits the reference inside the screen: it matches the width on screens narrower
  // than the reference's aspect and the height on wider ones.
  ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
  float matchWidthOrHeight = 0;  // MatchWidthOrHeight: 0 width, 1 height
  float scaleFactor = 1;         // ConstantPixelSize

  // Scale factor for a drawing area of `pixels`; the default scaler when `s` is null.
  static float ComputeScale(const CanvasScaler* s, Vector2 pixels);
};

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public ComponentT<Canvas> {
 public:
  Canvas() = default;
  Canvas(const Canvas& o);
  const char* TypeName() const override { return "Canvas"; }

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  // The UI camera: set directly, or found by the name of its object when missing.
  std::string worldCameraName;
  float planeDistance = 100;
  int sortingOrder = 0;
  int sortingLayer = 0;  // higher layers draw later
  std::string sortingLayerName = "Default";
  // A nested canvas sorts by its own order only when this is set.
  bool overrideSorting = false;
  int targetDisplay = 0;

  // The camera (ScreenSpaceCamera/WorldSpace), looked up by `worldCameraName` when unset or
  // destroyed; a camera that cannot be found is logged once.
  Ref<Camera> worldCamera();
  // worldCamera() without making a handle: the frame start asks every canvas.
  Camera* LookUpWorldCamera();
  void SetWorldCamera(Ref<Camera> cam) { worldCamera_ = std::move(cam); }
  // The camera its layout and hit tests go through: null for overlays, and for camera canvases
  // whose camera is missing (they fall back to overlay math).
  Camera* renderCamera();

  bool isRootCanvas() const;
  Canvas* rootCanvas();
  Canvas* parentCanvas() const;
  // The root's scale factor.
  float scaleFactor();
  // Sorting that decides draw order and hit priority (a nested canvas without override takes
  // its parent's).
  int effectiveSortingOrder() const;
  int effectiveSortingLayer() const;

  // The graphics this canvas draws, in draw order; depth() of each is its index. Rebuilt on
  // every call from the hierarchy (nested canvases draw their own).
  const std::vector<Graphic*>& graphics();
  int rebuildId() const { return rebuildId_; }
  int rebuildFrame() const { return rebuildFrame_; }

  // Root canvases: size in canvas units and the pose for the current screen and camera;
  // re-applied (and the hierarchy re-laid) when they changed.
  Vector2 RootSize();
  void RefreshRoot();

  void OnEnable() override;
  void OnDisable() override;
  void OnCloned(const CloneMap& map) override;

  // Every enabled canvas on an active object, in draw order: camera canvases (by camera
  // depth) below overlays, then sorting layer, sorting order and hierarchy order. Pointers are
  // valid until the scene changes.
  static std::vector<Canvas*> CanvasesInDrawOrder();
  // Re-applies every root canvas now, looking up missing UI cameras (the UI system does this
  // at the start of every frame).
  static void ForceUpdateCanvases();

 private:
  // What a root canvas's size and pose follow, as read every frame: compared as they are, so
  // that an unchanged frame costs no scale or camera-span arithmetic.
  struct RootState {
    int mode = -1;
    Vector2 pixels;
    Vector2 origin;  // bottom left of the drawing area, pixels
    Vector3 camPos;
    Quaternion camRot;
    int camOrtho = 0;  // an int, not a bool: the state has no padding and compares bytewise
    float camSize = 0;  // orthographic size, or field of view
    float planeDistance = 0;
    // The scaler's settings (the default scaler's when it has none or it is off).
    int scaleMode = 0, matchMode = 0;
    Vector2 reference;
    float match = 0, constantScale = 0;
    bool operator==(const RootState&) const = default;
  };
  RootState ComputeRoot(const Screen& screen, Camera* cam);
  // Re-applies the pose and layout when `s` differs from what was applied last.
  void ApplyRoot(const RootState& s);
  // RefreshRoot() of a root canvas, as the frame start does it for every one.
  void RefreshRootAtFrameStart(const Screen& screen);
  friend class UiSystem;
  Camera* OwnCamera();  // renderCamera() of a root canvas
  // The scaler is asked for at every frame start: the kept answer is looked at inline.
  CanvasScaler* Scaler() { return scalerVersion_ == HierarchyVersion() ? scaler_.get() : FindScaler(); }
  CanvasScaler* FindScaler();
  Ref<Camera> worldCamera_;
  std::vector<Graphic*> graphics_;
  // The enabled graphics on active objects below, culled or not, as of `candidatesVersion_`.
  std::vector<Graphic*> candidates_;
  uint64_t candidatesVersion_ = 0;
  int rebuildId_ = 0;
  int rebuildFrame_ = -1;
  RootState applied_;
  float appliedScale_ = 0;
  // The scaler on the canvas's object, kept until the scenes change.
  Ref<CanvasScaler> scaler_;
  uint64_t scalerVersion_ = 0;
  bool refreshing_ = false;
  bool loggedMissingCamera_ = false;
  int quietLookupFrame_ = -1;
  // The nearest canvas above, kept until the scenes change.
  mutable Canvas* parentCanvas_ = nullptr;
  mutable uint64_t parentVersion_ = 0;
  Ref<Camera> FindCamera();
};

// Keeps the enabled canvases and refreshes the root canvases at the start of every frame
// (before pointer input), so a new screen size or a moved UI camera is laid out at once.
// A per-engine service; canvases add themselves when enabled.
class UiSystem {
 public:
  explicit UiSystem(Engine& e);
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;
  void Add(Canvas& c);
  // Live, enabled canvases on active objects, in the order they were enabled.
  std::vector<Canvas*> canvases();
  void RefreshRoots();

 private:
  Engine& engine_;
  std::vector<Ref<Canvas>> canvases_;
  void CollectLive(std::vector<Canvas*>& out);
  std::vector<Canvas*> live_;
  // The live canvases in the order they were enabled, as of `liveVersion_`.
  std::vector<Ref<Canvas>> liveRefs_;
  uint64_t liveVersion_ = 0;
  const Engine* liveEngine_ = nullptr;
  int hook_ = 0;
};

// Fades and gates everything below it.
class CanvasGroup : public ComponentT<CanvasGroup> {
 public:
  const char* TypeName() const override { return "CanvasGroup"; }
  float alpha() const { return alpha_; }
  void SetAlpha(float a);  // clamped to [0, 1]
  bool interactable = true;
  bool blocksRaycasts = true;
  // Groups above this one are not applied to its children.
  bool ignoreParentGroups = false;

  // Product of the enabled groups' alpha from `go` upwards (stopping after a group that
  // ignores its parents).
  static float GroupAlpha(const GameObject& go);
  // Whether every enabled group from `go` upwards lets the pointer through / allows input.
  static bool BlocksRaycasts(const GameObject& go);
  static bool Interactable(const GameObject& go);

 private:
  float alpha_ = 1;
};

// ---------------------------------------------------------------------------------------------
// Graphics

class Graphic : public Component {
 public:
  Color color = Color::white();
  // Takes part in pointer hit tests.
  bool raycastTarget = true;
  // When set, a graphic whose colour alpha times its groups' alpha is 0 is not drawn (and so
  // not hit). Off by default: a transparent full-screen button still takes taps.
  bool cullTransparentMesh = false;

  RectTransform* rectTransform() const;
  // Nearest canvas at or above this object (enabled or not), or null.
  Canvas* canvas() const;
  // Draw order on its canvas (from the canvas's latest rebuild, done at most once a frame
  // otherwise); -1 when not drawn: inactive, disabled, on a disabled canvas, or culled.
  int depth() const;
  // Colour alpha times the alpha of the canvas groups above.
  float inheritedAlpha() const;
  bool culled() const { return cullTransparentMesh && inheritedAlpha() <= 0; }
  // The graphic's own hit test at a screen point the rect test already passed: false when it
  // is not active, or a canvas group above does not block raycasts.
  virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;
  // Sizes the rect to the content's natural size (images: the sprite's pixels).
  virtual void SetNativeSize() {}

  // Reads "color", "raycastTarget" and "cullTransparentMesh" (for subclasses' registrations).
  static void ReadFields(Graphic& g, FieldReader& f);

 protected:
  Graphic() = default;
  Graphic(const Graphic& o) : Component(o), color(o.color), raycastTarget(o.raycastTarget),
                              cullTransparentMesh(o.cullTransparentMesh) {}

 private:
  friend class Canvas;
  int depth_ = -1;
  int depthStamp_ = -1;  // rebuild id of the canvas that gave depth_
  mutable Canvas* canvas_ = nullptr;  // canvas(), as of `canvasVersion_`
  mutable uint64_t canvasVersion_ = 0;
};

class Image : public ComponentT<Image, Graphic> {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
  const char* TypeName() const override { return "Image"; }

  std::shared_ptr<Sprite> sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool fillCenter = true;
  bool preserveAspect = false;
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float v);  // clamped to [0, 1]

  // The rect takes the sprite's pixel size (nothing without a sprite).
  void SetNativeSize() override;

  static void ReadImageFields(Image& img, FieldReader& f);

 private:
  float fillAmount_ = 1;
};

class RawImage : public ComponentT<RawImage, Graphic> {
 public:
  const char* TypeName() const override { return "RawImage"; }
  std::shared_ptr<Sprite> texture;
  Rect uvRect{0, 0, 1, 1};
  void SetNativeSize() override;
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// A piece of rich text with one style.
struct TextRun {
  std::string text;
  Color color;
  bool bold = false;
  bool italic = false;
  int size = 0;  // 0: the label's font size
};

// A text label. The text keeps its rich-text tags (<color=#RRGGBB>, <color=red>, <b>, <i>,
// <size=N>); runs() splits it for drawing.
class Text : public ComponentT<Text, Graphic> {
 public:
  const char* TypeName() const override { return "Text"; }

  const std::string& text() const { return text_; }
  virtual void SetText(const std::string& s) { text_ = s; }

  std::string font;
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1;
  bool supportRichText = true;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;

  // The text without tags (the tags themselves when rich text is off).
  std::string plainText() const;
  std::vector<TextRun> runs() const;

  // Splits rich text into runs; unknown or broken tags are kept as literal text.
  static std::vector<TextRun> ParseRichText(const std::string& s, Color base);

  static void ReadTextFields(Text& t, FieldReader& f);

 private:
  std::string text_;
};

// Drop shadow under a graphic (Outline draws it on four sides).
class Shadow : public ComponentT<Shadow> {
 public:
  const char* TypeName() const override { return "Shadow"; }
  Color effectColor{0, 0, 0, 0.5f};
  Vector2 effectDistance{1, -1};
  bool useGraphicAlpha = true;
};

class Outline : public ComponentT<Outline, Shadow> {
 public:
  const char* TypeName() const override { return "Outline"; }
};

// ---------------------------------------------------------------------------------------------
// Screen / rect conversions

struct RectTransformUtility {
  // The pointer ray: from the camera, or for no camera straight into an overlay canvas.
  static Ray ScreenPointToRay(const Camera* cam, Vector2 screenPoint);
  static Vector2 WorldToScreenPoint(const Camera* cam, Vector3 world);
  // Where the pointer ray meets the rect's plane; false when it runs parallel or behind.
  static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                 const Camera* cam, Vector3& world);
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                 const Camera* cam, Vector2& local);
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* cam);
  // The same test for the pointer ray ScreenPointToRay(cam, screenPoint) made once: a raycaster
  // tests every graphic of a canvas against one pointer, and the ray cost more than the test.
  static bool RectangleContainsScreenPoint(const RectTransform& rect, const Ray& pointerRay);

 private:
  static bool RayToWorldPointInRectangle(const RectTransform& rect, const Ray& ray, Vector3& world);
};

}  // namespace engine
