#include "platform/sdl/SceneRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/physics.h"

#include <fmt/format.h>

namespace platform {

using engine::Color;
using engine::GameObject;
using engine::Material;

namespace {
constexpr float kPi = engine::Mathf::PI;

bool Unlit(const Material* m) {
  if (!m) return false;
  const std::string& s = m->shader;
  return s.rfind("Unlit", 0) == 0 || s.rfind("Particles", 0) == 0 || s.rfind("UI", 0) == 0;
}

Color Scale(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

float Luma(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// Colours of the slots for one material.
std::array<Color, 8> SlotColours(const Material* m) {
  Color main = m ? m->color() : Color::white();
  if (m && !m->HasProperty("_Color")) main = Color::white();
  std::array<Color, 8> c;
  c[int(Slot::White)] = {1, 1, 1, main.a};
  c[int(Slot::Gold)] = {1, 0.78f, 0.16f, main.a};
  c[int(Slot::Main)] = main;
  c[int(Slot::Side)] = Scale(main, 0.8f);
  c[int(Slot::Accent)] = m && m->HasProperty("_HeadColor") ? m->GetColor("_HeadColor") : Scale(main, 0.68f);
  c[int(Slot::Accent)].a = main.a;
  c[int(Slot::Dark)] = {0.13f, 0.11f, 0.12f, main.a};
  c[int(Slot::Light)] = Color::LerpUnclamped(main, Color::white(), 0.4f);
  c[int(Slot::Light)].a = main.a;
  Color outline = m && m->HasProperty("_OutlineColor") ? m->GetColor("_OutlineColor") : Color{0.12f, 0.1f, 0.1f, 1};
  outline.a = main.a;
  c[int(Slot::Outline)] = outline;
  return c;
}

// The object whose whole hierarchy sorts (and leans) as one: the top-most ragdoll above (a
// character with its rider), else the object itself.
const GameObject& SortRoot(const GameObject& go) {
  const GameObject* g = &go;
  for (const engine::Transform* t = &go.transform(); t; t = t->parent())
    if (t->gameObject()->GetComponent<engine::RagdollController>()) g = t->gameObject();
  return *g;
}

// The colour's mark, from the body material (a blue figure turned white wears the white one).
FigureMark MarkOf(const Material* m) {
  if (!m) return FigureMark::None;
  const std::string& n = m->name;
  if (n.find("char02") != std::string::npos) return FigureMark::Crown;
  if (n.find("char03") != std::string::npos) return FigureMark::Turn;
  if (n.find("char04") != std::string::npos) return FigureMark::Frost;
  return FigureMark::None;
}

float EaseOutBack(float t) {
  const float c1 = 1.70158f, c3 = c1 + 1;
  float u = t - 1;
  return 1 + c3 * u * u * u + c1 * u * u;
}

}  // namespace

struct Projector {
  Vector3 pos;
  engine::Quaternion inv;
  Vector3 forward;
  bool ortho;
  float tanH, aspect, orthoSize, nearZ;
  engine::Rect pr;
  const ViewMap* view;

  explicit Projector(const engine::Camera& cam, const ViewMap& v) : view(&v) {
    const engine::Transform& t = cam.transform();
    pos = t.position();
    engine::Quaternion rot = t.rotation();
    inv = rot.inverse();
    forward = rot * Vector3::forward();
    ortho = cam.orthographic;
    tanH = std::tan(cam.fieldOfView * 0.5f * engine::Mathf::Deg2Rad);
    aspect = cam.aspect();
    orthoSize = cam.orthographicSize;
    nearZ = std::max(cam.nearClipPlane, 0.01f);
    pr = cam.pixelRect();
  }
  Vector3 ToCamera(Vector3 w) const { return inv * (w - pos); }
  // False behind the near plane.
  bool Project(Vector3 q, SDL_FPoint& out) const {
    float vx, vy;
    if (ortho) {
      vx = 0.5f + 0.5f * q.x / (orthoSize * aspect);
      vy = 0.5f + 0.5f * q.y / orthoSize;
    } else {
      if (q.z < nearZ) return false;
      vx = 0.5f + 0.5f * q.x / (tanH * aspect * q.z);
      vy = 0.5f + 0.5f * q.y / (tanH * q.z);
    }
    out = view->Out(pr.x + vx * pr.width, pr.y + vy * pr.height);
    return true;
  }
  // Output pixels per world unit at a depth.
  float PixelsPerUnit(float z) const {
    float halfWorld = ortho ? orthoSize : tanH * std::max(z, nearZ);
    return pr.height * 0.5f / halfWorld * view->scale;
  }
};

void SceneRenderer::SetRenderer(SDL_Renderer* r, Uint32 format, bool stillLayer) {
  layer_.SetRenderer(stillLayer ? r : nullptr, format);
  if (r == renderer_) return;
  pictures_.reset();
  renderer_ = r;
  if (r) pictures_ = std::make_unique<PictureCache>(r, size_t(2) << 20);  // shadows and bubbles
}

void SceneRenderer::Collect(engine::Engine& e) {
  ++frame_;
  items_.clear();
  figureCount_ = 0;
  float now = e.time().time;

  // The objects worth a look (lights, renderers, effects), in scene order, found again only when
  // the scenes have changed since: most frames nothing is made, moved in the hierarchy, switched
  // or destroyed, and walking every object costs more than drawing a few.
  if (walkedVersion_ != engine::HierarchyVersion() || walkedEngine_ != &e) {
    lights_.clear();
    drawable_.clear();
    e.ForEachObject(
        [&](GameObject& go) {
          if (go.GetComponent<engine::Light>()) lights_.push_back(&go);
          if (go.GetComponent<engine::Renderer>() || go.GetComponent<engine::ParticleSystem>()) drawable_.push_back(&go);
        },
        false);
    walkedVersion_ = engine::HierarchyVersion();
    walkedEngine_ = &e;
  }

  // The light: the first enabled directional light in the scene.
  bool haveLight = false;
  for (GameObject* go : lights_) {
    for (auto& l : go->GetComponents<engine::Light>())
      if (l->isActiveAndEnabled() && l->type == engine::Light::Type::Directional) {
        toLight_ = (-l->direction()).normalized();
        lightColor_ = Scale(l->color, std::clamp(l->intensity, 0.0f, 2.0f));
        haveLight = true;
        break;
      }
    if (haveLight) break;
  }
  if (!haveLight) {
    toLight_ = Vector3{0.32f, 0.77f, -0.56f}.normalized();
    lightColor_ = Color::white();
  }
  auto& settings = e.Get<engine::RenderSettings>();
  ambient_ = std::clamp(Luma(settings.ambientLight) * 1.15f, 0.35f, 0.85f);
  sky_ = settings.skybox();

  for (GameObject* go : drawable_) CollectObject(*go, now);

  // Forget animators that are gone.
  if (idle_.size() > 256)
    std::erase_if(idle_, [&](const auto& kv) { return kv.second.seenFrame != frame_; });
}

void SceneRenderer::CollectObject(GameObject& go, float now) {
  auto renderer = go.GetComponent<engine::Renderer>();
  if (!renderer) {
    // An effect with nothing to show it by: its look comes from its name.
    if (auto ps = go.GetComponent<engine::ParticleSystem>(); ps && ps->isPlaying()) CollectEffect(go, *ps);
    return;
  }
  if (!renderer->enabled()) return;
  auto filter = go.GetComponent<engine::MeshFilter>();
  std::string name;
  Vector3 size{1, 1, 1};
  if (filter) {
    name = filter->mesh;
    size = filter->size;
  } else if (auto skinned = renderer.As<engine::SkinnedMeshRenderer>()) {
    name = skinned->mesh;
  }
  if (name.empty()) return;

  Item it;
  it.mesh = FindNamedMesh(name);
  if (!it.mesh) {
    if (warned_.insert(name).second)
      engine::Log::Warning("Front end: no mesh named \"" + name + "\"; " + go.name() + " is drawn as a box");
    it.mesh = &FallbackMesh();
  }
  if (auto ps = go.GetComponent<engine::ParticleSystem>()) {
    if (!ps->isPlaying()) return;  // effects show only while they play
    it.fx = ps->duration > 0 ? std::clamp(ps->time() / ps->duration, 0.0f, 1.0f) : 0.0f;
  }
  it.material = renderer->sharedMaterial();
  it.layer = go.layer();
  const engine::Transform& t = go.transform();
  Vector3 lossy = t.lossyScale();
  it.lit = it.mesh->lit && !Unlit(it.material.get());
  it.additive = it.material && it.material->shader.find("Additive") != std::string::npos;
  it.group = go.InstanceId();
  it.yaw = t.eulerAngles().y;

  switch (it.mesh->kind) {
    case MeshKind::Static:
    case MeshKind::Decal:
      it.world = Affine::TRS(t.position(), t.rotation(), Vector3::Scale(lossy, size));
      it.centre = it.world.t;
      break;
    case MeshKind::Figure: {
      // Figure space is a 0.5 x 1 x 0.5 body.
      it.world = Affine::TRS(t.position(), t.rotation(),
                             Vector3::Scale(lossy, {size.x / 0.5f, size.y, size.z / 0.5f}));
      it.centre = it.world.Apply({0, 0.5f, 0});
      const GameObject& root = SortRoot(go);
      it.group = root.InstanceId();
      it.hinge = root.transform().position();
      FigureInput in;
      in.time = now;
      if (auto ragdoll = go.GetComponentInParent<engine::RagdollController>()) in.limp = ragdoll->isDead();
      if (auto anim = go.GetComponentInParent<engine::Animator>()) {
        in.clip = anim->currentClip();
        in.rider = anim->figure == "rider";
        in.stateTime = anim->stateTime();
        in.fallType = anim->ClipInput("flail");
        int idle = anim->ClipInput("gesture");
        IdleTrack& track = idle_[anim->InstanceId()];
        if (track.index != idle) {
          if (track.index >= 0) track.since = now;
          track.index = idle;
        }
        track.seenFrame = frame_;
        in.idleIndex = idle;
        in.idleTime = now - track.since;
        Vector3 pos = t.position();
        if (track.lastTime >= 0 && now > track.lastTime) {
          Vector3 d = pos - track.lastPos;
          d.y = 0;
          float v = d.magnitude() / (now - track.lastTime);
          track.speed += (v - track.speed) * 0.5f;
        } else if (now != track.lastTime) {
          track.speed = 0;
        }
        track.lastPos = pos;
        track.lastTime = now;
        in.groundSpeed = track.speed;
      }
      float outline = 0;
      if (it.material && it.material->shader.find("Outline") != std::string::npos)
        outline = std::max(it.material->GetFloat("_Outline"), 0.015f) * 1.4f;
      if (int(figures_.size()) <= figureCount_) figures_.emplace_back();
      Mesh& m = figures_[figureCount_];
      m.Clear();
      FigurePose pose = PoseFor(in);
      pose.mark = MarkOf(it.material.get());
      BuildFigure(pose, outline, m);
      it.figure = figureCount_++;
      break;
    }
    default:  // camera-facing effects
      it.world = Affine::Translate(t.position());
      it.centre = t.position();
      it.radius = 0.5f * size.x * std::fabs(lossy.x);
      break;
  }
  items_.push_back(std::move(it));
}

void SceneRenderer::CollectEffect(GameObject& go, const engine::ParticleSystem& ps) {
  static const NamedMesh* sad = FindNamedMesh("emoji_disappointed");
  static const NamedMesh* shocked = FindNamedMesh("emoji_shocked");
  static const NamedMesh* spark = FindNamedMesh("fx_spark");
  static const std::shared_ptr<Material> bubble = [] {
    auto m = std::make_shared<Material>("Unlit/Transparent");
    m->SetColor(Color::white());
    return m;
  }();
  static const std::shared_ptr<Material> hot = [] {
    auto m = std::make_shared<Material>("Particles/Additive");
    m->SetColor({1, 0.9f, 0.4f, 1});
    return m;
  }();
  // The effect's look comes from its data: a speech bubble with a face, or else a spark burst.
  Item it;
  bool emoji = true;
  if (ps.look == "emoji_disappointed") {
    it.mesh = sad;
  } else if (ps.look == "emoji_shocked") {
    it.mesh = shocked;
  } else {
    it.mesh = spark;
    emoji = false;
  }
  const engine::Transform& t = go.transform();
  it.material = emoji ? bubble : hot;
  it.additive = !emoji;
  it.lit = false;
  it.fx = ps.duration > 0 ? std::clamp(ps.time() / ps.duration, 0.0f, 1.0f) : 0.0f;
  it.layer = go.layer();
  it.group = go.InstanceId();
  it.yaw = t.eulerAngles().y;
  it.world = Affine::Translate(t.position());
  it.centre = t.position();
  it.radius = (emoji ? 0.225f : 0.15f) * std::fabs(t.lossyScale().x);
  items_.push_back(std::move(it));
}

void SceneRenderer::DrawBackground(const engine::Camera& cam, const ViewMap& view, DrawList& out) const {
  engine::Rect pr = cam.pixelRect();
  SDL_FPoint tl = view.Out(pr.x, pr.y + pr.height), br = view.Out(pr.x + pr.width, pr.y);
  const Material* sky = sky_.get();
  if (!sky) {
    out.FillRect({tl.x, tl.y, br.x - tl.x, br.y - tl.y}, ToSdl(cam.backgroundColor));
    return;
  }
  // Sky tint at the top fading into the ground colour at the bottom.
  Color top = sky->HasProperty("_SkyTint") ? sky->GetColor("_SkyTint") : sky->color();
  Color bottom = sky->HasProperty("_GroundColor") ? sky->GetColor("_GroundColor") : Scale(top, 1.15f);
  float ex = sky->GetFloat("_Exponent");
  if (!(ex > 0)) ex = 1;
  // Solid bands a few pixels high: a software renderer fills those far faster than it shades
  // a gradient, and the steps (under one level of colour) are below what the eye sees.
  float height = br.y - tl.y;
  int bands = std::clamp(int(height / 5), 1, 1024);
  for (int i = 0; i < bands; ++i) {
    float v0 = float(i) / float(bands), v1 = float(i + 1) / float(bands);  // 0 at the top
    Color c = Color::Lerp(top, bottom, std::pow((v0 + v1) * 0.5f, 1.0f / ex));
    c.a = 1;
    float y0 = std::floor(tl.y + height * v0), y1 = std::floor(tl.y + height * v1);
    out.FillRect({tl.x, y0, br.x - tl.x, y1 - y0}, ToSdl(c));
  }
}

bool SceneRenderer::BackgroundCovers(const engine::Camera& cam, const ViewMap& view) const {
  engine::Rect pr = cam.pixelRect();
  SDL_FPoint tl = view.Out(pr.x, pr.y + pr.height), br = view.Out(pr.x + pr.width, pr.y);
  if (!sky_ && cam.backgroundColor.a < 1) return false;
  // The bands (or the fill) start and end on whole pixels at or beyond the output's edges.
  auto whole = [](float f) { return std::floor(f) == f; };
  return whole(tl.x) && whole(tl.y) && whole(br.x) && whole(br.y) && tl.x <= 0 && tl.y <= 0 &&
         br.x >= float(view.outW) && br.y >= float(view.outH);
}

void SceneRenderer::Shadow(const Item& it, const Projector& pj, float groupDepth, float depth) {
  Vector3 up = it.world.ApplyDir({0, 1, 0});
  Vector3 toGround = pj.ortho ? pj.forward : it.world.t - pj.pos;
  if (!pictures_ || Vector3::Dot(up, toGround) >= 0) return;  // seen from below
  Color c = it.material ? it.material->color() : Color{0, 0, 0, 0.35f};
  // The soft blob: a picture of the disc's outline on the screen, copied whole.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (int i = 0; i < 16; ++i) {
    float a = 2 * kPi * float(i) / 16;
    SDL_FPoint p;
    if (!pj.Project(pj.ToCamera(it.world.Apply({0.44f * std::sin(a), 0, 0.44f * std::cos(a)})), p)) return;
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  int w = int(std::lround(x1 - x0)), h = int(std::lround(y1 - y0));
  if (w < 2 || h < 2 || w > 2048 || h > 2048) return;
  int alpha = int(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 64));
  Uint8 cr = Uint8(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255)), cg = Uint8(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255)),
        cb = Uint8(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
  std::string key = fmt::format("blob:{}x{}:{}:{}:{}:{}", w, h, alpha, cr, cg, cb);
  SDL_Texture* tex = pictures_->Get(key, [&]() -> SDL_Surface* {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int j = 0; j < h; ++j) {
      Uint32* row = static_cast<Uint32*>(s->pixels) + size_t(j) * size_t(s->pitch / 4);
      for (int i = 0; i < w; ++i) {
        float dx = (float(i) + 0.5f) / float(w) * 2 - 1, dy = (float(j) + 0.5f) / float(h) * 2 - 1;
        float r = std::sqrt(dx * dx + dy * dy);  // 1 at the rim
        float k = r < 0.64f ? 1.0f : r < 1.0f ? 1 - (r - 0.64f) / 0.36f : 0.0f;
        Uint32 a = Uint32(std::lround(k * float(alpha) / 64.0f * 255.0f));
        row[i] = a << 24 | Uint32(cr) << 16 | Uint32(cg) << 8 | cb;
      }
    }
    SDL_UnlockSurface(s);
    return s;
  });
  if (!tex) return;
  PushPicture(groupDepth, it.group, depth, tex, {std::round(x0), std::round(y0), float(w), float(h)},
              SDL_Color{255, 255, 255, 255});

