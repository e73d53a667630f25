/*
 * Counts frames and real time, turns each finished interval into a rate and a frame time, and
 * formats both for display. FPSDisplay ticks its own counter every Update, then either writes the
 * text to textMesh or prepares a style for the label that GUILabel returns.
 */
#include "sdk/FPSDisplay.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/registry.h"

namespace Corvalt::Bundles::Internal {

namespace Fps {

// nearbyint follows the current rounding mode, by default ties to even: 0.125 becomes 12.5, then
// 12, then 0.12.
float Round2(float v) { return float(std::nearbyint(double(v) * 100.0) / 100.0); }

std::string TwoDecimals(double v) {
  std::string s = fmt::format("{:.2f}", v);
  // Only a leading zero goes: "0.50" becomes ".50" and "-0.50" becomes "-.50", while "10.50" is
  // untouched.
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return s;
}

std::string Text(float fps, float frameMS) {
  return "FPS: " + TwoDecimals(fps) + " (" + TwoDecimals(frameMS) + " ms)";
}

bool Counter::Tick(float unscaledDt) {
  intervalFrameCount++;
  elapsedIntervalTime += unscaledDt;
  if (elapsedIntervalTime < updateInterval) return false;
  // 25 frames over 0.5 s give 50 frames per second and 20 ms per frame.
  fps = Round2(intervalFrameCount / elapsedIntervalTime);
  frameMS = Round2(elapsedIntervalTime * 1000.0f / intervalFrameCount);
  intervalFrameCount = 0;
  // Time beyond updateInterval is not carried over, because the averages above already include it.
  elapsedIntervalTime = 0;
  return true;
}

}  // namespace Fps

HEXODUS_COMPONENT(FPSDisplay, [](FPSDisplay& d, engine::FieldReader& f) {
  d.size = f.Int("size", d.size);
  d.position = f.Vec2("position", d.position);
  d.alignment = f.Int("alignment", 0) == 1 ? FPSDisplay::Alignment::Right : FPSDisplay::Alignment::Left;
  d.colour = f.Col("colour", d.colour);
  d.counter.updateInterval = f.Float("updateInterval", d.counter.updateInterval);
});

void FPSDisplay::Update() {
  counter.Tick(engine::time().unscaledDeltaTime);
  if (textMesh) {
    textMesh(GetFPSText());
  } else {
    // Copied on every update, so a later change of size or colour shows.
    style.fontSize = size;
    style.bold = true;
    style.textColor = colour;
  }
}

OverlayLabel FPSDisplay::GUILabel(float screenWidth,
                                  const std::function<float(const std::string&, const TextStyle&)>& measureWidth) const {
  OverlayLabel label;
  if (textMesh) return label;
  label.visible = true;
  label.text = GetFPSText();
  label.style = style;
  float x = position.x;
  // On the right, position.x is the margin from the right edge: width 800, margin 16 and a text
  // 120 wide give x = 664. Without measureWidth the text counts as 0 wide.
  if (alignment == Alignment::Right) x = screenWidth - position.x - (measureWidth ? measureWidth(label.text, style) : 0);
  label.rect = {x, position.y, 200, 100};
  return label;
}

}  // namespace Corvalt::Bundles::Internal
