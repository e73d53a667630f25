// What the help tests ask of the board on screen: a winning line as the hints see it, and a
// wasted move off that line.
#pragma once

#include <optional>
#include <vector>

#include "board/Simulator.h"
#include "board/Solver.h"
#include "gameflow/LiveBoard.h"

namespace testsupport {

struct Planned {
  LiveBoard::Board board;  // with the items the player can reach
  board::Solution line;
};
inline std::optional<Planned> PlanHere() {
  auto b = LiveBoard::Read();
  if (!b) return std::nullopt;
  LiveBoard::LimitToUsableItems(*b);
  Planned p{*b, LiveBoard::PlanLine(*b)};
  return p;
}

// A tap that is not the line's first step and does not end the play at once.
inline std::optional<board::Action> MoveOffLine(const LiveBoard::Board& b, const std::vector<board::Action>& line) {
  board::Simulator sim(b.map, b.rules);
  std::vector<board::Action> acts;
  sim.Actions(b.state, acts, false);
  for (auto a : acts) {
    board::SimState s = b.state;
    board::StepReport r;
    if ((line.empty() || a != line.front()) && sim.Apply(s, a, &r) && r.verdict == board::Verdict::None) return a;
  }
  return std::nullopt;
}

}  // namespace testsupport