  // The arrow on its base, turning with its character: painted over everything standing on the
  // board (a figure in front may lean over it), a light rim under a dark fill so it reads on
  // any tile and on any body. Shadow space is the blob's, 0.7 world units across.
  constexpr float kToShadow = 1.0f / 0.7f;
  SDL_FPoint p[7], rim[7];
  for (int i = 0; i < 7; ++i) {
    Vector3 q = kFacingArrow[i], r = kFacingArrowCentre + (q - kFacingArrowCentre) * kFacingArrowRim;
    if (!pj.Project(pj.ToCamera(it.world.Apply(q * kToShadow)), p[i])) return;
    if (!pj.Project(pj.ToCamera(it.world.Apply(r * kToShadow)), rim[i])) return;
  }
  uint8_t saved = tier_;
  if (tier_ == kOnBoard) tier_ = kArrows;
  arrows_.push_back({tris_.size(), 0, it.world.t, pj.ToCamera(it.world.t).z, 1e9f, 1e9f, -1e9f, -1e9f});
  for (const SDL_FPoint& q : rim) arrows_.back().Grow(q);
  SDL_Color light{255, 255, 255, 200};
  SDL_Color dark = ToSdl({c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, 0.9f});
  for (int pass = 0; pass < 2; ++pass) {
    const SDL_FPoint* q = pass == 0 ? rim : p;
    SDL_Color col = pass == 0 ? light : dark;
    float d = depth - 1e-4f * float(pass + 1);
    Push(groupDepth, it.group, d, d, false, V(q[0], col), V(q[1], col), V(q[2], col));
    Push(groupDepth, it.group, d, d, false, V(q[3], col), V(q[4], col), V(q[5], col));
    Push(groupDepth, it.group, d, d, false, V(q[3], col), V(q[5], col), V(q[6], col));
  }
  arrows_.back().end = tris_.size();
  tier_ = saved;
}

