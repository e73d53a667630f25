/*
 * Keeps the running state of animators and particle effects, and the materials, renderers and
 * lights that go with them, without drawing anything itself. MediaClock ties the first two to the
 * frame: an engine hook fires queued animator triggers, advances a scaled and an unscaled clock,
 * then steps the registered particle systems. Animators derive their time in state from those
 * clocks, so they must join through OnEnable before that time moves. Materials are loaded from
 * JSON and shared between renderers until one asks for its own copy. The registrations at the end
 * fill components from their serialized fields.
 */
#include "engine/media.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/resources.h"
#include "engine/ui.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

// ---------------- Animator ----------------

Animator::Animator(const Animator& o)
    : ComponentT<Animator>(o),
      controller(o.controller),
      defaultState(o.defaultState),
      speed(o.speed),
      updateMode(o.updateMode),
      transitions(o.transitions),
      defaultInts(o.defaultInts),
      defaultFloats(o.defaultFloats),
      defaultBools(o.defaultBools),
      clips(o.clips),
      clipInputs(o.clipInputs),
      figure(o.figure),
      keepAnimatorStateOnDisable(o.keepAnimatorStateOnDisable) {}

// set_ records every call, while pending_ holds what the next Step will fire.
void Animator::SetTrigger(const std::string& name) {
  set_.push_back(name);
  // A trigger is a flag: setting it twice before it is consumed fires it once.
  if (std::find(pending_.begin(), pending_.end(), name) == pending_.end()) pending_.push_back(name);
  // Without a clock the trigger just stays pending; MediaClock::Add queues the animator once it is
  // enabled.
  if (clock_) clock_->Queue(*this);
}

// The animator may stay in the clock's queue afterwards; Step then finds nothing pending and
// leaves the state alone.
void Animator::ResetTrigger(const std::string& name) {
  pending_.erase(std::remove(pending_.begin(), pending_.end(), name), pending_.end());
}

bool Animator::IsTriggerPending(const std::string& name) const {
  return std::find(pending_.begin(), pending_.end(), name) != pending_.end();
}

// A value set at run time wins over the default from the data, and an unknown name reads as 0.
// Reset empties only the run-time map, which brings the defaults back. GetFloat and GetBool follow
// the same order.
int Animator::GetInteger(const std::string& name) const {
  if (auto it = ints_.find(name); it != ints_.end()) return it->second;
  auto d = defaultInts.find(name);
  return d == defaultInts.end() ? 0 : d->second;
}
float Animator::GetFloat(const std::string& name) const {
  if (auto it = floats_.find(name); it != floats_.end()) return it->second;
  auto d = defaultFloats.find(name);
  return d == defaultFloats.end() ? 0.0f : d->second;
}
bool Animator::GetBool(const std::string& name) const {
  if (auto it = bools_.find(name); it != bools_.end()) return it->second;
  auto d = defaultBools.find(name);
  return d == defaultBools.end() ? false : d->second;
}

double Animator::ClockNow() const { return clock_ ? clock_->Now(updateMode == UpdateMode::UnscaledTime) : 0; }

// Time is worked out on demand rather than added up each frame. With a base of 0.5, a stamp of 10,
// a clock at 12 and speed 2, the result is 4.5. Without a clock the stored base stands still.
float Animator::stateTime() const {
  if (!clock_) return stateBase_;
  return stateBase_ + float((ClockNow() - stateStamp_) * double(speed));
}

// Base and stamp must change together; a new base with an old stamp would count the elapsed time
// again.
void Animator::SetStateTime(float t) {
  stateBase_ = t;
  stateStamp_ = ClockNow();
}

// The name is taken unchecked and a negative start becomes 0. Triggers already pending aren't
// cleared, so they can still replace this state at the next Step.
void Animator::Play(const std::string& state, float timeInState) {
  state_ = state;
  SetStateTime(std::max(0.0f, timeInState));
}

void Animator::Reset() {
  // An empty state_ makes currentState() fall back to defaultState, so clearing it is how the
  // animator returns to its start.
  state_.clear();
  SetStateTime(0);
  pending_.clear();
  ints_.clear();
  floats_.clear();
  bools_.clear();
}

// The counter lets a rebind be told apart from the plain Reset that OnEnable may do.
void Animator::Rebind() {
  Reset();
  ++rebinds_;
}

const std::string& Animator::currentState() const { return state_.empty() ? defaultState : state_; }

