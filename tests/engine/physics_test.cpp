/*
 * Checks ray queries, layer names, rigid bodies, ragdolls and physics components read from prefab
 * JSON against distances and positions worked out by hand. Each test makes its own Engine and then
 * places objects in it. The ray tests query straight after moving or switching a shape, with no
 * frame in between, so a query has to see the current transforms and flags. The body tests set
 * velocities through AddForce, step whole frames with RunFrames and then read the transforms back.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/registry.h"

using namespace engine;

namespace {
// Makes an object already placed and on its layer before the component is added, and returns the
// component. Callers get back to the object through gameObject() or transform().
template <class C>
Ref<C> Shape(const char* name, Vector3 pos, int layer = 0) {
  auto go = GameObject::Create(name);
  go->transform().SetPosition(pos);
  go->SetLayer(layer);
  return go->template AddComponent<C>();
}

// Turns a miss into "-", so a table row can expect a miss in the same column as a hit's name.
std::string HitName(const std::optional<RaycastHit>& h) { return h ? h->collider->gameObject()->name() : "-"; }
}  // namespace

// Three shapes stand in a row along the ray, so the distance limit, the layer mask and the enabled
// state each decide which one is nearest.
TEST(Raycast, NearestHitWithinDistanceOnTheMaskedLayers) {
  Engine e;
  auto nearBox = Shape<BoxCollider>("Near", {0, 0, 5});
  auto far = Shape<SphereCollider>("Far", {0, 0, 10});
  far->radius = 1;
  Shape<BoxCollider>("Water", {0, 0, 2}, Layers::Water);
  Ray ray({0, 0, 0}, {0, 0, 1});
  // A mask has one bit per layer number. Water is layer 4, so this is every bit set except bit 4.
  const int noWater = ~(1 << Layers::Water);

  struct Case {
    float maxDistance;
    int mask;
    const char* name;
    float distance;
  };
  // Boxes are one unit wide here, so the front faces lie half a unit before the centres: Water at
  // 2 - 0.5 = 1.5, Near at 5 - 0.5 = 4.5. The limit is inclusive, so 4.5 still reaches Near while
  // 4.4 reaches nothing. An empty mask matches no layer.
  const Case cases[] = {
      {INFINITY, kAllLayers, "Water", 1.5f},
      {INFINITY, noWater, "Near", 4.5f},
      {4.5f, noWater, "Near", 4.5f},
      {4.4f, noWater, "-", 0},
      {INFINITY, LayerMask::GetMask({"Water"}), "Water", 1.5f},
      {INFINITY, 0, "-", 0},
  };
  for (const auto& c : cases) {
    auto hit = Physics::Raycast(ray, c.maxDistance, c.mask);
    EXPECT_EQ(HitName(hit), c.name) << c.maxDistance << " mask " << c.mask;
    if (hit) {
      EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
      // The ray starts at the origin and runs along +Z with unit length, so the hit point's z
      // equals the distance.
      EXPECT_NEAR(hit->point.z, c.distance, 1e-4f);
      EXPECT_EQ(hit->normal, Vector3(0, 0, -1));
      EXPECT_EQ(hit->transform, &hit->collider->transform());
    }
  }
  // RaycastAll does not stop at the nearest shape: the two boxes and the sphere are all reported.
  EXPECT_EQ(Physics::RaycastAll(ray, INFINITY, kAllLayers).size(), 3u);

  // Disabled colliders and inactive objects are never hit; triggers only when asked.
  nearBox->SetEnabled(false);
  EXPECT_EQ(HitName(Physics::Raycast(ray, INFINITY, noWater)), "Far");
  far->isTrigger = true;
  // With Near disabled and Water masked out, the sphere is the only candidate, so ignoring
  // triggers leaves nothing to hit.
  EXPECT_EQ(HitName(Physics::Raycast(ray, INFINITY, noWater, QueryTriggerInteraction::Ignore)), "-");
  far->gameObject()->SetActive(false);
  EXPECT_EQ(HitName(Physics::Raycast(ray, INFINITY, noWater)), "-");
  // A ray starting inside a shape does not hit it.
  EXPECT_EQ(HitName(Physics::Raycast(Ray({0, 0, 2}, {0, 0, 1}), INFINITY, kAllLayers)), "-");
}

TEST(Raycast, ShapesFollowRotationAndScale) {
  Engine e;
  // A unit box stretched 4x along its own X, turned a quarter about Y: 4 long in world Z.
  auto box = Shape<BoxCollider>("Plank", {0, 0, 10});
  box->transform().SetEulerAngles({0, 90, 0});
  box->transform().SetLocalScale({4, 1, 1});
  auto h = Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}));
  ASSERT_TRUE(h);
  // Four units long and centred on z = 10, the plank spans z from 8 to 12, so its near end is 8
  // away.
  EXPECT_NEAR(h->distance, 8.0f, 1e-4f);
  EXPECT_NEAR(h->normal.z, -1.0f, 1e-4f);
  // Crosses at z = 11.5, which only the stretched and turned box covers; an unscaled one would end
  // at 10.5. The plank is still one unit thick in X, so the ray from x = -5 meets the face at -0.5
  // after 4.5.
  h = Physics::Raycast(Ray({-5, 0, 11.5f}, {1, 0, 0}));
  ASSERT_TRUE(h);
  EXPECT_NEAR(h->distance, 4.5f, 1e-4f);
  EXPECT_NEAR(h->normal.x, -1.0f, 1e-4f);
  box->gameObject()->SetActive(false);

  // A capsule along X: 3 long, radius 0.5, so the cap centres are at x = -1 and 1.
  auto cap = Shape<CapsuleCollider>("Capsule", {0, 0, 0});
  // Direction 0 is the X axis. Height counts the caps too: 3 minus two radii of 0.5 leaves 2
  // between the cap centres.
  cap->direction = 0;
  cap->height = 3;
  struct Case {
    Ray ray;
    float distance;  // < 0: miss
    Vector3 normal;
  };
  // The ends reach x = -1.5 and 1.5, so the ray along the axis travels 5 - 1.5 = 3.5. The ray at x
  // = 1.2 passes 0.2 beyond the cap centre at 1, where the surface is sqrt(0.25 - 0.04) = 0.458
  // high. Dividing (0.2, 0.458) by the radius gives the normal (0.4, 0.9165). The last ray runs at
  // y = 0.6, above the radius of 0.5.
  const Case cases[] = {
      {Ray({0, 5, 0}, {0, -1, 0}), 4.5f, {0, 1, 0}},                           // body
      {Ray({-5, 0, 0}, {1, 0, 0}), 3.5f, {-1, 0, 0}},                          // end cap, along the axis
      {Ray({1.2f, 5, 0}, {0, -1, 0}), 5 - std::sqrt(0.25f - 0.04f), {0.4f, 0.916515f, 0}},  // cap side
      {Ray({-5, 0.6f, 0}, {1, 0, 0}), -1, {}},                                 // passes above
  };
  for (const auto& c : cases) {
    auto hit = Physics::Raycast(c.ray);
    // A miss has no distance or normal to compare, so the row ends here.
    if (c.distance < 0) {
      EXPECT_FALSE(hit) << c.ray.origin.ToString();
      continue;
    }
    ASSERT_TRUE(hit) << c.ray.origin.ToString();
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.ray.origin.ToString();
    EXPECT_LT(Vector3::Distance(hit->normal, c.normal), 1e-3f) << c.ray.origin.ToString();
  }
  // Scaling the object by 2 doubles the capsule: the body is hit at y = 1.
  cap->transform().SetLocalScale({2, 2, 2});
  EXPECT_NEAR(Physics::Raycast(Ray({0, 5, 0}, {0, -1, 0}))->distance, 4.0f, 1e-4f);
}

// Built-in names are fixed, other layers can be named and cleared, and lookups match the exact
// spelling: "ui" does not find "UI".
TEST(LayerMask, NamesAndMasks) {
  Engine e;
  ScopedLogCapture log;
  LayerMask::SetLayerName(8, "Character");
  LayerMask::SetLayerName(5, "NotUI");    // built in: refused
  LayerMask::SetLayerName(40, "Beyond");  // no such layer: refused
  struct Case {
    const char* name;
    int layer;
  };
  const Case cases[] = {{"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4},
                        {"UI", 5},      {"Character", 8},     {"NotUI", -1},         {"Beyond", -1},
                        {"ui", -1},     {"", -1},             {"Nowhere", -1}};
  for (const auto& c : cases) EXPECT_EQ(LayerMask::NameToLayer(c.name), c.layer) << c.name;
  // One line for each of the two refused names. The count is taken after the lookups, so it also
  // shows that asking for an unknown name gives -1 without logging.
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(LayerMask::LayerToName(8), "Character");
  // An unknown name adds no bit, so the result is 32 + 256 = 288.
  EXPECT_EQ(LayerMask::GetMask({"UI", "Character", "Nowhere"}), (1 << 5) | (1 << 8));
  // An empty name clears the entry, and the old name stops resolving.
  LayerMask::SetLayerName(8, "");
  EXPECT_EQ(LayerMask::NameToLayer("Character"), -1);
}

// Follows one body through a throw, a pause and a switch to kinematic, comparing the flight with
// the sum the integrator should produce.
TEST(Rigidbody, ImpulseThenGravityFrameByFrame) {
  Engine e;
  auto body = Shape<Rigidbody>("Body", {0, 10, 0});
  body->mass = 2;
  body->AddForce({2, 5, 0}, ForceMode::Impulse);
  // An impulse changes the velocity at once, divided by mass, without waiting for a frame: 2 / 2 =
  // 1 and 5 / 2 = 2.5.
  EXPECT_EQ(body->velocity, Vector3(1, 2.5f, 0));
  const int n = 30;
  const double dt = 1.0 / 60.0, g = -9.81;
  e.RunFrames(n);
  // Semi-implicit Euler: v_k = v0 + g k dt, p_n = p0 + sum v_k dt.
  double y = 10 + n * 2.5 * dt + g * dt * dt * n * (n + 1) / 2;
  // Gravity is added to the velocity before the position moves, which is why the sum uses n * (n +
  // 1) / 2 = 465 steps rather than 435. For 30 frames y is 10 + 1.25 - 1.267 = 9.983, and the
  // velocity ends at 2.5 - 4.905 = -2.405.
  EXPECT_NEAR(body->transform().position().x, n * 1.0 * dt, 1e-4);
  EXPECT_NEAR(body->transform().position().y, y, 1e-3);
  EXPECT_NEAR(body->velocity.y, 2.5 + g * n * dt, 1e-4);

  // A paused game stands still.
  Vector3 before = body->transform().position();
  // Frames still run at a time scale of zero, but they advance the bodies by nothing.
  e.time().timeScale = 0;
  e.RunFrames(5);
  EXPECT_EQ(body->transform().position(), before);
  e.time().timeScale = 1;

  // Kinematic bodies ignore impulses and gravity.
  body->isKinematic = true;
  // The body still carries the velocity of its flight. Clearing it leaves the new impulse and
  // gravity as the only things that could move the body.
  body->velocity = {};
  body->AddForce({0, 100, 0}, ForceMode::Impulse);
  e.RunFrames(5);
  EXPECT_EQ(body->transform().position(), before);
}

// A body's own motion is kept apart from its parent body's motion, although the two transforms are
// linked.
TEST(Rigidbody, ABodyUnderAnotherBodyIsNotMovedTwice) {
  Engine e;
  auto parent = GameObject::Create("Parent");
  auto child = GameObject::Create("Child", &parent->transform());
  child->transform().SetLocalPosition({0, 1, 0});
  parent->AddComponent<Rigidbody>();
  child->AddComponent<Rigidbody>()->useGravity = false;
  // The parent falls 9.81 / 3600 * 210 = 0.57 in 20 frames. If the child were simply carried
  // along, its world y would drop from 1 to about 0.43.
  e.RunFrames(20);
  // The child body keeps its own world place while the parent body falls away from it.
  EXPECT_LT(parent->transform().position().y, -0.5f);
  EXPECT_NEAR(child->transform().position().y, 1.0f, 1e-5f);
  // Moving the parent by hand (a tween, the level view) carries the child along, as usual.
  parent->transform().SetPosition({5, 0, 0});
  EXPECT_NEAR(child->transform().position().x, 5.0f, 1e-5f);
}

namespace {
// Figure / Pelvis / Spine / Head, bodies on the three bones.
Ref<RagdollController> MakeFigure() {
  auto fig = GameObject::Create("Figure");
  auto pelvis = GameObject::Create("Bip001 Pelvis", &fig->transform());
  pelvis->transform().SetLocalPosition({0, 1, 0});
  auto spine = GameObject::Create("Bip001 Spine", &pelvis->transform());
  spine->transform().SetLocalPosition({0, 0.5f, 0});
  auto head = GameObject::Create("Head", &spine->transform());
  head->transform().SetLocalPosition({0, 0.5f, 0});
  // The bones sit at world heights 1, 1.5 and 2, and the figure's root itself gets no body. This
  // makes the pelvis the topmost body, which the ragdoll test expects as rootBody().
  for (auto* g : {pelvis.get(), spine.get(), head.get()}) g->AddComponent<Rigidbody>();
  return fig->AddComponent<RagdollController>();
}
}  // namespace

// Takes a figure from normal to dead and back. While normal its bodies are kinematic and hold
// their place; once dead they move under impulse and gravity and stay joined.
TEST(Ragdoll, NormalBodiesIgnoreImpulsesLimpOnesFlyTogether) {
  Engine e;
  auto rag = MakeFigure();
  ASSERT_EQ(rag->bodies().size(), 3u);
  Ref<Rigidbody> root = rag->rootBody();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->gameObject()->name(), "Bip001 Pelvis");
  for (auto& b : rag->bodies()) EXPECT_TRUE(b->isKinematic);

  // The same impulse is repeated after SetDead, so the difference between the two results comes
  // from the change of state alone.
  root->AddForce({30, 0, 0}, ForceMode::Impulse);
  e.RunFrames(10);
  EXPECT_EQ(root->transform().position(), Vector3(0, 1, 0));

  rag->SetDead();
  EXPECT_TRUE(rag->isDead());
  for (auto& b : rag->bodies()) EXPECT_FALSE(b->isKinematic);
  Transform* spine = root->transform().Find("Bip001 Spine");
  rag->rootBody()->AddForce({30, 0, 0}, ForceMode::Impulse);
  e.RunFrames(30);
  Vector3 p = root->transform().position();
  EXPECT_GT(p.x, 3.0f);  // thrown, and shared with the limbs hanging on it
  EXPECT_LT(p.y, 1.0f);  // falling
  // The spine starts 0.5 from the pelvis, and half a second of flight may change that by no more
  // than 0.02.
  EXPECT_NEAR(Vector3::Distance(spine->position(), p), 0.5f, 0.02f);  // the figure holds together

  rag->SetNormal();
  for (auto& b : rag->bodies()) {
    EXPECT_TRUE(b->isKinematic);
    EXPECT_EQ(b->velocity, Vector3::zero());
  }
  e.RunFrames(5);
  // SetNormal freezes the figure where it has landed; it does not return to its starting place at
  // (0, 1, 0).
  EXPECT_EQ(root->transform().position(), p);
}

// Loads a small character from text, instantiates it and checks the copy, so both the field
// readers and the re-pointing of links between components are covered.
TEST(Physics, ComponentsLoadFromPrefabJsonAndCopiesKeepTheirLinks) {
  Engine e;
  ScopedLogCapture log;
  auto tmpl = PrefabLoader::FromText(R"({"prefab": {"name": "Char", "components": [{"type": "RagdollController"}], "children": [
      {"name": "Pelvis", "position": [0, 1, 0], "layer": 8, "components": [
         {"type": "Rigidbody", "mass": 3, "isKinematic": true},
         {"type": "CapsuleCollider", "radius": 0.25, "height": 1, "direction": 7, "isTrigger": true}],
       "children": [{"name": "Arm", "position": [0.5, 0, 0], "components": [
         {"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.2, "enabled": false},
         {"type": "CharacterJoint", "connectedBody": "Pelvis"}]}]},
      {"name": "Base", "components": [{"type": "BoxCollider", "center": [0, -0.5, 0], "size": [2, 1, 2]}]}]}})",
                                     "char.json", nullptr);
  ASSERT_TRUE(tmpl);
  auto copy = GameObject::Instantiate(*tmpl);
  auto pelvis = copy->transform().Find("Pelvis")->gameObject();
  auto capsule = pelvis->GetComponent<CapsuleCollider>();
  ASSERT_TRUE(capsule);
  EXPECT_EQ(capsule->direction, 1);  // bad axis: logged, Y used
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "direction 7"));
  EXPECT_TRUE(capsule->isTrigger);
  EXPECT_FLOAT_EQ(pelvis->GetComponent<Rigidbody>()->mass, 3);
  auto joint = copy->transform().Find("Pelvis/Arm")->gameObject()->GetComponent<CharacterJoint>();
  ASSERT_TRUE(joint);
  EXPECT_TRUE(joint->connectedBody == pelvis->GetComponent<Rigidbody>());  // the copy's, not the template's
  EXPECT_FALSE(copy->transform().Find("Pelvis/Arm")->gameObject()->GetComponent<SphereCollider>()->enabled());
  auto rag = copy->GetComponent<RagdollController>();
  // Pelvis and Arm carry the bodies, and the upper one in the hierarchy becomes the root body.
  ASSERT_EQ(rag->bodies().size(), 2u);
  EXPECT_EQ(rag->rootBody()->gameObject(), pelvis);
  auto hit = Physics::Raycast(Ray({0, 5, 0}, {0, -1, 0}), INFINITY, kAllLayers);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject(), pelvis);
  EXPECT_TRUE(hit->rigidbody);
  // The capsule stands on Y with its centre at y = 1 and height 1, so its top is at 1.5 and the
  // ray travels 5 - 1.5 = 3.5. The Base box lies lower, with its top at 0. The capsule is a
  // trigger, which a query hits unless told to ignore triggers.
  EXPECT_NEAR(hit->distance, 3.5f, 1e-4f);
}
