/*
 * Opens the rate window in answer to a ShowRate message, with a stored count as the gate that lets
 * it through once.
 */
#include "progression/RateMgr.h"

#include "core/LocalSave.h"
#include "ui/WindowMgr.h"

void RateMgr::SetRateCount(int value) {
  m_rateCount = value;
  LocalSave::SetInt(RATE_COUNT_KEY, value);
}

void RateMgr::Init() {
  // A missing key reads as 0, the one non-negative count that lets ShowRateWindow go on.
  m_rateCount = LocalSave::GetInt(RATE_COUNT_KEY, 0);
  InitMsg();
}

void RateMgr::InitMsg() { Send::RegisterMsg(SendType::ShowRate, BroadcastCallBack::Of(this, &RateMgr::OnShowRate)); }

void RateMgr::ClearMsg() { Send::UnregisterMsg(SendType::ShowRate, BroadcastCallBack::Of(this, &RateMgr::OnShowRate)); }

void RateMgr::OnShowRate(const SendArgs&) { ShowRateWindow(); }

void RateMgr::ShowRateWindow() {
  if (RateCount() > 0) return;
  SetRateCount(RateCount() + 1);
  WindowMgr::Instance().OpenWindow("RateWindow");
}
