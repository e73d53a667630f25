// Shop entries and how each is unlocked (table refdata/shop).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "refdata/RefBase.h"

enum class UnLockType { None = 0, Gold = 1, Task = 2 };
template <>
struct EnumMeta<UnLockType> {
  static constexpr std::string_view name = "UnLockType";
  static constexpr std::array<EnumMember, 3> members{{{"None", 0}, {"Gold", 1}, {"Task", 2}}};
};
std::string ToString(UnLockType t);

class RefShop : public RefBase {
 public:
  static constexpr std::string_view kRefName = "RefShop";
  static std::shared_ptr<RefShop> Create() { return std::make_shared<RefShop>(); }
  static inline RefStore<int32_t, RefShop> cacheMap;

  int32_t ItemId = 0;
  ::UnLockType UnLockType = ::UnLockType::None;
  // Gold needed (Gold) or the id of the task that unlocks the entry (Task).
  int32_t Param = 0;
  // Description; for Gold and Task a format with one placeholder {0}.
  std::string Desc;

  std::string GetFirstKeyName() const override { return "ItemId"; }
  std::string_view RefName() const override { return kRefName; }
  void LoadByLine(const RowMap& _value, int _line) override;

  // The record with this id, or null (logged).
  static std::shared_ptr<RefShop> GetRef(int32_t itemID);
};
