/*
 * Turns anchors, pivots and size deltas into rectangles, and sizes and places the root canvases
 * those rectangles resolve against. At frame start the UiSystem hook walks the live root canvases;
 * Canvas snapshots the screen, camera and scaler inputs and, if they differ from the last
 * snapshot, sets the canvas size, pose and scale and lays out the rects below it. Layout queries
 * made in between run the same refresh on demand. Graphics get their depth from a walk of their
 * canvas, and pointer tests intersect a ray with a rect's plane. Many lookups are cached against
 * HierarchyVersion(), so a change of hierarchy must bump it.
 */
#include "engine/ui.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "engine/engine.h"
#include "engine/image_info.h"
#include "engine/log.h"
#include "engine/media.h"
#include "engine/paths.h"
#include "engine/registry.h"
#include "engine/resources.h"
#include "engine/screen.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
// Shared by the canvases, so a rebuild id is never used by two of them: a graphic's depth stamp
// can match only the rebuild that numbered it.
int g_rebuildCounter = 0;

int Frame() { return Engine::Current().time().frameCount; }

// Null for a plain Transform, and for a null argument.
RectTransform* AsRect(Transform* t) { return dynamic_cast<RectTransform*>(t); }
}  // namespace

// ---------------- Sprite ----------------

void RegisterSpriteLoader(Resources& r) {
  // `base` is the path without an extension. The suffixes are added with += because replacing an
  // extension would cut names with a dot: "icon.v2" must become "icon.v2.png". A missing PNG
  // returns null without a log entry, while a refused or unreadable one is logged here. The
  // .sprite.json beside it is optional.
  r.RegisterLoader<Sprite>([](Resources& res, const fs::path& base, const std::string& path) -> std::shared_ptr<Sprite> {
    fs::path png = base;
    png += ".png";
    // With an error_code a path that cannot be examined counts as missing instead of throwing.
    std::error_code ec;
    if (!fs::is_regular_file(png, ec)) return nullptr;
    if (!Paths::IsInside(res.root(), png)) {  // a link out of the root
      Log::Error(fmt::format("Resources: refused file \"{}\": it leads out of the resource root", png.string()));
      return nullptr;
    }
    auto size = ReadPngSizeFile(png);
    if (!size) {
      Log::Error(fmt::format("Sprite \"{}\": not a readable PNG file", path));
      return nullptr;
    }
    auto s = std::make_shared<Sprite>();
    s->name = base.filename().string();
    s->path = path;
    s->file = png;
    s->width = size->width;
    s->height = size->height;
    fs::path side = base;
    side += ".sprite.json";
    std::string text;
    if (res.ReadFile(side, text)) {
      // Parsing with exceptions off turns malformed text into a discarded value, which is not an
      // object, so it ends in the error below. The sprite is still returned, with its default
      // settings.
      json j = json::parse(text, nullptr, false);
      if (!j.is_object()) {
        Log::Error(fmt::format("Sprite \"{}\": {}.sprite.json is not a JSON object", path, path));
      } else {
        FieldReader f(j, path + ".sprite.json");
        s->pixelsPerUnit = f.Float("pixelsPerUnit", s->pixelsPerUnit);
        // Written as a negated test so that NaN is replaced as well as zero and negative values.
        if (!(s->pixelsPerUnit > 0)) s->pixelsPerUnit = 100;
        s->pivot = f.Vec2("pivot", s->pivot);
        if (j.contains("border")) {
          const json& b = j["border"];
          // The border is taken whole or not at all: anything but four numbers leaves the default
          // in place.
          if (b.is_array() && b.size() == 4 && std::all_of(b.begin(), b.end(), [](const json& v) { return v.is_number(); }))
            s->border = {b[0].get<float>(), b[1].get<float>(), b[2].get<float>(), b[3].get<float>()};
          else
            Log::Warning(fmt::format("Sprite \"{}\": \"border\" should be [left, bottom, right, top]", path));
        }
        for (auto& e : f.errors()) Log::Warning(e);
      }
    }
    return s;
  });
}

namespace {
// The constant exists for its initializer: the comma expression registers the loader during static
// initialization and then yields true.
const bool kSpriteLoader = (Resources::AddDefaultLoaders(RegisterSpriteLoader), true);
}  // namespace

std::shared_ptr<Sprite> LoadSprite(const std::string& path) { return Engine::Current().Get<Resources>().Load<Sprite>(path); }

// ---------------- RectTransform ----------------

RectTransform::RectTransform(const RectTransform& o)
    : Transform(o),
      anchorMin_(o.anchorMin_),
      anchorMax_(o.anchorMax_),
      pivot_(o.pivot_),
      sizeDelta_(o.sizeDelta_),
      anchoredPosition_(o.anchoredPosition_),
      lastLocal_(o.lastLocal_) {}

