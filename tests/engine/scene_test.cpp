/*
 * Checks that loading a scene swaps the active scene's objects, at once or over several ticks, and
 * that a failed load changes nothing. Each test starts with an object named Old in the active
 * scene, whose reference turns false once the scene is replaced. Probe components in the scene
 * files write to a shared list as they wake, which shows the order of creation and what already
 * existed by then.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/resources.h"
#include "engine/scene_loader.h"
#include "support/fault_watch.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// Shared by all tests here, so the fixture empties it before each one.
std::vector<std::string> g_awakes;

// Records its creation and whether the rest of the scene was already there.
struct SceneProbe : ComponentT<SceneProbe> {
  Ref<GameObject> peer;
  bool keep = false;
  void Awake() override {
    // The suffix is + when both Label and Board can be found at this moment. "Board+" as the first
    // entry thus proves that Label, which wakes later, was already there.
    g_awakes.push_back(gameObject()->name() + (GameObject::Find("Label") && GameObject::Find("Board") ? "+" : "-"));
    if (keep) GameObject::DontDestroyOnLoad(gameObject());  // as a start-up object does
  }
};
HEXODUS_COMPONENT(SceneProbe, [](SceneProbe& p, FieldReader& f) {
  SceneProbe* self = &p;
  p.keep = f.Bool("keep");
  // The object arrives through a callback, so two probes can point at each other. The probe must
  // still exist when the callback runs.
  f.ObjectRef("peer", [self](GameObject* g) { self->peer = g->ref(); });
});

struct SceneFixture : ::testing::Test {
  Engine e;
  SceneLoader& loader = e.Get<SceneLoader>();
  Ref<GameObject> old;
  SceneFixture() {
    e.Get<Resources>().SetRoot(fs::path(HEXODUS_SOURCE_DIR) / "tests/engine/fixtures/Resources");
    old = GameObject::Create("Old");
    g_awakes.clear();
  }
};
}  // namespace

TEST_F(SceneFixture, LoadSceneReplacesTheActiveSceneAndKeepsPersistentObjects) {
  auto keeper = GameObject::Create("Keeper");
  GameObject::DontDestroyOnLoad(keeper.get());
  ASSERT_TRUE(loader.LoadScene("Level"));
  EXPECT_EQ(e.activeScene().name(), "Level");
  EXPECT_FALSE(old);
  EXPECT_TRUE(keeper);
  ASSERT_EQ(e.activeScene().roots().size(), 3u);  // Boot moved itself to the persistent scene
  // Objects keep their file names, all roots exist before the first creation callback.
  EXPECT_EQ(g_awakes, (std::vector<std::string>{"Board+", "Tile+", "Label+", "Boot+"}));
  auto board = GameObject::Find("Board");
  auto label = GameObject::Find("Hud/Label");
  ASSERT_TRUE(board && label);
  // The references run both ways, so whichever object is read first points at one that comes
  // later.
  EXPECT_EQ(board->GetComponent<SceneProbe>()->peer, label);
  EXPECT_EQ(label->GetComponent<SceneProbe>()->peer, board);
  EXPECT_TRUE(GameObject::Find("Piece/Child"));

  ASSERT_TRUE(loader.LoadScene("Empty"));
  EXPECT_TRUE(e.activeScene().roots().empty());
  EXPECT_FALSE(board);
  // Came from Level, but its probe moved it out of the active scene while waking, so replacing
  // that scene leaves it alone.
  EXPECT_TRUE(GameObject::Find("Boot"));
  EXPECT_TRUE(keeper);
}

TEST_F(SceneFixture, AsyncLoadRisesFrameByFrameAndPlacesTheSceneAtOne) {
  auto op = loader.LoadSceneAsync("Level");
  std::vector<float> progress{op->progress()};
  std::vector<std::string> scene{e.activeScene().name()};
  for (int i = 0; i < 5; ++i) {
    e.Tick(1 / 60.f);
    progress.push_back(op->progress());
    scene.push_back(e.activeScene().name());
    // The index counts from 0, so the operation is done from the fourth tick on, the same tick in
    // which the active scene becomes Level.
    EXPECT_EQ(op->isDone(), i >= 3);
  }
  EXPECT_EQ(progress, (std::vector<float>{0, 0.3f, 0.6f, 0.9f, 1, 1}));
  EXPECT_EQ(scene, (std::vector<std::string>{"Main", "Main", "Main", "Main", "Level", "Level"}));
  EXPECT_TRUE(op->succeeded());
  EXPECT_EQ(g_awakes.size(), 4u);
  EXPECT_FALSE(old);
}

TEST_F(SceneFixture, ScenesThatCannotBeLoadedLeaveTheActiveSceneAlone) {
  testsupport::ExpectError("Scene \"Nope\" could not be loaded");
  testsupport::ExpectError("Scene \"../Resources/Text/data\" refused");
  testsupport::ExpectError("Scenes/Broken.json: malformed JSON");
  testsupport::ExpectError("Scenes/NotAScene.json: not a scene");
  struct Case {
    const char* name;
    const char* log;
  } cases[] = {
      {"Nope", "Scene \"Nope\" could not be loaded: no file"},
      {"../Resources/Text/data", "refused"},
      {"Broken", "Scenes/Broken.json: malformed JSON at byte"},
      {"NotAScene", "not a scene"},
  };
  for (auto& c : cases) {
    // A fresh capture for each case, so a message from an earlier name cannot satisfy the check.
    ScopedLogCapture logs;
    EXPECT_FALSE(loader.LoadScene(c.name)) << c.name;
    auto op = loader.LoadSceneAsync(c.name);
    // A failed load still returns an operation, finished at once with progress 1; succeeded is
    // what tells it from a good one.
    EXPECT_TRUE(op->isDone() && !op->succeeded()) << c.name;
    EXPECT_EQ(op->progress(), 1);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, c.log)) << c.name;
    // Gives a wrongly queued scene the chance to be placed before Old and the active scene are
    // checked.
    e.Tick(1 / 60.f);
    EXPECT_TRUE(old) << c.name;
    EXPECT_EQ(e.activeScene().name(), "Main");
  }
}
