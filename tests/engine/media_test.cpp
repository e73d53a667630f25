#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/engine.h"
#include "engine/media.h"
#include "engine/registry.h"
#include "engine/resources.h"
#include "support/fault_watch.h"

using namespace engine;

namespace {
constexpr float kFrame = 1 / 60.f;
}

TEST(Animator, TriggersFireOncePerFrameInOrderAndRebindRestarts) {
  Engine e;
  auto go = GameObject::Create("Character_02");
  auto anim = go->AddComponent<Animator>();
  anim->defaultInts["FallType"] = 0;
  EXPECT_EQ(anim->currentState(), "Idle");

  anim->SetTrigger("Walk");
  EXPECT_EQ(anim->currentState(), "Idle");  // consumed by the frame, not by the call
  e.Tick(kFrame);
  EXPECT_EQ(anim->currentState(), "Walk");

  // Set and reset in one frame never fires; a trigger set twice fires once.
  anim->SetTrigger("Hit");
  anim->ResetTrigger("Hit");
  anim->SetInteger("FallType", 2);
  anim->SetTrigger("Fall");
  anim->SetTrigger("Fall");
  e.Tick(kFrame);
  EXPECT_EQ(anim->firedTriggers(), (std::vector<std::string>{"Walk", "Fall"}));
  EXPECT_EQ(anim->currentState(), "Fall");
  EXPECT_EQ(anim->GetInteger("FallType"), 2);
  EXPECT_FALSE(anim->GetBool("Walk"));  // unknown parameters read as off

  // An inactive animator keeps its trigger until it runs again.
  go->SetActive(false);
  anim->SetTrigger("Stop");
  e.Tick(kFrame);
  EXPECT_TRUE(anim->IsTriggerPending("Stop"));

  go->SetActive(true);  // back from inactive: initial state again
  EXPECT_EQ(anim->currentState(), "Idle");
  anim->SetTrigger("Close");
  e.Tick(kFrame);
  anim->Rebind();
  EXPECT_EQ(anim->currentState(), "Idle");
  EXPECT_EQ(anim->GetInteger("FallType"), 0);
  EXPECT_EQ(anim->rebindCount(), 1);
  EXPECT_EQ(anim->firedTriggers().back(), "Close");
}

// The time in state the front end plays clips by: it runs with the frames at the animator's
// speed, starts again when a trigger fires (that frame counts), stands still while the object
// is off and, in unscaled mode, ignores the time scale.
TEST(Animator, TimeInStateFollowsTheFramesItRunsIn) {
  Engine e;
  auto go = GameObject::Create("Character_01");
  auto anim = go->AddComponent<Animator>();
  anim->speed = 2;
  anim->keepAnimatorStateOnDisable = true;
  e.RunFrames(30);
  EXPECT_NEAR(anim->stateTime(), 1.0f, 1e-4f);

  anim->SetTrigger("Walk");
  EXPECT_NEAR(anim->stateTime(), 1.0f, 1e-4f);  // until the frame fires it
  e.Tick(kFrame);
  EXPECT_EQ(anim->currentState(), "Walk");
  EXPECT_NEAR(anim->stateTime(), 2 * kFrame, 1e-5f);

  go->SetActive(false);
  e.RunFrames(60);
  EXPECT_NEAR(anim->stateTime(), 2 * kFrame, 1e-5f);
  go->SetActive(true);
  e.RunFrames(14);
  EXPECT_NEAR(anim->stateTime(), 0.5f, 1e-4f);
  anim->Play("Idle", 0.25f);
  EXPECT_NEAR(anim->stateTime(), 0.25f, 1e-6f);

  auto ui = GameObject::Create("Bubble")->AddComponent<Animator>();
  ui->updateMode = Animator::UpdateMode::UnscaledTime;
  e.time().timeScale = 0;
  e.RunFrames(15);
  EXPECT_NEAR(anim->stateTime(), 0.25f, 1e-6f);
  EXPECT_NEAR(ui->stateTime(), 0.25f, 1e-4f);
}

TEST(ParticleSystem, StopsByItselfAfterItsDuration) {
  Engine e;
  auto go = GameObject::Create("FXHit");
  go->SetActive(false);
  auto fx = go->AddComponent<ParticleSystem>();
  fx->duration = 0.5f;
  auto child = GameObject::Create("spark", &go->transform())->AddComponent<ParticleSystem>();
  child->playOnAwake = false;
  child->loop = true;

  go->SetActive(true);  // plays on activation; the looping child waits to be told
  EXPECT_TRUE(fx->isPlaying());
  EXPECT_FALSE(child->isPlaying());
  e.RunFrames(29);
  EXPECT_TRUE(fx->isPlaying());
  e.Tick(kFrame);
  EXPECT_FALSE(fx->isPlaying());  // 30 frames = 0.5 s

  fx->Play();  // with children
  EXPECT_EQ(fx->playCount(), 2);
  e.RunFrames(60);
  EXPECT_FALSE(fx->isPlaying());
  EXPECT_TRUE(child->isPlaying());
  fx->Stop();
  EXPECT_TRUE(child->isStopped());
}

