#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "board/LevelSource.h"
#include "boardscene/MoveRules.h"
#include "board/Simulator.h"
#include "board/Solver.h"
#include "engine/fixtures/temp_dir.h"
#include "engine/log.h"

using namespace board;
using engine::Vector2Int;

namespace {

LevelSource Parse(const std::string& text) {
  LevelSource l;
  std::vector<std::string> problems;
  EXPECT_TRUE(ParseLevelSource(text, "test", l, problems));
  ValidateLevelSource(l, problems);
  // The solver takes an empty board too, which no map file may hold.
  std::erase_if(problems, [](const std::string& p) { return p.find("needs at least one character") != std::string::npos; });
  for (auto& p : problems) ADD_FAILURE() << p;
  return l;
}

struct Play {
  LevelSource level;
  SimMap map;
  Simulator sim;
  SimState state;
  explicit Play(const std::string& text, int rotates = 0, int clears = 0, SimRules rules = {})
      : level(Parse(text)), map(ToSimMap(level)), sim(map, rules), state(ToSimState(level, map, rotates, clears)) {}
  StepReport Do(ActionKind k, Vector2Int at) {
    StepReport r;
    EXPECT_TRUE(sim.Apply(state, {k, uint16_t(map.IndexOf(at))}, &r)) << ActionName(k) << " " << at.ToString();
    return r;
  }
  SimChar At(Vector2Int v) const { return SimChar::Unpack(state.cells[size_t(map.IndexOf(v))]); }
  Solution Solve(bool items) {
    SolveOptions o;
    o.items = items;
    return board::Solve(map, state, o);
  }
};

// Yellow Y on (0, 1) faces down into W; W faces up into Y; V on (-1, 1) faces down-right into
// W. Only W can turn Y; Y needs two bumps before it faces off the board, W leaves after Y, V
// after W: five moves, and nothing shorter.
const char* kYellowTwice = R"(
budget 9
tile 0 0
tile 0 1
tile -1 1
char white 0 0 Upper
char yellow 0 1 Down
char white -1 1 DownRight
)";

// The same puzzle at the end of a board of more than 256 tiles: a line of tiles runs off
// down-right from (0, 0), where the last white walks off anyway, so the answers stay, but the
// characters' tiles need more than a byte to write down.
std::string YellowTwiceOnABigBoard(int extra = 300) {
  std::string text = "budget 9\n";
  for (int x = 1; x <= extra; ++x) text += "tile " + std::to_string(x) + " " + std::to_string(-x) + "\n";
  return text + std::string(kYellowTwice).substr(std::string(kYellowTwice).find("tile"));
}

}  // namespace

TEST(Simulator, BumpsTurnYellowClockwiseAndBlueWhiteAfterTheMove) {
  Play p(R"(
budget 9
tile 0 0
tile 0 1
tile 1 0
char white 0 0 Upper
char yellow 0 1 Upper
char red 1 0 DownLeft
)");
  auto r = p.Do(ActionKind::Tap, {0, 0});
  EXPECT_EQ(r.walk, MoveResult::Hit_Normal);
  EXPECT_EQ(p.At({0, 1}).dir, CharDir::UpperRight);
  EXPECT_EQ(p.At({0, 0}).type, CharType::White);  // the walker stays
  EXPECT_EQ(p.state.movesLeft, 8);
  for (int i = 0; i < 5; ++i) p.Do(ActionKind::Tap, {0, 0});
  EXPECT_EQ(p.At({0, 1}).dir, CharDir::Upper);  // six bumps: full circle

  Play b(R"(
budget 3
tile 0 0
tile 0 1
char white 0 0 Upper
char blue 0 1 Down
)");
  EXPECT_FALSE(b.sim.IsLegal(b.state, {ActionKind::Tap, uint16_t(b.map.IndexOf({0, 1}))}));
  r = b.Do(ActionKind::Tap, {0, 0});
  EXPECT_EQ(r.verdict, Verdict::None);
  EXPECT_EQ(b.At({0, 1}).type, CharType::White);
  b.Do(ActionKind::Tap, {0, 0});
  EXPECT_EQ(b.At({0, 1}).type, CharType::White);  // a second bump changes nothing more
  r = b.Do(ActionKind::Tap, {0, 1});              // now it walks: into W, a bump
  EXPECT_EQ(r.walk, MoveResult::Hit_Normal);
  EXPECT_EQ(r.verdict, Verdict::Lose);            // budget spent, characters left
}

