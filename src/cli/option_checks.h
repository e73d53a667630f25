// Checks of command-line values with messages a person can read: "must be 0 or more, got -1"
// instead of the library's range with 300 digits. Shared by the game and the level tool.
#pragma once

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace options {

// The text as a finite number, or false.
inline bool ReadNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && errno != ERANGE && std::isfinite(out);
}

// A bound as a person writes it: "0.000001", "1", "2.5".
inline std::string Plain(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", x);
  std::string t = buf;
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t;
}

// A number from `lo` to `hi` (both included); `what` names the unit ("seconds").
inline CLI::Validator NumberFromTo(double lo, double hi, const std::string& what = "") {
  return CLI::Validator(
      [lo, hi, what](std::string& v) -> std::string {
        double x = 0;
        std::string range = "from " + Plain(lo) + " to " + Plain(hi) +
                            (what.empty() ? "" : " " + what);
        if (!ReadNumber(v, x) || x < lo || x > hi) return "must be a number " + range + ", got \"" + v + "\"";
        return {};
      },
      "");
}

// A finite number of at least 0 ("nan" and "inf" are refused).
inline CLI::Validator NotNegative() {
  return CLI::Validator(
      [](std::string& v) -> std::string {
        double x = 0;
        if (!ReadNumber(v, x) || x < 0) return "must be a number of 0 or more, got \"" + v + "\"";
        return {};
      },
      "");
}

// A whole number of at least `min`.
inline CLI::Validator WholeAtLeast(long long min) {
  return CLI::Validator(
      [min](std::string& v) -> std::string {
        char* end = nullptr;
        errno = 0;
        long long x = v.empty() ? 0 : std::strtoll(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0' || errno == ERANGE || x < min)
          return "must be a whole number of " + std::to_string(min) + " or more, got \"" + v + "\"";
        return {};
      },
      "");
}

// Not empty: an empty value is a mistake (an unset shell variable), never "not given".
inline CLI::Validator NotEmpty() {
  return CLI::Validator([](std::string& v) -> std::string { return v.empty() ? "must not be empty" : ""; }, "");
}

}  // namespace options