void SceneRenderer::Push(float groupDepth, uint64_t group, float partDepth, float depth, bool additive,
                         const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, SDL_Texture* tex) {
  Tri& t = tris_.emplace_back();
  t.tier = tier_;
  t.tex = tex;
  t.corners = 3;
  t.groupDepth = groupDepth;
  t.group = group;
  t.partDepth = partDepth;
  t.depth = depth;
  t.additive = additive;
  t.v[0] = a;
  t.v[1] = b;
  t.v[2] = c;
}

void SceneRenderer::PushPicture(float groupDepth, uint64_t group, float depth, SDL_Texture* tex, SDL_FRect r,
                                SDL_Color tint) {
  Tri t{};
  t.tier = tier_;
  t.groupDepth = groupDepth;
  t.group = group;
  t.partDepth = t.depth = depth;
  t.tex = tex;
  t.corners = 4;
  t.v[0] = V({r.x, r.y}, tint, 0, 0);
  t.v[1] = V({r.x + r.w, r.y}, tint, 1, 0);
  t.v[2] = V({r.x + r.w, r.y + r.h}, tint, 1, 1);
  t.v[3] = V({r.x, r.y + r.h}, tint, 0, 1);
  tris_.push_back(t);
}

void SceneRenderer::DrawMeshes(const engine::Camera& cam, const ViewMap& view, DrawList& out, bool background) {
  Projector pj(cam, view);
  arrows_.clear();
  bodies_.clear();
  const Vector3 camForward = cam.transform().rotation() * Vector3::forward();
  tris_.clear();
  std::unordered_map<uint64_t, float> groupDepth;
  const float left = -8, top = -8, right = float(view.outW) + 8, bottom = float(view.outH) + 8;

  // What every board piece's triangles depend on besides the piece: the camera, the output and
  // the light. Floats are compared bit for bit, so equal keys give equal triangles.
  auto put = [](std::vector<float>& key, const auto& value) {
    static_assert(sizeof value % sizeof(float) == 0);
    const size_t at = key.size();
    key.resize(at + sizeof value / sizeof(float));
    std::memcpy(key.data() + at, &value, sizeof value);
  };
  itemKey_.clear();
  put(itemKey_, pj.pos), put(itemKey_, pj.inv), put(itemKey_, pj.forward), put(itemKey_, pj.pr);
  put(itemKey_, std::array<float, 5>{pj.ortho ? 1.0f : 0.0f, pj.tanH, pj.aspect, pj.orthoSize, pj.nearZ});
  put(itemKey_, std::array<float, 3>{view.ox, view.oy, view.scale}), put(itemKey_, std::array<int, 2>{view.outW, view.outH});
  put(itemKey_, toLight_), put(itemKey_, lightColor_), put(itemKey_, ambient_);
  if (itemKey_ != sceneKey_) {
    std::swap(sceneKey_, itemKey_);
    stillItems_.clear();
  }
  stillItems_.resize(items_.size());

  for (size_t index = 0; index < items_.size(); ++index) {
    const Item& item = items_[index];
    Item leaned;
    if (item.figure >= 0) {
      leaned = item;
      leaned.world = LeanToViewer(item.world, item.hinge, camForward);
      leaned.centre = leaned.world.Apply({0, 0.5f, 0});
    }
    const Item& it = item.figure >= 0 ? leaned : item;
    if (it.layer < 0 || it.layer > 31 || !((uint32_t(cam.cullingMask) >> it.layer) & 1u)) continue;
    Vector3 qc = pj.ToCamera(it.centre);
    auto [gi, fresh] = groupDepth.try_emplace(it.group, qc.z);
    float gd = gi->second;
    // Tiles and anything down at or below their tops (a character falling past the edge) sort
    // with the board; decals lie on it while they are up at its surface.
    constexpr float kBoardTop = 0.11f;
    bool low = it.mesh->kind == MeshKind::Static ? it.centre.y <= kBoardTop : it.centre.y < 0;
    if (it.mesh->kind == MeshKind::Decal)
      tier_ = it.centre.y >= kBoardTop - 0.06f ? kOnBoard : kBoard;
    else
      tier_ = low ? kBoard : kStanding;

    if (it.mesh->kind == MeshKind::Decal) {
      Shadow(it, pj, gd, qc.z);
      continue;
    }
    if (it.mesh->kind != MeshKind::Static && it.mesh->kind != MeshKind::Figure) {
      SDL_FPoint c;
      if (!pj.Project(qc, c)) continue;
      Billboard(it, qc.z, c, it.radius * pj.PixelsPerUnit(qc.z), gd);
      continue;
    }

    auto colours = SlotColours(it.material.get());
    StillItem* still = nullptr;
    if (it.figure < 0) {
      itemKey_.clear();
      put(itemKey_, it.mesh), put(itemKey_, it.world), put(itemKey_, colours), put(itemKey_, gd), put(itemKey_, it.group);
      put(itemKey_, std::array<uint8_t, 4>{uint8_t(it.lit), uint8_t(it.additive), tier_, 0});
      still = &stillItems_[index];
      if (still->key == itemKey_) {
        tris_.insert(tris_.end(), still->tris.begin(), still->tris.end());
        continue;
      }
      std::swap(still->key, itemKey_);
    }
    const size_t firstTri = tris_.size();

    const Mesh& mesh = it.figure >= 0 ? figures_[it.figure] : it.mesh->mesh;
    size_t n = mesh.v.size();
    cam_.resize(n);
    screen_.resize(n);
    visible_.resize(n);
    world_.resize(n);
    auto& world = world_;
    partDepth_.resize(mesh.parts.size());
    for (size_t i = 0; i < mesh.parts.size(); ++i) partDepth_[i] = pj.ToCamera(it.world.Apply(mesh.parts[i].centre)).z;
    // A shell goes just before the farthest piece it encloses.
    for (size_t i = 0; i < mesh.parts.size(); ++i) {
      const Part& p = mesh.parts[i];
      if (!p.shell) continue;
      float far = partDepth_[i];
      for (int k = 0; k < p.enclosedCount; ++k)
        if (size_t(p.enclosedFirst + k) < partDepth_.size()) far = std::max(far, partDepth_[size_t(p.enclosedFirst + k)]);
      partDepth_[i] = far + 1e-3f;
    }
    ScreenBox body{0, 0, it.hinge, pj.ToCamera(it.hinge).z, 1e9f, 1e9f, -1e9f, -1e9f};
    for (size_t i = 0; i < n; ++i) {
      world[i] = it.world.Apply(mesh.v[i]);
      cam_[i] = pj.ToCamera(world[i]);
      visible_[i] = pj.Project(cam_[i], screen_[i]) ? 1 : 0;
      if (visible_[i]) body.Grow(screen_[i]);
    }
    if (it.figure >= 0) bodies_.push_back(body);
    bool mirrored = it.world.Determinant() < 0;
    for (const Face& f : mesh.f) {
      if (!visible_[f.a] || !visible_[f.b] || !visible_[f.c]) continue;
      const SDL_FPoint &pa = screen_[f.a], &pb = screen_[f.b], &pc = screen_[f.c];
      if ((pa.x < left && pb.x < left && pc.x < left) || (pa.x > right && pb.x > right && pc.x > right) ||
          (pa.y < top && pb.y < top && pc.y < top) || (pa.y > bottom && pb.y > bottom && pc.y > bottom))
        continue;
      Vector3 nrm = Vector3::Cross(world[f.b] - world[f.a], world[f.c] - world[f.a]);
      if (mirrored) nrm = -nrm;
      Vector3 view_dir = pj.ortho ? pj.forward : world[f.a] - pj.pos;
      if (Vector3::Dot(nrm, view_dir) >= 0) continue;  // turned away from the camera

      Color col = colours[int(f.slot)];
      if (it.lit && f.slot != Slot::Outline && f.slot != Slot::Dark && f.slot != Slot::White) {
        float lambert = std::max(0.0f, Vector3::Dot(nrm.normalized(), toLight_));
        float k = std::min(1.0f, lambert / 0.78f);
        col = {col.r * (ambient_ + (1 - ambient_) * k * lightColor_.r),
               col.g * (ambient_ + (1 - ambient_) * k * lightColor_.g),
               col.b * (ambient_ + (1 - ambient_) * k * lightColor_.b), col.a};
      }
      float depth = (cam_[f.a].z + cam_[f.b].z + cam_[f.c].z) * (1.0f / 3.0f);
      // Corners mostly share their alpha (a figure's all do): the colour is worked out once.
      const uint8_t aa = mesh.alpha[f.a], ab = mesh.alpha[f.b], ac = mesh.alpha[f.c];
      SDL_Color ca = ToSdl(col, aa / 255.0f);
      SDL_Color cb = ab == aa ? ca : ToSdl(col, ab / 255.0f);
      SDL_Color cc = ac == aa ? ca : ac == ab ? cb : ToSdl(col, ac / 255.0f);
      float pd = f.part < partDepth_.size() ? partDepth_[f.part] : depth;
      Push(gd, it.group, pd, depth, it.additive, V(pa, ca), V(pb, cb), V(pc, cc));
    }
    if (still) {
      for (size_t i = firstTri; i < tris_.size(); ++i) OpOf(tris_[i]);
      still->tris.assign(tris_.begin() + ptrdiff_t(firstTri), tris_.end());
    }
  }

  // An arrow drawn over a figure standing in front of its owner shows that figure through it:
  // it still reads, and plainly lies behind, not on the body it crosses.
  for (const ScreenBox& a : arrows_)
    for (const ScreenBox& b : bodies_) {
      Vector3 apart = b.foot - a.foot;
      apart.y = 0;
      if (apart.magnitude() < 0.3f || b.depth >= a.depth || !a.Overlaps(b)) continue;  // its own, or behind
      for (size_t i = a.begin; i < a.end && i < tris_.size(); ++i)
        for (SDL_Vertex& v : tris_[i].v) v.color.a = Uint8(v.color.a * 0.7f);
      break;
    }

  // Back to front within a tier: objects by their centre, faces within an object by their own depth.
  // Triangles come in runs of one object and tier: the runs are put in order first, then the
  // triangles of runs that sort as one, which gives the order of sorting them all at once.
  runs_.clear();
  for (uint32_t i = 0; i < tris_.size(); ++i) {
    const Tri& t = tris_[i];
    if (runs_.empty() || !SameRun(tris_[runs_.back().first], t)) runs_.push_back({i, i});
    runs_.back().end = i + 1;
  }
  std::sort(runs_.begin(), runs_.end(), [&](const Run& a, const Run& b) {
    const Tri &x = tris_[a.first], &y = tris_[b.first];
    if (x.tier != y.tier) return x.tier < y.tier;
    if (x.groupDepth != y.groupDepth) return x.groupDepth > y.groupDepth;
    if (x.group != y.group) return x.group < y.group;
    return a.first < b.first;
  });
  order_.resize(tris_.size());
  auto next = order_.begin();
  for (size_t r = 0; r < runs_.size();) {
    auto from = next;
    size_t e = r;
    for (; e < runs_.size() && (e == r || SameRun(tris_[runs_[e].first], tris_[runs_[r].first])); ++e)
      for (uint32_t i = runs_[e].first; i < runs_[e].end; ++i) *next++ = i;
    std::sort(from, next, [&](uint32_t a, uint32_t b) {
      const Tri &x = tris_[a], &y = tris_[b];
      if (x.partDepth != y.partDepth) return x.partDepth > y.partDepth;
      if (x.depth != y.depth) return x.depth > y.depth;
      return a < b;
    });
    r = e;
  }
  trianglesDrawn_ = int(tris_.size());
  if (background && layer_.enabled()) {
    OpenLayered(cam, view);
    return;
  }
  if (background) DrawBackground(cam, view, out);
  DrawList& dst = Piece(cam.InstanceId(), out);
  for (uint32_t i : order_) Emit(tris_[i], dst);
}

