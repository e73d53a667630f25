/*
 * Answers ray queries against colliders and moves rigid bodies, with custom layer names and a
 * ragdoll switch beside them. A query filters a cached collider list by layer, enabled state and
 * trigger setting, asks each remaining shape for its first entry distance, and sorts the hits.
 * Each frame is cut into equal steps: a step snapshots world poses, lets each body integrate its
 * own velocity, pulls jointed positions together, and writes the poses back. Forces gathered
 * between steps wait in the bodies' pending fields until the next step uses and clears them. The
 * ragdoll controller only flips bodies between kinematic and simulated and adds missing joints;
 * the step does the rest.
 */
#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/engine.h"
#include "engine/registry.h"

namespace engine {

// ---------------------------------------------------------------- layers

namespace {
struct BuiltinLayer {
  int layer;
  const char* name;
};
constexpr BuiltinLayer kBuiltin[] = {{Layers::Default, "Default"},
                                     {Layers::TransparentFX, "TransparentFX"},
                                     {Layers::IgnoreRaycast, "Ignore Raycast"},
                                     {Layers::Water, "Water"},
                                     {Layers::UI, "UI"}};

bool IsBuiltin(int layer) {
  for (const auto& b : kBuiltin)
    if (b.layer == layer) return true;
  return false;
}

// Rejects infinities as well as NaN, so one bad component is enough to refuse a ray, a force or a
// pose.
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

int LayerMask::NameToLayer(const std::string& name) {
  // Unnamed slots hold "", so without this check an empty name would match slot 0 and be reported
  // as a real layer.
  if (name.empty()) return -1;
  // Built-in names are tried first, so a custom layer that was also named "Water" is never found
  // by name: the answer stays 4. Among custom duplicates the lowest number wins.
  for (const auto& b : kBuiltin)
    if (name == b.name) return b.layer;
  const Physics& p = Physics::Current();
  for (int i = 0; i < Layers::Count; ++i)
    if (p.layerNames[i] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= Layers::Count) return {};
  for (const auto& b : kBuiltin)
    if (b.layer == layer) return b.name;
  return Physics::Current().layerNames[layer];
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
  int mask = 0;
  for (const auto& n : names) {
    int l = NameToLayer(n);
    // The shift is done unsigned so that layer 31 can set the top bit. {"Water", "UI"} gives 16 |
    // 32 = 48.
    if (l >= 0) mask |= int(1u << l);
  }
  return mask;
}

void LayerMask::SetLayerName(int layer, const std::string& name) {
  // Built-in numbers are refused because both lookups consult the built-in table first, so a name
  // stored there would not be returned by LayerToName.
  if (layer < 0 || layer >= Layers::Count || IsBuiltin(layer)) {
    Log::WarningF("LayerMask: layer {} cannot be named \"{}\"", layer, name);
    return;
  }
  Physics::Current().layerNames[layer] = name;
}

// ---------------------------------------------------------------- shapes

namespace {
// The collider's frame: world = P + R * (S * local).
struct Frame {
  Vector3 p;
  Quaternion r;
  Vector3 s;
};

Frame FrameOf(const Component& c) {
  const Transform& t = c.transform();
  return {t.position(), t.rotation(), t.lossyScale()};
}

float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

// First entry of a ray into a sphere; the origin must be outside.
std::optional<float> RaySphere(const Ray& ray, Vector3 c, float r) {
  // Solves t² + 2bt + cc = 0 for the smaller root. The t² factor is taken as 1, so the direction
  // must have unit length. Origin (0,0,-5), direction (0,0,1), centre 0 and radius 1 give b = -5,
  // cc = 24, h = 1 and t = 5 - 1 = 4.
  Vector3 oc = ray.origin - c;
  float b = Vector3::Dot(oc, ray.direction);
  float cc = Vector3::Dot(oc, oc) - r * r;
  if (cc <= 0) return std::nullopt;  // inside
  float h = b * b - cc;
  if (h < 0) return std::nullopt;
  float t = -b - std::sqrt(h);
  // Both roots are negative here, since an origin outside the sphere sees entry and exit on the
  // same side: the sphere lies behind the ray.
  if (t < 0) return std::nullopt;
  return t;
}

float SegmentDistanceSq(Vector3 p, Vector3 a, Vector3 b) {
  Vector3 ab = b - a;
  float len = Vector3::Dot(ab, ab);
  // The clamp keeps the nearest point between the two ends. A zero-length segment, as in a capsule
  // no taller than its own width, falls back to the point a instead of dividing by zero.
  float t = len > 0 ? Mathf::Clamp01(Vector3::Dot(p - a, ab) / len) : 0.0f;
  return (a + ab * t - p).sqrMagnitude();
}
}  // namespace

Rigidbody* Collider::attachedRigidbody() const {
  if (!gameObject()) return nullptr;
  return gameObject()->GetComponentInParent<Rigidbody>().get();
}

Vector3 Collider::worldCenter() const {
  Frame f = FrameOf(*this);
  // Scale is applied before rotation and position, matching the frame rule above. With centre
  // (1,0,0), scale (2,1,1), no rotation and position (5,0,0) the result is (7,0,0).
  return f.p + f.r * Vector3::Scale(f.s, center);
}

// Slab test in the box's local space: the ray is inside the box where its intervals between the
// three pairs of faces overlap. The latest entry gives the distance and the face that was hit.
std::optional<std::pair<float, Vector3>> BoxCollider::IntersectRay(const Ray& ray) const {
  Frame f = FrameOf(*this);
  // A box flattened on one axis has no inverse scale, so it can't be hit.
  if (f.s.x == 0 || f.s.y == 0 || f.s.z == 0) return std::nullopt;
  Quaternion inv = f.r.inverse();
  Vector3 o = inv * (ray.origin - f.p);
  Vector3 d = inv * ray.direction;
  o = Vector3{o.x / f.s.x, o.y / f.s.y, o.z / f.s.z} - center;
  // The local direction is deliberately not normalized again. Origin and direction go through the
  // same linear map, so t keeps its world-space meaning and can be returned as the distance
  // without converting it back.
  d = Vector3{d.x / f.s.x, d.y / f.s.y, d.z / f.s.z};
  float half[3] = {std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f};
  float oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z};
  if (std::fabs(oo[0]) <= half[0] && std::fabs(oo[1]) <= half[1] && std::fabs(oo[2]) <= half[2])
    return std::nullopt;  // starts inside
  float tNear = -INFINITY, tFar = INFINITY;
  int axis = -1;
  float sign = 0;
  for (int i = 0; i < 3; ++i) {
    // The ray runs parallel to this pair of faces: it either misses outright or stays between them
    // for its whole length, and then the axis puts no limit on t.
    if (std::fabs(dd[i]) < 1e-12f) {
      if (std::fabs(oo[i]) > half[i]) return std::nullopt;
      continue;
    }
    float t1 = (-half[i] - oo[i]) / dd[i];
    float t2 = (half[i] - oo[i]) / dd[i];
    // Tracks which face is entered: -1 for the low face, +1 once the swap shows that the ray
    // travels towards lower values. With half size 0.5, origin z = -5 and direction z = 1, t1 =
    // 4.5 and t2 = 5.5, so the normal is (0,0,-1).
    float s = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    if (t1 > tNear) {
      tNear = t1;
      axis = i;
      sign = s;
    }
    tFar = std::min(tFar, t2);
    // One axis is left before another is entered, so the intervals share no point.
    if (tNear > tFar) return std::nullopt;
  }
  if (axis < 0 || tNear < 0) return std::nullopt;
  Vector3 nLocal;
  (axis == 0 ? nLocal.x : axis == 1 ? nLocal.y : nLocal.z) = sign;
  // Normals transform by the inverse scale, not the scale, or they would tilt away from the
  // surface on a stretched box. Dividing also keeps the normal outward when a scale axis is
  // negative.
  Vector3 n = (f.r * Vector3{nLocal.x / f.s.x, nLocal.y / f.s.y, nLocal.z / f.s.z}).normalized();
  return std::make_pair(tNear, n);
}

std::optional<std::pair<float, Vector3>> SphereCollider::IntersectRay(const Ray& ray) const {
  Frame f = FrameOf(*this);
  float r = std::fabs(radius) * std::max(MaxAbs(f.s.x, f.s.y), std::fabs(f.s.z));
  if (r <= 0) return std::nullopt;
  Vector3 c = f.p + f.r * Vector3::Scale(f.s, center);
  auto t = RaySphere(ray, c, r);
  if (!t) return std::nullopt;
  return std::make_pair(*t, (ray.GetPoint(*t) - c).normalized());
}

std::optional<std::pair<float, Vector3>> CapsuleCollider::IntersectRay(const Ray& ray) const {
  Frame f = FrameOf(*this);
  // The field is public and may hold a value that never passed the prefab reader's check, so
  // anything out of range is treated as Y here too.
  int dir = (direction >= 0 && direction <= 2) ? direction : 1;
  float sAxis = dir == 0 ? f.s.x : dir == 1 ? f.s.y : f.s.z;
  // The radius follows the larger scale of the two axes across the capsule, so the cross-section
  // stays round under uneven scaling.
  float sOther = dir == 0 ? MaxAbs(f.s.y, f.s.z) : dir == 1 ? MaxAbs(f.s.x, f.s.z) : MaxAbs(f.s.x, f.s.y);
  float r = std::fabs(radius) * sOther;
  if (r <= 0) return std::nullopt;
  Vector3 axisLocal = dir == 0 ? Vector3::right() : dir == 1 ? Vector3::up() : Vector3::forward();
  Vector3 axis = f.r * axisLocal;
  Vector3 c = f.p + f.r * Vector3::Scale(f.s, center);
  // The segment joins the centres of the two end spheres, so the caps are taken off the height.
  // Height 2 and radius 0.5 at unit scale leave 1 - 0.5 = 0.5 each way. A height below the
  // diameter gives 0, and the capsule is then a plain sphere.
  float halfSeg = std::max(0.0f, std::fabs(height * sAxis) * 0.5f - r);
  Vector3 a = c - axis * halfSeg, b = c + axis * halfSeg;
  // This has to come before the part tests: an origin in the cylinder could be outside an end
  // sphere and would report a surface inside the capsule.
  if (SegmentDistanceSq(ray.origin, a, b) <= r * r) return std::nullopt;  // inside

  // The capsule is the union of a finite cylinder and two end spheres: its first surface point
  // is the nearest first entry into any of the three.
  float best = INFINITY;
  Vector3 normal;
  for (Vector3 end : {a, b})
    if (auto t = RaySphere(ray, end, r); t && *t < best) {
      best = *t;
      normal = (ray.GetPoint(*t) - end).normalized();
    }
  if (halfSeg > 0) {
    Vector3 ba = b - a, oa = ray.origin - a;
    float baba = Vector3::Dot(ba, ba), bard = Vector3::Dot(ba, ray.direction), baoa = Vector3::Dot(ba, oa);
    float rdoa = Vector3::Dot(ray.direction, oa), oaoa = Vector3::Dot(oa, oa);
    // Equals baba times the squared sine of the angle between ray and axis, given a unit
    // direction. Near zero the ray runs along the axis and the division below would blow up; such
    // a ray can only enter through a cap, which the spheres have covered.
    float qa = baba - bard * bard;
    if (qa > 1e-10f * baba) {
      float qb = baba * rdoa - baoa * bard;
      float qc = baba * oaoa - baoa * baoa - r * r * baba;
      float h = qb * qb - qa * qc;
      if (h >= 0) {
        float t = (-qb - std::sqrt(h)) / qa;
        // Position of the hit along the axis, scaled by baba: 0 is end a and baba is end b. Hits
        // beyond either end lie on the infinite cylinder but not on the capsule.
        float y = baoa + t * bard;
        if (t >= 0 && y > 0 && y < baba && t < best) {
          best = t;
          // Subtracts the point on the axis level with the hit, which leaves the radial vector.
          normal = (oa + ray.direction * t - ba * (y / baba)) / r;
          normal = normal.normalized();
        }
      }
    }
  }
  if (!std::isfinite(best)) return std::nullopt;
  return std::make_pair(best, normal);
}

// ---------------------------------------------------------------- ray casts

std::vector<RaycastHit> Physics::RaycastAll(const Ray& rayIn, float maxDistance, int layerMask,
                                            QueryTriggerInteraction q) {
  std::vector<RaycastHit> hits;
  // A direction shorter than about 1e-6 has no usable heading. An infinite maxDistance is allowed
  // and means no limit.
  if (!Finite(rayIn.origin) || !Finite(rayIn.direction) || rayIn.direction.sqrMagnitude() < 1e-12f ||
      std::isnan(maxDistance) || maxDistance < 0)
    return hits;
  Ray ray(rayIn.origin, rayIn.direction);
  bool triggers = q == QueryTriggerInteraction::Collide ||
                  (q == QueryTriggerInteraction::UseGlobal && Physics::Current().queriesHitTriggers);
  // Every collider on an active object in scene order, found by one walk and kept until the
  // scenes change (a tap casts several rays).
  static const Engine* cachedEngine = nullptr;
  static uint64_t cachedVersion = 0;
  static std::vector<Collider*> colliders;
  if (cachedEngine != &Engine::Current() || cachedVersion != CollidersVersion()) {
    cachedEngine = &Engine::Current();
    cachedVersion = CollidersVersion();
    colliders.clear();
    Engine::Current().ForEachObject(
        [&](GameObject& g) {
          for (auto& c : g.components())
            if (!c->IsDestroyed())
              if (Collider* k = detail::ComponentAs<Collider>(c.get())) colliders.push_back(k);
        },
        false);
  }
  // Layer, enabled state and trigger flag are tested on each query and not when the list is built,
  // so the cached list needn't change when they do.
  for (Collider* c : colliders) {
    GameObject& g = *c->gameObject();
    if (g.layer() < 0 || g.layer() >= Layers::Count) continue;
    // Compared as unsigned so that bit 31 works, as in the all-layers mask -1.
    if (!(uint32_t(layerMask) & (1u << g.layer()))) continue;
    if (!c->isActiveAndEnabled() || (c->isTrigger && !triggers)) continue;
    auto r = c->IntersectRay(ray);
    if (!r || r->first > maxDistance) continue;
    RaycastHit h;
    h.distance = r->first;
    h.point = ray.GetPoint(r->first);
    h.normal = r->second;
    h.collider = Ref<Collider>(c);
    if (Rigidbody* rb = c->attachedRigidbody()) h.rigidbody = Ref<Rigidbody>(rb);
    h.transform = &c->transform();
    hits.push_back(std::move(h));
  }
  // Stable, so hits at equal distance keep scene order and Raycast picks the same one each time.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance, int layerMask,
                                           QueryTriggerInteraction q) {
  auto all = RaycastAll(ray, maxDistance, layerMask, q);
  if (all.empty()) return std::nullopt;
  return all.front();
}

// ---------------------------------------------------------------- bodies

void Rigidbody::Awake() { Engine::Current().Get<Physics>(); }

void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
  if (!Finite(f)) {
    Log::WarningF("Rigidbody: force {} is not a number, dropped", f.ToString());
    return;
  }
  if (isKinematic) return;
  // Keeps the divisions finite when the mass was set to zero or below from code. Step uses the
  // same floor, so an acceleration multiplied by m here is divided by the same m there.
  float m = std::max(mass, 1e-7f);
  switch (mode) {
    case ForceMode::Force: pendingForce += f; break;
    case ForceMode::Acceleration: pendingForce += f * m; break;
    // Changes velocity at once, without waiting for a step: an impulse of 10 on a mass of 2 adds
    // 5.
    case ForceMode::Impulse: velocity += f / m; break;
    case ForceMode::VelocityChange: velocity += f; break;
  }
}

