// A compact model of one map for the level tool: one move at a time on a quiescent board (no
// motion in flight), with the same walk rules as the game, the effects of a move on the board,
// the two items and the flow's win and defeat tests.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "board/BoardTypes.h"
#include "engine/math.h"

namespace board {

// A character in one byte: bits 0-2 colour (1-4), bits 3-5 facing, bit 6 riding. 0 is "no one".
struct SimChar {
  CharType type = CharType::None;
  CharDir dir = CharDir::UpperRight;
  bool riding = false;

  uint8_t Pack() const { return uint8_t(int(type) | (int(dir) << 3) | (riding ? 0x40 : 0)); }
  static SimChar Unpack(uint8_t b) { return {CharType(b & 7), CharDir((b >> 3) & 7), (b & 0x40) != 0}; }
};

// The fixed part of a map: its tiles, indexed 0..n-1, with a coordinate lookup that is a dense
// grid over the tiles' bounding box when the tiles fill a fair part of it (every real board),
// and a hash otherwise, so memory follows the number of tiles, never the box.
class SimMap {
 public:
  SimMap() = default;
  explicit SimMap(const std::vector<std::pair<engine::Vector2Int, TileType>>& tiles);

  int TileCount() const { return int(coords_.size()); }
  engine::Vector2Int Coord(int i) const { return coords_[size_t(i)]; }
  TileType Kind(int i) const { return kinds_[size_t(i)]; }
  // -1 when there is no tile there.
  int IndexOf(engine::Vector2Int v) const {
    if (!sparse_.empty()) {
      auto it = sparse_.find(v);
      return it == sparse_.end() ? -1 : it->second;
    }
    int64_t cx = int64_t(v.x) - minX_, cy = int64_t(v.y) - minY_;
    if (cx < 0 || cy < 0 || cx >= w_ || cy >= h_) return -1;
    return grid_[size_t(cy * w_ + cx)];
  }

 private:
  std::vector<engine::Vector2Int> coords_;
  std::vector<TileType> kinds_;
  std::vector<int32_t> grid_;
  std::unordered_map<engine::Vector2Int, int> sparse_;
  int64_t minX_ = 0, minY_ = 0, w_ = 0, h_ = 0;
};

struct SimState {
  std::vector<uint8_t> cells;  // per tile: a packed SimChar, 0 when empty
  int rotates = 0;             // items in hand
  int clears = 0;
  int movesLeft = 0;

  int CharCount() const;
  bool OnlyBlue() const;  // true for an empty board too
  bool operator==(const SimState&) const = default;
};

enum class ActionKind : uint8_t { Tap = 0, Rotate = 1, Clear = 2 };
struct Action {
  ActionKind kind = ActionKind::Tap;
  uint16_t tile = 0;
  bool operator==(const Action&) const = default;
};
const char* ActionName(ActionKind k);

// The flow's verdict after a move (ResultState).
enum class Verdict { None = 0, Win = 1, Lose = 2 };

struct SimRules {
  // Only blue characters left with a Clear item in hand is not a loss: the hammer lesson.
  bool clearSavesOnlyBlue = false;
  // The item lessons: only the character on `itemTile` takes an item, and the hammer is offered
  // only once nothing but blue characters is left.
  bool limitItemTile = false;
  engine::Vector2Int itemTile;
  bool clearOnlyWhenOnlyBlue = false;
};

struct StepReport {
  MoveResult walk = MoveResult::None;  // taps only
  engine::Vector2Int end;              // the walk's end coordinate
  bool mounted = false;                // a red took a passenger
  bool turnedYellow = false;           // the bump turned a yellow character
  bool wokeBlue = false;               // the bump turned a blue character white
  Verdict verdict = Verdict::None;
  // The tiles whose byte the action wrote, the acted-on tile among them (a tap writes at most
  // three: its passenger's, its own, and where it stopped or whom it bumped). A caller that
  // keeps track of how states differ looks at these alone.
  uint16_t touched[4] = {};
  uint8_t touchedCount = 0;
  void Touch(size_t tile) { touched[touchedCount++] = uint16_t(tile); }
};

class Simulator {
 public:
  explicit Simulator(SimMap map, SimRules rules = {}) : map_(std::move(map)), rules_(rules) {}

  // A tap moves a visible character that is not blue; items need one in hand, a character, and
  // whatever the rules' lesson limits ask.
  bool IsLegal(const SimState& s, Action a) const;
  // Plays one action. False (state unchanged) when it is not legal.
  bool Apply(SimState& s, Action a, StepReport* report = nullptr) const;
  // The flow's test after a move: empty board wins; budget spent loses; only blue left loses
  // unless the rules let a Clear item in hand save it.
  Verdict Judge(const SimState& s) const;
  // Every legal action, taps first.
  void Actions(const SimState& s, std::vector<Action>& out, bool withItems) const;

  // The board as text: one line per half row, north up; "W5" is a white character facing 5
  // (Upper), "+" a riding red, "*" a stop tile, "." an empty tile.
  std::string Render(const SimState& s) const;
  static std::string Legend();

  const SimMap& map() const { return map_; }

 private:
  SimMap map_;
  SimRules rules_;
};

}  // namespace board