const std::string& Animator::currentClip() const {
  // The function returns a reference, so the missing case needs a string that outlives the call.
  static const std::string none;
  auto it = clips.find(currentState());
  return it == clips.end() ? none : it->second;
}

// Goes through two names: the clip's input is mapped to an animator parameter, whose integer is
// then read. An unmapped input gives 0.
int Animator::ClipInput(const std::string& input) const {
  auto it = clipInputs.find(input);
  return it == clipInputs.end() ? 0 : GetInteger(it->second);
}

void Animator::OnEnable() {
  // Reset must come before Add, which queues the animator if triggers are pending. Unless state is
  // kept, triggers and parameters set while it was disabled are dropped here.
  if (wasDisabled_ && !keepAnimatorStateOnDisable) Reset();
  wasDisabled_ = false;
  Engine::Current().Get<MediaClock>().Add(*this);
}

void Animator::OnDisable() {
  wasDisabled_ = true;
  // This must be read before clock_ is cleared; afterwards stateTime() would return the old base
  // and lose the time run since the last stamp.
  stateBase_ = stateTime();  // the time in state stands still until the animator runs again
  clock_ = nullptr;
}

void Animator::Step() {
  // Triggers wait until the animator runs again (OnEnable queues it anew).
  if (pending_.empty() || !isActiveAndEnabled()) return;
  // The list is taken out before firing, so each pending trigger is used once.
  auto fire = std::move(pending_);
  pending_.clear();
  for (auto& t : fire) {
    fired_.push_back(t);
    auto it = transitions.find(t);
    // A trigger without a transition names its target state directly. When several fire in one
    // step they are applied in order and the last one decides the state.
    state_ = it == transitions.end() ? t : it->second;
  }
  SetStateTime(0);
}

// ---------------- ParticleSystem ----------------

ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : ComponentT<ParticleSystem>(o),
      duration(o.duration),
      look(o.look),
      loop(o.loop),
      playOnAwake(o.playOnAwake),
      startDelay(o.startDelay),
      simulationSpeed(o.simulationSpeed),
      useUnscaledTime(o.useUnscaledTime) {}

template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& f) {
  // Without an owning object there is no hierarchy to search, so f runs on this system alone.
  if (!withChildren || !gameObject()) {
    f(*this);
    return;
  }
  for (auto& p : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
    if (auto* ps = p.get()) f(*ps);
}

void ParticleSystem::Play(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
    if (!p.isActiveAndEnabled()) return;  // an effect on an inactive object shows nothing
    // Resuming keeps the elapsed time and any remaining delay, and doesn't count as a new play.
    if (p.paused_) {
      p.paused_ = false;
      return;
    }
    // Playing an effect that is already running changes nothing; call Stop first to restart it.
    if (p.playing_) return;
    p.playing_ = true;
    p.time_ = 0;
    p.delayLeft_ = std::max(0.0f, p.startDelay);
    ++p.plays_;
    // Add ignores duplicates, so stopping and replaying before the next clock step doesn't make
    // the effect advance twice per frame.
    Engine::Current().Get<MediaClock>().Add(p);
  });
}

// Only the flags change here: time_ keeps its value until Play, Clear or OnDisable resets it, and
// MediaClock::Step drops the stopped system from its list.
void ParticleSystem::Stop(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
    p.playing_ = p.paused_ = false;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
    // playing_ stays true while paused, which is how Play knows to resume. Pausing a stopped
    // system does nothing.
    if (p.playing_) p.paused_ = true;
  });
}

// Rewinds the effect and cancels what is left of its delay, but a playing system goes on playing
// from zero.
void ParticleSystem::Clear(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
    p.time_ = 0;
    p.delayLeft_ = 0;
  });
}

void ParticleSystem::OnEnable() {
  // Children are left out because each one consults its own playOnAwake when it is enabled.
  if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
  playing_ = paused_ = false;
  time_ = 0;
}

