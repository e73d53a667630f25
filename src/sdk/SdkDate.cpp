#include "sdk/SdkDate.h"

#include <fmt/format.h>

#include <cctype>

#include "engine/engine.h"

namespace Corvalt::Bundles::Internal::Dates {

int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(int64_t(yoe) + era * 400 + (m <= 2));
}

int64_t DayOf(int64_t t) { return t >= 0 ? t / 86400 : -((-t + 86399) / 86400); }

int64_t TodayUtc() { return DayOf(engine::Engine::Current().clock().NowUtcSeconds()) * 86400; }

std::string FormatGeneral(int64_t t) {
  int y, m, d;
  const int64_t day = DayOf(t);
  CivilFromDays(day, y, m, d);
  const int64_t s = t - day * 86400;
  const int hour = int(s / 3600), minute = int(s / 60 % 60), second = int(s % 60);
  const int h12 = hour % 12 == 0 ? 12 : hour % 12;
  return fmt::format("{}/{}/{} {}:{:02}:{:02} {}", m, d, y, h12, minute, second, hour < 12 ? "AM" : "PM");
}

namespace {

struct Cursor {
  const std::string& s;
  size_t i = 0;
  bool Number(int& out, int minDigits, int maxDigits) {
    size_t start = i;
    out = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && int(i - start) < maxDigits)
      out = out * 10 + (s[i++] - '0');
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

int DaysInMonth(int y, int m) {
  static const int k[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return k[m - 1];
}

}  // namespace

std::optional<int64_t> ParseGeneral(const std::string& text) {
  Cursor c{text};
  c.Blanks();
  int m, d, y;
  if (!c.Number(m, 1, 2) || !c.Char('/') || !c.Number(d, 1, 2) || !c.Char('/') || !c.Number(y, 4, 4))
    return std::nullopt;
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
