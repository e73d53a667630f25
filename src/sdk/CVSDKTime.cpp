#include "sdk/CVSDKTime.h"

#include "core/LocalSave.h"
#include "core/Platform.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "sdk/SDKBundleSettings.h"
#include "sdk/SdkDate.h"

namespace Corvalt::Bundles::Internal {

HEXODUS_COMPONENT(CVSDKTime);

void CVSDKTime::SetCountMinutes(int v) {
  m_countMinutes = v;
  LocalSave::SetInt(COUNT_MINUTE_KEY, v);
}

void CVSDKTime::SetFirstTime(int64_t utc) {
  m_firstTime = utc;
  LocalSave::SetString(FIRST_CVSDK_TIME_KEY, Dates::FormatGeneral(utc));
}

void CVSDKTime::SetCountDayKey(int v) {
  m_countDayKey = v;
  LocalSave::SetInt(COUNT_DAY_KEY, v);
}

void CVSDKTime::Start() {
  // The stored date text is always written and read in the en-US form.
  Platform::SetCulture("en-US");
  m_countDayKey = LocalSave::GetInt(COUNT_DAY_KEY, 0);
  m_countMinutes = LocalSave::GetInt(COUNT_MINUTE_KEY, -1);
  const int64_t today = Dates::TodayUtc();
  if (m_countMinutes < 0) {
    SetFirstTime(today);
    SetCountMinutes(0);
    LogMinutesEvent();
  } else {
    const std::string text = LocalSave::GetString(FIRST_CVSDK_TIME_KEY, Dates::FormatGeneral(today));
    if (auto parsed = Dates::ParseGeneral(text)) {
      m_firstTime = *parsed;
    } else {
      // Only this class writes the key; anything unreadable is replaced by today, so the day
      // count starts again rather than failing every launch.
      engine::Log::Error("CVSDKTime: the stored first-launch date \"" + text +
                         "\" cannot be read; today is stored instead.");
      SetFirstTime(today);
    }
  }
  if (m_countDayKey <= 0) SetCountDayKey(CheckDay());
}

void CVSDKTime::UpdateTime() {
  if (m_countMinutes >= TIME_LIMIT) return;
  countTime += engine::time().deltaTime;
  if (countTime < MINUTES) return;
  countTime = 0;
  SetCountMinutes(m_countMinutes + 1);
  LogMinutesEvent();
  if (m_countDayKey <= 0) SetCountDayKey(CheckDay());
}

void CVSDKTime::LogMinutesEvent() {
  SDKBundle::TrackCustomEvent(THOUSAND_MINUTES_EVENT, EventValues{m_countMinutes});
  if (m_countDayKey <= 0 && m_countMinutes < 50) SDKBundle::TrackCustomEvent(MINUTES_EVENT, EventValues{m_countMinutes});
}

int CVSDKTime::CheckDay() const {
  // Whole days, cut toward zero as a time span's day count is.
  const int64_t diff = Dates::TodayUtc() - m_firstTime;
  return int(diff / 86400);
}

}  // namespace Corvalt::Bundles::Internal