void ParticleSystem::Step(float scaledDt, float unscaledDt) {
  if (!playing_ || paused_ || !isActiveAndEnabled()) return;
  // A negative speed counts as 0, so an effect can stand still but never run backwards.
  float dt = (useUnscaledTime ? unscaledDt : scaledDt) * std::max(0.0f, simulationSpeed);
  // The delay uses up only its share of the step: with 0.02 s left and a step of 0.05 s, the
  // effect itself advances 0.03 s. Start times therefore don't get rounded up to whole frames.
  if (delayLeft_ > 0) {
    float used = std::min(delayLeft_, dt);
    delayLeft_ -= used;
    dt -= used;
  }
  time_ += dt;
  // The clock is a sum of frame steps: allow for its rounding so 30 frames make 0.5 s.
  if (time_ + 1e-4f >= duration) {
    // The overshoot carries into the next loop: with duration 2, a time of 2.1 becomes 0.1 and 5
    // becomes 1. The max covers a time slightly under duration that the tolerance let through, and
    // a zero duration must stop instead, since fmod by zero is NaN.
    if (loop && duration > 0)
      time_ = std::fmod(std::max(0.0f, time_ - duration), duration);
    else
      playing_ = false;
  }
}

// ---------------- MediaClock ----------------

MediaClock::MediaClock(Engine& e) : engine_(e) {
  hook_ = e.AddHook(Phase::Tweens + 10, [this] { Step(); });
}

// The hook's lambda captures this, so it has to be removed before the clock goes away.
MediaClock::~MediaClock() { engine_.RemoveHook(hook_); }

void MediaClock::Add(Animator& a) {
  if (a.clock_ != this) {
    // The time must be read before the clock is switched, then stamped again on the new one. For
    // an animator coming back from disabled this keeps the time spent off from counting.
    float t = a.stateTime();
    a.clock_ = this;
    a.SetStateTime(t);
  }
  if (!a.pending_.empty()) Queue(a);
}

// queued_ keeps an animator with several triggers from being listed twice; Step clears it when the
// entry is taken.
void MediaClock::Queue(Animator& a) {
  if (a.queued_) return;
  a.queued_ = true;
  triggered_.push_back(Ref<Animator>(&a));
}

void MediaClock::Add(ParticleSystem& p) {
  Ref<ParticleSystem> r(&p);
  if (std::find(particles_.begin(), particles_.end(), r) == particles_.end()) particles_.push_back(r);
}

void MediaClock::Step() {
  const Time& t = engine_.time();
  // Only animators with triggers to fire take a step; the others' time in state follows the
  // clock. Triggers fire before this frame's time is added, so a state entered now has run for
  // this frame's step. One that stays queued (off, its triggers waiting) is queued again when
  // it is enabled.
  if (!triggered_.empty()) {
    // Works on a moved-out list so that a trigger set during a step goes into a fresh triggered_
    // for the next frame instead of changing the list being walked.
    auto fire = std::move(triggered_);
    triggered_.clear();
    for (auto& r : fire)
      if (auto* a = r.get()) {
        // Cleared before the step; otherwise a trigger set inside it would find the flag still up
        // and not be queued.
        a->queued_ = false;
        // Guard confines an exception to one animator, so the remaining ones and the clocks still
        // advance.
        Guard("Animator", [&] { a->Step(); });
      }
  }
  // Summed as double because a float total would lose the small frame steps as the session grows.
  scaledClock_ += double(t.deltaTime);
  unscaledClock_ += double(t.unscaledDeltaTime);
  // By index over those there at the start: a step may register more (they step from the next
  // frame), and nothing leaves the list until below.
  for (size_t i = 0, n = particles_.size(); i < n; ++i)
    if (auto* p = particles_[i].get()) Guard("ParticleSystem", [&] { p->Step(t.deltaTime, t.unscaledDeltaTime); });
  // Effects stay while playing.
  std::erase_if(particles_, [](const Ref<ParticleSystem>& p) { return !p || p->isStopped(); });
}

// ---------------- Material ----------------

bool ParseColorJson(const json& v, Color& out) {
  // out is written only on success, so a caller's previous colour survives bad input. Three
  // numbers leave alpha at 1, and numbers aren't limited to the range 0 to 1.
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) return false;
      c[i] = v[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() != 6 && s.size() != 8) return false;
    // Checking every digit first keeps stoi from throwing or accepting a sign or space. The cast
    // is needed because isxdigit is undefined for negative char values.
    if (!std::all_of(s.begin(), s.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); }))
      return false;
    // Reads two hex digits from position i: "FF8000" gives 255, 128 and 0, or about (1, 0.502, 0),
    // with alpha 1.
    auto byte = [&](size_t i) { return float(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
    out = {byte(0), byte(2), byte(4), s.size() == 8 ? byte(6) : 1.0f};
    return true;
  }
  return false;
}

