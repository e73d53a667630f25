#include "platform/sdl/StillLayer.h"

#include <algorithm>
#include <climits>

namespace platform {

namespace {
constexpr int kCell = 16;
// A picture that still fits is drawn again to take in what has come to rest since only when
// that is this many operations more (a character that stops brings its shadow and arrow).
constexpr size_t kWorthRedrawing = 8;
// Fewer still operations than this are not worth a picture.
constexpr size_t kFewest = 16;
// Frames after drawing the picture before it is drawn again: while something moves through
// what it holds (a figure falling past the tiles) the frame is drawn whole instead.
constexpr int kPause = 10;
constexpr int kGrowPause = 30;
// Rows read back from the output at once when the picture is drawn.
constexpr int kChunkRows = 64;

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
}  // namespace

void StillLayer::Cover::Reset(int w, int h) {
  cols = std::max(1, (w + kCell - 1) / kCell);
  rows = std::max(1, (h + kCell - 1) / kCell);
  cells.assign(size_t(cols) * size_t(rows), 0);
}

bool StillLayer::Cover::Hit(const SDL_Rect& r) const {
  int c0 = std::max(0, r.x / kCell), c1 = std::min(cols - 1, (r.x + r.w - 1) / kCell);
  int r0 = std::max(0, r.y / kCell), r1 = std::min(rows - 1, (r.y + r.h - 1) / kCell);
  for (int y = r0; y <= r1; ++y)
    for (int x = c0; x <= c1; ++x)
      if (cells[size_t(y) * size_t(cols) + size_t(x)]) return true;
  return false;
}

void StillLayer::Cover::Mark(const SDL_Rect& r) {
  int c0 = std::max(0, r.x / kCell), c1 = std::min(cols - 1, (r.x + r.w - 1) / kCell);
  int r0 = std::max(0, r.y / kCell), r1 = std::min(rows - 1, (r.y + r.h - 1) / kCell);
  for (int y = r0; y <= r1; ++y)
    for (int x = c0; x <= c1; ++x) cells[size_t(y) * size_t(cols) + size_t(x)] = 1;
}

void StillLayer::SetRenderer(SDL_Renderer* r, Uint32 format) {
  if (r != renderer_) Drop();
  renderer_ = r;
  format_ = format;
}

void StillLayer::SetEnabled(bool on) { enabled_ = on; }

void StillLayer::Drop() {
  if (tex_) SDL_DestroyTexture(tex_);
  tex_ = nullptr;
  texW_ = texH_ = 0;
  have_ = false;
  restorable_ = false;
  held_.clear();
}

const StillLayer::Plan& StillLayer::Decide(const std::vector<Op>& ops, uint64_t underKey, const SDL_Rect& clip,
                                           int outW, int outH) {
  const size_t n = ops.size();
  plan_.mode = Mode::Full;
  plan_.inLayer.assign(n, 0);
  plan_.whole = true;
  plan_.restore.clear();
  restorable_ = restorable_ && have_;
  const bool restorable = restorable_;
  restorable_ = false;  // unless this frame is drawn with the picture
  if (!enabled()) return plan_;

  // Still: the whole object drew the same as last frame.
  // An object's operations mostly come one after another: its entry is looked up once a run.
  now_.clear();
  uint64_t* h = nullptr;
  for (size_t i = 0; i < n; ++i) {
    if (i == 0 || ops[i].group != ops[i - 1].group) h = &now_[ops[i].group];
    *h = (*h + ops[i].hash) * 0x9E3779B97F4A7C15ull + 1;
  }
  still_.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && ops[i].group == ops[i - 1].group) {
      still_[i] = still_[i - 1];
      continue;
    }
    auto it = last_.find(ops[i].group);
    still_[i] = it != last_.end() && it->second == now_[ops[i].group];
  }
  std::swap(last_, now_);
  ++sinceBuild_;

  // Does the picture fit this frame: all it holds drawn again, in the same order, and nothing
  // drawn over it earlier in the order?
  bool fits = false;
  if (have_ && key_ == underKey && SameRect(clip, clip_) && outW == outW_ && outH == outH_) {
    cover_.Reset(outW, outH);
    size_t j = 0;
    for (size_t i = 0; i < n; ++i) {
      if (j < held_.size() && ops[i].hash == held_[j] && !cover_.Hit(ops[i].box)) {
        plan_.inLayer[i] = 1;
        ++j;
      } else {
        cover_.Mark(ops[i].box);
      }
    }
    fits = j == held_.size();
    if (fits) fitCover_ = cover_;  // what is drawn over the picture if it is used
  }

  // What a picture drawn now could hold.
  std::vector<uint8_t>& want = still_;  // reused: still, and clear of what goes before it
  size_t wanted = 0;
  cover_.Reset(outW, outH);
  for (size_t i = 0; i < n; ++i) {
    if (want[i] && !cover_.Hit(ops[i].box)) {
      ++wanted;
    } else {
      want[i] = 0;
      cover_.Mark(ops[i].box);
    }
  }

  auto use = [&]() -> const Plan& {
    ++used_;
    plan_.mode = Mode::Use;
    plan_.box = box_;
    restorable_ = restorable;
    PlanRestore(fitCover_, clip);
    return plan_;
  };
  if (fits && (wanted < held_.size() + kWorthRedrawing || sinceBuild_ < kGrowPause)) return use();
  if (!fits) std::fill(plan_.inLayer.begin(), plan_.inLayer.end(), uint8_t(0));
  if (wanted < kFewest || (!fits && sinceBuild_ < kPause)) {
    if (fits) return use();
    have_ = false;
    return plan_;
  }

  // Draw it again: the box of what it holds, within the output. Its corner is never moved past a
  // point it holds (the renderer truncates coordinates, which only keeps whole-pixel moves exact
  // for points that stay on the same side of zero).
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  for (size_t i = 0; i < n; ++i) {
    if (!want[i]) continue;
    const SDL_Rect& b = ops[i].box;
    // Holding what is drawn over the scene, it holds the sky too: the whole clip, so that
    // nothing is painted around it.
    if (ops[i].anchored) {
      x0 = y0 = INT_MIN;
      x1 = std::max(x1, clip.x + clip.w), y1 = std::max(y1, clip.y + clip.h);
    }
    x0 = std::min(x0, b.x), y0 = std::min(y0, b.y);
    x1 = std::max(x1, b.x + b.w), y1 = std::max(y1, b.y + b.h);
  }
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, outW), y1 = std::min(y1, outH);
  if (x1 <= x0 || y1 <= y0) {
    have_ = false;
    return plan_;
  }
  box_ = {x0, y0, x1 - x0, y1 - y0};
  held_.clear();
  for (size_t i = 0; i < n; ++i)
    if (want[i]) held_.push_back(ops[i].hash);
  plan_.inLayer.assign(want.begin(), want.end());
  key_ = underKey;
  clip_ = clip;
  outW_ = outW;
  outH_ = outH;
  have_ = true;
  sinceBuild_ = 0;
  ++rebuilds_;
  ++used_;
  plan_.mode = Mode::Rebuild;
  plan_.box = box_;
  PlanRestore(cover_, clip);  // marked with what the new picture leaves out
  return plan_;
}

