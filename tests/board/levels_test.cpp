#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "board/DataProxies.h"
#include "board/LevelSource.h"
#include "board/Solver.h"
#include "engine/engine.h"
#include "engine/fixtures/temp_dir.h"
#include "engine/log.h"
#include "engine/resources.h"

using namespace board;
using engine::Vector2Int;

namespace {

const std::filesystem::path kLevels = std::filesystem::path(HEXODUS_SOURCE_DIR) / "levels";
const std::filesystem::path kAssets = std::filesystem::path(HEXODUS_SOURCE_DIR) / "assets";

std::vector<std::string> Problems(const std::string& text) {
  LevelSource l;
  std::vector<std::string> p;
  if (ParseLevelSource(text, "m.txt", l, p)) ValidateLevelSource(l, p);
  return p;
}

class ShippedLevels : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<std::string> problems;
    ok_ = LoadLevelSources(kLevels, levels_, problems);
    for (auto& p : problems) ADD_FAILURE() << p;
  }
  const LevelSource* Map(int n) const {
    for (auto& l : levels_)
      if (l.number == n) return &l;
    return nullptr;
  }
  static const SourceChar* CharAt(const LevelSource& l, Vector2Int v) {
    for (auto& c : l.chars)
      if (c.v2 == v) return &c;
    return nullptr;
  }
  static inline std::vector<LevelSource> levels_;
  static inline bool ok_ = false;
};

}  // namespace

TEST(LevelSources, ProblemsNameFileLineFieldAndProblem) {
  const std::pair<const char*, const char*> cases[] = {
      {"tile 0 0\ntile 0 1\n", "m.txt: budget: missing"},
      {"budget 0\ntile 0 0\ntile 0 1\n", "m.txt:1: budget: \"0\" is not a positive whole number"},
      {"budget 2\ntile 0 0\ntile 0 x\n", "m.txt:3: tile: coordinate \"0 x\" is not two whole numbers"},
      {"budget 2\ntile 0 0\ntile 0 1 lava\n", "m.txt:3: tile: unknown tile kind \"lava\""},
      {"budget 2\ntile 0 0\ntile 0 1\nchar green 0 1 Upper\n", "m.txt:4: char: unknown colour \"green\""},
      {"budget 2\ntile 0 0\ntile 0 1\nchar white 0 1 North\n", "m.txt:4: char: unknown facing \"North\""},
      {"budget 2\ntile 0 0\ntile 0 1\nchar white 0 1\n", "m.txt:4: char: expected \"char <colour> <x> <y> <facing> [name]\""},
      {"budget 2\nwall 0 0\n", "m.txt:2: unknown line \"wall\""},
      {"budget 2\ntile 1 0\ntile 0 1\n", "m.txt: tile: no tile at (0, 0)"},
      {"budget 2\ntile 0 0\n", "m.txt: tile: a map needs at least two tiles"},
      {"budget 2\ntile 0 0\ntile 0 1\ntile 0 1 stop\n", "m.txt:4: tile: (0, 1) repeats line 3"},
      {"budget 2\ntile 0 0\ntile 0 1\ntile 2 2\n", "m.txt:4: tile: (2, 2) is not joined to (0, 0)"},
      {"budget 2\ntile 0 0\ntile 0 1\nchar white 3 3 Upper\n", "m.txt:4: char: white_1 at (3, 3) stands on no tile"},
      {"budget 2\ntile 0 0\ntile 0 1\nchar white 0 1 Upper\nchar red 0 1 Down\n", "m.txt:5: char: (0, 1) already holds white_1"},
      {"budget 2\ntile 0 0\ntile 0 1\nchar white 0 1 Upper w\nchar white 0 0 Upper w\n", "m.txt:5: char: name w is used twice"},
      {"budget 2\ntile 0 0\ntile 0 1\nchar blue 0 1 Upper fred\n", "m.txt:4: char: name fred must hold the colour word \"blue\""},
  };
  for (auto& [text, want] : cases) {
    auto p = Problems(text);
    bool found = false;
    for (auto& line : p) found |= line.find(want) != std::string::npos;
    EXPECT_TRUE(found) << "wanted: " << want << "\ngot: " << (p.empty() ? "(none)" : p[0]);
  }
}

