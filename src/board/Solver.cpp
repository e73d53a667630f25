#include "board/Solver.h"

#include <algorithm>
#include <cassert>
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

  // The key's id, and whether it was new; `h` is Hash(key, len).
  std::pair<uint32_t, bool> Insert(const uint8_t* key, size_t len, uint64_t h) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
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
  // Asks for the slot where a key of hash `h` is looked up first, ahead of its Insert: a
  // search looks up every child of a state at once, so their cache misses overlap.
  void Prefetch(uint64_t h) const { __builtin_prefetch(slots_.data() + (h & (slots_.size() - 1))); }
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
    parentDiff_.resize(base_.size());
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
    return WriteChanges(s, changed, chars, freeReds, bound);
  }

  // Encode for `child`, made from the state last decoded (`parent`) by one action that wrote
  // only `r.touched`: on a big board its differences from the start are the parent's, with
  // just those tiles looked at again, so the key costs what changed, never the board.
  size_t EncodeChild(const SimState& parent, const SimState& child, const StepReport& r, int& bound) {
    if (whole_ || !parentKnown_) return Encode(child, bound);
    const uint8_t* before = parent.cells.data();
    const uint8_t* cells = child.cells.data();
    uint32_t touched[4];
    size_t nt = 0;
    int chars = parentChars_, freeReds = parentFreeReds_;
    for (size_t k = 0; k < r.touchedCount; ++k) {  // in tile order, each once
      const uint32_t t = r.touched[k];
      size_t at = 0;
      while (at < nt && touched[at] < t) ++at;
      if (at < nt && touched[at] == t) continue;
      std::memmove(touched + at + 1, touched + at, (nt - at) * sizeof(uint32_t));
      touched[at] = t;
      ++nt;
      chars += int(cells[t] != 0) - int(before[t] != 0);
      freeReds += FreeRed(cells[t]) - FreeRed(before[t]);
    }
    // The parent's differences and the touched tiles, merged in tile order; a touched tile
    // counts only if it still differs.
    const uint32_t* from = parentDiff_.data();
    const size_t nf = parentChanged_;
    uint32_t* diff = diff_.data();
    size_t changed = 0, a = 0, b = 0;
    while (a < nf || b < nt) {
      if (b == nt || (a < nf && from[a] < touched[b])) {
        diff[changed++] = from[a++];
        continue;
      }
      const uint32_t t = touched[b++];
      if (a < nf && from[a] == t) ++a;
      if (cells[t] != base_[t]) diff[changed++] = t;
    }
    return WriteChanges(child, changed, chars, freeReds, bound);
  }
  const uint8_t* key() const { return key_.data(); }

  // MovesLowerBound of the state of a whole-board key.
  int Bound(const uint8_t* key) const {
    // Characters and free reds are counted eight tiles a word: each byte lane of the sums
    // gathers one bit per word, and one multiply adds the lanes up (at most 64 tiles).
    const size_t n = base_.size();
    const uint8_t* cells = key;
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
    return std::max(0, chars - int(key[n + 1]) - freeReds);
  }

  void Decode(const uint8_t* k, size_t len, SimState& s) {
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
    parentKnown_ = k[2] != 0;
    if (parentKnown_)
      s.cells = base_;
    else
      s.cells.assign(base_.size(), 0);
    parentChanged_ = 0;
    parentChars_ = baseChars_;
    parentFreeReds_ = baseFreeReds_;
    for (k += 3; k < end;) {
      size_t i = *k++;
      if (wide_) i |= size_t(*k++) << 8;
      s.cells[i] = *k++;
      if (!parentKnown_) continue;
      // A key of changes lists the tiles in order: they are the next children's starting point.
      parentDiff_[parentChanged_++] = uint32_t(i);
      parentChars_ += int(s.cells[i] != 0) - int(base_[i] != 0);
      parentFreeReds_ += FreeRed(s.cells[i]) - FreeRed(base_[i]);
    }
  }

 private:
  // A red without a passenger: its first mount can take two off the board in one move.
  static int FreeRed(uint8_t b) { return (b & 0x47) == uint8_t(CharType::Red); }

  // The key of a state that differs from the start board on the `changed` tiles in diff_
  // (in order), holding `chars` characters, `freeReds` of them reds without a passenger.
  size_t WriteChanges(const SimState& s, size_t changed, int chars, int freeReds, int& bound) {
    bound = std::max(0, chars - s.clears - freeReds);
    const uint8_t* cells = s.cells.data();
    const uint32_t* diff = diff_.data();
    const size_t n = base_.size();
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

  std::vector<uint8_t> base_;
  bool wide_;
  bool whole_;  // the key is the whole board
  int baseChars_ = 0, baseFreeReds_ = 0;
  std::vector<uint32_t> diff_;  // tiles that differ from the start board, one slot per tile
  std::vector<uint8_t> key_;     // room for the longest key
  // The state last decoded, when its key was a list of changes: those tiles, in order, and
  // its counts of characters and of free reds.
  bool parentKnown_ = false;
  std::vector<uint32_t> parentDiff_;
  size_t parentChanged_ = 0;
  int parentChars_ = 0, parentFreeReds_ = 0;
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
  // A child of the state last decoded (`from`), by an action that reported what it wrote.
  auto encodeChild = [&](const SimState& from, const SimState& s, const StepReport& r) {
    keyLength = codec.EncodeChild(from, s, r, bound);
#ifndef NDEBUG
    const std::vector<uint8_t> quick(codec.key(), codec.key() + keyLength);
    const int quickBound = bound;
    encode(s);
    assert(quick == std::vector<uint8_t>(codec.key(), codec.key() + keyLength));
    assert(quickBound == bound || bound < 0);
#endif
  };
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
  table.Insert(codec.key(), keyLength, StateTable::Hash(codec.key(), keyLength));
  parent.push_back(kNoParent);
  via.push_back({});
  if (start.CharCount() == 0) return finish(0);

  size_t nextReport = size_t(1) << 20;
  bool stopped = false;  // told to stop: ends the search as the state limit does
  std::vector<uint32_t> layer{0}, next;
  std::vector<Action> actions;
  SimState s, child;

  // The successors of one state, each as its key and how it was reached, staged before any is
  // looked up so that the table's cache misses for all of them overlap; they are then visited
  // in the order they were made, as if one at a time.
  struct Staged {
    uint64_t hash;
    size_t keyAt, keyLength;
    Step step;
    Verdict verdict;
    int bound;
  };
  std::vector<Staged> staged;
  std::vector<uint8_t> stagedKeys;
  auto stage = [&](Step a, const StepReport& r) {
    if (r.verdict == Verdict::Lose) return;
    encodeChild(s, child, r);
    const uint64_t h = StateTable::Hash(codec.key(), keyLength);
    table.Prefetch(h);
    staged.push_back({h, stagedKeys.size(), keyLength, a, r.verdict, bound});
    stagedKeys.insert(stagedKeys.end(), codec.key(), codec.key() + keyLength);
  };
  // Visits the staged successors of `from`: true when one wins (the search is over).
  auto visit = [&](uint32_t from, int depth, std::vector<uint32_t>& into, uint32_t& winner) {
    for (const Staged& c : staged) {
      const uint8_t* key = stagedKeys.data() + c.keyAt;
      auto [id, fresh] = table.Insert(key, c.keyLength, c.hash);
      if (!fresh) continue;
      parent.push_back(from);
      via.push_back(c.step);
      if (c.verdict == Verdict::Win) {
        winner = id;
        return true;
      }
      const int b = c.bound < 0 ? codec.Bound(key) : c.bound;
      if (b <= budget - depth) into.push_back(id);
      if (options.stop && (id & 255) == 0 && options.stop->load(std::memory_order_relaxed)) stopped = true;
      if (options.progress && table.size() >= nextReport) {
        options.progress(table.size(), depth);
        nextReport += size_t(1) << 20;
      }
    }
    return false;
  };
  // Each successor is made on `child`, a copy of the state taken once, and written back to it
  // afterwards by the few tiles the action wrote.
  auto restage = [&] {
    staged.clear();
    stagedKeys.clear();
    child = s;
  };
  auto revert = [&](const StepReport& r) {
    for (size_t k = 0; k < r.touchedCount; ++k) child.cells[r.touched[k]] = s.cells[r.touched[k]];
    child.rotates = s.rotates;
    child.clears = s.clears;
    child.movesLeft = s.movesLeft;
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
        restage();
        for (Action a : actions) {
          if (a.kind != ActionKind::Clear) continue;
          StepReport r;
          sim.Apply(child, a, &r);
          stage({a}, r);
          revert(r);
        }
        if (visit(id, depth, layer, winner)) return finish(winner);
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
      restage();
      for (Action a : actions) {
        StepReport r;
        if (!sim.Apply(child, a, &r)) continue;  // an illegal action writes nothing
        stage({a}, r);
        revert(r);
        const Action turn{ActionKind::Rotate, a.tile};
        if (!options.items || !sim.IsLegal(s, turn)) continue;
        StepReport t;
        sim.Apply(child, turn, &t);
        // The tap's report covers the turn too: the walker's own tile is among what it wrote.
        if (sim.Apply(child, a, &r)) {
          stage({a, true}, r);
          revert(r);
        }
        revert(t);
      }
      if (visit(id, depth + 1, next, winner)) return finish(winner);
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
