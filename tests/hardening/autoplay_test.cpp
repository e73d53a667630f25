// A long headless session through the executable, with the solver tapping every level. In the
// sanitizer build (the asan preset) this is the run that shows the game clean: the executable is
// built with the same sanitizers, so a leak, a bad access or undefined behaviour fails it.
//
// HEXODUS_AUTOPLAY_LEVELS sets the number of levels (default 10; 40, all the maps, takes about
// half a minute under the sanitizers).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/fixtures/temp_dir.h"
#include "support/run_game.h"

using namespace testsupport;

TEST(Autoplay, ASessionOfManyLevelsRunsClean) {
  const char* env = std::getenv("HEXODUS_AUTOPLAY_LEVELS");
  const int levels = env && *env ? std::atoi(env) : 10;
  testing_support::TempDir tmp;
  Launch l;
  l.args = {"--headless", "--autoplay", std::to_string(levels), "--data-dir", (tmp / "data").string(), "--seed", "1",
            "--today", "2024-03-01"};
  Outcome o = RunGame(l, 600);
  ASSERT_TRUE(o.exited) << o.Describe() << "\n" << o.err;
  EXPECT_FALSE(ReportsFault(o.err)) << o.err;
  EXPECT_EQ(o.code, 0) << o.out << o.err.substr(o.err.size() > 4000 ? o.err.size() - 4000 : 0);
  EXPECT_NE(o.out.find(fmt::format("autoplay: won {0}/{0} levels", levels)), std::string::npos) << o.out;
}
