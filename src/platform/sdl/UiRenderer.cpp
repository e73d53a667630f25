/*
 * Turns the graphics of a UI canvas into textured quads and triangles in a draw list. DrawCanvas
 * works out each visible graphic's output corners, alpha, button tint and shadows, then hands
 * images to DrawImage and labels to DrawText, while raw images become a quad at once. DrawImage
 * first asks Baked for a picture made at the exact pixel size, and builds the shape from geometry
 * when there is none. Decoded files and their textures stay until destruction, whereas layouts and
 * drawn sizes are aged by frame_. EndFrame therefore has to run once a frame, as the resize test
 * in Baked also counts on it.
 */
#include "platform/sdl/UiRenderer.h"

#include <SDL_image.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "engine/log.h"
#include "engine/object.h"
#include "engine/paths.h"
#include "engine/ui_events.h"
#include "platform/sdl/PictureFile.h"

namespace platform {

using engine::Color;

namespace {
constexpr float kPi = engine::Mathf::PI;

// A point where the ray from the centre of the unit square at angle `a` leaves it.
SDL_FPoint SquareEdge(float a) {
  float dx = std::cos(a), dy = std::sin(a);
  // Scales the direction so that its longer component reaches half the side. At angle 0 this gives
  // (1, 0.5), the middle of the right edge; at 45 degrees t is about 0.707 and the result is the
  // corner (1, 1).
  float t = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
  return {0.5f + dx * t, 0.5f + dy * t};
}
}  // namespace

UiRenderer::UiRenderer(SDL_Renderer* r, const std::filesystem::path& fontDir)
    : renderer_(r), text_(fontDir), pictures_(r) {}

UiRenderer::~UiRenderer() {
  // Failed loads are kept as null in both maps, hence the tests. spelt_ holds further pointers to
  // the surfaces owned by surfaces_, so freeing through it as well would free them twice.
  for (auto& [k, t] : sprites_)
    if (t) SDL_DestroyTexture(t);
  for (auto& [k, s] : surfaces_)
    if (s) SDL_FreeSurface(s);
}

void UiRenderer::EndFrame() {
  text_.EndFrame();
  pictures_.EndFrame();
  ++frame_;
  // Now and then, forget the labels and images that are no longer drawn.
  if (frame_ % 600 == 0) {
    std::erase_if(layouts_, [&](const auto& e) { return e.second.lastUse < frame_ - 600; });
    // Baked compares a size with that of the frame before and no other, so older records have no
    // use and an image that comes back starts afresh.
    std::erase_if(drawnSizes_, [&](const auto& e) { return e.second.frame < frame_ - 2; });
  }
}

SDL_Surface* UiRenderer::SpriteSurface(const engine::Sprite& s) {
  // One decode per file, whichever way it is drawn and however its path was spelt. The spelling
  // is looked up first: resolving it asks the file system (in a page, JavaScript) at each draw.
  std::string spelt = s.file.string();
  // A hit may be null: a file that failed to load is remembered too, and is not tried again at
  // each draw.
  if (auto it = spelt_.find(spelt); it != spelt_.end()) return it->second;
  // Resolved as the resource reader resolves paths: in a page without a call per path element.
  std::string key = engine::Paths::Resolve(s.file).string();
  if (key.empty()) key = spelt;
  // Another spelling has already brought this file in, so the new spelling becomes an alias of the
  // same surface.
  if (auto it = surfaces_.find(key); it != surfaces_.end()) return spelt_[spelt] = it->second;
  SDL_Surface* surf = nullptr;
  if (SDL_Surface* raw = LoadPicture(key)) {
    // One fixed 32-bit format, alpha in the top byte, whatever the file held. The converted copy
    // is independent of `raw`, which can be freed straight away.
    surf = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
  }
  if (!surf && warned_.insert(key).second)
    engine::Log::Warning(fmt::format("Front end: cannot load the image {} ({}); drawn as a plain colour", s.file.string(),
                                     IMG_GetError()));
  // Stored even when null, under the resolved path and the spelling, so that both lookups above
  // end the work early next time.
  surfaces_[key] = surf;
  spelt_[spelt] = surf;
  return surf;
}

namespace {
// The quad as a whole-pixel rectangle of the output, when it is one (not turned or flipped).
bool AxisRect(const SDL_FPoint c[4], SDL_Rect& out) {
  auto eq = [](float a, float b) { return std::fabs(a - b) < 0.05f; };
  // Bottom left, top left, top right, bottom right; y grows downwards.
  if (!eq(c[0].x, c[1].x) || !eq(c[2].x, c[3].x) || !eq(c[1].y, c[2].y) || !eq(c[0].y, c[3].y)) return false;
  // Strict comparisons turn away mirrored quads and those without area, which would pass the
  // alignment test above.
  if (!(c[3].x > c[0].x) || !(c[0].y > c[1].y)) return false;
  // The edges are rounded, not the size, so neighbours sharing an edge still meet without a gap or
  // overlap. Edges at 10.4 and 20.6 become 10 and 21, a width of 11, though the unrounded width is
  // 10.2.
  int x0 = int(std::round(c[0].x)), y0 = int(std::round(c[1].y));
  out = {x0, y0, int(std::round(c[3].x)) - x0, int(std::round(c[0].y)) - y0};
  return out.w > 0 && out.h > 0;
}

// White with the coverage of a rounded rectangle in its alpha, four by four samples a pixel.
SDL_Surface* RoundedMask(int w, int h, float r, std::array<bool, 4> round) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  // Limits the radius to half the shorter side, so that the corner squares cannot overlap and a
  // sample belongs to one corner at most.
  r = std::min({r, float(w) * 0.5f, float(h) * 0.5f});
  SDL_LockSurface(s);
  for (int j = 0; j < h; ++j) {
    // The pitch is in bytes and may exceed the width, so rows are stepped by pitch / 4 pixels.
    Uint32* row = static_cast<Uint32*>(s->pixels) + size_t(j) * size_t(s->pitch / 4);
    for (int i = 0; i < w; ++i) {
      int in = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          float x = float(i) + (sx + 0.5f) / 4, y = float(j) + (sy + 0.5f) / 4;
          // Which corner's square the sample lies in, if any (y down: top rows first).
          bool left = x < r, right = x > float(w) - r, top = y < r, bottom = y > float(h) - r;
          // Same order as the quad's corners: bottom left, top left, top right, bottom right. A
          // sample outside the corner squares gets -1 and counts as covered.
          int corner = bottom && left ? 0 : top && left ? 1 : top && right ? 2 : bottom && right ? 3 : -1;
          if (corner >= 0 && round[size_t(corner)]) {
            float cx = left ? r : float(w) - r, cy = top ? r : float(h) - r;
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
          }
          ++in;
        }
      // Coverage of 0 to 16 samples becomes alpha 0 to 255; 8 samples give 127. The colour stays
      // white even where alpha is 0, so the vertex colour can tint the picture and filtering at
      // the edge brings in no dark fringe.
      row[i] = (Uint32(in * 255 / 16) << 24) | 0xFFFFFFu;
    }
  }
  SDL_UnlockSurface(s);
  return s;
}
}  // namespace

