// Keeps the characters of a shown level moving for frame benchmarks: whenever the board rests
// it taps the first character that can walk, and it shows the level afresh after a few taps
// (or its end), so the board stays about as full as it starts. `Step` runs before a tick and
// says whether characters were moving then (only those frames are counted).
#pragma once

#include "board/BoardTypes.h"
#include "board/Simulator.h"
#include "engine/input.h"
#include "gameflow/GameMgr.h"
#include "driver/PlayDriver.h"

class MovingBoard {
 public:
  MovingBoard(PlayDriver& driver, int map) : driver_(driver), map_(map) { Show(); }

  bool Step() {
    if (!PlayDriver::BoardIdle()) return true;
    auto& gm = GameMgr::Instance();
    if (taps_ >= kTapsPerShow || gm.isResultGames) {
      Show();
      return false;
    }
    auto board = PlayDriver::CurrentBoard();
    if (!board) return false;
    const auto& cells = board->state.cells;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (!cells[i] || board::SimChar::Unpack(cells[i]).type == CharType::Blue) continue;
      if (auto p = PlayDriver::CharScreenPoint(board->map.Coord(int(i)))) {
        auto& input = engine::Input::Current();
        input.PointerDown(*p);
        input.PointerUp(*p);
        ++taps_;
        return false;
      }
    }
    Show();  // nothing left that walks
    return false;
  }

 private:
  static constexpr int kTapsPerShow = 4;
  void Show() {
    auto& gm = GameMgr::Instance();
    gm.level_Map = map_;
    gm.level_Total = map_;
    gm.LoadLevel();
    driver_.WaitForPlay();
    taps_ = 0;
  }
  PlayDriver& driver_;
  int map_;
  int taps_ = 0;
};
