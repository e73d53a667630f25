#include "board/Simulator.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "board/Hex.h"
#include "board/WalkRules.h"

using engine::Vector2Int;

namespace board {

SimMap::SimMap(const std::vector<std::pair<Vector2Int, TileType>>& tiles) {
  if (tiles.empty()) return;
  int64_t maxX = INT64_MIN, maxY = INT64_MIN;
  minX_ = INT64_MAX;
  minY_ = INT64_MAX;
  for (auto& [v, k] : tiles) {
    minX_ = std::min<int64_t>(minX_, v.x);
    minY_ = std::min<int64_t>(minY_, v.y);
    maxX = std::max<int64_t>(maxX, v.x);
    maxY = std::max<int64_t>(maxY, v.y);
  }
  // 64-bit: (INT_MIN, INT_MAX) apart is no overflow.
  w_ = maxX - minX_ + 1;
  h_ = maxY - minY_ + 1;
  // A grid costs 4 bytes a cell, a hash entry some 40; past that ratio the hash is the smaller.
  const bool dense = double(w_) * double(h_) <= 10.0 * double(tiles.size()) + 4096.0;
  if (dense) grid_.assign(size_t(w_ * h_), -1);
  for (auto& [v, k] : tiles) {
    int32_t* slot = nullptr;
    if (dense) {
      slot = &grid_[size_t((v.y - minY_) * w_ + (v.x - minX_))];
    } else {
      auto [it, fresh] = sparse_.emplace(v, -1);
      slot = &it->second;
    }
    if (*slot >= 0) {  // a repeated coordinate: the later kind wins, as in the level file
      kinds_[size_t(*slot)] = k;
      continue;
    }
    *slot = int32_t(coords_.size());
    coords_.push_back(v);
    kinds_.push_back(k);
  }
}

// The solver calls these on every state: plain loops over the bytes.
int SimState::CharCount() const {
  int n = 0;
  const uint8_t* c = cells.data();
  for (size_t i = 0, e = cells.size(); i < e; ++i) n += c[i] != 0;
  return n;
}

bool SimState::OnlyBlue() const {
  const uint8_t* c = cells.data();
  for (size_t i = 0, e = cells.size(); i < e; ++i)
    if (c[i] && (c[i] & 7) != uint8_t(CharType::Blue)) return false;
  return true;
}

const char* ActionName(ActionKind k) {
  switch (k) {
    case ActionKind::Tap: return "tap";
    case ActionKind::Rotate: return "rotate";
    case ActionKind::Clear: return "clear";
  }
  return "?";
}

namespace {

struct Occ {
  int tile = -1;
  explicit operator bool() const { return tile >= 0; }
};

// The simulator's state as the walk sees it.
struct SimBoard {
  using Occ = board::Occ;
  const SimMap& map;
  const std::vector<uint8_t>& cells;

  bool Probe(Vector2Int at, TileType& type, Occ& who) const {
    int i = map.IndexOf(at);
    if (i < 0) return false;
    type = map.Kind(i);
    if (cells[size_t(i)]) who.tile = i;
    return true;
  }
  bool IsRed(const Occ& who) const { return SimChar::Unpack(cells[size_t(who.tile)]).type == CharType::Red; }
  bool CarriesPassenger(const Occ& red) const { return SimChar::Unpack(cells[size_t(red.tile)]).riding; }
};

}  // namespace

bool Simulator::IsLegal(const SimState& s, Action a) const {
  if (a.tile >= s.cells.size() || !s.cells[a.tile]) return false;
  if (a.kind == ActionKind::Tap) return SimChar::Unpack(s.cells[a.tile]).type != CharType::Blue;
  if (rules_.limitItemTile && map_.Coord(a.tile) != rules_.itemTile) return false;
  if (a.kind == ActionKind::Rotate) return s.rotates > 0;
  if (a.kind == ActionKind::Clear) return s.clears > 0 && (!rules_.clearOnlyWhenOnlyBlue || s.OnlyBlue());
  return false;
}

namespace {
// Whether no one is left: a word at a time, ending at the first character (the solver judges
// every state it makes, and nearly all are far from empty).
bool Empty(const std::vector<uint8_t>& cells) {
  const uint8_t* c = cells.data();
  const size_t n = cells.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, c + i, 8);
    if (w) return false;
  }
  for (; i < n; ++i)
    if (c[i]) return false;
  return true;
}
}  // namespace

Verdict Simulator::Judge(const SimState& s) const {
  if (Empty(s.cells)) return Verdict::Win;
  if (s.movesLeft <= 0) return Verdict::Lose;
  if (!s.OnlyBlue()) return Verdict::None;
  if (s.clears != 0 && rules_.clearSavesOnlyBlue) return Verdict::None;
  return Verdict::Lose;
}