// Finds or makes a picture of the image at its exact output size. Null is an ordinary answer,
// telling DrawImage to draw by geometry: the quad is turned, flipped or too large, the size is
// changing, the shape is plain, or the sprite did not load.
SDL_Texture* UiRenderer::Baked(engine::Image& img, const Quad& q, float w, float h, bool square,
                               std::array<bool, 4> round) {
  using engine::Image;
  SDL_Rect r;
  if (!AxisRect(q.c, r)) return nullptr;
  if (r.w > 4096 || r.h > 4096) return nullptr;
  DrawnSize& drawn = drawnSizes_[img.InstanceId()];
  // True when the last recorded draw was in the previous frame at another size, as with 300x200 in
  // frame 41 and 310x206 in frame 42. Then a picture is used if it exists but none is made.
  bool resizing = drawn.frame == frame_ - 1 && (drawn.w != r.w || drawn.h != r.h);
  drawn = {r.w, r.h, frame_};
  // A size that only lasts a frame is not worth a picture: the spare copy of a screen-size
  // panel for each frame of its opening is what a window's opening would cost otherwise.
  auto get = [&](const std::string& key, const std::function<SDL_Surface*()>& make) {
    return resizing ? pictures_.Find(key) : pictures_.Get(key, make);
  };
  if (!img.sprite) {
    // A fifth of the shorter side, at most 40 units, and none below 16 units. A 100x60 panel gets
    // 12, a 300x400 one gets 40. DrawImage repeats this formula for its geometry, and the two must
    // agree or the corners would jump when drawing switches between them.
    float radiusUnits = square || std::min(w, h) < 16 ? 0.0f : std::min(std::min(w, h) * 0.2f, 40.0f);
    if (radiusUnits <= 0) return nullptr;  // a plain rectangle: a fill is cheaper still
    // From canvas units to pixels: 12 units on a panel 100 units wide and 150 pixels across become
    // 18 pixels.
    float radius = radiusUnits * float(r.w) / std::max(w, 1.0f);
    // Size, radius and corners settle the mask, so panels alike in these share one picture. The
    // colour is not part of the key because it is applied when the quad is drawn.
    std::string key = fmt::format("round:{}x{}:{:.1f}:{}{}{}{}", r.w, r.h, radius, round[0], round[1], round[2],
                                  round[3]);
    return get(key, [&] { return RoundedMask(r.w, r.h, radius, round); });
  }
  const engine::Sprite& s = *img.sprite;
  SDL_Surface* src = SpriteSurface(s);
  if (!src) return nullptr;
  bool sliced = img.type == Image::Type::Sliced &&
                (s.border.left + s.border.right + s.border.top + s.border.bottom) > 0;
  // Filled and tiled images, and sliced ones without borders, are left to the geometry in
  // DrawImage.
  if (img.type != Image::Type::Simple && !sliced) return nullptr;
  std::string key = fmt::format("sprite:{}:{}x{}:{}:{}", s.file.string(), r.w, r.h, sliced, img.fillCenter);
  // The maker captures local variables by reference, so it has to be run before this call returns
  // and must not be stored.
  return get(key, [&]() -> SDL_Surface* {
    if (!sliced) return Resample(src, {0, 0, src->w, src->h}, r.w, r.h);
    // Nine pieces: the corners keep their size (in canvas units), edges and middle stretch.
    float k = 100.0f / (s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 100.0f) * float(r.w) / std::max(w, 1.0f);
    // `k` is output pixels per sprite pixel. With 100 pixels per unit, a box 200 units wide and
    // 300 pixels across gives 1.5, so a 20-pixel border takes 30 pixels.
    float bl = s.border.left * k, br = s.border.right * k, bb = s.border.bottom * k, bt = s.border.top * k;
    // Borders that do not fit are shrunk in proportion. Two of 30 pixels in a width of 40 get the
    // factor 2/3 and take 20 each, which leaves the middle column empty.
    float fx = (bl + br) > float(r.w) ? float(r.w) / (bl + br) : 1.0f;
    float fy = (bb + bt) > float(r.h) ? float(r.h) / (bb + bt) : 1.0f;
    int dx[4] = {0, int(std::lround(bl * fx)), r.w - int(std::lround(br * fx)), r.w};
    int dy[4] = {0, int(std::lround(bt * fy)), r.h - int(std::lround(bb * fy)), r.h};  // from the top
    // Cuts in the source picture, unscaled and counted from the top like dy, since surface rows
    // run downwards.
    int sx[4] = {0, int(s.border.left), src->w - int(s.border.right), src->w};
    int sy[4] = {0, int(s.border.top), src->h - int(s.border.bottom), src->h};
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_FillRect(out, nullptr, 0);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        if (i == 1 && j == 1 && !img.fillCenter) continue;
        SDL_Rect from{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
        SDL_Rect to{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
        // Shrunk borders or a missing border on one side leave pieces without area, which have
        // nothing to resample.
        if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) continue;
        if (SDL_Surface* piece = Resample(src, from, to.w, to.h)) {
          // Copies the piece with its alpha as it is. Blending it into the transparent surface
          // would alter half-transparent pixels.
          SDL_SetSurfaceBlendMode(piece, SDL_BLENDMODE_NONE);
          SDL_BlitSurface(piece, nullptr, out, &to);
          SDL_FreeSurface(piece);
        }
      }
    return out;
  });
}

