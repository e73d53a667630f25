// Asks for a store rating once in the life of an installation: the first ShowRate message (the
// tutorial sends it on level 8) opens the rate window; the count is stored before the window
// opens, so a crash or a kill while it is up does not bring it back.
#pragma once

#include "core/Send.h"
#include "core/Singleton.h"

class RateMgr : public Singleton<RateMgr> {
 public:
  static constexpr const char* RATE_COUNT_KEY = "RateCount";

  int m_rateCount = 0;
  int RateCount() const { return m_rateCount; }
  // Stores the value at once.
  void SetRateCount(int value);

  // Reads the stored count and joins the bus.
  void Init();
  void Clear() { ClearMsg(); }
  void InitMsg();
  void ClearMsg();

  void OnShowRate(const SendArgs& objs);
  // Opens the rate window unless it has been opened before.
  void ShowRateWindow();
};