void SceneRenderer::Emit(const Tri& t, DrawList& dl, float dx, float dy) {
  SDL_BlendMode blend = t.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
  SDL_Vertex v[4];
  for (int k = 0; k < t.corners; ++k) {
    v[k] = t.v[k];
    v[k].position.x += dx;
    v[k].position.y += dy;
  }
  if (t.corners == 4)
    dl.Quad(v[0], v[1], v[2], v[3], t.tex, blend);
  else
    dl.Tri(v[0], v[1], v[2], t.tex, blend);
}

void SceneRenderer::OpOf(Tri& t) {
  uint64_t h = 0xCBF29CE484222325ull ^ uint64_t(t.corners) ^ (uint64_t(t.additive) << 8);
  h = (h ^ uint64_t(reinterpret_cast<uintptr_t>(t.tex))) * 0x100000001B3ull;
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (int c = 0; c < t.corners; ++c) {
    const SDL_Vertex& v = t.v[c];
    uint32_t words[5];
    static_assert(sizeof(SDL_Vertex) == sizeof words);
    std::memcpy(words, &v, sizeof words);
    for (uint32_t w : words) h = (h ^ w) * 0x100000001B3ull;
    x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
    y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
  }
  t.hash = h;
  t.reach = ReachBox(x0, y0, x1, y1);
  t.known = true;
}

