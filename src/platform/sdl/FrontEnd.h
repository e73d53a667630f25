// The desktop front end: a window (or an offscreen image) that shows the scene graph of a running
// engine, feeds the engine's pointer from the mouse and touch screen, and plays its sounds.
//
// This header carries no SDL type, so the executable can include it without SDL's headers; the
// implementation lives in the `hexodus_sdl` library.
//
// The game always sees a logical portrait screen of 1080x1920 pixels (the engine's Screen
// default). The window shows that screen scaled to fit, centred, with bars on the longer side;
// pointer positions are mapped back onto it, so a tap lands where the game draws.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/SdkOverlay.h"

namespace engine {
class Engine;
}

namespace platform {

struct FrontEndOptions {
  // Offscreen: draw into an image in memory; no display, no audio device, no window events.
  bool headless = false;
  // Size of the window (in screen points) or of the offscreen image (in pixels).
  int width = 540;
  int height = 960;
  // Folder of the DejaVu fonts; empty: $HEXODUS_FONT_DIR, then the usual system folders.
  std::string fontDir;
  bool vsync = true;
  // Windowed: draw with the GPU. By default the window is drawn by the same software renderer
  // as screenshots (identical pictures, no graphics driver loaded, a small memory footprint).
  bool gpu = false;
  // Windowed: open with no audio device even when one exists.
  bool mute = false;
  // Software renderer: what stays still between frames (the board at rest) is drawn once into a
  // picture and copied, and only what moves is drawn each frame. Same pixels either way.
  bool stillLayer = true;
  // Offscreen: the image keeps each frame, so the next copies that picture back only where
  // something else was drawn. Off, every frame copies it whole, as a window (whose buffer is not
  // kept from one present to the next) always does.
  bool keepFrame = true;
  // When the process started, for the first-frame report (default: when the front end opens).
  std::optional<std::chrono::steady_clock::time_point> processStart;
};

// When the window frame loop stops on its own (besides a closed window or a quit request).
struct LoopLimits {
  std::optional<int> frames;
  std::optional<float> seconds;  // of game-loop (real) time
  std::function<bool()> stopRequested;
};

struct FrameStats {
  int framesDrawn = 0;
  double lastDrawMs = 0;       // time the last frame took to draw (and present)
  double firstPresentMs = -1;  // since the process started, -1 before the first
  size_t uiPicturesMade = 0;   // UI pictures (resampled sprites, panels, texts) made so far
  int stillLayerFrames = 0;    // drawn with the still layer's picture
  int stillLayerPatched = 0;   // of those, drawn by copying it back only where things changed
  size_t stillLayerBytes = 0;  // what that picture holds now
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Opens the window, or the offscreen target when headless. Null when it cannot: `error` holds
  // one line for the player (for a window without a display, it suggests --headless).
  static std::unique_ptr<FrontEnd> Open(const FrontEndOptions& options, std::string& error);

  // Joins a booted engine (before its first frame): pointer input, audio, screen density.
  // Detach undoes it; the destructor detaches too.
  virtual void Attach(engine::Engine& e) = 0;
  // What the overlay above the game shows (test ads, consent form, frame-rate label); set
  // before Attach. Without one the overlay stays empty.
  virtual void SetOverlaySource(OverlaySource source) = 0;
  virtual void Detach() = 0;

  // Draws the scene as it is now; a window also shows it.
  virtual void RenderFrame() = 0;
  // Draws the scene as it is now and writes it as a PNG file.
  virtual bool SaveScreenshot(const std::string& path, std::string* error = nullptr) = 0;

  // Draws the scene as it is now and reads it back (ARGB, rows from the top).
  virtual bool CapturePixels(std::vector<uint32_t>& argb, int& w, int& h) = 0;
  // Turns the still layer (see FrontEndOptions) off or back on.
  virtual void SetStillLayer(bool on) = 0;

  // Windowed play: runs the attached engine on real time (one long frame never moves the game
  // on by more than a tenth of a second) until the window closes, the game asks to quit or a
  // limit is reached. Events go to the engine between frames; each frame is drawn and shown.
  // In a browser it returns at once and the page runs the frames (platform/FrameLoop.h).
  virtual void RunLoop(const LoopLimits& limits) = 0;
  // Windowed: also draw and show a frame after every tick someone else runs (scripted sessions
  // on a fixed step), handling window events in between.
  virtual void PresentEveryTick(bool on) = 0;

  // Output size in pixels (the drawable, which on high-density screens exceeds the window).
  virtual void OutputSize(int& w, int& h) const = 0;
  // Resizes the window or the offscreen image.
  virtual void Resize(int width, int height) = 0;
  virtual bool headless() const = 0;
  virtual const FrameStats& stats() const = 0;
};

}  // namespace platform
