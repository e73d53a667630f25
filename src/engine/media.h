// What the scene shows and plays, as data the game drives and the front end reads:
// animators (state, parameters, triggers), particle effects, materials and renderers, mesh
// filters, lights and the scene's render settings (sky). Nothing here draws; headless runs
// just keep the state, which is what tests look at.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Engine;
class Resources;
class FieldReader;
struct Sprite;

// ---------------------------------------------------------------------------------------------
// Animator

// A stand-in for an animation state machine: every trigger that fires moves the animator to the
// state of that trigger's name (or to the state `transitions` maps it to). Triggers are
// consumed once per frame after the tweens, so one set and reset in the same frame never fires.
// Every fired trigger is recorded in order; the front end plays the clip of `currentState()`.
class Animator : public ComponentT<Animator> {
 public:
  enum class UpdateMode { Normal, UnscaledTime };

  Animator() = default;
  Animator(const Animator& o);
  const char* TypeName() const override { return "Animator"; }

  std::string controller;           // the controller asset's name, for the front end
  std::string defaultState = "Idle";
  float speed = 1;
  UpdateMode updateMode = UpdateMode::Normal;
  // Trigger name -> state name, for triggers whose state is named differently.
  std::map<std::string, std::string> transitions;
  // Declared parameters with their initial values (Rebind restores them).
  std::map<std::string, int> defaultInts;
  std::map<std::string, float> defaultFloats;
  std::map<std::string, bool> defaultBools;
  // How the front end draws what this animator drives, from the controller data: the clip each
  // state plays (state -> clip; a state without one plays the default, resting clip), the
  // parameters that vary a clip (the front end's input name -> parameter name), and the kind of
  // figure ("" for a plain one).
  std::map<std::string, std::string> clips;
  std::map<std::string, std::string> clipInputs;
  std::string figure;

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsTriggerPending(const std::string& name) const;
  // Unknown parameters read as 0 / false; setting one creates it.
  void SetInteger(const std::string& name, int v) { ints_[name] = v; }
  int GetInteger(const std::string& name) const;
  void SetFloat(const std::string& name, float v) { floats_[name] = v; }
  float GetFloat(const std::string& name) const;
  void SetBool(const std::string& name, bool v) { bools_[name] = v; }
  bool GetBool(const std::string& name) const;

  // Jumps to a state at once, `timeInState` seconds into it.
  void Play(const std::string& state, float timeInState = 0);
  // Back to the initial state: default state, parameters at their defaults, no pending trigger.
  void Rebind();

  const std::string& currentState() const;
  // The clip of the current state; "" for the default clip.
  const std::string& currentClip() const;
  // The integer parameter `clipInputs` names for a front-end input; 0 when none is named.
  int ClipInput(const std::string& input) const;
  // Seconds spent in the current state (speed and update mode applied), read from the media
  // clock: an animator costs nothing per frame while it only plays on.
  float stateTime() const;
  // Triggers in the order they fired (consumed by the state machine), since the last clear.
  const std::vector<std::string>& firedTriggers() const { return fired_; }
  // Every trigger set, in call order, whether it fired or was reset first.
  const std::vector<std::string>& setTriggers() const { return set_; }
  void ClearRecord() {
    fired_.clear();
    set_.clear();
  }
  int rebindCount() const { return rebinds_; }

  // Off: like the engine it stands in for, an animator whose object is deactivated starts
  // again from its initial state when the object comes back (pooled objects rely on it).
  bool keepAnimatorStateOnDisable = false;

  void OnEnable() override;
  void OnDisable() override;
  // Fires the pending triggers; the media clock calls it in the frame's media step.
  void Step();

 private:
  friend class MediaClock;
  std::string state_;  // empty: default state
  // The time in state is `stateBase_` plus the clock's advance since `stateStamp_`, while
  // `clock_` runs it (from OnEnable to OnDisable); frozen at `stateBase_` otherwise.
  float stateBase_ = 0;
  double stateStamp_ = 0;
  class MediaClock* clock_ = nullptr;
  bool queued_ = false;  // in the clock's list of animators with triggers to fire
  double ClockNow() const;
  void SetStateTime(float t);
  std::vector<std::string> pending_;
  std::vector<std::string> fired_;
  std::vector<std::string> set_;
  std::map<std::string, int> ints_;
  std::map<std::string, float> floats_;
  std::map<std::string, bool> bools_;
  int rebinds_ = 0;
  bool wasDisabled_ = false;
  void Reset();
};

