// The one mapping between the board on screen (the level view's controllers and models) and the
// level tool's rules state, both ways. Autoplay reads it to plan, hints read it to search from
// the board as it stands, and undo takes a fuller copy of it at rest and puts it back.
#pragma once

#include <optional>
#include <vector>

#include "board/BoardTypes.h"
#include "board/Simulator.h"
#include "board/Solver.h"
#include "engine/math.h"

namespace LiveBoard {

// The board on screen as the simulator sees it.
struct Board {
  board::SimMap map;
  board::SimState state;
  board::SimRules rules;
};
std::optional<Board> Read();

// No character moving or locked, no motion or flash of the board playing, taps allowed, no
// loss waiting to be shown.
bool AtRest();

// Keeps only the items the player can reach: those whose button the main screen shows (the
// hammer lesson reveals its button when it begins), or both when there is no main screen.
void LimitToUsableItems(Board& b);

// The shortest winning line from `b` that spares items: without items first, then with them.
// `stop` ends the searches early when it is set (see SolveOptions).
board::Solution PlanLine(const Board& b, size_t stateLimit = board::SolveOptions{}.stateLimit,
                         const std::atomic<bool>* stop = nullptr);

// Everything undo needs to put a board at rest back: per controller (in the level view's
// order) where it stands and how, and the play's counters.
struct Snapshot {
  struct Char {
    engine::Vector2Int v2;
    CharType type = CharType::None;
    CharDir dir = CharDir::UpperRight;
    CharStatus status = CharStatus::Idle;
    bool canClick = true;
    int passenger = -1;  // a red's confirmed rider, by controller index
  };
  int map = 0;
  std::vector<Char> chars;
  int leftMoves = 0;
  int moveCount = 0;
  int rotates = 0;
  int clears = 0;
};
std::optional<Snapshot> Capture();
// Rebuilds the shown level from its template and puts every character where the snapshot has
// it; the moves and counts come back too (items: what was spent since, see the caller).
bool Restore(const Snapshot& s);

}  // namespace LiveBoard
