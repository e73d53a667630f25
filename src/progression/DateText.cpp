/*
 * Converts between day counts and date texts. ParseGeneral moves one Reader over the text, first
 * through the date and then, in ReadTime, through the optional time, and accepts it only if the
 * cursor reaches the end. The time must be valid but does not change the day returned.
 */
#include "progression/DateText.h"

#include <fmt/format.h>

#include <cctype>

#include "engine/calendar.h"
#include "engine/engine.h"

namespace date_text {

namespace {

// Plain division rounds toward zero; this takes one off when there is a remainder and the signs
// differ. So -1 second over 86400 gives day -1, not day 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }


// A small cursor over the text.
struct Reader {
  std::string_view s;
  size_t i = 0;
  void SkipSpaces() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  }
  bool Eat(char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  // 1..maxDigits decimal digits.
  std::optional<int> Number(int maxDigits) {
    size_t start = i;
    int v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && int(i - start) < maxDigits)
      v = v * 10 + (s[i++] - '0');
    // A digit left over after maxDigits fails the read instead of splitting the number: "123" read
    // with two digits gives nothing.
    if (i == start || (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))) return std::nullopt;
    return v;
  }
  bool AtEnd() const { return i == s.size(); }
};

// "h:mm[:ss][ AM|PM]" or nothing at all.
bool ReadTime(Reader& r) {
  r.SkipSpaces();
  if (r.AtEnd()) return true;
  auto h = r.Number(2);
  if (!h || !r.Eat(':')) return false;
  auto m = r.Number(2);
  if (!m || *m > 59) return false;
  if (r.Eat(':')) {
    auto sec = r.Number(2);
    if (!sec || *sec > 59) return false;
  }
  r.SkipSpaces();
  if (!r.AtEnd()) {
    std::string_view rest = r.s.substr(r.i);
    if (rest.size() != 2) return false;
    char a = char(std::toupper(static_cast<unsigned char>(rest[0])));
    char b = char(std::toupper(static_cast<unsigned char>(rest[1])));
    if (!((a == 'A' || a == 'P') && b == 'M')) return false;
    if (*h > 12) return false;
    r.i = r.s.size();
    return true;
  }
  return *h <= 23;
}

}  // namespace

int64_t TodayLocal() {
  const engine::WallClock& clock = engine::engine().clock();
  int64_t utc = clock.NowUtcSeconds();
  // The offset is added before dividing, so the day turns at local midnight: 23:30 UTC with an
  // offset of 3600 seconds already counts as the next day.
  return FloorDiv(utc + clock.LocalOffsetSeconds(utc), 86400);
}

std::string FormatGeneral(int64_t day) { return engine::FormatGeneralDateTime(day * 86400); }

std::optional<int64_t> ParseGeneral(std::string_view text) {
  Reader r{text};
  r.SkipSpaces();
  while (!r.s.empty() && (r.s.back() == ' ' || r.s.back() == '\t' || r.s.back() == '\r' || r.s.back() == '\n'))
    r.s.remove_suffix(1);
  int y = 0, m = 0, d = 0;
  size_t start = r.i;
  auto first = r.Number(4);
  if (!first) return std::nullopt;
  // The dash is only eaten after exactly four digits, so "24-12-20" falls through to the last
  // branch and is refused.
  if (r.i - start == 4 && r.Eat('-')) {  // ISO: YYYY-MM-DD[(T| )hh:mm[:ss]]
    y = *first;
    auto mm = r.Number(2);
    if (!mm || !r.Eat('-')) return std::nullopt;
    auto dd = r.Number(2);
    if (!dd) return std::nullopt;
    m = *mm;
    d = *dd;
    // A 'T' promises a time, so "2024-12-20T" is refused, while a date followed by spaces alone
    // passes.
    if (r.Eat('T') && r.AtEnd()) return std::nullopt;
  } else if (r.Eat('/')) {  // en-US: M/D/YYYY
    auto dd = r.Number(2);
    if (!dd || !r.Eat('/')) return std::nullopt;
    auto yy = r.Number(4);
    if (!yy) return std::nullopt;
    m = *first;
    d = *dd;
    y = *yy;
  } else {
    return std::nullopt;
  }
  // The month is checked first, so DaysInMonth is only asked about months 1 to 12.
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
  if (!ReadTime(r) || !r.AtEnd()) return std::nullopt;
  return DaysFromCivil(y, m, d);
}

}  // namespace date_text
