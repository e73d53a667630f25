/*
 * Converts between UTC seconds and the general date text. ParseGeneral() moves one Cursor left to
 * right over the text, taking fields and separators in turn, and gives up with nothing at the
 * first mismatch or out-of-range value.
 */
#include "sdk/SdkDate.h"

#include <fmt/format.h>

#include <cctype>

#include "engine/calendar.h"
#include "engine/engine.h"

namespace Corvalt::Bundles::Internal::Dates {

// Whole days times 86400: a clock at 100000 seconds is in day 1, which gives 86400.
int64_t TodayUtc() { return engine::DayOfSeconds(engine::Engine::Current().clock().NowUtcSeconds()) * 86400; }

std::string FormatGeneral(int64_t t) { return engine::FormatGeneralDateTime(t); }

namespace {

struct Cursor {
  const std::string& s;
  size_t i = 0;
  bool Number(int& out, int minDigits, int maxDigits) {
    size_t start = i;
    out = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && int(i - start) < maxDigits)
      out = out * 10 + (s[i++] - '0');
    // A run longer than maxDigits is refused, not split: "123" with a maximum of 2 stops at 12,
    // sees the 3 and fails.
    return int(i - start) >= minDigits && (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i])));
  }
  bool Char(char c) {
    if (i < s.size() && s[i] == c) return ++i, true;
    return false;
  }
  void Blanks() {
    while (i < s.size() && s[i] == ' ') ++i;
  }
  bool End() {
    Blanks();
    return i == s.size();
  }
};

}  // namespace

std::optional<int64_t> ParseGeneral(const std::string& text) {
  Cursor c{text};
  c.Blanks();
  int m, d, y;
  if (!c.Number(m, 1, 2) || !c.Char('/') || !c.Number(d, 1, 2) || !c.Char('/') || !c.Number(y, 4, 4))
    return std::nullopt;
  // The month is tested first, so DaysInMonth() only gets 1 to 12.
  if (m < 1 || m > 12 || y < 1 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
  int64_t t = DaysFromCivil(y, m, d) * 86400;
  if (c.End()) return t;
  c.Blanks();
  int hh, mm, ss;
  if (!c.Number(hh, 1, 2) || !c.Char(':') || !c.Number(mm, 2, 2) || !c.Char(':') || !c.Number(ss, 2, 2))
    return std::nullopt;
  if (mm > 59 || ss > 59) return std::nullopt;
  c.Blanks();
  if (c.i + 2 <= text.size()) {
    std::string tt = text.substr(c.i, 2);
    if (tt == "AM" || tt == "PM") {
      c.i += 2;
      if (hh < 1 || hh > 12) return std::nullopt;
      // The remainder turns 12 into 0 before the half day is added: 12 AM gives 0, 12 PM gives 12,
      // 3 PM gives 15.
      hh = hh % 12 + (tt == "PM" ? 12 : 0);
    } else if (hh > 23) {
      return std::nullopt;
    }
  } else if (hh > 23) {
    return std::nullopt;
  }
  if (!c.End()) return std::nullopt;
  return t + hh * 3600 + mm * 60 + ss;
}

}  // namespace Corvalt::Bundles::Internal::Dates
