#include "engine/resources.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/prefab.h"
#include "engine/registry.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
fs::path DefaultRoot() {
  std::vector<fs::path> candidates;
  if (const char* env = std::getenv("HEXODUS_ASSETS"); env && *env) candidates.push_back(fs::path(env) / "Resources");
#ifdef HEXODUS_SOURCE_ASSETS
  candidates.push_back(fs::path(HEXODUS_SOURCE_ASSETS) / "Resources");
#endif
#ifdef HEXODUS_INSTALL_ASSETS
  candidates.push_back(fs::path(HEXODUS_INSTALL_ASSETS) / "Resources");
#endif
  std::error_code ec;
  for (auto& c : candidates)
    if (fs::is_directory(c, ec)) return c;
  return candidates.empty() ? fs::path("Resources") : candidates.front();
}

std::string FileStem(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

fs::path WithExt(const fs::path& base, const char* ext) {
  fs::path p = base;
  p += ext;
  return p;
}
}  // namespace

namespace {
std::vector<std::function<void(Resources&)>>& DefaultLoaders() {
  static std::vector<std::function<void(Resources&)>> installs;
  return installs;
}
}  // namespace

void Resources::AddDefaultLoaders(std::function<void(Resources&)> install) {
  if (install) DefaultLoaders().push_back(std::move(install));
}

Resources::Resources(Engine& e) : engine_(e), root_(DefaultRoot()) {
  for (auto& install : DefaultLoaders()) Guard("resource loader registration", [&] { install(*this); });
}

void Resources::SetRoot(const fs::path& root) {
  root_ = root;
  rootResolved_ = false;
  ClearCache();
}

const fs::path& Resources::ResolvedRoot() {
  if (!rootResolved_) {
    resolvedRoot_ = Paths::Resolve(root_);
    // A root that is not there yet is resolved again next time, once it may be.
    std::error_code ec;
    rootResolved_ = fs::is_directory(root_, ec);
  }
  return resolvedRoot_;
}

namespace {
// The lexical part of Resolve: enough to name a cache entry, so a cached load costs no
// file-system calls.
fs::path JoinLogged(const fs::path& root, const std::string& path) {
  fs::path out;
  if (path.empty()) return {};
  if (!Paths::JoinInside(root, path, out)) {
    Log::Error(fmt::format("Resources: refused path \"{}\": it leaves the resource root", path));
    return {};
  }
  return out;
}

// A folder on the way that is a link out of the root is refused here; a linked file is caught
// when it is read.
bool FolderInside(const fs::path& resolvedRoot, const fs::path& base, const std::string& path) {
  if (Paths::IsInsideResolved(resolvedRoot, base.parent_path())) return true;
  Log::Error(fmt::format("Resources: refused path \"{}\": it leads out of the resource root", path));
  return false;
}
}  // namespace

fs::path Resources::Resolve(const std::string& path) {
  fs::path out = JoinLogged(root_, path);
  if (out.empty() || !FolderInside(ResolvedRoot(), out, path)) return {};
  return out;
}

namespace {
enum class Read { Ok, Missing, Outside };
// Touches nothing but the file: a read ahead runs it on another thread.
Read ReadInside(const fs::path& resolvedRoot, const fs::path& file, std::string& out) {
  out.clear();
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return Read::Missing;
  if (!Paths::IsInsideResolved(resolvedRoot, file)) return Read::Outside;
  return ReadWholeFile(file, out) ? Read::Ok : Read::Missing;
}
}  // namespace

bool ReadWholeFile(const fs::path& file, std::string& out) {
  out.clear();
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  char block[64 * 1024];
  while (in.read(block, sizeof block) || in.gcount() > 0) out.append(block, size_t(in.gcount()));
  if (in.bad()) {
    out.clear();
    return false;
  }
  return true;
}

bool Resources::ReadFile(const fs::path& file, std::string& out) {
  Read r = ReadInside(ResolvedRoot(), file, out);
  if (r == Read::Outside)
    Log::Error(fmt::format("Resources: refused file \"{}\": it leads out of the resource root", file.string()));
  return r == Read::Ok;
}

void Resources::ClearCache() {
  cache_.clear();
  prefabsAsAsked_.clear();
  preload_.reset();
}

namespace {
// The cache key: kind, then the path as the root sees it ("a//b" and "a/./b" are "a/b").
std::string CacheKey(const char* kind, const fs::path& base, const fs::path& root) {
  return std::string(kind) + '\n' + base.lexically_relative(root).generic_string();
}
}  // namespace

std::shared_ptr<TextAsset> Resources::LoadText(const std::string& path) {
  fs::path base = JoinLogged(root_, path);
  if (base.empty()) return nullptr;
  std::string key = CacheKey("text", base, root_);
  if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<TextAsset>(it->second);
  if (!FolderInside(ResolvedRoot(), base, path)) return nullptr;
  for (const char* ext : {".txt", ".json", ".bytes"}) {
    std::string text;
    if (!ReadFile(WithExt(base, ext), text)) continue;
    auto asset = std::make_shared<TextAsset>(TextAsset{FileStem(path), std::move(text)});
    cache_[key] = asset;
    return asset;
  }
  return nullptr;
}

