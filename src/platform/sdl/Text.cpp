/*
 * Finds the folder of fonts, breaks a label's text into positioned pieces and turns each piece
 * into a white glyph surface. Layout settles the size and calls Lay, several times over when it
 * has to search for one that fits; Lay cuts the runs with Tokens, finds a font file for each
 * stretch with Runs and places it by the widths and heights of Measure and MetricsOf. A piece
 * carries its file, pixel size and synthetic style, so Glyphs can draw it later without choosing
 * again. Every font in use comes from Font, which keeps one open per file and switches its size
 * and style on demand. EndFrame advances the frame count by which the surfaces of Glyphs age, so
 * it belongs at the end of each frame.
 */
#include "platform/sdl/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "engine/log.h"

namespace platform {

namespace fs = std::filesystem;

// Folders are tried in the order they are added, and the first with a usable DejaVuSans.ttf wins.
// The other faces are not looked for here, since FacePath can do without them. An empty path means
// that no folder was found.
fs::path FindFontDir(const std::string& preferred) {
  std::vector<fs::path> dirs;
  if (!preferred.empty()) dirs.emplace_back(preferred);
  if (const char* env = std::getenv("HEXODUS_FONT_DIR"); env && *env) dirs.emplace_back(env);
  // The game's own cut-down fonts: installed beside the game, or where the build put them.
  std::error_code exeEc;
  // Only Linux has this link; where it cannot be read the step is skipped. A game at
  // /opt/game/bin/hexodus gives /opt/game/share/hexodus/fonts.
  auto exe = fs::read_symlink("/proc/self/exe", exeEc);
  if (!exeEc) dirs.push_back(exe.parent_path().parent_path() / "share" / "hexodus" / "fonts");
#ifdef HEXODUS_BUILD_FONTS
  dirs.emplace_back(HEXODUS_BUILD_FONTS);
#endif
  for (const char* d : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
                        "/usr/local/share/fonts", "/usr/share/fonts/truetype"})
    dirs.emplace_back(d);
  if (const char* home = std::getenv("HOME"); home && *home) dirs.push_back(fs::path(home) / ".local/share/fonts");
  std::error_code ec;
  // A damaged copy is passed over (logged), so the next folder's font draws the texts.
  auto usable = [](const fs::path& f) {
    // Before SDL_ttf is initialised no font can be opened for a test, so the file's presence has
    // to do.
    if (!TTF_WasInit()) return true;
    TTF_Font* font = TTF_OpenFont(f.c_str(), 12);
    if (!font) {
      engine::Log::Warning(fmt::format("Front end: cannot open the font {}: {}", f.string(), TTF_GetError()));
      return false;
    }
    TTF_CloseFont(font);
    return true;
  };
  for (auto& d : dirs)
    if (fs::is_regular_file(d / "DejaVuSans.ttf", ec) && usable(d / "DejaVuSans.ttf")) return d;
  // Last resort: wherever the distribution put it.
  for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
    // A root that does not exist sets ec instead of throwing, and the loop is then not entered.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec))
      if (it->path().filename() == "DejaVuSans.ttf") return it->path().parent_path();
  }
  return {};
}

namespace {
std::string IfExists(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) ? p.string() : std::string();
}

// Japanese and Chinese line rules: marks that may not begin a line, brackets that may not end one.
bool NoLineStart(uint32_t cp) {
  // Ideographic comma and full stop, closing brackets, the middle dot, the long vowel mark and the
  // full-width forms of ! ) , . : ; and ?.
  switch (cp) {
    case 0x3001: case 0x3002: case 0x3009: case 0x300B: case 0x300D: case 0x300F: case 0x3011:
    case 0x30FB: case 0x30FC: case 0xFF01: case 0xFF09: case 0xFF0C: case 0xFF0E: case 0xFF1A:
    case 0xFF1B: case 0xFF1F:
      return true;
    default:
      return false;
  }
}
bool NoLineEnd(uint32_t cp) {
  return cp == 0x3008 || cp == 0x300A || cp == 0x300C || cp == 0x300E || cp == 0x3010 || cp == 0xFF08;
}