TEST(Simulator, RedMountsAndRides) {
  // Mount and stop on X's stop tile, then a plain walk off the board.
  Play p(R"(
budget 4
tile 0 0
tile 0 1 stop
tile 0 2
tile 1 1
char red 0 0 Upper
char white 0 1 Down
char yellow 1 1 DownRight
)");
  auto r = p.Do(ActionKind::Tap, {0, 0});
  EXPECT_EQ(r.walk, MoveResult::MoveStop);
  EXPECT_TRUE(r.mounted);
  EXPECT_EQ(p.state.CharCount(), 2);
  EXPECT_TRUE(p.At({0, 1}).riding);
  EXPECT_EQ(p.At({0, 1}).type, CharType::Red);
  p.state.cells[size_t(p.map.IndexOf({0, 1}))] = SimChar{CharType::Red, CharDir::UpperRight, true}.Pack();
  r = p.Do(ActionKind::Tap, {0, 1});  // riding: a bump on the yellow, not a second mount
  EXPECT_EQ(r.walk, MoveResult::Hit_Normal);
  EXPECT_FALSE(r.mounted);
  EXPECT_EQ(p.At({1, 1}).dir, CharDir::Down);

  // Mount and bump: the red keeps its tile, riding; the passenger's tile is free.
  Play q(R"(
budget 4
tile 0 0
tile 0 1
tile 0 2
char red 0 0 Upper
char white 0 1 DownLeft
char yellow 0 2 Upper
)");
  r = q.Do(ActionKind::Tap, {0, 0});
  EXPECT_EQ(r.walk, MoveResult::Hit_Normal);
  EXPECT_TRUE(r.mounted);
  EXPECT_TRUE(q.At({0, 0}).riding);
  EXPECT_EQ(q.state.cells[size_t(q.map.IndexOf({0, 1}))], 0);
  EXPECT_EQ(q.At({0, 2}).dir, CharDir::UpperRight);
}

TEST(Simulator, ItemsAndDefeatRules) {
  const char* blues = R"(
budget 3
tile 0 0
tile 0 1
tile 0 2
char white 0 0 Down
char blue 0 2 Upper
)";
  // The last non-blue leaves: only blue is left.
  struct Case {
    int clears;
    bool rescue;
    Verdict want;
  };
  for (Case c : {Case{0, false, Verdict::Lose}, Case{1, false, Verdict::Lose}, Case{1, true, Verdict::None}}) {
    SimRules rules;
    rules.clearSavesOnlyBlue = c.rescue;
    Play p(blues, 0, c.clears, rules);
    EXPECT_EQ(p.Do(ActionKind::Tap, {0, 0}).verdict, c.want) << c.clears << c.rescue;
  }
  SimRules rescue;
  rescue.clearSavesOnlyBlue = true;
  Play p(blues, 1, 1, rescue);
  p.Do(ActionKind::Tap, {0, 0});
  p.Do(ActionKind::Rotate, {0, 2});
  EXPECT_EQ(p.At({0, 2}).dir, CharDir::Down);
  EXPECT_EQ(p.state.movesLeft, 2);  // items cost no move
  EXPECT_FALSE(p.sim.IsLegal(p.state, {ActionKind::Rotate, uint16_t(p.map.IndexOf({0, 2}))}));
  EXPECT_EQ(p.Do(ActionKind::Clear, {0, 2}).verdict, Verdict::Win);
  EXPECT_EQ(p.state.clears, 0);

  // A lesson: only its tile takes an item, and the hammer waits until only blue is left.
  Play l(blues, 1, 1,
         SimRules{.clearSavesOnlyBlue = true, .limitItemTile = true, .itemTile = {0, 2}, .clearOnlyWhenOnlyBlue = true});
  auto legal = [&](ActionKind k, Vector2Int at) { return l.sim.IsLegal(l.state, {k, uint16_t(l.map.IndexOf(at))}); };
  EXPECT_FALSE(legal(ActionKind::Rotate, {0, 0}));
  EXPECT_TRUE(legal(ActionKind::Rotate, {0, 2}));
  EXPECT_FALSE(legal(ActionKind::Clear, {0, 2}));
  std::vector<Action> actions;
  l.sim.Actions(l.state, actions, true);
  EXPECT_EQ(actions.size(), 2u);  // the white's tap and the turn on (0, 2)
  EXPECT_EQ(l.Do(ActionKind::Tap, {0, 0}).verdict, Verdict::None);
  EXPECT_TRUE(legal(ActionKind::Clear, {0, 2}));
  EXPECT_EQ(l.Do(ActionKind::Clear, {0, 2}).verdict, Verdict::Win);
}

