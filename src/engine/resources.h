// Resource loading by path without extension, from the resource root (assets/Resources).
//
//   text      <path>.txt, <path>.json or <path>.bytes (first found) -> TextAsset
//   prefab    <path>.json holding {"prefab": ...}  -> template GameObject (outside every scene)
//   material  <path>.mat.json                   -> Material (see media.h)
//   settings  <path>.json holding {"settings": ...} -> SettingsRecord (raw JSON of a record)
//   sprite    <path>.png                         -> Sprite (see ui.h)
//   audio     <path>.wav / .ogg                  -> AudioClip (see audio.h)
//
// A resource of another kind than asked counts as missing (null). A path that resolves outside
// the root ("..", absolute paths, symlinks out) is refused and logged. Loaded resources are
// cached by (kind, path); the cache lives as long as the engine.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>

#include "engine/async_operation.h"
#include "engine/object.h"

namespace engine {

class Engine;

// The whole of `file` in `out`, read in blocks: a stream copied byte by byte is what the
// browser build feels at start-up. False (and `out` empty) when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& out);

struct TextAsset {
  std::string name;  // file name without extension
  std::string text;
};

struct SettingsRecord {
  std::string name;
  nlohmann::json data;
};

class Resources {
 public:
  explicit Resources(Engine& e);

  // Where resources are read from. Defaults to the first existing of: $HEXODUS_ASSETS/Resources,
  // the build tree's assets, the installed assets.
  void SetRoot(const std::filesystem::path& root);
  const std::filesystem::path& root() const { return root_; }

  std::shared_ptr<TextAsset> LoadText(const std::string& path);
  // The template object; instantiate it to get a live copy.
  std::shared_ptr<GameObject> LoadPrefab(const std::string& path);
  // Reads and parses the prefab's file on a thread of its own, so that a LoadPrefab of the same
  // path soon after only builds it (the next level while this one plays). Nothing is logged or
  // kept from it: a file that fails is read again by LoadPrefab, which says why. At most one
  // file is read ahead at a time; a later call replaces an earlier one not yet asked for.
  void PreloadPrefab(const std::string& path);
  std::shared_ptr<SettingsRecord> LoadSettings(const std::string& path);
  // Generic typed load for kinds other modules add (materials, sprites, clips): a loader is a
  // function from the resolved base path (no extension) to the object, or null when absent.
  template <class T>
  std::shared_ptr<T> Load(const std::string& path);
  template <class T>
  void RegisterLoader(std::function<std::shared_ptr<T>(Resources&, const std::filesystem::path& base,
                                                       const std::string& path)> loader);
  // Modules that add kinds call this at static-initialisation time; every Resources made
  // afterwards runs `install` (which registers their loaders) when it is constructed.
  static void AddDefaultLoaders(std::function<void(Resources&)> install);

  // Resolves a resource path to a file base path inside the root; empty when the path would
  // leave the root (logged) or is empty.
  std::filesystem::path Resolve(const std::string& path);
  // Reads a whole file inside the root (loaders use it for their files); false with `out` empty
  // when missing, and also, logged, when the file is a link that leads out of the root.
  bool ReadFile(const std::filesystem::path& file, std::string& out);
  void ClearCache();

  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

 private:
  // The root with its links followed, worked out on first use: every load checks its folder
  // and file against it.
  const std::filesystem::path& ResolvedRoot();

  Engine& engine_;
  std::filesystem::path root_;
  std::filesystem::path resolvedRoot_;
  bool rootResolved_ = false;
  // The prefab read ahead: its cache key and its "prefab" member (null when it failed).
  struct Preload {
    std::string key;
    std::future<nlohmann::json> json;
  };
  std::optional<Preload> preload_;
  std::unordered_map<std::string, std::shared_ptr<void>> cache_;
  // Loaded prefabs by the path exactly as asked: a level names its tile prefab once a tile, and
  // each look-up would otherwise join and normalise the path again.
  std::unordered_map<std::string, std::shared_ptr<GameObject>> prefabsAsAsked_;
  std::unordered_set<std::string> loading_;  // prefabs being built, to refuse one that nests itself
  std::unordered_map<std::type_index, std::function<std::shared_ptr<void>(Resources&, const std::filesystem::path&,
                                                                          const std::string&)>>
      loaders_;
  std::shared_ptr<void> LoadErased(std::type_index t, const char* kind, const std::string& path);
};

template <class T>
void Resources::RegisterLoader(
    std::function<std::shared_ptr<T>(Resources&, const std::filesystem::path&, const std::string&)> loader) {
  loaders_[typeid(T)] = [loader](Resources& r, const std::filesystem::path& base, const std::string& p) {
    return std::static_pointer_cast<void>(loader(r, base, p));
  };
}

template <class T>
std::shared_ptr<T> Resources::Load(const std::string& path) {
  return std::static_pointer_cast<T>(LoadErased(typeid(T), typeid(T).name(), path));
}

}  // namespace engine