// Splits text into words, runs of spaces, line breaks, and single wide (CJK) characters, which
// may break anywhere (but see the line rules above).
std::vector<std::string> Tokens(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  int kind = -1;  // 0 word, 1 space
  bool glue = false;  // the last token is an opening bracket
  auto flush = [&] {
    if (!cur.empty()) out.push_back(cur);
    cur.clear();
    kind = -1;
  };
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The length of a UTF-8 character from its first byte: 110xxxxx starts two bytes, 1110xxxx
    // three, 11110xxx four. A stray continuation byte counts as one.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A character cut off by the end of the string takes only the bytes that are left.
    len = std::min(len, s.size() - i);
    std::string ch = s.substr(i, len);
    i += len;
    if (ch == "\n") {
      flush();
      glue = false;
      out.push_back("\n");
      continue;
    }
    // Chinese and Japanese break between any two characters; Korean, like Thai and the scripts
    // with spaces, only between words.
    uint32_t cp = 0;
    if (len == 3)
      cp = (uint32_t(c & 0x0F) << 12) | (uint32_t(static_cast<unsigned char>(ch[1]) & 0x3F) << 6) |
           (static_cast<unsigned char>(ch[2]) & 0x3F);
    // Hangul syllables (from 0xAC00) lie outside these ranges, so Korean gathers into words as
    // Latin does; the gap from 0x3130 to 0x318F does the same for its separate letters. Every
    // four-byte character counts as wide.
    bool wide = len == 4 || (len == 3 && ((cp >= 0x2E80 && cp <= 0x9FFF && !(cp >= 0x3130 && cp <= 0x318F)) ||
                                          (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF)));
    int k = (ch == " " || ch == "\t") ? 1 : 0;
    if (wide) {
      // Flushed first, so that out.back() is the word just before this character and a closing
      // mark can join it.
      flush();
      // Closing punctuation never starts a line, an opening bracket never ends one.
      bool join = (glue || NoLineStart(cp)) && !out.empty() && out.back() != "\n" && out.back()[0] != ' ';
      // For 「あ。 the bracket is pushed and sets glue, あ joins it because of glue, and 。 joins
      // because it may not start a line: one token of three characters. Nothing joins a line break
      // or a run of spaces.
      if (join)
        out.back() += ch;
      else
        out.push_back(ch);
      glue = NoLineEnd(cp);
      continue;
    }
    if (glue && k == 0 && !out.empty()) {  // a word after an opening bracket joins it
      // cur is empty here, as the bracket flushed it, so nothing is lost. Setting kind to word
      // keeps the check below from flushing the bracket off again.
      cur = out.back();
      out.pop_back();
      kind = 0;
    }
    glue = false;
    if (k != kind) flush();
    kind = k;
    // A tab becomes one space, so a token of spaces can be told by its first character.
    cur += ch == "\t" ? " " : ch;
  }
  flush();
  return out;
}
}  // namespace

// Only notes which files exist; none is opened yet. A missing one leaves an empty path, on which
// FacePath falls back to another file and Font returns null.
TextRenderer::TextRenderer(fs::path fontDir) : dir_(std::move(fontDir)) {
  if (dir_.empty()) return;
  regular_ = IfExists(dir_ / "DejaVuSans.ttf");
  bold_ = IfExists(dir_ / "DejaVuSans-Bold.ttf");
  italic_ = IfExists(dir_ / "DejaVuSans-Oblique.ttf");
  boldItalic_ = IfExists(dir_ / "DejaVuSans-BoldOblique.ttf");
  mono_ = IfExists(dir_ / "DejaVuSansMono.ttf");
  monoBold_ = IfExists(dir_ / "DejaVuSansMono-Bold.ttf");
  serif_ = IfExists(dir_ / "DejaVuSerif.ttf");
  serifBold_ = IfExists(dir_ / "DejaVuSerif-Bold.ttf");
  thai_ = IfExists(dir_ / "Thai.ttf");
  thaiBold_ = IfExists(dir_ / "Thai-Bold.ttf");
}

