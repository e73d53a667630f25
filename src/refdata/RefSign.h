// The reward of each day of the sign-in calendar (table refdata/sign).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "refdata/RefBase.h"

// Read through RefBase::GetEnum, a cell "item" or "1" gives Item, while an empty or unknown one
// gives 0, Coin.
enum class RewardType { Coin = 0, Item = 1 };
template <>
struct EnumMeta<RewardType> {
  static constexpr std::string_view name = "RewardType";
  // Keep in step with the enumeration: a member left out here cannot be read by name or number,
  // and EnumName would print its number.
  static constexpr std::array<EnumMember, 2> members{{{"Coin", 0}, {"Item", 1}}};
};
std::string ToString(RewardType t);

class RefSign : public RefBase {
 public:
  static constexpr std::string_view kRefName = "RefSign";
  static std::shared_ptr<RefSign> Create() { return std::make_shared<RefSign>(); }
  static inline RefStore<int32_t, RefSign> cacheMap;

  int32_t Day = 0;
  ::RewardType RewardType = ::RewardType::Coin;
  int32_t RewardNum = 0;

  // Must match the table's column heading exactly.
  std::string GetFirstKeyName() const override { return "Day"; }
  std::string_view RefName() const override { return kRefName; }
  void LoadByLine(const RowMap& _value, int _line) override;

  static std::shared_ptr<RefSign> GetRef(int32_t day);
};
