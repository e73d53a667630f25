#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/BattleMgr.h"
#include "core/CoDelegator.h"
#include "core/GameStateMgr.h"
#include "core/LoadSceneMgr.h"
#include "core/Send.h"
#include "core/SoundMgr.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/resources.h"
#include "engine/scene_loader.h"
#include "ui/BaseWindow.h"
#include "ui/WindowMgr.h"

namespace fs = std::filesystem;

namespace {

// A window that counts how often it was opened.
class ProbeWindow : public BaseWindowWrapper<ProbeWindow> {
 public:
  static inline int opens = 0;
  void InitMsg() override { ++opens; }
};
const bool registered = [] {
  engine::ComponentRegistry::Add<ProbeWindow>("ProbeWindow");
  return true;
}();

// A bare engine over a resource root and scenes folder of the test's own.
class CoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetRegistry::ResetAll();
    ProbeWindow::opens = 0;
    dir = fs::temp_directory_path() / ("hexodus_core_life_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    for (const char* w : {"LoadingWindow", "MainWindow"})
      Write(std::string("Resources/ui/Win_") + w + ".json",
            std::string(R"({"prefab": {"name": ")") + w + R"(", "components": [{"type": "ProbeWindow"}]}})");
    Write("Resources/Sound/click.clip.json", R"({"length": 0.25})");
    Write("Scenes/Level.json", R"({"scene": "Level", "objects": [{"name": "Board"}]})");
    e.Get<engine::Resources>().SetRoot(dir / "Resources");
    e.Get<engine::SceneLoader>().SetScenesDir(dir / "Scenes");
  }
  void TearDown() override {
    engine::ResetRegistry::ResetAll();
    fs::remove_all(dir);
  }
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel) << text;
  }
  static GameStateMgr& states() { return GameStateMgr::Instance(); }
  static WindowMgr& windows() { return WindowMgr::Instance(); }

  fs::path dir;
  engine::Engine e;
  engine::ScopedLogCapture cap;
};

using StatesTest = CoreFixture;

TEST_F(StatesTest, EachStateOpensItsWindowAfterClosingAll) {
  states().SwitchState(GameState::Loading);
  EXPECT_EQ(windows().openList, std::vector<std::string>{"LoadingWindow"});
  states().SwitchState(GameState::Main);
  EXPECT_EQ(windows().openList, std::vector<std::string>{"MainWindow"});
  EXPECT_FALSE(windows().GetWindow("LoadingWindow")->gameObject()->activeSelf());
  EXPECT_EQ(states().preState, GameState::Loading);

  // The same state again: reported, and still carried out (the window is shown anew).
  int opened = ProbeWindow::opens;
  states().SwitchState(GameState::Main);
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "The Same State, Please Check Code"));
  EXPECT_EQ(states().preState, GameState::Main);
  EXPECT_EQ(windows().openList, std::vector<std::string>{"MainWindow"});
  EXPECT_EQ(ProbeWindow::opens, opened + 1);
  EXPECT_EQ(windows().GetWindow("MainWindow")->gameObject()->name(), "Win_MainWindow");

  // A state without a window template: the window framework's message, the state still changes.
  states().SwitchState(GameState::Battle);
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "无法获得窗口BattleWindow资源！"));
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "open window fail window is null BattleWindow"));
  EXPECT_EQ(BattleMgr::Instance().state, BattleState::Game);
  EXPECT_TRUE(windows().openList.empty());

  states().SwitchState(static_cast<GameState>(9));
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "Undefined:9"));
  EXPECT_EQ(states().curState, static_cast<GameState>(9));
  states().SwitchState(GameState::None);
  EXPECT_TRUE(windows().openList.empty());
}

template <class Runner>
void CheckRunnerLookup(engine::ScopedLogCapture& cap, const std::string& name) {
  // None yet: an object named after the type is made.
  Runner& made = Runner::Instance();
  EXPECT_EQ(made.gameObject()->name(), name);
  EXPECT_EQ(&Runner::Instance(), &made);

  // A second one destroys itself and its object.
  auto other = engine::GameObject::Create("Other");
  other->template AddComponent<Runner>();
  EXPECT_FALSE(other);
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Warning, "has instance destory " + name));
  EXPECT_EQ(&Runner::Instance(), &made);
}

TEST_F(CoreFixture, RunnersAreFoundMadeOrRefused) {
  CheckRunnerLookup<CoDelegator>(cap, "CoDelegator");
  CheckRunnerLookup<Corvalt::Bundles::Internal::CVCoDelegator>(cap, "CVCoDelegator");
}

TEST_F(CoreFixture, TheRunnerOnTheLaunchObjectIsTheOne) {
  auto launch = engine::GameObject::Create("Launch");
  auto runner = launch->AddComponent<CoDelegator>();
  EXPECT_EQ(&CoDelegator::Instance(), runner.get());
  EXPECT_FALSE(engine::GameObject::Find("CoDelegator"));
  EXPECT_TRUE(cap.lines().empty());
}

