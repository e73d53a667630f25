/*
 * Records 2D drawing as a list of runs and replays it through the SDL renderer in the order it was
 * made. Shapes become triangles or quads; a quad that is an upright, evenly coloured rectangle is
 * stored as a cheaper fill or copy, and other quads as two triangles. Neighbouring calls with the
 * same kind, texture and blend mode share a run. Flush replays and empties the list, while Replay
 * keeps it, and Hash and Bounds describe what is recorded. ViewMap works out how a logical screen
 * fits the output.
 */
#include "platform/sdl/Draw.h"

#include "platform/sdl/DrawFill.h"

#include <algorithm>
#include <cmath>

namespace platform {

// Takes the smaller scale so the whole logical screen shows, and centres it. A 1080x1920 screen in
// a 1920x1080 output gets scale 0.5625 and is 607.5 wide, which leaves `ox` at 656.25 and `oy` at
// 0.
ViewMap ViewMap::Fit(int outW, int outH, float logicalW, float logicalH) {
  ViewMap v;
  v.outW = std::max(outW, 1);
  v.outH = std::max(outH, 1);
  v.logicalW = logicalW > 0 ? logicalW : 1;
  v.logicalH = logicalH > 0 ? logicalH : 1;
  float sx = float(v.outW) / v.logicalW, sy = float(v.outH) / v.logicalH;
  v.scale = std::min(sx, sy);
  // Bars under a pixel wide are the rounding of a screen made to the window's shape: fill.
  if (float(v.outW) - v.logicalW * v.scale < 1.0f && float(v.outH) - v.logicalH * v.scale < 1.0f)
    v.scale = std::max(sx, sy);
  v.ox = (float(v.outW) - v.logicalW * v.scale) * 0.5f;
  v.oy = (float(v.outH) - v.logicalH * v.scale) * 0.5f;
  return v;
}

// Grows the design size along one axis until it has the output's shape, so no bars are needed. A
// 1080x1920 design on a 1920x1080 output has scale 0.5625 and becomes 3413x1920. The design sizes
// are divided by as they come, so they must be positive.
void ViewMap::CoverSize(int outW, int outH, int designW, int designH, int& logicalW, int& logicalH) {
  outW = std::max(outW, 1), outH = std::max(outH, 1);
  float scale = std::min(float(outW) / float(designW), float(outH) / float(designH));
  logicalW = std::max(designW, int(std::lround(float(outW) / scale)));
  logicalH = std::max(designH, int(std::lround(float(outH) / scale)));
}

// `alpha` scales the colour's own alpha before clamping: 0.5 with 0.5 gives 0.25, stored as 64.
SDL_Color ToSdl(engine::Color c, float alpha) {
  // The renderer works out a colour for every face it draws: no library call for the rounding.
  auto b = [](float f) { return Uint8(RoundHalfAway(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a * alpha)};
}

// The three go together, because runs hold indexes into the other two lists.
void DrawList::Clear() {
  vertices_.clear();
  blits_.clear();
  runs_.clear();
}

// `first` counts only when a new run starts, so callers pass the current end of the list they are
// about to append to, then raise the run's count. Just the last run can grow, which keeps each
// run's items contiguous and the drawing order intact.
void DrawList::Open(Kind k, SDL_Texture* tex, SDL_BlendMode blend, int first) {
  if (runs_.empty() || runs_.back().kind != k || runs_.back().tex != tex || runs_.back().blend != blend)
    runs_.push_back({k, tex, blend, first, 0});
}

void DrawList::Tri(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, SDL_Texture* tex,
                   SDL_BlendMode blend) {
  // Textured triangles skip this shortcut, since the texture's own alpha may still call for
  // blending.
  if (!tex && blend != SDL_BLENDMODE_NONE) {
    if (a.color.a == 0 && b.color.a == 0 && c.color.a == 0) return;
    if (blend == SDL_BLENDMODE_BLEND && a.color.a == 255 && b.color.a == 255 && c.color.a == 255)
      blend = SDL_BLENDMODE_NONE;
  }
  Open(Kind::Geometry, tex, blend, int(vertices_.size()));
  vertices_.push_back(a);
  vertices_.push_back(b);
  vertices_.push_back(c);
  runs_.back().count += 3;
}

// True means the quad is dealt with, even when there was nothing to draw; false sends the caller
// to triangles. The four corners must come in order round the shape.
bool DrawList::TryBlit(const SDL_Vertex* v, SDL_Texture* tex, SDL_BlendMode blend) {
  auto eq = [](float x, float y) { return std::fabs(x - y) < 0.02f; };
  auto same = [](SDL_Color x, SDL_Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; };
  for (int i = 1; i < 4; ++i)
    if (!same(v[i].color, v[0].color)) return false;
  // Lined up with the output: the corners go round a rectangle.
  bool firstEdgeVertical = eq(v[0].position.x, v[1].position.x);
  for (int i = 0; i < 4; ++i) {
    const SDL_FPoint &p = v[i].position, &q = v[(i + 1) % 4].position;
    // Edges must alternate: if corners 0 and 1 share an x, edges 0 and 2 have to be vertical and
    // edges 1 and 3 horizontal.
    bool vertical = (i % 2 == 0) == firstEdgeVertical;
    if (vertical ? !eq(p.x, q.x) : !eq(p.y, q.y)) return false;
  }
  // Three corners are enough, as any three corners of an upright rectangle include both extremes
  // on each axis.
  float x0 = std::min({v[0].position.x, v[1].position.x, v[2].position.x});
  float x1 = std::max({v[0].position.x, v[1].position.x, v[2].position.x});
  float y0 = std::min({v[0].position.y, v[1].position.y, v[2].position.y});
  float y1 = std::max({v[0].position.y, v[1].position.y, v[2].position.y});
  if (x1 - x0 < 0.5f || y1 - y0 < 0.5f) return true;  // nothing to see
  // Whole pixels, so a picture made at the drawn size is copied one to one (the fast blit).
  float rx0 = std::round(x0), ry0 = std::round(y0);
  // Both edges are rounded, not the width, so rectangles that share an edge still meet. From 10.4
  // to 20.6 gives x 10 and width 21 - 10 = 11.
  Blit b{{rx0, ry0, std::round(x1) - rx0, std::round(y1) - ry0}, {}, v[0].color};
  if (tex) {
    // The texture must run the same way as the output (no flips or turns).
    int tw = 0, th = 0;
    if (SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) != 0) return false;
    float s0 = std::min({v[0].tex_coord.x, v[1].tex_coord.x, v[2].tex_coord.x, v[3].tex_coord.x});
    float s1 = std::max({v[0].tex_coord.x, v[1].tex_coord.x, v[2].tex_coord.x, v[3].tex_coord.x});
    float t0 = std::min({v[0].tex_coord.y, v[1].tex_coord.y, v[2].tex_coord.y, v[3].tex_coord.y});
    float t1 = std::max({v[0].tex_coord.y, v[1].tex_coord.y, v[2].tex_coord.y, v[3].tex_coord.y});
    // Works out the texture coordinate each corner would have in a plain upright copy and
    // compares. In a mirrored quad the left corners carry `s1` where `s0` is expected, so it goes
    // to triangles.
    for (int i = 0; i < 4; ++i) {
      float su = s0 + (v[i].position.x - x0) / (x1 - x0) * (s1 - s0);
      float sv = t0 + (v[i].position.y - y0) / (y1 - y0) * (t1 - t0);
      if (std::fabs(su - v[i].tex_coord.x) > 1e-3f || std::fabs(sv - v[i].tex_coord.y) > 1e-3f) return false;
    }
    // From texture fractions to pixels: 0.25 to 0.75 of a 256 wide texture is x 64, width 128.
    b.src = {int(std::lround(s0 * tw)), int(std::lround(t0 * th)), int(std::lround((s1 - s0) * tw)),
             int(std::lround((t1 - t0) * th))};
    if (b.src.w <= 0 || b.src.h <= 0) return true;
    // A pixel off from the picture's own size is rounding: copy it one to one.
    if (std::fabs(b.dst.w - float(b.src.w)) <= 1.01f) b.dst.w = float(b.src.w);
    if (std::fabs(b.dst.h - float(b.src.h)) <= 1.01f) b.dst.h = float(b.src.h);
    Open(Kind::Copy, tex, blend, int(blits_.size()));
  } else {
    if (b.c.a == 0 && blend != SDL_BLENDMODE_NONE) return true;
    // An opaque fill looks the same without blending, and can then share a run with FillRect's
    // opaque ones.
    Open(Kind::Fill, nullptr, b.c.a == 255 && blend == SDL_BLENDMODE_BLEND ? SDL_BLENDMODE_NONE : blend,
         int(blits_.size()));
  }
  blits_.push_back(b);
  runs_.back().count += 1;
  return true;
}

// The corners go round the shape; the fallback splits it along the line from `a` to `c`.
void DrawList::Quad(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, const SDL_Vertex& d,
                    SDL_Texture* tex, SDL_BlendMode blend) {
  const SDL_Vertex v[4] = {a, b, c, d};
  if (TryBlit(v, tex, blend)) return;
  Tri(a, b, c, tex, blend);
  Tri(a, c, d, tex, blend);
}

// Stores the rectangle exactly as given, without the rounding to whole pixels that Rect gets
// through Quad.
void DrawList::FillRect(const SDL_FRect& r, SDL_Color c) {
  Open(Kind::Fill, nullptr, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND, int(blits_.size()));
  blits_.push_back({r, {}, c});
  runs_.back().count += 1;
}

void DrawList::Flush(SDL_Renderer* r) {
  Replay(r);
  Clear();
}

// `only` skips fills and copies that lie outside it, but those that reach it are drawn whole and
// triangle runs are not filtered, so it does not replace a clip rectangle. The test allows one
// pixel of margin: an item ending at 99.5 still counts for an area starting at 100.
void DrawList::Replay(SDL_Renderer* r, const SDL_Rect* only) const {
  auto reaches = [only](const SDL_FRect& d) {
    return !only || (d.x - 1 < float(only->x + only->w) && float(only->x) < d.x + d.w + 1 &&
                     d.y - 1 < float(only->y + only->h) && float(only->y) < d.y + d.h + 1);
  };
  for (const Run& run : runs_) {
    if (run.count == 0) continue;
    switch (run.kind) {
      case Kind::Fill:
        SDL_SetRenderDrawBlendMode(r, run.blend);
        for (int i = run.first; i < run.first + run.count; ++i) {
          const Blit& b = blits_[size_t(i)];
          if (!reaches(b.dst)) continue;
          SDL_SetRenderDrawColor(r, b.c.r, b.c.g, b.c.b, b.c.a);
          SDL_RenderFillRectF(r, &b.dst);
        }
        break;
      case Kind::Copy:
        SDL_SetTextureBlendMode(run.tex, run.blend);
        for (int i = run.first; i < run.first + run.count; ++i) {
          const Blit& b = blits_[size_t(i)];
          if (!reaches(b.dst)) continue;
          SDL_SetTextureColorMod(run.tex, b.c.r, b.c.g, b.c.b);
          SDL_SetTextureAlphaMod(run.tex, b.c.a);
          SDL_RenderCopyF(r, run.tex, &b.src, &b.dst);
        }
        // Colour and alpha mods stay on the texture, so they go back to neutral or the next user
        // of it would be tinted.
        SDL_SetTextureColorMod(run.tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(run.tex, 255);
        break;
      case Kind::Geometry:
        // When FillTriangles returns true the run is done; otherwise SDL draws the triangles.
        if (!run.tex && FillTriangles(r, vertices_.data() + run.first, run.count, run.blend))
          break;
        if (run.tex)
          SDL_SetTextureBlendMode(run.tex, run.blend);
        else
          SDL_SetRenderDrawBlendMode(r, run.blend);
        SDL_RenderGeometry(r, run.tex, vertices_.data() + run.first, run.count, nullptr, 0);
        break;
    }
  }
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
}

// FNV-1a over the recorded data. A texture counts by its pointer, so new pixels in the same
// texture do not change the result.
uint64_t DrawList::Hash() const {
  uint64_t h = 0xCBF29CE484222325ull;
  auto mix = [&h](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001B3ull;
  };
  for (const Run& run : runs_) {
    // The fields are copied out so that any padding inside a Run stays out of the hash.
    int head[4] = {int(run.kind), int(run.blend), run.first, run.count};
    mix(head, sizeof head);
    mix(&run.tex, sizeof run.tex);
  }
  for (const Blit& b : blits_) {
    mix(&b.dst, sizeof b.dst);
    mix(&b.src, sizeof b.src);
    mix(&b.c, sizeof b.c);
  }
  for (const SDL_Vertex& v : vertices_) mix(&v, sizeof v);
  return h;
}

SDL_Rect DrawList::Bounds() const {
  // The limits start inside out, so an empty list fails the check below and gives an empty
  // rectangle.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const Blit& b : blits_) {
    x0 = std::min(x0, b.dst.x), x1 = std::max(x1, b.dst.x + b.dst.w);
    y0 = std::min(y0, b.dst.y), y1 = std::max(y1, b.dst.y + b.dst.h);
  }
  for (const SDL_Vertex& v : vertices_) {
    x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
    y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
  }
  if (x1 < x0 || y1 < y0) return {0, 0, 0, 0};
  return ReachBox(x0, y0, x1, y1);
}

// Rounds outwards with a spare pixel on each side: 10.2 to 20.7 becomes 9 up to, not including,
// 23, so width 14. Clamping first keeps huge values within what an int can hold.
SDL_Rect ReachBox(float x0, float y0, float x1, float y1) {
  auto clampi = [](float f) { return int(std::clamp(f, -1e6f, 1e6f)); };
  int ix0 = clampi(std::floor(x0)) - 1, iy0 = clampi(std::floor(y0)) - 1;
  int ix1 = clampi(std::ceil(x1)) + 2, iy1 = clampi(std::ceil(y1)) + 2;
  return {ix0, iy0, ix1 - ix0, iy1 - iy0};
}

void DrawList::Rect(float x, float y, float w, float h, SDL_Color c) {
  Quad(V({x, y}, c), V({x + w, y}, c), V({x + w, y + h}, c), V({x, y + h}, c));
}

// A fan of triangles round the centre; each one ends at the angle where the next begins, so no
// gaps open.
void DrawList::Circle(float cx, float cy, float r, SDL_Color c, int segments) {
  SDL_FPoint centre{cx, cy};
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * engine::Mathf::PI * float(i) / float(segments);
    float a1 = 2 * engine::Mathf::PI * float(i + 1) / float(segments);
    Tri(V(centre, c), V({cx + r * std::cos(a0), cy + r * std::sin(a0)}, c),
        V({cx + r * std::cos(a1), cy + r * std::sin(a1)}, c));
  }
}