void SceneRenderer::OpenLayered(const engine::Camera& cam, const ViewMap& view) {
  background_.Clear();
  DrawBackground(cam, view, background_);
  // What the layer's operations land on: the background, on this view of the output, with
  // pictures that are what they were when it was drawn.
  uint64_t under = background_.Hash();
  for (float f : {view.ox, view.oy, view.scale}) under = (under ^ std::hash<float>{}(f)) * 0x100000001B3ull;
  under = (under ^ epoch_) * 0x100000001B3ull;
  under = (under ^ (pictures_ ? pictures_->dropped() : 0)) * 0x100000001B3ull;
  under_ = under;

  // Each triangle in drawing order, with what it draws and the pixels it may reach.
  ops_.resize(order_.size());
  for (size_t k = 0; k < order_.size(); ++k) {
    Tri& t = tris_[order_[k]];
    if (!t.known) OpOf(t);
    ops_[k] = {t.hash, t.group, t.reach};
  }
  // Kept aside: another camera's meshes drawn before the frame is finished reuse the buffers.
  std::swap(layerTris_, tris_);
  std::swap(layerOrder_, order_);

  layerClip_ = {0, 0, view.outW, view.outH};
  if (SDL_RenderIsClipEnabled(renderer_)) SDL_RenderGetClipRect(renderer_, &layerClip_);
  layerOutW_ = view.outW;
  layerOutH_ = view.outH;
  pieceCount_ = 0;
  open_ = true;
}

