#include "platform/sdl/Draw.h"

#include <algorithm>
#include <cmath>

namespace platform {

ViewMap ViewMap::Fit(int outW, int outH, float logicalW, float logicalH) {
  ViewMap v;
  v.outW = std::max(outW, 1);
  v.outH = std::max(outH, 1);
  v.logicalW = logicalW > 0 ? logicalW : 1;
  v.logicalH = logicalH > 0 ? logicalH : 1;
  v.scale = std::min(float(v.outW) / v.logicalW, float(v.outH) / v.logicalH);
  v.ox = (float(v.outW) - v.logicalW * v.scale) * 0.5f;
  v.oy = (float(v.outH) - v.logicalH * v.scale) * 0.5f;
  return v;
}

SDL_Color ToSdl(engine::Color c, float alpha) {
  auto b = [](float f) { return Uint8(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a * alpha)};
}

void DrawList::Clear() {
  vertices_.clear();
  runs_.clear();
  rects_.clear();
}

void DrawList::Open(SDL_Texture* tex, SDL_BlendMode blend) {
  if (runs_.empty() || runs_.back().rects || runs_.back().tex != tex || runs_.back().blend != blend)
    runs_.push_back({tex, blend, int(vertices_.size()), 0});
}

void DrawList::Tri(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, SDL_Texture* tex,
                   SDL_BlendMode blend) {
  if (!tex && blend != SDL_BLENDMODE_NONE) {
    bool opaque = a.color.a == 255 && b.color.a == 255 && c.color.a == 255;
    if (a.color.a == 0 && b.color.a == 0 && c.color.a == 0) return;
    if (opaque && blend == SDL_BLENDMODE_BLEND)
      blend = SDL_BLENDMODE_NONE;
    else if (white_)
      tex = white_;
  }
  Open(tex, blend);
  vertices_.push_back(a);
  vertices_.push_back(b);
  vertices_.push_back(c);
  if (tex == white_ && tex) {
    for (size_t i = vertices_.size() - 3; i < vertices_.size(); ++i) vertices_[i].tex_coord = {0.5f, 0.5f};
  }
  runs_.back().count += 3;
}

void DrawList::FillRect(const SDL_FRect& r, SDL_Color c) {
  if (runs_.empty() || !runs_.back().rects) runs_.push_back({nullptr, SDL_BLENDMODE_NONE, int(rects_.size()), 0, true});
  rects_.push_back({r, c});
  runs_.back().count += 1;
}

void DrawList::Quad(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, const SDL_Vertex& d,
                    SDL_Texture* tex, SDL_BlendMode blend) {
  Tri(a, b, c, tex, blend);
  Tri(a, c, d, tex, blend);
}

void DrawList::Flush(SDL_Renderer* r) {
  for (const Run& run : runs_) {
    if (run.count == 0) continue;
    if (run.rects) {
      SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
      for (int i = run.first; i < run.first + run.count; ++i) {
        const ColourRect& cr = rects_[size_t(i)];
        SDL_SetRenderDrawColor(r, cr.c.r, cr.c.g, cr.c.b, cr.c.a);
        SDL_RenderFillRectF(r, &cr.r);
      }
      continue;
    }
    if (run.tex)
      SDL_SetTextureBlendMode(run.tex, run.blend);
    else
      SDL_SetRenderDrawBlendMode(r, run.blend);
    SDL_RenderGeometry(r, run.tex, vertices_.data() + run.first, run.count, nullptr, 0);
  }
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  Clear();
}

void DrawList::Rect(float x, float y, float w, float h, SDL_Color c) {
  Quad(V({x, y}, c), V({x + w, y}, c), V({x + w, y + h}, c), V({x, y + h}, c));
}

void DrawList::Circle(float cx, float cy, float r, SDL_Color c, int segments) {
  SDL_FPoint centre{cx, cy};
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * engine::Mathf::PI * float(i) / float(segments);
    float a1 = 2 * engine::Mathf::PI * float(i + 1) / float(segments);
    Tri(V(centre, c), V({cx + r * std::cos(a0), cy + r * std::sin(a0)}, c),
        V({cx + r * std::cos(a1), cy + r * std::sin(a1)}, c));
  }
}

void DrawList::Ring(float cx, float cy, float r0, float r1, SDL_Color c, int segments) {
  Arc(cx, cy, (r0 + r1) * 0.5f, r1 - r0, 0, 2 * engine::Mathf::PI, c, segments);
}

void DrawList::Arc(float cx, float cy, float r, float thickness, float a0, float a1, SDL_Color c, int segments) {
  float ri = r - thickness * 0.5f, ro = r + thickness * 0.5f;
  for (int i = 0; i < segments; ++i) {
    float t0 = a0 + (a1 - a0) * float(i) / float(segments);
    float t1 = a0 + (a1 - a0) * float(i + 1) / float(segments);
    SDL_FPoint p0{cx + ri * std::cos(t0), cy + ri * std::sin(t0)}, p1{cx + ro * std::cos(t0), cy + ro * std::sin(t0)};
    SDL_FPoint p2{cx + ro * std::cos(t1), cy + ro * std::sin(t1)}, p3{cx + ri * std::cos(t1), cy + ri * std::sin(t1)};
    Quad(V(p0, c), V(p1, c), V(p2, c), V(p3, c));
  }
}

void DrawList::Triangle(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color col) { Tri(V(a, col), V(b, col), V(c, col)); }

void DrawList::Polygon(const std::vector<SDL_FPoint>& pts, SDL_Color c, SDL_BlendMode blend) {
  for (size_t i = 1; i + 1 < pts.size(); ++i) Tri(V(pts[0], c), V(pts[i], c), V(pts[i + 1], c), nullptr, blend);
}

}  // namespace platform
