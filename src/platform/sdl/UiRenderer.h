// Draws UI canvases: every graphic of a canvas in its draw order, placed by the same screen
// corners the pointer hit test uses, so what is drawn where is what a tap there finds.
//
// Images without a sprite are solid; unless they span their canvas (masks, backgrounds, bars)
// they get rounded corners. Sprites come from their PNG files through SDL_image (simple,
// sliced, filled, preserve aspect). Text goes through TextRenderer. Colours take the alpha of
// the canvas groups above; buttons darken while pressed and grey out when they cannot be used.
#pragma once

#include <SDL.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui.h"
#include "platform/sdl/Draw.h"
#include "platform/sdl/Pictures.h"
#include "platform/sdl/Text.h"

namespace platform {

class UiRenderer {
 public:
  UiRenderer(SDL_Renderer* r, const std::filesystem::path& fontDir);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // With `piece`, each graphic is drawn into the list it hands back for the graphic's instance.
  void DrawCanvas(engine::Canvas& canvas, const ViewMap& view, DrawList& out,
                  const std::function<DrawList&(uint64_t)>& piece = {});
  void EndFrame();
  TextRenderer& text() { return text_; }
  const PictureCache& pictures() const { return pictures_; }

  // Output-pixel corners of a rect transform (bottom left, top left, top right, bottom right).
  static void OutputCorners(const engine::RectTransform& rt, const ViewMap& view, SDL_FPoint out[4]);

 private:
  struct Quad {
    SDL_FPoint c[4];  // bottom left, top left, top right, bottom right
    // Output point of a point of the rect given in 0..1 from its bottom-left corner.
    SDL_FPoint At(float u, float v) const {
      return {c[0].x + u * (c[3].x - c[0].x) + v * (c[1].x - c[0].x),
              c[0].y + u * (c[3].y - c[0].y) + v * (c[1].y - c[0].y)};
    }
  };
  void DrawImage(engine::Image& img, const Quad& q, float w, float h, SDL_Color col, bool square, DrawList& out,
                 std::array<bool, 4> round);
  struct TextEffect {
    float dx, dy;  // raster pixels, y down
    engine::Color colour;
  };
  void DrawText(engine::Text& t, const Quad& q, float w, float h, float pxPerUnit, engine::Color tint, float alpha,
                const std::vector<TextEffect>& effects, DrawList& out);
  void Rounded(const Quad& q, float w, float h, float radius, SDL_Color col, DrawList& out, std::array<bool, 4> round);
  // Which corners (bottom left, top left, top right, bottom right) of a plain image are rounded.
  static std::array<bool, 4> RoundedCorners(const engine::RectTransform& rt);
  SDL_Texture* SpriteTexture(const engine::Sprite& s);
  SDL_Surface* SpriteSurface(const engine::Sprite& s);
  // A plain image or a sprite made at its drawn size, when the quad is lined up with the output.
  SDL_Texture* Baked(engine::Image& img, const Quad& q, float w, float h, bool square, std::array<bool, 4> round);

  SDL_Renderer* renderer_;
  TextRenderer text_;
  PictureCache pictures_;
  std::unordered_map<std::string, SDL_Texture*> sprites_;
  std::unordered_map<std::string, SDL_Surface*> surfaces_;  // by resolved path; owns the surfaces
  std::unordered_map<std::string, SDL_Surface*> spelt_;     // by the path as a sprite spells it
  std::set<std::string> warned_;
  struct CachedLayout {
    std::string key;
    TextLayout layout;
    int lastUse = 0;
  };
  // By the label's instance: labels come and go with every level and window, so the layouts
  // of those not drawn for a while are dropped.
  std::unordered_map<uint64_t, CachedLayout> layouts_;
  // The size each image was last drawn at, and in which frame: an image whose size changes
  // from frame to frame (a window growing open) is drawn from its sprite until it settles,
  // rather than made anew at every size.
  struct DrawnSize {
    int w = 0, h = 0;
    int frame = -2;
  };
  std::unordered_map<uint64_t, DrawnSize> drawnSizes_;
  int frame_ = 0;
};

}  // namespace platform
