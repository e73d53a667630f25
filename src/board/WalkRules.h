// How a walk ends, over any board. The game runs it on its board model (MoveRules.h) and the
// simulator on its compact state, so both answer every tap the same way.
//
// A board type B offers:
//   using Occ = ...;                     a handle to a character; Occ{} (false) means none
//   bool Probe(Vector2Int at, TileType& type, Occ& who) const;
//                                        false when there is no tile at `at`; otherwise the
//                                        tile kind and its visible character (none when the
//                                        tile is empty or its character has left the board)
//   bool IsRed(const Occ& who) const;
//   bool CarriesPassenger(const Occ& red) const;   asked of red characters only
#pragma once

#include "board/BoardTypes.h"
#include "engine/math.h"

namespace board {

template <class Occ>
struct WalkEnd {
  MoveResult result = MoveResult::None;
  // Fall: first coordinate without a tile. Hit_Normal: where the walker stands when it meets
  // `target`. MoveStop: the stop tile.
  engine::Vector2Int tile;
  Occ target{};
};

// The plain walk: straight on until the edge (Fall), a character (Hit_Normal, the tile before
// it) or an empty stop tile (MoveStop). The starting tile's kind is never looked at.
template <class B>
WalkEnd<typename B::Occ> BaseWalk(const B& board, engine::Vector2Int from, engine::Vector2Int step) {
  using Occ = typename B::Occ;
  if (step == engine::Vector2Int{0, 0}) return {};  // no direction: no walk
  engine::Vector2Int cur = from;
  for (;;) {
    engine::Vector2Int next = cur + step;
    TileType type = TileType::None;
    Occ who{};
    if (!board.Probe(next, type, who)) return {MoveResult::Fall, next, Occ{}};
    if (who) return {MoveResult::Hit_Normal, cur, who};
    if (type == TileType::StopRed) return {MoveResult::MoveStop, next, Occ{}};
    cur = next;
  }
}

// The red walk: a red walker without a passenger takes the first character it meets (unless
// that one is a red that already carries one) and walks on through its tile; the next
// character it meets is a bump. A non-red passenger on a stop tile ends the walk there.
// `passenger` holds the walker's passenger on entry (set: the plain walk applies) and the
// provisional passenger on return.
template <class B>
WalkEnd<typename B::Occ> RedWalk(const B& board, engine::Vector2Int from, engine::Vector2Int step,
                                 typename B::Occ& passenger) {
  using Occ = typename B::Occ;
  if (step == engine::Vector2Int{0, 0}) return {};
  engine::Vector2Int cur = from;
  for (;;) {
    engine::Vector2Int next = cur + step;
    TileType type = TileType::None;
    Occ who{};
    if (!board.Probe(next, type, who)) return {MoveResult::Fall, next, Occ{}};
    if (who) {
      if (passenger) return {MoveResult::Hit_Normal, cur, who};
      bool red = board.IsRed(who);
      if (red && board.CarriesPassenger(who)) return {MoveResult::Hit_Normal, cur, who};
      passenger = who;
      if (!red && type == TileType::StopRed) return {MoveResult::MoveStop, next, Occ{}};
    } else if (type == TileType::StopRed) {
      return {MoveResult::MoveStop, next, Occ{}};
    }
    cur = next;
  }
}

}  // namespace board
