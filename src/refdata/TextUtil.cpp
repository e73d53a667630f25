/*
 * Trims, splits, compares and parses UTF-8 text held in string views, without consulting the
 * locale. Trim and Split return views into the caller's text, which must therefore outlive them.
 * The number parsers accept a text only if it is consumed to its last byte, and they do not trim,
 * so " 5" is rejected unless the caller trims it first.
 */
#include "refdata/TextUtil.h"

#include <charconv>
#include <cmath>

namespace refdata_text {

namespace {

// Length of the white-space character starting at s[i], or 0.
size_t WhiteAt(std::string_view s, size_t i) {
  // Bytes are compared as unsigned values; where char is signed, a test such as c == 0xC2 would
  // otherwise never hold.
  auto u = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = u(i);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  size_t left = s.size() - i;
  // The check of left comes before the reads of later bytes, so a character cut off at the end of
  // the text is not read past.
  if (c == 0xC2 && left >= 2 && (u(i + 1) == 0x85 || u(i + 1) == 0xA0)) return 2;  // NEL, NBSP
  if (left >= 3) {
    unsigned char b1 = u(i + 1), b2 = u(i + 2);
    if (c == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;                          // U+1680
    if (c == 0xE2 && b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF))
      return 3;                                                                   // U+2000..200A, 2028, 2029, 202F
    if (c == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;                          // U+205F
    if (c == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;                          // U+3000
  }
  return 0;
}

// Length of the white-space character that ends at s[end-1], or 0. UTF-8 lead bytes never
// occur inside a character, so matching a suffix is enough.
size_t WhiteBefore(std::string_view s, size_t end) {
  // The match must fill the whole suffix. For a text ending in E3 80 80, lengths 1 and 2 start on
  // a continuation byte and give 0, and length 3 matches.
  for (size_t len = 1; len <= 3 && len <= end; ++len)
    if (WhiteAt(s, end - len) == len) return len;
  return 0;
}

template <class I>
std::optional<I> ParseInteger(std::string_view s) {
  if (s.empty()) return std::nullopt;
  // from_chars takes a minus but no plus, so one plus is removed here. A second sign is refused,
  // or "+-5" would pass as -5.
  if (s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
  }
  I v{};
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  // "12a" stops at the a, short of the end, and 2147483648 is out of range for int32_t; both give
  // nullopt.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e) {
    size_t n = WhiteAt(s, b);
    if (!n) break;
    b += n;
  }
  // For a text of white space only, b has already reached e, so this loop is skipped and the
  // result is empty.
  while (e > b) {
    size_t n = WhiteBefore(s, e);
    if (!n) break;
    e -= n;
  }
  return s.substr(b, e - b);
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
  // The view points at the local sep, which is fine because the pieces returned refer to s alone.
  return Split(s, std::string_view(&sep, 1));
}

std::vector<std::string_view> Split(std::string_view s, std::string_view sep) {
  std::vector<std::string_view> out;
  // An empty separator would be found at start each time without moving it on, and the loop would
  // never end. The whole text is returned as one piece instead.
  if (sep.empty()) {
    out.push_back(s);
    return out;
  }
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      // "a,b," ends with start equal to the size, which substr allows, and yields a last empty
      // piece. An empty text likewise gives one empty piece.
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, at - start));
    start = at + sep.size();
  }
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Folds ASCII letters only; bytes of multi-byte characters must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::optional<int32_t> ParseInt32(std::string_view s) { return ParseInteger<int32_t>(s); }
std::optional<int64_t> ParseInt64(std::string_view s) { return ParseInteger<int64_t>(s); }

std::optional<float> ParseFloat(std::string_view s) {
  if (s.empty()) return std::nullopt;
  if (s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
  }
  // Only digits, signs, points and exponents: no hex, no "inf" or "nan" spelled out.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
  float v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // "1.5e" stops before the e and is refused, as is "1e999", which does not fit a float.
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace refdata_text
