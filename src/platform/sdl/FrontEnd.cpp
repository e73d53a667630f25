#include "platform/sdl/FrontEnd.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/clipboard.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/output_file.h"
#include "engine/resources.h"
#include "engine/screen.h"
#include "engine/ui.h"
#include "platform/FrameLoop.h"
#include "platform/sdl/Draw.h"
#include "platform/sdl/DrawFill.h"
#include "platform/sdl/MixerAudio.h"
#include "platform/sdl/PictureFile.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/SdkOverlay.h"
#include "platform/sdl/Text.h"
#include "platform/sdl/UiRenderer.h"

namespace platform {

namespace {
namespace fs = std::filesystem;

// The write position lives in the stream's spare pointer, as a number (not read through a
// size_t reference to a pointer, which the optimiser may assume never aliases).
size_t WriterPosition(SDL_RWops* c) { return size_t(reinterpret_cast<uintptr_t>(c->hidden.unknown.data2)); }
void SetWriterPosition(SDL_RWops* c, size_t p) { c->hidden.unknown.data2 = reinterpret_cast<void*>(uintptr_t(p)); }

// An SDL stream that collects what is written to it in memory.
SDL_RWops* MemoryWriter(std::string& out) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->hidden.unknown.data1 = &out;
  rw->hidden.unknown.data2 = nullptr;  // the position
  rw->size = [](SDL_RWops* c) -> Sint64 { return Sint64(static_cast<std::string*>(c->hidden.unknown.data1)->size()); };
  rw->seek = [](SDL_RWops* c, Sint64 offset, int whence) -> Sint64 {
    auto& t = *static_cast<std::string*>(c->hidden.unknown.data1);
    size_t p = WriterPosition(c);
    Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? Sint64(p) : Sint64(t.size());
    if (base + offset < 0) return SDL_SetError("seek before the start");
    p = size_t(base + offset);
    SetWriterPosition(c, p);
    return Sint64(p);
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* c, const void* data, size_t size, size_t num) -> size_t {
    auto& t = *static_cast<std::string*>(c->hidden.unknown.data1);
    size_t p = WriterPosition(c);
    size_t n = size * num;
    if (t.size() < p + n) t.resize(p + n);
    t.replace(p, n, static_cast<const char*>(data), n);
    SetWriterPosition(c, p + n);
    return num;
  };
  rw->close = [](SDL_RWops* c) -> int {
    SDL_FreeRW(c);
    return 0;
  };
  return rw;
}

// The surface as PNG bytes, written to `path` as engine::WriteOutputFile does (never a cut file).
bool SavePng(SDL_Surface* surface, const std::string& path, std::string& why) {
  std::string png;
  SDL_RWops* rw = MemoryWriter(png);
  if (!rw || IMG_SavePNG_RW(surface, rw, 1) != 0) {
    why = fmt::format("cannot make the screenshot {}: {}", path, IMG_GetError());
    return false;
  }
  return engine::WriteOutputFile(path, png, &why);
}

// The desktop's clipboard; only reachable while SDL's video part is up (a window is open).
class SdlClipboard final : public engine::ClipboardBackend {
 public:
  bool SetText(const std::string& text) override {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    engine::Log::Warning(fmt::format("Front end: cannot copy to the clipboard: {}", SDL_GetError()));
    return false;
  }
  std::optional<std::string> GetText() override {
    char* text = SDL_GetClipboardText();  // "" (never null) when empty or on failure
    if (!text) return std::nullopt;
    std::string out = text;
    SDL_free(text);
    return out;
  }
};
using Clock = std::chrono::steady_clock;

constexpr int kUiLayer = 5;

class SdlFrontEnd final : public FrontEnd {
 public:
  ~SdlFrontEnd() override {
    Detach();
    ui_.reset();
    scene_.SetRenderer(nullptr);
    SetOutputSurface(renderer_, nullptr);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
  }

