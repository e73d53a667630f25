// Scenario fixture for the game's screens: the whole game booted headless on the harness, with
// a chosen start level and item counts in the store, the hand-driven ad network, and every tap
// through the real pointer path (tap-ui on a window's child, tap-char on a character).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "board/LevelBuild.h"
#include "board/LevelSource.h"
#include "boardscene/MapMgr.h"
#include "board/Solver.h"
#include "characters/CharBase.h"
#include "core/LocalSave.h"
#include "core/ObjectPool.h"
#include "engine/bridge.h"
#include "support/RecordingBridge.h"
#include "engine/registry.h"
#include "gameflow/GameMgr.h"
#include "gameflow/MapViewMgr.h"
#include "driver/PlayDriver.h"
#include "gameflow/TutorialMgr.h"
#include "support/FakeAdNetwork.h"
#include "sdk/services/SdkServices.h"
#include "support/harness.h"
#include "ui/WindowMgr.h"
#include "ui/screens/MainWindow.h"

namespace screentest {

inline int Frames(double seconds) { return int(std::ceil(seconds * 60.0 - 1e-3)); }

struct Start {
  int level = 1;   // running level number the game starts on
  int map = 0;     // 0: the level's own map
  int rotate = 1;  // stored item counts (a new player has 1 of each)
  int clear = 1;
  int rateCount = 0;       // stored "RateCount"
  bool enableFPS = false;  // the developer panel's switch
};

class ScreensTest : public ::testing::Test {
 protected:
  using AdFormat = sdk_services::AdFormat;

  // Boots the game on `s` (or on a store kept from an earlier boot) and, unless `play` is false,
  // runs until the level is on screen and its tutorial step has run.
  void Boot(Start s = {}, std::shared_ptr<engine::MemoryPreferenceStore> store = nullptr, bool play = true) {
    driver.reset();
    game.reset();
    harness::Options o;
    // A store handed in (a relaunch) is used as it stands.
    o.store = store;
    if (!o.store) {
      o.store = std::make_shared<engine::MemoryPreferenceStore>();
      o.store->SetInt(SaveKeys::LEVEL_ID_TOTAL, s.level);
      o.store->SetInt(SaveKeys::LEVEL_ID_TOTAL_PRE, s.level);
      o.store->SetInt(SaveKeys::LEVEL_ID_MAP, s.map > 0 ? s.map : s.level);
      o.store->SetInt(std::string(SaveKeys::GAME_ITEM_PREFIX) + "Rotate", s.rotate);
      o.store->SetInt(std::string(SaveKeys::GAME_ITEM_PREFIX) + "Clear", s.clear);
      o.store->SetInt(SaveKeys::RATE_COUNT, s.rateCount);
    }
    // The developer panel's switch lives in the shipped settings record: such runs read a copy of
    // the resources with the switch on.
    if (s.enableFPS) ::setenv("HEXODUS_ASSETS", DebugAssets().c_str(), 1);
    game = std::make_unique<harness::TestGame>(o);
    if (s.enableFPS) ::unsetenv("HEXODUS_ASSETS");
    // Before the first frame: the SDK asks for its network only once it starts.
    sdk_services::Services().ads = ads = std::make_shared<sdk_services::FakeAdNetwork>();
    game->engine().Get<engine::BridgeService>().Set(bridge = std::make_shared<engine::RecordingBridge>());
    driver = std::make_unique<PlayDriver>(game->host());
    if (!play) return;
    // The level on screen and the loading screen gone (a dialog the level's step opens may cover
    // the board, so this does not wait for a free screen).
    ASSERT_TRUE(RunUntil([] { return bool(MapViewMgr::Instance().curLevelView); }, 60));
    ASSERT_TRUE(
        RunUntil([] { return !WindowMgr::Instance().GetWindow("LoadingWindow")->gameObject()->activeSelf(); }, 120));
    game->RunFrames(1);
  }
  // A copy of the shipped assets whose SDK settings switch the frame-rate overlay on; made once
  // per test run.
  static std::string DebugAssets() {
    namespace fs = std::filesystem;
    static const std::string dir = [] {
      fs::path root = fs::temp_directory_path() / ("hexodus_screens_" + std::to_string(::getpid()));
      fs::remove_all(root);
      fs::create_directories(root);
      for (const char* part : {"Resources", "Scenes"})
        fs::copy(fs::path(HEXODUS_SOURCE_DIR) / "assets" / part, root / part, fs::copy_options::recursive);
      fs::path settings = root / "Resources" / "SDKBundle" / "Settings.json";
      std::ifstream in(settings);
      auto j = nlohmann::json::parse(in);
      j["settings"]["enableFPS"] = true;
      std::ofstream(settings) << j.dump(2);
      std::atexit([] {
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / ("hexodus_screens_" + std::to_string(::getpid())), ec);
      });
      return root.string();
    }();
    return dir;
  }