void UiRenderer::OutputCorners(const engine::RectTransform& rt, const ViewMap& view, SDL_FPoint out[4]) {
  engine::Vector2 s[4];
  rt.GetScreenCorners(s);
  for (int i = 0; i < 4; ++i) out[i] = view.Out(s[i]);
}

// The texture for drawing by geometry and for raw images, one per spelling of the path. Null is
// kept for a failed load, and callers then draw without a texture.
SDL_Texture* UiRenderer::SpriteTexture(const engine::Sprite& s) {
  std::string key = s.file.string();
  if (auto it = sprites_.find(key); it != sprites_.end()) return it->second;
  // From the decoded picture the resampled copies are made of: the file is read once.
  SDL_Surface* surf = SpriteSurface(s);
  SDL_Texture* tex = surf ? SDL_CreateTextureFromSurface(renderer_, surf) : nullptr;
  if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  sprites_[key] = tex;
  return tex;
}

// Says which corners of a panel without a sprite are to be rounded, as bottom left, top left, top
// right, bottom right. It differs from all four only when the direct parent is itself an enabled
// image without a sprite.
std::array<bool, 4> UiRenderer::RoundedCorners(const engine::RectTransform& rt) {
  std::array<bool, 4> round{true, true, true, true};
  auto* parent = dynamic_cast<engine::RectTransform*>(rt.parent());
  if (!parent) return round;
  auto panel = parent->gameObject()->GetComponent<engine::Image>();
  if (!panel || panel->sprite || !panel->enabled()) return round;
  // A corner on one edge of a rounded panel (not at the panel's own corner) continues the
  // panel's straight edge: a header across the top keeps its lower corners square.
  engine::Vector3 c[4], p[4];
  rt.GetWorldCorners(c);
  parent->GetWorldCorners(p);
  // One hundredth of the parent's longer side, so that small layout differences still count as
  // touching.
  float tol = 0.01f * std::max(std::fabs(p[2].x - p[0].x), std::fabs(p[2].y - p[0].y));
  for (int i = 0; i < 4; ++i) {
    bool side = std::fabs(c[i].x - p[0].x) < tol || std::fabs(c[i].x - p[2].x) < tol;
    bool end = std::fabs(c[i].y - p[0].y) < tol || std::fabs(c[i].y - p[2].y) < tol;
    // Touching exactly one pair of edges squares the corner. For a header across the top of a
    // 400x600 panel, its lower left corner lies on the side but not on an end and is squared; its
    // upper left lies on both and stays round. Corners well inside the parent touch neither and
    // stay round too.
    if (side != end) round[i] = false;
  }
  return round;
}

