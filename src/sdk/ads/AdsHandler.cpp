/*
 * Loads, shows and reports interstitial, rewarded and banner ads through the ad network held in
 * the shared services. A load call starts a CoLoad() routine that waits frame by frame until the
 * slot for its kind is ready, then sends the request; the network's answer reaches a handler that
 * raises the matching event, reports it and, after a failed load, loads again. The three slots in
 * waitRequestList are linked: a request of one kind delays the other two, and a failure lengthens
 * the wait of its own. Init() must run first, since without slots no request is sent.
 */
#include "sdk/ads/AdsHandler.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "sdk/CVSDKBundleBehaviour.h"
#include "sdk/CVSDKTime.h"
#include "sdk/SDKBundleSettings.h"
#include "core/CoDelegator.h"
#include "sdk/analytics/AnalyticsManager.h"
#include "sdk/services/SdkServices.h"

namespace Corvalt::Bundles::Internal {

using sdk_services::AdError;
using sdk_services::AdValue;
using Analytics::AnalyticsManager;

HEXODUS_COMPONENT(AdsHandler);

const char* ToString(RequestType t) {
  switch (t) {
    case RequestType::Inter: return "Inter";
    case RequestType::Reward: return "Reward";
    case RequestType::Banner: return "Banner";
  }
  return "Unknown";
}

// ---- WaitRequest ----

void WaitRequest::Update() {
  // Stops counting once at or below zero, so the last step may leave the wait slightly negative.
  if (waitTime > 0) waitTime -= engine::time().deltaTime;
}

void WaitRequest::AddFailTime() {
  // The first failure adds nothing, the next ones 1, 2, 4 and 8 seconds: with m_requestCount at 3,
  // ldexp(1.0, 2) is 4. The amount goes on top of the wait still left.
  waitTime += m_requestCount == 0 ? 0.0 : std::ldexp(1.0, m_requestCount - 1);
  m_requestCount++;
}

// ---- AdsHandler ----

namespace {
sdk_services::AdNetwork& Network() { return *sdk_services::Services().ads; }
void Info(const std::string& s) { engine::Log::Info(s); }
}  // namespace

// Ad reports here share one event name; the first value says what happened and an optional second
// carries a detail. At one or two values they stay under the default limit of 4.
void AdsHandler::Report(const EventValues& values) { SDKBundle::TrackCustomEvent(AD_TOTAL_EVENT, values); }

void AdsHandler::Init() {
  // Only a handler on a parentless object is marked to survive scene loads.
  if (auto* go = gameObject(); go && !go->transform().parent()) engine::GameObject::DontDestroyOnLoad(go);
  Network().SetRaiseAdEventsOnMainThread(true);
  engine::Ref<AdsHandler> self(this);
  // The answer may come after the handler is destroyed, so the callback holds a Ref and looks the
  // handler up again.
  Network().Initialize([self] {
    auto* h = self.get();
    if (!h) return;
    Info("【 MobileAds Initialize");
    h->LoadInterAD();
    h->LoadRewardAD();
  });
  // The ids are copied here, so a settings record that turns up later does not change them.
  rewardId = SDKBundle::GetRewardUnitID();
  interId = SDKBundle::GetInterUnitID();
  bannerId = SDKBundle::GetBannerUnitID();
  // Emptied first so that a second Init() still leaves one slot per kind. Pointers taken from
  // Timer() before this are no longer valid.
  waitRequestList.clear();
  waitRequestList.emplace_back(RequestType::Inter);
  waitRequestList.emplace_back(RequestType::Reward);
  waitRequestList.emplace_back(RequestType::Banner);
  OnADInitEvent.Invoke();
  Info("【Ads Initialized】");
  // Set without waiting for the network's own answer, and after the OnADInitEvent subscribers have
  // run. Update() counts the waits down only from here on.
  m_isInitSuccess = true;
}

void AdsHandler::Update() {
  if (!m_isInitSuccess) return;
  for (auto& w : waitRequestList) w.Update();
}

// ---- request slots ----

const WaitRequest* AdsHandler::Timer(RequestType t) const {
  for (auto& w : waitRequestList)
    if (w.CurType() == t) return &w;
  // Before Init() there are no slots, and IsReadyRequest() turns this null into not ready.
  return nullptr;
}

WaitRequest* AdsHandler::TimerMut(RequestType t) { return const_cast<WaitRequest*>(Timer(t)); }

bool AdsHandler::IsReadyRequest(RequestType t) const {
  const WaitRequest* w = Timer(t);
  return w && w->IsReadyRequest();
}

void AdsHandler::AddRequestDelayTime(RequestType t) {
  // The kind just requested is left out and the other two are pushed back, which keeps requests of
  // different kinds apart.
  for (auto& w : waitRequestList)
    if (w.CurType() != t) w.AddDelayTime();
}

void AdsHandler::AddRequestFailTime(RequestType t) {
  if (auto* w = TimerMut(t)) w->AddFailTime();
}

void AdsHandler::RemoveRequestFailTime(RequestType t) {
  if (auto* w = TimerMut(t)) w->RemoveFailTime();
}

// ---- load routines ----

engine::Routine AdsHandler::CoLoad(engine::Ref<AdsHandler> self, RequestType type) {
  while (self && !self->IsReadyRequest(type)) co_await engine::NextFrame{};
  // The loop ends either because the slot is ready or because the handler is gone, so the pointer
  // must be checked again.
  AdsHandler* h = self.get();
  if (!h) co_return;
  switch (type) {
    case RequestType::Inter: h->RequestInter(); break;
    case RequestType::Reward: h->RequestReward(); break;
    case RequestType::Banner: h->RequestBanner(); break;
  }
}

void AdsHandler::LoadInterAD() {
  // The mark stays set until OnInterLoaded(), through the wait and the network's load, so repeated
  // calls lead to a single request.
  if (m_coLoadInter) return;
  // Set before the routine starts: an answer arriving within that call would clear it, and setting
  // it afterwards would then block later loads.
  m_coLoadInter = true;
  m_routines[int(RequestType::Inter)] =
      CVCoDelegator::Coroutine(CoLoad(engine::Ref<AdsHandler>(this), RequestType::Inter), "CoLoadInter");
}

void AdsHandler::RequestInter() {
  // The old ad goes before the new one is asked for, so IsInterstitialADReady() is false until the
  // answer arrives.
  if (m_interAd) {
    m_interAd->Destroy();
    m_interAd.reset();
  }
  engine::Ref<AdsHandler> self(this);
  Network().LoadInterstitial(interId, [self](InterPtr ad, std::optional<AdError> error) {
    if (auto* h = self.get()) h->OnInterLoaded(std::move(ad), std::move(error));
  });
  Report({"ad_Total_Interstitial_Request"});
  AddRequestDelayTime(RequestType::Inter);
  Info("【RequestInterAD");
}

void AdsHandler::OnInterLoaded(InterPtr ad, std::optional<AdError> error) {
  if (error || !ad) {
    // Cleared before the failure handler, which calls LoadInterAD() and would be turned away by a
    // mark still set.
    m_coLoadInter = false;
    // A null ad without an error is treated as a failure with the text "no ad".
    HandleOnAdFailedToLoad(error.value_or(AdError{"no ad"}));
    return;
  }
  m_interAd = std::move(ad);
  if (CVSDKBundleBehaviour::IsCheckKey()) AnalyticsManager::AttachImpressionListener(interId, "interstitial");
  m_coLoadInter = false;
  HandleOnAdLoaded();
  // ad was moved from above, so the member is the one to pass.
  RegisterEventHandlers(m_interAd);
}

void AdsHandler::LoadRewardAD() {
  if (m_coLoadReward) return;
  // Held until OnRewardLoaded(), separately from the interstitial's mark, so both kinds can be
  // loading at once.
  m_coLoadReward = true;
  m_routines[int(RequestType::Reward)] =
      CVCoDelegator::Coroutine(CoLoad(engine::Ref<AdsHandler>(this), RequestType::Reward), "CoLoadReward");
}

void AdsHandler::RequestReward() {
  if (m_rewardedAd) {
    m_rewardedAd->Destroy();
    m_rewardedAd.reset();
  }
  engine::Ref<AdsHandler> self(this);
  Network().LoadRewarded(rewardId, [self](RewardPtr ad, std::optional<AdError> error) {
    if (auto* h = self.get()) h->OnRewardLoaded(std::move(ad), std::move(error));
  });
  Report({"ad_Total_Reward_Request"});
  AddRequestDelayTime(RequestType::Reward);
  Info("【RequestRewardAD】");
}

void AdsHandler::OnRewardLoaded(RewardPtr ad, std::optional<AdError> error) {
  if (error || !ad) {
    // Same order as for the interstitial: LoadRewardAD() in the failure handler needs the mark
    // clear.
    m_coLoadReward = false;
    HandleRewardedAdFailedToLoad(error.value_or(AdError{"no ad"}));
    return;
  }
  m_rewardedAd = std::move(ad);
  if (CVSDKBundleBehaviour::IsCheckKey()) AnalyticsManager::AttachImpressionListener(rewardId, "rewarded");
  m_coLoadReward = false;
  HandleRewardedAdLoaded();
  RegisterEventHandlers(m_rewardedAd);
}

void AdsHandler::LoadBenner() {
  if (m_coLoadBanner) return;
  // The mark covers only the wait for the request slot. It is set before the routine starts
  // and cleared by its end, so a routine that runs through at once leaves it clear and later
  // banner loads are not locked out.
  m_coLoadBanner = true;
  m_routines[int(RequestType::Banner)] =
      CVCoDelegator::Coroutine(CoLoad(engine::Ref<AdsHandler>(this), RequestType::Banner), "CoLoadBanner");
}

void AdsHandler::RequestBanner() {
  // The view is created once and then reloaded in place, unlike the other two kinds, which get a
  // new ad object per request.
  if (!m_bannerAD) CreateBannerView();
  // False until HandleBannerAdLoaded(), so ShowBanner() does not show the view while it is
  // reloading.
  m_isBannerLoad = false;
  if (m_bannerAD) m_bannerAD->LoadAd();
  AddRequestDelayTime(RequestType::Banner);
  Info("【RequestBannerAD");
  m_coLoadBanner = false;
}

// ---- showing ----

bool AdsHandler::IsInterstitialADReady() const { return m_interAd && m_interAd->CanShowAd(); }

void AdsHandler::ShowInterstitialAD() {
  // With nothing ready the call only starts a load; that ad is not shown on arrival, and the
  // caller has to ask again.
  if (IsInterstitialADReady())
    m_interAd->Show();
  else
    LoadInterAD();
}

bool AdsHandler::IsRewardADReady() const { return m_rewardedAd && m_rewardedAd->CanShowAd(); }

void AdsHandler::ShowRewardAD() {
  if (!IsRewardADReady()) {
    LoadRewardAD();
    return;
  }
  engine::Ref<AdsHandler> self(this);
  // The reward reaches the handler through this argument, while the opened, closed, failed and
  // paid events are wired in RegisterEventHandlers().
  m_rewardedAd->Show([self](const sdk_services::Reward& r) {
    if (auto* h = self.get()) h->HandleUserEarnedReward(r);
  });
}

void AdsHandler::CreateBannerView() {
  if (m_bannerAD) m_bannerAD->Destroy();
  m_bannerAD = Network().CreateBanner(bannerId, sdk_services::AdPosition::Bottom);
  if (!m_bannerAD) return;
  if (CVSDKBundleBehaviour::IsCheckKey()) AnalyticsManager::AttachImpressionListener(bannerId, "banner");
  // Wired once per view, since later loads reuse the same one.
  RegisterEventHandlers(m_bannerAD);
}

void AdsHandler::ShowBanner() {
  if (!SDKBundle::IsEnableAndroidBannerAd() || isBannerShow) return;
  // With nothing loaded a load starts, and HandleBannerAdLoaded() then marks the banner shown.
  // HideBanner() leaves m_isBannerLoad alone, so a hidden banner goes straight to Show().
  if (!m_isBannerLoad) {
    isBannerShow = false;
    LoadBenner();
    return;
  }
  m_bannerAD->Show();
  isBannerShow = true;
  Info("【bannerAD show");
  OnBannerShownEvent.Invoke();
}

void AdsHandler::HideBanner() {
  if (!m_bannerAD) return;
  m_bannerAD->Hide();
  // Lets ShowBanner() past its guard again.
  isBannerShow = false;
  OnBannerAdHideEvent.Invoke();
}

void AdsHandler::DestroyBanner() {
  if (m_bannerAD) m_bannerAD->Destroy();
  m_bannerAD.reset();
}

float AdsHandler::GetBannerHeigh() const { return m_bannerAD ? m_bannerAD->GetHeightInPixels() : 50.0f; }

// ---- event wiring ----

namespace {
// A network callback that reaches the handler only while it still exists.
template <class Fn>
auto Bind(engine::Ref<AdsHandler> self, Fn fn) {
  // Takes whatever arguments the event passes, so one helper fits handlers with a value, an error
  // or nothing.
  return [self, fn](auto&&... args) {
    if (auto* h = self.get()) (h->*fn)(std::forward<decltype(args)>(args)...);
  };
}
}  // namespace

void AdsHandler::RegisterEventHandlers(const InterPtr& ad) {
  if (!ad) return;
  engine::Ref<AdsHandler> self(this);
  ad->OnAdPaid = Bind(self, &AdsHandler::HandleInterAdPaid);
  ad->OnAdFullScreenContentOpened = Bind(self, &AdsHandler::HandleOnAdOpened);
  ad->OnAdFullScreenContentClosed = Bind(self, &AdsHandler::HandleOnAdClosed);
  ad->OnAdFullScreenContentFailed = Bind(self, &AdsHandler::HandleOnAdFailedToShow);
}

void AdsHandler::RegisterEventHandlers(const RewardPtr& ad) {
  if (!ad) return;
  engine::Ref<AdsHandler> self(this);
  ad->OnAdPaid = Bind(self, &AdsHandler::HandleRewardedAdPaid);
  ad->OnAdFullScreenContentOpened = Bind(self, &AdsHandler::HandleRewardedAdOpening);
  ad->OnAdFullScreenContentClosed = Bind(self, &AdsHandler::HandleRewardedAdClosed);
  ad->OnAdFullScreenContentFailed = Bind(self, &AdsHandler::HandleRewardedAdFailedToShow);
}

void AdsHandler::RegisterEventHandlers(const BannerPtr& ad) {
  if (!ad) return;
  engine::Ref<AdsHandler> self(this);
  ad->OnAdPaid = Bind(self, &AdsHandler::HandleBannerPaid);
  // Banner loads answer through the view's events; the other kinds answer through the callback
  // given to the load request.
  ad->OnBannerAdLoaded = Bind(self, &AdsHandler::HandleBannerAdLoaded);
  ad->OnBannerAdLoadFailed = Bind(self, &AdsHandler::HandleBannerAdFailedToLoad);
  ad->OnAdFullScreenContentOpened = Bind(self, &AdsHandler::HandleBannerAdOpened);
  ad->OnAdFullScreenContentClosed = Bind(self, &AdsHandler::HandleBannerAdClosed);
}

// ---- network callbacks ----

void AdsHandler::HandleInterAdPaid(const AdValue& value) { OnInterPaidEvent.Invoke(value, m_interAd); }

void AdsHandler::HandleOnAdLoaded() {
  Info("【HandleOnAdLoaded event received");
  OnInterLoadSucceedEvent.Invoke();
  Report({"ad_Total_Interstitial_Loaded"});
  RemoveRequestFailTime(RequestType::Inter);
}

void AdsHandler::HandleOnAdFailedToLoad(const AdError& error) {
  const std::string& msg = error.GetMessage();
  Info("【HandleOnAdFailedToLoad event received with message: " + msg);
  OnInterLoadFailEvent.Invoke();
  Report({"ad_Total_Interstitial_LoadFailed", msg});
  // Tries again with no limit on attempts; the spacing comes from the slot's wait.
  LoadInterAD();
  AddRequestFailTime(RequestType::Inter);
}

void AdsHandler::HandleOnAdOpened() {
  // Without the key neither the reports nor OnInterShownEvent happen.
  if (!CVSDKBundleBehaviour::IsCheckKey()) return;
  Info("【HandleOnAdOpened event received");
  const int minutes = CVSDKTime::Instance().CountMinutes();
  // Play time gets its own report up to and including minute 50; from 51 on it is left out.
  if (minutes <= 50) Report({"minutes_Ad_Interstitial", minutes});
  Report({"ad_Total_Interstitial_Showed"});
  AnalyticsManager::SendAdEvent("show", "Interstitial", SDK_NAME, "ad_Total_Interstitial_Showed");
  SDKBundle::TrackFirebaseCustomEvent("ad_Total_Interstitial_Showed", std::nullopt);
  SDKBundle::TrackSingularCustomEvent("ad_Total_Interstitial_Showed", std::nullopt);
  OnInterShownEvent.Invoke();
}

void AdsHandler::HandleOnAdFailedToShow(const AdError& error) {
  Report({"ad_Total_Interstitial_FailedShow", error.GetMessage()});
}

void AdsHandler::HandleOnAdClosed() {
  Info("【HandleAdClosed event received");
  OnInterCloseEvent.Invoke();
  // Starts loading the next ad as soon as this one closes; RequestInter() destroys the old object.
  LoadInterAD();
}

void AdsHandler::HandleRewardedAdPaid(const AdValue& value) { OnRVPaidEvent.Invoke(value, m_rewardedAd); }

void AdsHandler::HandleRewardedAdLoaded() {
  Info("【HandleRewardedAdLoaded event received");
  OnRVLoadSucceedEvent.Invoke();
  Report({"ad_Total_Reward_Loaded"});
  RemoveRequestFailTime(RequestType::Reward);
}

void AdsHandler::HandleRewardedAdFailedToLoad(const AdError& error) {
  const std::string& msg = error.GetMessage();
  Info("【HandleRewardedAdFailedToLoad event received with message: " + msg);
  OnRVLoadFailedEvent.Invoke();
  Report({"ad_Total_Reward_LoadFailed", msg});
  LoadRewardAD();
  AddRequestFailTime(RequestType::Reward);
}

void AdsHandler::HandleRewardedAdOpening() {
  if (!CVSDKBundleBehaviour::IsCheckKey()) return;
  Info("【HandleRewardedAdOpening event received");
  const int minutes = CVSDKTime::Instance().CountMinutes();
  if (minutes <= 50) Report({"minutes_Ad_Reward", minutes});
  Report({"ad_Total_Reward_Showed"});
  AnalyticsManager::SendAdEvent("show", "RewardedVideo", SDK_NAME, "ad_Total_Reward_Showed");
  SDKBundle::TrackSingularCustomEvent("ad_Total_Reward_Showed", std::nullopt);
  OnRVShownEvent.Invoke();
}

void AdsHandler::HandleRewardedAdFailedToShow(const AdError& error) {
  const std::string& msg = error.GetMessage();
  Info("【HandleRewardedAdFailedToShow event received with message: " + msg);
  OnRVFailedToShowEvent.Invoke();
  Report({"ad_Total_Reward_FailedShow", msg});
  // Replaces the ad that could not be shown. No failure wait is added, as the load itself had
  // succeeded.
  LoadRewardAD();
}

void AdsHandler::HandleRewardedAdClosed() {
  Info("【HandleRewardedAdClosed event received");
  OnRVCloseEvent.Invoke();
  LoadRewardAD();
}

void AdsHandler::HandleUserEarnedReward(const sdk_services::Reward&) {
  Info("【HandleUserEarnedReward event received");
  // The Reward argument is not passed on: subscribers learn only that a reward was earned.
  OnRVRewardUserEvent.Invoke();
  Report({"ad_Total_Reward_Done"});
}

void AdsHandler::HandleBannerPaid(const AdValue& value) {
  Info("【HandleBannerPaid event");
  OnBannerPaidEvent.Invoke(value, m_bannerAD);
  // The banner's show report hangs on the paid event, so ShowBanner() does not send it.
  AnalyticsManager::SendAdEvent("show", "Banner", SDK_NAME, "ad_Total_Banner_Showed");
}

void AdsHandler::HandleBannerAdLoaded() {
  Info("【HandleBannerAdLoaded event received");
  m_isBannerLoad = true;
  // A loaded banner counts as shown without a call to Show(). A reload while it is already marked
  // raises only the load event.
  if (!isBannerShow) {
    isBannerShow = true;
    Info("【bannerAD show");
    OnBannerShownEvent.Invoke();
  }
  OnBannerLoadEvent.Invoke();
  Report({"ad_Total_Banner_Loaded"});
}

void AdsHandler::HandleBannerAdFailedToLoad(const AdError& error) {
  const std::string& msg = error.GetMessage();
  Info("【HandleFailedToReceiveAd event received with message: " + msg);
  OnBannerLoadFailEvent.Invoke();
  Report({"ad_Total_Banner_LoadFailed", msg});
  // RequestBanner() cleared the mark when it sent the request, so this call is not turned away by
  // it.
  LoadBenner();
  AddRequestFailTime(RequestType::Banner);
}

void AdsHandler::HandleBannerAdOpened() {
  Info("【HandleBannerAdOpened event received");
  OnBannerClickEvent.Invoke();
}

void AdsHandler::HandleBannerAdClosed() {
  Info("【HandleAdClosed event received");
  // The closed banner no longer counts as loaded; the load started below sets this again through
  // HandleBannerAdLoaded().
  m_isBannerLoad = false;
  OnBannerCloseEvent.Invoke();
  LoadBenner();
}

}  // namespace Corvalt::Bundles::Internal