DrawList& SceneRenderer::Piece(uint64_t group, DrawList& out) {
  if (!open_) return out;
  if (pieceCount_ == pieces_.size()) {
    pieces_.emplace_back();
    pieceGroups_.push_back(0);
  }
  // A piece that drew nothing is handed out again.
  if (pieceCount_ > 0 && pieces_[pieceCount_ - 1].empty()) --pieceCount_;
  DrawList& p = pieces_[pieceCount_];
  p.Clear();
  pieceGroups_[pieceCount_] = group;
  ++pieceCount_;
  return p;
}

void SceneRenderer::FinishFrame(DrawList& out) {
  if (!open_) {
    layer_.OutputLost();  // the frame was drawn without the picture
    return;
  }
  open_ = false;
  if (pieceCount_ > 0 && pieces_[pieceCount_ - 1].empty()) --pieceCount_;
  const std::vector<Tri>& tris = layerTris_;
  const std::vector<uint32_t>& order = layerOrder_;
  const size_t sceneOps = order.size();
  ops_.resize(sceneOps + pieceCount_);
  for (size_t k = 0; k < pieceCount_; ++k)
    ops_[sceneOps + k] = {pieces_[k].Hash(), pieceGroups_[k], pieces_[k].Bounds(), true};
  const SDL_Rect clip = layerClip_;
  const StillLayer::Plan& plan = layer_.Decide(ops_, under_, clip, layerOutW_, layerOutH_);
  // The pieces in order, those in the picture or those not (or all).
  auto pieces = [&](int which) {
    for (size_t k = 0; k < pieceCount_; ++k)
      if (which < 0 || int(plan.inLayer[sceneOps + k]) == which) pieces_[k].Replay(renderer_);
  };
  if (plan.mode == StillLayer::Mode::Full) {
    out.Flush(renderer_);
    background_.Replay(renderer_);
    for (uint32_t i : order) Emit(tris[i], out);
    out.Flush(renderer_);
    pieces(-1);
    return;
  }
  // Straight to the renderer from here: what came before first.
  out.Flush(renderer_);
  const SDL_Rect box = plan.box;
  if (plan.mode == StillLayer::Mode::Rebuild) {
    // The background whole, read back under the box, and the layer's triangles on it.
    background_.Replay(renderer_);
    if (!layer_.BeginDraw()) {
      layer_.OutputLost();
      for (uint32_t i : order) Emit(tris[i], out);
      out.Flush(renderer_);
      pieces(-1);
      return;
    }
    for (size_t k = 0; k < sceneOps; ++k)
      if (plan.inLayer[k]) Emit(tris[order[k]], layerList_, -float(box.x), -float(box.y));
    layerList_.Flush(renderer_);
    // Pieces are only held by a picture that starts at the output's corner.
    pieces(1);
    layer_.EndDraw();
  } else {
    // The background around the box only.
    const SDL_Rect around[4] = {
        {clip.x, clip.y, clip.w, box.y - clip.y},
        {clip.x, box.y + box.h, clip.w, clip.y + clip.h - (box.y + box.h)},
        {clip.x, box.y, box.x - clip.x, box.h},
        {box.x + box.w, box.y, clip.x + clip.w - (box.x + box.w), box.h},
    };
    for (const SDL_Rect& r : around) {
      SDL_Rect part;
      if (!SDL_IntersectRect(&r, &clip, &part)) continue;
      SDL_RenderSetClipRect(renderer_, &part);
      background_.Replay(renderer_, &part);
    }
    SDL_RenderSetClipRect(renderer_, &clip);
  }
  SDL_Texture* tex = layer_.texture();
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  if (plan.mode == StillLayer::Mode::Use && !plan.whole) {
    // Only where something else was drawn last frame or is drawn now.
    for (const SDL_Rect& r : plan.restore) {
      SDL_Rect from{r.x - box.x, r.y - box.y, r.w, r.h};
      SDL_RenderCopy(renderer_, tex, &from, &r);
    }
  } else {
    SDL_Rect from{0, 0, box.w, box.h};
    SDL_RenderCopy(renderer_, tex, &from, &box);
  }
  for (size_t k = 0; k < sceneOps; ++k)
    if (!plan.inLayer[k]) Emit(tris[order[k]], out);
  out.Flush(renderer_);
  pieces(0);
}

