// The daily sign-in calendar: numbered days claimed one per calendar day, in order. The count
// of claimed days is stored under the sign-in task type's name, so it doubles as that task's
// counter; the date of the last claim is stored as an en-US date text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "refdata/RefSign.h"

enum class SignState { CanSign = 0, Signed = 1, SignLock = 2 };

class SignInfo {
 public:
  std::shared_ptr<RefSign> refSign;
  SignState signState = SignState::SignLock;

  explicit SignInfo(std::shared_ptr<RefSign> _refSign);
  // Signed up to the claimed count, claimable for the next day once a calendar day has passed,
  // locked otherwise.
  void Refresh();
};

class SignMgr : public Singleton<SignMgr> {
 public:
  static constexpr const char* LAST_SIGNED_TIME = "LastSignedTime";

  std::vector<std::shared_ptr<SignInfo>> signInfoList;
  // Whole days from the last claim to today (negative when the clock was set back).
  int dayInterval = 0;

  int SignDay() const;
  // Stores the count, then sends TaskValueChange [SignInDay] and SignDayChange [stored count].
  void SetSignDay(int value);
  // The stored date text; yesterday's midnight when there is none.
  std::string LastSignedTime() const;
  void SetLastSignedTime(const std::string& value);

  void Init();
  void Clear() {}
  void InitList();
  void RefreshList();
  bool HasCanSign();
  std::shared_ptr<SignInfo> GetSignInfo(int day) const;
  void TrySign(int day);

  // Days from the stored last claim to today. A stored text that is no date is logged and
  // counts as yesterday, so the player is neither locked out nor paid twice for it.
  int ComputeDayInterval() const;
};
