// The engine's draws from a seed are its own arithmetic: the same numbers everywhere.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/random.h"

namespace {

TEST(SeededDraws, ASeedGivesTheSameNumbersEverywhere) {
  std::mt19937 g(12345);
  std::vector<uint32_t> dice;
  for (int i = 0; i < 10; ++i) dice.push_back(engine::DrawBelow(g, 6));
  EXPECT_EQ(dice, (std::vector<uint32_t>{5, 5, 1, 0, 1, 0, 1, 4, 3, 3}));
  std::mt19937 h(7);
  EXPECT_FLOAT_EQ(engine::DrawUnitFloat(h), 0.076308288f);
  EXPECT_DOUBLE_EQ(engine::DrawUnitDouble(h), 0.77991879573728407);

  // Whole range ends, and never 1 from the unit draws.
  std::mt19937 k(99);
  for (int i = 0; i < 10000; ++i) {
    EXPECT_LT(engine::DrawBelow(k, 3), 3u);
    EXPECT_EQ(engine::DrawBelow(k, 1), 0u);
    float f = engine::DrawUnitFloat(k);
    EXPECT_TRUE(f >= 0.0f && f < 1.0f);
  }
}

#ifdef __GLIBCXX__
// Runs and tests seeded before the engine had its own mapping draw what they drew then.
TEST(SeededDraws, MatchTheStandardLibraryTheGameWasSeededWith) {
  std::mt19937 a(3), b(3);
  for (int n : {1, 2, 5, 6, 40, 1000, 1 << 30}) {
    for (int i = 0; i < 200; ++i)
      ASSERT_EQ(int(engine::DrawBelow(a, uint32_t(n))), std::uniform_int_distribution<int>(0, n - 1)(b)) << n;
  }
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(engine::DrawUnitFloat(a), std::uniform_real_distribution<float>(0, 1)(b));
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(engine::DrawUnitDouble(a), std::uniform_real_distribution<double>(0, 1)(b));
}
#endif

}  // namespace
