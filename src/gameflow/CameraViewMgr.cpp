/*
 * Picks a vertical field of view from the screen's shape once, at Init, and casts a ray under the
 * held pointer when DragCheck is called. DragCheck needs the camera that Init found and does
 * nothing without one.
 */
#include "gameflow/CameraViewMgr.h"

#include "core/ToolMgr.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/screen.h"

float CameraViewMgr::FieldOfViewFor(int width, int height) {
  if (height <= 0) return kNarrowFieldOfView;
  // A 1080 by 1920 screen gives 0.5625 and the wide value; exactly 1:2 stays narrow.
  return float(width) / float(height) > 0.5f ? kWideFieldOfView : kNarrowFieldOfView;
}

void CameraViewMgr::Init() {
  cam = engine::Camera::main();
  if (!cam) {
    engine::Log::Warning("CameraViewMgr: the scene has no main camera");
    return;
  }
  auto& screen = engine::engine().Get<engine::Screen>();
  cam->fieldOfView = FieldOfViewFor(screen.width(), screen.height());
}

void CameraViewMgr::DragCheck() {
  if (!cam) return;
  auto& input = engine::Input::Current();
  if (!input.GetMouseButton(0)) return;
  ray = cam->ScreenPointToRay(input.pointerPosition());
  hit = engine::Physics::Raycast(ray, cam->farClipPlane);
  preHit = hit ? hit->transform : nullptr;
}

bool CameraViewMgr::IsOnUI() const { return ToolMgr::IsPointerOverUI(); }