  void TearDown() override {
    driver.reset();
    game.reset();
  }

  // ---- the game ----
  GameMgr& gm() { return GameMgr::Instance(); }
  TutorialMgr& tutorial() { return TutorialMgr::Instance(); }
  LevelView& view() { return *MapViewMgr::Instance().curLevelView; }
  CharBase* at(engine::Vector2Int v) { return view().TryGetCharByV2(v); }
  int Count(GameItemType t) { return gm().itemProxy->CountOf(t); }
  int Reports(const std::string& name) {
    int n = 0;
    for (auto& r : gm().reportedEvents()) n += r.name == name;
    return n;
  }
  void Run(int frames) { game->RunFrames(frames); }
  void RunFor(double seconds) { game->RunFrames(Frames(seconds)); }
  template <class P>
  bool RunUntil(P pred, int maxFrames = 900) {
    return game->RunUntil(pred, maxFrames);
  }

  // Shows `text` (level-source format) as map `number` of the running level.
  void LoadLevel(const std::string& text, int number = 1) {
    board::LevelSource src;
    src.number = number;
    std::vector<std::string> problems;
    ASSERT_TRUE(board::ParseLevelSource(text, "test.txt", src, problems)) << problems.front();
    ASSERT_TRUE(board::ValidateLevelSource(src, problems)) << problems.front();
    auto tmpl = engine::PrefabLoader::FromText(board::TemplateJson(src), "test", nullptr);
    ASSERT_TRUE(tmpl);
    ObjectPool::Instance().GODic[board::TemplateName(number)] = tmpl;
    CoordMap<std::string> tiles, chars;
    for (auto& t : src.tiles) tiles[t.v2] = board::TileName(t.v2);
    for (auto& c : src.chars) chars[c.v2] = c.name;
    MapMgr::Instance().levelDic[number] = std::make_unique<LevelInfo>(number, tiles, chars);
    gm().MaxLevelCount = std::max(gm().MaxLevelCount, number);
    gm().level_Map = number;
    gm().LoadLevel();
    Run(1);
  }

