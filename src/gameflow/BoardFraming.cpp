#include "gameflow/BoardFraming.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/screen.h"
#include "engine/ui.h"
#include "gameflow/MapViewMgr.h"

using engine::Vector3;

HEXODUS_COMPONENT(BoardFraming, [](BoardFraming& b, engine::FieldReader& f) {
  b.margin = f.Float("margin", b.margin);
  b.uiShare = f.Float("uiShare", b.uiShare);
  b.minDistance = f.Float("minDistance", b.minDistance);
  b.maxDistance = f.Float("maxDistance", b.maxDistance);
});
HEXODUS_COMPONENT(KeepBoardClear);

float BoardFraming::FitDistance(float width, float depth, float fovDegrees, float aspect, float pitchDegrees,
                                float margin, float uiShare, float minDistance, float maxDistance) {
  float tanHalf = std::tan(fovDegrees * engine::Mathf::Deg2Rad * 0.5f);
  if (!(tanHalf > 0) || !(aspect > 0)) return maxDistance;
  float pitch = pitchDegrees * engine::Mathf::Deg2Rad;
  // Across: the footprint against the horizontal half-view. Up the screen: the ground depth
  // foreshortened by the pitch, plus the height of the bodies standing on the far row.
  float across = (0.5f * width + margin) / (tanHalf * aspect);
  float up = (0.5f * depth * std::sin(pitch) + margin * std::cos(pitch)) / (tanHalf * uiShare);
  return std::clamp(std::max(across, up), minDistance, maxDistance);
}

void BoardFraming::Frame(const LevelView& view) {
  engine::Transform& t = transform();
  engine::Transform* rig = t.parent();
  engine::Quaternion toRig = rig ? rig->rotation().inverse() : engine::Quaternion::identity();
  Vector3 origin = rig ? rig->position() : Vector3::zero();

  // The board's footprint in the rig's frame, where x runs across the screen and z up it.
  bool any = false;
  float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
  for (const auto& [v2, tile] : view.tileViews) {
    if (!tile || !tile->Trans) continue;
    Vector3 p = toRig * (tile->Trans->position() - origin);
    x0 = any ? std::min(x0, p.x) : p.x, x1 = any ? std::max(x1, p.x) : p.x;
    z0 = any ? std::min(z0, p.z) : p.z, z1 = any ? std::max(z1, p.z) : p.z;
    any = true;
  }
  if (!any) return;

  auto cam = gameObject()->GetComponent<engine::Camera>();
  if (!cam) return;
  Vector3 forward = t.localRotation() * Vector3::forward();
  if (forward.y > -1e-3f) return;  // not looking down at the board
  float pitch = std::asin(std::clamp(-forward.y, -1.0f, 1.0f)) * engine::Mathf::Rad2Deg;
  // Aim at the middle of the board's footprint (tile centres measured, so the tile edges are in
  // the margin) and stand back far enough to see it whole.
  Vector3 target{0.5f * (x0 + x1), 0, 0.5f * (z0 + z1)};
  float d = FitDistance(x1 - x0 + 1.0f, z1 - z0 + 1.0f, cam->fieldOfView, cam->aspect(), pitch, margin, uiShare,
                        minDistance, maxDistance);
  t.SetLocalPosition(target - forward * d);
  if (auto keep = engine::GameObject::FindObjectOfType<KeepBoardClear>())
    if (float line = keep->ClearLine(); line > 0) KeepAbove(view, *cam, line, target, d);
}

