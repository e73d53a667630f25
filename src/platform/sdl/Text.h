// Text for the UI with SDL_ttf: the DejaVu fonts found at run time, rich-text runs laid out in a
// rectangle (wrapping, alignment, best fit, line spacing) and rendered once per piece into
// glyph pictures that are kept while they are used.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/ui.h"

namespace platform {

// The folder holding DejaVuSans.ttf: `preferred`, then $HEXODUS_FONT_DIR, then the usual system
// folders, then a search under /usr/share/fonts. Empty when there is none.
std::filesystem::path FindFontDir(const std::string& preferred);

// A piece of one line, in pixels from the top left of the laid-out block.
struct TextPiece {
  std::string text;
  int family = 0;  // 0 sans, 1 mono, 2 serif
  int style = 0;   // TTF_STYLE_* bits: bold, italic
  int px = 0;     // font size in pixels
  engine::Color color;
  float x = 0, y = 0, w = 0, h = 0;
  int line = 0;
};

struct TextLayout {
  struct Line {
    float width = 0;   // without trailing spaces
    float bottom = 0;  // from the top of the block
  };
  std::vector<TextPiece> pieces;
  std::vector<Line> lines;
  float width = 0, height = 0;  // of the block
};

class TextRenderer {
 public:
  explicit TextRenderer(std::filesystem::path fontDir);
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  bool ready() const { return !regular_.empty(); }
  const std::filesystem::path& fontDir() const { return dir_; }

  // Lays out a label in a box of `boxW` x `boxH` pixels, `pxPerUnit` pixels per canvas unit.
  TextLayout Layout(const engine::Text& label, float boxW, float boxH, float pxPerUnit);
  // The glyphs of a piece, white on transparent (ARGB8888); null when they cannot be made.
  // Owned by the renderer, kept while used.
  SDL_Surface* Glyphs(const TextPiece& piece);
  // Drops glyphs not used for a while; call once a frame.
  void EndFrame();
  int cachedGlyphs() const { return int(glyphs_.size()); }

 private:
  TTF_Font* Font(int family, int style, int px);
  float Measure(int family, int style, int px, const std::string& s);
  TextLayout Lay(const engine::Text& label, const std::vector<engine::TextRun>& runs, int family, int baseSize,
                 float boxW, float pxPerUnit);

  std::filesystem::path dir_;
  std::string regular_, bold_, italic_, boldItalic_;
  std::string mono_, monoBold_, serif_, serifBold_;
  struct FontEntry {
    TTF_Font* font;
    int lastUse;
  };
  std::map<std::tuple<int, int, int>, FontEntry> fonts_;
  std::set<std::string> unopenable_;  // fonts that failed to open, each reported once
  struct GlyphEntry {
    SDL_Surface* surface;
    int lastUse;
  };
  std::unordered_map<std::string, GlyphEntry> glyphs_;
  std::unordered_map<std::string, float> widths_;
  int frame_ = 0;
};

}  // namespace platform
