/*
 * Passes the game's ad calls on to Corvalt::AdManager, with m_isRemoveAD deciding what is held
 * back. While it is set, interstitials and banners are not shown and a reward is granted without
 * an ad. Init() must run before the switch reflects the saved choice.
 */
#include "sdk/ads/AdManager.h"

#include "core/LocalSave.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "sdk/ads/CorvaltAdManager.h"

struct AdManagerFacadeReset {
  // Clears the flag in memory only; the saved value stays, and Init() reads it back.
  static void Run() { AdManager::m_isRemoveAD = false; }
};

namespace {
const engine::AutoReset resetFacade{[] { AdManagerFacadeReset::Run(); }};
}

// Only a stored 1 means removed; an absent key reads as -1.
void AdManager::Init() { m_isRemoveAD = LocalSave::GetInt(REMOVE_AD_KEY, -1) == 1; }

void AdManager::SetIsRemoveAD(bool v) {
  m_isRemoveAD = v;
  LocalSave::SetInt(REMOVE_AD_KEY, v ? 1 : -1);
}

void AdManager::ShowInterstitialAD() {
  if (!m_isRemoveAD) Corvalt::AdManager::Instance().ShowInterstitialAD();
}

bool AdManager::IsInterstitialADReady() { return Corvalt::AdManager::Instance().IsInterstitialCanShow(); }

// Ready while ads are removed, because ShowRewardAD() then calls done without an ad.
bool AdManager::IsRewardADReady() { return m_isRemoveAD || Corvalt::AdManager::Instance().IsRewardADReady(); }

void AdManager::ShowRewardAD(const std::string& name, std::function<void()> doneCallBack,
                             std::function<void()> failedCallBack) {
  if (m_isRemoveAD) {
    if (doneCallBack) doneCallBack();
    return;
  }
  if (IsRewardADReady())
    Corvalt::AdManager::Instance().ShowRewardAD(name, std::move(doneCallBack), std::move(failedCallBack));
  else
    ShowNoAdTip();
}

void AdManager::ShowNoAdTip() {
  if (s_showTip)
    s_showTip(NO_AD_TIP);
  else
    engine::Log::Info(NO_AD_TIP);
}

void AdManager::ShowBannerAD() {
  if (!m_isRemoveAD) Corvalt::AdManager::Instance().ShowBannerAD();
}

// Not tied to the switch, so a banner already on screen can still be taken down after ads were
// removed.
void AdManager::HideBannerAD() { Corvalt::AdManager::Instance().HideBannerAD(); }

float AdManager::GetBannerHigh() { return Corvalt::AdManager::Instance().GetBannerHeigh(); }

void AdManager::RemoveAd() { SetIsRemoveAD(true); }
