// One-colour triangles filled straight into a software renderer's output, pixel for
// pixel as SDL's own fill sets them. SDL tests every pixel of each triangle's bounding box,
// which made the posed figures (a few hundred small triangles each, redrawn every frame as they
// breathe and walk) the largest cost of a frame; this works out where each row's span starts
// and ends and fills just that.
#pragma once

#include <SDL.h>

#include <functional>

namespace platform {

// The surface a software renderer draws on, asked for each time it is needed (a window's
// surface is made again when the window changes size); an empty function forgets the renderer
// (before it is destroyed). Renderers never given one keep SDL's fill.
void SetOutputSurface(SDL_Renderer* r, std::function<SDL_Surface*()> surface);

// Draws the `count` / 3 triangles (no texture; blended or not) as SDL_RenderGeometry would,
// after what is queued on the renderer; those it cannot promise SDL's pixels for (corners of
// different colours or far off the output, a pair SDL would take for a rectangle) it hands to
// SDL in their turn. False, with nothing drawn, when the output is not one it may write (no
// surface given, a target texture, a scale or an offset viewport; for blending, an output
// without alpha or a machine whose SDL blends otherwise; other blend modes).
bool FillTriangles(SDL_Renderer* r, const SDL_Vertex* v, int count, SDL_BlendMode blend);

}  // namespace platform