bool Simulator::Apply(SimState& s, Action a, StepReport* report) const {
  if (!IsLegal(s, a)) return false;
  StepReport local;
  StepReport& r = report ? *report : local;
  r = {};
  const size_t i = a.tile;

  if (a.kind == ActionKind::Rotate) {
    SimChar c = SimChar::Unpack(s.cells[i]);
    c.dir = hex::Opposite(c.dir);
    s.cells[i] = c.Pack();
    r.Touch(i);
    --s.rotates;
    r.end = map_.Coord(int(i));
    return true;  // turning is not a move and the flow does not judge it
  }
  if (a.kind == ActionKind::Clear) {
    s.cells[i] = 0;
    r.Touch(i);
    --s.clears;
    r.end = map_.Coord(int(i));
    r.verdict = Judge(s);
    return true;
  }

  SimChar walker = SimChar::Unpack(s.cells[i]);
  const SimBoard view{map_, s.cells};
  const Vector2Int from = map_.Coord(int(i));
  const Vector2Int step = hex::Step(walker.dir);
  WalkEnd<Occ> end;
  Occ passenger;
  bool mounted = false;
  if (walker.type == CharType::Red) {
    if (walker.riding) passenger.tile = int(i);  // carries one already: the plain walk
    end = RedWalk(view, from, step, passenger);
    mounted = !walker.riding && bool(passenger);
  } else {
    end = BaseWalk(view, from, step);
  }
  if (end.result == MoveResult::None) return false;

  // The board changes at the tap; a bump's effect on its target comes once the move is over.
  if (mounted) {
    s.cells[size_t(passenger.tile)] = 0;
    r.Touch(size_t(passenger.tile));
    walker.riding = true;
  }
  int bumped = -1;
  switch (end.result) {
    case MoveResult::Fall:
      s.cells[i] = 0;
      break;
    case MoveResult::Hit_Normal:
    case MoveResult::Hit_Red:
      s.cells[i] = walker.Pack();
      bumped = end.target.tile;
      break;
    case MoveResult::MoveStop: {
      const size_t stop = size_t(map_.IndexOf(end.tile));
      s.cells[i] = 0;
      s.cells[stop] = walker.Pack();
      r.Touch(stop);
      break;
    }
    case MoveResult::None:
      break;
  }
  r.Touch(i);
  --s.movesLeft;
  r.walk = end.result;
  r.end = end.tile;
  r.mounted = mounted;
  r.verdict = Judge(s);

  if (bumped >= 0 && s.cells[size_t(bumped)]) {
    SimChar t = SimChar::Unpack(s.cells[size_t(bumped)]);
    if (t.type == CharType::Yellow) {
      t.dir = hex::Clockwise(t.dir);
      r.turnedYellow = true;
    } else if (t.type == CharType::Blue) {
      t.type = CharType::White;
      r.wokeBlue = true;
    }
    s.cells[size_t(bumped)] = t.Pack();
    r.Touch(size_t(bumped));
  }
  return true;
}

void Simulator::Actions(const SimState& s, std::vector<Action>& out, bool withItems) const {
  out.clear();
  for (size_t i = 0; i < s.cells.size(); ++i)
    if (s.cells[i] && SimChar::Unpack(s.cells[i]).type != CharType::Blue) out.push_back({ActionKind::Tap, uint16_t(i)});
  if (!withItems) return;
  for (size_t i = 0; i < s.cells.size(); ++i) {
    if (!s.cells[i]) continue;
    for (ActionKind k : {ActionKind::Rotate, ActionKind::Clear})
      if (IsLegal(s, {k, uint16_t(i)})) out.push_back({k, uint16_t(i)});
  }
}

std::string Simulator::Legend() {
  return "W white, R red, Y yellow, B blue; digit = facing (0 UpperRight, 1 DownRight, 2 Down, 3 DownLeft, "
         "4 UpperLeft, 5 Upper); + riding, * stop tile, . empty tile";
}

std::string Simulator::Render(const SimState& s) const {
  if (map_.TileCount() == 0) return "(no tiles)\n";
  // Tile (x, y) sits 2y + x half rows up: a column is two half rows per tile, and each column
  // is one half row above the column on its left.
  int minX = INT_MAX, maxX = INT_MIN, minR = INT_MAX, maxR = INT_MIN;
  for (int i = 0; i < map_.TileCount(); ++i) {
    Vector2Int v = map_.Coord(i);
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    minR = std::min(minR, 2 * v.y + v.x);
    maxR = std::max(maxR, 2 * v.y + v.x);
  }
  std::string out;
  for (int r = maxR; r >= minR; --r) {
    std::string line;
    for (int x = minX; x <= maxX; ++x) {
      std::string cell = "    ";
      if (((r - x) % 2 + 2) % 2 == 0) {
        int i = map_.IndexOf({x, (r - x) / 2});
        if (i >= 0) {
          bool stop = map_.Kind(i) == TileType::StopRed;
          if (uint8_t b = s.cells[size_t(i)]) {
            SimChar c = SimChar::Unpack(b);
            int t = int(c.type);
            cell[0] = (t >= 1 && t <= 4) ? "?WRYB"[t] : '?';
            cell[1] = char('0' + int(c.dir));
            cell[2] = c.riding ? '+' : (stop ? '*' : ' ');
            if (c.riding && stop) cell[3] = '*';
          } else {
            cell[1] = stop ? '*' : '.';
          }
        }
      }
      line += cell;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

}  // namespace board
