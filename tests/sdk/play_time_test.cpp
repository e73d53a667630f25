/*
 * Checks how played minutes are counted, stored and reported, and how the day number follows the
 * first-launch date. Two clocks are involved: played time comes from engine frames, while the date
 * comes from the fixed wall clock, so a test can move one without the other. Stored minutes and
 * dates must be in place before Start, which creates the tracker and runs its first frame. The
 * last test checks the date text on its own.
 */
#include "sdk_fixture.h"

#include "core/LocalSave.h"
#include "sdk/CVSDKTime.h"
#include "sdk/SdkDate.h"
#include "support/fault_watch.h"

using namespace Corvalt::Bundles::Internal;

namespace sdktest {
namespace {

class PlayTimeTest : public SdkTest {
 protected:
  PlayTimeTest() { StoreInstall(true); }
  CVSDKTime& Start() {
    // Destroying only marks the object, so RunDestroys finishes the job; otherwise two trackers
    // would count the same frames.
    if (sdkObject_) {  // a fresh launch: the previous tracker goes
      engine::GameObject::Destroy(sdkObject_);
      eng().RunDestroys();
    }
    sdkObject_ = engine::GameObject::Create("SDK");
    auto t = sdkObject_->AddComponent<CVSDKTime>();
    Frames(1);  // Start runs before the first update
    return *t;
  }
  static constexpr int kMinute = 3600;  // frames of 1/60 s
  engine::Ref<engine::GameObject> sdkObject_;
};

TEST_F(PlayTimeTest, FirstLaunchReportsMinuteZeroAndStoresToday) {
  clock->Set(engine::FixedWallClock::FromDate(2024, 1, 14, 15, 30));
  Start();
  EXPECT_EQ(Product(), (std::vector<std::string>{"minutes_thousand:0", "minutes:0"}));
  // The fallback of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(LocalSave::GetInt("CVSDK_COUNT_MINUTE_KEY", -1), 0);
  // The time of day is dropped: 15:30 is stored as midnight of the same date.
  EXPECT_EQ(LocalSave::GetString("CVSDK_FIRST_TIME_KEY"), "1/14/2024 12:00:00 AM");
  EXPECT_EQ(LocalSave::GetInt("CVSDK_COUNT_DAY_KEY", -1), 0);
}

TEST_F(PlayTimeTest, AMinuteIsSixtySecondsOfScaledTime) {
  Start();
  // Removes the minute-zero reports that Start has just caused.
  sdk_services::Services().productAnalytics->log.Clear();
  Frames(3594 - 1);  // 59.9 s counted so far (the start frame counted one)
  EXPECT_TRUE(Product().empty());
  // Six more frames make 3600, exactly one minute.
  Frames(kMinute - 3594);
  EXPECT_EQ(Product(), (std::vector<std::string>{"minutes_thousand:1", "minutes:1"}));
  EXPECT_EQ(LocalSave::GetInt("CVSDK_COUNT_MINUTE_KEY"), 1);

  sdk_services::Services().productAnalytics->log.Clear();
  // With the scale at 0 frames still run, but two minutes of them add no played time.
  eng().time().timeScale = 0;
  Frames(2 * kMinute);
  EXPECT_TRUE(Product().empty());
}

TEST_F(PlayTimeTest, WhichReportsAMinuteSends) {
  struct Case {
    int storedMinutes;
    int daysLater;  // the clock moves on after start
    std::vector<std::string> expected;
  };
  // The stored count goes up by one before reporting: 49 gives 50, which is past the range of the
  // "minutes" event, while 10 gives 11, which sends both.
  const std::vector<Case> cases = {
      {49, 0, {"minutes_thousand:50"}},             // minute 50 of the first day
      {10, 1, {"minutes_thousand:11", "minutes:11"}},  // first minute of day 2 still counts as day 0
      {300, 0, {}},                                   // counting has ended for good
  };
  for (const Case& c : cases) {
    store->DeleteAll();
    engine::ResetRegistry::ResetAll();
    StoreInstall(true);
    clock->Set(engine::FixedWallClock::FromDate(2024, 3, 1, 10));
    LocalSave::SetInt("CVSDK_COUNT_MINUTE_KEY", c.storedMinutes);
    // The same date as the clock, so each case starts on day 0.
    LocalSave::SetString("CVSDK_FIRST_TIME_KEY", "3/1/2024 12:00:00 AM");
    Start();
    // Moved after Start, so the tracker meets the new date while running and not at launch.
    clock->Advance(c.daysLater * 86400);
    sdk_services::Services().productAnalytics->log.Clear();
    Frames(kMinute);
    EXPECT_EQ(Product(), c.expected) << c.storedMinutes;
    // The day key is updated after the first minute's reports, so minute 12 is the first to be
    // treated as day 1 and sends one event only.
    if (c.daysLater) {
      EXPECT_EQ(LocalSave::GetInt("CVSDK_COUNT_DAY_KEY"), 1);
      sdk_services::Services().productAnalytics->log.Clear();
      Frames(kMinute);
      EXPECT_EQ(Product(), (std::vector<std::string>{"minutes_thousand:12"}));
    }
  }
}

TEST_F(PlayTimeTest, UnreadableFirstLaunchDateIsReplacedByToday) {
  testsupport::ExpectError("CVSDKTime: the stored first-launch date \"not a date\" cannot be read");
  clock->Set(engine::FixedWallClock::FromDate(2024, 5, 2, 8));
  // A stored minute count marks this as a later launch, which is why no minute-zero report follows
  // even though the date is replaced.
  LocalSave::SetInt("CVSDK_COUNT_MINUTE_KEY", 7);
  LocalSave::SetString("CVSDK_FIRST_TIME_KEY", "not a date");
  auto& t = Start();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"not a date\""));
  EXPECT_EQ(LocalSave::GetString("CVSDK_FIRST_TIME_KEY"), "5/2/2024 12:00:00 AM");
  EXPECT_EQ(t.CountDayKey(), 0);
  EXPECT_TRUE(Product().empty());  // not a first launch
}

TEST(SdkDates, GeneralFormatRoundTrip) {
  using namespace Dates;
  const int64_t t = DaysFromCivil(2024, 1, 14) * 86400;
  EXPECT_EQ(FormatGeneral(t), "1/14/2024 12:00:00 AM");
  EXPECT_EQ(FormatGeneral(t + 13 * 3600 + 5 * 60 + 9), "1/14/2024 1:05:09 PM");
  EXPECT_EQ(ParseGeneral("1/14/2024 1:05:09 PM"), t + 13 * 3600 + 5 * 60 + 9);
  EXPECT_EQ(ParseGeneral("12/31/2023 12:00:00 AM"), DaysFromCivil(2023, 12, 31) * 86400);
  // A date without a time is accepted and means midnight; 29 February is valid here because 2024
  // is a leap year.
  EXPECT_EQ(ParseGeneral("2/29/2024"), DaysFromCivil(2024, 2, 29) * 86400);
  // Refused in turn: no text, a day the month lacks, month 13, hour 13 on a 12-hour clock, a
  // two-digit year and trailing text.
  for (const char* bad : {"", "2/30/2024", "13/1/2024", "1/14/2024 13:00:00 PM", "1/14/24", "1/14/2024 x"})
    EXPECT_FALSE(ParseGeneral(bad).has_value()) << bad;
}

}  // namespace
}  // namespace sdktest