void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
  if (!Finite(t)) {
    Log::WarningF("Rigidbody: torque {} is not a number, dropped", t.ToString());
    return;
  }
  if (isKinematic) return;
  // A unit inertia per unit mass: the figures only need to tumble, not to tumble exactly.
  float m = std::max(mass, 1e-7f);
  switch (mode) {
    case ForceMode::Force: pendingTorque += t; break;
    case ForceMode::Acceleration: pendingTorque += t * m; break;
    case ForceMode::Impulse: angularVelocity += t / m; break;
    case ForceMode::VelocityChange: angularVelocity += t; break;
  }
}

Vector3 Rigidbody::position() const { return transform().position(); }
Quaternion Rigidbody::rotation() const { return transform().rotation(); }

// Updates velocities only; Simulate moves the pose afterwards with the new velocity, which is what
// makes the integration semi-implicit.
void Rigidbody::Step(float dt, Vector3 g) {
  if (isKinematic) {
    // Cleared so that a force added just before the body became kinematic doesn't fire when it is
    // released again.
    pendingForce = pendingTorque = {};
    return;
  }
  float m = std::max(mass, 1e-7f);
  Vector3 a = pendingForce / m;
  if (useGravity) a += g;
  velocity += a * dt;
  // The clamp stops strong drag from reversing the motion: drag 2 at 1/60 s keeps about 0.967 of
  // the velocity, while drag * dt above 1 simply stops the body.
  velocity *= Mathf::Clamp01(1.0f - drag * dt);
  angularVelocity += pendingTorque / m * dt;
  angularVelocity *= Mathf::Clamp01(1.0f - angularDrag * dt);
  pendingForce = pendingTorque = {};
  // An overflow is reset here, so it doesn't carry over into each later step.
  if (!Finite(velocity)) velocity = {};
  if (!Finite(angularVelocity)) angularVelocity = {};
}

