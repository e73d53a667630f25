// Whole minutes of play across all launches (up to 5 hours), the date of the first launch and
// the day number of play, reported to analytics for early retention.
#pragma once

#include <cstdint>

#include "core/CVSingleton.h"

namespace Corvalt::Bundles::Internal {

class CVSDKTime : public SingletonMonoBehavior<CVSDKTime> {
 public:
  static constexpr int MINUTES = 60;
  static constexpr int TIME_LIMIT = 300;
  static constexpr const char* MINUTES_EVENT = "minutes";
  static constexpr const char* THOUSAND_MINUTES_EVENT = "minutes_thousand";
  static constexpr const char* COUNT_MINUTE_KEY = "CVSDK_COUNT_MINUTE_KEY";
  static constexpr const char* FIRST_CVSDK_TIME_KEY = "CVSDK_FIRST_TIME_KEY";
  static constexpr const char* COUNT_DAY_KEY = "CVSDK_COUNT_DAY_KEY";

  void Start() override;
  void Update() override { UpdateTime(); }

  void UpdateTime();
  void LogMinutesEvent();
  int CheckDay() const;

  int CountMinutes() const { return m_countMinutes; }
  void SetCountMinutes(int v);
  // Seconds since 1970-01-01 UTC of the first launch's date.
  int64_t FirstTime() const { return m_firstTime; }
  void SetFirstTime(int64_t utc);
  int CountDayKey() const { return m_countDayKey; }
  void SetCountDayKey(int v);

 private:
  int m_countMinutes = 0;
  int64_t m_firstTime = 0;
  int m_countDayKey = 0;
  // Seconds towards the next minute. Summed in double so that 3600 frames of 1/60 s make a
  // minute on the 3600th frame, not one frame late.
  double countTime = 0;
};

}  // namespace Corvalt::Bundles::Internal
