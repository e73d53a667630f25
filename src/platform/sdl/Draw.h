// Shared pieces of the SDL drawing code: the mapping from the game's logical screen onto the
// output, and a list of triangles handed to SDL_RenderGeometry in as few calls as possible.
#pragma once

#include <SDL.h>

#include <vector>

#include "engine/math.h"

namespace platform {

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
};

SDL_Color ToSdl(engine::Color c, float alpha = 1.0f);

// Triangles in drawing order, batched by texture and blend mode. SDL's software renderer fills
// an untextured triangle that blends through a temporary surface of its own; an opaque one needs
// no blending, and a see-through one is drawn as a textured triangle over a white texture, which
// blends in place: both are far cheaper, and look the same.
class DrawList {
 public:
  void Clear();
  void Tri(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, SDL_Texture* tex = nullptr,
           SDL_BlendMode blend = SDL_BLENDMODE_BLEND);
  // Corners in order around the quad.
  void Quad(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, const SDL_Vertex& d,
            SDL_Texture* tex = nullptr, SDL_BlendMode blend = SDL_BLENDMODE_BLEND);
  // Sends everything to the renderer and clears the list.
  void Flush(SDL_Renderer* r);
  // A small white texture of that renderer. See of Tri.
  void SetWhite(SDL_Texture* white) { white_ = white; }
  // Horizontal bands of solid colour (backgrounds): filled as rectangles, the fastest a software
  // renderer draws. They keep their place among the triangles.
  void FillRect(const SDL_FRect& r, SDL_Color c);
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
  struct Run {
    SDL_Texture* tex;
    SDL_BlendMode blend;
    int first;
    int count;
    bool rects = false;  // `count` rectangles from rects_[first]
  };
  void Open(SDL_Texture* tex, SDL_BlendMode blend);
  std::vector<SDL_Vertex> vertices_;
  std::vector<Run> runs_;
  struct ColourRect {
    SDL_FRect r;
    SDL_Color c;
  };
  std::vector<ColourRect> rects_;
  SDL_Texture* white_ = nullptr;
};

inline SDL_Vertex V(SDL_FPoint p, SDL_Color c, float u = 0, float v = 0) { return SDL_Vertex{p, c, SDL_FPoint{u, v}}; }

}  // namespace platform
