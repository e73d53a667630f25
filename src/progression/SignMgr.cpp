/*
 * Runs the sign-in calendar from two stored values, the count of claimed days and the date of the
 * last claim. Refreshing turns them into a state per day, using dayInterval, which must be
 * computed first. TrySign moves both values on and pays the reward.
 */
#include "progression/SignMgr.h"

#include "core/LocalSave.h"
#include "core/Send.h"
#include "engine/log.h"
#include "progression/CurrencyMgr.h"
#include "progression/DateText.h"
#include "refdata/RefTask.h"

SignInfo::SignInfo(std::shared_ptr<RefSign> _refSign) : refSign(std::move(_refSign)) { Refresh(); }

void SignInfo::Refresh() {
  if (!refSign) return;
  const SignMgr& mgr = SignMgr::Instance();
  const int n = mgr.SignDay();
  const int d = refSign->Day;
  // With 3 days claimed, days 1 to 3 are Signed and day 4 is CanSign if dayInterval is above 0;
  // day 5 and later stay locked however many days have passed.
  if (d <= n)
    signState = SignState::Signed;
  else if (d == n + 1 && mgr.dayInterval > 0)
    signState = SignState::CanSign;
  else
    signState = SignState::SignLock;
}

int SignMgr::SignDay() const { return LocalSave::GetInt(TaskType::SignInDay, 0); }

void SignMgr::SetSignDay(int value) {
  LocalSave::SetInt(TaskType::SignInDay, value);
  Send::SendMsg(SendType::TaskValueChange, {TaskType::SignInDay});
  Send::SendMsg(SendType::SignDayChange, {SignDay()});
}

std::string SignMgr::LastSignedTime() const {
  // With nothing stored the last claim counts as yesterday, which gives an interval of 1 and makes
  // the first day claimable at once.
  return LocalSave::GetString(LAST_SIGNED_TIME, date_text::FormatGeneral(date_text::TodayLocal() - 1));
}

void SignMgr::SetLastSignedTime(const std::string& value) { LocalSave::SetString(LAST_SIGNED_TIME, value); }

int SignMgr::ComputeDayInterval() const {
  const std::string stored = LastSignedTime();
  const int64_t today = date_text::TodayLocal();
  auto last = date_text::ParseGeneral(stored);
  if (!last) {
    engine::Log::Error("LastSignedTime is not a date: \"" + stored + "\", taken as yesterday");
    return 1;
  }
  int64_t days = today - *last;
  // A date centuries away is still "many days"; keep it in range.
  if (days > 1000000) days = 1000000;
  // The sign is kept, as a negative interval blocks claiming until the clock passes the stored
  // date.
  if (days < -1000000) days = -1000000;
  return static_cast<int>(days);
}

void SignMgr::Init() {
  // Must come before InitList, because each SignInfo reads dayInterval in its constructor.
  dayInterval = ComputeDayInterval();
  InitList();
}

void SignMgr::InitList() {
  signInfoList.clear();
  for (const auto& [day, ref] : RefSign::cacheMap) {
    (void)day;
    signInfoList.push_back(std::make_shared<SignInfo>(ref));
  }
}

void SignMgr::RefreshList() {
  dayInterval = ComputeDayInterval();
  for (auto& info : signInfoList) info->Refresh();
}

bool SignMgr::HasCanSign() {
  // Works out the interval again first, so that a midnight passed since the last refresh is
  // noticed.
  RefreshList();
  for (auto& info : signInfoList)
    if (info->signState == SignState::CanSign) return true;
  return false;
}

std::shared_ptr<SignInfo> SignMgr::GetSignInfo(int day) const {
  for (const auto& info : signInfoList)
    if (info->refSign && info->refSign->Day == day) return info;
  return nullptr;
}

void SignMgr::TrySign(int day) {
  auto info = GetSignInfo(day);
  if (!info) {
    engine::Log::Error("signInfo is null:" + std::to_string(day));
    return;
  }
  if (info->signState != SignState::CanSign) return;
  SetSignDay(SignDay() + 1);
  SetLastSignedTime(date_text::FormatGeneral(date_text::TodayLocal()));
  // The last claim is now today, so the interval becomes 0 and the following day cannot be claimed
  // until tomorrow.
  dayInterval = ComputeDayInterval();
  info->Refresh();
  // Every reward kind pays gold.
  CurrencyMgr& gold = CurrencyMgr::Instance();
  // refSign needs no check, since GetSignInfo returns only entries that have one.
  gold.SetGold(gold.Gold() + info->refSign->RewardNum);
}
