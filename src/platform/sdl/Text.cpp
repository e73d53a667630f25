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

fs::path FindFontDir(const std::string& preferred) {
  std::vector<fs::path> dirs;
  if (!preferred.empty()) dirs.emplace_back(preferred);
  if (const char* env = std::getenv("HEXODUS_FONT_DIR"); env && *env) dirs.emplace_back(env);
  for (const char* d : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
                        "/usr/local/share/fonts", "/usr/share/fonts/truetype"})
    dirs.emplace_back(d);
  if (const char* home = std::getenv("HOME"); home && *home) dirs.push_back(fs::path(home) / ".local/share/fonts");
  std::error_code ec;
  for (auto& d : dirs)
    if (fs::is_regular_file(d / "DejaVuSans.ttf", ec)) return d;
  // Last resort: wherever the distribution put it.
  for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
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

// Splits text into words, runs of spaces, line breaks, and single wide (CJK) characters, which
// may break anywhere.
std::vector<std::string> Tokens(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  int kind = -1;  // 0 word, 1 space
  auto flush = [&] {
    if (!cur.empty()) out.push_back(cur);
    cur.clear();
    kind = -1;
  };
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    len = std::min(len, s.size() - i);
    std::string ch = s.substr(i, len);
    i += len;
    if (ch == "\n") {
      flush();
      out.push_back("\n");
      continue;
    }
    bool wide = len >= 3;  // CJK and other wide scripts
    int k = (ch == " " || ch == "\t") ? 1 : 0;
    if (wide) {
      flush();
      out.push_back(ch);
      continue;
    }
    if (k != kind) flush();
    kind = k;
    cur += ch == "\t" ? " " : ch;
  }
  flush();
  return out;
}
}  // namespace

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
}

TextRenderer::~TextRenderer() {
  for (auto& [k, g] : glyphs_) SDL_FreeSurface(g.surface);
  for (auto& [k, f] : fonts_) TTF_CloseFont(f.font);
}

