// Scenario fixture for the play: the whole game booted headless (harness), a level of the
// test's own drawn from level-source text and shown through the real level view, taps through
// the real pointer path, and frame-exact clocks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/LevelBuild.h"
#include "board/LevelSource.h"
#include "boardscene/MapMgr.h"
#include "characters/CharBase.h"
#include "characters/CharVariants.h"
#include "characters/CharMoveProxy.h"
#include "characters/ClickProxy.h"
#include "core/ObjectPool.h"
#include "engine/registry.h"
#include "gameflow/GameMgr.h"
#include "gameflow/MapViewMgr.h"
#include "driver/PlayDriver.h"
#include "gameflow/ResultWindows.h"
#include "support/ResultRequests.h"
#include "engine/media.h"
#include "support/harness.h"
#include "ui/WindowMgr.h"

namespace playtest {

// Frames of the fixed 60 Hz step that `seconds` take: the first frame at which that much time
// has passed.
inline int Frames(double seconds) { return int(std::ceil(seconds * 60.0 - 1e-3)); }

class PlayTest : public ::testing::Test {
 protected:
  PlayTest() : game(std::make_unique<harness::TestGame>()) { driver.WaitForPlay(); }

  // Shows `text` (level-source format) as map `number`, replacing whatever that map was, as
  // running level `levelTotal` (3 by default: a level without a lesson). Without
  // `budgetProxy` the template's root has no LevelDataProxy.
  void LoadLevel(const std::string& text, int number = 1, int levelTotal = 3, bool budgetProxy = true) {
    board::LevelSource src;
    src.number = number;
    std::vector<std::string> problems;
    ASSERT_TRUE(board::ParseLevelSource(text, "test.txt", src, problems)) << problems.front();
    ASSERT_TRUE(board::ValidateLevelSource(src, problems)) << problems.front();
    auto json = nlohmann::json::parse(board::TemplateJson(src));
    if (!budgetProxy) json["prefab"].erase("components");
    auto tmpl = engine::PrefabLoader::FromText(json.dump(), "test", nullptr);
    ASSERT_TRUE(tmpl);
    ObjectPool::Instance().GODic[board::TemplateName(number)] = tmpl;
    CoordMap<std::string> tiles, chars;
    for (auto& t : src.tiles) tiles[t.v2] = board::TileName(t.v2);
    for (auto& c : src.chars) chars[c.v2] = c.name;
    auto& maps = MapMgr::Instance();
    maps.levelDic[number] = std::make_unique<LevelInfo>(number, tiles, chars);
    auto& gm = GameMgr::Instance();
    gm.MaxLevelCount = std::max(gm.MaxLevelCount, number);
    gm.level_Map = number;
    if (levelTotal > 0) gm.level_Total = levelTotal;
    // A result window of an earlier play would cover the board.
    WindowMgr::Instance().CloseWindow(ResultWindows::kVictory);
    WindowMgr::Instance().CloseWindow(ResultWindows::kDefeat);
    gm.LoadLevel();
    driver.WaitForPlay();
    ResultWindows::ClearRequests();
  }

  int frame() { return engine::engine().time().frameCount; }
  GameMgr& gm() { return GameMgr::Instance(); }
  LevelView& view() { return *MapViewMgr::Instance().curLevelView; }
  CharBase* at(engine::Vector2Int v) { return view().TryGetCharByV2(v); }
  // The controller whose model is named `name`.
  CharBase* named(const std::string& name) {
    for (auto& c : view().charViews)
      if (c->charInfo && c->charInfo->charName == name) return c.get();
    return nullptr;
  }
  void Tap(engine::Vector2Int v) {
    std::string why;
    auto p = PlayDriver::CharScreenPoint(v, &why);
    ASSERT_TRUE(p) << why;
    ASSERT_FALSE(PlayDriver::PointOverUi(*p)) << "a window covers the character on " << v.ToString();
    driver.TapScreen(*p);
  }
  // Whether the character's body animator was given `trigger` (since the level was shown).
  static bool Fired(CharBase* c, const std::string& trigger) {
    if (!c || !c->char_Ani) return false;
    auto& t = c->char_Ani->setTriggers();
    return std::find(t.begin(), t.end(), trigger) != t.end();
  }
  // Taps the character on `v` and returns the frame the tap was delivered in.
  int TapAt(engine::Vector2Int v) {
    Tap(v);
    return frame();
  }
  // Runs frames until `pred`; the frame it first held, or -1.
  template <class P>
  int FrameWhen(P pred, int maxFrames = 900) {
    for (int i = 0; i < maxFrames; ++i) {
      if (pred()) return frame();
      game->RunFrames(1);
    }
    return pred() ? frame() : -1;
  }

  std::unique_ptr<harness::TestGame> game;
  PlayDriver driver{game->host()};
};

}  // namespace playtest