namespace {
// The nearest canvas on the object or above it, without making handles (layout asks often).
Canvas* CanvasAbove(const GameObject* go) {
  // The search starts at the object itself, so an object that holds a canvas gets that one and not
  // the one above.
  for (const Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
    if (Canvas* c = t->gameObject()->FindComponent<Canvas>()) return c;
  return nullptr;
}
}  // namespace

Canvas* RectTransform::canvas() const { return CanvasAbove(gameObject()); }

// The canvas that sets this rect's size and pose, or null when the rect is laid out by its
// anchors. It must be on the same object, be a root and not be in world space; rects of nested and
// world-space canvases follow the ordinary anchor rules.
Canvas* RectTransform::DrivingCanvas() const {
  if (!gameObject()) return nullptr;
  RefreshLinks();
  Canvas* c = ownCanvas_;
  if (c && c->renderMode != RenderMode::WorldSpace && c->isRootCanvas()) return c;
  return nullptr;
}

// Fills parentRect_ and ownCanvas_, raw pointers that hold for one hierarchy version only. Code
// that reads them has to call this first.
void RectTransform::RefreshLinks() const {
  // Every rect asks its parent's, up to the canvas: the links change only with the hierarchy.
  if (linksVersion_ == HierarchyVersion()) return;
  linksVersion_ = HierarchyVersion();
  parentRect_ = AsRect(parent());
  ownCanvas_ = gameObject() ? gameObject()->FindComponent<Canvas>() : nullptr;
}

// Recurses upwards through rect() until it meets a root canvas or a parent that is not a rect. In
// the latter case the result is an empty rect at the origin, so stretched anchors add nothing and
// the size is just sizeDelta_.
Rect RectTransform::ParentRect() const {
  RefreshLinks();
  if (parentRect_) return parentRect_->rect();
  return {};
}

Vector2 RectTransform::AnchorReference(const Rect& pr) const {
  Vector2 lo{pr.x + pr.width * anchorMin_.x, pr.y + pr.height * anchorMin_.y};
  Vector2 hi{pr.x + pr.width * anchorMax_.x, pr.y + pr.height * anchorMax_.y};
  return {lo.x + (hi.x - lo.x) * pivot_.x, lo.y + (hi.y - lo.y) * pivot_.y};
}

// The rect in its own local space, where the pivot is the origin. With a parent 800 wide, anchors
// 0.25 to 0.75 and a size delta of 20, the width is 0.5 * 800 + 20 = 420, and pivot 0.5 puts x at
// -210. Nothing is cached: the parents are asked again on each call.
Rect RectTransform::rect() const {
  if (Canvas* c = DrivingCanvas()) {
    Vector2 size = c->RootSize();
    return {-0.5f * size.x, -0.5f * size.y, size.x, size.y};
  }
  Rect pr = ParentRect();
  Vector2 size{(anchorMax_.x - anchorMin_.x) * pr.width + sizeDelta_.x,
               (anchorMax_.y - anchorMin_.y) * pr.height + sizeDelta_.y};
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// Derives local x and y from the anchors and the anchored position; z stays as it is.
void RectTransform::ApplyLayout() {
  if (!gameObject() || DrivingCanvas()) return;  // a root canvas's pose belongs to the canvas
  Vector2 ref = AnchorReference(ParentRect());
  Vector3 lp = localPosition();
  Vector3 want{ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, lp.z};
  // Recorded before the move, and even when there is no move, since OnTransformChanged compares
  // against it to tell a move made by outside code from one made by layout.
  lastLocal_ = {want.x, want.y};
  if (want == lp) return;
  // Makes OnTransformChanged return at once for this write; otherwise layout would react to its
  // own move.
  applying_ = true;
  SetLocalPosition(want);
  applying_ = false;
}

// Lays out the rects below, a parent before its children. The walk does not pass through a child
// without a RectTransform, so rects below such a child are not visited.
void RectTransform::RelayoutChildren() {
  for (auto& ch : children()) {
    if (ch->IsDestroyed()) continue;
    if (auto* rt = AsRect(&ch->transform())) {
      // Noted here so that a later OnTransformChanged does not take this parent for a new one and
      // lay out the subtree again.
      rt->lastParent_ = this;
      rt->ApplyLayout();
      rt->RelayoutChildren();
    }
  }
}

// For changes that can alter the rect's size: the children's anchors resolve against it, so they
// have to follow.
void RectTransform::LayoutChanged() {
  ApplyLayout();
  RelayoutChildren();
}

void RectTransform::ForceUpdateRectTransforms() { LayoutChanged(); }

// Keeps the anchored position and the local position in agreement when the transform changes from
// outside. Which of the two gives way depends on whether local x or y differs from what was last
// recorded. With the anchor reference at x = 100, a tween that moves local x to 130 leaves an
// anchored x of 30.
void RectTransform::OnTransformChanged() {
  if (applying_ || !gameObject()) return;
  // The canvas owns this pose, so only the parent is remembered.
  if (DrivingCanvas()) {
    lastParent_ = parent();
    return;
  }
  Vector3 lp = localPosition();
  if (lp.x != lastLocal_.x || lp.y != lastLocal_.y) {
    // Moved by its local position (code, tweens): the anchored position follows.
    anchoredPosition_ = Vector2{lp.x, lp.y} - AnchorReference(ParentRect());
    lastLocal_ = {lp.x, lp.y};
  } else {
    // A new parent, rotation or scale: the anchored position holds.
    ApplyLayout();
  }
  // Another parent can have another size, which resizes a stretched rect and so moves its
  // children.
  if (parent() != lastParent_) {
    lastParent_ = parent();
    RelayoutChildren();
  }
}

// The size delta and the anchored position are kept, so the rect itself moves or changes size with
// its anchors.
void RectTransform::SetAnchorMin(Vector2 v) {
  anchorMin_ = v;
  LayoutChanged();
}
void RectTransform::SetAnchorMax(Vector2 v) {
  anchorMax_ = v;
  LayoutChanged();
}
// Sets both anchors before the one layout pass. Two separate calls would lay out the subtree
// twice, the first time with a mix of old and new anchors.
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
  anchorMin_ = min;
  anchorMax_ = max;
  LayoutChanged();
}
// The anchored position holds, so the rect shifts around it. With both anchors at one point and a
// width of 100, going from pivot 0.5 to 0 changes the local span from -50..50 to 0..100.
void RectTransform::SetPivot(Vector2 v) {
  pivot_ = v;
  LayoutChanged();
}
void RectTransform::SetSizeDelta(Vector2 v) {
  sizeDelta_ = v;
  LayoutChanged();
}
// Children are placed relative to this rect's size and pivot, which a move does not change, so
// they need no layout.
void RectTransform::SetAnchoredPosition(Vector2 v) {
  anchoredPosition_ = v;
  ApplyLayout();
}

// The lower left corner measured from the lower anchor; offsetMax is the upper right corner
// measured from the upper anchor. An anchored x of 10 with a size delta of 100 and pivot 0.5 gives
// -40 here and 60 there.
Vector2 RectTransform::offsetMin() const {
  return {anchoredPosition_.x - sizeDelta_.x * pivot_.x, anchoredPosition_.y - sizeDelta_.y * pivot_.y};
}
Vector2 RectTransform::offsetMax() const {
  return {anchoredPosition_.x + sizeDelta_.x * (1 - pivot_.x), anchoredPosition_.y + sizeDelta_.y * (1 - pivot_.y)};
}
// Moves the lower left corner and leaves offsetMax where it is. From -40 and 60 with pivot 0.5,
// setting -30 gives d = 10: the size delta drops from 100 to 90 and the anchored x rises from 10
// to 15, so the maximum is still 15 + 45 = 60.
void RectTransform::SetOffsetMin(Vector2 v) {
  Vector2 d = v - offsetMin();
  sizeDelta_ = sizeDelta_ - d;
  anchoredPosition_ = anchoredPosition_ + Vector2{d.x * (1 - pivot_.x), d.y * (1 - pivot_.y)};
  LayoutChanged();
}
// The mirror case: the size grows by d and the anchored position moves by the pivot's share of it,
// which keeps offsetMin in place.
void RectTransform::SetOffsetMax(Vector2 v) {
  Vector2 d = v - offsetMax();
  sizeDelta_ = sizeDelta_ + d;
  anchoredPosition_ = anchoredPosition_ + Vector2{d.x * pivot_.x, d.y * pivot_.y};
  LayoutChanged();
}

// Solves the size formula of rect() for the size delta on one axis. With a parent 800 wide and
// anchors 0.25 to 0.75, a size of 500 needs a delta of 500 - 400 = 100. The anchored position
// holds, so the rect grows around its pivot.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  Rect pr = ParentRect();
  if (axis == Axis::Horizontal)
    sizeDelta_.x = size - pr.width * (anchorMax_.x - anchorMin_.x);
  else
    sizeDelta_.y = size - pr.height * (anchorMax_.y - anchorMin_.y);
  LayoutChanged();
}

// Order: lower left, upper left, upper right, lower right. The world and screen versions build on
// this and keep it.
void RectTransform::GetLocalCorners(Vector3 out[4]) const {
  Rect r = rect();
  out[0] = {r.x, r.y, 0};
  out[1] = {r.x, r.y + r.height, 0};
  out[2] = {r.x + r.width, r.y + r.height, 0};
  out[3] = {r.x + r.width, r.y, 0};
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
  GetLocalCorners(out);
  for (int i = 0; i < 4; ++i) out[i] = TransformPoint(out[i]);
}

void RectTransform::GetScreenCorners(Vector2 out[4]) const {
  Vector3 w[4];
  GetWorldCorners(w);
  Canvas* c = canvas();
  // A null camera, as for an overlay canvas, means that world x and y already are screen pixels.
  Camera* cam = c ? c->renderCamera() : nullptr;
  for (int i = 0; i < 4; ++i) out[i] = RectTransformUtility::WorldToScreenPoint(cam, w[i]);
}