TTF_Font* TextRenderer::Font(int family, int style, int px) {
  px = std::clamp(px, 1, 512);
  auto key = std::make_tuple(family, style, px);
  if (auto it = fonts_.find(key); it != fonts_.end()) {
    it->second.lastUse = frame_;
    return it->second.font;
  }
  bool bold = style & TTF_STYLE_BOLD, italic = style & TTF_STYLE_ITALIC;
  std::string path;
  int synth = 0;  // styles the file lacks, made by SDL_ttf
  if (family == 1 && !mono_.empty()) {
    path = bold && !monoBold_.empty() ? monoBold_ : mono_;
    synth = (bold && monoBold_.empty() ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0);
  } else if (family == 2 && !serif_.empty()) {
    path = bold && !serifBold_.empty() ? serifBold_ : serif_;
    synth = (bold && serifBold_.empty() ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0);
  } else if (bold && italic && !boldItalic_.empty()) {
    path = boldItalic_;
  } else if (bold && !bold_.empty()) {
    path = bold_;
    synth = italic ? TTF_STYLE_ITALIC : 0;
  } else if (italic && !italic_.empty()) {
    path = italic_;
    synth = bold ? TTF_STYLE_BOLD : 0;
  } else {
    path = regular_;
    synth = style;
  }
  TTF_Font* f = TTF_OpenFont(path.c_str(), px);
  if (!f) {
    engine::Log::Warning(fmt::format("Front end: cannot open the font {}: {}", path, TTF_GetError()));
    return nullptr;
  }
  TTF_SetFontStyle(f, synth);
  TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  // Fonts are small; keep a bounded number of sizes open (best fit tries many).
  if (fonts_.size() >= 48) {
    auto oldest = std::min_element(fonts_.begin(), fonts_.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
    // Textures do not depend on the font staying open.
    TTF_CloseFont(oldest->second.font);
    fonts_.erase(oldest);
  }
  fonts_[key] = {f, frame_};
  return f;
}

float TextRenderer::Measure(int family, int style, int px, const std::string& s) {
  std::string key = fmt::format("{}|{}|{}|{}", family, style, px, s);
  if (auto it = widths_.find(key); it != widths_.end()) return it->second;
  TTF_Font* f = Font(family, style, px);
  int w = 0, h = 0;
  if (f) TTF_SizeUTF8(f, s.c_str(), &w, &h);
  if (widths_.size() > 20000) widths_.clear();
  widths_[key] = float(w);
  return float(w);
}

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
  float scale = label.fontSize > 0 ? float(baseSize) / float(label.fontSize) : 1.0f;

  struct Line {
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
  auto note = [&](int family_, int style, int px) {
    TTF_Font* f = Font(family_, style, px);
    if (!f) return;
    lines.back().ascent = std::max(lines.back().ascent, TTF_FontAscent(f));
    lines.back().skip = std::max(lines.back().skip, TTF_FontLineSkip(f));
  };
  for (const auto& run : runs) {
    int size = run.size > 0 ? int(std::lround(float(run.size) * scale)) : baseSize;
    int px = std::max(1, int(std::lround(float(size) * pxPerUnit)));
    int style = baseStyle | (run.bold ? TTF_STYLE_BOLD : 0) | (run.italic ? TTF_STYLE_ITALIC : 0);
    for (const std::string& tok : Tokens(run.text)) {
      if (tok == "\n") {
        note(family, style, px);
        newLine();
        continue;
      }
      bool space = tok[0] == ' ';
      float w = Measure(family, style, px, tok);
      if (wrap && !space && x > 0 && x + w > boxW + 0.5f) newLine();
      if (space && x == 0 && lines.size() > 1 && out.pieces.size() == lines.back().first) continue;  // no indent after a wrap
      note(family, style, px);
      TextPiece* last = out.pieces.size() > lines.back().first ? &out.pieces.back() : nullptr;
      if (last && last->style == style && last->px == px && last->color == run.color) {
        last->text += tok;
        last->w = Measure(family, style, px, last->text);
        x = last->x + last->w;
      } else {
        TextPiece p;
        p.text = tok;
        p.family = family;
        p.style = style;
        p.px = px;
        p.color = run.color;
        p.x = x;
        p.w = w;
        out.pieces.push_back(p);
        x += w;
      }
      lines.back().width = x;
    }
  }
  // Trailing spaces do not count for alignment.
  float y = 0;
  for (size_t li = 0; li < lines.size(); ++li) {
    Line& L = lines[li];
    size_t end = li + 1 < lines.size() ? lines[li + 1].first : out.pieces.size();
    if (L.skip == 0) note(family, baseStyle, std::max(1, int(std::lround(float(baseSize) * pxPerUnit))));
    float lineH = float(L.skip) * label.lineSpacing;
    float width = 0;
    for (size_t i = L.first; i < end; ++i) {
      TextPiece& p = out.pieces[i];
      TTF_Font* f = Font(p.family, p.style, p.px);
      p.y = y + float(L.ascent - (f ? TTF_FontAscent(f) : 0));
      p.h = f ? float(TTF_FontHeight(f)) : float(p.px);
      p.line = int(li);
      std::string trimmed = p.text;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      if (!trimmed.empty()) width = std::max(width, p.x + Measure(p.family, p.style, p.px, trimmed));
    }
    y += lineH;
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
    lay.height = lay.lines[keepLines - 1].bottom;
  }

  int a = int(label.alignment);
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

SDL_Surface* TextRenderer::Glyphs(const TextPiece& piece) {
  std::string key = fmt::format("{}|{}|{}|{}", piece.family, piece.style, piece.px, piece.text);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) {
    it->second.lastUse = frame_;
    return it->second.surface;
  }
  TTF_Font* f = Font(piece.family, piece.style, piece.px);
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
  // The glyph runs are only the makings of the text pictures the UI keeps: hold a few
  // megabytes of them, not hundreds of window-wide lines.
  constexpr size_t kBudget = size_t(3) << 20;
  size_t bytes = 0;
  for (auto& [k, g] : glyphs_) bytes += size_t(g.surface->h) * size_t(g.surface->pitch);
  if (bytes <= kBudget && glyphs_.size() < 256) return;
  std::vector<std::pair<int, std::string>> byUse;
  for (auto& [k, g] : glyphs_)
    if (g.lastUse < frame_ - 1) byUse.emplace_back(g.lastUse, k);
  std::sort(byUse.begin(), byUse.end());
  for (size_t i = 0; i < byUse.size() && (bytes > kBudget || glyphs_.size() >= 256); ++i) {
    auto it = glyphs_.find(byUse[i].second);
    bytes -= size_t(it->second.surface->h) * size_t(it->second.surface->pitch);
    SDL_FreeSurface(it->second.surface);
    glyphs_.erase(it);
  }
}

}  // namespace platform
