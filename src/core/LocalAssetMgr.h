// Turns a short asset name into a resource path and loads it synchronously. Every asset kind
// has a fixed folder; a missing asset (or one of another kind) is logged with its full path and
// reported as none. Nothing is cached here: the engine's resource cache shares repeated loads.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/Singleton.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/resources.h"

namespace engine {
struct Sprite;
struct AudioClip;
}  // namespace engine

class LocalAssetMgr : public Singleton<LocalAssetMgr> {
 public:
  static constexpr const char* basic_ui = "ui/";
  static constexpr const char* basic_refdata = "refdata/";
  static constexpr const char* basic_music = "Sound/";

  // Calls `callback` before returning, with the table text or none.
  void Load_RefData(const std::string& name, const std::function<void(std::shared_ptr<engine::TextAsset>)>& callback);
  // Window template "ui/Win_<name>".
  std::shared_ptr<engine::GameObject> Load_UI(const std::string& name);
  // Shared UI template "ui/Prefab/<name>".
  std::shared_ptr<engine::GameObject> Load_UIPrefab(const std::string& name);
  // Scene-object template "Prefab/<name>" (the pool's templates).
  std::shared_ptr<engine::GameObject> Load_Prefab(const std::string& name);
  // Starts reading the file Load_Prefab(name) will want (see Resources::PreloadPrefab).
  void Preload_Prefab(const std::string& name);
  std::shared_ptr<engine::GameObject> Load_Avatar(const std::string& name);
  std::shared_ptr<engine::GameObject> Load_Anim(const std::string& name);
  // Sprite "Atlas/<pack>/<name>".
  std::shared_ptr<engine::Sprite> Load_UISprite(const std::string& pack, const std::string& name);
  // Clip "Sound/<name>".
  std::shared_ptr<engine::AudioClip> Load_Music(const std::string& name);
  void Load_Scene(const std::string& name);

  // Typed load of any registered resource kind at a full path; logs "Failed Load_Asset from "
  // and the path when missing.
  template <class T>
  std::shared_ptr<T> Load_Asset(const std::string& path) {
    auto r = Res().Load<T>(path);
    if (!r) engine::Log::Error("Failed Load_Asset from " + path);
    return r;
  }

  void Clear() {}

 private:
  // The engine's resources, with the loaders of every asset kind the game asks for.
  static engine::Resources& Res();
  std::shared_ptr<engine::GameObject> LoadTemplate(const std::string& path, const char* failPrefix);
};