// ---------------- CanvasScaler ----------------

float CanvasScaler::ComputeScale(const CanvasScaler* s, Vector2 px) {
  // Stands in for a missing or disabled scaler, so both cases scale alike.
  static const CanvasScaler defaults;
  if (!s || !s->enabled()) s = &defaults;
  if (s->uiScaleMode == ScaleMode::ConstantPixelSize) return s->scaleFactor > 0 ? s->scaleFactor : 1.0f;
  // Covers zero, negative and NaN sizes. Past this point both ratios are positive, as the
  // logarithms below require.
  if (!(s->referenceResolution.x > 0) || !(s->referenceResolution.y > 0) || !(px.x > 0) || !(px.y > 0)) return 1.0f;
  float rx = px.x / s->referenceResolution.x, ry = px.y / s->referenceResolution.y;
  switch (s->screenMatchMode) {
    case ScreenMatchMode::Expand: return std::min(rx, ry);
    case ScreenMatchMode::Shrink: return std::max(rx, ry);
    case ScreenMatchMode::MatchWidthOrHeight: {
      float m = Mathf::Clamp01(s->matchWidthOrHeight);
      // Blends the ratios on a logarithmic scale, so that doubling one and halving the other
      // cancel out: ratios 2 and 0.5 with match 0.5 give 2^0 = 1, where a plain average would give
      // 1.25.
      return std::pow(2.0f, Mathf::LerpUnclamped(std::log2(rx), std::log2(ry), m));
    }
  }
  return 1.0f;
}

// ---------------- Canvas ----------------

Canvas::Canvas(const Canvas& o)
    : ComponentT<Canvas>(o),
      renderMode(o.renderMode),
      worldCameraName(o.worldCameraName),
      planeDistance(o.planeDistance),
      sortingOrder(o.sortingOrder),
      sortingLayer(o.sortingLayer),
      sortingLayerName(o.sortingLayerName),
      overrideSorting(o.overrideSorting),
      targetDisplay(o.targetDisplay),
      worldCamera_(o.worldCamera_) {}

void Canvas::OnCloned(const CloneMap& map) { worldCamera_ = map.Remap(worldCamera_); }

// Searches by name. The result is empty if no name is set, if no object is found, or if the object
// found has no Camera.
Ref<Camera> Canvas::FindCamera() {
  if (worldCameraName.empty()) return {};
  if (auto go = GameObject::Find(worldCameraName))
    if (auto cam = go->GetComponent<Camera>()) return cam;
  return {};
}

Ref<Camera> Canvas::worldCamera() {
  if (LookUpWorldCamera()) return worldCamera_;
  return {};
}