// The surfaces handed out by Glyphs belong to glyphs_ and end here. The fonts are closed in the
// body, while the bytes they read from still exist.
TextRenderer::~TextRenderer() {
  for (auto& [k, g] : glyphs_) SDL_FreeSurface(g.surface);
  for (auto& [k, f] : files_)
    if (f.font) TTF_CloseFont(f.font);
}

// Face 0 is the label's own family, 1 Thai and 2 Chinese, Japanese and Korean. synth receives the
// styles the chosen file does not have itself: bold italic with only a bold file gives that file
// and a synthetic italic.
std::string TextRenderer::FacePath(int family, int style, int face, int* synth) const {
  bool bold = style & TTF_STYLE_BOLD, italic = style & TTF_STYLE_ITALIC;
  std::string path;
  int add = 0;  // styles the file lacks, made by SDL_ttf
  if (face == 1) {
    path = bold && !thaiBold_.empty() ? thaiBold_ : thai_;
    add = (bold && thaiBold_.empty() ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0);
  } else if (face == 2) {
    // Looked up at each call, unlike the paths found in the constructor, because the region can
    // change.
    fs::path p = dir_ / fmt::format("CJK-{}{}.otf", region_, bold ? "-Bold" : "");
    path = IfExists(p);
    if (path.empty() && bold) {
      path = IfExists(dir_ / fmt::format("CJK-{}.otf", region_));
      add = TTF_STYLE_BOLD;
    }
    add |= italic ? TTF_STYLE_ITALIC : 0;
  } else if (family == 1 && !mono_.empty()) {
    path = bold && !monoBold_.empty() ? monoBold_ : mono_;
    add = (bold && monoBold_.empty() ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0);
  } else if (family == 2 && !serif_.empty()) {
    path = bold && !serifBold_.empty() ? serifBold_ : serif_;
    add = (bold && serifBold_.empty() ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0);
  } else if (bold && italic && !boldItalic_.empty()) {
    path = boldItalic_;
  } else if (bold && !bold_.empty()) {
    path = bold_;
    add = italic ? TTF_STYLE_ITALIC : 0;
  } else if (italic && !italic_.empty()) {
    path = italic_;
    add = bold ? TTF_STYLE_BOLD : 0;
  } else {
    // No file for the style, so the regular one takes on all of it, bold and italic included.
    path = regular_;
    add = style;
  }
  if (synth) *synth = add;
  return path;
}

// One font is shared by all sizes and styles of a file, so the pointer is good only until the next
// call for the same file: measure or draw with it before asking for another size.
TTF_Font* TextRenderer::Font(const std::string& path, int px, int synth) {
  if (path.empty()) return nullptr;
  px = std::clamp(px, 1, 512);
  auto it = files_.find(path);
  if (it == files_.end()) {
    if (failed_.count(path)) return nullptr;
    // Read once; every size is the same open font set to that size.
    FontFile file;
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (!ec) {
      file.bytes.resize(size_t(size));
      if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        // A short read counts as a failure, so that half a font is never opened.
        if (std::fread(file.bytes.data(), 1, file.bytes.size(), f) != file.bytes.size()) file.bytes.clear();
        std::fclose(f);
      } else {
        file.bytes.clear();
      }
    }
    // SDL_RWFromConstMem does not copy: the font goes on reading from file.bytes while it is open.
    // They are therefore kept beside it in files_, and must not be changed or freed before it is
    // closed.
    if (!file.bytes.empty())
      if (SDL_RWops* rw = SDL_RWFromConstMem(file.bytes.data(), int(file.bytes.size())))
        file.font = TTF_OpenFontRW(rw, 1, px);
    if (!file.font) {
      engine::Log::Warning(fmt::format("Front end: cannot open the font {}: {}", path, TTF_GetError()));
      // Remembered so that a bad file is read and logged once, not for every text that wants it.
      failed_[path] = true;
      return nullptr;
    }
    TTF_SetFontHinting(file.font, TTF_HINTING_LIGHT);
    file.px = px;
    it = files_.emplace(path, std::move(file)).first;
  }
  FontFile& f = it->second;
  if (f.px != px) {
    TTF_SetFontSize(f.font, px);
    f.px = px;
  }
  if (f.synth != synth) {
    TTF_SetFontStyle(f.font, synth);
    f.synth = synth;
  }
  return f.font;
}