namespace {
// Reads <base>.json and returns the member that marks its kind, or null when the file is absent,
// broken (logged) or of another kind.
bool ReadMarked(Resources& r, const fs::path& base, const std::string& path, const char* marker,
                nlohmann::json& out) {
  std::string text;
  if (!r.ReadFile(WithExt(base, ".json"), text)) return false;
  nlohmann::json j;
  if (!ParseJsonLogged(text, path + ".json", j)) return false;
  if (!j.is_object() || !j.contains(marker)) {
    // Another kind of resource counts as missing; say why, since the file is there.
    Log::Warning(fmt::format("{}.json: not a {} resource (no \"{}\" member); read as missing", path, marker, marker));
    return false;
  }
  out = std::move(j[marker]);
  return true;
}
}  // namespace

std::shared_ptr<GameObject> Resources::LoadPrefab(const std::string& path) {
  if (auto it = prefabsAsAsked_.find(path); it != prefabsAsAsked_.end()) return it->second;
  fs::path base = JoinLogged(root_, path);
  if (base.empty()) return nullptr;
  std::string key = CacheKey("prefab", base, root_);
  if (auto it = cache_.find(key); it != cache_.end()) {
    auto go = std::static_pointer_cast<GameObject>(it->second);
    prefabsAsAsked_[path] = go;
    return go;
  }
  if (!FolderInside(ResolvedRoot(), base, path)) return nullptr;
  if (loading_.count(key)) {
    Log::Error(fmt::format("Resources: prefab \"{}\" contains itself", path));
    return nullptr;
  }
  nlohmann::json j;
  if (preload_ && preload_->key == key) {
    j = preload_->json.get();
    preload_.reset();
  }
  if (j.is_null() && !ReadMarked(*this, base, path, "prefab", j)) return nullptr;
  loading_.insert(key);
  auto go = PrefabLoader::FromJson(j, path + ".json", [this](const std::string& p) { return LoadPrefab(p); });
  loading_.erase(key);
  if (go) {
    cache_[key] = go;
    prefabsAsAsked_[path] = go;
  }
  return go;
}

void Resources::PreloadPrefab(const std::string& path) {
#if !defined(__EMSCRIPTEN__)  // a page's threads come from a small fixed pool: none to spare
  if (prefabsAsAsked_.count(path)) return;
  fs::path base = JoinLogged(root_, path);
  if (base.empty()) return;
  std::string key = CacheKey("prefab", base, root_);
  if (cache_.count(key) || (preload_ && preload_->key == key)) return;
  // A refused folder is left to LoadPrefab to report.
  if (!Paths::IsInsideResolved(ResolvedRoot(), base.parent_path())) return;
  auto read = [root = ResolvedRoot(), file = WithExt(base, ".json")] {
    std::string text;
    nlohmann::json j;
    if (ReadInside(root, file, text) != Read::Ok || !ParseJsonQuiet(text, j) || !j.is_object() || !j.contains("prefab"))
      return nlohmann::json();
    return nlohmann::json(std::move(j["prefab"]));
  };
  try {
    preload_ = Preload{std::move(key), std::async(std::launch::async, std::move(read))};
  } catch (const std::system_error&) {
    preload_.reset();  // no thread to be had: LoadPrefab reads it when asked
  }
#else
  (void)path;
#endif
}

Resources::~Resources() = default;  // a read ahead still running is waited for

std::shared_ptr<SettingsRecord> Resources::LoadSettings(const std::string& path) {
  fs::path base = JoinLogged(root_, path);
  if (base.empty()) return nullptr;
  std::string key = CacheKey("settings", base, root_);
  if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<SettingsRecord>(it->second);
  if (!FolderInside(ResolvedRoot(), base, path)) return nullptr;
  nlohmann::json j;
  if (!ReadMarked(*this, base, path, "settings", j)) return nullptr;
  auto rec = std::make_shared<SettingsRecord>(SettingsRecord{FileStem(path), std::move(j)});
  cache_[key] = rec;
  return rec;
}

std::shared_ptr<void> Resources::LoadErased(std::type_index t, const char* kind, const std::string& path) {
  auto lit = loaders_.find(t);
  if (lit == loaders_.end()) {
    Log::Error(fmt::format("Resources: no loader for resources of type {} (\"{}\")", kind, path));
    return nullptr;
  }
  fs::path base = JoinLogged(root_, path);
  if (base.empty()) return nullptr;
  std::string key = CacheKey(kind, base, root_);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  if (!FolderInside(ResolvedRoot(), base, path)) return nullptr;
  std::shared_ptr<void> obj;
  // Loaders come from other modules; one that throws counts as a missing resource.
  Guard("resource loader", [&] { obj = lit->second(*this, base, path); });
  if (obj) cache_[key] = obj;
  return obj;
}

}  // namespace engine