// The lookup that logs. A camera that is already set and alive wins over the name, and an overlay
// canvas does not search. The warning appears once and is armed again when a search succeeds, so a
// camera lost later is reported anew.
Camera* Canvas::LookUpWorldCamera() {
  if (Camera* cam = worldCamera_.get()) return cam;
  if (renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
  if ((worldCamera_ = FindCamera())) {
    loggedMissingCamera_ = false;
    return worldCamera_.get();
  }
  if (!loggedMissingCamera_) {
    loggedMissingCamera_ = true;
    std::string who = gameObject() ? gameObject()->name() : std::string("?");
    if (worldCameraName.empty())
      Log::Warning(fmt::format("Canvas \"{}\" has no UI camera; it is laid out as a screen overlay", who));
    else
      Log::Warning(fmt::format("Canvas \"{}\": UI camera \"{}\" not found; it is laid out as a screen overlay", who,
                               worldCameraName));
  }
  return {};
}

// A nested canvas is drawn with its root's camera, whatever its own settings say. The recursion is
// one step deep, as a root is its own root.
Camera* Canvas::renderCamera() {
  Canvas* root = rootCanvas();
  if (root != this) return root->renderCamera();
  return OwnCamera();
}

Camera* Canvas::OwnCamera() {
  // An overlay ignores a camera that has been set; null tells callers to treat world x and y as
  // pixels.
  if (renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
  if (auto* cam = worldCamera_.get()) return cam;
  // Layout asks often: look the camera up quietly, at most once a frame. The frame start
  // (UiSystem) does the logged lookup.
  if (quietLookupFrame_ != Frame()) {
    quietLookupFrame_ = Frame();
    worldCamera_ = FindCamera();
  }
  return worldCamera_.get();
}

// The nearest canvas above this object, its own excluded. Null is a valid cached answer (a root
// canvas), so the version and not the pointer decides whether to search again.
Canvas* Canvas::parentCanvas() const {
  if (!gameObject()) return nullptr;
  if (parentVersion_ != HierarchyVersion()) {
    parentVersion_ = HierarchyVersion();
    parentCanvas_ = nullptr;
    for (Transform* t = gameObject()->transform().parent(); t && !parentCanvas_; t = t->parent())
      parentCanvas_ = t->gameObject()->FindComponent<Canvas>();
  }
  return parentCanvas_;
}

bool Canvas::isRootCanvas() const { return parentCanvas() == nullptr; }

Canvas* Canvas::rootCanvas() {
  Canvas* c = this;
  while (Canvas* p = c->parentCanvas()) c = p;
  return c;
}

// In screen pixels per canvas unit, taken from the root for nested canvases too. The refresh first
// brings in a screen or camera change made during the frame; until a scale has been applied the
// answer is 1.
float Canvas::scaleFactor() {
  Canvas* root = rootCanvas();
  root->RefreshRoot();
  return root->appliedScale_ > 0 ? root->appliedScale_ : 1.0f;
}

// Climbs until a canvas overrides sorting or the root is reached, so the sortingOrder of a nested
// canvas without overrideSorting has no effect. effectiveSortingLayer works the same way.
int Canvas::effectiveSortingOrder() const {
  if (overrideSorting) return sortingOrder;
  Canvas* p = parentCanvas();
  return p ? p->effectiveSortingOrder() : sortingOrder;
}

int Canvas::effectiveSortingLayer() const {
  if (overrideSorting) return sortingLayer;
  Canvas* p = parentCanvas();
  return p ? p->effectiveSortingLayer() : sortingLayer;
}

// Keeps the scaler found together with the hierarchy version it was found in. Needs a game object,
// which the refresh functions check before they get here.
CanvasScaler* Canvas::FindScaler() {
  scalerVersion_ = HierarchyVersion();
  CanvasScaler* found = gameObject()->FindComponent<CanvasScaler>();
  if (found != scaler_.get()) scaler_ = found ? Ref<CanvasScaler>(found) : Ref<CanvasScaler>();
  return scaler_.get();
}

// Gathers what the root's size, scale and pose are computed from, without applying it. ApplyRoot
// compares the result with the last one, so a new input to the layout has to be added to RootState
// or its changes go unnoticed.
Canvas::RootState Canvas::ComputeRoot(const Screen& screen, Camera* cam) {
  RootState s;
  const float w = float(screen.width()), h = float(screen.height());
  if (cam) {
    const Rect& vr = cam->rect;  // pixelRect() on `screen`, without looking the screen up again
    // A camera rect of (0.5, 0, 0.5, 1) on a 1920 x 1080 screen gives 960 x 1080 pixels starting
    // at (960, 0).
    const Rect pr{vr.x * w, vr.y * h, vr.width * w, vr.height * h};
    if (pr.width > 0 && pr.height > 0) {
      s.mode = int(RenderMode::ScreenSpaceCamera);
      s.pixels = {pr.width, pr.height};
      s.origin = {pr.x, pr.y};
      const Transform& ct = cam->transform();
      s.camPos = ct.position();
      s.camRot = ct.rotation();
      s.camOrtho = cam->orthographic;
      s.camSize = cam->orthographic ? cam->orthographicSize : cam->fieldOfView;
      s.planeDistance = planeDistance;
    }
  }
  // The mode is still negative when there is no camera or its view is empty; the canvas then
  // covers the whole screen as an overlay.
  if (s.mode < 0) {
    s.mode = int(RenderMode::ScreenSpaceOverlay);
    s.pixels = {w, h};
  }
  static const CanvasScaler defaults;
  const CanvasScaler* sc = Scaler();
  // Putting the defaults into the state makes removing a scaler and disabling it look the same to
  // the comparison.
  if (!sc || !sc->enabled()) sc = &defaults;
  s.scaleMode = int(sc->uiScaleMode);
  s.matchMode = int(sc->screenMatchMode);
  s.reference = sc->referenceResolution;
  s.match = sc->matchWidthOrHeight;
  s.constantScale = sc->scaleFactor;
  return s;
}

// The canvas size in its own units: 1920 x 1080 pixels at scale 2 are 960 x 540 units. While
// ApplyRoot is running the refresh returns at once and the new size is answered.
Vector2 Canvas::RootSize() {
  RefreshRoot();
  if (appliedScale_ <= 0) return {};
  return applied_.pixels / appliedScale_;
}

void Canvas::RefreshRoot() {
  // The layout started by ApplyRoot asks for RootSize and so comes back here; refreshing_ ends
  // that recursion.
  if (refreshing_ || !gameObject() || renderMode == RenderMode::WorldSpace || !isRootCanvas()) return;
  // Only a root canvas is refreshed: its camera is its own.
  ApplyRoot(ComputeRoot(Engine::Current().Get<Screen>(),
                        renderMode == RenderMode::ScreenSpaceCamera ? OwnCamera() : nullptr));
}

void Canvas::RefreshRootAtFrameStart(const Screen& screen) {
  // Does not test for a root canvas: RefreshRoots has done so.
  if (refreshing_ || !gameObject() || renderMode == RenderMode::WorldSpace) return;
  Camera* cam = nullptr;
  if (renderMode == RenderMode::ScreenSpaceCamera) {
    // The logged lookup; a camera it cannot find is not looked for again quietly this frame,
    // as the layout's own lookup (OwnCamera) would have done right after it.
    cam = worldCamera_.get();
    if (!cam) cam = LookUpWorldCamera();
    if (!cam) quietLookupFrame_ = Frame();
  }
  ApplyRoot(ComputeRoot(screen, cam));
}

void Canvas::ApplyRoot(const RootState& s) {
  // Nearly every frame nothing changed: the same bytes say so cheaper than comparing each field.
  // Compared a word at a time inline: the call to memcmp cost more than the compare.
  static_assert(sizeof(RootState) == 21 * 4, "RootState must have no padding");
  const auto* a = reinterpret_cast<const unsigned char*>(&s);
  const auto* b = reinterpret_cast<const unsigned char*>(&applied_);
  uint64_t diff = 0;
  // Of the 84 bytes, ten words cover the first 80 and the copy after the loop the last 4. memcpy
  // keeps the reads legal whatever the alignment.
  for (size_t i = 0; i + 8 <= sizeof s; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    diff |= x ^ y;
  }
  uint32_t x, y;
  std::memcpy(&x, a + sizeof s - 4, 4);
  std::memcpy(&y, b + sizeof s - 4, 4);
  diff |= x ^ y;
  // Both tests matter. Values can be equal with different bits, such as 0.0 and -0.0, and a NaN
  // differs from itself while its bits stay the same; without the bit test it would cause a full
  // layout on each refresh.
  if (diff == 0 || s == applied_) return;
  refreshing_ = true;
  // Before the pose: layout queried while it is applied sees the new size.
  applied_ = s;
  const CanvasScaler* sc = Scaler();
  const float scale = CanvasScaler::ComputeScale(sc && sc->enabled() ? sc : nullptr, s.pixels);
  appliedScale_ = scale;
  Transform& t = transform();
  auto* rt = AsRect(&t);
  Vector2 size = s.pixels / scale;
  if (rt) {
    // The fields are written directly because the setters would lay out the children now, before
    // the pose and scale are set. One pass at the end does it instead.
    rt->anchorMin_ = rt->anchorMax_ = Vector2{0, 0};
    rt->pivot_ = {0.5f, 0.5f};
    rt->sizeDelta_ = size;
  }
  float k;  // world units per canvas unit
  if (s.mode == int(RenderMode::ScreenSpaceCamera)) {
    // The height the camera sees at the plane, in world units. For a perspective camera camSize
    // holds the field of view: 60 degrees at distance 100 gives 2 * 100 * tan(30 degrees), about
    // 115.5.
    const float span =
        s.camOrtho ? 2 * s.camSize : 2 * s.planeDistance * std::tan(s.camSize * 0.5f * Mathf::Deg2Rad);
    // Makes the canvas fill the view. With orthographic size 5 the span is 10; over 1080 pixels at
    // scale 2, k is about 0.0185, and the canvas height of 540 units times k is 10 again.
    k = span / s.pixels.y * scale;
    t.SetPosition(s.camPos + s.camRot * Vector3{0, 0, s.planeDistance});
    t.SetRotation(s.camRot);
  } else {
    k = scale;
    // One world unit is one pixel here, and the pivot is central, so a 1920 x 1080 overlay sits at
    // (960, 540).
    t.SetPosition({s.origin.x + s.pixels.x / 2, s.origin.y + s.pixels.y / 2, 0});
    t.SetRotation(Quaternion::identity());
  }
  // Divides the parent's scale out so that the world scale comes to k: under a parent scaled by 2,
  // k = 1 needs a local scale of 0.5. A parent scale of almost zero is left out, since dividing by
  // it would give a huge or infinite scale.
  Vector3 ps = t.parent() ? t.parent()->lossyScale() : Vector3::one();
  auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
  t.SetLocalScale({div(k, ps.x), div(k, ps.y), div(k, ps.z)});
  // Last, once size and pose are final; refreshing_ is still set, so rects that ask for the canvas
  // size do not start another refresh.
  if (rt) rt->RelayoutChildren();
  refreshing_ = false;
}

// Rebuilds the list on each call and returns a reference to the member, so the next call
// overwrites what an earlier caller still holds. List order is drawing depth, starting at 0.
const std::vector<Graphic*>& Canvas::graphics() {
  graphics_.clear();
  // A new id retires the stamps of the previous rebuild. It is taken before the early return, so
  // graphics of an inactive canvas lose their depth too.
  rebuildId_ = ++g_rebuildCounter;
  rebuildFrame_ = Frame();
  if (!isActiveAndEnabled()) return graphics_;
  // Which graphics the canvas holds, and in what order, changes only with the hierarchy; every
  // pointer test asks, so the walk is kept. Culling follows alpha, which changes without the
  // hierarchy, so it is checked on each rebuild.
  if (candidatesVersion_ != HierarchyVersion()) {
    candidatesVersion_ = HierarchyVersion();
    candidates_.clear();
    // Depth first: an object's graphics come before those of its children, and earlier siblings
    // before later ones. `self` is true only for the starting object, whose own canvas must not
    // end the walk.
    std::function<void(GameObject&, bool)> walk = [&](GameObject& go, bool self) {
      if (!go.activeSelf() || go.IsDestroyed()) return;
      if (!self && go.GetComponent<Canvas>()) return;  // a nested canvas draws its own
      for (auto& c : go.components()) {
        auto* g = detail::ComponentAs<Graphic>(c.get());
        if (!g || g->IsDestroyed() || !g->enabled()) continue;
        candidates_.push_back(g);
      }
      for (auto& ch : go.transform().children()) walk(*ch, false);
    };
    walk(*gameObject(), true);
  }
  int n = 0;
  for (Graphic* g : candidates_) {
    // A culled graphic takes no number and keeps its old stamp, for which depth() answers -1. With
    // the second of three culled, the others get 0 and 1.
    if (g->culled()) continue;
    g->depth_ = n++;
    g->depthStamp_ = rebuildId_;
    graphics_.push_back(g);
  }
  return graphics_;
}

void Canvas::OnEnable() {
  // Enabling a canvas repeatedly is fine: Add ignores one it already holds.
  Engine::Current().Get<UiSystem>().Add(*this);
  // Lay the copy out at once: code that made it may read positions before the next frame.
  RefreshRoot();
}

// Nothing to undo: UiSystem keeps its reference and filters out canvases that are not active and
// enabled.
void Canvas::OnDisable() {}

// First in the list is drawn first. Canvases with a camera come before overlays, then camera
// depth, sorting layer, sorting order and hierarchy position decide, in that order.
std::vector<Canvas*> Canvas::CanvasesInDrawOrder() {
  auto list = Engine::Current().Get<UiSystem>().canvases();
  // Hierarchy order of every canvas on an active object, kept until the scenes change.
  static const Engine* orderEngine = nullptr;
  static uint64_t orderVersion = 0;
  static std::unordered_map<const Canvas*, int> order;
  static int n = 0;
  // The cache is tied to one engine as well as one version, as its keys are raw pointers to that
  // engine's canvases.
  if (orderEngine != &Engine::Current() || orderVersion != HierarchyVersion()) {
    orderEngine = &Engine::Current();
    orderVersion = HierarchyVersion();
    order.clear();
    n = 0;
    Engine::Current().ForEachObject(
        [&](GameObject& g) {
          for (auto& c : g.components())
            if (!c->IsDestroyed())
              if (Canvas* cv = detail::ComponentAs<Canvas>(c.get())) order[cv] = n++;
        },
        false);
  }
  struct Key {
    int overlay;
    float camDepth;
    int layer, sort, hier;
  };
  std::vector<std::pair<Key, Canvas*>> keyed;
  for (Canvas* c : list) {
    Canvas* root = c->rootCanvas();
    Camera* cam = root->renderCamera();
    // A canvas the hierarchy walk did not meet gets n, one past the last position, and so comes
    // after the known ones when the other keys are equal.
    keyed.push_back({{cam ? 0 : 1, cam ? cam->depth : 0.0f, c->effectiveSortingLayer(), c->effectiveSortingOrder(),
                      order.count(c) ? order.at(c) : n},
                     c});
  }
  // Stable, so canvases with equal keys keep the order in which UiSystem lists them.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    const Key &x = a.first, &y = b.first;
    if (x.overlay != y.overlay) return x.overlay < y.overlay;
    if (x.camDepth != y.camDepth) return x.camDepth < y.camDepth;
    if (x.layer != y.layer) return x.layer < y.layer;
    if (x.sort != y.sort) return x.sort < y.sort;
    return x.hier < y.hier;
  });
  std::vector<Canvas*> out;
  for (auto& k : keyed) out.push_back(k.second);
  return out;
}

