// The two consumable items (Rotate turns a character around, Clear hammers one off the board),
// their stored counts, and the current selection that puts the game flow into item-use mode.
#pragma once

#include <map>
#include <memory>

#include "gameflow/GameTypes.h"

class GameItem {
 public:
  // Reads the stored count ("GameItem_" + type name, 1 for a new player).
  explicit GameItem(GameItemType _itemType);
  virtual ~GameItem() = default;

  int itemCount = 0;
  GameItemType itemType;

  int ItemCount() const { return itemCount; }
  // Stores the count at once; a change is announced with GameItemRefresh.
  void SetItemCount(int value);
  // The stored key of a type.
  static std::string SaveKey(GameItemType type);
};

class RotateItem : public GameItem {
 public:
  RotateItem() : GameItem(GameItemType::Rotate) {}
};

class ClearItem : public GameItem {
 public:
  ClearItem() : GameItem(GameItemType::Clear) {}
};

class GameItemProxy {
 public:
  GameItemProxy();

  std::map<GameItemType, std::unique_ptr<GameItem>> items;
  GameItem* curSelectItem = nullptr;

  GameItem* GetItemByType(GameItemType type) const;
  const std::map<GameItemType, std::unique_ptr<GameItem>>& GetDic() const { return items; }
  bool ChangeItemCount(GameItemType type, int count);
  // Selects an item in hand; the next tap applies it.
  bool TrySelectItem(GameItemType itemType);
  bool TryClearSelect();
  // Count of a type, 0 for an unknown one.
  int CountOf(GameItemType type) const {
    auto* i = GetItemByType(type);
    return i ? i->ItemCount() : 0;
  }
};
