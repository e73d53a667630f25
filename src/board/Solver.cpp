#include "board/Solver.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace board {

namespace {

// Distinct states as byte keys packed end to end in one arena, found through an open-addressing
// table. Keys are of any length, or all of one (`fixed`), which spares the table of key ends.
class StateTable {
 public:
  explicit StateTable(size_t fixed = 0) : fixed_(fixed), slots_(size_t(1) << 12, 0) {
    if (!fixed_) ends_.push_back(0);
  }

  // The key's id, and whether it was new.
  std::pair<uint32_t, bool> Insert(const uint8_t* key, size_t len) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    const uint64_t h = Hash(key, len);
    const uint64_t tag = h & 0xFFFFFFFFull;
    for (size_t pos = h & mask;; pos = (pos + 1) & mask) {
      uint64_t v = slots_[pos];
      if (!v) {
        uint32_t id = uint32_t(count_++);
        arena_.insert(arena_.end(), key, key + len);
        if (!fixed_) ends_.push_back(arena_.size());
        slots_[pos] = (tag << 32) | (uint64_t(id) + 1);
        return {id, true};
      }
      // The stored part of the hash spares a look at the arena for nearly every other key.
      if ((v >> 32) != tag) continue;
      uint32_t id = uint32_t(v) - 1;
      if (Length(id) == len && Same(Key(id), key, len)) return {id, false};
    }
  }
  const uint8_t* Key(uint32_t id) const { return arena_.data() + (fixed_ ? size_t(id) * fixed_ : ends_[id]); }
  size_t Length(uint32_t id) const { return fixed_ ? fixed_ : size_t(ends_[id + 1] - ends_[id]); }
  size_t size() const { return count_; }

 private:
  // Keys of whole words (every fixed-length key) are compared inline, a word at a time.
  static bool Same(const uint8_t* a, const uint8_t* b, size_t len) {
    if (len % 8) return std::memcmp(a, b, len) == 0;
    uint64_t diff = 0;
    for (size_t i = 0; i < len; i += 8) {
      uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      diff |= x ^ y;
    }
    return diff == 0;
  }
  // Pairs of words are folded by one wide multiply each, independently of one another, so the
  // hash of a key costs about one multiply's latency however long the key is.
  static uint64_t Mix(uint64_t a, uint64_t b) {
    const unsigned __int128 p = (unsigned __int128)(a ^ 0xA0761D6478BD642Full) * (b ^ 0xE7037ED1A0B428DBull);
    return uint64_t(p) ^ uint64_t(p >> 64);
  }
  static uint64_t Hash(const uint8_t* key, size_t len) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ len;
    size_t i = 0;
    for (; i + 16 <= len; i += 16) {
      uint64_t a, b;
      std::memcpy(&a, key + i, 8);
      std::memcpy(&b, key + i + 8, 8);
      h += Mix(a, b + i);
    }
    uint64_t a = 0, b = 0;
    if (i + 8 <= len) {
      std::memcpy(&a, key + i, 8);
      i += 8;
    }
    for (int shift = 0; i < len; ++i, shift += 8) b |= uint64_t(key[i]) << shift;
    return Mix(h ^ a, b ^ 0x8EBC6AF09C88C6E3ull);
  }
  // Positions come from the stored low half of each hash: no key is read again.
  void Grow() {
    std::vector<uint64_t> bigger(slots_.size() * 2, 0);
    const size_t mask = bigger.size() - 1;
    for (uint64_t v : slots_) {
      if (!v) continue;
      size_t pos = size_t(v >> 32) & mask;
      while (bigger[pos]) pos = (pos + 1) & mask;
      bigger[pos] = v;
    }
    slots_.swap(bigger);
  }

  size_t fixed_;
  size_t count_ = 0;
  std::vector<uint8_t> arena_;
  std::vector<uint64_t> ends_;  // key i is arena_[ends_[i], ends_[i + 1]) unless fixed_
  std::vector<uint64_t> slots_;  // low half: id + 1 (0 is empty); high half: low half of the hash
};

