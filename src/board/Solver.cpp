#include "board/Solver.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace board {

namespace {

// Distinct states as fixed-size byte keys in one arena, found through an open-addressing table.
class StateTable {
 public:
  explicit StateTable(size_t stride) : stride_(stride), slots_(size_t(1) << 12, 0) {}

  // The key's id, and whether it was new.
  std::pair<uint32_t, bool> Insert(const uint8_t* key) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    size_t mask = slots_.size() - 1;
    for (size_t pos = Hash(key) & mask;; pos = (pos + 1) & mask) {
      uint32_t v = slots_[pos];
      if (!v) {
        uint32_t id = uint32_t(count_++);
        arena_.insert(arena_.end(), key, key + stride_);
        slots_[pos] = id + 1;
        return {id, true};
      }
      if (std::memcmp(Key(v - 1), key, stride_) == 0) return {v - 1, false};
    }
  }
  const uint8_t* Key(uint32_t id) const { return arena_.data() + size_t(id) * stride_; }
  size_t size() const { return count_; }

 private:
  uint64_t Hash(const uint8_t* key) const {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ stride_;
    size_t i = 0;
    for (; i + 8 <= stride_; i += 8) {
      uint64_t w;
      std::memcpy(&w, key + i, 8);
      h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
      h ^= h >> 31;
    }
    for (; i < stride_; ++i) h = (h ^ key[i]) * 0x100000001B3ull;
    h ^= h >> 29;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 32);
  }
  void Grow() {
    std::vector<uint32_t> bigger(slots_.size() * 2, 0);
    size_t mask = bigger.size() - 1;
    for (uint32_t id = 0; id < count_; ++id) {
      size_t pos = Hash(Key(id)) & mask;
      while (bigger[pos]) pos = (pos + 1) & mask;
      bigger[pos] = id + 1;
    }
    slots_.swap(bigger);
  }

  size_t stride_;
  size_t count_ = 0;
  std::vector<uint8_t> arena_;
  std::vector<uint32_t> slots_;
};

constexpr uint32_t kNoParent = UINT32_MAX;

// How a state was reached: one action, or a turn of a character right before its tap.
struct Step {
  Action action;
  bool turnFirst = false;
};

}  // namespace

int MovesLowerBound(const SimState& s) {
  int alive = 0, freeReds = 0;
  const uint8_t* cells = s.cells.data();
  for (size_t i = 0, e = s.cells.size(); i < e; ++i) {
    uint8_t b = cells[i];
    if (!b) continue;
    ++alive;
    SimChar c = SimChar::Unpack(b);
    if (c.type == CharType::Red && !c.riding) ++freeReds;
  }
  return std::max(0, alive - s.clears - freeReds);
}