// Draws the shape as a fan of triangles around its centre. The points are set out in canvas units
// and mapped through the quad, so a turned panel keeps its rounding.
void UiRenderer::Rounded(const Quad& q, float w, float h, float radius, SDL_Color col, DrawList& out,
                         std::array<bool, 4> round) {
  if (radius <= 0.5f) {
    out.Quad(V(q.c[0], col), V(q.c[1], col), V(q.c[2], col), V(q.c[3], col));
    return;
  }
  radius = std::min({radius, w * 0.5f, h * 0.5f});
  std::vector<SDL_FPoint> pts;
  pts.push_back(q.At(0.5f, 0.5f));
  const int seg = 6;
  // Corners anticlockwise from the bottom right, in canvas units; `round` is indexed bottom
  // left, top left, top right, bottom right.
  const float cx[4] = {w - radius, w - radius, radius, radius};
  const float cy[4] = {radius, h - radius, h - radius, radius};
  const int which[4] = {3, 2, 1, 0};
  const float ux[4] = {1, 1, 0, 0}, uy[4] = {0, 1, 1, 0};
  for (int k = 0; k < 4; ++k) {
    // A square corner needs a single point, the corner itself, in place of an arc.
    if (!round[which[k]]) {
      pts.push_back(q.At(ux[k], uy[k]));
      continue;
    }
    // Each arc covers a quarter turn, starting at -90 degrees for the bottom right, so that the
    // end of one arc joins the start of the next along a straight edge.
    float a0 = -kPi / 2 + k * kPi / 2;
    for (int i = 0; i <= seg; ++i) {
      float a = a0 + (kPi / 2) * float(i) / seg;
      pts.push_back(q.At((cx[k] + radius * std::cos(a)) / w, (cy[k] + radius * std::sin(a)) / h));
    }
  }
  // Repeats the first rim point to close the fan. Four arcs of seven points, the centre and this
  // one make 30 points and 28 triangles.
  pts.push_back(pts[1]);
  for (size_t i = 1; i + 1 < pts.size(); ++i) out.Triangle(pts[0], pts[i], pts[i + 1], col);
}

