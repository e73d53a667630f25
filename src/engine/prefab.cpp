#include "engine/prefab.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "engine/log.h"

namespace engine {

using nlohmann::json;

namespace {

// Deeper trees than this are a broken or hostile file, not a design.
constexpr int kMaxDepth = 128;

void ReadPose(Transform& t, FieldReader& f) {
  if (f.Has("position")) t.SetLocalPosition(f.Vec3("position", t.localPosition()));
  if (f.Has("rotation")) {
    const json& r = f.json()["rotation"];
    if (r.is_array() && r.size() == 4 && std::all_of(r.begin(), r.end(), [](const json& v) { return v.is_number(); }))
      t.SetLocalRotation({r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()});
    else
      t.SetLocalEulerAngles(f.Vec3("rotation", t.localEulerAngles()));
  }
  if (f.Has("scale")) t.SetLocalScale(f.Vec3("scale", t.localScale()));
}

}  // namespace

// The plain transform: its pose members may also sit in a "components" entry of type "Transform".
HEXODUS_COMPONENT(Transform, ReadPose);

namespace {

struct PendingRef {
  FieldReader::Deferred ref;
  std::string where;
};

class Builder {
 public:
  Builder(std::string source, const PrefabLoader::NestedLoader& nested) : source_(std::move(source)), nested_(nested) {}

  bool failed() const { return failed_; }

  std::shared_ptr<GameObject> Object(const json& node, const std::string& parentPath, int depth, bool isRoot) {
    const std::string at = parentPath.empty() ? std::string("root") : parentPath;
    if (depth > kMaxDepth) return Fail(at + ": objects nested deeper than " + std::to_string(kMaxDepth));
    if (!node.is_object()) return Fail(at + ": an object must be a JSON object");
    std::string name;
    if (node.contains("name")) {
      if (!node["name"].is_string()) return Fail(at + ": \"name\" should be a string");
      name = node["name"].get<std::string>();
    }

    std::shared_ptr<GameObject> go;
    bool fromPrefab = false;
    if (node.contains("prefab")) {
      const json& p = node["prefab"];
      if (!p.is_string()) return Fail(at + ": \"prefab\" should be a resource path");
      std::shared_ptr<GameObject> tmpl;
      if (nested_) Guard("nested prefab load", [&] { tmpl = nested_(p.get<std::string>()); });
      if (!tmpl) {
        // A missing part is left out; the rest of the file still loads.
        Log::Error(fmt::format("{}: nested prefab \"{}\" under \"{}\" could not be loaded", source_,
                               p.get<std::string>(), at));
        if (isRoot) failed_ = true;
        return nullptr;
      }
      go = CloneTemplate(*tmpl);
      fromPrefab = true;
      if (node.contains("transform"))
        Log::Warning(fmt::format("{}: \"transform\" is ignored on a nested prefab (\"{}\")", source_, p.get<std::string>()));
    } else {
      std::shared_ptr<Transform> t;
      if (!TransformFor(node, at, t)) return nullptr;
      go = GameObject::CreateTemplate("", t);
    }
    if (name.empty()) name = fromPrefab ? go->name() : isRoot ? RootName() : "GameObject";
    go->SetName(name);
    std::string path = isRoot ? std::string() : parentPath.empty() ? name : parentPath + "/" + name;
    std::string here = path.empty() ? name : path;

    FieldReader objFields(node, source_ + " (" + here + ")");
    go->SetActive(objFields.Bool("active", go->activeSelf()));
    go->SetLayer(objFields.Int("layer", go->layer()));
    go->SetTag(objFields.String("tag", go->tag()));
    ApplyTransformFields(go->transform(), objFields);
    Collect(objFields, here);

    if (node.contains("components")) {
      const json& comps = node["components"];
      if (!comps.is_array()) return Fail(here + ": \"components\" should be an array");
      std::set<engine::Component*> overridden;
      for (const json& cj : comps)
        if (!ReadComponent(*go, cj, here, fromPrefab, overridden)) return nullptr;
    }

    if (node.contains("children")) {
      const json& kids = node["children"];
      if (!kids.is_array()) return Fail(here + ": \"children\" should be an array");
      for (const json& k : kids) {
        auto child = Object(k, path, depth + 1, false);
        if (failed_) return nullptr;
        if (child) child->transform().SetParent(&go->transform(), false);
      }
    }
    return go;
  }

  // Hands every collected reference its object, found from `roots` by slash path. With one
  // root the path starts below it ("" is the root); with several the first part names a root.
  void ResolveRefs(const std::vector<std::shared_ptr<GameObject>>& roots, bool single) {
    for (auto& p : pending_) {
      GameObject* target = nullptr;
      if (single) {
        if (Transform* t = roots[0]->transform().Find(p.ref.path)) target = t->gameObject();
      } else {
        std::string first = p.ref.path.substr(0, p.ref.path.find('/'));
        std::string rest = p.ref.path.size() > first.size() ? p.ref.path.substr(first.size() + 1) : "";
        for (auto& r : roots)
          if (r->name() == first)
            if (Transform* t = r->transform().Find(rest)) {
              target = t->gameObject();
              break;
            }
      }
      if (!target) {
        Log::Error(fmt::format("{}: object reference \"{}\" from \"{}\" does not exist", source_, p.ref.path, p.where));
        continue;
      }
      Guard("object reference", [&] { p.ref.set(target); });
    }
    pending_.clear();
  }