// A missing property reads as transparent black, the same as one set to that; HasProperty tells
// them apart. The float and texture getters likewise return 0 and an empty string.
Color Material::GetColor(const std::string& prop) const {
  auto it = colors_.find(prop);
  return it == colors_.end() ? Color::clear() : it->second;
}

float Material::GetFloat(const std::string& prop) const {
  auto it = floats_.find(prop);
  return it == floats_.end() ? 0.0f : it->second;
}

std::string Material::GetTexture(const std::string& prop) const {
  auto it = textures_.find(prop);
  return it == textures_.end() ? std::string() : it->second;
}

bool Material::HasProperty(const std::string& prop) const {
  return colors_.count(prop) || floats_.count(prop) || textures_.count(prop);
}

std::shared_ptr<Material> Material::FromJson(const json& in, const std::string& source) {
  // Accepts the properties either at the top level or wrapped in a "material" object.
  const json& j = in.is_object() && in.contains("material") ? in["material"] : in;
  if (!j.is_object()) {
    Log::Error(fmt::format("{}: a material must be a JSON object", source));
    return nullptr;
  }
  auto m = std::make_shared<Material>();
  // Missing keys silently keep the material's default, while a value of the wrong type warns and
  // keeps it, so one bad field doesn't reject the whole material.
  auto str = [&](const char* key, std::string& out) {
    if (!j.contains(key)) return;
    if (j[key].is_string())
      out = j[key].get<std::string>();
    else
      Log::Warning(fmt::format("{}: \"{}\" should be a string", source, key));
  };
  str("name", m->name);
  str("shader", m->shader);
  // A value that isn't an integer is ignored here without a warning.
  if (j.contains("renderQueue") && j["renderQueue"].is_number_integer()) m->renderQueue = j["renderQueue"].get<int>();
  auto color = [&](const std::string& prop, const json& v) {
    Color c;
    if (ParseColorJson(v, c))
      m->SetColor(prop, c);
    else
      Log::Warning(fmt::format("{}: colour \"{}\" is not [r,g,b(,a)] or \"#RRGGBB(AA)\"", source, prop));
  };
  // Shorthand for the "_Color" property. It is applied before the "colors" table, so an entry
  // there is set later.
  if (j.contains("color")) color("_Color", j["color"]);
  auto table = [&](const char* key, auto&& each) {
    if (!j.contains(key)) return;
    if (!j[key].is_object()) {
      Log::Warning(fmt::format("{}: \"{}\" should be an object of properties", source, key));
      return;
    }
    for (auto& [k, v] : j[key].items()) each(k, v);
  };
  table("colors", color);
  table("floats", [&](const std::string& k, const json& v) {
    if (v.is_number())
      m->SetFloat(k, v.get<float>());
    else
      Log::Warning(fmt::format("{}: float \"{}\" is not a number", source, k));
  });
  table("textures", [&](const std::string& k, const json& v) {
    if (v.is_string())
      m->SetTexture(k, v.get<std::string>());
    else
      Log::Warning(fmt::format("{}: texture \"{}\" should be a resource path", source, k));
  });
  return m;
}

void RegisterMaterialLoader(Resources& r) {
  r.RegisterLoader<Material>([](Resources& res, const fs::path& base, const std::string& path) -> std::shared_ptr<Material> {
    fs::path file = base;
    // += appends to the file name, where / would start a new directory level: "a/red" becomes
    // "a/red.mat.json".
    file += ".mat.json";
    std::string text;
    // An unreadable file returns null without logging, leaving the report to the caller, as
    // Renderer::ReadFields does.
    if (!res.ReadFile(file, text)) return nullptr;
    // With exceptions switched off, a syntax error comes back as a discarded value, which the next
    // test turns into a logged error.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
      Log::Error(fmt::format("{}.mat.json: malformed JSON", path));
      return nullptr;
    }
    auto m = Material::FromJson(j, path + ".mat.json");
    if (m && m->name.empty()) m->name = base.filename().string();
    return m;
  });
}

namespace {
// The comma expression makes the registration run as part of initializing this constant, during
// static initialization.
const bool kMaterialLoader = (Resources::AddDefaultLoaders(RegisterMaterialLoader), true);
}  // namespace

std::shared_ptr<Material> LoadMaterial(const std::string& path) {
  return Engine::Current().Get<Resources>().Load<Material>(path);
}

// ---------------- Renderer ----------------

