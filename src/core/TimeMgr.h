// Wall-clock helpers. The time comes from the engine's replaceable clock, never the system's
// directly, so dates can be fixed in tests and on the command line.
#pragma once

#include <cstdint>
#include <string>

#include "core/Send.h"
#include "core/Singleton.h"

class TimeMgr : public Singleton<TimeMgr> {
 public:
  float curTime = 0;  // kept from the framework; nothing reads it

  void Init();
  void Clear();

  // Milliseconds since 1970-01-01 UTC, or seconds when `bflag`; the nearest whole unit, ties to
  // even.
  static int64_t GetTimeStamp(bool bflag = false);
  static int64_t ToTimeStamp(double secondsSinceEpoch, bool bflag);
  // The local date and time in the process culture (United States English), e.g.
  // "12/20/2024 3:04:05 PM".
  static std::string GetTimeDesc();
  // That format for a local time given as seconds since 1970-01-01 (already shifted to local).
  static std::string FormatEnUs(int64_t localSeconds);

 private:
  void OnTimeUpdate(const SendArgs&) {}
};