void UiRenderer::DrawImage(engine::Image& img, const Quad& q, float w, float h, SDL_Color col, bool square,
                           DrawList& out, std::array<bool, 4> round) {
  using engine::Image;
  float fill = img.fillAmount();
  bool partial = img.type == Image::Type::Filled && fill < 1;
  // Partial fills and kept proportions do not cover the rect with the whole picture, so a baked
  // picture cannot serve them.
  if (!partial && !img.preserveAspect) {
    if (SDL_Texture* baked = Baked(img, q, w, h, square, round)) {
      // Texture rows run downwards while the quad's own axes run upwards, so the bottom corners
      // take v = 1.
      out.Quad(V(q.c[0], col, 0, 1), V(q.c[1], col, 0, 0), V(q.c[2], col, 1, 0), V(q.c[3], col, 1, 1), baked);
      return;
    }
  }
  SDL_Texture* tex = img.sprite ? SpriteTexture(*img.sprite) : nullptr;

  // The part of the rect (and of the sprite) a fill leaves.
  float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
  if (img.type == Image::Type::Filled) {
    if (fill <= 0) return;
    if (img.fillMethod == Image::FillMethod::Horizontal) {
      // Origin 1 keeps the far end: a fill of 0.25 leaves 0.75 to 1, otherwise 0 to 0.25. The same
      // range later cuts the sprite, which is uncovered rather than squeezed.
      if (img.fillOrigin == 1) u0 = 1 - fill; else u1 = fill;
    } else if (img.fillMethod == Image::FillMethod::Vertical) {
      if (img.fillOrigin == 1) v0 = 1 - fill; else v1 = fill;
    } else if (fill < 1) {
      // Radial: a pie from the origin side, turning the given way.
      float start = (img.fillOrigin == 1 ? 0.0f : img.fillOrigin == 2 ? 0.5f : img.fillOrigin == 3 ? 1.0f : -0.5f) * kPi;
      // Angles grow anticlockwise here because the quad's y points up, so a clockwise fill sweeps
      // negatively.
      float sweep = 2 * kPi * fill * (img.fillClockwise ? -1.0f : 1.0f);
      // About 7.5 degrees a step: a fill of 0.25 sweeps 90 degrees in 12 steps. Small fills still
      // get four.
      int steps = std::max(4, int(48 * fill));
      SDL_FPoint c = q.At(0.5f, 0.5f);
      SDL_FPoint prev = SquareEdge(start);
      for (int i = 1; i <= steps; ++i) {
        SDL_FPoint p = SquareEdge(start + sweep * float(i) / steps);
        SDL_FPoint a = q.At(prev.x, prev.y), b = q.At(p.x, p.y);
        if (tex)
          out.Tri(V(c, col, 0.5f, 0.5f), V(a, col, prev.x, 1 - prev.y), V(b, col, p.x, 1 - p.y), tex);
        else
          out.Triangle(c, a, b, col);
        prev = p;
      }
      return;
    }
  }

  if (!tex) {
    // The exact comparison holds because these bounds are untouched constants or come from a fill
    // of 1. A partly filled panel is a plain rectangle with no rounding.
    if (u0 == 0 && u1 == 1 && v0 == 0 && v1 == 1) {
      float radius = square || std::min(w, h) < 16 ? 0.0f : std::min(std::min(w, h) * 0.2f, 40.0f);
      Rounded(q, w, h, radius, col, out, round);
    } else {
      out.Quad(V(q.At(u0, v0), col), V(q.At(u0, v1), col), V(q.At(u1, v1), col), V(q.At(u1, v0), col));
    }
    return;
  }

  const engine::Sprite& s = *img.sprite;
  if (img.type == Image::Type::Sliced && (s.border.left + s.border.right + s.border.top + s.border.bottom) > 0 &&
      s.width > 0 && s.height > 0) {
    // Nine pieces: corners keep their size, edges and centre stretch.
    float k = 100.0f / (s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 100.0f);
    float bl = s.border.left * k, br = s.border.right * k, bb = s.border.bottom * k, bt = s.border.top * k;
    float sx = (bl + br) > w ? w / (bl + br) : 1.0f, sy = (bb + bt) > h ? h / (bb + bt) : 1.0f;
    // Cuts as fractions of the rect, measured from the bottom left, so this also works for turned
    // quads. In a 200x100 box with borders of 20 units, x is cut at 0.1 and 0.9 and y at 0.2 and
    // 0.8.
    float xs[4] = {0, bl * sx / w, 1 - br * sx / w, 1};
    float ys[4] = {0, bb * sy / h, 1 - bt * sy / h, 1};
    float us[4] = {0, s.border.left / s.width, 1 - s.border.right / s.width, 1};
    float vs[4] = {0, s.border.bottom / s.height, 1 - s.border.top / s.height, 1};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        if (i == 1 && j == 1 && !img.fillCenter) continue;
        out.Quad(V(q.At(xs[i], ys[j]), col, us[i], 1 - vs[j]), V(q.At(xs[i], ys[j + 1]), col, us[i], 1 - vs[j + 1]),
                 V(q.At(xs[i + 1], ys[j + 1]), col, us[i + 1], 1 - vs[j + 1]),
                 V(q.At(xs[i + 1], ys[j]), col, us[i + 1], 1 - vs[j]), tex);
      }
    return;
  }

  float x0 = u0, x1 = u1, y0 = v0, y1 = v1;
  if (img.preserveAspect && s.width > 0 && s.height > 0 && w > 0 && h > 0) {
    float want = float(s.width) / float(s.height), have = w / h;
    if (have > want) {
      // The box is too wide, so the sprite is centred and narrowed. A square sprite in a 200x100
      // box has k = 0.5 and spans 0.25 to 0.75; filled to half from the left it ends at 0.5.
      float k = want / have;
      x0 = 0.5f - k * 0.5f + u0 * k;
      x1 = 0.5f - k * 0.5f + u1 * k;
    } else {
      float k = have / want;
      y0 = 0.5f - k * 0.5f + v0 * k;
      y1 = 0.5f - k * 0.5f + v1 * k;
    }
  }
  out.Quad(V(q.At(x0, y0), col, u0, 1 - v0), V(q.At(x0, y1), col, u0, 1 - v1), V(q.At(x1, y1), col, u1, 1 - v1),
           V(q.At(x1, y0), col, u1, 1 - v0), tex);
}

