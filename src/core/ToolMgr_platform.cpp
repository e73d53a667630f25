// ToolMgr operations that reach the engine's camera, physics, input and native bridge.
#include "core/ToolMgr.h"

#include "engine/bridge.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/ui_events.h"

std::optional<engine::Vector3> ToolMgr::RayToPoint(engine::Vector2 pos, float RAY_DIS, const std::string& layerName,
                                                   engine::Camera* camera) const {
  if (!camera) return std::nullopt;
  // The layer number is taken modulo 32, so a name without a layer (-1) selects layer 31.
  int layer = engine::LayerMask::NameToLayer(layerName);
  int mask = int(1u << (unsigned(layer) & 31u));
  auto hit = engine::Physics::Raycast(camera->ScreenPointToRay(pos), RAY_DIS, mask);
  if (!hit) return std::nullopt;
  return hit->point;
}

bool ToolMgr::IsPointerOverUI() {
  auto* events = engine::EventSystem::current();
  if (!events) return false;
  // Every hit tester's hits at the pointer; only objects on the UI layer count.
  for (auto& hit : events->RaycastAll(engine::Input::Current().pointerPosition()))
    if (hit.gameObject && hit.gameObject->layer() == engine::Layers::UI) return true;
  return false;
}

void ToolMgr::ShowRate() {
  engine::NativeBridge::Current().Call(engine::NativeClass::RateUtils, "ShowRate");
  engine::Log::Info("Show Rate");
}