void StillLayer::PlanRestore(const Cover& drawnOver, const SDL_Rect& clip) {
  dirtyNow_ = drawnOver;
  // Only a picture over the whole clip leaves nothing else to paint around it.
  const bool covers = box_.x <= clip.x && box_.y <= clip.y && box_.x + box_.w >= clip.x + clip.w &&
                      box_.y + box_.h >= clip.y + clip.h;
  if (plan_.mode == Mode::Use && restorable_ && kept_ && covers && dirtyLast_.cells.size() == dirtyNow_.cells.size()) {
    plan_.whole = false;
    ++patched_;
    // Runs of cells along each row, a run carried down while the next row has the same one.
    const int cols = dirtyNow_.cols;
    std::vector<int> open(size_t(cols), -1);  // by first column: the rectangle still growing
    std::vector<int> next(size_t(cols), -1);
    for (int y = 0; y < dirtyNow_.rows; ++y) {
      std::fill(next.begin(), next.end(), -1);
      for (int x = 0; x < cols;) {
        auto dirty = [&](int cx) {
          size_t k = size_t(y) * size_t(cols) + size_t(cx);
          return dirtyNow_.cells[k] || dirtyLast_.cells[k];
        };
        if (!dirty(x)) {
          ++x;
          continue;
        }
        int x0 = x;
        while (x < cols && dirty(x)) ++x;
        SDL_Rect r{x0 * kCell, y * kCell, (x - x0) * kCell, kCell};
        int o = open[size_t(x0)];
        if (o >= 0 && plan_.restore[size_t(o)].w == r.w) {
          plan_.restore[size_t(o)].h += kCell;
          next[size_t(x0)] = o;
        } else {
          plan_.restore.push_back(r);
          next[size_t(x0)] = int(plan_.restore.size()) - 1;
        }
      }
      std::swap(open, next);
    }
    for (SDL_Rect& r : plan_.restore) {
      SDL_Rect part;
      r = SDL_IntersectRect(&r, &clip, &part) ? part : SDL_Rect{0, 0, 0, 0};
    }
    std::erase_if(plan_.restore, [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; });
  }
  std::swap(dirtyLast_, dirtyNow_);
  // Drawn as planned, the output will show the picture but for those cells.
  restorable_ = covers;
}

bool StillLayer::BeginDraw() {
  const int w = box_.w, h = box_.h;
  if (!tex_ || texW_ != w || texH_ != h) {
    if (tex_) SDL_DestroyTexture(tex_);
    tex_ = SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_TARGET, w, h);
    texW_ = tex_ ? w : 0;
    texH_ = tex_ ? h : 0;
  }
  if (!tex_) {
    have_ = false;
    return false;
  }
  SDL_SetTextureBlendMode(tex_, SDL_BLENDMODE_NONE);
  // What lies under the box, as drawn on the output: the same pixels whatever the renderer does
  // with coordinates, so the operations land on what they would have landed on.
  std::vector<Uint32> rows(size_t(w) * size_t(std::min(h, kChunkRows)));
  for (int y = 0; y < h; y += kChunkRows) {
    SDL_Rect from{box_.x, box_.y + y, w, std::min(kChunkRows, h - y)}, to{0, y, w, from.h};
    if (SDL_RenderReadPixels(renderer_, &from, format_, rows.data(), w * 4) != 0 ||
        SDL_UpdateTexture(tex_, &to, rows.data(), w * 4) != 0) {
      have_ = false;
      return false;
    }
  }
  if (SDL_SetRenderTarget(renderer_, tex_) != 0) {
    have_ = false;
    return false;
  }
  SDL_Rect c{clip_.x - box_.x, clip_.y - box_.y, clip_.w, clip_.h};
  SDL_RenderSetClipRect(renderer_, &c);
  return true;
}

void StillLayer::EndDraw() {
  SDL_RenderFlush(renderer_);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderSetClipRect(renderer_, &clip_);
}

}  // namespace platform
