/*
 * Tests a chain that turns hand-written level text into the data and prefabs the game loads.
 * Literal maps go through the parser and then the validator or map checker, and the tests look for
 * the exact problem text each should produce. The shipped maps are loaded once per suite into
 * shared static state, then compared with a fresh build, with the committed level-data file and
 * with instantiated templates. Tests that use an engine reset the global registry before building
 * it and again at the end. The last test runs the real command-line tool as a child process, so
 * the tool must be built first.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "board/LevelBuild.h"
#include "board/LevelCheck.h"
#include "board/LevelSource.h"
#include "boardscene/DataProxies.h"
#include "board/Solver.h"
#include "engine/engine.h"
#include "engine/fixtures/temp_dir.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "support/level_scan.h"

using namespace board;
using engine::Vector2Int;

namespace {

// Both roots come from a compile-time macro, so the tests find the shipped files whatever
// directory they are run from.
const std::filesystem::path kLevels = std::filesystem::path(HEXODUS_SOURCE_DIR) / "levels";
const std::filesystem::path kAssets = std::filesystem::path(HEXODUS_SOURCE_DIR) / "assets";

// Validation runs only when parsing succeeded, so a text with a syntax error yields parser
// messages alone. An empty result means both stages accepted the map.
std::vector<std::string> Problems(const std::string& text) {
  LevelSource l;
  std::vector<std::string> p;
  if (ParseLevelSource(text, "m.txt", l, p)) ValidateLevelSource(l, p);
  return p;
}

// Loads the shipped sources once for all tests that use the fixture. Tests share the same vector,
// so they must leave it unchanged. A load problem is recorded as a failure here, and ok_ lets a
// test stop early instead of running on a partial list.
class ShippedLevels : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<std::string> problems;
    ok_ = LoadLevelSources(kLevels, levels_, problems);
    for (auto& p : problems) ADD_FAILURE() << p;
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
      // Far coordinates: the box around them once took gigabytes, and the extremes overflowed.
      {"budget 2\ntile 0 0\ntile 46000 46000\n", "m.txt:3: tile: coordinate (46000, 46000) is beyond -1000..1000"},
      {"budget 2\ntile 0 0\ntile 2147483647 -2147483648\n", "m.txt:3: tile: coordinate (2147483647, -2147483648) is beyond"},
      {"budget 2\ntile 0 0\ntile 0 1\nchar white -1001 0 Upper\n", "m.txt:4: char: coordinate (-1001, 0) is beyond"},
      {"budget 2\ntile 0 0\ntile 0 1 lava\n", "m.txt:3: tile: unknown tile kind \"lava\""},
      {"budget 2\ntile 0 0\ntile 0 1\nchar green 0 1 Upper\n", "m.txt:4: char: unknown colour \"green\""},
      {"budget 2\ntile 0 0\ntile 0 1\nchar white 0 1 North\n", "m.txt:4: char: unknown facing \"North\""},
      {"budget 2\ntile 0 0\ntile 0 1\nchar white 0 1\n", "m.txt:4: char: expected \"char <colour> <x> <y> <facing> [name]\""},
      {"budget 2\nwall 0 0\n", "m.txt:2: unknown line \"wall\""},
      {"budget 2\ntile 1 0\ntile 0 1\n", "m.txt: tile: no tile at (0, 0)"},
      {"budget 2\ntile 0 0\n", "m.txt: tile: a map needs at least two tiles"},
      {"budget 2\ntile 0 0\ntile 0 1\n", "m.txt: char: a map needs at least one character; with none it never ends"},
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
    // A match anywhere in the list is enough, so a map may raise further problems without failing
    // its case. The failure message prints just the first one.
    for (auto& line : p) found |= line.find(want) != std::string::npos;
    EXPECT_TRUE(found) << "wanted: " << want << "\ngot: " << (p.empty() ? "(none)" : p[0]);
  }
}

// Covers the accepted spellings as well as the plain format: "stop" and "StopRed" give the same
// tile type, "upper" matches despite its case, and the number 3 is read as the facing DownLeft.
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
  // An unnamed character gets its colour plus a count kept per colour, not its place in the file.
  // The yellow is the second character but becomes yellow_1, and the white on the third char line
  // becomes white_2.
  EXPECT_EQ(l.chars[1].name, "yellow_1");
  EXPECT_EQ(l.chars[2].name, "white_2");
  EXPECT_EQ(l.chars[3].name, "red_boss");
  EXPECT_EQ(l.chars[3].line, 10);
  // The canonical form reads back to the same map.
  LevelSource again;
  ASSERT_TRUE(ParseLevelSource(FormatLevelSource(l), "m.txt", again, p));
  // Comparing the two formatted texts covers whatever the format writes out, without a
  // field-by-field comparison of the structures.
  EXPECT_EQ(FormatLevelSource(again), FormatLevelSource(l));
}

// Loading reports failure yet still returns the maps it could read. Here 01 and 03 load, x1.txt is
// rejected for its name, notes.md is passed over in silence, and the hole at 2 is reported after
// the bad name.
TEST(LevelSources, FolderNumbersRunWithoutGaps) {
  testing_support::TempDir dir;
  const std::string map = "budget 1\ntile 0 0\ntile 0 1\nchar white 0 0 Down\n";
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
  // One wrapper holds all the faults at once. Level 1 appears twice in the tile list, with (0, 1)
  // repeated inside its first entry; level 2 is absent; level 3 has a tile but no character entry;
  // level 4 has characters but no tiles. In level 1 the name "w" is used twice and "x" stands at
  // (5, 5), where there is no tile.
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
  // The validator must go on after its first finding, since all of these have to turn up in one
  // pass. Their order is left open.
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
  // The build result is held in built and then compared with the files under kAssets, so a source
  // edited without rebuilding shows up by file name.
  EXPECT_TRUE(BuildLevels(levels_, built, problems, kAssets));
  for (auto& p : problems) ADD_FAILURE() << p;
  for (auto& f : StaleFiles(built, kAssets)) ADD_FAILURE() << f << " differs from a fresh build: run hexodus-levels build";
  // And the committed level-data file is sound as the game reads it.
  CombinedDataWrapper data;
  std::string text = testing_support::ReadAll(kAssets / "Resources/MapData/combinedData.json");
  ASSERT_TRUE(ParseCombinedData(text, "combinedData", data, problems));
  EXPECT_TRUE(ValidateCombinedData(data, problems));
  for (auto& p : problems) ADD_FAILURE() << p;
  EXPECT_EQ(data.mapsData.size(), levels_.size());
  // The game reads it with the quick reader, to the same records.
  CombinedDataWrapper quick, full;
  // The quick reader has to accept the shipped text outright. Writing both results back to text
  // then compares them in full, so a record that one reader drops or alters makes the strings
  // differ.
  ASSERT_TRUE(ReadPlainCombinedData(text, quick));
  ASSERT_TRUE(ParseCombinedDataFully(text, "combinedData", full, problems));
  EXPECT_EQ(WriteCombinedData(quick), WriteCombinedData(full));
}

// What the level view reads from a shipped template once it is in the scene, and the art it
// comes with (every component and child of the art template's root), so the view adds nothing.
TEST_F(ShippedLevels, TemplatesCarryBudgetKindsColoursAndFacings) {
  engine::ScopedLogCapture log;
  // A failed ASSERT returns before the reset at the end of the test, so a test cannot count on the
  // previous one having cleaned up.
  engine::ResetRegistry::ResetAll();
  engine::Engine eng;
  eng.Get<engine::Resources>().SetRoot(kAssets / "Resources");
  // Matches components by type name and direct children by name. Component values, repeated
  // components of one type and deeper descendants are not compared. An art prefab that fails to
  // load counts as not carried.
  auto CarriesArt = [&](const engine::GameObject& go, const std::string& path) {
    auto art = eng.Get<engine::Resources>().LoadPrefab(path);
    if (!art) return false;
    for (auto& c : art->components()) {
      std::string type = c->TypeName();
      if (std::none_of(go.components().begin(), go.components().end(),
                       [&](auto& mine) { return type == mine->TypeName(); }))
        return false;
    }
    for (auto& child : art->transform().children())
      if (!go.transform().Find(child->name())) return false;
    return true;
  };
  for (auto& l : levels_) {
    // Adds the source file name to any failure in this pass, since tile names such as the one for
    // (0, 0) recur from map to map.
    SCOPED_TRACE(l.file);
    auto tmpl = eng.Get<engine::Resources>().LoadPrefab("Prefab/Level/" + TemplateName(l.number));
    ASSERT_TRUE(tmpl);
    // Works on an instance, because the steps below change a character's proxy and finally destroy
    // the object.
    auto level = engine::GameObject::Instantiate(*tmpl);
    ASSERT_TRUE(level);
    ASSERT_TRUE(level->GetComponent<LevelDataProxy>());
    EXPECT_EQ(level->GetComponent<LevelDataProxy>()->MaxClickCount, l.budget);
    for (auto& t : l.tiles) {
      auto* go = level->transform().Find("MapTile/" + TileName(t.v2));
      ASSERT_NE(go, nullptr) << TileName(t.v2);
      EXPECT_TRUE(CarriesArt(*go->gameObject(), "Prefab/Tile/Tile_" + ToString(t.type))) << TileName(t.v2);
      EXPECT_EQ(go->gameObject()->GetComponent<TileDataProxy>()->tileType, t.type);
    }
    for (auto& c : l.chars) {
      auto* go = level->transform().Find("Char/" + c.name);
      ASSERT_NE(go, nullptr) << c.name;
      EXPECT_TRUE(CarriesArt(*go->gameObject(), "Prefab/Char/Char_" + ToString(c.type))) << c.name;
      auto proxy = go->gameObject()->GetComponent<CharDataProxy>();
      ASSERT_TRUE(proxy);
      // With the stored colour wiped, the check on charType passes only if Awake works the colour
      // out again. Left alone, a colour saved in the template would pass even if Awake did
      // nothing.
      proxy->charType = CharType::None;  // what waking derives, not what the file says
      proxy->Awake();
      EXPECT_EQ(proxy->charType, c.type) << c.name;
      EXPECT_EQ(proxy->charDir, c.dir) << c.name;
    }
    engine::GameObject::Destroy(level);
    // Runs one frame after the destroy request, before the next map's template is instantiated.
    eng.Tick(1 / 60.0f);
  }
  EXPECT_FALSE(log.Contains(engine::LogLevel::Error, ""));
  engine::ResetRegistry::ResetAll();
}

// The game's side of what the level tool writes: each shipped template, loaded with its art as
// the game loads it, scans to what its source says and to what the level-data file records, in
// the order recorded.
TEST_F(ShippedLevels, TheGameScansEachTemplateAsItsSourceAndTheLevelDataSay) {
  ASSERT_TRUE(ok_);
  engine::ScopedLogCapture log;
  engine::ResetRegistry::ResetAll();
  engine::Engine eng;
  eng.Get<engine::Resources>().SetRoot(kAssets / "Resources");
  CombinedDataWrapper data;
  std::vector<std::string> problems;
  // The level data is parsed once, outside the loop, because the one file covers all the maps. A
  // failure here ends the test, as the scans would have nothing to compare against.
  ASSERT_TRUE(ParseCombinedData(testing_support::ReadAll(kAssets / kLevelDataFile), "combinedData", data, problems));
  for (auto& l : levels_) {
    auto tmpl = eng.Get<engine::Resources>().LoadPrefab("Prefab/Level/" + TemplateName(l.number));
    ASSERT_TRUE(tmpl) << l.file;
    // The scan takes the loaded template itself, not an instance, and returns its differences as
    // text, so one run lists those of all the maps.
    for (auto& p : testsupport::ScanProblems(l, *tmpl, data)) ADD_FAILURE() << p;
  }
  EXPECT_FALSE(log.Contains(engine::LogLevel::Error, ""));
  engine::ResetRegistry::ResetAll();
}

// What `hexodus-levels check` runs: sources, generated files, tutorial, budgets, solutions.
TEST_F(ShippedLevels, CheckPassesOnEveryMap) {
  ASSERT_TRUE(ok_);
  // Pins the number of maps, because losing the last one leaves no gap in the numbering: 01 to 39
  // would still load as a complete run. Adding a map means changing this figure.
  EXPECT_EQ(levels_.size(), 40u);
  engine::ScopedLogCapture log;
  std::ostringstream out;
  EXPECT_EQ(CheckLevels(kLevels, kAssets, {}, out, CheckBuiltFiles), 0) << out.str();
  std::istringstream lines(out.str());
  size_t passed = 0;
  // Counts the lines that start with "map " and end with ": ok"; rfind with position 0 tests the
  // prefix alone. Matching the count against the loaded maps catches one that was skipped while
  // the exit code stayed 0.
  for (std::string line; std::getline(lines, line);) passed += line.rfind("map ", 0) == 0 && line.ends_with(": ok");
  EXPECT_EQ(passed, levels_.size()) << out.str();
}

// Maps that break what the tutorial, the budget rule or the difficulty rule need, each with
// the problem the check must name.
TEST(LevelCheck, NamesMapsThatBreakTheRules) {
  // The map number stands beside the text because the format has no line for it. It matters to the
  // outcome: the tutorial cases use maps 1, 2 and 5.
  struct Case {
    int number;
    const char* text;
    const char* problem;
  };
  const Case cases[] = {
      {1, "budget 3\ntile 0 0\ntile 0 1\ntile -1 2\nchar white 0 0 Down\n",
       "tutorial: the pointer shows no character at (-1, 2)"},
      // The pointed-at character bumps the one in its way when it goes first.
      {1, "budget 4\ntile 0 0\ntile 0 1\ntile -1 2\nchar white 0 1 Upper\nchar white -1 2 DownRight\n",
       "tutorial: tapping the character on (-1, 2) first does not start a best win"},
      {2, "budget 3\ntile 0 0\ntile 0 1\ntile 0 2\nchar white 0 2 Upper\n",
       "tutorial: the Rotate lesson can be won without the item"},
      // The white walks off and leaves two blues, and only (0, 1) takes the hammer.
      {5, "budget 3\ntile 0 0\ntile 0 1\ntile 1 1\nchar white 0 0 Down\nchar blue 0 1 Upper\nchar blue 1 1 Upper\n",
       "tutorial: a play can end with only blue on (0, 1), (1, 1)"},
      {3, "budget 1\ntile 0 0\ntile 0 1\nchar white 0 0 Down\n",
       "budget 1 should be 3: the fewest moves 1 plus a slack of 2"},
      {6, "budget 2\ntile 0 0\ntile 0 1\nchar white 0 0 Down\n", "every character can just walk off"},
      {9, "budget 5\ntile 0 0\ntile 0 1\nchar white 0 0 Upper\nchar white 0 1 Down\n",
       "not solvable within its budget of 5 without items"},
      {3, "budget 3\ntile 0 0\ntile 1 0\ntile 2 0\ntile 3 0\nchar white 0 0 Down\n",
       "m.txt:5: tile: (3, 0) lies outside the area the camera shows"},
  };
  for (const Case& c : cases) {
    LevelSource l;
    std::vector<std::string> p;
    l.number = c.number;
    // Each map has to be well formed, so that the problem looked for comes from CheckMap and not
    // from a slip in the test's own text. The number is set before parsing and must survive it,
    // since CheckMap reads it afterwards.
    ASSERT_TRUE(ParseLevelSource(c.text, "m.txt", l, p) && ValidateLevelSource(l, p)) << c.text;
    MapReport r = CheckMap(l);
    bool found = false;
    for (auto& line : r.problems) found |= line.find(c.problem) != std::string::npos;
    EXPECT_TRUE(found) << "map " << c.number << " wanted: " << c.problem << "\ngot:\n"
                       << testing::PrintToString(r.problems);
  }
  // New colours and stop tiles come one map at a time.
  LevelSource first, second;
  std::vector<std::string> p;
  first.number = 1;
  second.number = 2;
  ParseLevelSource("budget 1\ntile 0 0\ntile 0 1\nchar white 0 0 Down\n", "01.txt", first, p);
  ParseLevelSource("budget 1\ntile 0 0\ntile 0 1 stop\nchar yellow 0 0 Down\nchar red 0 1 Down\n", "02.txt", second, p);
  // The whole list is compared, so map 1, which uses just a white and plain tiles, must draw no
  // complaint, and map 2 must give a single message naming all three novelties together.
  EXPECT_EQ(IntroductionProblems({first, second}),
            std::vector<std::string>{"map 02: brings in red, stop tiles and yellow at once; introduce them one map at a time"});
}

// `hexodus-levels solve` does not solve a map whose source has errors, nor take a budget below 1:
// both exit non-zero with the reason.
TEST(LevelTool, SolveRefusesBrokenSourcesAndBadBudgets) {
  testing_support::TempDir tmp;
  tmp.Write("levels/01.txt", "budget 3\ntile 0 0\ntile 1 0\ntile 46000 46000\nchar white 0 0 Upper\n");
  const std::string tool = std::string(HEXODUS_BIN_DIR) + "/tools/levels/hexodus-levels";
  // Runs the tool through the shell and returns its exit code, or -1 if it could not be started or
  // did not exit normally. Standard error is merged into the same pipe so that out holds the
  // messages too, and the single quotes keep a tool path with spaces in one piece.
  auto run = [&](const std::string& args, std::string& out) {
    std::string cmd = "'" + tool + "' " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    out.clear();
    char buf[4096];
    // Reads until the pipe is empty before pclose, which waits for the child: a child blocked on a
    // full pipe would never finish.
    for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int status = p ? ::pclose(p) : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out;
  // A crash also counts as non-zero here, as run gives -1 for it. The check on the message text is
  // what shows that the tool refused the map for the stated reason.
  EXPECT_NE(run("--levels '" + (tmp / "levels").string() + "' solve 1", out), 0) << out;
  EXPECT_NE(out.find("01.txt:4: tile: coordinate (46000, 46000) is beyond -1000..1000"), std::string::npos) << out;
  // The bad tile must stop the run before solving, so the word "moves" may not appear anywhere in
  // the output.
  EXPECT_EQ(out.find("moves"), std::string::npos) << "solved anyway:\n" << out;
  // The value "-1" starts with a dash, so this also checks that it is taken as the budget and not
  // as another option. The message has to quote the value as typed.
  for (const char* budget : {"-1", "0"}) {
    EXPECT_NE(run(std::string("solve 1 --budget ") + budget, out), 0) << out;
    EXPECT_NE(out.find(std::string("--budget: must be a whole number of 1 or more, got \"") + budget + "\""),
              std::string::npos)
        << out;
  }
}
