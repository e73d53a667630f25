/*
 * Converts between Gregorian dates and day counts from 1970-01-01, and turns a count of seconds
 * into text by flooring it to a day and splitting date and time of day separately.
 */
#include "engine/calendar.h"

#include <fmt/format.h>

namespace engine {

// Howard Hinnant's days-from-civil algorithms: exact for every date, negative years too.
int64_t DaysFromCivil(int y, int m, int d) {
  // Years run from March here, so a leap day comes last and January and February belong to the
  // year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = unsigned((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March: doy 306 gives mp 10, which becomes January 1.
  const unsigned mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  year = int(int64_t(yoe) + era * 400 + (month <= 2));
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int k[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && IsLeapYear(y) ? 29 : k[m - 1];
}

// Plain division would round -1 to day 0; this gives day -1, leaving FormatGeneralDateTime a
// remainder of 86399, or 11:59:59 PM.
int64_t DayOfSeconds(int64_t t) { return t >= 0 ? t / 86400 : -((-t + 86399) / 86400); }

std::string FormatGeneralDateTime(int64_t t) {
  int y, m, d;
  const int64_t day = DayOfSeconds(t);
  CivilFromDays(day, y, m, d);
  const int64_t s = t - day * 86400;
  const int hour = int(s / 3600), minute = int(s / 60 % 60), second = int(s % 60);
  const int h12 = hour % 12 == 0 ? 12 : hour % 12;
  return fmt::format("{}/{}/{} {}:{:02}:{:02} {}", m, d, y, h12, minute, second, hour < 12 ? "AM" : "PM");
}

}  // namespace engine
