#include "ui/AnimText.h"

#include <cstdlib>

#include "core/ToolMgr.h"
#include "engine/engine.h"
#include "engine/registry.h"

HEXODUS_COMPONENT(AnimText, [](AnimText& t, engine::FieldReader& f) {
  engine::Text::ReadTextFields(t, f);
  t.headStr = f.String("headStr", t.headStr);
  t.animTime = f.Float("animTime", t.animTime);
  t.skipNumLimit = f.Int("skipNumLimit", t.skipNumLimit);
});

namespace {
// Frame times are sums of 1/60 s floats; a count of 0.5 s must end on its 30th frame.
constexpr float kAnimTimeEpsilon = 1e-5f;
}  // namespace

void AnimText::SetHeadStr(const std::string& _headStr) { headStr = _headStr; }

void AnimText::SetAnimTime(float _animTime) { animTime = _animTime; }

void AnimText::SetTarget(int _targetValue) {
  // 64-bit difference: the distance between two far-apart ints does not overflow.
  long long diff = std::llabs(static_cast<long long>(curValue) - _targetValue);
  // A count of no length would never reach its end: it jumps too.
  if (diff <= skipNumLimit || skipAnim || !(animTime > 0)) {
    lastValue = curValue = targetValue = _targetValue;
    curAnimTime = animTime;
    skipAnim = false;
    RefreshText();
    return;
  }
  targetValue = _targetValue;
  lastValue = curValue;
  curAnimTime = 0;
}

void AnimText::Update() {
  if (!(curAnimTime < animTime)) return;
  curAnimTime += engine::time().deltaTime;
  if (curAnimTime + kAnimTimeEpsilon >= animTime) {
    curAnimTime = animTime;
    curValue = targetValue;
  } else {
    curValue = ToolMgr::Lerp(lastValue, targetValue, curAnimTime / animTime);
  }
  RefreshText();
}

void AnimText::RefreshText() { SetText(headStr + std::to_string(curValue)); }
