// The suite's own guards: what the fault watch counts in a game's output, where a guard says it
// caught an exception, and the debug build's stop on a dead object.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/log.h"
#include "engine/object.h"
#include "support/fault_watch.h"

using namespace engine;

namespace {

TEST(FaultWatch, CaughtExceptionsInAGamesOutputCountUnlessDeclared) {
  const std::string out =
      "[I] Launch\n"
      "[E] Preference store x: reading failed\n"
      "[E] Exception in tween callback: boom (tween.cpp:109)\n"
      "[E] Exception in routine Blink: dead reference (routine.cpp:28)\n"
      "[E] Exception in tween callback: boom (tween.cpp:109)\n";
  EXPECT_EQ(testsupport::UndeclaredFaults(out),
            (std::vector<std::string>{"[E] Exception in tween callback: boom (tween.cpp:109)",
                                      "[E] Exception in routine Blink: dead reference (routine.cpp:28)"}));
  testsupport::ExpectError("Exception in routine Blink");
  EXPECT_EQ(testsupport::UndeclaredFaults(out),
            (std::vector<std::string>{"[E] Exception in tween callback: boom (tween.cpp:109)"}));
  // Declaring error lines in general never excuses a caught exception.
  testsupport::ExpectErrorLines();
  EXPECT_EQ(testsupport::UndeclaredFaults(out).size(), 1u);
}

TEST(FaultWatch, AGuardNamesTheCallbackAndItsPlaceInTheSource) {
  ScopedLogCapture log;
  testsupport::ExpectError("Exception in probe");
  const int line = __LINE__ + 1;
  EXPECT_FALSE(Guard("probe", [] { throw std::runtime_error("boom"); }));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
  EXPECT_EQ(log.lines()[0].text, "Exception in probe: boom (fault_watch_test.cpp:" + std::to_string(line) + ")");
}

#ifndef NDEBUG
TEST(FaultWatchDeathTest, ADeadObjectStopsADebugBuild) {
  Ref<GameObject> dead;
  EXPECT_DEATH(dead->name(), "dead reference to");
  // A test that provokes it on purpose gets the release behaviour: an exception.
  testsupport::AllowDeadReferences onPurpose;
  EXPECT_THROW(dead->name(), NullReferenceError);
}
#endif

}  // namespace