void DrawEmoji(DrawList& dl, float cx, float cy, float R, bool shocked, SDL_Color bubble) {
  SDL_Color ink{51, 33, 26, 255};
  SDL_Color face{255, 209, 64, 255};
  // The tail towards the character below, the outlined bubble, the face.
  dl.Triangle({cx - R * 0.35f, cy + R * 0.7f}, {cx + R * 0.05f, cy + R * 0.85f}, {cx - R * 0.45f, cy + R * 1.35f}, ink);
  dl.Circle(cx, cy, R * 1.08f, ink, 24);
  dl.Triangle({cx - R * 0.3f, cy + R * 0.7f}, {cx, cy + R * 0.8f}, {cx - R * 0.38f, cy + R * 1.18f}, bubble);
  dl.Circle(cx, cy, R, bubble, 24);
  dl.Circle(cx, cy, R * 0.74f, face, 24);
  float er = R * 0.09f;
  if (shocked) {
    // Wide eyes, raised brows, a round open mouth.
    dl.Circle(cx - R * 0.26f, cy - R * 0.12f, er * 1.5f, ink, 10);
    dl.Circle(cx + R * 0.26f, cy - R * 0.12f, er * 1.5f, ink, 10);
    dl.Arc(cx - R * 0.26f, cy - R * 0.2f, R * 0.2f, R * 0.06f, kPi * 1.15f, kPi * 1.85f, ink, 5);
    dl.Arc(cx + R * 0.26f, cy - R * 0.2f, R * 0.2f, R * 0.06f, kPi * 1.15f, kPi * 1.85f, ink, 5);
    dl.Circle(cx, cy + R * 0.32f, R * 0.16f, ink, 12);
  } else {
    // Half-shut eyes, drooping brows, a frown.
    dl.Arc(cx - R * 0.26f, cy - R * 0.12f, R * 0.1f, R * 0.07f, 0.0f, kPi, ink, 5);
    dl.Arc(cx + R * 0.26f, cy - R * 0.12f, R * 0.1f, R * 0.07f, 0.0f, kPi, ink, 5);
    dl.Triangle({cx - R * 0.42f, cy - R * 0.26f}, {cx - R * 0.12f, cy - R * 0.36f}, {cx - R * 0.12f, cy - R * 0.30f}, ink);
    dl.Triangle({cx + R * 0.42f, cy - R * 0.26f}, {cx + R * 0.12f, cy - R * 0.30f}, {cx + R * 0.12f, cy - R * 0.36f}, ink);
    dl.Arc(cx, cy + R * 0.5f, R * 0.24f, R * 0.07f, kPi * 1.2f, kPi * 1.8f, ink, 6);
  }
}

