/*
 * Paces ads on top of AdsHandler. Init restores the saved counters and flags, sets the clock,
 * subscribes to the handler's events and then starts the handler. Update runs the clock until an
 * interstitial may show, and showing or closing one restarts it. For a rewarded ad the name and
 * callbacks are kept from the show request until the handler's events settle the outcome.
 */
#include "sdk/ads/CorvaltAdManager.h"

#include <algorithm>
#include <fmt/format.h>

#include "core/LocalSave.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "sdk/SDKBundleSettings.h"
#include "sdk/analytics/AnalyticsManager.h"

namespace Corvalt {

using Bundles::Internal::AdsHandler;
using Bundles::Internal::EventValues;
using Bundles::Internal::SDKBundle;

HEXODUS_COMPONENT(AdManager);

// Stops counting once at or below 0, so the wait overshoots by no more than one frame.
void WaitLogEvent::Update() {
  if (waitTime > 0) waitTime -= engine::time().deltaTime;
}

// ---- persisted properties ----

void AdManager::SetRewardAdCount(int v) {
  m_rewardAdCount = v;
  LogAdCount("Reward", v);
  LocalSave::SetInt(REWARD_AD_COUNT, v);
}

void AdManager::SetInterstitialAdCount(int v) {
  m_intertitialAdCount = v;
  LogAdCount("Interstitial", v);
  LocalSave::SetInt(INTERSTITIAL_AD_COUNT, v);
}

// Stored as 1 or -1. Init reads a missing key as 1, so a fresh install counts as a first open.
void AdManager::SetIsFirstOpen(bool v) {
  m_isFirstOpen = v;
  LocalSave::SetInt(AD_IS_FIRST_OPEN, v ? 1 : -1);
}

void AdManager::SetIsRemoveAD(bool v) {
  m_isRemoveAD = v;
  LocalSave::SetInt(REMOVE_AD_KEY, v ? 1 : -1);
}

void AdManager::Report(const std::string& value) {
  SDKBundle::TrackCustomEvent(AdsHandler::AD_TOTAL_EVENT, EventValues{value});
}

// ---- start-up and clock ----

void AdManager::Init() {
  if (auto* go = gameObject(); go && !go->transform().parent()) engine::GameObject::DontDestroyOnLoad(go);
  m_rewardAdCount = LocalSave::GetInt(REWARD_AD_COUNT, 0);
  m_intertitialAdCount = LocalSave::GetInt(INTERSTITIAL_AD_COUNT, 0);
  m_isRemoveAD = LocalSave::GetInt(REMOVE_AD_KEY, -1) == 1;
  SetIsFirstOpen(LocalSave::GetInt(AD_IS_FIRST_OPEN, 1) == 1);
  if (SDKBundle::IsEnableOpenIntervalTime()) {
    const double t = m_isFirstOpen ? SDKBundle::GetFirstOpenInterIntervalTime() : SDKBundle::GetOpenInterIntervalTime();
    // The opening wait and the clock both start at t. When the wait ends, Update swaps in the
    // regular interval but keeps the clock: with t = 10 and a regular interval of 30, an
    // interstitial is due about 20 seconds after the wait; with t = 60, on the frame the wait
    // ends.
    interIntervalTime = t;
    cutdownOpenTime = t;
    // Cleared only after t was chosen, so this run uses the first-open interval and later runs use
    // the other one.
    SetIsFirstOpen(false);
    LocalSave::SaveAll();
    curInterTime = t;
  } else {
    interIntervalTime = SDKBundle::GetInterIntervalTime();
    // The clock starts full, so without an opening interval the first counted frame makes an
    // interstitial due.
    curInterTime = interIntervalTime;
  }
  auto& h = AdsHandler::Instance();
  // Subscribed before h.Init(), so the handlers are in place when the network starts.
  h.OnInterCloseEvent.Add([] { AdManager::Instance().OnInterClose(); });
  h.OnRVCloseEvent.Add([] { AdManager::Instance().OnRVClose(); });
  h.OnRVRewardUserEvent.Add([] { AdManager::Instance().OnRVRewardUser(); });
  h.OnRVFailedToShowEvent.Add([] { AdManager::Instance().OnRVFailedToShow(); });
  m_initialised = true;
  h.Init();
}

void AdManager::Update() {
  if (!AdsHandler::HasInstance() || !AdsHandler::Instance().IsInitSuccess()) return;
  interLogEvent.Update();
  rewardLogEvent.Update();
  // Once an interstitial is due the clock stands still until a show or a reset clears the flag.
  if (m_isRemoveAD || isReadyInterTime) return;
  const double delta = engine::time().deltaTime;
  if (cutdownOpenTime > 0) {
    cutdownOpenTime -= delta;
    // The frame that ends the opening wait falls through and also counts towards the regular
    // clock.
    if (cutdownOpenTime > 0) return;
    cutdownOpenTime = 0;
    interIntervalTime = SDKBundle::GetInterIntervalTime();
  }
  curInterTime += delta;
  if (curInterTime >= interIntervalTime) {
    curInterTime = 0;
    isReadyInterTime = true;
  }
}

void AdManager::RemoveAds() {
  SetIsRemoveAD(true);
  engine::Log::Info("【Remove Inter AD Success!");
}

void AdManager::ResetInterTime() {
  curInterTime = 0;
  isReadyInterTime = false;
}

void AdManager::LogAdCount(const std::string& name, int count) {
  // Only exact totals are reported: going from 4 to 5 rewarded ads sends ad_Reward_Count_5, while
  // 6 sends nothing.
  if (std::find(adCountList.begin(), adCountList.end(), count) == adCountList.end()) return;
  const std::string event = fmt::format("ad_{}_Count_{}", name, count);
  SDKBundle::TrackFirebaseCustomEvent(event, std::nullopt);
  SDKBundle::TrackSingularCustomEvent(event, std::nullopt);
}

// ---- interstitial ----

bool AdManager::IsInterstitialADReady() const {
  return AdsHandler::HasInstance() && AdsHandler::Instance().IsInterstitialADReady();
}

// Makes the same checks as ShowInterstitialAD, but without logging or reporting.
bool AdManager::IsInterstitialCanShow() const {
  return cutdownOpenTime <= 0 && !m_isRemoveAD && isReadyInterTime && IsInterstitialADReady();
}

void AdManager::ShowInterstitialAD() {
  if (cutdownOpenTime > 0) {
    engine::Log::Info("【Skip Inter! CutDown Open Time");
    return;
  }
  if (m_isRemoveAD || !isReadyInterTime) {
    engine::Log::Info(fmt::format("【Skip Inter! IsRemoveAD_{}:InterTime_{}", m_isRemoveAD ? "True" : "False",
                                  isReadyInterTime ? "True" : "False"));
    return;
  }
  if (IsInterstitialADReady()) {
    AdsHandler::Instance().ShowInterstitialAD();
    SetInterstitialAdCount(m_intertitialAdCount + 1);
    curInterTime = 0;
    isReadyInterTime = false;
    IsPlayingAD = true;
    return;
  }
  // A report sets the wait to about 5 seconds, so repeated calls in that time stay silent. Update
  // counts it down only after the network has initialised.
  if (interLogEvent.IsReadyLogEvent()) {
    interLogEvent.AddDelayTime();
    Report("ad_Total_Interstitial_Not_Load");
  }
}

void AdManager::OnInterClose() {
  IsPlayingAD = false;
  // The clock may have run while the ad was open. Restarting it here measures the next interval
  // from the close.
  curInterTime = 0;
  isReadyInterTime = false;
}

// ---- rewarded ----

bool AdManager::IsRewardADReady() const {
  if (m_isRemoveAD) return true;
  return AdsHandler::HasInstance() && AdsHandler::Instance().IsRewardADReady();
}

void AdManager::ShowRewardAD(const std::string& _adName, std::function<void()> doneCallBack,
                             std::function<void()> failedCallBack) {
  // This only reads the throttle. Clicks are reported each time until a not-loaded report starts
  // the wait, which then holds them back too.
  if (rewardLogEvent.IsReadyLogEvent()) Report("ad_" + _adName + "_Reward_BtnClick");
  if (IsRewardADReady()) {
    // Name and callbacks are stored before the show call, because the reward and failure events
    // read them. With no ad ready, neither callback is stored or called.
    AdName = _adName;
    rewardDoneCallBack = std::move(doneCallBack);
    rewardFailedCallBack = std::move(failedCallBack);
    Report("ad_" + AdName + "_Reward_Showed");
    Bundles::Internal::Analytics::AnalyticsManager::TrackCustomEvent(
        "ad_aa_Reward_Showed:ad_" + AdName + "_Reward_Showed", EventValues{});
    AdsHandler::Instance().ShowRewardAD();
    IsPlayingAD = true;
    return;
  }
  if (rewardLogEvent.IsReadyLogEvent()) {
    rewardLogEvent.AddDelayTime();
    Report("ad_Total_Reward_Not_Load");
    Report("ad_" + _adName + "_Reward_Not_Load");
  }
}

// The report needs AdName, so it is cleared only afterwards. The done callback follows after the
// short delay.
void AdManager::OnRVRewardUser() {
  SetRewardAdCount(m_rewardAdCount + 1);
  Report("ad_" + AdName + "_Reward_Done");
  AdName.clear();
  CoDeleyRewardDone();
}

void AdManager::OnRewardDoneCallBack() { CoDeleyRewardDone(); }

void AdManager::CoDeleyRewardDone() {
  engine::StartCoroutine(this, CoDeleyRewardDoneBody(engine::Ref<AdManager>(this)), "CoDeleyRewardDone");
}

// Holds a Ref instead of a bare pointer: if the component is gone when the wait ends, get() gives
// null and nothing runs.
engine::Routine AdManager::CoDeleyRewardDoneBody(engine::Ref<AdManager> self) {
  co_await engine::WaitForSeconds{delayRewardTime};
  if (auto* m = self.get()) m->RewardDone();
}

void AdManager::RewardDone() {
  // Moved out and cleared before the call, so a callback that requests another rewarded ad can
  // store its own without it being wiped here.
  auto done = std::move(rewardDoneCallBack);
  rewardDoneCallBack = nullptr;
  if (done) done();
  // A finished reward also restarts the interstitial clock, so a full interval passes before the
  // next interstitial is due.
  ResetInterTime();
}

void AdManager::OnRVFailedToShow() {
  Report("ad_" + AdName + "_Reward_FailedShow");
  // Cleared before the call for the same reason as in RewardDone.
  auto failed = std::move(rewardFailedCallBack);
  rewardFailedCallBack = nullptr;
  if (failed) failed();
}

void AdManager::OnRVClose() { IsPlayingAD = false; }

// ---- banner ----

bool AdManager::IsBannerADReady() const { return AdsHandler::HasInstance() && AdsHandler::Instance().IsBannerLoad(); }
void AdManager::ShowBannerAD() { AdsHandler::Instance().ShowBanner(); }
void AdManager::HideBannerAD() { AdsHandler::Instance().HideBanner(); }
void AdManager::DestoryannerAD() { AdsHandler::Instance().DestroyBanner(); }
// Falls back to a height of 50 while no AdsHandler exists, so asking for the height does not need
// one.
float AdManager::GetBannerHeigh() const {
  return AdsHandler::HasInstance() ? AdsHandler::Instance().GetBannerHeigh() : 50.0f;
}

}  // namespace Corvalt