// ---------------------------------------------------------------------------------------------
// ParticleSystem

// An effect that plays for `duration` seconds (after `startDelay`) and then stops by itself
// unless it loops. With `playOnAwake` it starts whenever its object becomes active.
class ParticleSystem : public ComponentT<ParticleSystem> {
 public:
  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem& o);
  const char* TypeName() const override { return "ParticleSystem"; }

  float duration = 1;
  // What the front end draws while it plays (a look it knows; "" for its default burst).
  std::string look;
  bool loop = false;
  bool playOnAwake = true;
  float startDelay = 0;
  float simulationSpeed = 1;
  bool useUnscaledTime = false;

  // With `withChildren` the effects of the object's descendants follow.
  void Play(bool withChildren = true);
  void Stop(bool withChildren = true);
  void Pause(bool withChildren = true);
  // Removes what was emitted and rewinds; the play state is kept.
  void Clear(bool withChildren = true);

  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && !paused_; }
  // Seconds into the current cycle (after the start delay).
  float time() const { return time_; }
  // Times Play started the effect, for tests and the front end (a restart shows a new burst).
  int playCount() const { return plays_; }

  void OnEnable() override;
  void OnDisable() override;
  void Step(float scaledDt, float unscaledDt);

 private:
  template <class F>
  void ForSelfAndChildren(bool withChildren, F&& f);
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0;
  float delayLeft_ = 0;
  int plays_ = 0;
};

// Advances animators and particle effects once per frame (after the tweens). A per-engine
// service; components add themselves when enabled.
class MediaClock {
 public:
  explicit MediaClock(Engine& e);
  ~MediaClock();
  MediaClock(const MediaClock&) = delete;
  MediaClock& operator=(const MediaClock&) = delete;
  // Starts an enabled animator's time in state running; `Queue` has its pending triggers
  // fired in the next media step.
  void Add(Animator& a);
  void Queue(Animator& a);
  void Add(ParticleSystem& p);
  // Seconds of game time (scaled or not) the media steps have advanced so far.
  double Now(bool unscaled) const { return unscaled ? unscaledClock_ : scaledClock_; }

 private:
  void Step();
  Engine& engine_;
  double scaledClock_ = 0;
  double unscaledClock_ = 0;
  std::vector<Ref<Animator>> triggered_;
  std::vector<Ref<ParticleSystem>> particles_;
  int hook_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Materials and renderers

// A shader name with named properties. Loaded from "<path>.mat.json":
//   {"material": {"shader": "Toon/Outline", "color": [1,1,1,1],
//                 "colors": {"_OutlineColor": "#000000"}, "floats": {"_Outline": 0.02},
//                 "textures": {"_MainTex": "Textures/char01"}, "renderQueue": 2000}}
// ("material" may be left out: the object itself is then the material). Colours are [r,g,b],
// [r,g,b,a] in 0..1 or "#RRGGBB[AA]".
class Material {
 public:
  Material() = default;
  explicit Material(std::string shaderName) : shader(std::move(shaderName)) {}

  std::string name;
  std::string shader;
  int renderQueue = -1;  // -1: the shader's own

  // The main colour, "_Color".
  Color color() const { return GetColor("_Color"); }
  void SetColor(Color c) { SetColor("_Color", c); }
  // A colour property; a missing one reads as clear (0, 0, 0, 0).
  Color GetColor(const std::string& prop) const;
  void SetColor(const std::string& prop, Color c) { colors_[prop] = c; }
  float GetFloat(const std::string& prop) const;
  void SetFloat(const std::string& prop, float v) { floats_[prop] = v; }
  // Texture properties hold resource paths of images.
  std::string GetTexture(const std::string& prop) const;
  void SetTexture(const std::string& prop, const std::string& path) { textures_[prop] = path; }
  std::string mainTexture() const { return GetTexture("_MainTex"); }
  bool HasProperty(const std::string& prop) const;