// ---------------------------------------------------------------- ragdoll

void RagdollController::OnCloned(const CloneMap& map) {
  // A copied list would still refer to the source figure's bodies, and switching the clone would
  // then act on the source.
  for (auto& b : bodies_) b = map.Remap(b);
}

void RagdollController::Awake() {
  // This also triggers the first scan, because Apply goes through bodies(), so missing joints are
  // created here as well.
  if (startNormal) SetNormal();
}

void RagdollController::CollectBodies() {
  collected_ = true;
  if (!gameObject()) return;
  bodies_ = gameObject()->GetComponentsInChildren<Rigidbody>(true);
  // Link each body to the nearest body above it that belongs to this figure.
  for (auto& b : bodies_) {
    GameObject* go = b->gameObject();
    // An existing joint is kept, whether authored or added by an earlier scan, so rescanning
    // doesn't add a second one.
    if (go->GetComponent<CharacterJoint>()) continue;
    for (Transform* t = go->transform().parent(); t; t = t->parent()) {
      auto above = t->gameObject()->GetComponent<Rigidbody>();
      bool ours = above && std::find(bodies_.begin(), bodies_.end(), above) != bodies_.end();
      if (ours) {
        go->AddComponent<CharacterJoint>()->connectedBody = above;
        break;
      }
      // Tested after the body lookup, so a body on the controller's own object can still be linked
      // to, but the search goes no higher.
      if (t == &transform()) break;
    }
  }
}