 private:
  std::nullptr_t Fail(const std::string& what) {
    Log::Error(fmt::format("{}: {}", source_, what));
    failed_ = true;
    return nullptr;
  }

  std::string RootName() const {
    std::string stem = std::filesystem::path(source_).filename().string();
    auto dot = stem.find('.');
    return dot == std::string::npos || dot == 0 ? stem : stem.substr(0, dot);
  }

  // The transform an object is made with: the type named by "transform", or by a transform
  // entry among its components; a plain one otherwise.
  bool TransformFor(const json& node, const std::string& where, std::shared_ptr<Transform>& out) {
    std::string tname;
    if (node.contains("transform")) {
      if (!node["transform"].is_string()) {
        Fail(where + ": \"transform\" should be a type name");
        return false;
      }
      tname = node["transform"].get<std::string>();
    } else if (node.contains("components") && node["components"].is_array()) {
      for (const json& cj : node["components"])
        if (cj.is_object() && cj.contains("type") && cj["type"].is_string())
          if (const ComponentType* ct = ComponentRegistry::Find(cj["type"].get<std::string>());
              ct && ct->isTransform && ct->type != typeid(Transform)) {
            tname = ct->name;
            break;
          }
    }
    if (tname.empty() || tname == "Transform") return true;
    const ComponentType* ct = ComponentRegistry::Find(tname);
    if (!ct || !ct->isTransform) {
      Fail(fmt::format("{}: unknown transform type \"{}\"", where, tname));
      return false;
    }
    std::shared_ptr<engine::Component> made;
    Guard("component factory", [&] { made = ct->make(); });
    out = std::dynamic_pointer_cast<Transform>(made);
    if (!out) {
      Fail(fmt::format("{}: transform type \"{}\" did not make a transform", where, tname));
      return false;
    }
    return true;
  }

  void ApplyTransformFields(Transform& t, FieldReader& f) {
    ReadPose(t, f);
    const ComponentType* ct = ComponentRegistry::FindByType(typeid(t));
    if (ct && ct->type != typeid(Transform) && ct->read) Guard("transform fields", [&] { ct->read(t, f); });
  }

  bool ReadComponent(GameObject& go, const json& cj, const std::string& here, bool fromPrefab,
                 std::set<engine::Component*>& overridden) {
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
      Fail(here + ": a component needs a \"type\" name");
      return false;
    }
    std::string type = cj["type"].get<std::string>();
    const ComponentType* ct = ComponentRegistry::Find(type);
    if (!ct) {
      Fail(fmt::format("{}: unknown component type \"{}\"", here, type));
      return false;
    }
    FieldReader f(cj, source_ + " (" + here + ") " + type);
    if (ct->isTransform) {
      Transform& t = go.transform();
      if (ct->type != typeid(Transform) && ct->type != std::type_index(typeid(t))) {
        Log::Error(fmt::format("{}: {} has a different transform; \"{}\" entry skipped", source_, here, type));
        return true;
      }
      ApplyTransformFields(t, f);
      Collect(f, here);
      return true;
    }
    // On a copy of a nested prefab an entry of a type it already has changes that component.
    std::shared_ptr<engine::Component> c;
    if (fromPrefab)
      for (size_t i = 1; i < go.components().size(); ++i) {
        auto& have = go.components()[i];
        const engine::Component& existing = *have;  // typeid of a plain reference: no side effects to warn about
        if (std::type_index(typeid(existing)) == ct->type && !overridden.count(have.get())) {
          c = have;
          break;
        }
      }
    if (!c) {
      Guard("component factory", [&] { c = ct->make(); });
      if (!c) {
        Fail(fmt::format("{}: component type \"{}\" could not be made", here, type));
        return false;
      }
      go.AttachComponent(c);
    }
    overridden.insert(c.get());
    if (ct->read) Guard("component fields", [&] { ct->read(*c, f); });
    c->SetEnabled(f.Bool("enabled", c->enabled()));
    Collect(f, here);
    return true;
  }

  void Collect(FieldReader& f, const std::string& here) {
    for (auto& e : f.errors()) Log::Warning(e);
    for (auto& d : f.deferred()) pending_.push_back({std::move(d), here});
    f.deferred().clear();
  }

