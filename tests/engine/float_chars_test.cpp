// The browser build's float text must be the desktop build's: compare the fallback with the
// standard library's to_chars/from_chars on awkward values and on many random bit patterns.
#include "engine/float_chars.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

// Without a precision, to_chars writes the shortest text that reads back to the same value. It
// adds no terminator, so the string must end at r.ptr.
template <class T>
std::string Native(T v) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

template <class T>
std::string Fallback(T v) {
  char buf[400];
  auto r = engine::float_chars::ToChars(buf, buf + sizeof buf, v);
  // An ASSERT would not compile here, because it returns void from a function that returns a
  // string.
  EXPECT_EQ(r.ec, std::errc());
  return std::string(buf, r.ptr);
}

TEST(FloatChars, WritesWhatTheStandardLibraryWrites) {
  const float floats[] = {0.0f, -0.0f, 1.0f, -1.5f, 0.1f, 1e5f, 1e4f, 12000.0f, 1e-4f, 1e-5f, 3.4e38f,
                          123456789.0f, 16777216.0f, 1.5e10f, 1.2345679e12f, 0.3f, 2.0f / 3.0f,
                          std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 8388608.5f, 0.000123f, 100.0f};
  for (float f : floats) EXPECT_EQ(Fallback(f), Native(f)) << Native(f);
  const double doubles[] = {1e5, 1e23, 2e21, 1.2345678901234567e20, 0.1, 5e-324, 1.7976931348623157e308,
                            9007199254740993.0, 123.456, 1e-7, 4.35, 0.3};
  for (double d : doubles) EXPECT_EQ(Fallback(d), Native(d)) << Native(d);

  // The fixed seed repeats the same bit patterns on every run, so a failure can be reproduced.
  std::mt19937_64 rng(20261224);
  for (int i = 0; i < 30000; ++i) {
    float f = std::bit_cast<float>(uint32_t(rng()));
    // NaNs are left out because their spelling is up to the library. This also skips the double of
    // the same round; infinities are still compared.
    if (std::isnan(f)) continue;
    ASSERT_EQ(Fallback(f), Native(f)) << "float bits " << std::bit_cast<uint32_t>(f);
    double d = std::bit_cast<double>(rng());
    if (std::isnan(d)) continue;
    ASSERT_EQ(Fallback(d), Native(d)) << "double bits " << std::bit_cast<uint64_t>(d);
  }
  // Nearby values that often land on lopsided intervals: powers of two and their neighbours.
  for (int e = -149; e < 128; ++e) {
    // The gap below a power of two is half the gap above it: 2^-24 under 1.0f against 2^-23 over
    // it. The loop starts at the smallest denormal, 2^-149.
    float p = std::ldexp(1.0f, e);
    for (float f : {p, std::nextafter(p, 0.0f), std::nextafter(p, 1e38f)})
      ASSERT_EQ(Fallback(f), Native(f)) << f;
  }
}

TEST(FloatChars, ReadsWhatTheStandardLibraryReads) {
  const char* inputs[] = {"0", "-0", "1.5", ".5", "5.", ".", "-", "", "+1", " 1", "1e5", "1E-3", "1e", "1e+",
                          "2.5e+3x", "inf", "-INF", "infinity", "infinit", "nan", "NaN(123)", "nan(", "0x1p3",
                          "1e39", "1e-39", "1e-50", "-1e400", "3.4028235e38", "3.4028236e38", "1e-46", "00012",
                          "1.2.3", "12abc", "e5", "4.35"};
  for (const char* s : inputs) {
    std::string t = s;
    const char* b = t.data();
    const char* e = b + t.size();
    // The format changes how much is read: "1e5" stops before the e in fixed, and "4.35" fails in
    // scientific, which demands an exponent.
    for (auto fmt : {std::chars_format::general, std::chars_format::fixed, std::chars_format::scientific}) {
      // Both start from the same odd value. from_chars leaves its target alone on failure, so the
      // fallback must leave -7 there too.
      float nf = -7, ff = -7;
      auto rn = std::from_chars(b, e, nf, fmt);
      auto rf = engine::float_chars::FromChars(b, e, ff, fmt);
      EXPECT_EQ(rf.ec, rn.ec) << '"' << s << "\" format " << int(fmt);
      // The stopping point matters as much as the value: "2.5e+3x" in general format ends after
      // six characters.
      EXPECT_EQ(rf.ptr - b, rn.ptr - b) << '"' << s << "\" format " << int(fmt);
      // A NaN is unequal even to itself, so for those inputs only the error code and stopping
      // point are compared.
      if (!std::isnan(nf)) {
        EXPECT_EQ(ff, nf) << s;
      }
      // Doubles need their own pass, since limits differ: "1e39" is out of range for a float but
      // an ordinary double.
      double nd = -7, fd = -7;
      auto dn = std::from_chars(b, e, nd, fmt);
      auto df = engine::float_chars::FromChars(b, e, fd, fmt);
      EXPECT_EQ(df.ec, dn.ec) << '"' << s << "\" (double)";
      EXPECT_EQ(df.ptr - b, dn.ptr - b) << '"' << s << "\" (double)";
      if (!std::isnan(nd)) {
        EXPECT_EQ(fd, nd) << s << " (double)";
      }
    }
  }
  // Every float written reads back to itself.
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    float f = std::bit_cast<float>(uint32_t(rng()));
    if (!std::isfinite(f)) continue;
    std::string t = Fallback(f);
    float back = 0;
    // Here the fallback reads its own output, so this checks the writer and reader as a pair, with
    // the default format.
    auto r = engine::float_chars::FromChars(t.data(), t.data() + t.size(), back);
    ASSERT_EQ(r.ec, std::errc()) << t;
    ASSERT_EQ(back, f) << t;
  }
}

}  // namespace
