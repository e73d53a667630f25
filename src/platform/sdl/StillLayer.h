// What stays still on the screen drawn once into a picture and copied every frame, so that the
// software renderer only rasterises what moves.
//
// The scene hands over its drawing operations in painter's order, each with the screen box it
// may touch. An operation is still when everything of its object drew the same bytes last frame.
// The picture holds the background plus those still operations that can be drawn before every
// operation that is not in it: none of the operations drawn later over the same pixels comes
// earlier in the order. Copying the picture first and then drawing the rest in order therefore
// gives the same pixels as drawing everything (operations touching other pixels commute). When
// the picture no longer fits the frame (something moved in front of or behind a part of it) it is
// drawn again, or, if that happened only a moment ago, the frame is drawn whole.
//
// The picture covers only the box of what it holds: the board, or, once it holds what is drawn
// over the scene (the UI, drawn at the output's own coordinates), the output from its top-left
// corner, sky and all.
//
// When the output still holds the last frame (an offscreen image nothing else draws on), a
// frame that uses the picture needs it copied back only where something not in it was drawn
// last frame or is drawn now: everywhere else the output already shows the picture.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform {

class StillLayer {
 public:
  struct Op {
    uint64_t hash;   // of what it draws
    uint64_t group;  // the object it belongs to
    SDL_Rect box;    // the output pixels it may touch (x, y, w, h)
    bool anchored = false;  // drawn at output coordinates only (the picture then starts at 0, 0)
  };
  enum class Mode { Full, Use, Rebuild };
  struct Plan {
    Mode mode = Mode::Full;
    std::vector<uint8_t> inLayer;  // per op, for Use and Rebuild
    SDL_Rect box{};                // of the picture on the output
    // For Use: the picture is copied whole, or only onto these output rectangles.
    bool whole = true;
    std::vector<SDL_Rect> restore;
  };

  StillLayer() = default;
  ~StillLayer() { Drop(); }
  StillLayer(const StillLayer&) = delete;
  StillLayer& operator=(const StillLayer&) = delete;

  // The renderer the picture belongs to and its output's pixel format; null forgets the picture.
  void SetRenderer(SDL_Renderer* r, Uint32 format);
  // Off: every frame is drawn whole (the picture is kept for when it comes back on).
  void SetEnabled(bool on);
  bool enabled() const { return enabled_ && renderer_; }

  // Whether the output still holds what the last frame left on it (said before each Decide).
  void SetOutputKept(bool kept) {
    kept_ = kept;
    if (!kept) restorable_ = false;
  }
  // The frame was drawn some other way than its plan said: the output no longer shows the picture.
  void OutputLost() { restorable_ = false; }

  // Decides how this frame is drawn from its operations (in drawing order), the key of what lies
  // under them (background, view) and the output's clip rectangle.
  const Plan& Decide(const std::vector<Op>& ops, uint64_t underKey, const SDL_Rect& clip, int outW, int outH);
  // For a Rebuild: reads what is under the box from the output (the background, already drawn)
  // into the picture and makes it the render target, with the clip moved along; false when that
  // fails (the frame is then drawn whole). EndDraw goes back to the output.
  bool BeginDraw();
  void EndDraw();
  SDL_Texture* texture() const { return tex_; }
  // Bytes the picture holds.
  size_t bytes() const { return size_t(texW_) * size_t(texH_) * 4; }
  int rebuilds() const { return rebuilds_; }
  // Frames drawn with the picture (including those that drew it).
  int framesUsed() const { return used_; }
  // Of those, frames that copied it back only where something else was drawn.
  int framesPatched() const { return patched_; }

 private:
  // Which output cells (16 pixels square) something drawn so far may cover.
  struct Cover {
    int cols = 0, rows = 0;
    std::vector<uint8_t> cells;
    void Reset(int w, int h);
    bool Hit(const SDL_Rect& r) const;
    void Mark(const SDL_Rect& r);
  };
  void Drop();
  // What has to be copied back this frame, and what will have to be the next, from the cells
  // the operations not in the picture cover.
  void PlanRestore(const Cover& drawnOver, const SDL_Rect& clip);

  SDL_Renderer* renderer_ = nullptr;
  Uint32 format_ = SDL_PIXELFORMAT_ARGB8888;
  bool enabled_ = true;
  SDL_Texture* tex_ = nullptr;
  int texW_ = 0, texH_ = 0;
  // What the picture holds.
  bool have_ = false;
  uint64_t key_ = 0;
  SDL_Rect clip_{};
  SDL_Rect box_{};
  int outW_ = 0, outH_ = 0;
  std::vector<uint64_t> held_;
  int sinceBuild_ = 1000;
  int rebuilds_ = 0;
  int used_ = 0;
  int patched_ = 0;
  // Per object, the hash of what it drew last frame and this frame.
  std::unordered_map<uint64_t, uint64_t> last_, now_;
  std::vector<uint8_t> still_;
  Cover cover_;
  Plan plan_;
  // Cells something not in the picture was drawn on last frame; whether the output shows the
  // picture everywhere else.
  Cover dirtyLast_, dirtyNow_, fitCover_;
  bool restorable_ = false;
  bool kept_ = false;
};

}  // namespace platform
