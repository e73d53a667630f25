// Scene files and scene loading.
//
// A scene file is <Scenes>/<Name>.json, `{"scene": "Name", "objects": [object, ...]}` with
// objects in the prefab format (engine/registry.h); <Scenes> is the resource root's sibling
// folder "Scenes" unless set. Loading replaces the active scene: its objects are destroyed
// (those kept with DontDestroyOnLoad stay), the file's objects become live and get their
// creation and enable callbacks, root by root in file order, after all of them are in place.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/async_operation.h"
#include "engine/object.h"

namespace engine {

class Engine;

class SceneLoadOperation : public AsyncOperation {
 public:
  bool isDone() const override { return done_; }
  float progress() const override { return progress_; }
  // False when the scene could not be loaded (logged); the active scene was then left alone.
  bool succeeded() const { return ok_; }
  const std::string& sceneName() const { return name_; }

 private:
  friend class SceneLoader;
  std::string name_;
  std::vector<std::shared_ptr<GameObject>> roots_;
  int startFrame_ = 0;
  int steps_ = 0;
  float progress_ = 0;
  bool done_ = false;
  bool ok_ = false;
};

class SceneLoader {
 public:
  // Frame phase in which asynchronous loads advance: after input, before starts and routines,
  // so a routine waiting on a load sees it finished in the frame the scene appears.
  static constexpr int kPhase = 150;

  explicit SceneLoader(Engine& e);
  ~SceneLoader();
  SceneLoader(const SceneLoader&) = delete;
  SceneLoader& operator=(const SceneLoader&) = delete;

  void SetScenesDir(const std::filesystem::path& dir) { scenesDir_ = dir; }
  std::filesystem::path scenesDir() const;

  // Replaces the active scene with the named one now. False (logged, nothing changed) when the
  // file is missing, outside the scenes folder or broken.
  bool LoadScene(const std::string& name);
  // Reads the file now and puts the scene in place over the next frames: progress is 0 on
  // return, 0.3, 0.6 and 0.9 in the three frames after, and the fourth frame replaces the scene
  // and reports 1.0, done. A file that cannot be loaded gives an operation that is done at once
  // with succeeded() false.
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name);

 private:
  bool Read(const std::string& name, std::vector<std::shared_ptr<GameObject>>& roots);
  void Install(const std::string& name, std::vector<std::shared_ptr<GameObject>>& roots);
  void Advance();

  Engine& engine_;
  std::filesystem::path scenesDir_;
  std::vector<std::shared_ptr<SceneLoadOperation>> pending_;
  int hook_ = 0;
};

}  // namespace engine
