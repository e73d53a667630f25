// Uniform numbers from a std::mt19937 that are the same in every build. The standard leaves the
// distributions' algorithms to each library, so a seeded run in the browser (libc++) would
// otherwise draw other numbers than on the desktop (libstdc++). These are libstdc++'s own
// algorithms, so desktop runs keep the numbers they always drew.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace engine::portable_random {

// An integer in [lo, hi] (hi >= lo): Lemire's multiply-and-reject, as libstdc++ does it for a
// 32-bit generator.
inline int UniformInt(std::mt19937& g, int lo, int hi) {
  const uint32_t range = uint32_t(int64_t(hi) - int64_t(lo));
  if (range == UINT32_MAX) return int(int64_t(lo) + int64_t(uint32_t(g())));
  const uint32_t n = range + 1;
  uint64_t product = uint64_t(uint32_t(g())) * n;
  uint32_t low = uint32_t(product);
  if (low < n) {
    const uint32_t threshold = uint32_t(-n) % n;
    while (low < threshold) {
      product = uint64_t(uint32_t(g())) * n;
      low = uint32_t(product);
    }
  }
  return int(int64_t(lo) + int64_t(product >> 32));
}

// A number in [0, 1), as std::generate_canonical does it (one draw for a float, two for a
// double).
inline float CanonicalFloat(std::mt19937& g) {
  float r = float(uint32_t(g())) / 4294967296.0f;
  return r >= 1.0f ? std::nextafter(1.0f, 0.0f) : r;
}

inline double CanonicalDouble(std::mt19937& g) {
  double sum = double(uint32_t(g()));
  sum += double(uint32_t(g())) * 4294967296.0;
  double r = sum / 18446744073709551616.0;
  return r >= 1.0 ? std::nextafter(1.0, 0.0) : r;
}

}  // namespace engine::portable_random