void Canvas::ForceUpdateCanvases() { Engine::Current().Get<UiSystem>().RefreshRoots(); }

// ---------------- UiSystem ----------------

UiSystem::UiSystem(Engine& e) : engine_(e) {
  // Placed ahead of Phase::Input so that input handling meets roots already sized for this frame.
  hook_ = e.AddHook(Phase::Input - 10, [this] { RefreshRoots(); });
}

// The hook captures `this` and must not outlive the service.
UiSystem::~UiSystem() { engine_.RemoveHook(hook_); }

void UiSystem::Add(Canvas& c) {
  Ref<Canvas> r(&c);
  if (std::find(canvases_.begin(), canvases_.end(), r) == canvases_.end()) canvases_.push_back(r);
  // Marks the live list as stale, so the next RefreshRoots collects again and picks up the new
  // canvas.
  liveVersion_ = 0;
}

std::vector<Canvas*> UiSystem::canvases() {
  std::vector<Canvas*> out;
  CollectLive(out);
  return out;
}

// One pass does two jobs: it drops references to destroyed canvases and collects the active ones.
// Disabled canvases stay registered, as they may be enabled again. The side effect in the
// predicate relies on erase_if calling it exactly once per element.
void UiSystem::CollectLive(std::vector<Canvas*>& out) {
  out.clear();
  std::erase_if(canvases_, [&](const Ref<Canvas>& r) {
    Canvas* c = r.get();
    if (!c) return true;
    if (c->isActiveAndEnabled()) out.push_back(c);
    return false;
  });
}

void UiSystem::RefreshRoots() {
  // Which canvases are live changes only with the hierarchy (enabling, parenting and destroying
  // all bump its version), so the list is kept between such changes: walking every canvas each
  // frame cost more than the refreshes themselves.
  if (liveVersion_ != HierarchyVersion() || liveEngine_ != &Engine::Current()) {
    CollectLive(live_);
    liveRefs_.clear();
    for (Canvas* c : live_) liveRefs_.emplace_back(c);
    liveVersion_ = HierarchyVersion();
    liveEngine_ = &Engine::Current();
  }
  // The frame start's list: a canvas that a refresh enables waits for the next frame.
  const Screen& screen = Engine::Current().Get<Screen>();
  // References, not pointers: a canvas destroyed since the list was made, even by an earlier
  // refresh in this loop, reads as null and is skipped.
  for (const Ref<Canvas>& r : liveRefs_) {
    Canvas* c = r.get();
    // Nested canvases are laid out as part of their root.
    if (!c || !c->isRootCanvas()) continue;
    c->RefreshRootAtFrameStart(screen);
  }
}

// ---------------- CanvasGroup ----------------

void CanvasGroup::SetAlpha(float a) { alpha_ = std::isnan(a) ? alpha_ : Mathf::Clamp01(a); }

namespace {
// Visits the enabled groups from `go` upwards; `fn` returns false to stop.
template <class F>
void ForGroups(const GameObject& go, F&& fn) {
  for (const Transform* t = &go.transform(); t; t = t->parent()) {
    bool stop = false;
    for (auto& g : t->gameObject()->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      if (!fn(*g)) return;
      // Takes effect after the object's last group, so groups beside this one still count and only
      // those on objects above are left out.
      if (g->ignoreParentGroups) stop = true;
    }
    if (stop) return;
  }
}
}  // namespace

