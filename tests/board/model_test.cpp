/*
 * Checks how level data becomes the board model: MapMgr's table of levels, and the LevelInfo
 * objects with their linked tiles and characters. Each test first makes up its data through
 * ServeLevels, Serve or the text itself, then lets MapMgr or a LevelInfo read it. Play is imitated
 * by editing charData, tiles and characters by hand. MapMgr and KelTools are reached through
 * Instance(), so a test that reads a second set of levels resets that state and sets textSource
 * again first.
 */
#include <gtest/gtest.h>

#include "boardscene/DataProxies.h"
#include "boardscene/LevelInfo.h"
#include "boardscene/MapMgr.h"
#include "board_support.h"
#include "support/fault_watch.h"

using board_test::Entry;
using engine::Vector2Int;

namespace {

class BoardModel : public board_test::LevelFileTest {
 protected:
  // Levels 1..n, each with tiles (0, 0), (0, 1), (1, 0) and characters as given for level 1.
  void ServeLevels(int n, std::vector<VectorStringPair> level1Chars = {}) {
    CombinedDataWrapper w;
    for (int i = 1; i <= n; ++i) {
      w.mapsData.push_back(Entry(i, {{{0, 0}, "Tile_0_0"}, {{0, 1}, "Tile_0_1"}, {{1, 0}, "Tile_1_0"}}));
      // Levels above 1 get an entry with an empty list, which is not the same as having no entry;
      // the latter draws a warning.
      w.charsData.push_back(Entry(i, i == 1 ? level1Chars : std::vector<VectorStringPair>{}));
    }
    Serve(w);
  }
};

// Names such as "c0" carry no type, so tests set it after the build. v must hold a live character,
// since neither a missing key nor an empty entry is checked for.
void SetType(LevelInfo& l, Vector2Int v, CharType t) { (*l.charData.Find(v))->charType = t; }

}  // namespace

TEST_F(BoardModel, InitLevelDicCountsLevelsUntilTheFirstGap) {
  ServeLevels(40);
  auto& mgr = MapMgr::Instance();
  int reported = -1;
  mgr.onMaxLevelCount = [&](int n) { reported = n; };
  EXPECT_EQ(mgr.InitLevelDic(), 40);
  EXPECT_EQ(reported, 40);
  EXPECT_EQ(mgr.maxLevelCount, 40);
  EXPECT_NE(mgr.GetLevelInfoByID(40), nullptr);
  EXPECT_EQ(mgr.GetLevelInfoByID(41), nullptr);
  EXPECT_EQ(mgr.GetLevelInfoByID(40)->maxMoveCount, -1);
  EXPECT_EQ(requested.size(), 1u);  // one read for the whole scan

  // Level 3 is absent, so the scan ends at 2 although level 4 exists.
  Serve({{Entry(1, {{{0, 0}, "a"}}), Entry(2, {{{0, 0}, "b"}}), Entry(4, {{{0, 0}, "d"}})}, {}});
  engine::ResetRegistry::ResetAll();
  KelTools::Instance().textSource = [this](const std::string&) { return text; };
  EXPECT_EQ(MapMgr::Instance().InitLevelDic(), 2);
}

TEST_F(BoardModel, NoLevelsLeavesACountOfZero) {
  testsupport::ExpectError("Failed to load JSON file from Resources.");
  testsupport::ExpectError("no levels are available");
  testsupport::ExpectError("MapMgr.CheckWin: no level 1");
  testsupport::ExpectError("MapMgr.CheckBlue: no level 1");
  // No text at all stands for a failed read. The scan must then end at 0, and the lookups after it
  // answer null or false.
  text = std::nullopt;
  EXPECT_EQ(MapMgr::Instance().InitLevelDic(), 0);
  EXPECT_EQ(MapMgr::Instance().maxLevelCount, 0);
  EXPECT_EQ(MapMgr::Instance().GetCurrentLevelInfo(), nullptr);
  EXPECT_FALSE(MapMgr::Instance().CheckWin());
  EXPECT_FALSE(MapMgr::Instance().CheckBlue());
}

TEST_F(BoardModel, TilesWithoutACharacterEntryReadAsNoCharacters) {
  Serve({{Entry(1, {{{0, 0}, "a"}, {{0, 1}, "b"}})}, {}});
  LevelInfo l(1);
  EXPECT_EQ(l.mapData.size(), 2u);
  EXPECT_TRUE(l.charData.empty());
  EXPECT_TRUE(l.CheckWin());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Level 1 has tiles but no character entry"));
}

TEST_F(BoardModel, CharactersOffTheTilesAreLeftOut) {
  // (5, 5) matches none of the three served tiles, so one of the two characters remains.
  ServeLevels(1, {{{0, 1}, "white_1"}, {{5, 5}, "red_1"}});
  LevelInfo l(1);
  EXPECT_EQ(l.charData.size(), 1u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "character red_1 at (5, 5) stands on no tile"));
}

