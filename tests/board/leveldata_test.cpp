/*
 * Tests level data on its whole way: from template objects through the scan to coordinate maps,
 * from there into the JSON file, and back through the quick and the full reader. The LevelData
 * tests serve a text to KelTools in place of the resource and look at lookups, log lines and the
 * number of reads. The corpus tests call the readers directly, and the scan tests build groups of
 * objects in memory. KelTools::Instance() is shared between tests, so those that load files
 * through it reset the registry.
 */
#include <gtest/gtest.h>

#include <random>
#include <unordered_set>

#include "boardscene/KelTools.h"
#include "board/Hex.h"
#include "board/LevelBuild.h"
#include "board/LevelSource.h"
#include "board/Random.h"
#include "board_support.h"
#include "engine/engine.h"
#include "engine/fixtures/temp_dir.h"
#include "engine/registry.h"
#include "engine/resources.h"
#include "support/fault_watch.h"
#include "support/level_scan.h"

using board_test::Entry;
using engine::GameObject;
using engine::Vector2Int;
using engine::Vector3;

namespace {

// Adds nothing to the fixture; it gives these tests their suite name.
class LevelData : public board_test::LevelFileTest {};

// A repeated key overwrites the earlier value, as in the reader under test.
CoordMap<std::string> Map(std::initializer_list<VectorStringPair> pairs) {
  CoordMap<std::string> m;
  for (auto& p : pairs) m[p.key] = p.value;
  return m;
}

// A group object with one child per (name, position), in order.
std::shared_ptr<GameObject> Group(const std::vector<std::pair<std::string, Vector3>>& kids) {
  auto g = GameObject::CreateTemplate("MapTile");
  // Children are added in list order, which matters because the scan takes the first one as tile
  // (0, 0).
  for (auto& [name, pos] : kids) GameObject::Create(name, &g->transform())->transform().SetLocalPosition(pos);
  return g;
}

std::vector<std::pair<Vector2Int, std::string>> Names(const CoordMap<GameObject*>& m) {
  std::vector<std::pair<Vector2Int, std::string>> out;
  for (auto& [v, go] : m) out.emplace_back(v, go->name());
  // The map keeps its insertion order, so the pairs are sorted to compare the content whatever
  // path the scan took.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST_F(LevelData, FindsLevelsByNumberFirstEntryWinsAndParsesOnce) {
  // Tile level 3 is left out, tile level 2 comes twice, and the characters have no level 4, which
  // gives the lookups below one case each.
  Serve({{Entry(1, {{{0, 0}, "a"}, {{1, 0}, "b"}}), Entry(2, {{{0, 0}, "c"}}), Entry(4, {{{0, 0}, "d"}}),
          Entry(2, {{{0, 0}, "second"}})},
         {Entry(1, {}), Entry(2, {{{0, 0}, "white_1"}})}});
  auto& k = KelTools::Instance();
  EXPECT_TRUE(k.CheckLevelIndexExists(1));
  EXPECT_TRUE(k.CheckLevelIndexExists(2));
  EXPECT_FALSE(k.CheckLevelIndexExists(3));
  EXPECT_TRUE(k.CheckLevelIndexExists(4));
  // The second argument asks for the characters in place of the tiles.
  EXPECT_FALSE(k.CheckLevelIndexExists(4, true));

  auto tiles = k.LoadData(1);
  ASSERT_TRUE(tiles);
  EXPECT_TRUE(tiles->SameContent(Map({{{0, 0}, "a"}, {{1, 0}, "b"}})));
  EXPECT_EQ((*k.LoadData(2))[Vector2Int(0, 0)], "c");  // the first entry of a repeated number
  auto chars = k.LoadData(1, true);
  ASSERT_TRUE(chars);  // an empty array is an empty map, not none
  EXPECT_TRUE(chars->empty());
  // Counted before the lookup, so a line logged by it would show as a difference.
  size_t lines = log.lines().size();
  EXPECT_FALSE(k.LoadData(3));
  EXPECT_EQ(log.lines().size(), lines);  // an absent level is not an error

  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Maps data loaded from MapData/combinedData"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Characters data loaded from MapData/combinedData"));
  // All the lookups above, for tiles and for characters, have to share a single read.
  EXPECT_EQ(requested, std::vector<std::string>{"MapData/combinedData"});
}

