// The main camera: its field of view for the screen's shape, and the pointer-over-interface test
// the tap relays use.
#pragma once

#include <optional>

#include "core/Singleton.h"
#include "engine/camera.h"
#include "engine/object.h"
#include "engine/physics.h"

class CameraViewMgr : public Singleton<CameraViewMgr> {
 public:
  // Vertical field of view for screens wider than 1:2, and for 1:2 and narrower.
  static constexpr float kWideFieldOfView = 30.0f;
  static constexpr float kNarrowFieldOfView = 40.0f;

  engine::Ref<engine::Camera> cam;
  engine::Ray ray;
  engine::Transform* preHit = nullptr;
  std::optional<engine::RaycastHit> hit;
  bool inDrag = false;  // nothing sets it: characters do not mind drags anyway

  void Init();
  void InitMsg() {}
  void Clear() {}
  void ClearMsg() {}
  void Update() {}
  void LateUpdate() {}
  // A ray from the camera through the held pointer, remembering what it hits.
  void DragCheck();

  bool IsInDrag() const { return inDrag; }
  bool IsOnUI() const;

  static float FieldOfViewFor(int width, int height);
};
