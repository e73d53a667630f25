// Draws the 3D scene: every active object with a MeshFilter (or a skinned renderer) and an
// enabled renderer, projected through a camera onto the output as triangles. Faces are shaded
// flat from the scene's first directional light, faces turned away from the camera are dropped,
// and everything is painted back to front: whole objects by their centre's depth (a character
// and its rider count as one), then their convex pieces by the depth of each piece's centre.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/camera.h"
#include "engine/media.h"
#include "platform/sdl/Draw.h"
#include "platform/sdl/Figure.h"
#include "platform/sdl/Meshes.h"
#include "platform/sdl/Pictures.h"
#include "platform/sdl/StillLayer.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace platform {

class SceneRenderer {
 public:
  // Gathers what can be drawn this frame (once a frame, before the cameras draw).
  void Collect(engine::Engine& e);
  // The sky gradient of the scene's sky material, or the camera's background colour, over the
  // camera's rectangle.
  void DrawBackground(const engine::Camera& cam, const ViewMap& view, DrawList& out) const;
  // Whether that background is opaque and covers the whole output in whole pixels (so clearing
  // the output first would change no pixel).
  bool BackgroundCovers(const engine::Camera& cam, const ViewMap& view) const;
  // The meshes on the camera's layers; with `background`, the camera's background under them.
  // What stays still between frames then comes from the still layer when it is on (see
  // StillLayer), which draws straight to the renderer: whatever `out` holds is sent first.
  void DrawMeshes(const engine::Camera& cam, const ViewMap& view, DrawList& out, bool background = false);

  // A frame drawn through the still layer stays open after DrawMeshes (with the background): what
  // is drawn over the scene then goes into pieces, one per object, in drawing order, so that
  // what stays still of it joins the picture too, and FinishFrame draws the whole frame. With no
  // such frame open, Piece is `out` and FinishFrame draws nothing. Once a frame, after drawing.
  bool layering() const { return open_; }
  DrawList& Piece(uint64_t group, DrawList& out);
  void FinishFrame(DrawList& out);
  // Whether the output still holds the last frame (an offscreen image, not cleared since), so
  // that only what changed need be copied back from the picture.
  void SetOutputKept(bool kept) { layer_.SetOutputKept(kept); }
  // Changes whenever a picture drawn over the scene was destroyed (its address may come back
  // as another picture's).
  void SetPictureEpoch(uint64_t epoch) { epoch_ = epoch; }

  // The renderer pictures (shadows) are made for; null forgets them (before it is destroyed).
  // `format` is its output's pixel format; `stillLayer` whether the still layer may be used
  // (a software renderer: a GPU draws the whole frame fast anyway).
  void SetRenderer(SDL_Renderer* r, Uint32 format = SDL_PIXELFORMAT_ARGB8888, bool stillLayer = false);
  // Turns the still layer off (every frame drawn whole) or back on.
  void SetStillLayer(bool on) { layer_.SetEnabled(on); }
  const StillLayer& stillLayer() const { return layer_; }
  // Once a frame, after drawing.
  void EndFrame() {
    if (pictures_) pictures_->EndFrame();
  }

  int itemCount() const { return int(items_.size()); }
  int trianglesDrawn() const { return trianglesDrawn_; }