TEST_F(LevelData, RepeatedCoordinateLaterPairWins) {
  Serve({{Entry(1, {{{0, 0}, "a"}, {{1, 0}, "b"}, {{0, 0}, "again"}})}, {Entry(1, {})}});
  auto m = KelTools::Instance().LoadData(1);
  ASSERT_TRUE(m);
  // Three pairs, but only two different coordinates.
  EXPECT_EQ(m->size(), 2u);
  EXPECT_EQ((*m)[Vector2Int(0, 0)], "again");
  EXPECT_EQ(m->begin()->first, Vector2Int(0, 0));  // keeps its first place
}

TEST_F(LevelData, MissingEmptyAndMalformedFilesGiveNoLevels) {
  // The two errors that the cases may log: one for a missing resource, and the file name that
  // starts the messages about unreadable text.
  testsupport::ExpectError("Failed to load JSON file from Resources.");
  testsupport::ExpectError("MapData/combinedData: ");
  struct Case {
    std::optional<std::string> text;
    const char* logged;
  };
  const Case cases[] = {
      {std::nullopt, "Failed to load JSON file from Resources."},
      {"", "malformed JSON"},
      {"{\n  \"mapsData\": [\n    {\"levelIndex\": 1,, }\n", "line 3, column 22"},
      {"[1, 2]", "expected an object at the top"},
      {"\"mapsData\"", "expected an object at the top"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    // The file is parsed once and the result kept, so without a reset each case would see the
    // first one's outcome.
    engine::ResetRegistry::ResetAll();
    KelTools::Instance().textSource = [&](const std::string&) { return c.text; };
    log.sink().Clear();
    EXPECT_FALSE(KelTools::Instance().LoadData(1));
    EXPECT_FALSE(KelTools::Instance().CheckLevelIndexExists(1, true));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.logged));
    // Two lookups and a single line: a failed read is remembered just like a good one.
    EXPECT_EQ(log.lines().size(), 1u);  // reported once, not on every read
  }
}

TEST_F(LevelData, BadEntriesAreSkippedAndNamed) {
  // Written by hand because each entry breaks a rule that the writer would keep. The number
  // 4294967296 is 2 to the power 32, which would turn into 0 if it were cut to 32 bits, and 46000
  // fits an integer but lies outside the coordinate range.
  text = R"({
    "mapsData": [
      {"data": []},
      {"levelIndex": "2", "data": []},
      {"levelIndex": 3},
      {"levelIndex": 1, "data": [
        {"key": {"x": 0, "y": 0}, "value": "ok"},
        {"key": {"x": 1}, "value": "no y"},
        {"key": {"x": 1.5, "y": 0}, "value": "float"},
        {"value": "no key"},
        {"key": {"x": 2, "y": 0}},
        {"key": {"x": 3, "y": 0}, "value": 7},
        {"key": {"x": 4294967296, "y": 0}, "value": "huge"},
        "text",
        {"key": {"x": 5, "y": 0}, "value": "also ok"},
        {"key": {"x": 46000, "y": 46000}, "value": "far"},
        {"key": {"x": 0, "y": 0}, "value": "later"}
      ]},
      {"levelIndex": 1, "data": [{"key": {"x": 0, "y": 0}, "value": "repeated level"}]}
    ],
    "charsData": {"levelIndex": 1}
  })";
  auto& k = KelTools::Instance();
  auto m = k.LoadData(1);
  ASSERT_TRUE(m);
  // A repeated coordinate: the later pair wins; a repeated level: the first entry is used.
  EXPECT_TRUE(m->SameContent(Map({{{0, 0}, "later"}, {{5, 0}, "also ok"}})));
  EXPECT_TRUE(k.CheckLevelIndexExists(3));  // an entry without data is an empty level
  // The quoted "2" is not converted to a number, so its entry is dropped.
  EXPECT_FALSE(k.CheckLevelIndexExists(2));
  // An object where the array should be costs the characters their levels, while the tiles still
  // load.
  EXPECT_FALSE(k.LoadData(1, true));
  // The indices count positions in the file, skipped entries included: level 1 is mapsData[3], and
  // the later (0, 0) is data[10].
  for (const char* w : {"mapsData[0].levelIndex: missing", "mapsData[1].levelIndex: expected an integer",
                        "mapsData[2] (level 3).data: missing", "data[1].key.y: missing", "data[2].key.x: expected an integer",
                        "data[3].key: missing", "data[4].value: missing", "data[5].value: expected a string",
                        "data[6].key.x: 4294967296 is out of range", "data[7]: expected an object",
                        "data[10].key: (0, 0) repeats an earlier pair; the later one is used",
                        "data[9].key: (46000, 46000) is beyond -1000..1000; skipped",
                        "mapsData[4].levelIndex: level 1 repeats mapsData[3]; the first one is used",
                        "charsData: expected an array"})
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, w)) << w;
}

