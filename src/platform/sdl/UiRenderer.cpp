#include "platform/sdl/UiRenderer.h"

#include <SDL_image.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/object.h"
#include "engine/ui_events.h"

namespace platform {

using engine::Color;

namespace {
constexpr float kPi = engine::Mathf::PI;

// A point where the ray from the centre of the unit square at angle `a` leaves it.
SDL_FPoint SquareEdge(float a) {
  float dx = std::cos(a), dy = std::sin(a);
  float t = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
  return {0.5f + dx * t, 0.5f + dy * t};
}
}  // namespace

UiRenderer::UiRenderer(SDL_Renderer* r, const std::filesystem::path& fontDir) : renderer_(r), text_(r, fontDir) {}

UiRenderer::~UiRenderer() {
  for (auto& [k, t] : sprites_)
    if (t) SDL_DestroyTexture(t);
}

void UiRenderer::OutputCorners(const engine::RectTransform& rt, const ViewMap& view, SDL_FPoint out[4]) {
  engine::Vector2 s[4];
  rt.GetScreenCorners(s);
  for (int i = 0; i < 4; ++i) out[i] = view.Out(s[i]);
}

SDL_Texture* UiRenderer::SpriteTexture(const engine::Sprite& s) {
  std::string key = s.file.string();
  if (auto it = sprites_.find(key); it != sprites_.end()) return it->second;
  SDL_Texture* tex = nullptr;
  if (SDL_Surface* surf = IMG_Load(key.c_str())) {
    tex = SDL_CreateTextureFromSurface(renderer_, surf);
    SDL_FreeSurface(surf);
  }
  if (!tex && warned_.insert(key).second)
    engine::Log::Warning(fmt::format("Front end: cannot load the image {} ({}); drawn as a plain colour", key,
                                     IMG_GetError()));
  if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  sprites_[key] = tex;
  return tex;
}

std::array<bool, 4> UiRenderer::RoundedCorners(const engine::RectTransform& rt) {
  std::array<bool, 4> round{true, true, true, true};
  auto* parent = dynamic_cast<engine::RectTransform*>(rt.parent());
  if (!parent) return round;
  auto panel = parent->gameObject()->GetComponent<engine::Image>();
  if (!panel || panel->sprite || !panel->enabled()) return round;
  // A corner on one edge of a rounded panel (not at the panel's own corner) continues the
  // panel's straight edge: a header across the top keeps its lower corners square.
  engine::Vector3 c[4], p[4];
  rt.GetWorldCorners(c);
  parent->GetWorldCorners(p);
  float tol = 0.01f * std::max(std::fabs(p[2].x - p[0].x), std::fabs(p[2].y - p[0].y));
  for (int i = 0; i < 4; ++i) {
    bool side = std::fabs(c[i].x - p[0].x) < tol || std::fabs(c[i].x - p[2].x) < tol;
    bool end = std::fabs(c[i].y - p[0].y) < tol || std::fabs(c[i].y - p[2].y) < tol;
    if (side != end) round[i] = false;
  }
  return round;
}

void UiRenderer::Rounded(const Quad& q, float w, float h, float radius, SDL_Color col, DrawList& out,
                         std::array<bool, 4> round) {
  if (radius <= 0.5f) {
    out.Quad(V(q.c[0], col), V(q.c[1], col), V(q.c[2], col), V(q.c[3], col));
    return;
  }
  radius = std::min({radius, w * 0.5f, h * 0.5f});
  std::vector<SDL_FPoint> pts;
  pts.push_back(q.At(0.5f, 0.5f));
  const int seg = 6;
  // Corners anticlockwise from the bottom right, in canvas units; `round` is indexed bottom
  // left, top left, top right, bottom right.
  const float cx[4] = {w - radius, w - radius, radius, radius};
  const float cy[4] = {radius, h - radius, h - radius, radius};
  const int which[4] = {3, 2, 1, 0};
  const float ux[4] = {1, 1, 0, 0}, uy[4] = {0, 1, 1, 0};
  for (int k = 0; k < 4; ++k) {
    if (!round[which[k]]) {
      pts.push_back(q.At(ux[k], uy[k]));
      continue;
    }
    float a0 = -kPi / 2 + k * kPi / 2;
    for (int i = 0; i <= seg; ++i) {
      float a = a0 + (kPi / 2) * float(i) / seg;
      pts.push_back(q.At((cx[k] + radius * std::cos(a)) / w, (cy[k] + radius * std::sin(a)) / h));
    }
  }
  pts.push_back(pts[1]);
  for (size_t i = 1; i + 1 < pts.size(); ++i) out.Triangle(pts[0], pts[i], pts[i + 1], col);
}

void UiRenderer::DrawImage(engine::Image& img, const Quad& q, float w, float h, SDL_Color col, bool square,
                           DrawList& out, std::array<bool, 4> round) {
  using engine::Image;
  SDL_Texture* tex = img.sprite ? SpriteTexture(*img.sprite) : nullptr;
  float fill = img.fillAmount();

  // The part of the rect (and of the sprite) a fill leaves.
  float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
  if (img.type == Image::Type::Filled) {
    if (fill <= 0) return;
    if (img.fillMethod == Image::FillMethod::Horizontal) {
      if (img.fillOrigin == 1) u0 = 1 - fill; else u1 = fill;
    } else if (img.fillMethod == Image::FillMethod::Vertical) {
      if (img.fillOrigin == 1) v0 = 1 - fill; else v1 = fill;
    } else if (fill < 1) {
      // Radial: a pie from the origin side, turning the given way.
      float start = (img.fillOrigin == 1 ? 0.0f : img.fillOrigin == 2 ? 0.5f : img.fillOrigin == 3 ? 1.0f : -0.5f) * kPi;
      float sweep = 2 * kPi * fill * (img.fillClockwise ? -1.0f : 1.0f);
      int steps = std::max(4, int(48 * fill));
      SDL_FPoint c = q.At(0.5f, 0.5f);
      SDL_FPoint prev = SquareEdge(start);
      for (int i = 1; i <= steps; ++i) {
        SDL_FPoint p = SquareEdge(start + sweep * float(i) / steps);
        SDL_FPoint a = q.At(prev.x, prev.y), b = q.At(p.x, p.y);
        if (tex)
          out.Tri(V(c, col, 0.5f, 0.5f), V(a, col, prev.x, 1 - prev.y), V(b, col, p.x, 1 - p.y), tex);
        else
          out.Triangle(c, a, b, col);
        prev = p;
      }
      return;
    }
  }

  if (!tex) {
    if (u0 == 0 && u1 == 1 && v0 == 0 && v1 == 1) {
      float radius = square || std::min(w, h) < 16 ? 0.0f : std::min(std::min(w, h) * 0.2f, 40.0f);
      Rounded(q, w, h, radius, col, out, round);
    } else {
      out.Quad(V(q.At(u0, v0), col), V(q.At(u0, v1), col), V(q.At(u1, v1), col), V(q.At(u1, v0), col));
    }
    return;
  }

  const engine::Sprite& s = *img.sprite;
  if (img.type == Image::Type::Sliced && (s.border.left + s.border.right + s.border.top + s.border.bottom) > 0 &&
      s.width > 0 && s.height > 0) {
    // Nine pieces: corners keep their size, edges and centre stretch.
    float k = 100.0f / (s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 100.0f);
    float bl = s.border.left * k, br = s.border.right * k, bb = s.border.bottom * k, bt = s.border.top * k;
    float sx = (bl + br) > w ? w / (bl + br) : 1.0f, sy = (bb + bt) > h ? h / (bb + bt) : 1.0f;
    float xs[4] = {0, bl * sx / w, 1 - br * sx / w, 1};
    float ys[4] = {0, bb * sy / h, 1 - bt * sy / h, 1};
    float us[4] = {0, s.border.left / s.width, 1 - s.border.right / s.width, 1};
    float vs[4] = {0, s.border.bottom / s.height, 1 - s.border.top / s.height, 1};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        if (i == 1 && j == 1 && !img.fillCenter) continue;
        out.Quad(V(q.At(xs[i], ys[j]), col, us[i], 1 - vs[j]), V(q.At(xs[i], ys[j + 1]), col, us[i], 1 - vs[j + 1]),
                 V(q.At(xs[i + 1], ys[j + 1]), col, us[i + 1], 1 - vs[j + 1]),
                 V(q.At(xs[i + 1], ys[j]), col, us[i + 1], 1 - vs[j]), tex);
      }
    return;
  }