Renderer::Renderer(const Renderer& o)
    : Component(o),
      castShadows(o.castShadows),
      receiveShadows(o.receiveShadows),
      sortingOrder(o.sortingOrder),
      materials_(o.materials_),
      owned_(o.materials_.size(), false) {}  // a copy shares, and copies again on first use

const std::shared_ptr<Material>& Renderer::sharedMaterial() const {
  // Gives callers a null pointer to refer to when there are no slots.
  static const std::shared_ptr<Material> none;
  return materials_.empty() ? none : materials_[0];
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  if (materials_.empty()) {
    materials_.push_back(nullptr);
    owned_.push_back(false);
  }
  // Setting the same pointer again keeps the ownership flag, so handing back the result of
  // material() doesn't cause another copy.
  if (materials_[0] == m) return;
  materials_[0] = std::move(m);
  owned_[0] = false;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> ms) {
  materials_ = std::move(ms);
  // owned_ runs parallel to materials_ and must keep the same length; false marks a slot as
  // shared.
  owned_.assign(materials_.size(), false);
}

// The first request for a slot copies the shared material and puts the copy in its place; later
// requests return that same copy. This lets a caller change it without affecting other renderers.
// An empty or out-of-range slot gives null.
std::shared_ptr<Material> Renderer::InstanceAt(size_t i) {
  if (i >= materials_.size() || !materials_[i]) return nullptr;
  if (!owned_[i]) {
    auto copy = std::make_shared<Material>(*materials_[i]);
    copy->name += " (Instance)";
    materials_[i] = copy;
    owned_[i] = true;
  }
  return materials_[i];
}

std::shared_ptr<Material> Renderer::material() { return InstanceAt(0); }

void Renderer::SetMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(std::move(m)); }

std::vector<std::shared_ptr<Material>> Renderer::materials() {
  std::vector<std::shared_ptr<Material>> out;
  // Null slots stay in the result so that its indexes match the renderer's. This call makes copies
  // of all materials still shared.
  for (size_t i = 0; i < materials_.size(); ++i) out.push_back(InstanceAt(i));
  return out;
}

void Renderer::ReadFields(Renderer& r, FieldReader& f) {
  auto load = [&](const std::string& path) {
    auto m = LoadMaterial(path);
    if (!m) Log::Error(fmt::format("{}: material \"{}\" could not be loaded", r.TypeName(), path));
    return m;
  };
  // "materials" takes precedence over "material". A failed load is logged and stored as null, so
  // later entries keep their slot numbers.
  if (f.Has("materials")) {
    std::vector<std::shared_ptr<Material>> ms;
    for (auto& p : f.Strings("materials")) ms.push_back(load(p));
    r.SetSharedMaterials(std::move(ms));
  } else if (f.Has("material")) {
    r.SetSharedMaterial(load(f.String("material")));
  }
  r.castShadows = f.Bool("castShadows", r.castShadows);
  r.receiveShadows = f.Bool("receiveShadows", r.receiveShadows);
  r.sortingOrder = f.Int("sortingOrder", r.sortingOrder);
}

Vector3 Light::direction() const { return gameObject() ? transform().forward() : Vector3::forward(); }

// ---------------- RenderSettings ----------------

RenderSettings::RenderSettings(Engine&) {}

RenderSettings& RenderSettings::Current() { return Engine::Current().Get<RenderSettings>(); }

void RenderSettings::SetSkybox(std::shared_ptr<Material> m) {
  // version_ goes up only when the pointer changes; editing the current material in place isn't
  // counted.
  if (m == skybox_) return;
  skybox_ = std::move(m);
  ++version_;
}

// ---------------- registry ----------------

namespace {
// Merges entries into the map, keeping those the data doesn't mention. The ok test runs before the
// conversion because get would throw on a mismatched type; a bad entry is warned about and
// skipped.
template <class M>
void ReadMap(FieldReader& f, const char* key, M& out, bool (*ok)(const json&)) {
  if (!f.Has(key)) return;
  const json& j = f.json()[key];
  if (!j.is_object()) {
    Log::Warning(fmt::format("Animator: \"{}\" should be an object", key));
    return;
  }
  for (auto& [k, v] : j.items()) {
    if (ok(v))
      out[k] = v.template get<typename M::mapped_type>();
    else
      Log::Warning(fmt::format("Animator: \"{}\" entry \"{}\" has the wrong type", key, k));
  }
}
}  // namespace