const std::vector<Ref<Rigidbody>>& RagdollController::bodies() {
  // An empty list is looked at again: the bones may have been added after this component.
  if (!collected_ || bodies_.empty()) CollectBodies();
  return bodies_;
}

Ref<Rigidbody> RagdollController::rootBody() {
  // Relies on CollectBodies having linked the bodies that have another one above them: one without
  // a joint is then the top. If all have joints, the first live body stands in.
  for (auto& b : bodies())
    if (b && !b->gameObject()->GetComponent<CharacterJoint>()) return b;
  for (auto& b : bodies())
    if (b) return b;
  return {};
}

void RagdollController::Apply() {
  for (auto& b : bodies()) {
    Rigidbody* rb = b.get();
    if (!rb) continue;
    if (state_ == State::Normal) {
      rb->isKinematic = true;
      // Motion is wiped so that the figure doesn't resume an old fall the next time it goes limp.
      rb->velocity = rb->angularVelocity = {};
      rb->pendingForce = rb->pendingTorque = {};
    } else {
      rb->isKinematic = false;
      rb->useGravity = true;
    }
  }
}

// Call this before adding an impulse: AddForce and AddTorque do nothing while the bodies are still
// kinematic.
void RagdollController::SetDead() {
  state_ = State::Dead;
  Apply();
}

