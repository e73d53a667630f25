// Shared pieces of the SDL drawing code: the mapping from the game's logical screen onto the
// output, and a list of triangles handed to SDL_RenderGeometry in as few calls as possible.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/math.h"

namespace platform {

// std::lround for the per-pixel loops: the same result (halves away from zero), but in the
// browser lround is a library call and these loops make millions of them. A float widened to
// double takes the added half exactly, so the truncation rounds as lround does.
inline long RoundHalfAway(float v) {
  double d = double(v);
  return d >= 0 ? long(d + 0.5) : -long(0.5 - d);
}

// The logical screen (origin bottom left, y up) scaled to fit the output (origin top left,
// y down), centred; what is left over on the longer side is a bar.
struct ViewMap {
  float ox = 0, oy = 0;  // output pixel of the logical screen's top-left corner
  float scale = 1;       // output pixels per logical pixel
  float logicalW = 1080, logicalH = 1920;
  int outW = 1080, outH = 1920;

  SDL_FPoint Out(float sx, float sy) const { return {ox + sx * scale, oy + (logicalH - sy) * scale}; }
  SDL_FPoint Out(engine::Vector2 p) const { return Out(p.x, p.y); }
  // An output pixel back on the logical screen (points in the bars land outside it).
  engine::Vector2 ToLogical(float px, float py) const {
    return {(px - ox) / scale, logicalH - (py - oy) / scale};
  }
  // The logical screen's rectangle on the output.
  SDL_FRect Viewport() const { return {ox, oy, logicalW * scale, logicalH * scale}; }

  static ViewMap Fit(int outW, int outH, float logicalW, float logicalH);
  // The logical screen for a window of any shape: the portrait design size (`designW` x
  // `designH`) grown along one side to the window's aspect, so the game fills the window with
  // no bars and a 9:16 window keeps the design size exactly.
  static void CoverSize(int outW, int outH, int designW, int designH, int& logicalW, int& logicalH);
};

SDL_Color ToSdl(engine::Color c, float alpha = 1.0f);

// What is drawn, in drawing order, in as few SDL calls as possible. SDL's software renderer is
// slow at some shapes and fast at others, so the list picks for each what costs least and looks
// the same: a solid rectangle lined up with the output is a fill, a textured one a copy (both
// fast blits, and one to one when the picture was made at the drawn size), and an opaque
// triangle skips blending. Textured triangles are the slowest of all; the callers keep them few.
class DrawList {
 public:
  void Clear();
  void Tri(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, SDL_Texture* tex = nullptr,
           SDL_BlendMode blend = SDL_BLENDMODE_BLEND);
  // Corners in order around the quad.
  void Quad(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, const SDL_Vertex& d,
            SDL_Texture* tex = nullptr, SDL_BlendMode blend = SDL_BLENDMODE_BLEND);
  // A solid rectangle of the output.
  void FillRect(const SDL_FRect& r, SDL_Color c);
  // Sends everything to the renderer and clears the list.
  void Flush(SDL_Renderer* r);
  // Sends what may reach `only` (fills and copies elsewhere are skipped) and keeps the list.
  void Replay(SDL_Renderer* r, const SDL_Rect* only = nullptr) const;
  // Of everything in the list, in order.
  uint64_t Hash() const;
  // The output pixels everything in the list may touch (see ReachBox); empty when the list is.
  SDL_Rect Bounds() const;
  bool empty() const { return runs_.empty(); }
  size_t triangleCount() const { return vertices_.size() / 3; }

  // Flat shapes in output pixels.
  void Rect(float x, float y, float w, float h, SDL_Color c);
  void Circle(float cx, float cy, float r, SDL_Color c, int segments = 20);
  void Ring(float cx, float cy, float r0, float r1, SDL_Color c, int segments = 20);
  // An arc of a ring from angle a0 to a1 (radians, 0 along +x, turning towards +y on screen).
  void Arc(float cx, float cy, float r, float thickness, float a0, float a1, SDL_Color c, int segments = 10);
  void Triangle(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color col);
  // A filled polygon (convex, corners in order).
  void Polygon(const std::vector<SDL_FPoint>& pts, SDL_Color c, SDL_BlendMode blend = SDL_BLENDMODE_BLEND);

 private:
  enum class Kind { Geometry, Fill, Copy };
  struct Run {
    Kind kind;
    SDL_Texture* tex;
    SDL_BlendMode blend;
    int first;  // into vertices_ (geometry) or blits_ (fills, copies)
    int count;
  };
  struct Blit {
    SDL_FRect dst;
    SDL_Rect src;
    SDL_Color c;
  };
  void Open(Kind k, SDL_Texture* tex, SDL_BlendMode blend, int first);
  bool TryBlit(const SDL_Vertex* v, SDL_Texture* tex, SDL_BlendMode blend);
  std::vector<SDL_Vertex> vertices_;
  std::vector<Blit> blits_;
  std::vector<Run> runs_;
};

// The output pixels a shape spanning x0..x1, y0..y1 may touch: the renderer truncates corners to
// whole pixels; a pixel of margin either side.
SDL_Rect ReachBox(float x0, float y0, float x1, float y1);

inline SDL_Vertex V(SDL_FPoint p, SDL_Color c, float u = 0, float v = 0) { return SDL_Vertex{p, c, SDL_FPoint{u, v}}; }

}  // namespace platform