// The quick reader takes only what the full reader reads without a problem, to the same
// records; the rest it leaves to the full reader, which names what is wrong.
TEST(LevelDataCorpus, QuickReaderLeavesAnythingUnusualToTheFullReader) {
  // The quick reader has to accept what the writer produces, here with a negative coordinate and
  // an empty level.
  const std::string good = board::WriteCombinedData(
      {{Entry(1, {{{0, 0}, "Tile_0_0"}, {{-1, 2}, "Tile_-1_2"}}), Entry(2, {})}, {Entry(1, {{{-1, 2}, "white_1"}})}});
  CombinedDataWrapper w;
  ASSERT_TRUE(board::ReadPlainCombinedData(good, w));
  EXPECT_EQ(board::WriteCombinedData(w), good);
  // Takes numbers and values as raw text, so that a case can spell them in ways the writer would
  // not.
  auto pair = [](const std::string& x, const std::string& y, const std::string& value) {
    return R"({"key": {"x": )" + x + R"(, "y": )" + y + R"(}, "value": )" + value + "}";
  };
  // The second argument goes in behind level 1 inside mapsData, which lets a case add another
  // entry.
  auto file = [](const std::string& maps, const std::string& more = "") {
    return R"({"mapsData": [{"levelIndex": 1, "data": [)" + maps + R"(]})" + more + R"(], "charsData": []})";
  };
  // Shows that the layout built by the helpers is itself accepted, so a refusal below comes from
  // the one thing that a case changes.
  const std::string plain = file(pair("0", "0", R"("t")"));
  ASSERT_TRUE(board::ReadPlainCombinedData(plain, w));
  ASSERT_EQ(w.mapsData.size(), 1u);
  EXPECT_EQ(w.mapsData[0].data[0].value, "t");
  // Some of these are valid JSON in an unusual spelling, such as 1.0 or an escape in a string;
  // others break a rule, such as 01 with its leading zero or 1001, one past the coordinate limit.
  // The last three put a byte order mark in front, add a character at the end and cut the final
  // brace.
  for (const std::string& t : std::vector<std::string>{
           file(pair("-0", "0", R"("t")")), file(pair("1.0", "0", R"("t")")), file(pair("1e0", "0", R"("t")")),
           file(pair("01", "0", R"("t")")), file(pair("1001", "0", R"("t")")), file(pair("0", "0", R"("t\u0041")")),
           file(pair("0", "0", "\"t\xc3\xa9\"")), file(pair("0", "0", "7")),
           file(pair("0", "0", R"("a")") + ", " + pair("0", "0", R"("b")")),          // repeated coordinate
           file(pair("0", "0", R"("t")"), R"(, {"levelIndex": 1, "data": []})"),     // repeated level
           file(R"({"key": {"x": 0, "x": 1, "y": 0}, "value": "t"})"),              // repeated member
           file(R"({"key": {"x": 0, "y": 0}, "value": "t", "extra": 1})"),
           R"({"mapsData": []})", R"({"mapsData": [], "charsData": [], "more": 1})",
           "\xef\xbb\xbf" + plain, plain + "x", plain.substr(0, plain.size() - 1)}) {
    EXPECT_FALSE(board::ReadPlainCombinedData(t, w)) << t;
    // Starts out holding the records of the plain file, so a refusal has to clear the output and
    // leave no half-read records in it.
    EXPECT_TRUE(w.mapsData.empty() && w.charsData.empty()) << t;
  }
}