// Inner radius 8 and outer 10 become a middle radius of 9 with thickness 2.
void DrawList::Ring(float cx, float cy, float r0, float r1, SDL_Color c, int segments) {
  Arc(cx, cy, (r0 + r1) * 0.5f, r1 - r0, 0, 2 * engine::Mathf::PI, c, segments);
}

void DrawList::Arc(float cx, float cy, float r, float thickness, float a0, float a1, SDL_Color c, int segments) {
  float ri = r - thickness * 0.5f, ro = r + thickness * 0.5f;
  for (int i = 0; i < segments; ++i) {
    float t0 = a0 + (a1 - a0) * float(i) / float(segments);
    float t1 = a0 + (a1 - a0) * float(i + 1) / float(segments);
    // The points run inner, outer, outer, inner, which is the order round the shape that Quad
    // needs.
    SDL_FPoint p0{cx + ri * std::cos(t0), cy + ri * std::sin(t0)}, p1{cx + ro * std::cos(t0), cy + ro * std::sin(t0)};
    SDL_FPoint p2{cx + ro * std::cos(t1), cy + ro * std::sin(t1)}, p3{cx + ri * std::cos(t1), cy + ri * std::sin(t1)};
    Quad(V(p0, c), V(p1, c), V(p2, c), V(p3, c));
  }
}

void DrawList::Triangle(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color col) { Tri(V(a, col), V(b, col), V(c, col)); }

// Fans out from the first point, so the shape should be convex. Fewer than three points draw
// nothing; writing `i + 1 < size` avoids an unsigned wrap on an empty list.
void DrawList::Polygon(const std::vector<SDL_FPoint>& pts, SDL_Color c, SDL_BlendMode blend) {
  for (size_t i = 1; i + 1 < pts.size(); ++i) Tri(V(pts[0], c), V(pts[i], c), V(pts[i + 1], c), nullptr, blend);
}

}  // namespace platform