void RagdollController::SetNormal() {
  state_ = State::Normal;
  Apply();
}

// ---------------------------------------------------------------- the service

Physics::Physics(Engine& e) : engine_(e) {
  hookId_ = engine_.AddHook(Phase::Physics, [this] { OnFrame(); });
}

// The hook captures this, so it must not outlive the service.
Physics::~Physics() { engine_.RemoveHook(hookId_); }

Physics& Physics::Current() { return Engine::Current().Get<Physics>(); }

void Physics::OnFrame() {
  float dt = engine_.time().deltaTime;
  // Written as a negation so that a NaN delta is skipped along with zero and negative ones.
  if (!(dt > 0)) return;
  float step = engine_.time().fixedDeltaTime > 0 ? engine_.time().fixedDeltaTime : 1.0f / 60.0f;
  // The small tolerance stops rounding from turning a frame of exactly one step into two. A 0.04 s
  // frame at 1/60 s is 2.4 steps, so it runs 3 of about 0.0133 s, with no remainder carried into
  // the next frame.
  int n = std::max(1, int(std::ceil(dt / step - 1e-4f)));
  for (int i = 0; i < n; ++i) Simulate(dt / float(n));
}

// The count includes kinematic bodies and must stay paired with OnDisable, because Simulate
// returns at once when it is not positive.
void Rigidbody::OnEnable() { ++Physics::Current().liveBodies; }
void Rigidbody::OnDisable() { --Physics::Current().liveBodies; }