// Mutated copies of a good file: the reader never crashes, and whatever it accepts writes
// back to a file that reads the same; whatever the quick reader takes, the full reader reads
// the same without a problem.
TEST(LevelDataCorpus, MutatedFilesNeverBreakTheReader) {
  CombinedDataWrapper good{{Entry(1, {{{0, 0}, "Tile_0_0"}, {{-1, 2}, "Tile_-1_2"}}), Entry(2, {{{0, 0}, "t"}})},
                           {Entry(1, {{{-1, 2}, "white_1"}}), Entry(2, {})}};
  const std::string seed = board::WriteCombinedData(good);
  // JSON punctuation, digits and the letters of the file's keys, so that many edits stay close to
  // valid. The last two bytes are not valid UTF-8 by themselves.
  const std::string alphabet = "{}[]\":,0123456789-.eE xyntrufalsekeyvaluedatalevelIndex\\\n\xff\xc3";
  // The generator's sequence is laid down by the C++ standard, so a failing round fails again on
  // the next run.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::string t = seed;
    int edits = 1 + int(rng() % 4);
    // An edit can leave the text empty, and choosing a position in it would then take a remainder
    // by zero.
    for (int e = 0; e < edits && !t.empty(); ++e) {
      size_t at = rng() % t.size();
      // Replaces one byte, removes 1 to 8, inserts one, or cuts the text off at that position.
      switch (rng() % 4) {
        case 0: t[at] = alphabet[rng() % alphabet.size()]; break;
        case 1: t.erase(at, 1 + rng() % 8); break;
        case 2: t.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
        case 3: t.resize(at); break;
      }
    }
    CombinedDataWrapper w, quick;
    std::vector<std::string> problems;
    if (board::ReadPlainCombinedData(t, quick)) {
      ASSERT_TRUE(board::ParseCombinedDataFully(t, "fuzz", w, problems)) << t;
      EXPECT_TRUE(problems.empty()) << t;
      EXPECT_EQ(board::WriteCombinedData(quick), board::WriteCombinedData(w)) << t;
      // Cleared so that a refusal below has to bring its own explanation.
      problems.clear();
    }
    bool ok = board::ParseCombinedData(t, "fuzz", w, problems);
    if (!ok) {
      // Refusing a mutated file is fine, as long as at least one problem says why.
      EXPECT_FALSE(problems.empty());
      continue;
    }
    CombinedDataWrapper again;
    std::vector<std::string> none;
    std::string written = board::WriteCombinedData(w);
    ASSERT_TRUE(board::ParseCombinedData(written, "rewrite", again, none)) << t;
    // Comparing the written text covers each record, its order included.
    EXPECT_EQ(board::WriteCombinedData(again), written);
  }
}

TEST(AuthoringScan, CentreAndSixNeighbours) {
  // The centre stands away from the world's origin, which shows that the scan measures from its
  // first child.
  std::vector<std::pair<std::string, Vector3>> kids{{"centre", {5, 0, 5}}};
  const char* names[] = {"ur", "dr", "d", "dl", "ul", "u"};
  for (int d = 5; d >= 0; --d)  // children in any order after the base
    kids.push_back({names[d], Vector3{5, 0, 5} + KelTools::GetOffsetByV2(KelTools::DirToV2I(CharDir(d)))});
  auto g = Group(kids);
  auto m = KelTools::Instance().LoadMap(g.get());
  ASSERT_TRUE(m);
  std::vector<std::pair<Vector2Int, std::string>> want{{{0, 0}, "centre"}};
  // The names follow the numbering of the directions, from UpperRight as 0 to Upper as 5.
  for (int d = 0; d < 6; ++d) want.push_back({KelTools::DirToV2I(CharDir(d)), names[d]});
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Names(*m), want);
}

