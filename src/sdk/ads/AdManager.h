// The advertising facade the game's screens call. It adds the game's own ads-removed switch and
// the tip shown when no ad is ready.
#pragma once

#include <functional>
#include <string>

class AdManager {
 public:
  static constexpr const char* REMOVE_AD_KEY = "REMOVE_NO_KEY";
  static constexpr const char* NO_AD_TIP = "Please wait, AD not ready";

  static void Init();
  static bool IsRemoveAD() { return m_isRemoveAD; }
  static void SetIsRemoveAD(bool v);

  static void ShowInterstitialAD();
  static bool RemoveCheck() { return m_isRemoveAD; }
  static bool IsInterstitialADReady();
  static bool IsRewardADReady();
  // done runs at most once: 0.1 s after the reward was earned, or at once while ads are
  // removed. With no ad ready the tip is shown and nothing is called back.
  static void ShowRewardAD(const std::string& name, std::function<void()> doneCallBack,
                           std::function<void()> failedCallBack);
  static void ShowBannerAD();
  static void HideBannerAD();
  static float GetBannerHigh();
  static void RemoveAd();

  // How the tip reaches the screen. The window layer sets it to its tip window
  // (CVMsgTipWindow.ShowTip with the text and no format arguments); until then the text goes
  // to the log.
  static void SetShowNoAdTip(std::function<void(const std::string& text)> fn) { s_showTip = std::move(fn); }
  static void ShowNoAdTip();

 private:
  static inline bool m_isRemoveAD = false;
  static inline std::function<void(const std::string&)> s_showTip;
  friend struct AdManagerFacadeReset;
};