bool TextRenderer::Covers(const std::string& path, uint32_t cp) {
  if (path.empty()) return false;
  auto it = files_.find(path);
  if (it == files_.end()) {
    // Which characters a file has does not depend on size or style, so any will do to open it.
    if (!Font(path, 16, 0)) return false;
    it = files_.find(path);
  }
  auto& covers = it->second.covers;
  if (auto c = covers.find(cp); c != covers.end()) return c->second;
  bool has = TTF_GlyphIsProvided32(it->second.font, cp) != 0;
  covers[cp] = has;
  return has;
}

namespace {
// The code point at `i` (advancing `i`); a broken byte counts as itself.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (i + len > s.size()) len = 1;
  uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}
// Marks drawn on the letter before them: they go with its font.
bool IsMark(uint32_t cp) {
  return (cp >= 0x300 && cp <= 0x36F) || cp == 0xE31 || (cp >= 0xE34 && cp <= 0xE3A) || (cp >= 0xE47 && cp <= 0xE4E) ||
         (cp >= 0xFE00 && cp <= 0xFE0F);
}
}  // namespace

// Splits text into stretches that one file can draw, trying the label's own face, then Thai, then
// CJK. A character none of them has stays with the label's own face.
std::vector<TextRenderer::Run> TextRenderer::Runs(int family, int style, const std::string& s) {
  std::vector<Run> out;
  int synth[3] = {0, 0, 0};
  std::string path[3];
  for (int f = 0; f < 3; ++f) path[f] = FacePath(family, style, f, &synth[f]);
  int last = 0;
  for (size_t i = 0; i < s.size();) {
    size_t from = i;
    uint32_t cp = NextCodePoint(s, i);
    int face = 0;
    // Another file would not place the mark over its letter, so it takes the face of the character
    // before it, without asking whether that face has it.
    if (IsMark(cp) && !out.empty()) {
      face = last;
    } else if (cp >= 0x80 && !Covers(path[0], cp)) {
      if (Covers(path[1], cp))
        face = 1;
      else if (Covers(path[2], cp))
        face = 2;
    }
    last = face;
    if (out.empty() || out.back().file != path[face]) out.push_back({path[face], synth[face], {}});
    out.back().text.append(s, from, i - from);
  }
  return out;
}

// Empty when everything can be drawn. A character is listed as often as it occurs; control
// characters and marks are not counted.
std::string TextRenderer::MissingGlyphs(const std::string& s, bool bold) {
  std::string missing;
  std::string path[3];
  for (int f = 0; f < 3; ++f) path[f] = FacePath(0, bold ? TTF_STYLE_BOLD : 0, f, nullptr);
  for (size_t i = 0; i < s.size();) {
    size_t from = i;
    uint32_t cp = NextCodePoint(s, i);
    if (cp < 0x20 || IsMark(cp)) continue;
    if (!Covers(path[0], cp) && !Covers(path[1], cp) && !Covers(path[2], cp)) missing.append(s, from, i - from);
  }
  return missing;
}

// The region is part of the CJK file name in FacePath. A piece laid out earlier still names its
// old file, so a text has to be laid out again to change its forms.
void TextRenderer::SetHanRegion(const std::string& region) {
  if (region == region_) return;
  region_ = region;
  // Widths and pictures of the old forms no longer apply.
  widths_.clear();
}

TextRenderer::Metrics TextRenderer::MetricsOf(const std::string& file, int synth, int px) {
  std::string key = fmt::format("{}|{}|{}", file, synth, px);
  if (auto it = metrics_.find(key); it != metrics_.end()) return it->second;
  Metrics m;
  if (TTF_Font* f = Font(file, px, synth)) m = {TTF_FontAscent(f), TTF_FontLineSkip(f), TTF_FontHeight(f)};
  metrics_[key] = m;
  return m;
}

