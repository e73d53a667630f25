// The game and the level tool's simulator agree: random taps (and items) on random small boards,
// played through the whole game with a wait for rest after each, end in the simulator's model.
// And every shipped map is won by autoplay through the pointer path.
#include <cstdlib>
#include <random>

#include "board/Simulator.h"
#include "gameflow/play_fixture.h"

using engine::Vector2Int;
using namespace playtest;

namespace {

constexpr Vector2Int kSteps[6] = {{1, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}};

// A connected board grown from (0,0) within the camera's view (five columns, five rows), a few
// stop tiles, two to five characters (the first of them not blue, so there is a move to make).
std::string RandomLevel(std::mt19937& rng) {
  std::vector<Vector2Int> tiles{{0, 0}};
  int want = 5 + int(rng() % 6);
  while (int(tiles.size()) < want) {
    Vector2Int from = tiles[rng() % tiles.size()];
    Vector2Int next = from + kSteps[rng() % 6];
    if (std::abs(next.x) > 2 || std::abs(next.x + 2 * next.y) > 4) continue;
    if (std::find(tiles.begin(), tiles.end(), next) == tiles.end()) tiles.push_back(next);
  }
  std::string text = "budget 30\n";
  for (auto& t : tiles)
    text += "tile " + std::to_string(t.x) + " " + std::to_string(t.y) + (rng() % 6 == 0 ? " stop" : "") + "\n";
  std::shuffle(tiles.begin(), tiles.end(), rng);
  int chars = 2 + int(rng() % 4);
  static const char* colours[] = {"white", "white", "red", "yellow", "blue"};
  for (int i = 0; i < chars && i < int(tiles.size()); ++i)
    text += std::string("char ") + colours[rng() % (i == 0 ? 4 : 5)] + " " + std::to_string(tiles[size_t(i)].x) + " " +
            std::to_string(tiles[size_t(i)].y) + " " + std::to_string(rng() % 6) + "\n";
  return text;
}

class SimulatorTest : public PlayTest {};

TEST_F(SimulatorTest, RandomPlaysEndInTheSimulatorsModel) {
  std::mt19937 rng(20240601);
  int moves = 0, items = 0, results = 0;
  for (int round = 0; round < 30; ++round) {
    std::string level = RandomLevel(rng);
    SCOPED_TRACE(level);
    LoadLevel(level);
    for (GameItemType t : {GameItemType::Rotate, GameItemType::Clear}) gm().itemProxy->GetItemByType(t)->SetItemCount(3);
    auto start = PlayDriver::CurrentBoard();
    ASSERT_TRUE(start);
    board::Simulator sim(start->map, start->rules);
    board::SimState s = start->state;

    for (int step = 0; step < 10 && sim.Judge(s) == board::Verdict::None; ++step) {
      std::vector<int> occupied;
      for (int i = 0; i < int(s.cells.size()); ++i)
        if (s.cells[size_t(i)]) occupied.push_back(i);
      int tile = occupied[rng() % occupied.size()];
      Vector2Int v = start->map.Coord(tile);
      board::Action a{board::ActionKind::Tap, uint16_t(tile)};
      if (rng() % 5 == 0) a.kind = rng() % 2 ? board::ActionKind::Rotate : board::ActionKind::Clear;
      if ((a.kind == board::ActionKind::Rotate && s.rotates == 0) || (a.kind == board::ActionKind::Clear && s.clears == 0))
        a.kind = board::ActionKind::Tap;
      SCOPED_TRACE(std::string(board::ActionName(a.kind)) + " " + v.ToString() + "\n" + sim.Render(s));

      bool legal = sim.Apply(s, a);
      if (a.kind != board::ActionKind::Tap) {
        ASSERT_TRUE(gm().itemProxy->TrySelectItem(a.kind == board::ActionKind::Rotate ? GameItemType::Rotate
                                                                                       : GameItemType::Clear));
        game->RunFrames(1);
        ++items;
      } else {
        moves += legal;
      }
      Tap(v);
      ASSERT_TRUE(driver.WaitIdle());
      auto now = PlayDriver::CurrentBoard();
      ASSERT_TRUE(now);
      ASSERT_EQ(sim.Render(now->state), sim.Render(s));
      ASSERT_EQ(now->state.movesLeft, s.movesLeft);
      ASSERT_EQ(now->state.rotates, s.rotates);
      ASSERT_EQ(now->state.clears, s.clears);
    }
    board::Verdict v = sim.Judge(s);
    results += v != board::Verdict::None;
    EXPECT_EQ(gm().gameStatus == GameStatus::Win, v == board::Verdict::Win);
    EXPECT_EQ(gm().isResultGames, v != board::Verdict::None);
  }
  // The rounds did exercise the rules.
  EXPECT_GT(moves, 50);
  EXPECT_GT(items, 10);
  EXPECT_GT(results, 5);
}

TEST_F(SimulatorTest, AutoplayWinsEveryShippedMap) {
  int maps = gm().MaxLevelCount;
  ASSERT_GE(maps, 1);
  auto report = driver.Autoplay(maps);
  EXPECT_EQ(report.won, maps) << report.failure;
  EXPECT_EQ(gm().level_Total, maps + 1);
}

}  // namespace