TEST_F(BoardModel, BuildsLinkedModelsAndRebuildsThemFresh) {
  ServeLevels(1, {{{0, 1}, "white_1"}, {{1, 0}, "blue_1"}});
  auto& mgr = MapMgr::Instance();
  // The table has to be filled before a level can be fetched from it; mapLevelSource then makes
  // level 1 the current one.
  mgr.InitLevelDic();
  mgr.mapLevelSource = [] { return 1; };
  LevelInfo& l = *mgr.GetCurrentLevelInfo();
  auto white = *l.charData.Find({0, 1});
  EXPECT_EQ(white->charName, "white_1");
  EXPECT_EQ(white->levelInfo, &l);
  EXPECT_EQ(white->charStatus, CharStatus::Idle);
  EXPECT_TRUE(white->CanClick);
  // TryGetTile adds its two arguments: (0, 0) + (0, 1) is the white one's tile, while (1, 0) + (0,
  // 1) = (1, 1) has no tile and gives null.
  EXPECT_EQ(l.TryGetTile({0, 0}, {0, 1})->charInfo, white);
  EXPECT_EQ(l.TryGetTile({1, 0}, {0, 1}), nullptr);
  EXPECT_EQ(l.TryGetTile({0, 0}, {0, 0})->tileType, TileType::None);

  CharDataProxy proxy;
  proxy.charType = CharType::White;
  proxy.charDir = CharDir::DownLeft;
  // Set to Move first, so that the Idle seen below can only come from loading the proxy.
  white->charStatus = CharStatus::Move;
  white->LoadData_ProxyVer(proxy);
  EXPECT_EQ(white->charDir, CharDir::DownLeft);
  EXPECT_EQ(white->charStatus, CharStatus::Idle);
  SetType(l, {1, 0}, CharType::Blue);

  // Play: the white one moves to (0, 0), then falls; the blue one is all that is left.
  EXPECT_FALSE(mgr.CheckWin());
  EXPECT_FALSE(mgr.CheckBlue());
  // A move by hand: the old entry becomes null but keeps its key, the old tile lets go of the
  // character, and the new entry and v2 must name the same place, because Hide empties the entry
  // at v2.
  l.charData[{0, 1}] = nullptr;
  l.TryGetTile({0, 1}, {0, 0})->UnRegCharInfo();
  l.charData[{0, 0}] = white;
  white->v2 = {0, 0};
  white->CanClick = false;
  white->Hide();
  EXPECT_EQ(l.charData.Find({0, 0})->get(), nullptr);
  // Two null entries and the blue at (1, 0) are left. Null entries do not count, so only blue
  // remains, but the board is not yet won.
  EXPECT_TRUE(mgr.CheckBlue());
  EXPECT_FALSE(mgr.CheckWin());
  (*l.charData.Find({1, 0}))->Hide();
  EXPECT_TRUE(mgr.CheckWin());  // keys remain, every entry is empty

  // The reference l is used again below, so the reset has to refill the same LevelInfo, not
  // replace it.
  mgr.ResetLevelInfo(1);
  auto again = *l.charData.Find({0, 1});
  // white still keeps the old object alive, so a different address proves a new one was built.
  EXPECT_NE(again, white);
  EXPECT_EQ(again->v2, Vector2Int(0, 1));
  EXPECT_EQ(again->charStatus, CharStatus::Idle);
  EXPECT_TRUE(again->CanClick);
  // The key (0, 0) that the move added is gone again; there were three keys before the reset.
  EXPECT_EQ(l.charData.size(), 2u);
  EXPECT_EQ(l.TryGetTile({0, 1}, {0, 0})->charInfo, again);
  EXPECT_EQ(l.TryGetTile({0, 0}, {0, 0})->charInfo, nullptr);
}

TEST_F(BoardModel, HidingLeavesAnotherCharactersEntryAlone) {
  // A red that mounted X on a stop tile stands where X stood when X is hidden.
  ServeLevels(1, {{{0, 0}, "red_1"}, {{0, 1}, "white_1"}});
  LevelInfo l(1);
  auto red = *l.charData.Find({0, 0});
  auto x = *l.charData.Find({0, 1});
  l.charData[{0, 0}] = nullptr;
  l.charData[{0, 1}] = red;
  red->v2 = {0, 1};
  // x still has v2 = (0, 1), where red is now entered. Clearing by position alone would drop red
  // and leave only null entries, which counts as a win.
  x->Hide();
  EXPECT_EQ(x->charStatus, CharStatus::Hide);
  EXPECT_EQ(*l.charData.Find({0, 1}), red);
  EXPECT_FALSE(l.CheckWin());
}

TEST_F(BoardModel, WinAndBlueTests) {
  struct Case {
    std::vector<CharType> types;
    bool win, onlyBlue;
  };
  // An empty board passes both tests, so code that treats "only blue left" as a defeat has to ask
  // for the win first.
  const Case cases[] = {
      {{}, true, true},
      {{CharType::Blue, CharType::Blue}, false, true},
      {{CharType::Blue, CharType::White}, false, false},
      {{CharType::Red}, false, false},
  };
  for (const Case& c : cases) {
    std::vector<VectorStringPair> chars;
    // The same three tiles that ServeLevels lays; a character elsewhere would be left out, and a
    // case can hold at most three types.
    const Vector2Int spots[] = {{0, 0}, {0, 1}, {1, 0}};
    for (size_t i = 0; i < c.types.size(); ++i) chars.push_back({spots[i], "c" + std::to_string(i)});
    ServeLevels(1, chars);
    engine::ResetRegistry::ResetAll();
    KelTools::Instance().textSource = [this](const std::string&) { return text; };
    LevelInfo l(1);
    for (size_t i = 0; i < c.types.size(); ++i) SetType(l, spots[i], c.types[i]);
    EXPECT_EQ(l.CheckWin(), c.win);
    EXPECT_EQ(l.OnlyBlueLeft(), c.onlyBlue);
  }
}
