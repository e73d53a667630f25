#include "platform/sdl/Pictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/memory.h"

namespace platform {

namespace {
struct Premul {
  float a = 0, r = 0, g = 0, b = 0;
};

Premul Load(const Uint32* row, int x) {
  Uint32 p = row[x];
  float a = float(p >> 24) / 255.0f;
  return {a, float((p >> 16) & 255) * a, float((p >> 8) & 255) * a, float(p & 255) * a};
}

Uint32 Store(Premul c) {
  if (c.a <= 0) return 0;
  auto ch = [&](float v) { return Uint32(std::clamp(RoundHalfAway(v / c.a), 0L, 255L)); };
  return Uint32(std::clamp(RoundHalfAway(c.a * 255.0f), 0L, 255L)) << 24 | ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
}
}  // namespace

SDL_Surface* Resample(SDL_Surface* src, const SDL_Rect& from, int w, int h) {
  if (!src || w <= 0 || h <= 0 || from.w <= 0 || from.h <= 0) return nullptr;
  // The decoded pictures are kept in this format already: a copy of a whole atlas per
  // resample would only double what a frame needs for a moment.
  bool convert = src->format->format != SDL_PIXELFORMAT_ARGB8888;
  SDL_Surface* in = convert ? SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0) : src;
  if (!in) return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) {
    if (convert) SDL_FreeSurface(in);
    return nullptr;
  }
  SDL_LockSurface(in);
  SDL_LockSurface(out);
  const float sx = float(from.w) / float(w), sy = float(from.h) / float(h);
  auto row = [&](int y) { return static_cast<const Uint32*>(in->pixels) + size_t(y) * size_t(in->pitch / 4); };
  for (int j = 0; j < h; ++j) {
    Uint32* dst = static_cast<Uint32*>(out->pixels) + size_t(j) * size_t(out->pitch / 4);
    for (int i = 0; i < w; ++i) {
      Premul acc;
      if (sx <= 1 && sy <= 1) {
        // Enlarging: bilinear between the four nearest pixels.
        float fx = std::clamp(from.x + (float(i) + 0.5f) * sx - 0.5f, float(from.x), float(from.x + from.w - 1));
        float fy = std::clamp(from.y + (float(j) + 0.5f) * sy - 0.5f, float(from.y), float(from.y + from.h - 1));
        int x0 = int(fx), y0 = int(fy);
        int x1 = std::min(x0 + 1, from.x + from.w - 1), y1 = std::min(y0 + 1, from.y + from.h - 1);
        float tx = fx - float(x0), ty = fy - float(y0);
        Premul c00 = Load(row(y0), x0), c10 = Load(row(y0), x1), c01 = Load(row(y1), x0), c11 = Load(row(y1), x1);
        auto mix = [&](float Premul::*m) {
          return (c00.*m * (1 - tx) + c10.*m * tx) * (1 - ty) + (c01.*m * (1 - tx) + c11.*m * tx) * ty;
        };
        acc = {mix(&Premul::a), mix(&Premul::r), mix(&Premul::g), mix(&Premul::b)};
      } else {
        // Shrinking: the average of the source pixels the destination pixel covers.
        float x0 = from.x + float(i) * sx, x1 = x0 + sx, y0 = from.y + float(j) * sy, y1 = y0 + sy;
        float total = 0;
        for (int y = int(y0); y < int(std::ceil(y1)) && y < from.y + from.h; ++y) {
          float wy = std::min(y1, float(y + 1)) - std::max(y0, float(y));
          if (wy <= 0) continue;
          for (int x = int(x0); x < int(std::ceil(x1)) && x < from.x + from.w; ++x) {
            float wx = std::min(x1, float(x + 1)) - std::max(x0, float(x));
            if (wx <= 0) continue;
            Premul c = Load(row(y), x);
            float k = wx * wy;
            acc.a += c.a * k;
            acc.r += c.r * k;
            acc.g += c.g * k;
            acc.b += c.b * k;
            total += k;
          }
        }
        if (total > 0) acc = {acc.a / total, acc.r / total, acc.g / total, acc.b / total};
      }
      dst[i] = Store(acc);
    }
  }
  SDL_UnlockSurface(out);
  SDL_UnlockSurface(in);
  if (convert) SDL_FreeSurface(in);
  return out;
}

SDL_Texture* PictureCache::Find(const std::string& key) {
  auto it = pictures_.find(key);
  if (it == pictures_.end()) return nullptr;
  it->second.lastUse = frame_;
  return it->second.tex;
}

SDL_Texture* PictureCache::Get(const std::string& key, const std::function<SDL_Surface*()>& make) {
  if (auto it = pictures_.find(key); it != pictures_.end()) {
    it->second.lastUse = frame_;
    return it->second.tex;
  }
  SDL_Surface* s = make();
  SDL_Texture* t = s ? SDL_CreateTextureFromSurface(renderer_, s) : nullptr;
  if (s) SDL_FreeSurface(s);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  Keep(key, t);
  return t;
}

void PictureCache::Keep(const std::string& key, SDL_Texture* t) {
  int w = 0, h = 0;
  if (t) SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
  size_t bytes = size_t(w) * size_t(h) * 4;
  ++made_;
  pictures_[key] = {t, frame_, bytes};
  bytes_ += bytes;
}

SDL_Texture* PictureCache::Draw(const std::string& key, int w, int h, const std::function<void(SDL_Renderer*)>& draw) {
  if (auto it = pictures_.find(key); it != pictures_.end()) {
    it->second.lastUse = frame_;
    return it->second.tex;
  }
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (t) {
    SDL_Texture* before = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, t);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    draw(renderer_);
    SDL_RenderFlush(renderer_);
    SDL_SetRenderTarget(renderer_, before);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  }
  Keep(key, t);
  return t;
}

void PictureCache::EndFrame() {
  int now = frame_++;
  if (bytes_ <= budget_) return;
  // Drop the least recently used until the rest fits, sparing what this frame drew.
  std::vector<std::pair<int, std::string>> byUse;
  for (auto& [k, e] : pictures_)
    if (e.lastUse < now) byUse.emplace_back(e.lastUse, k);
  std::sort(byUse.begin(), byUse.end());
  bool dropped = false;
  for (size_t i = 0; i < byUse.size() && bytes_ > budget_; ++i) {
    auto it = pictures_.find(byUse[i].second);
    if (it->second.tex) SDL_DestroyTexture(it->second.tex);
    ++dropped_;
    bytes_ -= it->second.bytes;
    pictures_.erase(it);
    dropped = true;
  }
  // Pictures are made and dropped in all sizes; without this the freed pixels stay with the
  // process as scattered free heap.
  if (dropped && now - lastTrim_ > 60) {
    engine::ReturnFreeMemory();
    lastTrim_ = now;
  }
}

void PictureCache::Clear() {
  for (auto& [k, e] : pictures_)
    if (e.tex) SDL_DestroyTexture(e.tex);
  dropped_ += pictures_.size();
  pictures_.clear();
  bytes_ = 0;
}

}  // namespace platform