  bool Init(const FrontEndOptions& o, std::string& error) {
    options_ = o;
    opened_ = o.processStart ? *o.processStart : Clock::now();
    int w = std::max(o.width, 16), h = std::max(o.height, 16);
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as touches
    // A software-drawn window goes straight to the window system, not through a GL texture.
    if (!o.gpu) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (o.headless) {
      if (SDL_Init(0) != 0) {
        error = fmt::format("cannot start SDL: {}", SDL_GetError());
        return false;
      }
      surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
      renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
      if (!renderer_) {
        error = fmt::format("cannot draw offscreen: {}", SDL_GetError());
        return false;
      }
    } else {
      // With no desktop session in sight, skip the drivers that need one (they only complain on
      // stderr) and try the console's.
      auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
      };
      if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER") && !kHostPacesFrames)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
      if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = fmt::format(
            "no display to open a window on ({}); run with --headless to play offscreen "
            "(--screenshot PATH saves what it shows)",
            SDL_GetError());
        return false;
      }
      // SDL falls back on drivers that draw nowhere when it finds no display; unless someone
      // asked for one of those on purpose, that is no display.
      const char* driver = SDL_GetCurrentVideoDriver();
      const char* asked = std::getenv("SDL_VIDEODRIVER");
      if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy") && !(asked && *asked)) {
        error = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set); run with --headless "
                "to play offscreen (--screenshot PATH saves what it shows)";
        return false;
      }
      window_ = SDL_CreateWindow("Hexodus", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
      if (!window_) {
        error = fmt::format("cannot open a window ({}); run with --headless to play offscreen", SDL_GetError());
        return false;
      }
      SDL_SetWindowMinimumSize(window_, 120, 200);
      Uint32 flags = o.gpu ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
      if (o.gpu && o.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
      renderer_ = SDL_CreateRenderer(window_, -1, flags);
      if (!renderer_ && o.gpu) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      if (!renderer_) {
        error = fmt::format("cannot draw in the window: {}", SDL_GetError());
        return false;
      }
      SDL_RendererInfo info;
      if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        // Only a GPU renderer waits for the display; the software one is paced by the loop.
        vsync_ = o.gpu && o.vsync && (info.flags & SDL_RENDERER_PRESENTVSYNC) && !(info.flags & SDL_RENDERER_SOFTWARE);
        engine::Log::Info(fmt::format("Front end: window {}x{} drawn with SDL's {} renderer{}", w, h, info.name,
                                      vsync_ ? ", vsync" : ""));
      }
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    UseRenderer();
    if (TTF_Init() != 0) engine::Log::Warning(fmt::format("Front end: no text: {}", TTF_GetError()));
    IMG_Init(IMG_INIT_PNG);
    fs::path fonts = FindFontDir(o.fontDir);
    if (fonts.empty())
      engine::Log::Warning(
          "Front end: no DejaVu fonts found (install fonts-dejavu-core, or give --font-dir); texts are not drawn");
    ui_ = std::make_unique<UiRenderer>(renderer_, fonts);
    return true;
  }

  void Attach(engine::Engine& e) override {
    Detach();
    engine_ = &e;
    if (window_) {
      float dpi = 0;
      if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &dpi, nullptr, nullptr) == 0 && dpi > 0)
        e.Get<engine::Screen>().SetDpi(dpi);
      SetIcon(e);
      e.Get<engine::Clipboard>().SetBackend(std::make_shared<SdlClipboard>());
      // A page opens its audio after the first frame: a browser's audio start is slow, and
      // nothing sounds before the first tap anyway.
      if (!options_.mute && !kHostPacesFrames) OpenAudio(e);
      audioPending_ = !options_.mute && kHostPacesFrames;
    }
    if (presentEveryTick_) InstallTickHook();
    FollowWindow();
    // What the desktop ad network and consent form leave to the front end to show.
    engine::Engine* previous = engine::Engine::CurrentOrNull();
    if (previous != &e) e.MakeCurrent();
    overlay_ = SdkOverlay::Install(overlaySource_);
    if (previous && previous != &e) previous->MakeCurrent();
  }

  void SetOverlaySource(OverlaySource source) override { overlaySource_ = std::move(source); }

  void Detach() override {
    if (!engine_) return;
    if (overlay_) engine::GameObject::Destroy(overlay_->gameObjectRef());
    overlay_.reset();
    if (tickHook_) engine_->RemoveHook(tickHook_);
    tickHook_ = 0;
    if (audio_) engine_->Get<engine::Audio>().SetBackend(nullptr);
    audio_.reset();
    audioPending_ = false;
    if (window_) engine_->Get<engine::Clipboard>().SetBackend(nullptr);
    engine_ = nullptr;
  }

  void RenderFrame() override {
    Draw();
    Present();
  }

  bool SaveScreenshot(const std::string& path, std::string* error) override {
    Draw();
    bool ok = false;
    std::string why;
    if (surface_) {
      SDL_RenderFlush(renderer_);
      ok = SavePng(surface_, path, why);
    } else {
      int w = 0, h = 0;
      OutputSize(w, h);
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (s && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0) {
        ok = SavePng(s, path, why);
      } else {
        why = SDL_GetError();
      }
      if (s) SDL_FreeSurface(s);
    }
    Present();
    if (!ok && error) *error = why.find(path) == std::string::npos ? fmt::format("cannot make the screenshot {}: {}", path, why) : why;
    return ok;
  }

  void RunLoop(const LoopLimits& limits) override {
    if (!engine_) return;
    const double freq = double(SDL_GetPerformanceFrequency());
    // One frame; false when the loop is over. It keeps its own counters: in a browser it runs
    // after this call has returned.
    auto frame = [this, limits, freq, last = SDL_GetPerformanceCounter(), elapsed = 0.0, frames = 0,
                  first = true]() mutable -> bool {
      if (quit_ || engine_->quitRequested()) return false;
      if (limits.stopRequested && limits.stopRequested()) return false;
      if (limits.frames && frames >= *limits.frames) return false;
      if (limits.seconds && elapsed >= double(*limits.seconds) - 1e-6) return false;
      PumpEvents(true);
      if (quit_) return false;
      Uint64 now = SDL_GetPerformanceCounter();
      // Real time, but never more than a tenth of a second at once: a stall (a dragged window,
      // a slow disk) must not make characters jump.
      float dt = first ? 1.0f / 60.0f : float(double(now - last) / freq);
      dt = std::clamp(dt, 1e-4f, 0.1f);
      last = now;
      first = false;
      engine_->Tick(dt);
      elapsed += dt;
      ++frames;
      if (minimized_) {
        if (!kHostPacesFrames) SDL_Delay(16);
        return true;
      }
      RenderFrame();
      if (!vsync_ && !kHostPacesFrames) {
        // Without vsync, keep to about 60 frames a second rather than spinning.
        double spent = double(SDL_GetPerformanceCounter() - now) / freq;
        if (spent < 1.0 / 60.0) SDL_Delay(Uint32((1.0 / 60.0 - spent) * 1000.0));
      }
      return true;
    };
    RunFrames(frame);
  }

  void PresentEveryTick(bool on) override {
    presentEveryTick_ = on;
    if (!engine_) return;
    if (on && !tickHook_) InstallTickHook();
    if (!on && tickHook_) {
      engine_->RemoveHook(tickHook_);
      tickHook_ = 0;
    }
  }

  void OutputSize(int& w, int& h) const override {
    if (surface_) {
      w = surface_->w;
      h = surface_->h;
    } else if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) {
      SDL_GetWindowSize(window_, &w, &h);
    }
  }

  void Resize(int width, int height) override {
    width = std::max(width, 16);
    height = std::max(height, 16);
    if (window_) {
      SDL_SetWindowSize(window_, width, height);
      return;
    }
    // A new offscreen image: the renderer draws on its surface, so both are made again.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
    if (!r) {
      if (s) SDL_FreeSurface(s);
      engine::Log::Warning(fmt::format("Front end: cannot resize the offscreen image: {}", SDL_GetError()));
      return;
    }
    fs::path fonts = ui_ ? ui_->text().fontDir() : fs::path();
    ui_.reset();  // its textures belong to the old renderer
    scene_.SetRenderer(nullptr);
    SetOutputSurface(renderer_, nullptr);
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    surface_ = s;
    renderer_ = r;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    UseRenderer();
    ui_ = std::make_unique<UiRenderer>(renderer_, fonts);
    FollowWindow();
  }

  void SetStillLayer(bool on) override { scene_.SetStillLayer(on); }

  bool CapturePixels(std::vector<uint32_t>& argb, int& w, int& h) override {
    Draw();
    OutputSize(w, h);
    argb.assign(size_t(w) * size_t(h), 0);
    bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4) == 0;
    Present();
    return ok;
  }

  bool headless() const override { return surface_ != nullptr; }
  const FrameStats& stats() const override { return stats_; }

 private:
  // The scene renderer on the current renderer; the still layer only on a software one (a GPU
  // draws the whole frame fast), in the output's own pixel format so copies are exact.
  void UseRenderer() {
    SDL_RendererInfo info;
    bool software = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    Uint32 format = surface_ ? surface_->format->format : SDL_GetWindowPixelFormat(window_);
    if (format == SDL_PIXELFORMAT_UNKNOWN) software = false;
    scene_.SetRenderer(renderer_, format, software && options_.stillLayer);
    // A software renderer draws on the offscreen image or the window's own surface.
    SDL_Surface* image = surface_;
    SDL_Window* window = window_;
    if (!software)
      SetOutputSurface(renderer_, nullptr);
    else if (image)
      SetOutputSurface(renderer_, [image] { return image; });
    else
      SetOutputSurface(renderer_, [window] { return SDL_GetWindowSurface(window); });
  }

  // The game's screen takes the window's shape (the design size grown along one side): the
  // background fills the window, the UI's edge anchors sit at its edges and the board is framed
  // in what is left, whatever the aspect.
  void FollowWindow() {
    if (!engine_) return;
    int w = 0, h = 0;
    OutputSize(w, h);
    int lw = 0, lh = 0;
    ViewMap::CoverSize(w, h, engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight, lw, lh);
    auto& screen = engine_->Get<engine::Screen>();
    if (screen.width() != lw || screen.height() != lh) screen.SetSize(lw, lh);
  }

  ViewMap CurrentView() const {
    int w = 0, h = 0;
    OutputSize(w, h);
    float lw = engine::Screen::kDefaultWidth, lh = engine::Screen::kDefaultHeight;
    if (engine_) {
      auto& s = engine_->Get<engine::Screen>();
      lw = float(s.width());
      lh = float(s.height());
    }
    return ViewMap::Fit(w, h, lw, lh);
  }

  void Draw() {
    auto start = Clock::now();
    FollowWindow();
    ViewMap view = CurrentView();
    SDL_RenderSetClipRect(renderer_, nullptr);
    engine::Engine* previous = engine::Engine::CurrentOrNull();
    if (engine_ && previous != engine_) engine_->MakeCurrent();
    auto cameras = engine_ ? engine::Camera::allCameras() : decltype(engine::Camera::allCameras()){};
    const engine::Camera* first = nullptr;
    for (auto& cam : cameras)
      if (cam && !first) first = cam.get();
    if (engine_ && first) scene_.Collect(*engine_);
    // The bars; skipped when the first camera's background paints every pixel anyway (a whole
    // screen cleared costs as much as a quarter of a frame in software).
    // An offscreen image keeps the last frame until something else draws on it.
    bool kept = surface_ != nullptr && options_.keepFrame;
    if (!first || !scene_.BackgroundCovers(*first, view)) {
      SDL_SetRenderDrawColor(renderer_, 18, 20, 28, 255);
      SDL_RenderClear(renderer_);
      kept = false;
    }
    scene_.SetOutputKept(kept);
    if (!engine_) return;

    SDL_FRect vp = view.Viewport();
    SDL_Rect clip{int(std::floor(vp.x)), int(std::floor(vp.y)), int(std::ceil(vp.w)), int(std::ceil(vp.h))};
    SDL_RenderSetClipRect(renderer_, &clip);

    if (overlaySource_.hanRegion && ui_) ui_->text().SetHanRegion(overlaySource_.hanRegion());
    if (overlaySource_.languageSample && overlaySource_.languageUndrawable && ui_ && ui_->text().ready()) {
      std::string sample = overlaySource_.languageSample();
      if (sample != checkedSample_) {
        checkedSample_ = sample;
        if (!ui_->text().MissingGlyphs(sample).empty()) overlaySource_.languageUndrawable();
      }
    }
    if (!first) scene_.Collect(*engine_);
    auto canvases = engine::Canvas::CanvasesInDrawOrder();
    // Each graphic its own piece while the scene's frame is drawn through the still layer.
    std::function<DrawList&(uint64_t)> piece;
    scene_.SetPictureEpoch(ui_->pictures().dropped());
    std::unordered_set<engine::Canvas*> drawn;
    bool background = false;
    for (auto& cam : cameras) {
      if (!cam) continue;
      bool meshes = uint32_t(cam->cullingMask) & ~(1u << kUiLayer);
      if (meshes)
        scene_.DrawMeshes(*cam, view, list_, !background);
      else if (!background)
        scene_.DrawBackground(*cam, view, list_);
      background = true;
      if (scene_.layering() && !piece) piece = [this](uint64_t id) -> DrawList& { return scene_.Piece(id, list_); };
      for (engine::Canvas* c : canvases) {
        engine::Canvas* root = c->rootCanvas();
        if (root && root->renderCamera() == cam.get()) {
          ui_->DrawCanvas(*c, view, list_, piece);
          drawn.insert(c);
        }
      }
    }
    if (!background) list_.FillRect(vp, SDL_Color{49, 77, 120, 255});
    for (engine::Canvas* c : canvases)  // overlays, and canvases whose camera is missing
      if (!drawn.count(c)) ui_->DrawCanvas(*c, view, list_, piece);
    scene_.FinishFrame(list_);
    list_.Flush(renderer_);
    ui_->EndFrame();
    scene_.EndFrame();
    stats_.stillLayerFrames = scene_.stillLayer().framesUsed();
    stats_.stillLayerPatched = scene_.stillLayer().framesPatched();
    stats_.stillLayerBytes = scene_.stillLayer().bytes();
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (previous && previous != engine_) previous->MakeCurrent();
    stats_.lastDrawMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    stats_.uiPicturesMade = ui_->pictures().made();
  }

  void Present() {
    if (window_) SDL_RenderPresent(renderer_);
    ++stats_.framesDrawn;
    if (stats_.firstPresentMs < 0) {
      stats_.firstPresentMs = std::chrono::duration<double, std::milli>(Clock::now() - opened_).count();
      if (window_) engine::Log::Info(fmt::format("Front end: first frame shown {:.0f} ms after start",
                                                 stats_.firstPresentMs));
#ifdef __EMSCRIPTEN__
      // The page hides its loading text and notes the time.
      if (window_) EM_ASM(if (Module.onFirstFrame) Module.onFirstFrame(););
#endif
    } else if (audioPending_ && engine_) {
      audioPending_ = false;
      OpenAudio(*engine_);
    }
  }

  void OpenAudio(engine::Engine& e) {
    std::string why;
    audio_ = MixerAudio::Open(&why);
    if (audio_)
      e.Get<engine::Audio>().SetBackend(audio_);
    else
      engine::Log::Info("Front end: no sound (" + why + ")");
  }

  void InstallTickHook() {
    // After the frame's destroys: the scene as the frame left it.
    tickHook_ = engine_->AddHook(engine::Phase::Destroy + 50, [this] {
      if (!window_) return;
      PumpEvents(false);
      if (quit_ && engine_) engine_->RequestQuit();
      if (!minimized_) RenderFrame();
    });
  }

  engine::Vector2 ToLogical(float windowX, float windowY) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    OutputSize(ow, oh);
    float px = windowX * float(ow) / float(std::max(ww, 1)), py = windowY * float(oh) / float(std::max(wh, 1));
    return CurrentView().ToLogical(px, py);
  }

  // Window events, and (for players) the pointer.
  void PumpEvents(bool pointer) {
    SDL_Event ev;
    auto* input = engine_ ? &engine_->Get<engine::Input>() : nullptr;
    while (SDL_PollEvent(&ev)) {
      switch (ev.type) {
        case SDL_QUIT:
          quit_ = true;
          break;
        case SDL_WINDOWEVENT:
          if (!engine_) break;
          switch (ev.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
              engine_->SendFocus(true);
              break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
              if (input) input->Reset();
              engine_->SendFocus(false);  // the game saves here
              break;
            case SDL_WINDOWEVENT_MINIMIZED:
              minimized_ = true;
              engine_->SendPause(true);
              break;
            case SDL_WINDOWEVENT_RESTORED:
              if (minimized_) engine_->SendPause(false);
              minimized_ = false;
              break;
            default:
              break;
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (pointer && input && ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID)
            input->PointerDown(ToLogical(float(ev.button.x), float(ev.button.y)));
          break;
        case SDL_MOUSEBUTTONUP:
          if (pointer && input && ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID)
            input->PointerUp(ToLogical(float(ev.button.x), float(ev.button.y)));
          break;
        case SDL_MOUSEMOTION:
          if (pointer && input && ev.motion.which != SDL_TOUCH_MOUSEID)
            input->PointerMove(ToLogical(float(ev.motion.x), float(ev.motion.y)));
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          if (!pointer || !input) break;
          // The first finger is the pointer; the others are ignored until it lifts.
          if (ev.type == SDL_FINGERDOWN && !fingerDown_) {
            fingerDown_ = true;
            finger_ = ev.tfinger.fingerId;
          } else if (!fingerDown_ || ev.tfinger.fingerId != finger_) {
            break;
          }
          int ww = 1, wh = 1;
          SDL_GetWindowSize(window_, &ww, &wh);
          engine::Vector2 p = ToLogical(ev.tfinger.x * float(ww), ev.tfinger.y * float(wh));
          if (ev.type == SDL_FINGERDOWN) input->PointerDown(p);
          if (ev.type == SDL_FINGERMOTION) input->PointerMove(p);
          if (ev.type == SDL_FINGERUP) {
            input->PointerUp(p);
            fingerDown_ = false;
          }
          break;
        }
        default:
          break;
      }
    }
  }

  void SetIcon(engine::Engine& e) {
    // assets/desktop/hexodus-64.png, beside the resource root.
    fs::path icon = e.Get<engine::Resources>().root().parent_path() / "desktop" / "hexodus-64.png";
    std::error_code ec;
    if (!fs::is_regular_file(icon, ec)) return;
    if (SDL_Surface* s = LoadPicture(icon.string())) {
      SDL_SetWindowIcon(window_, s);
      SDL_FreeSurface(s);
    }
  }

  FrontEndOptions options_;
  Clock::time_point opened_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<UiRenderer> ui_;
  SceneRenderer scene_;
  DrawList list_;
  engine::Engine* engine_ = nullptr;
  std::shared_ptr<MixerAudio> audio_;
  engine::Ref<SdkOverlay> overlay_;
  OverlaySource overlaySource_;
  std::string checkedSample_;  // the language text last checked against the fonts
  int tickHook_ = 0;
  bool presentEveryTick_ = false;
  bool audioPending_ = false;
  bool vsync_ = false;
  bool quit_ = false;
  bool minimized_ = false;
  bool fingerDown_ = false;
  SDL_FingerID finger_ = 0;
  FrameStats stats_;
};
}  // namespace

std::unique_ptr<FrontEnd> FrontEnd::Open(const FrontEndOptions& options, std::string& error) {
  auto fe = std::make_unique<SdlFrontEnd>();
  if (!fe->Init(options, error)) return nullptr;
  return fe;
}

}  // namespace platform