TEST(AuthoringScan, ToleranceReachAndConnection) {
  const Vector3 up = KelTools::GetOffsetByV2({0, 1});
  const Vector3 ur = KelTools::GetOffsetByV2({1, 0});
  struct Case {
    const char* what;
    Vector3 probe;  // position of the second tile; tile (0, 0) is at the origin
    bool found;
  };
  // Offsets of 0.14 and 0.16 lie on either side of the 0.15 tolerance. Those cases move the probe
  // towards the base, so its distance stays under 1.0 and the tolerance alone decides. The
  // beyond-reach case is within 0.15 on both axes, but its distance is the root of 0.898² + 0.58²,
  // about 1.07.
  const Case cases[] = {
      {"0.14 off in x", ur - Vector3{0.14f, 0, 0}, true},
      {"0.16 off in x", ur - Vector3{0.16f, 0, 0}, false},
      {"0.14 off in z", up - Vector3{0, 0, 0.14f}, true},
      {"0.16 off in z", up - Vector3{0, 0, 0.16f}, false},
      {"raised: height is ignored", ur + Vector3{0, 0.3f, 0}, true},
      {"within tolerance but beyond reach 1.0", ur + Vector3{0.14f, 0, 0.14f}, false},
      {"two steps away", up * 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto g = Group({{"base", {0, 0, 0}}, {"probe", c.probe}});
    auto m = KelTools::Instance().LoadMap(g.get());
    EXPECT_EQ(bool(m), c.found);  // a lone base tile is no map
  }
  // Reached through a chain of neighbours, not from the base directly.
  auto chain = Group({{"base", {0, 0, 0}}, {"far", up * 2}, {"up", up}});
  auto m = KelTools::Instance().LoadMap(chain.get());
  ASSERT_TRUE(m);
  // This tile is 1.76 from the base but 0.88 from "up", and it is listed before "up", so the scan
  // has to come back to it once "up" is found.
  EXPECT_EQ((*m)[Vector2Int(0, 2)]->name(), "far");
}

TEST(AuthoringScan, TooFewTilesGiveNone) {
  auto& k = KelTools::Instance();
  // No group, an empty group, a lone tile, and a second tile with no neighbour to lead to it: each
  // gives no map at all, not a map of one tile.
  EXPECT_FALSE(k.LoadMap(nullptr));
  EXPECT_FALSE(k.LoadMap(Group({}).get()));
  EXPECT_FALSE(k.LoadMap(Group({{"only", {0, 0, 0}}}).get()));
  EXPECT_FALSE(k.LoadMap(Group({{"base", {0, 0, 0}}, {"island", {3, 0, 3}}}).get()));
}

TEST(AuthoringScan, CharactersWithinReachOfATile) {
  auto tiles = Group({{"base", {0, 0, 0}}, {"up", KelTools::GetOffsetByV2({0, 1})}});
  // The reach lies between 0.39 and 0.41: the first character is inside it and the second outside.
  // The third stands right above the base tile.
  auto chars = Group({{"white_near", {0.39f, 0, 0}},
                      {"red_far", KelTools::GetOffsetByV2({0, 1}) + Vector3{0, 0, 0.41f}},
                      {"blue_later", {0, 0.2f, 0}}});
  auto& k = KelTools::Instance();
  auto m = k.LoadMap(tiles.get());
  ASSERT_TRUE(m);
  auto c = k.LoadChar(chars.get(), *m);
  // White and blue both match tile (0, 0) and red matches none, so one entry is left.
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ((*c.Find({0, 0}))->name(), "blue_later");  // a later match for the same tile wins
}

// Scan a template, write it with the authoring writer, read it back through the resources the
// game uses: the maps agree, and the file is where the reader looks.
TEST(AuthoringScan, ScanWriteReadRoundTrip) {
  engine::ScopedLogCapture log;
  testing_support::TempDir dir;
  engine::ResetRegistry::ResetAll();
  engine::Engine eng;
  // LoadData reads through these resources because this test sets no textSource.
  eng.Get<engine::Resources>().SetRoot(dir / "Resources");

  board::LevelSource a, b;
  a.number = 1;
  a.budget = 3;
  a.tiles = {{{0, 0}}, {{0, 1}}, {{-1, 2}, TileType::StopRed}, {{1, 0}}};
  a.chars = {{CharType::White, CharDir::Upper, {0, 1}, "white_1"}, {CharType::Red, CharDir::Down, {-1, 2}, "red_1"}};
  b.number = 2;
  b.budget = 1;
  b.tiles = {{{0, 0}}, {{0, -1}}};
  auto ta = engine::PrefabLoader::FromText(board::TemplateJson(a), "01", nullptr);
  auto tb = engine::PrefabLoader::FromText(board::TemplateJson(b), "02", nullptr);
  ASSERT_TRUE(ta && tb);
  auto& k = KelTools::Instance();
  // These maps hold plain pointers to objects inside ta and tb, so both templates have to live
  // until the names are compared.
  LevelObjectMaps maps, chars;
  for (auto* t : {ta.get(), tb.get()}) {
    // The templates are named by level with a leading zero: "01" becomes 1.
    int n = std::stoi(t->name());
    auto tiles = k.LoadMap(t->transform().Find("MapTile")->gameObject());
    ASSERT_TRUE(tiles);
    maps[n] = *tiles;
    // Characters are placed on the tiles just found, so the tile scan has to come first.
    chars[n] = k.LoadChar(t->transform().Find("Char")->gameObject(), *tiles);
  }
  // The writer puts the file under Resources/MapData in this folder, which is the root given to
  // the resources above; that is why the reads below find it.
  k.projectDataFolder = dir.path();
  ASSERT_TRUE(k.SaveMapsData(maps, chars));
  EXPECT_TRUE(log.Contains("Maps and Characters data saved to " + (dir / "Resources/MapData/combinedData.json").string()));

  for (auto& [n, m] : maps) {
    auto tilesBack = k.LoadData(n), charsBack = k.LoadData(n, true);
    // Checked before use, since both results are dereferenced below.
    ASSERT_TRUE(tilesBack && charsBack) << n;
    CoordMap<std::string> wantTiles, wantChars;
    for (auto& [v, go] : m) wantTiles[v] = go->name();
    for (auto& [v, go] : chars[n]) wantChars[v] = go->name();
    EXPECT_TRUE(tilesBack->SameContent(wantTiles)) << n;
    EXPECT_TRUE(charsBack->SameContent(wantChars)) << n;
  }
  EXPECT_EQ((*k.LoadData(1, true))[Vector2Int(-1, 2)], "red_1");
  // The shared KelTools holds this test's file and folder, which must not reach the next test.
  engine::ResetRegistry::ResetAll();
}

// The check every shipped map is held to (support/level_scan.h), on a map whose tiles the scan
// finds in another order than the source lists them: it passes on what the level tool writes,
// and names what the game would misread when the file's order or a template's tile is off.
TEST(AuthoringScan, ScanProblemsNameWhatTheGameWouldMisread) {
  board::LevelSource a;
  a.number = 3;
  a.budget = 2;
  // Tile (2, -1) is listed before (1, 0), the tile that the scan reaches it through, so source
  // order and scan order differ.
  a.tiles = {{{0, 0}}, {{2, -1}}, {{1, 0}}, {{0, 1}, TileType::StopRed}};
  a.chars = {{CharType::White, CharDir::Upper, {0, 1}, "white_1"}, {CharType::Red, CharDir::Down, {2, -1}, "red_1"}};
  board::BuiltLevels built;
  std::vector<std::string> problems;
  ASSERT_TRUE(board::BuildLevels({a}, built, problems)) << problems.front();
  CombinedDataWrapper data;
  // For a single level the template is the first file built and the data file the last.
  ASSERT_TRUE(board::ParseCombinedData(built.files.back().second, "data", data, problems));
  auto json = nlohmann::json::parse(built.files.front().second);
  auto load = [](const nlohmann::json& j) { return engine::PrefabLoader::FromText(j.dump(), "03", nullptr); };
  auto tmpl = load(json);
  ASSERT_TRUE(tmpl);
  auto p = testsupport::ScanProblems(a, *tmpl, data);
  // The message is evaluated only when the check fails, so p.front() is not called on an empty
  // list.
  EXPECT_TRUE(p.empty()) << p.front();
  // The walk gives (0, 0), (1, 0), (2, -1), (0, 1): from (1, 0) it goes on to (2, -1) before it
  // takes the tile at (0, 1).
  ASSERT_EQ(data.mapsData[0].data.size(), 4u);
  EXPECT_EQ(data.mapsData[0].data[1].value, "Tile_1_0");  // depth first: (1, 0) leads on to (2, -1)
  // The source lists white first, but red's tile (2, -1) comes earlier in the walk than white's
  // (0, 1).
  EXPECT_EQ(data.charsData[0].data[0].value, "red_1");

  auto contains = [](const std::vector<std::string>& lines, const std::string& want) {
    return std::any_of(lines.begin(), lines.end(), [&](auto& l) { return l.find(want) != std::string::npos; });
  };
  auto swapped = data;
  std::swap(swapped.mapsData[0].data[1], swapped.mapsData[0].data[2]);
  p = testsupport::ScanProblems(a, *tmpl, swapped);
  // The swap puts two records out of place, yet one line is expected: the first difference stands
  // for the rest.
  ASSERT_EQ(p.size(), 1u);
  EXPECT_TRUE(contains(p, "map 03: mapsData.data[1]: the scan reads Tile_1_0 at (1, 0), the file records Tile_2_-1"))
      << p.front();

  // The path leads to the first group, the tiles, and to its second child, which follows the
  // source order.
  json["prefab"]["children"][0]["children"][1]["position"] = {5.0, 0.0, 5.0};  // Tile_2_-1 off the board
  tmpl = load(json);
  ASSERT_TRUE(tmpl);
  p = testsupport::ScanProblems(a, *tmpl, data);
  // One moved tile shows in three ways: the tile is not found, the character on it has nothing to
  // stand on, and the scan's next tile (0, 1) moves up into the lost tile's place in the order.
  EXPECT_TRUE(contains(p, "map 03: tiles: the scan does not find Tile_2_-1 at (2, -1)"));
  EXPECT_TRUE(contains(p, "map 03: characters: the scan does not find red_1 at (2, -1)"));
  EXPECT_TRUE(contains(p, "map 03: mapsData.data[2]: the scan reads Tile_0_1 at (0, 1), the file records Tile_2_-1"));
}

// Random boards grown from (0, 0) and listed in a shuffled order, characters on some tiles: the
// records the level build writes are what the game's scan reads from its template, order
// included, whatever path the scan's walk takes.
TEST(AuthoringScan, RecordsAreWhatTheScanReadsOnRandomBoards) {
  board::Rng rng(20);
  for (int n = 0; n < 200; ++n) {
    board::LevelSource l;
    l.number = n + 1;
    l.budget = 1;
    std::vector<Vector2Int> cells{{0, 0}};
    std::unordered_set<Vector2Int> taken{{0, 0}};
    // At least 2, because a lone tile does not scan as a map.
    const int size = rng.Between(2, 40);
    while (int(cells.size()) < size) {
      // Each new cell borders one already on the board, so the board stays connected and the scan
      // can reach all of it. A cell already taken is dropped and the loop tries again.
      Vector2Int to = cells[size_t(rng.Below(int(cells.size())))] + hex::kNeighbours[rng.Below(6)];
      if (taken.insert(to).second) cells.push_back(to);
    }
    // Shuffles from the back, swapping cell i with one from 0 to i. There are at least two cells,
    // so the unsigned size - 1 cannot wrap round.
    for (size_t i = cells.size() - 1; i > 0; --i) std::swap(cells[i], cells[size_t(rng.Below(int(i) + 1))]);
    int whites = 0;
    for (auto v : cells) {
      // Below(4) gives 0 for about one tile in four, which then becomes a stop; in the same way
      // about one tile in three gets a character.
      l.tiles.push_back({v, rng.Below(4) ? TileType::NormalWhite : TileType::StopRed});
      if (!rng.Below(3)) l.chars.push_back({CharType::White, CharDir(rng.Below(6)), v, "white_" + std::to_string(++whites)});
    }
    // Prints the level with a failure, so that the random board can be rebuilt from its source.
    SCOPED_TRACE(board::FormatLevelSource(l));
    board::BuiltLevels built;
    std::vector<std::string> problems;
    ASSERT_TRUE(board::BuildLevels({l}, built, problems)) << problems.front();
    CombinedDataWrapper data;
    ASSERT_TRUE(board::ParseCombinedData(built.files.back().second, "data", data, problems));
    auto tmpl = engine::PrefabLoader::FromText(built.files.front().second, "random", nullptr);
    ASSERT_TRUE(tmpl);
    auto p = testsupport::ScanProblems(l, *tmpl, data);
    ASSERT_TRUE(p.empty()) << p.front();
  }
}

TEST(AuthoringScan, WriterReportsAFailedWrite) {
  testsupport::ExpectError("Failed to save maps data to");
  engine::ScopedLogCapture log;
  testing_support::TempDir dir;
  // A plain file that holds the folder's name keeps the writer from making the folder, so the save
  // has to fail.
  dir.Write("Resources", "a file where the folder should be");
  // An instance of its own, so the folder set here does not stay behind in the shared one.
  KelTools k;
  k.projectDataFolder = dir.path();
  // Empty maps will do, since the failure lies in the path and not in the content.
  EXPECT_FALSE(k.SaveMapsData({}, {}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to save maps data to "));
}