  std::string source_;
  const PrefabLoader::NestedLoader& nested_;
  std::vector<PendingRef> pending_;
  bool failed_ = false;
};

void CloneInto(const GameObject& src, const std::shared_ptr<GameObject>& parent, CloneMap& map,
               std::vector<std::shared_ptr<GameObject>>& made, std::shared_ptr<GameObject>& root) {
  auto tr = std::static_pointer_cast<Transform>(src.transform().Clone());
  auto go = GameObject::CreateTemplate(src.name(), tr);
  go->SetActive(src.activeSelf());
  go->SetLayer(src.layer());
  go->SetTag(src.tag());
  map.Add(&src, go);
  map.Add(&src.transform(), tr);
  for (size_t i = 1; i < src.components().size(); ++i) {
    auto& c = src.components()[i];
    if (c->IsDestroyed()) continue;
    auto copy = c->Clone();
    go->AttachComponent(copy);
    map.Add(c.get(), copy);
  }
  if (parent)
    go->transform().SetParent(&parent->transform(), false);
  else
    root = go;
  made.push_back(go);
  for (auto& ch : src.transform().children())
    if (!ch->IsDestroyed()) CloneInto(*ch, go, map, made, root);
}

}  // namespace

namespace {
// No file of ours nests anywhere near this deep. Deeper values would overflow the stack of every
// recursive walk over them (copies, the dumps in messages), so such a document is refused here.
constexpr int kMaxJsonDepth = 1000;
}  // namespace

// The deepest nesting of arrays and objects in the text (brackets inside strings not counted).
// A scan of its own: the parser's callback would do it too, but it makes every closing brace
// walk its siblings, so an array of 20000 objects took seconds.
int JsonDepth(const std::string& text) {
  // Every level is read through here: the text of a string, most of a file, is skipped by
  // memchr for its closing quote rather than looked at a character at a time.
  int depth = 0, deepest = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char c = *p++;
    if (c == '"') {
      for (;;) {
        const char* q = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
        if (!q) return deepest;  // unterminated: nothing after it counts
        const char* b = static_cast<const char*>(std::memchr(p, '\\', size_t(q - p)));
        if (!b) {
          p = q + 1;
          break;
        }
        p = b + 2;  // the escaped character, whatever it is
        if (p >= end) return deepest;
      }
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

bool ParseJsonQuiet(const std::string& text, json& out) {
  if (JsonDepth(text) > kMaxJsonDepth) return false;
  try {
    out = json::parse(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ParseJsonLogged(const std::string& text, const std::string& source, json& out) {
  try {
    if (JsonDepth(text) > kMaxJsonDepth) throw std::length_error(fmt::format("nested deeper than {} levels", kMaxJsonDepth));
    out = json::parse(text);
    return true;
  } catch (const json::parse_error& e) {
    Log::Error(fmt::format("{}: malformed JSON at byte {}: {}", source, e.byte, e.what()));
  } catch (const std::exception& e) {
    Log::Error(fmt::format("{}: malformed JSON: {}", source, e.what()));
  }
  return false;
}

std::shared_ptr<GameObject> CloneTemplate(const GameObject& tmpl) {
  CloneMap map;
  std::vector<std::shared_ptr<GameObject>> made;
  std::shared_ptr<GameObject> root;
  CloneInto(tmpl, nullptr, map, made, root);
  for (auto& g : made)
    for (auto& c : g->components()) Guard("OnCloned", [&] { c->OnCloned(map); });
  return root;
}

std::shared_ptr<GameObject> PrefabLoader::FromText(const std::string& text, const std::string& source,
                                                   const NestedLoader& loadNested) {
  json j;
  if (!ParseJsonLogged(text, source, j)) return nullptr;
  if (!j.is_object() || !j.contains("prefab")) {
    Log::Error(fmt::format("{}: not a prefab (no \"prefab\" member)", source));
    return nullptr;
  }
  return FromJson(j["prefab"], source, loadNested);
}

std::shared_ptr<GameObject> PrefabLoader::FromJson(const json& objectJson, const std::string& source,
                                                   const NestedLoader& loadNested) {
  std::shared_ptr<GameObject> root;
  bool ok = Guard("prefab load", [&] {
    Builder b(source, loadNested);
    root = b.Object(objectJson, "", 0, true);
    if (b.failed() || !root) {
      root = nullptr;
      return;
    }
    b.ResolveRefs({root}, true);
  });
  return ok ? root : nullptr;
}

std::vector<std::shared_ptr<GameObject>> BuildObjectList(const json& objects, const std::string& source,
                                                         const PrefabLoader::NestedLoader& loadNested, bool& ok) {
  std::vector<std::shared_ptr<GameObject>> roots;
  ok = false;
  if (!objects.is_array()) {
    Log::Error(fmt::format("{}: \"objects\" should be an array", source));
    return {};
  }
  bool fine = Guard("scene load", [&] {
    Builder b(source, loadNested);
    for (const json& node : objects) {
      // Every root of a scene gets a path of its own name, so "GameObject" is the default too.
      auto go = b.Object(node, "", 0, false);
      if (b.failed()) {
        roots.clear();
        return;
      }
      if (go) roots.push_back(go);
    }
    b.ResolveRefs(roots, false);
    ok = true;
  });
  if (!fine) {
    roots.clear();
    ok = false;
  }
  return roots;
}

}  // namespace engine