TEST(Solver, KnownOptima) {
  struct Case {
    const char* what;
    const char* level;
    bool items;
    int moves;
  };
  const std::string big = YellowTwiceOnABigBoard();
  const Case cases[] = {
      {"a yellow bumped twice", kYellowTwice, false, 5},
      {"a yellow bumped twice on a board of 303 tiles", big.c_str(), false, 5},
      {"a yellow bumped twice on a board of 303 tiles, with items", big.c_str(), true, 2},
      {"a yellow bumped twice, with items", kYellowTwice, true, 2},
      {"a red that must carry its passenger off", R"(
budget 3
tile 0 0
tile 0 1
char red 0 0 Upper
char white 0 1 Down
)", false, 1},
      {"a red riding from a stop tile", R"(
budget 3
tile 0 0
tile 0 1 stop
char red 0 0 Upper
char white 0 1 Down
)", false, 2},
      {"a blue turned white first", R"(
budget 3
tile 0 0
tile 0 1
char white 0 0 Upper
char blue 0 1 Upper
)", false, 3},
      {"an empty board", "budget 1\ntile 0 0\ntile 0 1\n", false, 0},
  };
  for (const Case& c : cases)
    for (bool deepen : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (deepen ? ", deepening" : ""));
      Play p(c.level, c.items ? 1 : 0, c.items ? 1 : 0);
      SolveOptions o;
      o.items = c.items;
      o.deepen = deepen;
      Solution s = Solve(p.map, p.state, o);
      ASSERT_TRUE(s.solved);
      EXPECT_EQ(s.moves, c.moves);
      EXPECT_GT(s.states, 0u);
      // The sequence plays to a win, and a turn comes right before its character's tap.
      Verdict last = s.actions.empty() ? Verdict::Win : Verdict::None;
      for (size_t i = 0; i < s.actions.size(); ++i) {
        const Action a = s.actions[i];
        if (a.kind == ActionKind::Rotate) {
          ASSERT_LT(i + 1, s.actions.size());
          EXPECT_EQ(s.actions[i + 1], (Action{ActionKind::Tap, a.tile}));
        }
        StepReport r;
        ASSERT_TRUE(p.sim.Apply(p.state, a, &r));
        last = r.verdict;
      }
      EXPECT_EQ(last, Verdict::Win);
    }
  // Two whites face each other: one must be turned, and the turn comes with its tap.
  Play facing("budget 3\ntile 0 0\ntile 0 1\nchar white 0 0 Upper\nchar white 0 1 Down\n", 1, 0);
  Solution t = facing.Solve(true);
  ASSERT_TRUE(t.solved);
  EXPECT_EQ(t.moves, 2);
  ASSERT_EQ(t.actions.size(), 3u);
  EXPECT_EQ(t.actions[0].kind, ActionKind::Rotate);
  EXPECT_EQ(t.actions[1], (Action{ActionKind::Tap, t.actions[0].tile}));
}

