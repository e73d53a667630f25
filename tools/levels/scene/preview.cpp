/*
 * Draws one level to a PNG inside this process, or, when HEXODUS_LEVELS_PREVIEW is off, just fails
 * with a reason. A fresh engine first takes its light and camera from the main scene file, then
 * the level's template. A headless front end is attached to it, one tick runs, and the frame is
 * saved.
 */
#include "scene/preview.h"

#if HEXODUS_LEVELS_PREVIEW

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "board/LevelSource.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/media.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "engine/resources.h"
#include "platform/sdl/FrontEnd.h"

namespace levels_tool {

namespace {

namespace fs = std::filesystem;

// The game window's portrait size.
constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr float kFrame = 1.0f / 60.0f;

// The objects of the game's first scene that frame a level: its light and its camera rig.
bool AddSceneFraming(const fs::path& sceneFile, std::string& error) {
  std::ifstream in(sceneFile, std::ios::binary);
  // With exceptions off, a missing or malformed file gives a discarded value, which the test below
  // turns into an error.
  nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
  if (!in.good() && !in.eof()) scene = nlohmann::json();
  if (scene.is_discarded() || !scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) {
    error = sceneFile.string() + ": not a scene file; the camera and light come from it";
    return false;
  }
  for (auto& o : scene["objects"]) {
    // An entry that is not an object gets an empty name and is skipped, since value() throws on
    // anything but an object.
    std::string name = o.is_object() ? o.value("name", "") : "";
    if (name != "Directional Light" && name != "CameraRoot") continue;
    auto tmpl = engine::PrefabLoader::FromJson(o, sceneFile.string(), nullptr);
    if (tmpl) engine::GameObject::Instantiate(*tmpl);
  }
  // Checks the outcome rather than the loop, which passes over templates that fail to load.
  // RenderPreview dereferences the main camera right after this returns true.
  if (!engine::Camera::main()) {
    error = sceneFile.string() + ": no main camera";
    return false;
  }
  return true;
}

}  // namespace

bool RenderPreview(const std::string& assetsDir, int number, const std::string& pngPath, std::string& error) {
  engine::Engine eng;
  // Must come before the scene is built: Instantiate and Camera::main() are not handed an engine.
  eng.MakeCurrent();
  auto& resources = eng.Get<engine::Resources>();
  resources.SetRoot(fs::path(assetsDir) / "Resources");
  if (!AddSceneFraming(fs::path(assetsDir) / "Scenes" / "Main.json", error)) return false;
  // As the level view sets it for a portrait screen, and the first of the game's skies.
  auto cam = engine::Camera::main();
  // 540 / 960 = 0.5625, which is above 0.5, so the field of view is 30.
  cam->fieldOfView = float(kWidth) / float(kHeight) > 0.5f ? 30.0f : 40.0f;
  // The sky is optional: if the material does not load, the preview goes on without it.
  if (auto sky = resources.Load<engine::Material>("Materials/Sky01")) engine::RenderSettings::Current().SetSkybox(sky);

  const std::string path = "Prefab/Level/" + board::TemplateName(number);
  auto tmpl = resources.LoadPrefab(path);
  if (!tmpl) {
    error = path + ": no such level template under " + assetsDir + "; run `hexodus-levels build`";
    return false;
  }
  engine::GameObject::Instantiate(*tmpl);

  platform::FrontEndOptions options;
  options.headless = true;
  options.width = kWidth;
  options.height = kHeight;
  auto frontEnd = platform::FrontEnd::Open(options, error);
  if (!frontEnd) return false;
  frontEnd->Attach(eng);
  eng.Tick(kFrame);  // components start and the characters take their idle pose
  bool ok = frontEnd->SaveScreenshot(pngPath, &error);
  // Reached whether or not the save worked, while both the engine and the front end still exist.
  frontEnd->Detach();
  return ok;
}

}  // namespace levels_tool

#else

namespace levels_tool {

bool RenderPreview(const std::string&, int, const std::string&, std::string& error) {
  error =
      "not available in this build: it needs the game's offscreen renderer (the hexodus_sdl library), "
      "which was not built (SDL2 and its image, font and mixer libraries were missing)";
  return false;
}

}  // namespace levels_tool

#endif