// Records the progress messages of a load.
struct ProgressLog {
  std::vector<float> values;
  void OnProgress(const SendArgs& a) { values.push_back(a.Get<float>(0)); }
};

TEST_F(CoreFixture, AsyncLoadReportsProgressBelowOneAndSwitchesOnce) {
  auto keep = engine::GameObject::Create("Launch");
  keep->AddComponent<CoDelegator>();
  engine::GameObject::DontDestroyOnLoad(keep.get());
  ProgressLog progress;
  Send::RegisterMsg(SendType::LoadingProgress, BroadcastCallBack::Of(&progress, &ProgressLog::OnProgress));

  LoadSceneMgr::Instance().LoadScene("Level", GameState::GameOver);
  EXPECT_EQ(states().curState, GameState::Loading);
  int frames = 0;
  while (states().curState == GameState::Loading && frames < 20) {
    e.RunFrames(1);
    ++frames;
  }
  EXPECT_EQ(states().curState, GameState::GameOver);
  EXPECT_EQ(states().preState, GameState::Loading);  // one switch only
  EXPECT_TRUE(engine::GameObject::Find("Board"));
  ASSERT_FALSE(progress.values.empty());
  EXPECT_EQ(int(progress.values.size()), frames);  // one message per frame before the switch
  for (float v : progress.values) EXPECT_LT(v, 1.0f);
  e.RunFrames(5);
  EXPECT_EQ(states().curState, GameState::GameOver);
  EXPECT_FALSE(cap.Contains("The Same State"));

  // A scene that cannot load ends the wait at once, without progress.
  progress.values.clear();
  LoadSceneMgr::Instance().LoadScene("Nowhere", GameState::Main);
  EXPECT_EQ(states().curState, GameState::Main);
  EXPECT_TRUE(progress.values.empty());

  // Synchronous: the scene is in place and the state switched before the call returns.
  LoadSceneMgr::Instance().LoadScene("Level", GameState::GameOver, true);
  EXPECT_EQ(states().curState, GameState::GameOver);
  EXPECT_EQ(states().preState, GameState::Loading);
}

TEST_F(CoreFixture, SoundCoolDownAndVolumes) {
  auto host = engine::GameObject::Create("Launch");
  auto sound = host->AddComponent<SoundMgr>();
  e.RunFrames(1);  // start: the two sources
  ASSERT_TRUE(sound->bgSource && sound->soundSource);
  EXPECT_EQ(sound->bgSource->gameObject()->name(), "musicBg");
  EXPECT_TRUE(sound->bgSource->loop());
  EXPECT_EQ(sound->soundSource->gameObject()->name(), "soundGo");
  auto* rec = e.Get<engine::Audio>().recorder();
  ASSERT_NE(rec, nullptr);
  using K = engine::SilentBackend::Kind;

  struct Case {
    int framesApart;
    int plays;
  } cases[] = {{3, 1}, {6, 2}, {9, 2}};  // 0.05 s, 0.1 s, 0.15 s
  for (auto c : cases) {
    rec->Clear();
    e.RunFrames(30);  // well past any earlier cool-down
    sound->PlaySound("click");
    e.RunFrames(c.framesApart);
    sound->PlaySound("click");
    EXPECT_EQ(rec->Count(K::PlayOneShot, "click"), c.plays) << c.framesApart;
  }

  // A clip that does not exist is throttled too: one failed load for two quick requests.
  sound->PlaySound("missing");
  sound->PlaySound("missing");
  EXPECT_EQ(cap.Count("Failed Load_Music from Sound/missing"), 1);
  // A missing sound is reported once; later requests stay silent without a new line.
  e.RunFrames(30);
  sound->PlaySound("missing");
  EXPECT_EQ(cap.Count("Failed Load_Music from Sound/missing"), 1);
  EXPECT_EQ(sound->lastSound, "click");

  sound->PlayMusic("click");
  ASSERT_TRUE(sound->bgSource->clip());
  sound->PlayMusic("none");  // missing: the music goes on
  EXPECT_EQ(sound->bgSource->clip()->name, "click");
  EXPECT_TRUE(sound->bgSource->isPlaying());
  EXPECT_FLOAT_EQ(sound->GetMusicLength(), 0.25f);

  sound->SetMusicVol(0.8f, true);
  EXPECT_EQ(sound->bgSource->volume(), 0.0f);
  sound->SetMusicVol(0.8f, false);
  EXPECT_FLOAT_EQ(sound->bgSource->volume(), 0.8f);
  sound->SetSoundVo(0.5f, true);
  EXPECT_EQ(sound->soundSource->volume(), 0.0f);
}

}  // namespace