namespace {

Solution SolveWithin(const SimMap& map, const SimState& startIn, const SolveOptions& options) {
  Solution sol;
  Simulator sim(map, options.rules);
  SimState start = startIn;
  if (!options.items) start.rotates = start.clears = 0;
  const int budget = start.movesLeft;
  const size_t n = start.cells.size();
  const size_t stride = n + 2;

  std::vector<uint8_t> key(stride);
  auto encode = [&](const SimState& s) {
    if (n) std::memcpy(key.data(), s.cells.data(), n);  // a board with no tiles has no cells
    key[n] = uint8_t(std::clamp(s.rotates, 0, 255));
    key[n + 1] = uint8_t(std::clamp(s.clears, 0, 255));
  };
  auto decode = [&](const uint8_t* k, int depth, SimState& s) {
    s.cells.assign(k, k + n);
    s.rotates = k[n];
    s.clears = k[n + 1];
    s.movesLeft = budget - depth;
  };

  StateTable table(stride);
  std::vector<uint32_t> parent;
  std::vector<Step> via;
  auto finish = [&](uint32_t id) {
    for (uint32_t at = id; parent[at] != kNoParent; at = parent[at]) {
      sol.actions.push_back(via[at].action);
      if (via[at].turnFirst) sol.actions.push_back({ActionKind::Rotate, via[at].action.tile});
    }
    std::reverse(sol.actions.begin(), sol.actions.end());
    for (auto& a : sol.actions) (a.kind == ActionKind::Tap ? sol.moves : sol.itemUses)++;
    sol.solved = true;
    sol.states = table.size();
    return sol;
  };

  encode(start);
  table.Insert(key.data());
  parent.push_back(kNoParent);
  via.push_back({});
  if (start.CharCount() == 0) return finish(0);

  size_t nextReport = size_t(1) << 20;
  std::vector<uint32_t> layer{0}, next;
  std::vector<Action> actions;
  SimState s, child;

  // Visits one successor: true when it wins (the search is over).
  auto visit = [&](uint32_t from, Step a, const Verdict v, int depth, std::vector<uint32_t>& into,
                   uint32_t& winner) {
    if (v == Verdict::Lose) return false;
    encode(child);
    auto [id, fresh] = table.Insert(key.data());
    if (!fresh) return false;
    parent.push_back(from);
    via.push_back(a);
    if (v == Verdict::Win) {
      winner = id;
      return true;
    }
    if (MovesLowerBound(child) <= budget - depth) into.push_back(id);
    if (options.progress && table.size() >= nextReport) {
      options.progress(table.size(), depth);
      nextReport += size_t(1) << 20;
    }
    return false;
  };

  for (int depth = 0; !layer.empty(); ++depth) {
    uint32_t winner = kNoParent;
    // Items first: they cost no move, so everything they reach belongs to this layer. A
    // character's facing matters only when it walks (bumps turn a yellow by a step, which
    // commutes with turning it around), so a turn is never tried on its own, only right
    // before that character's tap, below.
    if (options.items) {
      for (size_t k = 0; k < layer.size(); ++k) {
        uint32_t id = layer[k];
        decode(table.Key(id), depth, s);
        sim.Actions(s, actions, true);
        for (Action a : actions) {
          if (a.kind != ActionKind::Clear) continue;
          child = s;
          StepReport r;
          sim.Apply(child, a, &r);
          if (visit(id, {a}, r.verdict, depth, layer, winner)) return finish(winner);
        }
        if (table.size() > options.stateLimit) break;
      }
    }
    if (table.size() > options.stateLimit) {
      sol.gaveUp = true;
      break;
    }
    if (depth >= budget) break;
    next.clear();
    for (uint32_t id : layer) {
      decode(table.Key(id), depth, s);
      sim.Actions(s, actions, false);
      for (Action a : actions) {
        child = s;
        StepReport r;
        if (!sim.Apply(child, a, &r)) continue;
        if (visit(id, {a}, r.verdict, depth + 1, next, winner)) return finish(winner);
        const Action turn{ActionKind::Rotate, a.tile};
        if (!options.items || !sim.IsLegal(s, turn)) continue;
        child = s;
        sim.Apply(child, turn);
        if (sim.Apply(child, a, &r) && visit(id, {a, true}, r.verdict, depth + 1, next, winner)) return finish(winner);
      }
      if (table.size() > options.stateLimit) break;
    }
    layer.swap(next);
  }
  sol.states = table.size();
  return sol;
}

}  // namespace

Solution Solve(const SimMap& map, const SimState& start, const SolveOptions& options) {
  if (!options.deepen) return SolveWithin(map, start, options);
  SimState s = start;
  if (!options.items) s.rotates = s.clears = 0;
  size_t states = 0;
  Solution sol;
  for (int budget = std::min(std::max(1, MovesLowerBound(s)), start.movesLeft); budget <= start.movesLeft; ++budget) {
    s.movesLeft = budget;
    sol = SolveWithin(map, s, options);
    states += sol.states;
    if (sol.solved || sol.gaveUp || states > options.stateLimit) break;
  }
  sol.states = states;
  sol.gaveUp = sol.gaveUp || (!sol.solved && states > options.stateLimit);
  return sol;
}

}  // namespace board