float TextRenderer::Measure(const std::string& file, int synth, int px, const std::string& s) {
  std::string key = fmt::format("{}|{}|{}|{}", file, synth, px, s);
  if (auto it = widths_.find(key); it != widths_.end()) return it->second;
  TTF_Font* f = Font(file, px, synth);
  int w = 0, h = 0;
  if (f) TTF_SizeUTF8(f, s.c_str(), &w, &h);
  // Emptied whole rather than by age: the widths can be measured again at any time. It is done
  // before the insertion, so the new entry stays.
  if (widths_.size() > 20000) widths_.clear();
  widths_[key] = float(w);
  return float(w);
}

// Lays the runs out at one given size, with lines starting at x = 0 and the first line at y = 0;
// Layout does the aligning. boxW is in pixels like the measured widths, while pxPerUnit applies to
// font sizes only.
TextLayout TextRenderer::Lay(const engine::Text& label, const std::vector<engine::TextRun>& runs, int family,
                             int baseSize, float boxW, float pxPerUnit) {
  TextLayout out;
  if (!ready()) return out;
  bool wrap = label.horizontalOverflow == engine::HorizontalWrapMode::Wrap;
  int baseStyle = 0;
  if (label.fontStyle == engine::FontStyle::Bold || label.fontStyle == engine::FontStyle::BoldAndItalic)
    baseStyle |= TTF_STYLE_BOLD;
  if (label.fontStyle == engine::FontStyle::Italic || label.fontStyle == engine::FontStyle::BoldAndItalic)
    baseStyle |= TTF_STYLE_ITALIC;
  // Runs with a size of their own shrink and grow with the label: in a label of size 20 laid out
  // at 10, a run of 30 becomes 15.
  float scale = label.fontSize > 0 ? float(baseSize) / float(label.fontSize) : 1.0f;

  struct Line {
    // Index in out.pieces of the line's first piece; the line ends where the next one begins.
    size_t first;
    float width = 0;
    int ascent = 0, skip = 0;
  };
  std::vector<Line> lines{{0}};
  float x = 0;
  auto newLine = [&] {
    lines.push_back({out.pieces.size()});
    x = 0;
  };
  auto noteFile = [&](const std::string& file, int synth, int px) {
    Metrics m = MetricsOf(file, synth, px);
    lines.back().ascent = std::max(lines.back().ascent, m.ascent);
    lines.back().skip = std::max(lines.back().skip, m.skip);
  };
  auto note = [&](int family_, int style, int px) {
    int synth = 0;
    std::string file = FacePath(family_, style, 0, &synth);
    noteFile(file, synth, px);
  };
  for (const auto& run : runs) {
    int size = run.size > 0 ? int(std::lround(float(run.size) * scale)) : baseSize;
    int px = std::max(1, int(std::lround(float(size) * pxPerUnit)));
    int style = baseStyle | (run.bold ? TTF_STYLE_BOLD : 0) | (run.italic ? TTF_STYLE_ITALIC : 0);
    for (const std::string& tok : Tokens(run.text)) {
      if (tok == "\n") {
        // Gives the line a height even when it holds nothing but the break.
        note(family, style, px);
        newLine();
        continue;
      }
      bool space = tok[0] == ' ';
      std::vector<Run> faces = Runs(family, style, tok);
      float w = 0;
      for (const Run& r : faces) w += Measure(r.file, r.synth, px, r.text);
      // With boxW 100, a word of 30 at x = 80 would end at 110 and moves down. A word wider than
      // the box stays alone on its line and sticks out, as x > 0 keeps it from wrapping for ever.
      // Spaces never wrap; they may hang over the edge.
      if (wrap && !space && x > 0 && x + w > boxW + 0.5f) newLine();
      // This drops spaces after an explicit line break too; the first line keeps its own.
      if (space && x == 0 && lines.size() > 1 && out.pieces.size() == lines.back().first) continue;  // no indent after a wrap
      for (const Run& r : faces) {
        noteFile(r.file, r.synth, px);
        TextPiece* last = out.pieces.size() > lines.back().first ? &out.pieces.back() : nullptr;
        if (last && last->style == style && last->px == px && last->color == run.color && last->file == r.file) {
          last->text += r.text;
          // Measured again as a whole, because kerning can make the joined text differ from the
          // sum of its parts.
          last->w = Measure(r.file, r.synth, px, last->text);
          x = last->x + last->w;
        } else {
          TextPiece p;
          p.text = r.text;
          p.family = family;
          p.style = style;
          p.px = px;
          p.file = r.file;
          p.synth = r.synth;
          p.color = run.color;
          p.x = x;
          p.w = Measure(r.file, r.synth, px, r.text);
          out.pieces.push_back(p);
          x += p.w;
        }
      }
      lines.back().width = x;
    }
  }
  // Trailing spaces do not count for alignment.
  float y = 0;
  for (size_t li = 0; li < lines.size(); ++li) {
    Line& L = lines[li];
    size_t end = li + 1 < lines.size() ? lines[li + 1].first : out.pieces.size();
    // As long as the fonts have a height, only the last line can lack one: the text is empty or
    // ends in a break. That matters because note writes to lines.back(), not to L.
    if (L.skip == 0) note(family, baseStyle, std::max(1, int(std::lround(float(baseSize) * pxPerUnit))));
    float lineH = float(L.skip) * label.lineSpacing;
    float width = 0;
    for (size_t i = L.first; i < end; ++i) {
      TextPiece& p = out.pieces[i];
      Metrics m = MetricsOf(p.file, p.synth, p.px);
      // Puts all pieces on one baseline: beside a piece of ascent 30, one of ascent 18 starts 12
      // pixels lower.
      p.y = y + float(L.ascent - m.ascent);
      p.h = m.height > 0 ? float(m.height) : float(p.px);
      p.line = int(li);
      std::string trimmed = p.text;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      if (!trimmed.empty()) width = std::max(width, p.x + Measure(p.file, p.synth, p.px, trimmed));
    }
    y += lineH;
    // y has already moved on, so it is the bottom of this line, which Layout compares with the
    // box.
    out.lines.push_back({width, y});
    out.width = std::max(out.width, width);
  }
  out.height = y;
  return out;
}