  // ---- the shipped maps, whatever their layout: moves found with the level tool's solver ----
  struct Step {
    board::ActionKind kind;
    engine::Vector2Int tile;
  };
  // A winning sequence for the board on screen with the items allowed (rotates, clears in hand at
  // most), or empty when there is none.
  std::vector<Step> Solution(int rotates = 0, int clears = 0) {
    auto b = PlayDriver::CurrentBoard();
    if (!b) return {};
    b->state.rotates = std::min(b->state.rotates, rotates);
    b->state.clears = std::min(b->state.clears, clears);
    board::SolveOptions opt;
    opt.rules = b->rules;
    opt.items = rotates > 0 || clears > 0;
    opt.deepen = true;
    board::Solution sol = board::Solve(b->map, b->state, opt);
    std::vector<Step> out;
    for (auto& a : sol.actions) out.push_back({a.kind, b->map.Coord(a.tile)});
    return out;
  }
  // Taps that leave only blue characters on the board on screen, shortest first; empty when
  // no sequence within the budget does.
  std::vector<engine::Vector2Int> TapsToOnlyBlue() {
    auto b = PlayDriver::CurrentBoard();
    if (!b) return {};
    board::Simulator sim(b->map, b->rules);
    std::vector<std::pair<board::SimState, std::vector<engine::Vector2Int>>> queue{{b->state, {}}};
    std::vector<board::Action> acts;
    for (size_t i = 0; i < queue.size() && i < 200000; ++i) {
      auto [st, path] = queue[i];
      if (st.CharCount() > 0 && st.OnlyBlue()) return path;
      if (sim.Judge(st) != board::Verdict::None && i > 0) continue;
      sim.Actions(st, acts, false);
      for (auto a : acts) {
        auto next = st;
        if (!sim.Apply(next, a)) continue;
        auto p = path;
        p.push_back(b->map.Coord(a.tile));
        queue.push_back({next, std::move(p)});
      }
    }
    return {};
  }
  // A character on the board that takes a tap (not blue, not busy), other than `except`.
  std::optional<engine::Vector2Int> AnyTappable(std::optional<engine::Vector2Int> except = std::nullopt) {
    for (auto& c : view().charViews) {
      if (!c->charInfo || !c->charInfo->Visible() || c->charInfo->charType == CharType::Blue) continue;
      if (!c->charInfo->CanClick || c->charInfo->v2 == except) continue;
      if (at(c->charInfo->v2) != c.get() || !PlayDriver::CharScreenPoint(c->charInfo->v2)) continue;
      return c->charInfo->v2;
    }
    return std::nullopt;
  }
  // A map of the shipped level list with a tile at `v`, or 0.
  static int MapWithTile(engine::Vector2Int v) {
    for (auto& [number, info] : MapMgr::Instance().levelDic)
      if (info && info->mapData.Find(v)) return number;
    return 0;
  }
  int Budget() { return MapMgr::Instance().GetCurrentLevelInfo()->maxMoveCount; }

  // ---- windows ----
  static bool IsOpen(const std::string& window) { return WindowMgr::Instance().IsOpen(window); }
  MainWindow& mainWindow() { return *MainWindow::Instance(); }
  MainWin_MainPanel& panel() { return *mainWindow().mainPanel; }
  // Full scene path of `child` under the window object "Win_<window>".
  static std::string UiPath(const std::string& window, const std::string& child) {
    auto win = WindowMgr::Instance().GetWindow(window);
    if (!win) return "(no window " + window + ")";
    std::string path = win->gameObject()->name();
    for (engine::Transform* t = win->transform().parent(); t; t = t->parent())
      path = t->gameObject()->name() + "/" + path;
    return path + "/" + child;
  }
  // A tap on a window's child through the pointer path; false (with the reason) when it is not
  // on the screen.
  ::testing::AssertionResult TapUi(const std::string& window, const std::string& child) {
    std::string why;
    if (!driver->TapUi(UiPath(window, child), &why)) return ::testing::AssertionFailure() << why;
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult TapChar(engine::Vector2Int v) {
    std::string why;
    if (!driver->TapChar(v, &why)) return ::testing::AssertionFailure() << why;
    return ::testing::AssertionSuccess();
  }
  // Lets a dialog finish its show animation.
  void LetOpen() { RunFor(0.3); }

  // ---- advertising ----
  // Brings the network up and loads one rewarded ad.
  void LoadRewardedAd() {
    ASSERT_TRUE(RunUntil([&] { return ads->initializeCalls > 0; }, 600));
    ads->CompleteInit();
    ASSERT_TRUE(RunUntil([&] { return ads->Pending(AdFormat::Rewarded) > 0; }, 600));
    ads->Succeed(AdFormat::Rewarded);
    Run(1);
  }
  // The shown rewarded ad is watched to its end; the reward lands 0.1 s later.
  void WatchAd() {
    ASSERT_TRUE(ads->lastRewarded);
    ads->lastRewarded->EarnReward();
    ads->lastRewarded->Close();
    RunFor(0.1);
    Run(1);
  }

  std::unique_ptr<harness::TestGame> game;
  std::unique_ptr<PlayDriver> driver;
  std::shared_ptr<sdk_services::FakeAdNetwork> ads;
  std::shared_ptr<engine::RecordingBridge> bridge;
};

}  // namespace screentest
