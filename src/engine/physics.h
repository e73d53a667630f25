// Physics: colliders, layers, ray casts, rigid bodies and a ragdoll controller.
//
// There is no collision response: bodies move under gravity, forces and drag only, and
// colliders exist to be hit by rays (taps, aiming). Colliders follow their object's world
// transform, rotation and (lossy) scale included. Objects that are inactive in the hierarchy
// and disabled colliders are never hit.
//
// Bodies are integrated in Phase::Physics with semi-implicit Euler steps of at most the fixed
// time step (1/60 s by default), in game time, so a paused game (time scale 0) stands still.
// Every step reads the world poses of all bodies first and writes the results back as world
// poses, parents first, so a body under another body is not moved twice; a transform moved by
// hand (tweens, parents moved by the game) takes its bodies with it, as usual.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Engine;
class Rigidbody;

// ---- layers ----
namespace Layers {
inline constexpr int Default = 0;
inline constexpr int TransparentFX = 1;
inline constexpr int IgnoreRaycast = 2;
inline constexpr int Water = 4;
inline constexpr int UI = 5;
inline constexpr int Count = 32;
}  // namespace Layers

struct LayerMask {
  int value = 0;
  LayerMask() = default;
  constexpr LayerMask(int v) : value(v) {}
  operator int() const { return value; }

  // The layer number of a name, -1 when no layer has that name. Built in: "Default" 0,
  // "TransparentFX" 1, "Ignore Raycast" 2, "Water" 4, "UI" 5; others are set with SetLayerName.
  static int NameToLayer(const std::string& name);
  // The name of a layer number, "" when it has none.
  static std::string LayerToName(int layer);
  // Mask with the bit of every named layer set; unknown names are skipped.
  static int GetMask(const std::vector<std::string>& names);
  // Names a custom layer (3 or 6..31). Built-in layers and numbers outside 0..31 are logged and
  // left alone; an empty name removes the custom name.
  static void SetLayerName(int layer, const std::string& name);
};

inline constexpr int kAllLayers = -1;
inline constexpr int kDefaultRaycastLayers = ~(1 << Layers::IgnoreRaycast);

// ---- colliders ----
class Collider : public Component {
 public:
  // Local offset of the shape's centre in the object's space.
  Vector3 center{};
  bool isTrigger = false;

  Rigidbody* attachedRigidbody() const;
  // Distance along the ray to the first surface point in front of the origin, and the outward
  // normal there; nullopt on a miss or when the origin is inside the shape.
  virtual std::optional<std::pair<float, Vector3>> IntersectRay(const Ray& ray) const = 0;
  // World-space bounds centre (for gizmos and simple queries).
  Vector3 worldCenter() const;

 protected:
  Collider() = default;
  Collider(const Collider&) = default;
};

class BoxCollider : public ComponentT<BoxCollider, Collider> {
 public:
  const char* TypeName() const override { return "BoxCollider"; }
  Vector3 size{1, 1, 1};
  std::optional<std::pair<float, Vector3>> IntersectRay(const Ray& ray) const override;
};

class SphereCollider : public ComponentT<SphereCollider, Collider> {
 public:
  const char* TypeName() const override { return "SphereCollider"; }
  float radius = 0.5f;
  // The radius is scaled by the largest absolute scale axis, so a sphere stays a sphere.
  std::optional<std::pair<float, Vector3>> IntersectRay(const Ray& ray) const override;
};