void Physics::Simulate(float dt) {
  if (liveBodies <= 0) return;
  // p0 and q0 hold the pose at the start of the step; p and q are the working pose that
  // integration and joints change. Transforms stay untouched until the final loop, so the order of
  // bodies doesn't affect what is read.
  struct Body {
    Rigidbody* rb;
    Vector3 p0, p;
    Quaternion q0, q;
    bool dynamic;
    bool jointed = false;
  };
  std::vector<Body> bodies;
  std::vector<CharacterJoint*> joints;
  // Maps a body to its slot in the list, so joints can be resolved once the whole walk is done,
  // even when the connected body comes later in it.
  std::unordered_map<const Rigidbody*, size_t> index;
  engine_.ForEachObject(
      [&](GameObject& g) {
        for (auto& rb : g.GetComponents<Rigidbody>()) {
          if (!rb->isActiveAndEnabled()) continue;
          const Transform& t = rb->transform();
          index[rb.get()] = bodies.size();
          bodies.push_back({rb.get(), t.position(), t.position(), t.rotation(), t.rotation(), !rb->isKinematic});
        }
        for (auto& j : g.GetComponents<CharacterJoint>())
          if (j->isActiveAndEnabled()) joints.push_back(j.get());
      },
      false);
  if (bodies.empty()) return;

  for (Body& b : bodies) {
    if (!b.dynamic) {
      // For a kinematic body this only discards pending forces; its pose is left to its transform.
      b.rb->Step(dt, gravity);
      continue;
    }
    b.rb->Step(dt, gravity);
    b.p = b.p0 + b.rb->velocity * dt;
    Vector3 w = b.rb->angularVelocity;
    float speed = w.magnitude();
    // Avoids dividing by a zero speed. As an example, a spin of pi radians per second turns the
    // body 3 degrees in 1/60 s.
    if (speed > 1e-7f) {
      // Angular velocity is right-handed radians per second about a world axis; the engine's
      // AngleAxis turns clockwise looking down the axis, which is the same sense here.
      b.q = (Quaternion::AngleAxis(speed * dt * Mathf::Rad2Deg, w / speed) * b.q0).normalized();
    }
  }

  // Ball joints, solved on positions; the jointed bodies' velocities are then what the solved
  // motion implies, so a limp figure swings and falls together.
  struct Link {
    size_t body, connected;
    CharacterJoint* j;
  };
  std::vector<Link> links;
  for (CharacterJoint* j : joints) {
    Rigidbody* self = j->gameObject()->GetComponent<Rigidbody>().get();
    Rigidbody* other = j->connectedBody.get();
    auto si = self ? index.find(self) : index.end();
    auto oi = other ? index.find(other) : index.end();
    // Skips joints with an end that is missing or not taking part in this step, and a body joined
    // to itself.
    if (si == index.end() || oi == index.end() || si->second == oi->second) continue;
    const Body& a = bodies[oi->second];
    const Body& b = bodies[si->second];
    if (!a.dynamic && !b.dynamic) {
      j->anchored = false;  // both animated: the pose they hold now is the rest pose next time
      continue;
    }
    if (!j->anchored) {
      j->anchored = true;
      // Uses the poses from before integration, so the gap already opened by this step's motion
      // isn't recorded as the rest offset. Stored in the connected body's frame, it turns with
      // that body.
      j->anchorInConnected = a.q0.inverse() * (b.p0 - a.p0);
    }
    links.push_back({si->second, oi->second, j});
  }
  // Each link sees the corrections made by the links before it, so one pass can reopen a joint
  // that was just closed. Repeating the passes spreads the error along the chain; more iterations
  // make it stiffer.
  for (int it = 0; it < jointIterations && !links.empty(); ++it) {
    for (const Link& l : links) {
      Body& b = bodies[l.body];
      Body& a = bodies[l.connected];
      // Weights are inverse masses, so the lighter body moves further: with b at mass 1 and a at
      // mass 3, b takes 0.75 of the gap and a takes 0.25. A kinematic end weighs 0 and holds still
      // while the other takes it all.
      float wa = a.dynamic ? 1.0f / std::max(a.rb->mass, 1e-7f) : 0.0f;
      float wb = b.dynamic ? 1.0f / std::max(b.rb->mass, 1e-7f) : 0.0f;
      if (wa + wb <= 0) continue;
      Vector3 target = a.p + a.q * l.j->anchorInConnected;
      Vector3 delta = target - b.p;
      b.p += delta * (wb / (wa + wb));
      a.p -= delta * (wa / (wa + wb));
      a.jointed = a.jointed || a.dynamic;
      b.jointed = b.jointed || b.dynamic;
    }
  }

  // Write back, parents before children (the order of the walk), in world space.
  for (Body& b : bodies) {
    if (!b.dynamic) continue;
    // The velocity from Step no longer matches where the joints put the body. Without this, a
    // hanging body would keep gathering fall speed although its joint holds it up.
    if (b.jointed && dt > 0) b.rb->velocity = (b.p - b.p0) / dt;
    if (!Finite(b.p)) continue;
    Transform& t = b.rb->transform();
    t.SetPosition(b.p);
    t.SetRotation(b.q);
  }
}

