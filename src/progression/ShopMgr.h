// The shop: one entry per shop-table row, each locked until its condition holds (free, a gold
// amount reached, or a task completed). Unlocking never spends gold. Exactly one item id is in
// use at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Send.h"
#include "core/Singleton.h"
#include "refdata/RefShop.h"

enum class ShopItemState { InUse = 0, CanUse = 1, Lock = 2 };
enum class UnLockItemResult { Unlocked = 0, Fail = 1, Success = 2 };

class ShopItemInfo {
 public:
  static constexpr const char* UNLOCK_KEY = "UnLockItemId";
  static constexpr const char* NEW_ITEM_KEY = "NewItemId";

  std::shared_ptr<RefShop> refShop;
  ShopItemState itemState = ShopItemState::Lock;

  explicit ShopItemInfo(std::shared_ptr<RefShop> _refShop);

  int ItemId() const { return refShop ? refShop->ItemId : 0; }
  // CanUse when unlocked, else Lock; InUse instead while it is the item in use.
  void Refresh();
  // Stores the unlock, refreshes and sends UnLockItemSuccess [new state].
  void UnLock();
  // Unlocked and not seen yet.
  bool HasNewItem() const;
  // Marks the item as seen.
  void FindItem();
  std::string GetDesc() const;
  // GetDesc as a language key and its format arguments, for labels that follow the language.
  std::string GetDescKey() const;
  std::vector<std::string> GetDescArgs() const;
  // "<color=#00FF00>current</color>/target" when the condition holds, red otherwise.
  std::string GetProgress() const;
  bool CanUnLock() const;
  // Unlocked, Fail (condition not met) or Success (the unlock was asked for on the bus).
  UnLockItemResult TryUnLockItem();
};

class ShopMgr : public Singleton<ShopMgr> {
 public:
  static constexpr const char* USE_ITEM_ID = "UseItemID";

  std::vector<std::shared_ptr<ShopItemInfo>> itemInfoList;

  int UseItemId() const;
  // Stores it and sends UseItemChange [id]; entries keep their states until refreshed.
  void SetUseItemId(int value);

  void Init();
  void Clear();
  void InitList();
  // objs[0]: item id.
  void OnUnLockItem(const SendArgs& objs);
  void TryUnLockItem(int itemId);
  std::shared_ptr<ShopItemInfo> GetItemInfo(int itemId) const;
  // objs[0]: task id; unlocks every task-unlocked entry that waits for it.
  void OnTaskComplete(const SendArgs& objs);
  bool HasNewItem() const;
};
