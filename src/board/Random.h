// A small seeded random source for the level tools (splitmix64). Its own arithmetic, not the
// standard distributions, so a seed gives the same maps with every compiler and library.
#pragma once

#include <cstdint>

namespace board {

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  // Seeds of independent streams: one per (seed, index), e.g. one per generated map.
  static uint64_t Mix(uint64_t seed, uint64_t index) {
    Rng r(seed ^ (index * 0xD1B54A32D192ED03ull));
    r.Next();
    return r.Next();
  }

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n); 0 when n <= 0.
  int Below(int n) {
    if (n <= 0) return 0;
    return int((unsigned __int128)Next() * uint64_t(n) >> 64);
  }
  // Uniform in [lo, hi].
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  // Uniform in [0, 1).
  double Unit() { return double(Next() >> 11) * 0x1.0p-53; }

 private:
  uint64_t state_;
};

}  // namespace board
