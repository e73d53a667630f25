/*
 * Keeps gold in memory and in the local save; Init loads it without announcing anything.
 */
#include "progression/CurrencyMgr.h"

#include "core/LocalSave.h"
#include "core/Send.h"

void CurrencyMgr::Init() { m_gold = LocalSave::GetInt(GOLD, 0); }

void CurrencyMgr::SetGold(int value) {
  int old = m_gold;
  m_gold = value;
  LocalSave::SetInt(GOLD, value);
  // Going from 50 to 30 sends {-20, 30}.
  Send::SendMsg(SendType::GoldChange, {value - old, value});
}