// Small boards are keyed whole, big ones by their characters: the same puzzle on boards from 3
// to 303 tiles, across that line and the padding of whole-board keys, explores the same states
// and finds the same line.
TEST(Solver, KeyFormsExploreTheSameStates) {
  for (bool items : {false, true}) {
    std::vector<Vector2Int> line0;
    size_t states0 = 0;
    for (int extra : {0, 5, 59, 61, 62, 63, 300}) {
      SCOPED_TRACE(std::to_string(3 + extra) + " tiles" + (items ? ", with items" : ""));
      Play p(YellowTwiceOnABigBoard(extra).c_str(), items ? 1 : 0, items ? 1 : 0);
      SolveOptions o;
      o.items = items;
      Solution s = Solve(p.map, p.state, o);
      ASSERT_TRUE(s.solved);
      std::vector<Vector2Int> line;
      for (const Action& a : s.actions) line.push_back(p.map.Coord(a.tile) + Vector2Int{int(a.kind) * 1000, 0});
      if (extra == 0) {
        line0 = line;
        states0 = s.states;
      }
      EXPECT_EQ(line, line0);
      EXPECT_EQ(s.states, states0);
    }
  }
  // Shipped maps with every colour, stop tiles and items, searched as they are and with 300
  // tiles far off that no walk reaches, where each state is keyed by its changes from the start
  // (made from its parent's changes and the tiles a move wrote; debug builds check each such
  // key against one made from the whole board).
  for (const char* name : {"36.txt", "38.txt", "40.txt"})
    for (bool items : {false, true}) {
      SCOPED_TRACE(std::string(name) + (items ? ", with items" : ""));
      Play small(testing_support::ReadAll(std::filesystem::path(HEXODUS_SOURCE_DIR) / "levels" / name),
                 items ? 1 : 0, items ? 1 : 0);
      LevelSource padded = small.level;  // no map file may hold tiles off the board's own
      for (int x = 0; x < 300; ++x) padded.tiles.push_back({{500 + x, 500}, TileType::NormalWhite});
      SimMap bigMap = ToSimMap(padded);
      SimState bigStart = ToSimState(padded, bigMap, items ? 1 : 0, items ? 1 : 0);
      ASSERT_GT(bigMap.TileCount(), 256);
      SolveOptions o;
      o.items = items;
      o.stateLimit = 20'000;
      Solution a = Solve(small.map, small.state, o), b = Solve(bigMap, bigStart, o);
      EXPECT_GT(a.states, 1000u);
      EXPECT_EQ(a.solved, b.solved);
      EXPECT_EQ(a.states, b.states);
      ASSERT_EQ(a.actions.size(), b.actions.size());
      for (size_t i = 0; i < a.actions.size(); ++i) {
        EXPECT_EQ(a.actions[i].kind, b.actions[i].kind);
        EXPECT_EQ(small.map.Coord(a.actions[i].tile), bigMap.Coord(b.actions[i].tile));
      }
    }
  // A board without a tile (what a broken level file reads as) is keyed too: won at once.
  Solution none = Solve(SimMap{}, SimState{});
  EXPECT_TRUE(none.solved);
  EXPECT_EQ(none.moves, 0);
}

TEST(Solver, BudgetAndOnlyBlueDeadEnds) {
  Play tight(kYellowTwice);
  tight.state.movesLeft = 4;
  Solution s = tight.Solve(false);
  EXPECT_FALSE(s.solved);
  EXPECT_FALSE(s.gaveUp);
  // A blue nobody can reach: only the hammer takes it. Once the white has left, only blue is
  // left, which loses unless the rules let the hammer save it; so the hammer must come first.
  const char* stuck = "budget 2\ntile 0 0\ntile 0 1\ntile 1 1\nchar white 0 0 Down\nchar blue 1 1 Upper\n";
  Play p(stuck, 0, 1);
  EXPECT_FALSE(p.Solve(false).solved);
  Solution first = p.Solve(true);
  ASSERT_TRUE(first.solved);
  EXPECT_EQ(first.moves, 1);
  ASSERT_EQ(first.actions.size(), 2u);
  EXPECT_EQ(first.actions[0].kind, ActionKind::Clear);
  Play lesson(stuck, 0, 1);
  SolveOptions o;
  o.items = true;
  o.rules.clearSavesOnlyBlue = true;
  lesson.state.cells[size_t(lesson.map.IndexOf({0, 0}))] = 0;  // the white has gone
  lesson.state.movesLeft = 1;
  Solution l = Solve(lesson.map, lesson.state, o);
  ASSERT_TRUE(l.solved);
  EXPECT_EQ(l.moves, 0);
  EXPECT_EQ(l.itemUses, 1);
}