 private:
  struct Item {
    const NamedMesh* mesh = nullptr;
    int figure = -1;  // index into figures_ for posed bodies
    std::shared_ptr<engine::Material> material;
    Affine world;
    int layer = 0;
    uint64_t group = 0;
    Vector3 centre;
    bool lit = true;
    bool additive = false;
    float fx = 0;      // 0..1 through a particle effect's run
    float yaw = 0;     // degrees, for effects that should not all look alike
    float radius = 0;  // world radius of camera-facing effects
    Vector3 hinge;     // a figure's: where it leans back from (see LeanToViewer)
  };
  // Painter's order: the board first, then what lies on it (shadows, facing arrows), then what
  // stands on it. Sorting by depth alone lets a nearer tile cover a decal that reaches onto it.
  // Facing arrows go over all of it: nothing may hide which way a character looks.
  enum Tier : uint8_t { kBoard = 0, kOnBoard = 1, kStanding = 2, kArrows = 3 };
  struct Tri {
    uint8_t tier;
    float groupDepth;
    uint64_t group;
    float partDepth;
    float depth;
    bool additive;
    SDL_Texture* tex;
    uint8_t corners;  // 3, or 4 for a picture's rectangle
    SDL_Vertex v[4];
    // What the still layer is told of it (see OpOf), once worked out.
    bool known = false;
    uint64_t hash = 0;
    SDL_Rect reach{};
  };
  // Triangles that sort by their own depths alone: of one tier and object, at one depth.
  static bool SameRun(const Tri& a, const Tri& b) {
    return a.tier == b.tier && a.groupDepth == b.groupDepth && a.group == b.group;
  }
  struct Run {
    uint32_t first, end;  // into tris_
  };
  // A board piece's triangles as last drawn, and what they were drawn from: while neither the
  // camera, the light nor the piece changes, they are the same again.
  struct StillItem {
    std::vector<float> key;
    std::vector<Tri> tris;
  };
  // Where on the screen an arrow (its triangles [begin, end)) or a figure's body was drawn.
  struct ScreenBox {
    size_t begin, end;
    Vector3 foot;  // the ground point of its character
    float depth;   // of that point, from the camera
    float x0, y0, x1, y1;
    void Grow(SDL_FPoint p) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    bool Overlaps(const ScreenBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  };
  struct IdleTrack {
    int index = -1;
    float since = -100;
    int seenFrame = 0;
    Vector3 lastPos;
    float lastTime = -1;
    float speed = 0;  // horizontal, smoothed
  };

  void CollectObject(engine::GameObject& go, float now);
  void CollectEffect(engine::GameObject& go, const engine::ParticleSystem& ps);
  void Billboard(const Item& it, float depth, SDL_FPoint c, float r, float groupDepth);
  void Push(float groupDepth, uint64_t group, float partDepth, float depth, bool additive, const SDL_Vertex& a,
            const SDL_Vertex& b, const SDL_Vertex& c, SDL_Texture* tex = nullptr);
  void Shadow(const Item& it, const struct Projector& pj, float groupDepth, float depth);
  // A picture copied whole onto the screen rectangle `r`, in the tier of the item being drawn.
  void PushPicture(float groupDepth, uint64_t group, float depth, SDL_Texture* tex, SDL_FRect r, SDL_Color tint);

  // Fills in what the still layer is told of the triangle: a hash of what it draws and the
  // pixels it may reach.
  static void OpOf(Tri& t);
  // Sends the triangle to `dl`, moved by (dx, dy) output pixels.
  static void Emit(const Tri& t, DrawList& dl, float dx = 0, float dy = 0);
  // The sorted triangles with the background, through the still layer: opens the frame.
  void OpenLayered(const engine::Camera& cam, const ViewMap& view);

  std::vector<Item> items_;
  std::vector<engine::GameObject*> lights_, drawable_;
  uint64_t walkedVersion_ = 0;
  const engine::Engine* walkedEngine_ = nullptr;
  std::vector<Mesh> figures_;
  int figureCount_ = 0;
  std::vector<Tri> tris_;
  std::vector<uint32_t> order_;
  std::vector<Run> runs_;
  std::vector<Vector3> cam_;
  std::vector<SDL_FPoint> screen_;
  std::vector<uint8_t> visible_;
  std::vector<Vector3> world_;
  std::vector<float> partDepth_;
  std::vector<ScreenBox> arrows_, bodies_;
  std::vector<float> sceneKey_, itemKey_;
  std::vector<StillItem> stillItems_;  // by position in items_
  std::unordered_map<uint64_t, IdleTrack> idle_;
  std::set<std::string> warned_;
  Vector3 toLight_{0.32f, 0.77f, -0.56f};
  engine::Color lightColor_ = engine::Color::white();
  float ambient_ = 0.58f;
  std::shared_ptr<engine::Material> sky_;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<PictureCache> pictures_;
  StillLayer layer_;
  std::vector<StillLayer::Op> ops_;
  DrawList background_, layerList_;
  // The open frame: its triangles in drawing order, the pieces over them, the output's clip.
  bool open_ = false;
  std::vector<Tri> layerTris_;
  std::vector<uint32_t> layerOrder_;
  std::vector<DrawList> pieces_;
  std::vector<uint64_t> pieceGroups_;
  size_t pieceCount_ = 0;
  SDL_Rect layerClip_{};
  int layerOutW_ = 0, layerOutH_ = 0;

  uint64_t under_ = 0;
  uint64_t epoch_ = 0;
  int frame_ = 0;
  int trianglesDrawn_ = 0;
  int billboardSeq_ = 0;
  uint8_t tier_ = kStanding;  // of the item being drawn
};

}  // namespace platform
