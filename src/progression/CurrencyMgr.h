// The player's gold. Every change is stored and announced (GoldChange [change, new gold]).
#pragma once

#include "core/Singleton.h"

class CurrencyMgr : public Singleton<CurrencyMgr> {
 public:
  static constexpr const char* GOLD = "Gold";

  int m_gold = 0;

  int Gold() const { return m_gold; }
  // No lower bound: callers decide what may be spent.
  void SetGold(int value);

  void Init();
  void Clear() {}
};