// The tile index follows the number of tiles, not their bounding box: tiles at the far corners
// of the coordinate range index like any others, and a 20000-tile board gives up at the state
// limit instead of running on.
TEST(Solver, FarApartAndHugeBoardsStayWithinTheirLimits) {
  const std::vector<std::pair<Vector2Int, TileType>> far{
      {{0, 0}, TileType::NormalWhite}, {{-1000, -1000}, TileType::NormalWhite}, {{1000, 1000}, TileType::StopRed}};
  SimMap sparse(far);
  ASSERT_EQ(sparse.TileCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sparse.IndexOf(far[size_t(i)].first), i);
  EXPECT_EQ(sparse.IndexOf({999, 1000}), -1);
  EXPECT_EQ(sparse.Kind(2), TileType::StopRed);

  std::string text = "budget 30\n";
  for (int n = 0; n < 20000; ++n) text += "tile " + std::to_string(n % 142) + " " + std::to_string(n / 142) + "\n";
  for (int i = 0; i < 10; ++i) text += "char white " + std::to_string(i * 3) + " 5 Upper\n";
  Play huge(text.c_str());
  SolveOptions o;
  o.stateLimit = 1000;
  Solution s = Solve(huge.map, huge.state, o);
  EXPECT_TRUE(s.gaveUp);
  EXPECT_LE(s.states, 1100u);

  // Told to stop, a search that could run to its limit ends at once, given up, with or without
  // deepening.
  std::atomic<bool> stop{true};
  for (bool deepen : {false, true}) {
    SolveOptions told;
    told.stop = &stop;
    told.deepen = deepen;
    Solution cut = Solve(huge.map, huge.state, told);
    EXPECT_TRUE(cut.gaveUp);
    EXPECT_FALSE(cut.solved);
    EXPECT_LE(cut.states, 600u);
  }
}

// The simulator and the game's model answer every tap alike on random boards.
TEST(Simulator, AgreesWithTheModelsWalk) {
  struct Rides : RideQuery {
    std::set<const CharInfo*> carrying;
    bool CarriesPassenger(const CharInfo& c) const override { return carrying.count(&c) != 0; }
  };
  std::mt19937 rng(11);
  int walks = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::pair<Vector2Int, TileType>> tiles;
    CoordMap<std::string> rawTiles, rawChars;
    for (int x = -3; x <= 3; ++x)
      for (int y = -3; y <= 3; ++y)
        if (rng() % 3) {
          tiles.push_back({{x, y}, rng() % 4 ? TileType::NormalWhite : TileType::StopRed});
          rawTiles[{x, y}] = "t";
          if (rng() % 3 == 0) rawChars[{x, y}] = "c";
        }
    SimMap map(tiles);
    Simulator sim(map);
    SimState s;
    s.cells.assign(size_t(map.TileCount()), 0);
    s.movesLeft = 99;
    LevelInfo level(1, rawTiles, rawChars);
    Rides rides;
    for (auto& [v, t] : tiles) level.TryGetTile(v, {0, 0})->tileType = t;
    for (auto& [v, c] : level.charData) {
      SimChar sc{CharType(1 + rng() % 4), CharDir(rng() % 6), false};
      if (sc.type == CharType::Red && rng() % 2) sc.riding = true;
      c->charType = sc.type;
      c->charDir = sc.dir;
      if (sc.riding) rides.carrying.insert(c.get());
      s.cells[size_t(map.IndexOf(v))] = sc.Pack();
    }
    for (auto& [v, c] : level.charData) {
      if (c->charType == CharType::Blue) continue;
      MoveObjs objs;
      std::shared_ptr<CharInfo> ride = rides.carrying.count(c.get()) ? c : nullptr;
      bool wasRiding = bool(ride);
      MoveResult want = c->charType == CharType::Red
                            ? MoveRules::CheckPathRed(level, v, c->charDir, objs, ride, rides)
                            : MoveRules::CheckPath(level, v, c->charDir, objs);
      SimState t = s;
      StepReport r;
      ASSERT_TRUE(sim.Apply(t, {ActionKind::Tap, uint16_t(map.IndexOf(v))}, &r));
      EXPECT_EQ(r.walk, want);
      EXPECT_EQ(r.end, objs.tile);
      EXPECT_EQ(r.mounted, !wasRiding && ride != nullptr);
      ++walks;
    }
  }
  EXPECT_GT(walks, 500);
}
