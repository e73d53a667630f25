/*
 * Answers a pointer event with at most one hit for its canvas. Raycast drops pointers outside the
 * viewport, searches the canvas's graphics for the top-most one under the pointer, then works out
 * its distance along the camera ray and appends the result. The facing and distance checks run on
 * the winner alone, so a winner that fails them means no hit, not a tap passed to a graphic below.
 */
#include "ui/CVGraphicRaycaster.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/screen.h"

using engine::Vector2;
using engine::Vector3;

HEXODUS_COMPONENT(CVGraphicRaycaster, [](CVGraphicRaycaster& r, engine::FieldReader& f) {
  r.ignoreReversedGraphics = f.Bool("ignoreReversedGraphics", r.ignoreReversedGraphics);
});

engine::Canvas* CVGraphicRaycaster::canvas() const {
  return gameObject() ? gameObject()->GetComponent<engine::Canvas>().get() : nullptr;
}

engine::Camera* CVGraphicRaycaster::TargetCamera() {
  if (!targetCamera_) {
    engine::Canvas* c = canvas();
    if (engine::Camera* cam = c ? c->renderCamera() : nullptr) targetCamera_ = engine::Ref<engine::Camera>(cam);
  }
  return targetCamera_.get();
}

// Being const, this reads the kept camera but does not fill it; until TargetCamera has found one,
// the canvas is asked.
engine::Camera* CVGraphicRaycaster::eventCamera() const {
  if (targetCamera_) return targetCamera_.get();
  engine::Canvas* c = canvas();
  return c ? c->renderCamera() : nullptr;
}

void CVGraphicRaycaster::Raycast(const engine::PointerEventData& data, std::vector<engine::RaycastResult>& out) {
  engine::Canvas* c = canvas();
  if (!c || !c->isActiveAndEnabled()) return;
  const std::vector<engine::Graphic*>& graphics = c->graphics();
  if (graphics.empty()) return;
  engine::Camera* cam = TargetCamera();
  // There is one display: a pointer is always on the canvas's display.
  const Vector2 p = data.position;

  Vector2 viewport;
  if (cam) {
    Vector3 v = cam->ScreenToViewportPoint({p.x, p.y, 0});
    viewport = {v.x, v.y};
  } else {
    auto& screen = engine::Engine::Current().Get<engine::Screen>();
    viewport = {p.x / float(screen.width()), p.y / float(screen.height())};
  }
  // Written as a negated range test so that a NaN coordinate, which fails every comparison, is
  // turned away as well.
  if (!(viewport.x >= 0 && viewport.x <= 1 && viewport.y >= 0 && viewport.y <= 1)) return;

  // The one graphic with the greatest depth; the first in canvas order among equals.
  m_RaycastResults.clear();
  engine::Graphic* top = nullptr;
  const engine::Ray pointerRay = engine::RectTransformUtility::ScreenPointToRay(cam, p);
  for (engine::Graphic* g : graphics) {
    int depth = g->depth();
    if (depth == -1 || !g->raycastTarget || g->culled()) continue;
    engine::RectTransform* rt = g->rectTransform();
    if (!rt || !engine::RectTransformUtility::RectangleContainsScreenPoint(*rt, pointerRay)) continue;
    if (cam && cam->WorldToScreenPoint(rt->position()).z > cam->farClipPlane) continue;
    if (!g->Raycast(p, cam)) continue;
    if (!top || depth > top->depth()) top = g;
  }
  if (!top) return;
  m_RaycastResults.push_back(top);

  engine::Transform& t = top->transform();
  if (ignoreReversedGraphics) {
    Vector3 dir = cam ? cam->transform().forward() : Vector3::forward();
    // Zero counts as reversed: a graphic seen exactly edge-on takes no hit.
    if (Vector3::Dot(dir, t.forward()) <= 0) return;
  }
  float distance = 0;
  engine::Canvas* root = c->rootCanvas();
  bool overlay = !cam || (root && root->renderMode == engine::RenderMode::ScreenSpaceOverlay);
  if (!overlay) {
    engine::Ray ray = cam->ScreenPointToRay(p);
    Vector3 n = t.forward();
    float denom = Vector3::Dot(n, ray.direction);
    // A ray nearly parallel to the graphic's plane has no usable crossing, and the division below
    // would blow up.
    if (std::fabs(denom) < 1e-6f) return;
    // With the plane at z = 10 facing +z and a ray from z = 0 along +z, this is 10 / 1 = 10. A
    // negative value puts the plane behind the ray's origin.
    distance = Vector3::Dot(n, t.position() - ray.origin) / denom;
    if (distance < 0) return;
  }
  engine::RaycastResult r;
  r.gameObject = top->gameObject()->ref();
  r.module = engine::Ref<engine::BaseRaycaster>(this);
  r.distance = distance;
  // `out` is appended to, not cleared, so the index is the number of hits already in it.
  r.index = float(out.size());
  r.depth = top->depth();
  r.sortingLayer = c->effectiveSortingLayer();
  r.sortingOrder = c->effectiveSortingOrder();
  r.screenPosition = p;
  r.worldNormal = -t.forward();
  engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(*top->rectTransform(), p, cam, r.worldPosition);
  out.push_back(std::move(r));
}