// The product over the visited groups: 0.5 on the object and 0.5 on its parent give 0.25. Without
// a group it is 1.
float CanvasGroup::GroupAlpha(const GameObject& go) {
  float a = 1;
  ForGroups(go, [&](const CanvasGroup& g) {
    a *= g.alpha();
    return true;
  });
  return a;
}

bool CanvasGroup::BlocksRaycasts(const GameObject& go) {
  bool ok = true;
  // The lambda stores the flag and returns it, so the walk ends at the first group that says
  // false. Without a group the answer is true; Interactable follows the same pattern.
  ForGroups(go, [&](const CanvasGroup& g) { return ok = g.blocksRaycasts; });
  return ok;
}

bool CanvasGroup::Interactable(const GameObject& go) {
  bool ok = true;
  ForGroups(go, [&](const CanvasGroup& g) { return ok = g.interactable; });
  return ok;
}

// ---------------- Graphic ----------------

RectTransform* Graphic::rectTransform() const { return gameObject() ? AsRect(&transform()) : nullptr; }

Canvas* Graphic::canvas() const {
  // Asked for every graphic a pointer test meets; the answer changes only with the hierarchy.
  if (canvasVersion_ != HierarchyVersion()) {
    canvasVersion_ = HierarchyVersion();
    canvas_ = CanvasAbove(gameObject());
  }
  return canvas_;
}

// Position in the canvas's drawing order, or -1 when the graphic is inactive, culled or outside a
// canvas. The list is rebuilt here at most once a frame, so a graphic that appears after the
// rebuild answers -1 until the list is built again.
int Graphic::depth() const {
  if (!isActiveAndEnabled()) return -1;
  Canvas* c = canvas();
  if (!c) return -1;
  if (c->rebuildFrame() != Frame()) c->graphics();
  return depthStamp_ == c->rebuildId() ? depth_ : -1;
}

// The graphic's own alpha times that of the groups above it.
float Graphic::inheritedAlpha() const { return color.a * (gameObject() ? CanvasGroup::GroupAlpha(*gameObject()) : 1.0f); }

// The base version ignores the point and the camera: it only tells whether the graphic is active
// and its groups let it be hit. It tests neither the rect nor raycastTarget.
bool Graphic::Raycast(Vector2, const Camera*) const {
  if (!isActiveAndEnabled()) return false;
  return CanvasGroup::BlocksRaycasts(*gameObject());
}

// The part shared by the Image, RawImage and Text readers. Current values are passed as defaults,
// so a key that is absent changes nothing.
void Graphic::ReadFields(Graphic& g, FieldReader& f) {
  g.color = f.Col("color", g.color);
  g.raycastTarget = f.Bool("raycastTarget", g.raycastTarget);
  g.cullTransparentMesh = f.Bool("cullTransparentMesh", g.cullTransparentMesh);
}

// ---------------- Image / RawImage ----------------

void Image::SetFillAmount(float v) { fillAmount_ = std::isnan(v) ? fillAmount_ : Mathf::Clamp01(v); }

namespace {
void SizeTo(Graphic& g, const std::shared_ptr<Sprite>& s) {
  RectTransform* rt = g.rectTransform();
  if (!s || !rt) return;
  // 100 pixels per unit maps one sprite pixel to one canvas unit; at 200 the factor is 0.5 and a
  // 64 x 64 sprite becomes 32 x 32.
  float k = s->pixelsPerUnit > 0 ? 100.0f / s->pixelsPerUnit : 1.0f;
  // Brings the anchors together first: between separate anchors the parent's share would be added
  // to the size set next.
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta(s->size() * k);
}
}  // namespace

void Image::SetNativeSize() { SizeTo(*this, sprite); }
void RawImage::SetNativeSize() { SizeTo(*this, texture); }

// ---------------- Text ----------------

namespace {
// Names match exactly, in lower case. `out` is left alone when the name is unknown.
bool NamedColor(const std::string& name, Color& out) {
  static const std::map<std::string, Color> names = {
      {"aqua", {0, 1, 1, 1}},          {"black", {0, 0, 0, 1}},
      {"blue", {0, 0, 1, 1}},          {"brown", {0.647f, 0.165f, 0.165f, 1}},
      {"cyan", {0, 1, 1, 1}},          {"darkblue", {0, 0, 0.627f, 1}},
      {"fuchsia", {1, 0, 1, 1}},       {"green", {0, 0.502f, 0, 1}},
      {"grey", {0.502f, 0.502f, 0.502f, 1}}, {"gray", {0.502f, 0.502f, 0.502f, 1}},
      {"lightblue", {0.678f, 0.847f, 0.902f, 1}}, {"lime", {0, 1, 0, 1}},
      {"magenta", {1, 0, 1, 1}},       {"maroon", {0.502f, 0, 0, 1}},
      {"navy", {0, 0, 0.502f, 1}},     {"olive", {0.502f, 0.502f, 0, 1}},
      {"orange", {1, 0.647f, 0, 1}},   {"purple", {0.502f, 0, 0.502f, 1}},
      {"red", {1, 0, 0, 1}},           {"silver", {0.753f, 0.753f, 0.753f, 1}},
      {"teal", {0, 0.502f, 0.502f, 1}}, {"white", {1, 1, 1, 1}},
      {"yellow", {1, 0.922f, 0.016f, 1}}};
  auto it = names.find(name);
  if (it == names.end()) return false;
  out = it->second;
  return true;
}

// Accepts a colour name or a hex form, bare or in one pair of matching quotes. The length check
// stops a lone quote character from counting as both ends of a pair.
bool TagColor(std::string v, Color& out) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  if (!v.empty() && v[0] == '#') {
    std::string h = v.substr(1);
    // "f80" becomes "ff8800" before it goes to the parser.
    if (h.size() == 3 || h.size() == 4) {  // #RGB(A): each digit doubled
      std::string full;
      for (char c : h) full += std::string(2, c);
      h = full;
    }
    return ParseColorJson(json("#" + h), out);
  }
  return NamedColor(v, out);
}
}  // namespace

