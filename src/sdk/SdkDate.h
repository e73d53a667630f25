// Dates as the SDK layer keeps them: seconds since 1970-01-01 UTC, written in the en-US general
// date and time form ("1/14/2024 12:00:00 AM").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/calendar.h"

namespace Corvalt::Bundles::Internal::Dates {

using engine::CivilFromDays;
using engine::DaysFromCivil;
using engine::DaysInMonth;
// Floor of seconds / 86400, for negative times too.
inline int64_t DayOf(int64_t utcSeconds) { return engine::DayOfSeconds(utcSeconds); }
// Midnight (UTC) of today's UTC date, from the engine's clock.
int64_t TodayUtc();

std::string FormatGeneral(int64_t utcSeconds);
// Reads "M/d/yyyy h:mm:ss AM|PM", "M/d/yyyy H:mm:ss" or "M/d/yyyy"; nothing for anything else.
std::optional<int64_t> ParseGeneral(const std::string& text);

}  // namespace Corvalt::Bundles::Internal::Dates