  float x0 = u0, x1 = u1, y0 = v0, y1 = v1;
  if (img.preserveAspect && s.width > 0 && s.height > 0 && w > 0 && h > 0) {
    float want = float(s.width) / float(s.height), have = w / h;
    if (have > want) {
      float k = want / have;
      x0 = 0.5f - k * 0.5f + u0 * k;
      x1 = 0.5f - k * 0.5f + u1 * k;
    } else {
      float k = have / want;
      y0 = 0.5f - k * 0.5f + v0 * k;
      y1 = 0.5f - k * 0.5f + v1 * k;
    }
  }
  out.Quad(V(q.At(x0, y0), col, u0, 1 - v0), V(q.At(x0, y1), col, u0, 1 - v1), V(q.At(x1, y1), col, u1, 1 - v1),
           V(q.At(x1, y0), col, u1, 1 - v0), tex);
}

void UiRenderer::DrawText(engine::Text& t, const Quad& q, float w, float h, float pxPerUnit, Color tint, float alpha,
                          DrawList& out, float du, float dv, const Color* over) {
  if (!text_.ready() || w < 1 || h < 1 || t.text().empty()) return;
  float boxW = w * pxPerUnit, boxH = h * pxPerUnit;
  std::string key = fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", t.text(), t.font, t.fontSize,
                                int(t.fontStyle), int(t.alignment), t.lineSpacing, t.supportRichText,
                                t.resizeTextForBestFit, t.resizeTextMinSize, t.resizeTextMaxSize,
                                int(t.horizontalOverflow), int(t.verticalOverflow), boxW, boxH, t.color.r,
                                t.color.g, t.color.b);
  CachedLayout& cached = layouts_[t.InstanceId()];
  if (cached.key != key) {
    cached.key = key;
    cached.layout = text_.Layout(t, boxW, boxH, 1.0f * pxPerUnit);
  }
  for (const TextPiece& p : cached.layout.pieces) {
    int tw = 0, th = 0;
    SDL_Texture* tex = text_.Texture(p, tw, th);
    if (!tex) continue;
    Color c = over ? *over : Color{p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b, p.color.a};
    SDL_Color col = ToSdl(c, alpha);
    float ua = p.x / boxW + du, ub = (p.x + float(tw)) / boxW + du;
    float vt = 1 - p.y / boxH + dv, vb = 1 - (p.y + float(th)) / boxH + dv;
    out.Quad(V(q.At(ua, vb), col, 0, 1), V(q.At(ua, vt), col, 0, 0), V(q.At(ub, vt), col, 1, 0),
             V(q.At(ub, vb), col, 1, 1), tex);
  }
}