void SceneRenderer::Billboard(const Item& it, float depth, SDL_FPoint c, float r, float groupDepth) {
  // Everything of one effect keeps the order it is drawn in here.
  float d = depth;
  auto tri = [&](SDL_FPoint a, SDL_FPoint b, SDL_FPoint e, SDL_Color col, bool additive = false) {
    d -= 1e-5f;
    Push(groupDepth, it.group, d, d, additive, V(a, col), V(b, col), V(e, col));
  };
  float t = it.fx;
  Color base = it.material ? it.material->color() : Color::white();

  if (it.mesh->kind == MeshKind::Spark) {
    // Rays shooting out and fading, with a hot core.
    float fade = 1 - t;
    SDL_Color ray = ToSdl(base, fade);
    float reach = r * (0.5f + 1.6f * std::sqrt(t));
    float inner = r * 0.6f * t;
    float width = r * 0.22f * (1 - 0.5f * t);
    for (int i = 0; i < 8; ++i) {
      float a = (it.yaw + 45.0f * i) * engine::Mathf::Deg2Rad;
      float len = (i % 2 ? 0.7f : 1.0f) * reach;
      SDL_FPoint dir{std::cos(a), std::sin(a)}, nrm{-dir.y, dir.x};
      SDL_FPoint p0{c.x + dir.x * inner + nrm.x * width, c.y + dir.y * inner + nrm.y * width};
      SDL_FPoint p1{c.x + dir.x * inner - nrm.x * width, c.y + dir.y * inner - nrm.y * width};
      SDL_FPoint tip{c.x + dir.x * len, c.y + dir.y * len};
      tri(p0, p1, tip, ray, it.additive);
    }
    if (t < 0.5f) {
      Color core = Color::Lerp(Color::white(), base, t * 2);
      for (int i = 0; i < 12; ++i) {
        float a0 = 2 * kPi * i / 12, a1 = 2 * kPi * (i + 1) / 12, rr = r * 0.5f * (1 - 2 * t);
        tri(c, {c.x + rr * std::cos(a0), c.y + rr * std::sin(a0)}, {c.x + rr * std::cos(a1), c.y + rr * std::sin(a1)},
            ToSdl(core, 1 - 2 * t), it.additive);
      }
    }
    return;
  }

  // Emoji: a speech bubble that pops up, drifts up a little and fades out. Drawn once per size
  // into a picture, then copied.
  float pop = t < 0.15f ? std::max(0.0f, EaseOutBack(t / 0.15f)) : 1.0f;
  float alpha = t > 0.75f ? std::max(0.0f, 1 - (t - 0.75f) / 0.25f) : 1.0f;
  int R = int(std::lround(r * pop));
  if (R < 1 || R > 512 || !pictures_) return;
  c.y -= r * 0.5f * t;
  bool shocked = it.mesh->kind == MeshKind::EmojiShocked;
  int w = int(std::ceil(2.2f * float(R))) + 2, h = int(std::ceil(2.5f * float(R))) + 2;
  float ox = 1.1f * float(R) + 1, oy = 1.1f * float(R) + 1;  // the bubble's centre in the picture
  SDL_Color bubble = ToSdl(base);
  std::string key = fmt::format("emoji:{}:{}:{}:{}:{}:{}", shocked, R, bubble.r, bubble.g, bubble.b, bubble.a);
  SDL_Texture* tex = pictures_->Draw(key, w, h, [&](SDL_Renderer* target) {
    DrawList dl;
    DrawEmoji(dl, ox, oy, float(R), shocked, bubble);
    dl.Flush(target);
  });
  if (!tex) return;
  PushPicture(groupDepth, it.group, depth, tex, {std::round(c.x - ox), std::round(c.y - oy), float(w), float(h)},
              ToSdl(Color::white(), alpha));
}

}  // namespace platform