namespace {
// `glyphs` (white, alpha coverage) in `colour`, laid "over" what `dst` holds at (x, y).
void Over(SDL_Surface* dst, SDL_Surface* glyphs, int x, int y, Color colour) {
  float cr = colour.r * 255, cg = colour.g * 255, cb = colour.b * 255, ca = std::clamp(colour.a, 0.0f, 1.0f);
  for (int j = 0; j < glyphs->h; ++j) {
    int ty = y + j;
    // Pixels beyond the target are skipped, so a run may be placed partly outside it.
    if (ty < 0 || ty >= dst->h) continue;
    const Uint32* src = static_cast<const Uint32*>(glyphs->pixels) + size_t(j) * size_t(glyphs->pitch / 4);
    Uint32* row = static_cast<Uint32*>(dst->pixels) + size_t(ty) * size_t(dst->pitch / 4);
    for (int i = 0; i < glyphs->w; ++i) {
      int tx = x + i;
      if (tx < 0 || tx >= dst->w) continue;
      float sa = float(src[i] >> 24) / 255.0f * ca;
      // Skipping empty pixels also keeps `oa` above zero for the division below.
      if (sa <= 0) continue;
      Uint32 d = row[tx];
      float da = float(d >> 24) / 255.0f;
      // Both colours are stored without their alpha multiplied in, so each is weighted by its
      // alpha and the sum divided by the joint one. On an empty pixel the new colour stays
      // unchanged; at alpha 0.5 on an opaque pixel, 200 over 0 gives 100.
      float oa = sa + da * (1 - sa);
      auto mix = [&](float s, int shift) {
        float dc = float((d >> shift) & 255);
        return Uint32(RoundHalfAway((s * sa + dc * da * (1 - sa)) / oa));
      };
      row[tx] = Uint32(RoundHalfAway(oa * 255)) << 24 | mix(cr, 16) << 16 | mix(cg, 8) << 8 | mix(cb, 0);
    }
  }
}
}  // namespace