  const std::map<std::string, Color>& colors() const { return colors_; }
  const std::map<std::string, float>& floats() const { return floats_; }
  const std::map<std::string, std::string>& textures() const { return textures_; }

  // Reads the JSON form above; problems are logged naming `source`. Null when not an object.
  static std::shared_ptr<Material> FromJson(const nlohmann::json& j, const std::string& source);

 private:
  std::map<std::string, Color> colors_;
  std::map<std::string, float> floats_;
  std::map<std::string, std::string> textures_;
};

// Registers the material loader with `r` (every Resources gets it by default).
void RegisterMaterialLoader(Resources& r);
// Loads "<path>.mat.json" through the current engine's resources (cached, shared).
std::shared_ptr<Material> LoadMaterial(const std::string& path);

// Base of everything drawn with materials. `sharedMaterial` is the asset, shared by every
// renderer using it; `material()` gives this renderer its own copy on first use, so colour
// changes (flashes) touch only this renderer.
class Renderer : public Component {
 public:
  const std::shared_ptr<Material>& sharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> m);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> ms);
  // This renderer's own instance of its first material (made on first call; null without one).
  std::shared_ptr<Material> material();
  // Assigns a material, as `renderer.material = m`: the next material() call copies it, unless
  // `m` is already this renderer's own instance.
  void SetMaterial(std::shared_ptr<Material> m);
  // Own instances of every material.
  std::vector<std::shared_ptr<Material>> materials();

  bool castShadows = true;
  bool receiveShadows = true;
  int sortingOrder = 0;

 // Reads "material" (a resource path) or "materials" (a list of them) and the flags.
  static void ReadFields(Renderer& r, FieldReader& f);

 protected:
  Renderer() = default;
  Renderer(const Renderer& o);

 private:
  std::shared_ptr<Material> InstanceAt(size_t i);
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<bool> owned_;  // materials_[i] is this renderer's own copy
};

class MeshRenderer : public ComponentT<MeshRenderer, Renderer> {
 public:
  const char* TypeName() const override { return "MeshRenderer"; }
};

class SkinnedMeshRenderer : public ComponentT<SkinnedMeshRenderer, Renderer> {
 public:
  const char* TypeName() const override { return "SkinnedMeshRenderer"; }
  std::string mesh;  // the skinned mesh's name
};

// A flat image in the scene.
class SpriteRenderer : public ComponentT<SpriteRenderer, Renderer> {
 public:
  const char* TypeName() const override { return "SpriteRenderer"; }
  std::shared_ptr<Sprite> sprite;
  Color color = Color::white();
  bool flipX = false;
  bool flipY = false;
};

// Names the mesh an object shows; the front end draws named low-poly meshes ("Hex", "Cube",
// ...) scaled by `size` in the object's local space.
class MeshFilter : public ComponentT<MeshFilter> {
 public:
  const char* TypeName() const override { return "MeshFilter"; }
  std::string mesh;
  Vector3 size{1, 1, 1};
};

class Light : public ComponentT<Light> {
 public:
  enum class Type { Directional, Point, Spot };
  const char* TypeName() const override { return "Light"; }
  Type type = Type::Directional;
  Color color = Color::white();
  float intensity = 1;
  float range = 10;
  float spotAngle = 30;
  bool shadows = false;
  // The light shines along its object's forward axis.
  Vector3 direction() const;
};

// Scene-wide rendering settings: the sky material and the ambient light. A per-engine service
// (Engine::Current().Get<RenderSettings>()).
class RenderSettings {
 public:
  explicit RenderSettings(Engine& e);
  static RenderSettings& Current();

  std::shared_ptr<Material> skybox() const { return skybox_; }
  void SetSkybox(std::shared_ptr<Material> m);
  // Bumped whenever the sky changes, so the front end can tell.
  int skyboxVersion() const { return version_; }

  Color ambientLight{0.5f, 0.5f, 0.5f, 1};
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1};

 private:
  std::shared_ptr<Material> skybox_;
  int version_ = 0;
};

// Parses a colour member: [r,g,b], [r,g,b,a] (0..1) or "#RRGGBB" / "#RRGGBBAA". False when
// the value is neither.
bool ParseColorJson(const nlohmann::json& v, Color& out);

}  // namespace engine
