/*
 * Tests the map generator in three ways: the same seed gives the same maps, the maps fit the
 * options and can be won in the moves asked for, and impossible options are named. Small supplies
 * the options that each test starts from and then changes.
 */
#include "board/Generator.h"

#include <gtest/gtest.h>

#include "board/LevelCheck.h"

using namespace board;
using engine::Vector2Int;

namespace {

// A base that the generator can meet: a best win of 6 moves plus 1 of slack, so a map's budget
// comes to 7.
GenerateOptions Small(uint64_t seed) {
  GenerateOptions o;
  o.tiles = 12;
  o.moves = 6;
  o.colours = {CharType::White, CharType::Yellow};
  o.stops = 1;
  o.slack = 1;
  o.count = 3;
  o.seed = seed;
  o.maxRandomWins = 0.9;  // small maps are easy; a tighter cap only makes the test slow
  return o;
}

// Turns each map into its source text, so that whole maps compare as strings and a failure prints
// them readably.
std::vector<std::string> Texts(const std::vector<GeneratedMap>& maps) {
  std::vector<std::string> out;
  for (auto& m : maps) out.push_back(FormatLevelSource(m.level));
  return out;
}

}  // namespace

TEST(Generator, SameSeedSameMapsOtherSeedOtherMaps) {
  auto a = Texts(Generate(Small(42)));
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(Texts(Generate(Small(42))), a);
  EXPECT_NE(Texts(Generate(Small(43))), a);
  EXPECT_NE(a[0], a[1]);
  // A map comes from its own stream: asking for fewer gives the same first ones.
  GenerateOptions one = Small(42);
  one.count = 1;
  EXPECT_EQ(Texts(Generate(one)), std::vector<std::string>{a[0]});
}

// Each map is checked here from scratch, not through the generator's own figures.
TEST(Generator, MapsAreWhatWasAskedForAndProvenSolvable) {
  GenerateOptions o = Small(7);
  o.hasPointer = true;
  o.pointer = {-1, 2};
  for (const GeneratedMap& m : Generate(o)) {
    const LevelSource& l = m.level;
    SCOPED_TRACE(FormatLevelSource(l));
    std::vector<std::string> problems;
    EXPECT_TRUE(ValidateLevelSource(l, problems)) << testing::PrintToString(problems);
    EXPECT_EQ(int(l.tiles.size()), o.tiles);
    int stops = 0, whites = 0, yellows = 0;
    for (auto& t : l.tiles) {
      EXPECT_TRUE(InPlayArea(t.v2)) << t.v2.ToString();
      // The comparison adds 1 for a match and 0 otherwise.
      stops += t.type == TileType::StopRed;
    }
    for (auto& c : l.chars) {
      whites += c.type == CharType::White;
      yellows += c.type == CharType::Yellow;
    }
    EXPECT_EQ(stops, o.stops);
    EXPECT_GT(whites, 0);
    EXPECT_GT(yellows, 0);
    EXPECT_EQ(l.budget, o.moves + o.slack);

    // The optimum is exactly the length asked for: a win in that many moves, none in fewer.
    SimMap map = ToSimMap(l);
    SimState s = ToSimState(l, map);
    Solution best = Solve(map, s);
    ASSERT_TRUE(best.solved);
    EXPECT_EQ(best.moves, o.moves);
    PlayFigures f = FiguresOf(map, s, {}, best.actions);
    // Each move of the best play has to end as a stop, a fall or a bump, so the three counts add
    // up to 6.
    EXPECT_EQ(f.stops + f.falls + f.bumps, o.moves);
    EXPECT_FALSE(WalkOffsWin(map, s));
    EXPECT_LE(m.randomWins, o.maxRandomWins);

    // The pointed-at character starts a best win.
    Simulator sim(map);
    ASSERT_TRUE(sim.Apply(s, {ActionKind::Tap, uint16_t(map.IndexOf(o.pointer))}));
    // Cuts the moves left to 6 - 1 = 5, which takes the slack away: a win within them proves that
    // the tap was the first move of a best win, not of a longer one.
    s.movesLeft = o.moves - 1;
    EXPECT_TRUE(Solve(map, s).solved);
  }
}

TEST(Generator, RefusesOptionsItCannotMeet) {
  struct Case {
    void (*change)(GenerateOptions&);
    const char* problem;
  };
  // Each case breaks one rule of Small: 12 stops on 12 tiles is one too many, and 1 character
  // cannot show two colours.
  const Case cases[] = {
      {[](GenerateOptions& o) { o.tiles = 1; }, "tiles: 1 is not between 2 and"},
      {[](GenerateOptions& o) { o.tiles = PlayAreaSize() + 1; }, "(the area the camera shows)"},
      {[](GenerateOptions& o) { o.colours = {CharType::Blue}; }, "colours: blue alone can never move"},
      {[](GenerateOptions& o) { o.stops = o.tiles; }, "stops: must be from 0 to tiles - 1"},
      {[](GenerateOptions& o) { o.chars = 1; }, "chars: fewer than the colours asked for"},
      {[](GenerateOptions& o) {
         o.hasPointer = true;
         o.pointer = {3, 0};
       },
       "pointer: (3, 0) is outside the play area"},
  };
  // The base has to pass, or a problem found below might not come from the case's change.
  EXPECT_TRUE(GenerateOptionProblems(Small(1)).empty());
  for (const Case& c : cases) {
    GenerateOptions o = Small(1);
    c.change(o);
    auto p = GenerateOptionProblems(o);
    ASSERT_FALSE(p.empty()) << c.problem;
    // Looks for a part of the first message, which leaves limits such as the largest tile count
    // out of the test.
    EXPECT_NE(p[0].find(c.problem), std::string::npos) << p[0];
  }
}
