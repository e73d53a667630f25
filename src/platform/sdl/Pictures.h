// Pictures made once at the size they are drawn, so SDL's software renderer copies them one to
// one (its fast blit) instead of scaling or blending triangle by triangle: sprites resampled,
// rounded panels, the blob shadow, emoji bubbles. Kept while they are used.
#pragma once

#include <SDL.h>

#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/sdl/Draw.h"

namespace platform {

// `src`'s rectangle `from` resampled to `w` x `h` by averaging (with premultiplied alpha, so
// edges keep their colour) into a new ARGB8888 surface; null on failure.
SDL_Surface* Resample(SDL_Surface* src, const SDL_Rect& from, int w, int h);

// Bounded by the bytes its pictures hold, not by their number: a few screen-size panels in a big
// window weigh as much as hundreds of small glyph runs. Pictures used in the current frame are
// never dropped, so a frame that needs more than the budget still draws whole.
class PictureCache {
 public:
  static constexpr size_t kDefaultBudget = size_t(6) << 20;
  explicit PictureCache(SDL_Renderer* r, size_t budgetBytes = kDefaultBudget) : renderer_(r), budget_(budgetBytes) {}
  ~PictureCache() { Clear(); }
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The picture of that key if it is kept (null if not, or if it could not be made).
  SDL_Texture* Find(const std::string& key);
  // The picture of that key, made by `make` (an ARGB8888 surface it hands over) the first time.
  SDL_Texture* Get(const std::string& key, const std::function<SDL_Surface*()>& make);
  // The picture of that key, drawn by `draw` into a transparent `w` x `h` target the first time.
  SDL_Texture* Draw(const std::string& key, int w, int h, const std::function<void(SDL_Renderer*)>& draw);
  // Forgets pictures not used for a while; once a frame.
  void EndFrame();
  void Clear();
  size_t size() const { return pictures_.size(); }
  size_t made() const { return made_; }  // pictures made since the cache was opened
  // Pictures destroyed since the cache was opened: a texture's address may then be reused for
  // a different picture, so whatever remembers pictures by address must forget them.
  size_t dropped() const { return dropped_; }
  size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    SDL_Texture* tex;
    int lastUse;
    size_t bytes;
  };
  void Keep(const std::string& key, SDL_Texture* t);
  SDL_Renderer* renderer_;
  size_t budget_;
  size_t bytes_ = 0;
  size_t made_ = 0;
  size_t dropped_ = 0;
  int frame_ = 0;
  int lastTrim_ = -1000;
  std::unordered_map<std::string, Entry> pictures_;
};

}  // namespace platform
