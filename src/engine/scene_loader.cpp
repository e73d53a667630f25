/*
 * Turns named JSON scene files into live objects, either within one call or spread over several
 * frames. Both routes share two stages: Read parses a file into a list of roots, and Install swaps
 * the active scene and activates them. The asynchronous route also reads at once, then parks the
 * operation in pending_, which the frame hook walks. File problems surface in Read, before the
 * active scene is touched.
 */
#include "engine/scene_loader.h"

#include "engine/engine.h"
#include "engine/paths.h"
#include "engine/prefab.h"
#include "engine/resources.h"

namespace engine {

namespace fs = std::filesystem;

SceneLoader::SceneLoader(Engine& e) : engine_(e) {
  // The hook captures this, so the destructor has to remove it before the loader goes away.
  hook_ = engine_.AddHook(kPhase, [this] { Advance(); });
}

SceneLoader::~SceneLoader() { engine_.RemoveHook(hook_); }

fs::path SceneLoader::scenesDir() const {
  if (!scenesDir_.empty()) return scenesDir_;
  // The ".." is resolved in the text alone: a root of "data/Resources" gives "data/Scenes".
  return (engine_.Get<Resources>().root() / ".." / "Scenes").lexically_normal();
}

bool SceneLoader::Read(const std::string& name, std::vector<std::shared_ptr<GameObject>>& roots) {
  fs::path dir = scenesDir();
  fs::path file;
  std::error_code ec;
  if (!Paths::JoinInside(dir, name + ".json", file) || name.empty() || !Paths::IsInside(dir, file)) {
    Log::Error(fmt::format("Scene \"{}\" refused: the name leaves the scenes folder", name));
    return false;
  }
  std::string text;
  if (!fs::is_regular_file(file, ec) || !ReadWholeFile(file, text)) {
    Log::Error(fmt::format("Scene \"{}\" could not be loaded: no file {}", name, file.string()));
    return false;
  }
  std::string source = "Scenes/" + name + ".json";
  nlohmann::json j;
  if (!ParseJsonLogged(text, source, j)) return false;
  if (!j.is_object() || !j.contains("scene") || !j.contains("objects")) {
    Log::Error(fmt::format("{}: not a scene (needs \"scene\" and \"objects\")", source));
    return false;
  }
  // A wrong name is only worth a warning; dump() can print the value even when it is not a string.
  if (!j["scene"].is_string() || j["scene"].get<std::string>() != name)
    Log::Warning(fmt::format("{}: names itself {}; loaded as \"{}\"", source, j["scene"].dump(), name));
  bool ok = false;
  auto& res = engine_.Get<Resources>();
  roots = BuildObjectList(j["objects"], source, [&res](const std::string& p) { return res.LoadPrefab(p); }, ok);
  return ok;
}

void SceneLoader::Install(const std::string& name, std::vector<std::shared_ptr<GameObject>>& roots) {
  Scene& scene = engine_.ReplaceActiveScene(name);
  // All roots are in place before any callback, so creation code can find its neighbours.
  for (auto& r : roots) scene.AddRoot(r);
  // Tested just before each root's turn, because callbacks of earlier roots may have changed the
  // scene.
  for (auto& r : roots)
    if (r->inScene()) engine_.Activate(*r);
  roots.clear();
}

bool SceneLoader::LoadScene(const std::string& name) {
  std::vector<std::shared_ptr<GameObject>> roots;
  if (!Read(name, roots)) return false;
  Install(name, roots);
  return true;
}

std::shared_ptr<SceneLoadOperation> SceneLoader::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<SceneLoadOperation>();
  op->name_ = name;
  if (!Read(name, op->roots_)) {
    op->progress_ = 1;
    op->done_ = true;
    return op;
  }
  op->startFrame_ = engine_.time().frameCount;
  pending_.push_back(op);
  return op;
}

void SceneLoader::Advance() {
  static constexpr float kSteps[] = {0.3f, 0.6f, 0.9f};
  auto ops = pending_;  // installing a scene runs game callbacks, which may start other loads
  for (auto& op : ops) {
    // A load started during this frame's earlier phases waits for the next frame.
    if (op->done_ || engine_.time().frameCount <= op->startFrame_) continue;
    if (op->steps_ < 3) {
      op->progress_ = kSteps[op->steps_++];
      continue;
    }
    // done_ is set only after this returns, so creation callbacks still see the operation
    // unfinished at 0.9.
    Install(op->name_, op->roots_);
    op->progress_ = 1;
    op->ok_ = op->done_ = true;
  }
  // Removal goes by flag after the walk, which keeps loads that callbacks have just appended.
  std::erase_if(pending_, [](auto& op) { return op->done_; });
}

}  // namespace engine
