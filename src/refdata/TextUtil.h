// Small text helpers shared by the table loader and the localisation code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace refdata_text {

// Removes white space at both ends: ASCII blanks, tabs, carriage returns and line feeds, and the
// Unicode spaces (no-break, ideographic, ...) that editors slip into cells.
std::string_view Trim(std::string_view s);
inline std::string TrimCopy(std::string_view s) { return std::string(Trim(s)); }

// Splits at every `sep`, keeping empty pieces ("a,,b" gives three).
std::vector<std::string_view> Split(std::string_view s, char sep);
std::vector<std::string_view> Split(std::string_view s, std::string_view sep);

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Whole-text decimal numbers with an optional sign; nullopt for anything else or on overflow.
std::optional<int32_t> ParseInt32(std::string_view s);
std::optional<int64_t> ParseInt64(std::string_view s);
// Decimal number with a point as decimal separator and an optional exponent; finite only.
std::optional<float> ParseFloat(std::string_view s);

}  // namespace refdata_text