void BoardFraming::KeepAbove(const LevelView& view, engine::Camera& cam, float line, Vector3 target,
                             float distance) {
  engine::Transform& t = transform();
  Vector3 forward = t.localRotation() * Vector3::forward();
  Vector3 up = t.localRotation() * Vector3::up();
  float height = float(engine::engine().Get<engine::Screen>().height());
  float tanHalf = std::tan(cam.fieldOfView * engine::Mathf::Deg2Rad * 0.5f);
  if (!(height > 0) || !(tanHalf > 0)) return;
  // Lowest and highest screen y of the tiles' corners.
  auto extent = [&] {
    float lo = 1e9f, hi = -1e9f;
    for (const auto& [v2, tile] : view.tileViews) {
      if (!tile || !tile->Trans) continue;
      for (int i = 0; i < 6; ++i) {
        float a = engine::Mathf::PI / 3 * float(i);
        Vector3 corner = tile->Trans->position() + Vector3{0.5f * std::cos(a), 0, 0.5f * std::sin(a)};
        float y = cam.WorldToScreenPoint(corner).y;
        lo = std::min(lo, y), hi = std::max(hi, y);
      }
    }
    return std::pair{lo, hi};
  };
  Vector3 shift = Vector3::zero();
  // A perspective view only roughly scales about its middle: a few corrected steps settle it.
  for (int step = 0; step < 4; ++step) {
    auto [lo, hi] = extent();
    if (lo >= line || !(hi > line)) return;
    float middle = 0.5f * height;
    float s = std::clamp((hi - line) / (hi - lo), 0.5f, 0.999f);
    distance /= s;
    // Standing back shrinks the board towards the middle; lowering the camera lifts it back so
    // its top edge stays where it was.
    float rise = (hi - middle) * (1 - s);
    float worldPerPixel = 2 * distance * tanHalf / height;
    shift = shift - up * (rise * worldPerPixel);
    t.SetLocalPosition(target - forward * distance + shift);
  }
}

void KeepBoardClear::OnEnable() {
  if (auto cam = engine::Camera::main())
    if (auto framing = cam->gameObject()->GetComponent<BoardFraming>()) framing->Reframe();
}

float KeepBoardClear::ClearLine() const {
  auto* rt = dynamic_cast<engine::RectTransform*>(&gameObject()->transform());
  if (!rt) return 0;
  engine::Vector2 c[4];
  rt->GetScreenCorners(c);
  float top = std::max(c[1].y, c[2].y);
  float height = float(engine::engine().Get<engine::Screen>().height());
  if (!(top > 0) || top > 0.5f * height) return 0;
  // A little air above it: the tiles' side faces hang below their top corners.
  return top + 0.02f * height;
}

void BoardFraming::Check() {
  const LevelView* view = MapViewMgr::Instance().curLevelView.get();
  if (cameraVersion_ != engine::CamerasVersion()) {
    cameraVersion_ = engine::CamerasVersion();
    camera_ = gameObject()->FindComponent<engine::Camera>();
  }
  engine::Camera* cam = camera_;
  if (!view || !view->ItemGO || !cam) return;
  // By the level object's id, never reused, not by the view's address, which a later level's
  // view may be given.
  uint64_t level = view->ItemGO->InstanceId();
  auto& screen = engine::engine().Get<engine::Screen>();
  if (level == framed_ && screen.width() == framedWidth_ && screen.height() == framedHeight_ &&
      cam->fieldOfView == framedFov_)
    return;
  framed_ = level;
  framedWidth_ = screen.width();
  framedHeight_ = screen.height();
  framedFov_ = cam->fieldOfView;
  Frame(*view);
}

void BoardFraming::Awake() {
  // Before the pointer is read (taps go through the camera) and after the frame's own work (the
  // frame is drawn through it): a level built at any point of a frame is framed before either.
  auto& e = engine::engine();
  hookBefore_ = e.AddHook(engine::Phase::Input - 1, [this] { Check(); });
  hookAfter_ = e.AddHook(engine::Phase::EndOfFrame - 1, [this] { Check(); });
}

void BoardFraming::OnDestroy() {
  auto& e = engine::engine();
  if (hookBefore_ >= 0) e.RemoveHook(hookBefore_);
  if (hookAfter_ >= 0) e.RemoveHook(hookAfter_);
  hookBefore_ = hookAfter_ = -1;
}
