// Pictures made once at the size they are drawn, so SDL's software renderer copies them one to
// one (its fast blit) instead of scaling or blending triangle by triangle: sprites resampled,
// rounded panels, the blob shadow, emoji bubbles. Kept while they are used.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <unordered_map>

namespace platform {

// `src`'s rectangle `from` resampled to `w` x `h` by averaging (with premultiplied alpha, so
// edges keep their colour) into a new ARGB8888 surface; null on failure.
SDL_Surface* Resample(SDL_Surface* src, const SDL_Rect& from, int w, int h);

class PictureCache {
 public:
  explicit PictureCache(SDL_Renderer* r, size_t keep = 96) : renderer_(r), keep_(keep) {}
  ~PictureCache() { Clear(); }
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The picture of that key, made by `make` (an ARGB8888 surface it hands over) the first time.
  SDL_Texture* Get(const std::string& key, const std::function<SDL_Surface*()>& make);
  // The picture of that key, drawn by `draw` into a transparent `w` x `h` target the first time.
  SDL_Texture* Draw(const std::string& key, int w, int h, const std::function<void(SDL_Renderer*)>& draw);
  // Forgets pictures not used for a while; once a frame.
  void EndFrame();
  void Clear();
  size_t size() const { return pictures_.size(); }

 private:
  struct Entry {
    SDL_Texture* tex;
    int lastUse;
  };
  SDL_Renderer* renderer_;
  size_t keep_;
  int frame_ = 0;
  std::unordered_map<std::string, Entry> pictures_;
};

}  // namespace platform