TEST(LevelSources, ReadsTheFormatAndNamesCharacters) {
  const char* text = R"(# a comment
title  Two words   # trailing comment
budget 3
tile 0 0
tile 0 1 stop
tile 1 0 StopRed
char white 0 0 upper
char yellow 0 1 3
char white 1 0 DownLeft
char red 1 0 Down red_boss
)";
  LevelSource l;
  std::vector<std::string> p;
  ASSERT_TRUE(ParseLevelSource(text, "m.txt", l, p));
  EXPECT_EQ(l.title, "Two words");
  EXPECT_EQ(l.budget, 3);
  ASSERT_EQ(l.tiles.size(), 3u);
  EXPECT_EQ(l.tiles[1].type, TileType::StopRed);
  EXPECT_EQ(l.tiles[2].type, TileType::StopRed);
  ASSERT_EQ(l.chars.size(), 4u);
  EXPECT_EQ(l.chars[0].dir, CharDir::Upper);
  EXPECT_EQ(l.chars[1].dir, CharDir::DownLeft);
  EXPECT_EQ(l.chars[1].name, "yellow_1");
  EXPECT_EQ(l.chars[2].name, "white_2");
  EXPECT_EQ(l.chars[3].name, "red_boss");
  EXPECT_EQ(l.chars[3].line, 10);
  // The canonical form reads back to the same map.
  LevelSource again;
  ASSERT_TRUE(ParseLevelSource(FormatLevelSource(l), "m.txt", again, p));
  EXPECT_EQ(FormatLevelSource(again), FormatLevelSource(l));
}

TEST(LevelSources, FolderNumbersRunWithoutGaps) {
  testing_support::TempDir dir;
  const std::string map = "budget 1\ntile 0 0\ntile 0 1\n";
  dir.Write("01.txt", map);
  dir.Write("03.txt", map);
  dir.Write("notes.md", "ignored");
  dir.Write("x1.txt", map);
  std::vector<LevelSource> levels;
  std::vector<std::string> p;
  EXPECT_FALSE(LoadLevelSources(dir.path(), levels, p));
  ASSERT_EQ(p.size(), 2u);
  EXPECT_NE(p[0].find("x1.txt: not a map source name"), std::string::npos);
  EXPECT_NE(p[1].find("map 2 is missing"), std::string::npos);
  EXPECT_EQ(levels.size(), 2u);
}

TEST(LevelSources, CombinedDataInvariants) {
  CombinedDataWrapper w{{{1, {{{0, 0}, "a"}, {{0, 1}, "b"}, {{0, 1}, "c"}}}, {1, {}}, {3, {{{1, 1}, "d"}}}},
                        {{1, {{{0, 1}, "w"}, {{5, 5}, "x"}, {{0, 0}, "w"}}}, {4, {}}}};
  std::vector<std::string> p;
  EXPECT_FALSE(ValidateCombinedData(w, p));
  const char* wanted[] = {
      "map 1: mapsData: (0, 1): repeated (\"b\", then \"c\"); the later wins",
      "map 1: mapsData: levelIndex 1 repeats",
      "map 1: charsData: (0, 0): value: name \"w\" is also used at (0, 1)",
      "mapsData: levelIndex 2 is missing",
      "map 3: charsData: no entry for this level",
      "map 4: mapsData: no entry",
      "map 3: mapsData: no tile at (0, 0)",
      "map 1: charsData: (5, 5): \"x\" stands on no tile",
  };
  for (const char* want : wanted) {
    bool found = false;
    for (auto& line : p) found |= line.find(want) != std::string::npos;
    EXPECT_TRUE(found) << want;
  }
}

TEST_F(ShippedLevels, GeneratedFilesAreUpToDate) {
  ASSERT_TRUE(ok_);
  engine::ScopedLogCapture log;
  BuiltLevels built;
  std::vector<std::string> problems;
  EXPECT_TRUE(BuildLevels(levels_, built, problems));
  for (auto& p : problems) ADD_FAILURE() << p;
  for (auto& f : StaleFiles(built, kAssets)) ADD_FAILURE() << f << " differs from a fresh build: run hexodus-levels build";
  // And the committed level-data file is sound as the game reads it.
  CombinedDataWrapper data;
  std::string text = testing_support::ReadAll(kAssets / "Resources/MapData/combinedData.json");
  ASSERT_TRUE(ParseCombinedData(text, "combinedData", data, problems));
  EXPECT_TRUE(ValidateCombinedData(data, problems));
  for (auto& p : problems) ADD_FAILURE() << p;
  EXPECT_EQ(data.mapsData.size(), levels_.size());
}