// Each read passes the current value as its fallback, so absent keys leave the component as it
// was. An unknown updateMode warns and changes nothing.
HEXODUS_COMPONENT(Animator, [](Animator& a, FieldReader& f) {
  a.controller = f.String("controller", a.controller);
  a.defaultState = f.String("defaultState", a.defaultState);
  a.speed = f.Float("speed", a.speed);
  if (f.Has("updateMode")) {
    std::string m = f.String("updateMode");
    if (m == "UnscaledTime")
      a.updateMode = Animator::UpdateMode::UnscaledTime;
    else if (m == "Normal")
      a.updateMode = Animator::UpdateMode::Normal;
    else
      Log::Warning(fmt::format("Animator: unknown updateMode \"{}\"", m));
  }
  a.keepAnimatorStateOnDisable = f.Bool("keepAnimatorStateOnDisable", a.keepAnimatorStateOnDisable);
  ReadMap(f, "transitions", a.transitions, [](const json& v) { return v.is_string(); });
  ReadMap(f, "ints", a.defaultInts, [](const json& v) { return v.is_number_integer(); });
  // Whole numbers are accepted for floats, whereas "ints" above rejects a value such as 1.5.
  ReadMap(f, "floats", a.defaultFloats, [](const json& v) { return v.is_number(); });
  ReadMap(f, "bools", a.defaultBools, [](const json& v) { return v.is_boolean(); });
  ReadMap(f, "clips", a.clips, [](const json& v) { return v.is_string(); });
  ReadMap(f, "clipInputs", a.clipInputs, [](const json& v) { return v.is_string(); });
  a.figure = f.String("figure", a.figure);
});

HEXODUS_COMPONENT(ParticleSystem, [](ParticleSystem& p, FieldReader& f) {
  // Negative durations and delays are raised to 0 here; simulationSpeed is stored as given and
  // limited in Step.
  p.duration = std::max(0.0f, f.Float("duration", p.duration));
  p.look = f.String("look", p.look);
  p.loop = f.Bool("loop", p.loop);
  p.playOnAwake = f.Bool("playOnAwake", p.playOnAwake);
  p.startDelay = std::max(0.0f, f.Float("startDelay", p.startDelay));
  p.simulationSpeed = f.Float("simulationSpeed", p.simulationSpeed);
  p.useUnscaledTime = f.Bool("useUnscaledTime", p.useUnscaledTime);
});

HEXODUS_COMPONENT(MeshRenderer, [](MeshRenderer& r, FieldReader& f) { Renderer::ReadFields(r, f); });
// The fields shared by all renderers are read first through ReadFields, then the component's own.
HEXODUS_COMPONENT(SkinnedMeshRenderer, [](SkinnedMeshRenderer& r, FieldReader& f) {
  Renderer::ReadFields(r, f);
  r.mesh = f.String("mesh", r.mesh);
});
HEXODUS_COMPONENT(SpriteRenderer, [](SpriteRenderer& r, FieldReader& f) {
  Renderer::ReadFields(r, f);
  if (f.Has("sprite")) {
    std::string path = f.String("sprite");
    // A failed load is logged and leaves the sprite null, replacing any earlier one.
    r.sprite = LoadSprite(path);
    if (!r.sprite) Log::Error(fmt::format("SpriteRenderer: sprite \"{}\" could not be loaded", path));
  }
  r.color = f.Col("color", r.color);
  r.flipX = f.Bool("flipX", r.flipX);
  r.flipY = f.Bool("flipY", r.flipY);
});
HEXODUS_COMPONENT(MeshFilter, [](MeshFilter& m, FieldReader& f) {
  m.mesh = f.String("mesh", m.mesh);
  m.size = f.Vec3("size", m.size);
});
HEXODUS_COMPONENT(Light, [](Light& l, FieldReader& f) {
  // The type changes only for a known name; otherwise a warning is logged and the other fields are
  // still read.
  if (f.Has("lightType")) {
    std::string t = f.String("lightType");
    if (t == "Directional")
      l.type = Light::Type::Directional;
    else if (t == "Point")
      l.type = Light::Type::Point;
    else if (t == "Spot")
      l.type = Light::Type::Spot;
    else
      Log::Warning(fmt::format("Light: unknown lightType \"{}\"", t));
  }
  l.color = f.Col("color", l.color);
  l.intensity = f.Float("intensity", l.intensity);
  l.range = f.Float("range", l.range);
  l.spotAngle = f.Float("spotAngle", l.spotAngle);
  l.shadows = f.Bool("shadows", l.shadows);
});

}  // namespace engine