// Splits text into runs of one style. Plain characters gather in `pending`, which is emitted with
// the style on top of the stack just before that style changes. The bottom entry is the base style
// and is never popped; its size of 0 means that no size tag applies.
std::vector<TextRun> Text::ParseRichText(const std::string& s, Color base) {
  struct Style {
    std::string tag;
    Color color;
    bool bold, italic;
    int size;
  };
  std::vector<Style> stack{{"", base, false, false, 0}};
  std::vector<TextRun> runs;
  // Merges with the previous run when the style is the same, so a tag pair around nothing does not
  // split the text.
  auto emit = [&](const std::string& text) {
    if (text.empty()) return;
    const Style& st = stack.back();
    if (!runs.empty()) {
      TextRun& last = runs.back();
      if (last.color == st.color && last.bold == st.bold && last.italic == st.italic && last.size == st.size) {
        last.text += text;
        return;
      }
    }
    runs.push_back({text, st.color, st.bold, st.italic, st.size});
  };
  size_t i = 0;
  std::string pending;
  while (i < s.size()) {
    if (s[i] != '<') {
      pending += s[i++];
      continue;
    }
    // The nearest '>' may belong to a later tag. In "1 < 2" followed by a bold tag, the first '<'
    // pairs with the end of that tag, the text between is no known tag, and the scan goes on one
    // character further and finds the real one.
    size_t close = s.find('>', i);
    // With no '>' left there can be no more tags, so the rest is plain text.
    if (close == std::string::npos) {
      pending += s.substr(i);
      break;
    }
    std::string tag = s.substr(i + 1, close - i - 1);
    bool handled = false;
    if (!tag.empty() && tag[0] == '/') {
      std::string name = tag.substr(1);
      // Only the innermost open tag can be closed. If bold is opened, then italic, a closing bold
      // tag stays in the output as text. Tags left open apply to the end.
      if (stack.size() > 1 && stack.back().tag == name) {
        emit(pending);
        pending.clear();
        stack.pop_back();
        handled = true;
      }
    } else {
      std::string name = tag, value;
      if (auto eq = tag.find('='); eq != std::string::npos) {
        name = tag.substr(0, eq);
        value = tag.substr(eq + 1);
      }
      // Starts from the enclosing style, so nested tags add up. If the tag turns out to be invalid
      // this copy is dropped, along with any change made to it.
      Style st = stack.back();
      st.tag = name;
      if (name == "b" && value.empty()) {
        st.bold = true;
        handled = true;
      } else if (name == "i" && value.empty()) {
        st.italic = true;
        handled = true;
      } else if (name == "color") {
        handled = TagColor(value, st.color);
      } else if (name == "size" && !value.empty() &&
                 std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                 value.size() < 6) {
        // Cannot throw: the conditions above admit digits only, five at most, so the largest value
        // is 99999.
        st.size = std::stoi(value);
        handled = true;
      }
      if (handled) {
        // Text before the tag must go out before the push, while its own style is still on top.
        emit(pending);
        pending.clear();
        stack.push_back(st);
      }
    }
    if (!handled) {
      // Not a tag: the '<' is text, and what follows it is scanned again.
      pending += '<';
      ++i;
      continue;
    }
    i = close + 1;
  }
  emit(pending);
  return runs;
}

std::vector<TextRun> Text::runs() const {
  // Gives one run even for empty text, whereas the rich text path gives none.
  if (!supportRichText) return {{text_, color, false, false, 0}};
  return ParseRichText(text_, color);
}

// Built from the runs, so it drops just the tags the parser accepted and keeps unknown ones as
// text.
std::string Text::plainText() const {
  if (!supportRichText) return text_;
  std::string out;
  for (auto& r : runs()) out += r.text;
  return out;
}

// ---------------- RectTransformUtility ----------------

Ray RectTransformUtility::ScreenPointToRay(const Camera* cam, Vector2 p) {
  if (cam) return cam->ScreenPointToRay(p);
  // Without a camera, pixels are world x and y and the ray runs along z from -100. A rect further
  // back than that lies behind the start and is not hit.
  return Ray({p.x, p.y, -100.0f}, Vector3::forward());
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, Vector3 w) {
  if (cam) {
    Vector3 s = cam->WorldToScreenPoint(w);
    return {s.x, s.y};
  }
  return {w.x, w.y};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 p, const Camera* cam,
                                                              Vector3& world) {
  // Needed up front: comparisons with NaN are false, so the checks in the ray test would let it
  // through and report a hit.
  if (std::isnan(p.x) || std::isnan(p.y)) return false;
  return RayToWorldPointInRectangle(rect, ScreenPointToRay(cam, p), world);
}

// Meets the ray with the rect's endless plane; the bounds are not tested here. For a ray from z =
// -100 towards an unrotated rect at z = 0, denom is -1, the numerator is -100 and t is 100. The
// sign of the normal cancels out, so a rect is hit from behind as well.
bool RectTransformUtility::RayToWorldPointInRectangle(const RectTransform& rect, const Ray& ray, Vector3& world) {
  if (!rect.gameObject()) return false;
  Vector3 n = rect.rotation() * Vector3::back();
  float denom = Vector3::Dot(ray.direction, n);
  // The ray runs parallel to the plane, and the division below would blow up.
  if (std::fabs(denom) < 1e-6f) return false;
  float t = Vector3::Dot(rect.position() - ray.origin, n) / denom;
  if (t < 0) return false;
  world = ray.GetPoint(t);
  return true;
}

// The result is relative to the rect's pivot and may lie outside its bounds. `local` is written
// only on success.
bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 p, const Camera* cam,
                                                              Vector2& local) {
  Vector3 w;
  if (!ScreenPointToWorldPointInRectangle(rect, p, cam, w)) return false;
  Vector3 l = rect.InverseTransformPoint(w);
  local = {l.x, l.y};
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 p, const Camera* cam) {
  if (std::isnan(p.x) || std::isnan(p.y)) return false;
  return RectangleContainsScreenPoint(rect, ScreenPointToRay(cam, p));
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, const Ray& pointerRay) {
  Vector3 w;
  if (!RayToWorldPointInRectangle(rect, pointerRay, w)) return false;
  // Testing in local space makes the check hold for rotated and scaled rects.
  const Vector3 l = rect.InverseTransformPoint(w);
  const Vector2 local{l.x, l.y};
  Rect r = rect.rect();
  // All four edges count as inside, so a point on the border shared by two rects hits both.
  return local.x >= r.x && local.y >= r.y && local.x <= r.x + r.width && local.y <= r.y + r.height;
}

// ---------------- registry ----------------

namespace {
template <class E>
void ReadEnum(FieldReader& f, const char* key, E& out, std::initializer_list<std::pair<const char*, E>> names,
              const char* who) {
  // A missing key keeps the current value without a warning; an unknown name keeps it too but is
  // logged. Names must match exactly.
  if (!f.Has(key)) return;
  std::string v = f.String(key);
  for (auto& [n, e] : names)
    if (v == n) {
      out = e;
      return;
    }
  Log::Warning(fmt::format("{}: unknown {} \"{}\"", who, key, v));
}
}  // namespace

HEXODUS_COMPONENT(RectTransform, [](RectTransform& t, FieldReader& f) {
  // Either key is enough: the other anchor keeps its value, and both go in with a single layout
  // pass.
  if (f.Has("anchorMin") || f.Has("anchorMax"))
    t.SetAnchors(f.Vec2("anchorMin", t.anchorMin()), f.Vec2("anchorMax", t.anchorMax()));
  if (f.Has("pivot")) t.SetPivot(f.Vec2("pivot", t.pivot()));
  if (f.Has("sizeDelta")) t.SetSizeDelta(f.Vec2("sizeDelta", t.sizeDelta()));
  if (f.Has("anchoredPosition")) t.SetAnchoredPosition(f.Vec2("anchoredPosition", t.anchoredPosition()));
});

