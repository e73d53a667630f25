// Shortest winning sequence for a map: breadth-first over moves (item uses cost no move), with
// a lower bound on the moves still needed that cuts states which cannot finish in the budget.
// A Rotate in a solution always comes right before the tap of the character it turns.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "board/Simulator.h"

namespace board {

struct SolveOptions {
  SimRules rules;
  bool items = false;                 // use the Rotate and Clear items in the start state
  size_t stateLimit = 20'000'000;     // give up beyond this many distinct states
  // Search within 1, 2, 3 ... moves up to the budget, each time afresh: the same answer, and
  // far fewer states when the best win is well inside the budget (as with items), since each
  // search cuts every state that cannot finish within its own bound.
  bool deepen = false;
  // Called about every million states with (states so far, moves of the layer in work).
  std::function<void(size_t, int)> progress;
  // When set (from any thread), the search ends soon after, unsolved and given up: a search
  // ahead whose board is no longer the one on screen.
  const std::atomic<bool>* stop = nullptr;
};

struct Solution {
  bool solved = false;
  bool gaveUp = false;   // the state limit was reached first
  int moves = 0;         // taps that spend the budget
  int itemUses = 0;
  std::vector<Action> actions;
  size_t states = 0;     // distinct states explored
};

// `start.movesLeft` is the budget the search stays within.
Solution Solve(const SimMap& map, const SimState& start, const SolveOptions& options = {});

// Moves still needed from `s`, never more than the truth: each move takes at most one
// character off the board, except a red's first mount ending in a fall (two); each Clear in
// hand takes one for free.
int MovesLowerBound(const SimState& s);

}  // namespace board
