// Calendar dates as the sign-in stores them: the en-US general date-and-time text of a local
// midnight ("12/20/2024 12:00:00 AM"). Dates are counted as days since 1970-01-01.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/calendar.h"

namespace date_text {

// Today's local date, from the engine's replaceable wall clock.
int64_t TodayLocal();
// "M/D/YYYY 12:00:00 AM" for the midnight that starts day `day`.
std::string FormatGeneral(int64_t day);
// The date of an en-US date text: "M/D/YYYY" with an optional time ("h:mm[:ss] AM|PM", or
// 24-hour), or ISO "YYYY-MM-DD" with an optional time. Nullopt when it is no valid date.
std::optional<int64_t> ParseGeneral(std::string_view text);

using engine::CivilFromDays;
using engine::DaysFromCivil;
using engine::DaysInMonth;

}  // namespace date_text
