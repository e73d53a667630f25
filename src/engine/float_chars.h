// Floating-point to_chars/from_chars for standard libraries that lack them (the browser build's
// libc++). The text is exactly what libstdc++ writes and reads: the shortest digits that read
// back to the same value, as fixed or scientific, whichever is shorter (fixed on a tie; a whole
// number in fixed form is written out exactly, as printf's %.0f does). Reading follows the
// general format: an optional '-', digits with an optional point and exponent, inf, infinity,
// nan; no '+', no blanks, no hex. Built on printf and strtod, which are exact in both libraries.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace engine::float_chars {

namespace detail {

template <class T>
T Parse(const char* text) {
  if constexpr (std::is_same_v<T, float>)
    return std::strtof(text, nullptr);
  else
    return std::strtod(text, nullptr);
}

// Shortest decimal digits of a finite, non-zero |v| and the exponent of the first digit.
template <class T>
void Shortest(T v, std::string& digits, int& exp10) {
  constexpr int kMax = std::is_same_v<T, float> ? 9 : 17;
  char buf[64];
  for (int p = 1; p <= kMax; ++p) {
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, double(v));
    // buf: d[.ddd]e±XX
    std::string d;
    const char* s = buf;
    for (; *s && *s != 'e'; ++s)
      if (*s >= '0' && *s <= '9') d += *s;
    int e = std::atoi(s + 1);
    // The nearest p-digit number first; at a power of two the interval is lopsided, so a
    // neighbour can read back where the nearest does not.
    int64_t mant = std::strtoll(d.c_str(), nullptr, 10);
    for (int delta : {0, 1, -1}) {
      int64_t m = mant + delta;
      if (m <= 0) continue;
      std::string md = std::to_string(m);
      int me = e + int(md.size()) - int(d.size());
      char cand[64];
      std::snprintf(cand, sizeof cand, "%se%d", md.c_str(), me - int(md.size()) + 1);
      if (Parse<T>(cand) == v) {
        while (md.size() > 1 && md.back() == '0') md.pop_back();
        digits = md;
        exp10 = me;
        return;
      }
    }
  }
  // Unreachable for IEEE values: kMax digits always read back.
  std::snprintf(buf, sizeof buf, "%.*e", kMax - 1, double(v));
  digits.clear();
  const char* s = buf;
  for (; *s && *s != 'e'; ++s)
    if (*s >= '0' && *s <= '9') digits += *s;
  exp10 = std::atoi(s + 1);
}

template <class T>
std::string Text(T v) {
  if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
  std::string sign = std::signbit(v) ? "-" : "";
  if (std::isinf(v)) return sign + "inf";
  if (v == 0) return sign + "0";
  T a = std::fabs(v);
  std::string d;
  int e = 0;
  Shortest(a, d, e);
  const int n = int(d.size());

  std::string sci = d.substr(0, 1);
  if (n > 1) sci += "." + d.substr(1);
  char ex[16];
  std::snprintf(ex, sizeof ex, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  sci += ex;

  std::string fixed;
  if (e >= n - 1) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", double(a));  // a whole number: written out exactly
    fixed = buf;
  } else if (e >= 0) {
    fixed = d.substr(0, size_t(e) + 1) + "." + d.substr(size_t(e) + 1);
  } else {
    fixed = "0." + std::string(size_t(-e - 1), '0') + d;
  }
  return sign + (fixed.size() <= sci.size() ? fixed : sci);
}

inline bool Digit(char c) { return c >= '0' && c <= '9'; }

inline bool StartsNoCase(const char* p, const char* last, const char* word) {
  for (; *word; ++word, ++p)
    if (p == last || (*p | 0x20) != *word) return false;
  return true;
}

// End of the longest prefix of [p, last) that is a number in the given format, or nullptr.
inline const char* Scan(const char* p, const char* last, std::chars_format fmt) {
  if (StartsNoCase(p, last, "infinity")) return p + 8;
  if (StartsNoCase(p, last, "inf")) return p + 3;
  if (StartsNoCase(p, last, "nan")) {
    const char* q = p + 3;
    if (q != last && *q == '(') {
      const char* r = q + 1;
      while (r != last && (Digit(*r) || ((*r | 0x20) >= 'a' && (*r | 0x20) <= 'z') || *r == '_')) ++r;
      if (r != last && *r == ')') return r + 1;
    }
    return q;
  }
  const char* q = p;
  bool any = false;
  while (q != last && Digit(*q)) ++q, any = true;
  if (q != last && *q == '.') {
    ++q;
    while (q != last && Digit(*q)) ++q, any = true;
  }
  if (!any) return nullptr;
  const bool sci = (unsigned(fmt) & unsigned(std::chars_format::scientific)) != 0;
  const bool fix = (unsigned(fmt) & unsigned(std::chars_format::fixed)) != 0;
  if (sci && q != last && (*q == 'e' || *q == 'E')) {
    const char* r = q + 1;
    if (r != last && (*r == '+' || *r == '-')) ++r;
    if (r != last && Digit(*r)) {
      while (r != last && Digit(*r)) ++r;
      return r;
    }
  }
  if (sci && !fix) return nullptr;  // scientific alone needs an exponent
  return q;
}

}  // namespace detail

template <class T>
std::to_chars_result ToChars(char* first, char* last, T v) {
  std::string t = detail::Text(v);
  if (t.size() > size_t(last - first)) return {last, std::errc::value_too_large};
  std::memcpy(first, t.data(), t.size());
  return {first + t.size(), std::errc()};
}

template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value,
                                 std::chars_format fmt = std::chars_format::general) {
  const char* p = first;
  const bool neg = p != last && *p == '-';
  if (neg) ++p;
  const char* end = detail::Scan(p, last, fmt);
  if (!end) return {first, std::errc::invalid_argument};
  std::string text(first, end);
  errno = 0;
  T v = detail::Parse<T>(text.c_str());
  if (errno == ERANGE && (std::isinf(v) || v == 0)) return {end, std::errc::result_out_of_range};
  value = v;
  return {end, std::errc()};
}

}  // namespace engine::float_chars
