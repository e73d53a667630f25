// Frame-rate measuring shared by the SDK root's overlay and the stand-alone FPSDisplay label: one
// counter of frames and real time over half-second intervals.
#pragma once

#include <functional>
#include <string>

#include "engine/math.h"
#include "engine/object.h"

namespace Corvalt::Bundles::Internal {

// The label style of an immediate-mode overlay; the front end draws it.
struct TextStyle {
  int fontSize = 14;
  bool bold = false;
  engine::Color textColor = engine::Color::white();
};

// What the front end draws for an overlay label.
struct OverlayLabel {
  bool visible = false;
  std::string text;
  engine::Rect rect;  // screen pixels from the top left
  TextStyle style;
};

namespace Fps {
// Rounded to 2 decimals, ties to the even digit.
float Round2(float v);
// "FPS: 60.00 (16.67 ms)"; a number below 1 has no integer digit (".50").
std::string Text(float fps, float frameMS);
std::string TwoDecimals(double v);

// Frames and real time counted over intervals; each interval's end sets the rate and the frame
// time (rounded to 2 decimals) and starts the next.
struct Counter {
  float updateInterval = 0.5f;
  float elapsedIntervalTime = 0;
  int intervalFrameCount = 0;
  float fps = 0;
  float frameMS = 0;
  // Counts one frame of `unscaledDt` seconds; true when it ended an interval.
  bool Tick(float unscaledDt);
  std::string Text() const { return Fps::Text(fps, frameMS); }
};
}  // namespace Fps

class FPSDisplay : public engine::ComponentT<FPSDisplay> {
 public:
  enum class Alignment { Left = 0, Right = 1 };

  Fps::Counter counter;
  TextStyle style;
  int size = 16;
  engine::Vector2 position{16, 16};
  Alignment alignment = Alignment::Left;
  engine::Color colour{0, 1, 0, 1};
  // A UI text element to write into instead of drawing a label (set by whoever owns one).
  std::function<void(const std::string&)> textMesh;

  void Update() override;
  // The label the GUI pass draws; invisible while a text element is set. Its measured width
  // comes from the front end (`measureWidth`), which knows the font.
  OverlayLabel GUILabel(float screenWidth, const std::function<float(const std::string&, const TextStyle&)>& measureWidth) const;

  std::string GetFPSText() const { return counter.Text(); }
  const char* TypeName() const override { return "FPSDisplay"; }
};

}  // namespace Corvalt::Bundles::Internal