// A state as its items in hand and its characters, each a tile index and a packed character,
// never a byte for every tile: on a big board a search stays a few moves from the start, so
// it is written as the characters that differ from the start board (0 for one that left)
// whenever that is shorter than the list of all of them.
//
// A small board (every shipped map) is written whole instead: one byte per tile and its items,
// padded to whole words. That key is no longer than the list of its characters would be, by
// more than a few bytes, and is made and compared without looking at tiles one by one.
class StateCodec {
 public:
  static constexpr size_t kWholeBoardTiles = 64;
  static_assert(kWholeBoardTiles < 256, "the tile counts of a whole-board key are summed in bytes");
  static constexpr uint64_t kHigh = 0x8080808080808080ull;
  // The high bit of each byte of `w` that is not zero, the rest clear (no carry crosses a byte).
  static uint64_t NonZeroBytes(uint64_t w) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    return (((w & kLow7) + kLow7) | w) & kHigh;
  }

  explicit StateCodec(const SimState& start)
      : base_(start.cells), wide_(start.cells.size() > 256), whole_(start.cells.size() <= kWholeBoardTiles) {
    for (uint8_t b : base_) {
      baseChars_ += b != 0;
      baseFreeReds_ += FreeRed(b);
    }
    diff_.resize(base_.size());
    key_.assign(whole_ ? FixedLength() : 3 + base_.size() * 3, 0);
  }

  // The length of every key, or 0 when keys differ in length.
  size_t FixedLength() const { return whole_ ? (2 + base_.size() + 7) / 8 * 8 : 0; }

  // Into `key`, returning its length; `bound` gets MovesLowerBound of the state, or -1 for a
  // whole-board key: Bound() works that out only for a state not seen before, and about half
  // of the states a search makes have been seen. Only the tiles that differ from the start board
  // are looked at one by one (the rest is compared a word at a time), so a state a few moves
  // from the start costs little even on a big board. The key is key() and stays valid until
  // the next call.
  size_t Encode(const SimState& s, int& bound) {
    const size_t n = base_.size();
    const uint8_t* cells = s.cells.data();
    if (whole_) {
      // The board goes into the key, then the items. The last word is filled up with zeros:
      // the key has room for it.
      uint8_t* k = key_.data();
      size_t i = 0;
      for (; i + 8 <= n; i += 8) std::memcpy(k + i, cells + i, 8);
      if (i < n) {
        uint64_t w = 0;
        std::memcpy(&w, cells + i, n - i);
        std::memcpy(k + i, &w, 8);
      }
      bound = -1;
      key_[n] = uint8_t(std::clamp(s.rotates, 0, 255));
      key_[n + 1] = uint8_t(std::clamp(s.clears, 0, 255));  // the padding after it stays 0
      return key_.size();
    }
    const uint8_t* base = base_.data();
    uint32_t* diff = diff_.data();
    size_t changed = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t a, b;
      std::memcpy(&a, cells + i, 8);
      std::memcpy(&b, base + i, 8);
      if (a == b) continue;
      for (size_t j = i; j < i + 8; ++j)
        if (cells[j] != base[j]) diff[changed++] = uint32_t(j);
    }
    for (; i < n; ++i)
      if (cells[i] != base[i]) diff[changed++] = uint32_t(i);
    int chars = baseChars_, freeReds = baseFreeReds_;
    for (size_t d = 0; d < changed; ++d) {
      const uint8_t now = cells[diff[d]], was = base[diff[d]];
      chars += int(now != 0) - int(was != 0);
      freeReds += FreeRed(now) - FreeRed(was);
    }
    bound = std::max(0, chars - s.clears - freeReds);

    const bool asChanges = changed < size_t(chars);
    uint8_t* k = key_.data();
    *k++ = uint8_t(std::clamp(s.rotates, 0, 255));
    *k++ = uint8_t(std::clamp(s.clears, 0, 255));
    *k++ = asChanges ? 1 : 0;
    auto put = [&](size_t at) {
      *k++ = uint8_t(at);
      if (wide_) *k++ = uint8_t(at >> 8);
      *k++ = cells[at];
    };
    if (asChanges)
      for (size_t d = 0; d < changed; ++d) put(diff[d]);
    else
      for (size_t t = 0; t < n; ++t)
        if (cells[t]) put(t);
    return size_t(k - key_.data());
  }
  const uint8_t* key() const { return key_.data(); }

  // MovesLowerBound of a state with a whole-board key.
  int Bound(const SimState& s) const {
    // Characters and free reds are counted eight tiles a word: each byte lane of the sums
    // gathers one bit per word, and one multiply adds the lanes up (at most 64 tiles).
    const size_t n = base_.size();
    const uint8_t* cells = s.cells.data();
    uint64_t charLanes = 0, redLanes = 0;
    auto count = [&](uint64_t w) {
      charLanes += NonZeroBytes(w) >> 7;
      // A free red's byte, masked to type and rider, is Red: zero after the xor. A byte past
      // the board is 0, which the xor makes non-zero, so it is never counted.
      redLanes += (~NonZeroBytes((w & 0x4747474747474747ull) ^ 0x0202020202020202ull) & kHigh) >> 7;
    };
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, cells + i, 8);
      count(w);
    }
    if (i < n) {
      uint64_t w = 0;
      std::memcpy(&w, cells + i, n - i);
      count(w);
    }
    const int chars = int((charLanes * 0x0101010101010101ull) >> 56);
    const int freeReds = int((redLanes * 0x0101010101010101ull) >> 56);
    return std::max(0, chars - s.clears - freeReds);
  }

  void Decode(const uint8_t* k, size_t len, SimState& s) const {
    if (whole_) {
      const size_t n = base_.size();
      s.cells.assign(k, k + n);
      s.rotates = k[n];
      s.clears = k[n + 1];
      return;
    }
    const uint8_t* end = k + len;
    s.rotates = k[0];
    s.clears = k[1];
    if (k[2])
      s.cells = base_;
    else
      s.cells.assign(base_.size(), 0);
    for (k += 3; k < end;) {
      size_t i = *k++;
      if (wide_) i |= size_t(*k++) << 8;
      s.cells[i] = *k++;
    }
  }

 private:
  // A red without a passenger: its first mount can take two off the board in one move.
  static int FreeRed(uint8_t b) { return (b & 0x47) == uint8_t(CharType::Red); }

  std::vector<uint8_t> base_;
  bool wide_;
  bool whole_;  // the key is the whole board
  int baseChars_ = 0, baseFreeReds_ = 0;
  std::vector<uint32_t> diff_;  // tiles that differ from the start board, one slot per tile
  std::vector<uint8_t> key_;     // room for the longest key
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

  StateCodec codec(start);
  StateTable table(codec.FixedLength());
  size_t keyLength = 0;
  int bound = 0;  // MovesLowerBound of the state last encoded
  auto encode = [&](const SimState& s) { keyLength = codec.Encode(s, bound); };
  auto decode = [&](uint32_t id, int depth, SimState& s) {
    codec.Decode(table.Key(id), table.Length(id), s);
    s.movesLeft = budget - depth;
  };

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
  table.Insert(codec.key(), keyLength);
  parent.push_back(kNoParent);
  via.push_back({});
  if (start.CharCount() == 0) return finish(0);

  size_t nextReport = size_t(1) << 20;
  bool stopped = false;  // told to stop: ends the search as the state limit does
  std::vector<uint32_t> layer{0}, next;
  std::vector<Action> actions;
  SimState s, child;

  // Visits one successor: true when it wins (the search is over).
  auto visit = [&](uint32_t from, Step a, const Verdict v, int depth, std::vector<uint32_t>& into,
                   uint32_t& winner) {
    if (v == Verdict::Lose) return false;
    encode(child);
    auto [id, fresh] = table.Insert(codec.key(), keyLength);
    if (!fresh) return false;
    parent.push_back(from);
    via.push_back(a);
    if (v == Verdict::Win) {
      winner = id;
      return true;
    }
    if (bound < 0) bound = codec.Bound(child);
    if (bound <= budget - depth) into.push_back(id);
    if (options.stop && (id & 255) == 0 && options.stop->load(std::memory_order_relaxed)) stopped = true;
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
        decode(id, depth, s);
        sim.Actions(s, actions, true);
        for (Action a : actions) {
          if (a.kind != ActionKind::Clear) continue;
          child = s;
          StepReport r;
          sim.Apply(child, a, &r);
          if (visit(id, {a}, r.verdict, depth, layer, winner)) return finish(winner);
        }
        if (stopped || table.size() > options.stateLimit) break;
      }
    }
    if (stopped || table.size() > options.stateLimit) {
      sol.gaveUp = true;
      break;
    }
    if (depth >= budget) break;
    next.clear();
    for (uint32_t id : layer) {
      decode(id, depth, s);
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
      if (stopped || table.size() > options.stateLimit) break;
    }
    if (stopped) {
      sol.gaveUp = true;
      break;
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
    if (options.stop && options.stop->load(std::memory_order_relaxed)) {
      sol.gaveUp = true;
      break;
    }
  }
  sol.states = states;
  sol.gaveUp = sol.gaveUp || (!sol.solved && states > options.stateLimit);
  return sol;
}

}  // namespace board
