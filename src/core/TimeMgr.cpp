/*
 * Reads the engine clock and turns its UTC seconds into timestamps or US-style text. GetTimeDesc
 * adds the local offset first, since FormatEnUs does no zone conversion. Init and Clear add and
 * remove a TimeUpdate handler whose body is empty.
 */
#include "core/TimeMgr.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/engine.h"

void TimeMgr::Init() { Send::RegisterMsg(SendType::TimeUpdate, BroadcastCallBack::Of(this, &TimeMgr::OnTimeUpdate)); }

void TimeMgr::Clear() {
  Send::UnregisterMsg(SendType::TimeUpdate, BroadcastCallBack::Of(this, &TimeMgr::OnTimeUpdate));
}

int64_t TimeMgr::ToTimeStamp(double secondsSinceEpoch, bool bflag) {
  double units = bflag ? secondsSinceEpoch : secondsSinceEpoch * 1000.0;
  return int64_t(std::nearbyint(units));  // default rounding mode: to nearest, ties to even
}

int64_t TimeMgr::GetTimeStamp(bool bflag) {
  return ToTimeStamp(double(engine::engine().clock().NowUtcSeconds()), bflag);
}

std::string TimeMgr::FormatEnUs(int64_t t) {
  // Rounds down for negative times so that secs stays within 0 to 86399: t = -1 gives day -1 and
  // second 86399, shown as 12/31/1969 11:59:59 PM.
  int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  int64_t secs = t - days * 86400;
  // Civil date from days since 1970-01-01 (Howard Hinnant).
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // The years above run from March, which puts the leap day last; January and February therefore
  // belong to the next calendar year.
  if (m <= 2) ++y;
  int hour = int(secs / 3600), minute = int(secs / 60 % 60), second = int(secs % 60);
  int h12 = hour % 12 == 0 ? 12 : hour % 12;
  return fmt::format("{}/{}/{} {}:{:02}:{:02} {}", m, d, y, h12, minute, second, hour < 12 ? "AM" : "PM");
}

std::string TimeMgr::GetTimeDesc() {
  auto& clock = engine::engine().clock();
  int64_t utc = clock.NowUtcSeconds();
  return FormatEnUs(utc + clock.LocalOffsetSeconds(utc));
}
