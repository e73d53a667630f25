/*
 * Serves scene objects by name, trying three sources in turn: objects handed back earlier, a
 * template already in GODic, then a load through LocalAssetMgr. A failed load yields an empty
 * object instead. Recycle and GetGO meet in poolDic, where the object's name is the key. Init has
 * to run first for PoolTrans to give the parking parent.
 */
#include "core/ObjectPool.h"

#include "core/ToolMgr.h"

void ObjectPool::Init() {
  auto go = engine::GameObject::Create("Pool");
  poolTrans = engine::Ref<engine::Transform>(&go->transform());
}

void ObjectPool::Clear() {
  poolDic.clear();
  GODic.clear();
  allPoolDic.clear();
}

engine::Ref<engine::GameObject> ObjectPool::GetGO(const std::string& path, const std::string& name,
                                                  engine::Transform* parentTrans, bool isResetPos) {
  const std::string key = name + "(Clone)";
  engine::Ref<engine::GameObject> go;

  auto pooled = poolDic.find(key);
  if (pooled != poolDic.end()) {
    auto& list = pooled->second;
    // Objects destroyed by their last user while parked are skipped.
    while (!list.empty() && !go) {
      go = list.front();
      list.erase(list.begin());
    }
    if (go) go->transform().SetParent(parentTrans, true);
  }
  if (!go) {
    auto tmpl = GODic.find(name);
    if (tmpl != GODic.end()) {
      go = engine::GameObject::Instantiate(*tmpl->second, parentTrans, false);
    } else {
      auto loaded = LocalAssetMgr::Instance().Load_Prefab(path.empty() ? name : path + "/" + name);
      if (loaded) {
        GODic[name] = loaded;
        go = engine::GameObject::Instantiate(*loaded, parentTrans, false);
      } else {
        go = engine::GameObject::Create(key, parentTrans);
      }
    }
  }
  // Recycle files an object under its current name, so the name must match the key searched above:
  // "Coin" is stored and found as "Coin(Clone)".
  go->SetName(key);
  if (isResetPos) {
    go->transform().SetLocalPosition(engine::Vector3::zero());
    go->transform().SetLocalEulerAngles(engine::Vector3::zero());
  }
  go->SetActive(true);
  return go;
}

engine::Ref<engine::GameObject> ObjectPool::Recycle(const engine::Ref<engine::GameObject>& o, bool isResetParent) {
  if (!o) return o;
  poolDic[o->name()].push_back(o);
  if (isResetParent) o->transform().SetParent(PoolTrans(), true);
  o->SetActive(false);
  return o;
}

void ObjectPool::RecycleAfter(const engine::Ref<engine::GameObject>& o, float seconds) {
  ToolMgr::Instance().DelayCallBack(
      [o] {
        // An object handed back before the delay ended is inactive by now, and skipping it keeps
        // it from being parked twice.
        if (o && o->activeSelf()) ObjectPool::Instance().Recycle(o, true);
      },
      seconds);
}
