/*
 * Maps points between world space, the camera's own space, viewport units (0..1 across the
 * camera's rectangle) and screen pixels, and builds rays from the same half extents. Going out, a
 * point is turned into camera space, divided by the extents and scaled by the pixel rectangle; the
 * way back undoes those steps. The z value carries depth along the camera's forward axis
 * throughout. The file also caches the active cameras and reads a camera's fields from scene data.
 */
#include "engine/camera.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/screen.h"

namespace engine {

namespace {
const Screen& screen() { return Engine::Current().Get<Screen>(); }

// Half extents of the view volume at depth 1 (perspective) or at any depth (orthographic).
Vector2 HalfExtents(const Camera& c) {
  float a = c.aspect();
  if (c.orthographic) return {c.orthographicSize * a, c.orthographicSize};
  // The field of view is vertical: 90 degrees gives a half height of 1 at depth 1, and the aspect
  // ratio widens that for x.
  float t = std::tan(c.fieldOfView * 0.5f * Mathf::Deg2Rad);
  return {t * a, t};
}
}  // namespace

Rect Camera::pixelRect() const {
  const Screen& s = screen();
  float w = float(s.width()), h = float(s.height());
  return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

int Camera::pixelWidth() const { return int(pixelRect().width); }
int Camera::pixelHeight() const { return int(pixelRect().height); }

float Camera::aspect() const {
  Rect r = pixelRect();
  // Written as negated tests so that NaN sizes, like empty ones, fall back to 1 instead of
  // reaching the division.
  if (!(r.width > 0) || !(r.height > 0)) return 1.0f;
  return r.width / r.height;
}

Vector3 Camera::WorldToCameraPoint(Vector3 world) const {
  const Transform& t = transform();
  // Position comes off first, then the inverse rotation; the transform's scale plays no part.
  return t.rotation().inverse() * (world - t.position());
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Vector3 v = WorldToCameraPoint(world);
  Vector2 h = HalfExtents(*this);
  float sx = h.x, sy = h.y;
  if (!orthographic) {
    // Points on the camera plane project to infinity; keep them finite and far off-screen.
    float z = std::fabs(v.z) < 1e-6f ? (v.z < 0 ? -1e-6f : 1e-6f) : v.z;
    sx *= z;
    sy *= z;
  }
  // With a 90 degree view and aspect 1, x = 5 at depth 10 gives 0.5 + 0.5 * 5 / 10 = 0.75. Behind
  // a perspective camera the negative depth mirrors x and y, so callers must look at z before
  // using them.
  return {0.5f + 0.5f * v.x / sx, 0.5f + 0.5f * v.y / sy, v.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 vp) const {
  Rect r = pixelRect();
  return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 sp) const {
  Rect r = pixelRect();
  // An empty rectangle divides by 1, which keeps the result finite.
  float w = r.width > 0 ? r.width : 1.0f, h = r.height > 0 ? r.height : 1.0f;
  return {(sp.x - r.x) / w, (sp.y - r.y) / h, sp.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
  Vector2 h = HalfExtents(*this);
  float nx = (vp.x - 0.5f) * 2.0f, ny = (vp.y - 0.5f) * 2.0f;
  // In perspective the offset grows with vp.z, so a depth of 0 yields the camera's position
  // whatever x and y are.
  Vector3 local = orthographic ? Vector3{nx * h.x, ny * h.y, vp.z}
                               : Vector3{nx * h.x * vp.z, ny * h.y * vp.z, vp.z};
  const Transform& t = transform();
  return t.position() + t.rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 sp) const { return ViewportToWorldPoint(ScreenToViewportPoint(sp)); }

Ray Camera::ViewportPointToRay(Vector3 vp) const {
  const Transform& t = transform();
  Quaternion q = t.rotation();
  Vector2 h = HalfExtents(*this);
  float nx = (vp.x - 0.5f) * 2.0f, ny = (vp.y - 0.5f) * 2.0f;
  if (orthographic) {
    Vector3 origin = t.position() + q * Vector3{nx * h.x, ny * h.y, nearClipPlane};
    return Ray(origin, q * Vector3::forward());
  }
  Vector3 dirLocal{nx * h.x, ny * h.y, 1.0f};
  // dirLocal has a z of 1, so scaling it by the near distance puts the origin exactly on the near
  // plane.
  Vector3 origin = t.position() + q * (dirLocal * nearClipPlane);
  return Ray(origin, q * dirLocal);
}

Ray Camera::ScreenPointToRay(Vector3 sp) const { return ViewportPointToRay(ScreenToViewportPoint(sp)); }

namespace {
// The scene's cameras in scene order and the main one, found by one walk and kept until the
// scenes change (asked for several times a frame by layout, input and drawing).
struct CameraCache {
  const Engine* engine = nullptr;
  uint64_t version = 0;
  std::vector<Ref<Camera>> live;
  Ref<Camera> main;
};

CameraCache& Cameras() {
  static CameraCache cache;
  Engine& e = Engine::Current();
  // The cache is rebuilt only for another engine or a new version, so a change that leaves
  // CamerasVersion() as it was goes unnoticed here.
  if (cache.engine == &e && cache.version == CamerasVersion()) return cache;
  cache.engine = &e;
  cache.version = CamerasVersion();
  cache.live.clear();
  cache.main = {};
  e.ForEachObject(
      [&](GameObject& g) {
        bool tagged = g.tag() == "MainCamera";
        for (auto& c : g.GetComponents<Camera>())
          if (c->isActiveAndEnabled()) {
            cache.live.push_back(c);
            // The first active camera tagged MainCamera in walk order wins; without one, main
            // stays null.
            if (tagged && !cache.main) cache.main = c;
          }
      },
      false);
  return cache;
}
}  // namespace

std::vector<Ref<Camera>> Camera::allCameras() {
  std::vector<Ref<Camera>> out = Cameras().live;
  // Sorts a copy, leaving the cache in scene order. Depth is read afresh on each call, and the
  // stable sort keeps scene order among equal depths.
  std::stable_sort(out.begin(), out.end(), [](const Ref<Camera>& a, const Ref<Camera>& b) {
    return a->depth < b->depth;
  });
  return out;
}

Ref<Camera> Camera::main() { return Cameras().main; }

HEXODUS_COMPONENT(Camera, [](Camera& c, FieldReader& f) {
  c.fieldOfView = f.Float("fieldOfView", c.fieldOfView);
  // The long key wins over the short one, and with neither present the current value stays.
  c.nearClipPlane = f.Float("nearClipPlane", f.Float("near", c.nearClipPlane));
  c.farClipPlane = f.Float("farClipPlane", f.Float("far", c.farClipPlane));
  c.orthographic = f.Bool("orthographic", c.orthographic);
  c.orthographicSize = f.Float("orthographicSize", f.Float("size", c.orthographicSize));
  c.depth = f.Float("depth", c.depth);
  c.cullingMask = f.Int("cullingMask", c.cullingMask);
  c.backgroundColor = f.Col("backgroundColor", c.backgroundColor);
  c.targetDisplay = f.Int("targetDisplay", c.targetDisplay);
  // Viewport rectangle as [x, y, width, height] in 0..1 units.
  if (f.Has("rect")) {
    const auto& a = f.json()["rect"];
    bool ok = a.is_array() && a.size() == 4 &&
              std::all_of(a.begin(), a.end(), [](const nlohmann::json& v) { return v.is_number(); });
    if (ok)
      c.rect = {a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a[3].get<float>()};
    else
      Log::Warning("Camera: \"rect\" should be [x, y, width, height], not " + a.dump());
  }
  // Runs once both planes are read; near 0.3 with far 0.1 gives far 1.3. The negated test catches
  // equal planes and NaN too.
  if (!(c.farClipPlane > c.nearClipPlane)) {
    Log::WarningF("Camera: far clip {} not beyond near clip {}, using near + 1", c.farClipPlane, c.nearClipPlane);
    c.farClipPlane = c.nearClipPlane + 1.0f;
  }
});

}  // namespace engine
