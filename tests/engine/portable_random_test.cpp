// Seeded runs draw the same numbers in every build: the hand-written distributions must give
// exactly what the desktop's standard library gives, for the same generator state.
#include "engine/portable_random.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <utility>

namespace {

TEST(PortableRandom, DrawsWhatTheStandardDistributionsDraw) {
  const std::pair<int, int> ranges[] = {{0, 0}, {0, 1}, {0, 5}, {-3, 3}, {1, 40}, {0, 1000000}, {-7, 1 << 30},
                                        {0, INT_MAX}, {INT_MIN, INT_MAX}, {INT_MIN, 0}, {0, 2147483000}};
  std::mt19937 a(99), b(99);
  for (auto [lo, hi] : ranges)
    for (int i = 0; i < 2000; ++i)
      ASSERT_EQ(engine::portable_random::UniformInt(a, lo, hi), std::uniform_int_distribution<int>(lo, hi)(b))
          << lo << ".." << hi << " draw " << i;
  for (int i = 0; i < 20000; ++i) {
    ASSERT_EQ(engine::portable_random::CanonicalFloat(a), std::uniform_real_distribution<float>(0.0f, 1.0f)(b));
    ASSERT_EQ(engine::portable_random::CanonicalDouble(a), std::uniform_real_distribution<double>(0.0, 1.0)(b));
  }
  EXPECT_EQ(a, b);  // and the generators are left in the same state
}

}  // namespace