TextLayout TextRenderer::Layout(const engine::Text& label, float boxW, float boxH, float pxPerUnit) {
  std::vector<engine::TextRun> runs = label.runs();
  int family = 0;
  if (label.font.find("Mono") != std::string::npos || label.font.find("mono") != std::string::npos)
    family = 1;
  else if (label.font.find("Serif") != std::string::npos)
    family = 2;

  int size = label.fontSize;
  TextLayout lay;
  if (label.resizeTextForBestFit) {
    // The largest size between the limits that fits the box.
    int lo = std::max(1, label.resizeTextMinSize), hi = std::max(lo, label.resizeTextMaxSize);
    // Stays the answer when not even the smallest size fits. The halving relies on smaller text
    // fitting wherever larger text does: between 10 and 40 it tries 25, then 33 if that fits or 17
    // if not.
    int best = lo;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      TextLayout t = Lay(label, runs, family, mid, boxW, pxPerUnit);
      if (t.height <= boxH + 0.5f && t.width <= boxW + 0.5f) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    size = best;
  }
  lay = Lay(label, runs, family, size, boxW, pxPerUnit);
  bool truncate = label.verticalOverflow == engine::VerticalWrapMode::Truncate;

  // DejaVu runs wider than the fonts labels are usually measured with: rather than cut words
  // off, a label that would lose lines is set up to a third smaller until it fits.
  if (!label.resizeTextForBestFit && truncate && lay.height > boxH + 0.5f) {
    for (int step = 1; step <= 8; ++step) {
      // Steps of 5% of the label's own size, from 0.95 down to 0.60: 20 is tried at 19, 18 and so
      // on to 12. When none fits, the full-size layout stays and loses lines below.
      int smaller = std::max(1, int(std::lround(float(label.fontSize) * (1.0f - 0.05f * float(step)))));
      TextLayout t = Lay(label, runs, family, smaller, boxW, pxPerUnit);
      if (t.height <= boxH + 0.5f) {
        lay = std::move(t);
        break;
      }
    }
  }

  // Lines that still do not fit are cut (the first always shows).
  int keepLines = int(lay.lines.size());
  if (truncate && keepLines > 1) {
    keepLines = 1;
    for (size_t i = 1; i < lay.lines.size(); ++i)
      if (lay.lines[i].bottom <= boxH + 0.5f) keepLines = int(i) + 1;
    // The height of the kept lines only, so that middle and bottom alignment place what is shown.
    lay.height = lay.lines[keepLines - 1].bottom;
  }

  int a = int(label.alignment);
  // Three columns to a row: 5 is column 2 and row 1, right and middle. Text larger than the box
  // gets a negative offset, so centred text sticks out equally on both sides.
  int col = a % 3, row = a / 3;
  float dy = row == 0 ? 0 : row == 1 ? (boxH - lay.height) * 0.5f : boxH - lay.height;
  std::vector<TextPiece> kept;
  for (size_t i = 0; i < lay.pieces.size(); ++i) {
    if (lay.pieces[i].line >= keepLines) continue;
    TextPiece p = lay.pieces[i];
    float lw = lay.lines[p.line].width;
    float dx = col == 0 ? 0 : col == 1 ? (boxW - lw) * 0.5f : boxW - lw;
    p.x += dx;
    p.y += dy;
    kept.push_back(std::move(p));
  }
  lay.pieces = std::move(kept);
  return lay;
}