// Draws a label from its layout, one picture per piece with the effects already mixed in. Two
// caches work in turn: the layout by label, and the pictures by content, so labels showing the
// same piece in the same colours can share one.
void UiRenderer::DrawText(engine::Text& t, const Quad& q, float w, float h, float pxPerUnit, Color tint, float alpha,
                          const std::vector<TextEffect>& effects, DrawList& out) {
  if (!text_.ready() || w < 1 || h < 1 || t.text().empty()) return;
  float boxW = w * pxPerUnit, boxH = h * pxPerUnit;
  std::string key = fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", text_.hanRegion(), t.text(), t.font, t.fontSize,
                                int(t.fontStyle), int(t.alignment), t.lineSpacing, t.supportRichText,
                                t.resizeTextForBestFit, t.resizeTextMinSize, t.resizeTextMaxSize,
                                int(t.horizontalOverflow), int(t.verticalOverflow), boxW, boxH, t.color.r,
                                t.color.g, t.color.b);
  // One entry per label, holding its latest layout. A change in the key replaces the former layout
  // in place.
  CachedLayout& cached = layouts_[t.InstanceId()];
  cached.lastUse = frame_;
  if (cached.key != key) {
    cached.key = key;
    cached.layout = text_.Layout(t, boxW, boxH, pxPerUnit);
  }
  // Room around the glyphs for the shadows and outlines.
  int mx = 0, my = 0;
  std::string fx;
  for (auto& e : effects) {
    // The largest offset in either direction, rounded up, is added on both sides. An offset of 2.3
    // gives a margin of 3, and the copy, shifted by the rounded 2, stays inside.
    mx = std::max(mx, int(std::ceil(std::fabs(e.dx))));
    my = std::max(my, int(std::ceil(std::fabs(e.dy))));
    // Part of each picture's key, so a changed shadow or outline leads to a new picture.
    fx += fmt::format("|{:.2f},{:.2f},{:.3f},{:.3f},{:.3f},{:.3f}", e.dx, e.dy, e.colour.r, e.colour.g, e.colour.b,
                      e.colour.a);
  }
  for (const TextPiece& p : cached.layout.pieces) {
    Color c{p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b, p.color.a};
    // The piece with its effects, in its colours, as one picture: one fast copy to draw.
    std::string pk = fmt::format("text:{}|{}|{}|{}|{:.3f},{:.3f},{:.3f},{:.3f}{}", p.file, p.synth, p.px, p.text, c.r,
                                 c.g, c.b, c.a, fx);
    // The glyph run is only wanted to make the picture: a kept picture is drawn without it.
    SDL_Texture* tex = pictures_.Find(pk);
    if (!tex) {
      SDL_Surface* glyphs = text_.Glyphs(p);
      if (!glyphs) continue;
      tex = pictures_.Get(pk, [&]() -> SDL_Surface* {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, glyphs->w + 2 * mx, glyphs->h + 2 * my, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
        if (!s) return nullptr;
        SDL_FillRect(s, nullptr, 0);
        // Effects go in first so that the text, drawn last, lies on top of them.
        for (auto& e : effects) Over(s, glyphs, mx + int(std::lround(e.dx)), my + int(std::lround(e.dy)), e.colour);
        Over(s, glyphs, mx, my, c);
        return s;
      });
    }
    int tw = 0, th = 0;
    if (!tex || SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) != 0) continue;
    // Colours are already in the picture, so only the shared alpha is applied. Text and effects
    // fade as one, without the shadow showing through the letters.
    SDL_Color col = ToSdl(Color::white(), alpha);
    // The picture is the glyph run with the effects' margin all round.
    float ua = (p.x - float(mx)) / boxW, ub = (p.x + float(tw - mx)) / boxW;
    // The layout measures downwards from the top and the quad upwards from the bottom, hence the 1
    // minus.
    float vt = 1 - (p.y - float(my)) / boxH, vb = 1 - (p.y + float(th - my)) / boxH;
    out.Quad(V(q.At(ua, vb), col, 0, 1), V(q.At(ua, vt), col, 0, 0), V(q.At(ub, vt), col, 1, 0),
             V(q.At(ub, vb), col, 1, 1), tex);
  }
}