class CapsuleCollider : public ComponentT<CapsuleCollider, Collider> {
 public:
  const char* TypeName() const override { return "CapsuleCollider"; }
  float radius = 0.5f;
  // Whole length, end caps included.
  float height = 2.0f;
  // Axis of the capsule in local space: 0 = X, 1 = Y, 2 = Z.
  int direction = 1;
  std::optional<std::pair<float, Vector3>> IntersectRay(const Ray& ray) const override;
};

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;
  Transform* transform = nullptr;  // the collider's transform; valid while the collider lives
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// ---- bodies ----
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody : public ComponentT<Rigidbody> {
 public:
  const char* TypeName() const override { return "Rigidbody"; }
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  float mass = 1.0f;
  float drag = 0.0f;          // linear damping per second
  float angularDrag = 0.05f;  // angular damping per second
  bool useGravity = true;
  // Kinematic bodies are moved by their transform (animation, tweens) and ignore forces.
  bool isKinematic = false;
  Vector3 velocity{};
  Vector3 angularVelocity{};  // radians per second, world axes

  // Forces and accelerations act over the next step; impulses and velocity changes apply at
  // once. Ignored on kinematic bodies. A force that is not a number is logged and dropped.
  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

  Vector3 position() const;
  Quaternion rotation() const;

  // Used by the physics step.
  void Step(float dt, Vector3 gravity);
  Vector3 pendingForce{};
  Vector3 pendingTorque{};
};

// A ball joint: the body on this object keeps its pivot at a fixed point of the connected body's
// frame (recorded when both first take part in a step), while turning freely.
class CharacterJoint : public ComponentT<CharacterJoint> {
 public:
  const char* TypeName() const override { return "CharacterJoint"; }
  void OnCloned(const CloneMap& map) override { connectedBody = map.Remap(connectedBody); }
  Ref<Rigidbody> connectedBody;

  // Set when the joint starts acting; cleared while both ends are kinematic.
  bool anchored = false;
  Vector3 anchorInConnected{};
};

// Switches a figure between animated (Normal: every body kinematic, following the animation)
// and limp (Dead: every body simulated under gravity, taking impulses). The bodies are the
// rigid bodies found in the children; bodies without a joint are linked to the nearest body
// above them, so the figure holds together while it tumbles.
class RagdollController : public ComponentT<RagdollController> {
 public:
  enum class State { Normal, Dead };
  const char* TypeName() const override { return "RagdollController"; }
  void OnCloned(const CloneMap& map) override;
  void Awake() override;

  State state() const { return state_; }
  bool isDead() const { return state_ == State::Dead; }
  void SetDead();
  void SetNormal();
  // The top-most body (the pelvis of a biped); empty when there is none.
  Ref<Rigidbody> rootBody();
  const std::vector<Ref<Rigidbody>>& bodies();
  // Rescans the children for bodies (after the hierarchy changed).
  void CollectBodies();

  // Whether Awake sets the bodies to the Normal state (kinematic). On by default.
  bool startNormal = true;

 private:
  void Apply();
  State state_ = State::Normal;
  bool collected_ = false;
  std::vector<Ref<Rigidbody>> bodies_;
};

// ---- the service ----
class Physics {
 public:
  explicit Physics(Engine& e);
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  static Physics& Current();

  Vector3 gravity{0, -9.81f, 0};
  // Whether ray casts hit trigger colliders unless told otherwise.
  bool queriesHitTriggers = true;
  int jointIterations = 4;
  // Enabled rigid bodies in the scene; with none, a frame skips the scene walk entirely.
  int liveBodies = 0;

  // Nearest hit within maxDistance on the layers of `layerMask`.
  static std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = INFINITY,
                                           int layerMask = kDefaultRaycastLayers,
                                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::optional<RaycastHit> Raycast(Vector3 origin, Vector3 direction, float maxDistance = INFINITY,
                                           int layerMask = kDefaultRaycastLayers,
                                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
    return Raycast(Ray(origin, direction), maxDistance, layerMask, q);
  }
  // Every hit within maxDistance, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = INFINITY,
                                            int layerMask = kDefaultRaycastLayers,
                                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

  // One integration of every live, non-kinematic body, then the joints. Called by the frame
  // hook with the frame's game time cut into fixed steps.
  void Simulate(float dt);

  // Custom layer names, by number ("" = none).
  std::string layerNames[Layers::Count];

 private:
  void OnFrame();
  Engine& engine_;
  int hookId_ = 0;
};

}  // namespace engine
