// The rules, told once: the first time a level shows the player a stop tile or a yellow, blue or
// red character, a one-line caption with a small picture of that rule appears over the bottom
// of the board. It never takes a tap (the tap goes on to the board) and the first tap anywhere
// sends it away. Each rule is stored as seen when its caption shows, so it shows once per
// install; a level that brings two new rules tells the next one on a later level.
#pragma once

#include <optional>
#include <string>

#include "core/Singleton.h"
#include "core/Send.h"
#include "engine/object.h"

class LevelInfo;

enum class RuleKind { Stop, Yellow, Blue, Red };

class RuleCaption : public Singleton<RuleCaption> {
 public:
  // "RuleSeen" + Stop / Yellow / Blue / Red, bool, false.
  static constexpr const char* kSeenPrefix = "RuleSeen";
  static constexpr const char* kStopText = "A red tile stops whoever walks onto it";
  static constexpr const char* kYellowText = "Yellow turns one step clockwise when bumped";
  static constexpr const char* kBlueText = "Blue ignores taps; a bump turns it white";
  static constexpr const char* kRedText = "Red climbs onto the first one it meets and rides it";

  static const char* TextOf(RuleKind k);
  static std::string SeenKey(RuleKind k);
  // The first rule on this level the player has not been told, in the order above.
  static std::optional<RuleKind> FirstUnseen(const LevelInfo& level);

  // The caption object of the main window (a child "RuleCaption" with "Text" and "Icon"); from
  // then on every level start is looked at, the current one at once.
  void Bind(engine::GameObject* caption);
  // The text shown, or nothing.
  std::optional<std::string> Shown() const;
  void Dismiss();

 private:
  void OnLevelStart(const SendArgs&);
  void Show(RuleKind k);

  engine::Ref<engine::GameObject> root_;
  std::optional<RuleKind> showing_;
  int hook_ = -1;
  int shownFrame_ = 0;
  bool listening_ = false;
};
