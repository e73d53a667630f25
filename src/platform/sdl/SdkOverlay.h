// What the desktop stand-ins of outside services leave to the front end to show: a test ad
// network's full-screen ad (a countdown and a close button) and banner, a consent form (accept,
// decline), and an SDK's frame-rate label. They are built as ordinary UI on an overlay canvas
// above every other, so a tap on their buttons goes through the same UI hit test as the game's
// own buttons, for players and for scripted taps alike. What to show comes from an
// OverlaySource the executable wires up (the front end itself knows no SDK).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "engine/ui_events.h"

namespace platform {

struct OverlayState {
  bool adVisible = false;
  bool adRewarded = false;  // else an interstitial
  double adSecondsLeft = 0;
  bool adRewardEarned = false;
  bool bannerVisible = false;
  float bannerHeightPixels = 0;  // screen pixels
  bool consentVisible = false;
  bool labelVisible = false;
  std::string labelText;
  engine::Rect labelRect;  // screen pixels from the top left
  int labelFontSize = 14;
  bool labelBold = false;
  engine::Color labelColour = engine::Color::white();
};

struct OverlaySource {
  std::function<OverlayState()> state;
  std::function<void()> closeAd;
  std::function<void()> acceptConsent;
  std::function<void()> declineConsent;
  // The player's-language text of an English key with {0}, {1}, ... filled in; without it the
  // key itself is shown, filled in.
  std::function<std::string(const std::string& key, const std::vector<std::string>& args)> text;
  // The forms Han characters take in the player's language: "JP", "KR", "SC" or "TC".
  std::function<std::string()> hanRegion;
  // A text of the player's language, and what to do when the fonts cannot draw it (show English).
  std::function<std::string()> languageSample;
  std::function<void()> languageUndrawable;
};

class SdkOverlay : public engine::ComponentT<SdkOverlay> {
 public:
  const char* TypeName() const override { return "SdkOverlay"; }
  // Builds the overlay in the current engine's scene (kept across scene loads).
  static engine::Ref<SdkOverlay> Install(OverlaySource source);

  void Start() override;
  void LateUpdate() override;

 private:
  void Build();
  std::string Tr(const std::string& key, const std::vector<std::string>& args = {}) const;
  // Labels whose text is a fixed key, shown again in the current language every frame.
  std::vector<std::pair<engine::Ref<engine::Text>, std::string>> fixedTexts_;
  OverlaySource source_;
  engine::Ref<engine::GameObject> ad_, consent_, banner_, fpsLabel_;
  engine::Ref<engine::Text> adTitle_, adCountdown_, fpsText_;
  bool built_ = false;
  bool allHidden_ = false;  // the last frame showed no part of the overlay (and hid them all)
};

}  // namespace platform