TEST(Material, RendererInstanceIsItsOwn) {
  Engine e;
  auto shared = std::make_shared<Material>("Toon");
  shared->name = "char01";
  shared->SetColor(Color(0.2f, 0.4f, 0.6f, 1));
  auto go = GameObject::Create("body");
  auto r = go->AddComponent<SkinnedMeshRenderer>();
  r->SetSharedMaterial(shared);

  auto inst = r->material();
  ASSERT_TRUE(inst);
  EXPECT_NE(inst, shared);
  EXPECT_EQ(r->material(), inst);  // made once
  EXPECT_EQ(r->sharedMaterial(), inst);
  inst->SetColor("_OutlineColor", Color(1, 0.125f, 0.125f, 1));
  EXPECT_FALSE(shared->HasProperty("_OutlineColor"));
  EXPECT_EQ(inst->color(), shared->color());

  // A copy of the object shares the instance until it asks for its own.
  auto copy = GameObject::Instantiate(*go);
  auto r2 = copy->GetComponent<SkinnedMeshRenderer>();
  EXPECT_EQ(r2->sharedMaterial(), inst);
  EXPECT_NE(r2->material(), inst);

  // Assigning a pool material, then flashing it, leaves the pool's copy alone.
  r->SetMaterial(shared);
  auto again = r->material();
  EXPECT_NE(again, shared);
  again->SetColor(Color::red());
  EXPECT_EQ(shared->color(), Color(0.2f, 0.4f, 0.6f, 1));
}

TEST(Material, LoadsFromMaterialFileAndDrivesTheSky) {
  testsupport::ExpectError("Materials/broken.mat.json: malformed JSON");
  namespace fs = std::filesystem;
  Engine e;
  ScopedLogCapture logs;
  fs::path root = fs::temp_directory_path() / ("hexodus_media_test_" + std::to_string(::getpid()));
  fs::create_directories(root / "Materials");
  std::ofstream(root / "Materials/Sky01.mat.json")
      << R"({"material": {"shader": "Skybox/Gradient", "colors": {"_TopColor": "#3366FF", "_Bottom": [1, 0.5, 0]},
             "floats": {"_Exposure": 1.25}, "textures": {"_MainTex": "Textures/sky"}, "color": "nope"}})";
  std::ofstream(root / "Materials/broken.mat.json") << "{ not json";
  e.Get<Resources>().SetRoot(root);

  auto sky = LoadMaterial("Materials/Sky01");
  ASSERT_TRUE(sky);
  EXPECT_EQ(sky->name, "Sky01");
  EXPECT_EQ(sky->shader, "Skybox/Gradient");
  EXPECT_NEAR(sky->GetColor("_TopColor").b, 1.0f, 1e-6f);
  EXPECT_NEAR(sky->GetColor("_TopColor").g, 0.4f, 1e-6f);
  EXPECT_EQ(sky->GetColor("_Bottom"), Color(1, 0.5f, 0, 1));
  EXPECT_FLOAT_EQ(sky->GetFloat("_Exposure"), 1.25f);
  EXPECT_EQ(sky->mainTexture(), "Textures/sky");
  EXPECT_FALSE(sky->HasProperty("_Color"));  // the bad colour was reported and left out
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "_Color"));
  EXPECT_EQ(LoadMaterial("Materials/Sky01"), sky);  // cached, shared
  EXPECT_FALSE(LoadMaterial("Materials/broken"));
  EXPECT_FALSE(LoadMaterial("Materials/none"));

  auto& rs = RenderSettings::Current();
  int v = rs.skyboxVersion();
  rs.SetSkybox(sky);
  EXPECT_EQ(rs.skybox(), sky);
  EXPECT_EQ(rs.skyboxVersion(), v + 1);

  // Renderers name their material by resource path in prefabs.
  auto* type = ComponentRegistry::Find("MeshRenderer");
  ASSERT_TRUE(type);
  auto comp = type->make();
  nlohmann::json fields{{"material", "Materials/Sky01"}};
  FieldReader f(fields, "test");
  type->read(*comp, f);
  EXPECT_EQ(static_cast<MeshRenderer&>(*comp).sharedMaterial(), sky);
  fs::remove_all(root);
}