void UiRenderer::DrawCanvas(engine::Canvas& canvas, const ViewMap& view, DrawList& out) {
  engine::Canvas* root = canvas.rootCanvas();
  engine::Vector2 rootSize = root ? root->RootSize() : engine::Vector2{1080, 1920};
  float pxPerUnit = view.scale * (root ? root->scaleFactor() : 1.0f);

  for (engine::Graphic* g : canvas.graphics()) {
    if (!g || !g->gameObject()) continue;
    engine::RectTransform* rt = g->rectTransform();
    if (!rt) continue;
    float alpha = g->inheritedAlpha();
    if (alpha <= 0.002f) continue;
    engine::GameObject& go = *g->gameObject();
    float groupAlpha = engine::CanvasGroup::GroupAlpha(go);
    engine::Rect r = rt->rect();
    Quad q;
    OutputCorners(*rt, view, q.c);

    // Button feedback on the graphic that shows the button.
    Color tint = Color::white();
    auto button = go.GetComponent<engine::Button>();
    if (!button)
      if (auto* parent = go.transform().parent())
        if (auto pb = parent->gameObject()->GetComponent<engine::Button>(); pb && pb->targetGraphic.get() == g)
          button = pb;
    if (button && button->enabled()) {
      if (!button->IsInteractable()) {
        tint = {0.78f, 0.78f, 0.78f, 0.5f};
      } else if (button->isPressed()) {
        tint = {0.78f, 0.78f, 0.78f, 1};
      }
    }

    auto shadows = go.GetComponents<engine::Shadow>();
    if (auto* img = dynamic_cast<engine::Image*>(g)) {
      bool square = r.width >= rootSize.x * 0.98f || r.height >= rootSize.y * 0.98f;
      auto round = img->sprite || square ? std::array<bool, 4>{true, true, true, true} : RoundedCorners(*rt);
      for (auto& sh : shadows) {
        if (!sh->enabled()) continue;
        float a = sh->effectColor.a * (sh->useGraphicAlpha ? alpha : groupAlpha);
        SDL_Color sc = ToSdl({sh->effectColor.r, sh->effectColor.g, sh->effectColor.b, a});
        Quad sq = q;
        SDL_FPoint d0 = q.At(0, 0), d1 = q.At(sh->effectDistance.x / std::max(r.width, 1.0f),
                                            sh->effectDistance.y / std::max(r.height, 1.0f));
        for (auto& c : sq.c) c = {c.x + d1.x - d0.x, c.y + d1.y - d0.y};
        DrawImage(*img, sq, r.width, r.height, sc, square, out, round);
      }
      Color c = g->color;
      SDL_Color col = ToSdl({c.r * tint.r, c.g * tint.g, c.b * tint.b, 1}, alpha * tint.a);
      DrawImage(*img, q, r.width, r.height, col, square, out, round);
    } else if (auto* raw = dynamic_cast<engine::RawImage*>(g)) {
      Color c = g->color;
      SDL_Color col = ToSdl({c.r * tint.r, c.g * tint.g, c.b * tint.b, 1}, alpha * tint.a);
      SDL_Texture* tex = raw->texture ? SpriteTexture(*raw->texture) : nullptr;
      const engine::Rect& uv = raw->uvRect;
      out.Quad(V(q.c[0], col, uv.x, 1 - uv.y), V(q.c[1], col, uv.x, 1 - (uv.y + uv.height)),
               V(q.c[2], col, uv.x + uv.width, 1 - (uv.y + uv.height)), V(q.c[3], col, uv.x + uv.width, 1 - uv.y),
               tex);
    } else if (auto* text = dynamic_cast<engine::Text*>(g)) {
      for (auto& sh : shadows) {
        if (!sh->enabled()) continue;
        float a = sh->effectColor.a * (sh->useGraphicAlpha ? alpha : groupAlpha);
        float du = sh->effectDistance.x / std::max(r.width, 1.0f), dv = sh->effectDistance.y / std::max(r.height, 1.0f);
        Color ec{sh->effectColor.r, sh->effectColor.g, sh->effectColor.b, 1};
        if (dynamic_cast<engine::Outline*>(sh.get())) {
          for (auto [sx, sy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}})
            DrawText(*text, q, r.width, r.height, pxPerUnit, tint, a, out, du * sx, dv * sy, &ec);
        } else {
          DrawText(*text, q, r.width, r.height, pxPerUnit, tint, a, out, du, dv, &ec);
        }
      }
      DrawText(*text, q, r.width, r.height, pxPerUnit, tint, groupAlpha * tint.a, out);
    }
  }
}

}  // namespace platform
