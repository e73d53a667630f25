// Calendar arithmetic for the wall clock's days: the proleptic Gregorian calendar, days counted
// from 1970-01-01, and the en-US general date-and-time text the stores keep dates in.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);
bool IsLeapYear(int year);
// 28..31 for month 1..12.
int DaysInMonth(int year, int month);
// Floor of seconds / 86400, for negative times too.
int64_t DayOfSeconds(int64_t seconds);
// "M/D/YYYY h:mm:ss AM" for a count of seconds since 1970-01-01 00:00 (of whatever zone).
std::string FormatGeneralDateTime(int64_t seconds);

}  // namespace engine
