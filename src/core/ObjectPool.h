// Hands out scene objects made from templates, and typed assets (materials), by name. Templates
// are loaded once and kept; objects handed back with Recycle are reused before new copies are
// made. Everything handed out is named "<template>(Clone)", the key it goes back under.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "core/LocalAssetMgr.h"
#include "core/Singleton.h"
#include "engine/object.h"

class ObjectPool : public Singleton<ObjectPool> {
 public:
  struct PooledAsset {
    std::type_index type;
    std::shared_ptr<void> asset;
  };
  // Objects handed back, by object name.
  std::map<std::string, std::vector<engine::Ref<engine::GameObject>>> poolDic;
  // Templates loaded so far, by template name.
  std::map<std::string, std::shared_ptr<engine::GameObject>> GODic;
  // Typed assets kept for GetObj, by name.
  std::map<std::string, std::vector<PooledAsset>> allPoolDic;

  // Makes the "Pool" object that parks pooled objects.
  void Init();
  void Clear();
  engine::Transform* PoolTrans() const { return poolTrans.get(); }
  engine::Transform* GetTrans() const { return PoolTrans(); }

  engine::Ref<engine::GameObject> Get(const std::string& name, bool isResetPos = false) {
    return GetGO("", name, PoolTrans(), isResetPos);
  }
  engine::Ref<engine::GameObject> Get(const std::string& name, engine::Transform* parentTrans, bool isResetPos = false) {
    return GetGO("", name, parentTrans, isResetPos);
  }
  engine::Ref<engine::GameObject> Get(const std::string& path, const std::string& name, bool isResetPos = false) {
    return GetGO(path, name, PoolTrans(), isResetPos);
  }
  engine::Ref<engine::GameObject> Get(const std::string& path, const std::string& name, engine::Transform* parentTrans,
                                      bool isResetPos = false) {
    return GetGO(path, name, parentTrans, isResetPos);
  }
  // `path` empty means none: the template is "Prefab/<name>", else "Prefab/<path>/<name>".
  // A template that cannot be loaded still gives an empty object with the right name (the
  // loader has logged why), so callers can go on.
  engine::Ref<engine::GameObject> GetGO(const std::string& path, const std::string& name,
                                        engine::Transform* parentTrans, bool isResetPos);

  engine::Ref<engine::GameObject> Recycle(const engine::Ref<engine::GameObject>& o, bool isResetParent = false);
  // Hands `o` back (under the pool) once `seconds` of game time have passed, if it still exists:
  // effects that are done after a fixed time go back for reuse instead of piling up.
  void RecycleAfter(const engine::Ref<engine::GameObject>& o, float seconds);

  template <class T>
  std::shared_ptr<T> GetObj(const std::string& path, const std::string& name) {
    std::string key = name + "(Clone)";
    std::shared_ptr<T> result;
    auto& list = allPoolDic[key];
    auto it = list.begin();
    for (; it != list.end(); ++it)
      if (it->type == typeid(T)) break;
    if (it != list.end()) {
      result = std::static_pointer_cast<T>(it->asset);
      list.erase(it);
    } else {
      result = LocalAssetMgr::Instance().Load_Asset<T>(path + "/" + name);
      if (result) list.push_back({typeid(T), result});
    }
    if (result) SetAssetName(*result, key);
    return result;
  }
  template <class T>
  std::shared_ptr<T> RecycleObj(const std::shared_ptr<T>& t) {
    if (t) allPoolDic[AssetName(*t)].push_back({typeid(T), t});
    return t;
  }

 private:
  template <class T>
  static void SetAssetName(T& a, const std::string& n) {
    if constexpr (requires { a.name = n; }) a.name = n;
    else if constexpr (requires { a.SetName(n); }) a.SetName(n);
  }
  template <class T>
  static std::string AssetName(const T& a) {
    if constexpr (requires { std::string(a.name); }) return std::string(a.name);
    else if constexpr (requires { std::string(a.name()); }) return std::string(a.name());
    else return std::string();
  }

  engine::Ref<engine::Transform> poolTrans;
};