// ---------------------------------------------------------------- prefab fields

namespace {
void ReadCollider(Collider& c, FieldReader& f) {
  // The current value is passed as the fallback, so an entry that overrides a component of a
  // nested prefab can name just the fields it changes.
  c.center = f.Vec3("center", c.center);
  c.isTrigger = f.Bool("isTrigger", c.isTrigger);
}
}  // namespace

HEXODUS_COMPONENT(BoxCollider, [](BoxCollider& c, FieldReader& f) {
  ReadCollider(c, f);
  c.size = f.Vec3("size", c.size);
});

HEXODUS_COMPONENT(SphereCollider, [](SphereCollider& c, FieldReader& f) {
  ReadCollider(c, f);
  c.radius = f.Float("radius", c.radius);
});

HEXODUS_COMPONENT(CapsuleCollider, [](CapsuleCollider& c, FieldReader& f) {
  ReadCollider(c, f);
  c.radius = f.Float("radius", c.radius);
  c.height = f.Float("height", c.height);
  int d = f.Int("direction", c.direction);
  if (d < 0 || d > 2) {
    Log::WarningF("CapsuleCollider: direction {} is not 0, 1 or 2, using 1 (Y)", d);
    d = 1;
  }
  c.direction = d;
});

HEXODUS_COMPONENT(Rigidbody, [](Rigidbody& b, FieldReader& f) {
  b.mass = f.Float("mass", b.mass);
  // The negated test also catches NaN, which a plain comparison with zero would let through.
  if (!(b.mass > 0)) {
    Log::WarningF("Rigidbody: mass {} is not positive, using 1", b.mass);
    b.mass = 1.0f;
  }
  b.drag = f.Float("drag", b.drag);
  b.angularDrag = f.Float("angularDrag", b.angularDrag);
  b.useGravity = f.Bool("useGravity", b.useGravity);
  b.isKinematic = f.Bool("isKinematic", b.isKinematic);
  b.velocity = f.Vec3("velocity", b.velocity);
  b.angularVelocity = f.Vec3("angularVelocity", b.angularVelocity);
});

HEXODUS_COMPONENT(CharacterJoint, [](CharacterJoint& j, FieldReader& f) {
  // The callback runs after the whole tree is built, once paths can be resolved, so it holds a Ref
  // that can be checked and not a bare reference to the joint.
  Ref<CharacterJoint> self(&j);
  f.ObjectRef("connectedBody", [self](GameObject* go) {
    if (!self || !go) return;
    self->connectedBody = go->GetComponent<Rigidbody>();
    if (!self->connectedBody) Log::WarningF("CharacterJoint: \"{}\" has no Rigidbody to connect to", go->name());
  });
});

HEXODUS_COMPONENT(RagdollController, [](RagdollController& r, FieldReader& f) {
  r.startNormal = f.Bool("startNormal", r.startNormal);
});

}  // namespace engine