void UiRenderer::DrawCanvas(engine::Canvas& canvas, const ViewMap& view, DrawList& list,
                            const std::function<DrawList&(uint64_t)>& piece) {
  engine::Canvas* root = canvas.rootCanvas();
  engine::Vector2 rootSize = root ? root->RootSize() : engine::Vector2{1080, 1920};
  float pxPerUnit = view.scale * (root ? root->scaleFactor() : 1.0f);

  for (engine::Graphic* g : canvas.graphics()) {
    if (!g || !g->gameObject()) continue;
    engine::RectTransform* rt = g->rectTransform();
    if (!rt) continue;
    float alpha = g->inheritedAlpha();
    // About half a step of an 8-bit alpha: too faint to show, so the graphic is skipped along with
    // its shadows.
    if (alpha <= 0.002f) continue;
    engine::GameObject& go = *g->gameObject();
    float groupAlpha = engine::CanvasGroup::GroupAlpha(go);
    // With a `piece` callback each graphic goes into the list chosen by its instance id; without
    // one they all share `list`.
    DrawList& out = piece ? piece(g->InstanceId()) : list;
    engine::Rect r = rt->rect();
    Quad q;
    OutputCorners(*rt, view, q.c);

    // Button feedback on the graphic that shows the button.
    Color tint = Color::white();
    auto button = go.GetComponent<engine::Button>();
    if (!button)
      if (auto* parent = go.transform().parent())
        if (auto pb = parent->gameObject()->GetComponent<engine::Button>(); pb && pb->targetGraphic.get() == g)
          button = pb;
    if (button && button->enabled()) {
      if (!button->IsInteractable()) {
        tint = {0.78f, 0.78f, 0.78f, 0.5f};
      } else if (button->isPressed()) {
        tint = {0.78f, 0.78f, 0.78f, 1};
      }
    }

    auto shadows = go.GetComponents<engine::Shadow>();
    if (auto* img = dynamic_cast<engine::Image*>(g)) {
      // An image covering 98% of the canvas in either direction counts as a background or bar and
      // keeps square corners: on a canvas 1080 wide, from about 1058 units.
      bool square = r.width >= rootSize.x * 0.98f || r.height >= rootSize.y * 0.98f;
      auto round = img->sprite || square ? std::array<bool, 4>{true, true, true, true} : RoundedCorners(*rt);
      for (auto& sh : shadows) {
        if (!sh->enabled()) continue;
        float a = sh->effectColor.a * (sh->useGraphicAlpha ? alpha : groupAlpha);
        SDL_Color sc = ToSdl({sh->effectColor.r, sh->effectColor.g, sh->effectColor.b, a});
        Quad sq = q;
        // The distance is turned into fractions of the quad, so the shadow follows its scale and
        // rotation. A distance of (2, -2) on a 100x50 image becomes (0.02, -0.04).
        SDL_FPoint d0 = q.At(0, 0), d1 = q.At(sh->effectDistance.x / std::max(r.width, 1.0f),
                                            sh->effectDistance.y / std::max(r.height, 1.0f));
        for (auto& c : sq.c) c = {c.x + d1.x - d0.x, c.y + d1.y - d0.y};
        // Goes through the same drawing as the image, and before it, so the shadow has the same
        // shape and lies underneath.
        DrawImage(*img, sq, r.width, r.height, sc, square, out, round);
      }
      Color c = g->color;
      SDL_Color col = ToSdl({c.r * tint.r, c.g * tint.g, c.b * tint.b, 1}, alpha * tint.a);
      DrawImage(*img, q, r.width, r.height, col, square, out, round);
    } else if (auto* raw = dynamic_cast<engine::RawImage*>(g)) {
      Color c = g->color;
      SDL_Color col = ToSdl({c.r * tint.r, c.g * tint.g, c.b * tint.b, 1}, alpha * tint.a);
      SDL_Texture* tex = raw->texture ? SpriteTexture(*raw->texture) : nullptr;
      const engine::Rect& uv = raw->uvRect;
      out.Quad(V(q.c[0], col, uv.x, 1 - uv.y), V(q.c[1], col, uv.x, 1 - (uv.y + uv.height)),
               V(q.c[2], col, uv.x + uv.width, 1 - (uv.y + uv.height)), V(q.c[3], col, uv.x + uv.width, 1 - uv.y),
               tex);
    } else if (auto* text = dynamic_cast<engine::Text*>(g)) {
      // Shadows and outlines, in raster pixels (y down), drawn with the text in one picture.
      std::vector<TextEffect> effects;
      for (auto& sh : shadows) {
        if (!sh->enabled()) continue;
        // Canvas y points up and raster y down, so the sign changes.
        float dx = sh->effectDistance.x * pxPerUnit, dy = -sh->effectDistance.y * pxPerUnit;
        // The effect's alpha relative to the text's, which the whole picture is drawn with.
        float a = sh->effectColor.a * (sh->useGraphicAlpha ? text->color.a : 1.0f);
        Color ec{sh->effectColor.r, sh->effectColor.g, sh->effectColor.b, a};
        if (dynamic_cast<engine::Outline*>(sh.get())) {
          // An outline is four copies of the text, one towards each diagonal. A distance of (1,
          // -1) at 2 pixels per unit puts them at plus and minus 2 in x and y.
          for (auto [sx, sy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}})
            effects.push_back({dx * float(sx), dy * float(sy), ec});
        } else {
          effects.push_back({dx, dy, ec});
        }
      }
      DrawText(*text, q, r.width, r.height, pxPerUnit, tint, groupAlpha * tint.a, effects, out);
    }
  }
}

}  // namespace platform
