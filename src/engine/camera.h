// Cameras: projection of the world onto the screen and rays from the screen into the world.
//
// A camera looks along its transform's forward (+Z) with its up (+Y); right is +X, as in the
// rest of this left-handed world. Screen points are pixels of the logical screen (Screen
// service) with the origin at the bottom left; viewport points run 0..1 over the camera's
// viewport rectangle. The z of a screen or viewport point is the depth along the camera's
// forward, in world units. Scale of the camera's transform is ignored.
#pragma once

#include <optional>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
  Ray() = default;
  Ray(Vector3 o, Vector3 d) : origin(o), direction(d.normalized()) {}
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public ComponentT<Camera> {
 public:
  const char* TypeName() const override { return "Camera"; }

  // Vertical field of view in degrees (perspective cameras).
  float fieldOfView = 60.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  bool orthographic = false;
  // Half the vertical size of the view volume in world units (orthographic cameras).
  float orthographicSize = 5.0f;
  // Cameras draw in increasing depth; higher depth is drawn later (on top).
  float depth = 0.0f;
  // Layers this camera draws and the pointer rays it casts may hit: bit n for layer n.
  int cullingMask = -1;
  // Viewport rectangle on the screen in 0..1 units.
  Rect rect{0, 0, 1, 1};
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  int targetDisplay = 0;

  // Width over height of the camera's viewport on the current screen.
  float aspect() const;
  // The camera's viewport in screen pixels.
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;

  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  // z of the point is the depth along the camera's forward.
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  // The ray starts on the near plane; z of the point is ignored.
  Ray ScreenPointToRay(Vector3 screen) const;
  Ray ScreenPointToRay(Vector2 screen) const { return ScreenPointToRay(Vector3{screen.x, screen.y, 0}); }
  Ray ViewportPointToRay(Vector3 viewport) const;

  // The point in the camera's own frame (x right, y up, z forward).
  Vector3 WorldToCameraPoint(Vector3 world) const;

  // The first enabled camera on an active object tagged "MainCamera" in the loaded scenes,
  // or an empty handle.
  static Ref<Camera> main();
  // Every enabled camera on an active object of the loaded scenes, in drawing order (depth,
  // then scene order).
  static std::vector<Ref<Camera>> allCameras();
  static int allCamerasCount() { return int(allCameras().size()); }
};

}  // namespace engine