// What the level view reads from a shipped template once it is in the scene.
TEST_F(ShippedLevels, TemplatesCarryBudgetKindsColoursAndFacings) {
  engine::ScopedLogCapture log;
  engine::ResetRegistry::ResetAll();
  engine::Engine eng;
  eng.Get<engine::Resources>().SetRoot(kAssets / "Resources");
  for (auto& l : levels_) {
    SCOPED_TRACE(l.file);
    auto tmpl = eng.Get<engine::Resources>().LoadPrefab("Prefab/Level/" + TemplateName(l.number));
    ASSERT_TRUE(tmpl);
    auto level = engine::GameObject::Instantiate(*tmpl);
    ASSERT_TRUE(level);
    ASSERT_TRUE(level->GetComponent<LevelDataProxy>());
    EXPECT_EQ(level->GetComponent<LevelDataProxy>()->MaxClickCount, l.budget);
    for (auto& t : l.tiles) {
      auto* go = level->transform().Find("MapTile/" + TileName(t.v2));
      ASSERT_NE(go, nullptr) << TileName(t.v2);
      EXPECT_EQ(go->gameObject()->GetComponent<TileDataProxy>()->tileType, t.type);
    }
    for (auto& c : l.chars) {
      auto* go = level->transform().Find("Char/" + c.name);
      ASSERT_NE(go, nullptr) << c.name;
      auto proxy = go->gameObject()->GetComponent<CharDataProxy>();
      ASSERT_TRUE(proxy);
      proxy->charType = CharType::None;  // what waking derives, not what the file says
      proxy->Awake();
      EXPECT_EQ(proxy->charType, c.type) << c.name;
      EXPECT_EQ(proxy->charDir, c.dir) << c.name;
    }
    engine::GameObject::Destroy(level);
    eng.Tick(1 / 60.0f);
  }
  EXPECT_FALSE(log.Contains(engine::LogLevel::Error, ""));
  engine::ResetRegistry::ResetAll();
}

TEST_F(ShippedLevels, EverySolvableWithinItsBudget) {
  ASSERT_GE(levels_.size(), 8u);
  for (auto& l : levels_) {
    SCOPED_TRACE(l.file);
    SimMap map = ToSimMap(l);
    SolveOptions o;
    o.rules = RulesForMap(l.number);
    o.items = true;
    Solution withItems = Solve(map, ToSimState(l, map, 1, 1), o);
    EXPECT_TRUE(withItems.solved);
    // Later passes skip the two lessons and a player may have no items left: the rest must
    // not need them.
    o.items = false;
    Solution bare = Solve(map, ToSimState(l, map), o);
    bool lesson = l.number == 2 || l.number == 5;
    EXPECT_EQ(bare.solved, !lesson);
  }
}

TEST_F(ShippedLevels, TutorialPointersFindACharacter) {
  const std::pair<int, Vector2Int> pointers[] = {{1, {-1, 2}}, {4, {-2, 3}}, {7, {-1, 2}}, {10, {-1, 1}}, {13, {0, 0}}};
  for (auto [n, v] : pointers) {
    const LevelSource* l = Map(n);
    if (!l) continue;
    SCOPED_TRACE(l->file);
    EXPECT_NE(CharAt(*l, v), nullptr) << "the pointer on " << v.ToString() << " shows no character";
  }
}

TEST_F(ShippedLevels, RotateLessonTurnsTheCharacterOnZeroTwo) {
  const LevelSource* l = Map(2);
  ASSERT_NE(l, nullptr);
  ASSERT_NE(CharAt(*l, {0, 2}), nullptr);
  SimMap map = ToSimMap(*l);
  Simulator sim(map);
  SolveOptions o;
  o.items = true;
  EXPECT_TRUE(Solve(map, ToSimState(*l, map, 1, 0), o).solved);
  // Turning anyone else does not help.
  for (int i = 0; i < map.TileCount(); ++i) {
    SimState s = ToSimState(*l, map, 1, 0);
    if (!s.cells[size_t(i)]) continue;
    ASSERT_TRUE(sim.Apply(s, {ActionKind::Rotate, uint16_t(i)}));
    EXPECT_EQ(Solve(map, s).solved, map.Coord(i) == Vector2Int(0, 2)) << map.Coord(i).ToString();
  }
}

TEST_F(ShippedLevels, HammerLessonEndsWithOneBlueOnZeroOne) {
  const LevelSource* l = Map(5);
  ASSERT_NE(l, nullptr);
  // Every play of the map that leaves only blue leaves exactly the blue on (0, 1).
  SimMap map = ToSimMap(*l);
  Simulator sim(map, RulesForMap(5));
  SimState start = ToSimState(*l, map);
  std::set<std::vector<uint8_t>> seen{start.cells};
  std::deque<SimState> todo{start};
  int onlyBlue = 0;
  std::vector<Action> actions;
  while (!todo.empty()) {
    SimState s = todo.front();
    todo.pop_front();
    sim.Actions(s, actions, false);
    for (Action a : actions) {
      SimState t = s;
      sim.Apply(t, a);
      if (t.CharCount() && t.OnlyBlue()) {
        ++onlyBlue;
        EXPECT_EQ(t.CharCount(), 1);
        int at = map.IndexOf({0, 1});
        EXPECT_EQ(SimChar::Unpack(t.cells[size_t(at)]).type, CharType::Blue);
        continue;
      }
      if (t.movesLeft > 0 && seen.insert(t.cells).second) todo.push_back(t);
    }
  }
  EXPECT_GT(onlyBlue, 0);
}
