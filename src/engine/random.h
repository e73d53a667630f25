// The engine's mapping of a seeded 32-bit generator's output to ranges: its own arithmetic, so a
// seed gives the same draws with every compiler and standard library (the standard
// distributions are free to differ). The results equal those of GCC's library of today, so the
// seeds the tests and saved runs use keep their meaning.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace engine {

// Uniform in [0, n) for n >= 1, by multiply and shift with rejection of the biased low part
// (Lemire, "Fast random integer generation in an interval", 2019).
inline uint32_t DrawBelow(std::mt19937& g, uint32_t n) {
  uint64_t product = uint64_t(g()) * n;
  uint32_t low = uint32_t(product);
  if (low < n) {
    const uint32_t threshold = uint32_t(-n) % n;
    while (low < threshold) {
      product = uint64_t(g()) * n;
      low = uint32_t(product);
    }
  }
  return uint32_t(product >> 32);
}

// Uniform in [0, 1) from one draw, as a float.
inline float DrawUnitFloat(std::mt19937& g) {
  float r = float(g()) / 4294967296.0f;
  return r < 1.0f ? r : std::nextafter(1.0f, 0.0f);
}

// Uniform in [0, 1) from two draws, as a double.
inline double DrawUnitDouble(std::mt19937& g) {
  double low = double(g());
  double r = (low + double(g()) * 4294967296.0) / 18446744073709551616.0;
  return r < 1.0 ? r : std::nextafter(1.0, 0.0);
}

}  // namespace engine
