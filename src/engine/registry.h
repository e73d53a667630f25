// Component registry: the reflection the engine would have given. A type name maps to a
// factory and a field reader, so prefabs and scenes (JSON) can name components.
//
// Prefab / scene JSON (one object tree):
//   { "name": "Root", "active": true, "layer": 0, "tag": "Untagged",
//     "transform": "RectTransform",            // optional: a registered transform type
//     "position": [x, y, z], "rotation": [ex, ey, ez], "scale": [x, y, z],   // local pose
//     "components": [ { "type": "Camera", "fieldOfView": 40 }, ... ],
//     "children": [ { ...object... },
//                   { "prefab": "Prefab/Char/Char_White", "name": "...", "position": [...], ... } ] }
// A child with "prefab" is a copy of that prefab's root with the given members overriding it:
// name, active, layer, tag, pose; a "components" entry of a type the copy already has changes
// that component's fields, other entries and "children" are added. A nested prefab that cannot
// be loaded is logged and left out.
// A transform type's own fields (a rect transform's anchors) sit in the object next to
// "position"; a "components" entry naming a transform type fills the object's transform instead
// of adding a component. Every component entry may carry "enabled": false.
// A file is `{"prefab": {object}}`; a scene file is `{"scene": "Name", "objects": [object, ...]}`.
// Fields that refer to other objects in the same file use slash paths from the file's root
// object ("" is the root itself; in a scene the first part names a root object), resolved after
// the whole tree is built. A root without "name" is named after its file.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

// Reads one component's JSON members with defaults; records type errors for the loader's log.
class FieldReader {
 public:
  FieldReader(const nlohmann::json& j, std::string context);
  const nlohmann::json& json() const { return j_; }
  bool Has(const char* key) const;
  bool Bool(const char* key, bool def = false);
  int Int(const char* key, int def = 0);
  float Float(const char* key, float def = 0.0f);
  std::string String(const char* key, const std::string& def = "");
  Vector2 Vec2(const char* key, Vector2 def = {});
  Vector3 Vec3(const char* key, Vector3 def = {});
  Color Col(const char* key, Color def = Color::white());
  std::vector<std::string> Strings(const char* key);
  // A reference to another object of the same file, by slash path from the file root. The
  // setter runs once the tree is complete; a path that does not exist is logged and skipped.
  void ObjectRef(const char* key, std::function<void(GameObject*)> set);
  // Problems met while reading (wrong types), one line each.
  const std::vector<std::string>& errors() const { return errors_; }

  // Used by the prefab loader.
  struct Deferred {
    std::string path;
    std::function<void(GameObject*)> set;
  };
  std::vector<Deferred>& deferred() { return deferred_; }

 private:
  const nlohmann::json& j_;
  std::string context_;
  std::vector<std::string> errors_;
  std::vector<Deferred> deferred_;
};

struct ComponentType {
  std::string name;
  std::function<std::shared_ptr<Component>()> make;
  std::function<void(Component&, FieldReader&)> read;
  bool isTransform = false;
  // The C++ class, so the loader can find the entry of a component it already holds (overrides
  // of a nested prefab, the fields of a replaced transform).
  std::type_index type = typeid(void);
};

class ComponentRegistry {
 public:
  // A second registration under the same name replaces the first.
  static void Register(ComponentType t);
  static const ComponentType* Find(const std::string& name);
  // The entry registered for exactly this class (when several names share it, the last by name).
  static const ComponentType* FindByType(std::type_index t);
  static std::vector<std::string> Names();

  template <class T>
  static void Add(const std::string& name, std::function<void(T&, FieldReader&)> read = nullptr) {
    Register({name, [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); },
              [read](Component& c, FieldReader& f) {
                if (read) read(static_cast<T&>(c), f);
              },
              std::is_base_of_v<Transform, T>, typeid(T)});
  }
};

// Registers at static-initialisation time (executables link layers as whole archives, so these
// are never dropped):  HEXODUS_COMPONENT(Camera, [](Camera& c, FieldReader& f){ ... });
#define HEXODUS_COMPONENT_CAT2(a, b) a##b
#define HEXODUS_COMPONENT_CAT(a, b) HEXODUS_COMPONENT_CAT2(a, b)
#define HEXODUS_COMPONENT(T, ...)                                                        \
  static const bool HEXODUS_COMPONENT_CAT(hexodus_reg_, __COUNTER__) = [] {                 \
    ::engine::ComponentRegistry::Add<T>(#T, ##__VA_ARGS__);                              \
    return true;                                                                         \
  }()
#define HEXODUS_COMPONENT_NAMED(T, NAME, ...)                                            \
  static const bool HEXODUS_COMPONENT_CAT(hexodus_reg_, __COUNTER__) = [] {                 \
    ::engine::ComponentRegistry::Add<T>(NAME, ##__VA_ARGS__);                            \
    return true;                                                                         \
  }()

// Builds template objects from prefab JSON. Errors (malformed JSON with the parser's position,
// unknown component types) are logged naming `source`; the result is then null.
class PrefabLoader {
 public:
  // `loadNested` resolves "prefab" references of children (normally Resources::LoadPrefab).
  using NestedLoader = std::function<std::shared_ptr<GameObject>(const std::string& path)>;
  static std::shared_ptr<GameObject> FromText(const std::string& text, const std::string& source,
                                              const NestedLoader& loadNested);
  static std::shared_ptr<GameObject> FromJson(const nlohmann::json& objectJson, const std::string& source,
                                              const NestedLoader& loadNested);
};

}  // namespace engine
