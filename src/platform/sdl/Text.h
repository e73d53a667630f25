// Text for the UI with SDL_ttf: the DejaVu fonts found at run time, with Thai and CJK fonts
// beside them for the characters DejaVu lacks; rich-text runs laid out in a rectangle (wrapping,
// alignment, best fit, line spacing) and rendered once per piece into glyph pictures that are
// kept while they are used. Each font file is read and opened once, whatever sizes it is used at.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/ui.h"

namespace platform {

// The folder holding DejaVuSans.ttf: `preferred`, then $HEXODUS_FONT_DIR, then the game's own
// cut-down fonts (installed beside the game, or in the build tree), then the usual system
// folders, then a search under /usr/share/fonts. Empty when there is none.
std::filesystem::path FindFontDir(const std::string& preferred);

// A piece of one line, in pixels from the top left of the laid-out block.
struct TextPiece {
  std::string text;
  int family = 0;  // 0 sans, 1 mono, 2 serif
  int style = 0;   // TTF_STYLE_* bits: bold, italic
  int px = 0;     // font size in pixels
  std::string file;  // the font file its glyphs come from
  int synth = 0;     // styles SDL_ttf adds to that file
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
  int openFonts() const { return int(files_.size()); }

  // Which forms the Han characters take: "JP", "KR", "SC" (simplified) or "TC" (traditional).
  void SetHanRegion(const std::string& region);
  const std::string& hanRegion() const { return region_; }
  // The characters of `s` that no font here can draw (as UTF-8), for checks of the texts.
  std::string MissingGlyphs(const std::string& s, bool bold = false);

 private:
  // The file for a face (0 the family's own, 1 Thai, 2 CJK) and the styles SDL_ttf must add.
  std::string FacePath(int family, int style, int face, int* synth) const;
  // The font of a file at a size and style (one open font per file).
  TTF_Font* Font(const std::string& path, int px, int synth);
  TTF_Font* Font(int family, int style, int px) {
    int synth = 0;
    std::string path = FacePath(family, style, 0, &synth);
    return Font(path, px, synth);
  }
  bool Covers(const std::string& path, uint32_t cp);
  // `s` cut into runs that one face each can draw: (file, synthesised styles, text).
  struct Run {
    std::string file;
    int synth = 0;
    std::string text;
  };
  std::vector<Run> Runs(int family, int style, const std::string& s);
  float Measure(const std::string& file, int synth, int px, const std::string& s);
  TextLayout Lay(const engine::Text& label, const std::vector<engine::TextRun>& runs, int family, int baseSize,
                 float boxW, float pxPerUnit);

  std::filesystem::path dir_;
  std::string regular_, bold_, italic_, boldItalic_;
  std::string mono_, monoBold_, serif_, serifBold_;
  std::string thai_, thaiBold_;
  std::string region_ = "SC";
  struct FontFile {
    std::vector<char> bytes;  // SDL_ttf reads the glyphs from here
    TTF_Font* font = nullptr;
    int px = 0, synth = -1;   // what it is set to now
    std::unordered_map<uint32_t, bool> covers;
  };
  std::map<std::string, FontFile> files_;
  std::map<std::string, bool> failed_;  // files that could not be opened (logged once)
  struct Metrics {
    int ascent = 0, skip = 0, height = 0;
  };
  std::unordered_map<std::string, Metrics> metrics_;
  Metrics MetricsOf(const std::string& file, int synth, int px);
  struct GlyphEntry {
    SDL_Surface* surface;
    int lastUse;
  };
  std::unordered_map<std::string, GlyphEntry> glyphs_;
  std::unordered_map<std::string, float> widths_;
  int frame_ = 0;
};

}  // namespace platform
