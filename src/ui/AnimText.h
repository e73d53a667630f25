// A number label that counts to a new value: headStr followed by the value. Small changes
// (and the first value, and the first after the label was hidden) jump; larger ones count over
// animTime seconds of game time, showing whole numbers truncated toward the start value.
#pragma once

#include <string>

#include "engine/ui.h"

class AnimText : public engine::ComponentT<AnimText, engine::Text> {
 public:
  const char* TypeName() const override { return "AnimText"; }

  std::string headStr;       // shown before the number
  float animTime = 0.5f;     // seconds of one count
  float curAnimTime = 0;     // seconds into the current count
  int targetValue = 0;       // counted to
  int curValue = 0;          // shown
  int lastValue = 0;         // counted from
  bool skipAnim = true;      // the next SetTarget jumps
  int skipNumLimit = 3;      // differences up to this jump

  void SetHeadStr(const std::string& _headStr);
  void SetAnimTime(float _animTime);
  void SetTarget(int _targetValue);
  // headStr followed by curValue.
  void RefreshText();

  void Update() override;
  void OnDisable() override { skipAnim = true; }
};