// The surface belongs to the cache: the caller must not free it, and should ask again each frame,
// since EndFrame may drop one that went unused. Null when the font does not open or nothing could
// be drawn; that is not remembered, so the next call tries again.
SDL_Surface* TextRenderer::Glyphs(const TextPiece& piece) {
  // Colour is not in the key: the glyphs are white, so one surface serves the same text in every
  // colour.
  std::string key = fmt::format("{}|{}|{}|{}", piece.file, piece.synth, piece.px, piece.text);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) {
    it->second.lastUse = frame_;
    return it->second.surface;
  }
  TTF_Font* f = Font(piece.file, piece.px, piece.synth);
  if (!f) return nullptr;
  SDL_Surface* raw = TTF_RenderUTF8_Blended(f, piece.text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!raw) return nullptr;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  if (!s) return nullptr;
  glyphs_[key] = {s, frame_};
  return s;
}

void TextRenderer::EndFrame() {
  ++frame_;
  // The glyph runs are only the makings of the text pictures the UI keeps, wanted again when
  // a text changes colour or its picture was dropped: a megabyte of them, not hundreds of
  // window-wide lines.
  constexpr size_t kBudget = size_t(1) << 20;
  size_t bytes = 0;
  for (auto& [k, g] : glyphs_) bytes += size_t(g.surface->h) * size_t(g.surface->pitch);
  if (bytes <= kBudget && glyphs_.size() < 256) return;
  std::vector<std::pair<int, std::string>> byUse;
  // frame_ has moved on already, so what the frame just ended used has lastUse == frame_ - 1 and
  // is spared, even if that leaves the cache over its limits.
  for (auto& [k, g] : glyphs_)
    if (g.lastUse < frame_ - 1) byUse.emplace_back(g.lastUse, k);
  std::sort(byUse.begin(), byUse.end());
  // Oldest first, stopping as soon as both limits are met. The keys were copied into byUse, so
  // erasing entries here does not disturb the walk.
  for (size_t i = 0; i < byUse.size() && (bytes > kBudget || glyphs_.size() >= 256); ++i) {
    auto it = glyphs_.find(byUse[i].second);
    bytes -= size_t(it->second.surface->h) * size_t(it->second.surface->pitch);
    SDL_FreeSurface(it->second.surface);
    glyphs_.erase(it);
  }
}

}  // namespace platform
