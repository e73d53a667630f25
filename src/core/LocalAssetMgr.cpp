/*
 * Builds resource paths from short names and loads them through the engine's resources. The loads
 * go through Res(), which registers the loaders first, and a missing asset is logged and handed
 * back as null for the caller to check.
 */
#include "core/LocalAssetMgr.h"

#include "engine/audio.h"
#include "engine/media.h"
#include "engine/scene_loader.h"
#include "engine/ui.h"

// Registers the loaders on each call, so no separate set-up step has to come before the first
// load, and a newly made engine gets them as well.
engine::Resources& LocalAssetMgr::Res() {
  auto& r = engine::engine().Get<engine::Resources>();
  // Registering again only replaces a loader with the same one.
  engine::RegisterSpriteLoader(r);
  engine::RegisterMaterialLoader(r);
  engine::RegisterAudioLoaders(r);
  return r;
}

void LocalAssetMgr::Load_RefData(const std::string& name,
                                 const std::function<void(std::shared_ptr<engine::TextAsset>)>& callback) {
  // For example, "Level" becomes "refdata/Level".
  std::string path = std::string(basic_refdata) + name;
  auto text = Res().LoadText(path);
  if (!text) engine::Log::Error("Failed Load_RefData from " + path);
  // The callback runs after a failed load too, with a null pointer, so it must test its argument.
  if (callback) callback(text);
}

// The path is appended directly to failPrefix, so the prefix has to end with its own space.
std::shared_ptr<engine::GameObject> LocalAssetMgr::LoadTemplate(const std::string& path, const char* failPrefix) {
  auto t = Res().LoadPrefab(path);
  if (!t) engine::Log::Error(failPrefix + path);
  return t;
}

std::shared_ptr<engine::GameObject> LocalAssetMgr::Load_UI(const std::string& name) {
  return LoadTemplate(std::string(basic_ui) + "Win_" + name, "Failed UIPrb_Local from ");
}

std::shared_ptr<engine::GameObject> LocalAssetMgr::Load_UIPrefab(const std::string& name) {
  return LoadTemplate(std::string(basic_ui) + "Prefab/" + name, "Failed Load_UIPrefab from ");
}

std::shared_ptr<engine::GameObject> LocalAssetMgr::Load_Prefab(const std::string& name) {
  // Same message as the UI templates, as the framework always had it.
  return LoadTemplate("Prefab/" + name, "Failed Load_UIPrefab from ");
}

// The path must be built just as in Load_Prefab, or the preload would read a different file from
// the one wanted later.
void LocalAssetMgr::Preload_Prefab(const std::string& name) { Res().PreloadPrefab("Prefab/" + name); }

std::shared_ptr<engine::GameObject> LocalAssetMgr::Load_Avatar(const std::string& name) {
  return LoadTemplate("Atlas/Avatar/" + name, "Failed Load_UIPrefab from ");
}

std::shared_ptr<engine::GameObject> LocalAssetMgr::Load_Anim(const std::string& name) {
  return LoadTemplate("Atlas/Anim/" + name, "Failed Load_Anim from ");
}

std::shared_ptr<engine::AudioClip> LocalAssetMgr::Load_Music(const std::string& name) {
  std::string path = std::string(basic_music) + name;
  auto clip = Res().Load<engine::AudioClip>(path);
  if (!clip) engine::Log::Error("Failed Load_Music from " + path);
  return clip;
}

std::shared_ptr<engine::Sprite> LocalAssetMgr::Load_UISprite(const std::string& pack, const std::string& name) {
  // Pack "Item" and name "3" give "Atlas/Item/3".
  std::string path = fmt::format("Atlas/{0}/{1}", pack, name);
  auto sprite = Res().Load<engine::Sprite>(path);
  if (!sprite) engine::Log::Error("Load_UISprite: sprite = " + path + ", failed!");
  return sprite;
}

// Goes straight to the scene loader without touching the game state; LoadSceneMgr is the route
// that shows Loading in between.
void LocalAssetMgr::Load_Scene(const std::string& name) {
  engine::Log::Warning("Load_Scene : " + name);
  engine::engine().Get<engine::SceneLoader>().LoadScene(name);
}