HEXODUS_COMPONENT(Canvas, [](Canvas& c, FieldReader& f) {
  ReadEnum(f, "renderMode", c.renderMode,
           {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
            {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
            {"WorldSpace", RenderMode::WorldSpace}},
           "Canvas");
  c.worldCameraName = f.String("worldCameraName", c.worldCameraName);
  // A camera set by reference takes precedence: while it lives, LookUpWorldCamera does not search
  // for worldCameraName.
  f.ObjectRef("worldCamera", [&c](GameObject* go) {
    if (auto cam = go->GetComponent<Camera>())
      c.SetWorldCamera(cam);
    else
      Log::Error(fmt::format("Canvas: \"{}\" has no Camera to be the UI camera", go->name()));
  });
  c.planeDistance = f.Float("planeDistance", c.planeDistance);
  c.sortingOrder = f.Int("sortingOrder", c.sortingOrder);
  c.sortingLayer = f.Int("sortingLayer", c.sortingLayer);
  c.sortingLayerName = f.String("sortingLayerName", c.sortingLayerName);
  c.overrideSorting = f.Bool("overrideSorting", c.overrideSorting);
  c.targetDisplay = f.Int("targetDisplay", c.targetDisplay);
});

HEXODUS_COMPONENT(CanvasScaler, [](CanvasScaler& s, FieldReader& f) {
  ReadEnum(f, "uiScaleMode", s.uiScaleMode,
           {{"ConstantPixelSize", CanvasScaler::ScaleMode::ConstantPixelSize},
            {"ScaleWithScreenSize", CanvasScaler::ScaleMode::ScaleWithScreenSize}},
           "CanvasScaler");
  s.referenceResolution = f.Vec2("referenceResolution", s.referenceResolution);
  ReadEnum(f, "screenMatchMode", s.screenMatchMode,
           {{"MatchWidthOrHeight", CanvasScaler::ScreenMatchMode::MatchWidthOrHeight},
            {"Expand", CanvasScaler::ScreenMatchMode::Expand},
            {"Shrink", CanvasScaler::ScreenMatchMode::Shrink}},
           "CanvasScaler");
  s.matchWidthOrHeight = f.Float("matchWidthOrHeight", s.matchWidthOrHeight);
  s.scaleFactor = f.Float("scaleFactor", s.scaleFactor);
});

HEXODUS_COMPONENT(CanvasGroup, [](CanvasGroup& g, FieldReader& f) {
  // Goes through the setter, which clamps to 0..1 and ignores NaN.
  g.SetAlpha(f.Float("alpha", g.alpha()));
  g.interactable = f.Bool("interactable", g.interactable);
  g.blocksRaycasts = f.Bool("blocksRaycasts", g.blocksRaycasts);
  g.ignoreParentGroups = f.Bool("ignoreParentGroups", g.ignoreParentGroups);
});

void Image::ReadImageFields(Image& img, FieldReader& f) {
  Graphic::ReadFields(img, f);
  if (f.Has("sprite")) {
    std::string path = f.String("sprite");
    // An empty path clears the sprite on purpose, without an error. A path that fails to load also
    // leaves it null, but is logged.
    img.sprite = path.empty() ? nullptr : LoadSprite(path);
    if (!path.empty() && !img.sprite) Log::Error(fmt::format("Image: sprite \"{}\" could not be loaded", path));
  }
  ReadEnum(f, "imageType", img.type,
           {{"Simple", Type::Simple}, {"Sliced", Type::Sliced}, {"Tiled", Type::Tiled}, {"Filled", Type::Filled}}, "Image");
  ReadEnum(f, "fillMethod", img.fillMethod,
           {{"Horizontal", FillMethod::Horizontal},
            {"Vertical", FillMethod::Vertical},
            {"Radial90", FillMethod::Radial90},
            {"Radial180", FillMethod::Radial180},
            {"Radial360", FillMethod::Radial360}},
           "Image");
  img.SetFillAmount(f.Float("fillAmount", img.fillAmount()));
  img.fillOrigin = f.Int("fillOrigin", img.fillOrigin);
  img.fillClockwise = f.Bool("fillClockwise", img.fillClockwise);
  img.fillCenter = f.Bool("fillCenter", img.fillCenter);
  img.preserveAspect = f.Bool("preserveAspect", img.preserveAspect);
  // An action rather than a stored setting. It has to come after the sprite is read, whose size it
  // uses, and it overwrites the rect's upper anchor and size delta.
  if (f.Bool("setNativeSize", false)) img.SetNativeSize();
}

HEXODUS_COMPONENT(Image, Image::ReadImageFields);

HEXODUS_COMPONENT(RawImage, [](RawImage& img, FieldReader& f) {
  Graphic::ReadFields(img, f);
  if (f.Has("texture")) {
    std::string path = f.String("texture");
    // Goes through the sprite loader, so the texture is a Sprite and its .sprite.json applies here
    // too.
    img.texture = path.empty() ? nullptr : LoadSprite(path);
    if (!path.empty() && !img.texture) Log::Error(fmt::format("RawImage: texture \"{}\" could not be loaded", path));
  }
  if (f.Has("uvRect")) {
    const json& r = f.json()["uvRect"];
    if (r.is_array() && r.size() == 4 && std::all_of(r.begin(), r.end(), [](const json& v) { return v.is_number(); }))
      img.uvRect = {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
    else
      Log::Warning("RawImage: \"uvRect\" should be [x, y, width, height]");
  }
});

void Text::ReadTextFields(Text& t, FieldReader& f) {
  Graphic::ReadFields(t, f);
  // SetText is called only when the key is present, so a reader run without it leaves the text
  // untouched.
  if (f.Has("text")) t.SetText(f.String("text"));
  t.font = f.String("font", t.font);
  t.fontSize = f.Int("fontSize", t.fontSize);
  ReadEnum(f, "fontStyle", t.fontStyle,
           {{"Normal", FontStyle::Normal}, {"Bold", FontStyle::Bold}, {"Italic", FontStyle::Italic},
            {"BoldAndItalic", FontStyle::BoldAndItalic}},
           "Text");
  t.lineSpacing = f.Float("lineSpacing", t.lineSpacing);
  t.supportRichText = f.Bool("supportRichText", t.supportRichText);
  ReadEnum(f, "alignment", t.alignment,
           {{"UpperLeft", TextAnchor::UpperLeft},
            {"UpperCenter", TextAnchor::UpperCenter},
            {"UpperRight", TextAnchor::UpperRight},
            {"MiddleLeft", TextAnchor::MiddleLeft},
            {"MiddleCenter", TextAnchor::MiddleCenter},
            {"MiddleRight", TextAnchor::MiddleRight},
            {"LowerLeft", TextAnchor::LowerLeft},
            {"LowerCenter", TextAnchor::LowerCenter},
            {"LowerRight", TextAnchor::LowerRight}},
           "Text");
  // The keys for best fit are shorter than the field names they fill.
  t.resizeTextForBestFit = f.Bool("bestFit", t.resizeTextForBestFit);
  t.resizeTextMinSize = f.Int("minSize", t.resizeTextMinSize);
  t.resizeTextMaxSize = f.Int("maxSize", t.resizeTextMaxSize);
  ReadEnum(f, "horizontalOverflow", t.horizontalOverflow,
           {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}}, "Text");
  ReadEnum(f, "verticalOverflow", t.verticalOverflow,
           {{"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow}}, "Text");
}

HEXODUS_COMPONENT(Text, Text::ReadTextFields);

namespace {
// Takes the base class, so that Outline, which derives from Shadow, can share it through the
// lambda below.
void ReadShadow(Shadow& s, FieldReader& f) {
  s.effectColor = f.Col("effectColor", s.effectColor);
  s.effectDistance = f.Vec2("effectDistance", s.effectDistance);
  s.useGraphicAlpha = f.Bool("useGraphicAlpha", s.useGraphicAlpha);
}
}  // namespace
HEXODUS_COMPONENT(Shadow, ReadShadow);
HEXODUS_COMPONENT(Outline, [](Outline& o, FieldReader& f) { ReadShadow(o, f); });

}  // namespace engine
