#include "platform/sdl/Pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/memory.h"

namespace platform {

namespace {
struct Premul {
  float a = 0, r = 0, g = 0, b = 0;
};

// float(a) / 255 for each alpha, looked up rather than divided for every pixel read.
const std::array<float, 256>& AlphaFractions() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = float(i) / 255.0f;
    return t;
  }();
  return table;
}

Premul Load(const Uint32* row, int x, const std::array<float, 256>& fraction) {
  Uint32 p = row[x];
  float a = fraction[p >> 24];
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
  const auto& fraction = AlphaFractions();
  auto row = [&](int y) { return static_cast<const Uint32*>(in->pixels) + size_t(y) * size_t(in->pitch / 4); };
  auto dstRow = [&](int j) { return static_cast<Uint32*>(out->pixels) + size_t(j) * size_t(out->pitch / 4); };
  // What depends on the column alone is worked out once per column, with the arithmetic the
  // pixel would do: the pictures come out bit for bit the same, in far fewer steps (the browser
  // runs this before its compiler has optimised it).
  if (sx <= 1 && sy <= 1) {
    // Enlarging: bilinear between the four nearest pixels.
    struct Column {
      int x0, x1;
      float tx;
    };
    std::vector<Column> cols(static_cast<size_t>(w));
    for (int i = 0; i < w; ++i) {
      float fx = std::clamp(from.x + (float(i) + 0.5f) * sx - 0.5f, float(from.x), float(from.x + from.w - 1));
      int x0 = int(fx);
      cols[size_t(i)] = {x0, std::min(x0 + 1, from.x + from.w - 1), fx - float(x0)};
    }
    for (int j = 0; j < h; ++j) {
      Uint32* dst = dstRow(j);
      float fy = std::clamp(from.y + (float(j) + 0.5f) * sy - 0.5f, float(from.y), float(from.y + from.h - 1));
      int y0 = int(fy), y1 = std::min(y0 + 1, from.y + from.h - 1);
      float ty = fy - float(y0);
      const Uint32 *r0 = row(y0), *r1 = row(y1);
      for (int i = 0; i < w; ++i) {
        const Column& c = cols[size_t(i)];
        float tx = c.tx;
        Premul c00 = Load(r0, c.x0, fraction), c10 = Load(r0, c.x1, fraction), c01 = Load(r1, c.x0, fraction),
               c11 = Load(r1, c.x1, fraction);
        auto mix = [&](float Premul::*m) {
          return (c00.*m * (1 - tx) + c10.*m * tx) * (1 - ty) + (c01.*m * (1 - tx) + c11.*m * tx) * ty;
        };
        dst[i] = Store({mix(&Premul::a), mix(&Premul::r), mix(&Premul::g), mix(&Premul::b)});
      }
    }
  } else {
    // Shrinking: the average of the source pixels the destination pixel covers, each weighted
    // by the part of it covered (rows outside, columns inside, as the sums have always run).
    struct Span {
      int x;
      float wx;
    };
    std::vector<Span> spans;
    std::vector<size_t> firstSpan(static_cast<size_t>(w) + 1);
    for (int i = 0; i < w; ++i) {
      firstSpan[size_t(i)] = spans.size();
      float x0 = from.x + float(i) * sx, x1 = x0 + sx;
      for (int x = int(x0); x < int(std::ceil(x1)) && x < from.x + from.w; ++x) {
        float wx = std::min(x1, float(x + 1)) - std::max(x0, float(x));
        if (wx > 0) spans.push_back({x, wx});
      }
    }
    firstSpan[size_t(w)] = spans.size();
    std::vector<std::pair<const Uint32*, float>> rows;
    for (int j = 0; j < h; ++j) {
      Uint32* dst = dstRow(j);
      float y0 = from.y + float(j) * sy, y1 = y0 + sy;
      rows.clear();
      for (int y = int(y0); y < int(std::ceil(y1)) && y < from.y + from.h; ++y) {
        float wy = std::min(y1, float(y + 1)) - std::max(y0, float(y));
        if (wy > 0) rows.emplace_back(row(y), wy);
      }
      for (int i = 0; i < w; ++i) {
        Premul acc;
        float total = 0;
        const Span *first = spans.data() + firstSpan[size_t(i)], *last = spans.data() + firstSpan[size_t(i) + 1];
        for (auto [r, wy] : rows)
          for (const Span* sp = first; sp != last; ++sp) {
            Premul c = Load(r, sp->x, fraction);
            float k = sp->wx * wy;
            acc.a += c.a * k;
            acc.r += c.r * k;
            acc.g += c.g * k;
            acc.b += c.b * k;
            total += k;
          }
        if (total > 0) acc = {acc.a / total, acc.r / total, acc.g / total, acc.b / total};
        dst[i] = Store(acc);
      }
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
