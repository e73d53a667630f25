// One fuzz input as a scene file: written where the scene loader looks, loaded by name (read,
// built, put in place, creation and enable callbacks of every component), then replaced by an
// empty scene so every object is torn down again. Resources come from the shipped assets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/resources.h"
#include "engine/scene_loader.h"
#include "fuzz_support.h"

inline int FuzzScene(const uint8_t* data, size_t size) {
  const auto dir = fuzz::ScratchDir() / "Scenes";
  if (!fuzz::WriteScratchFile(dir / "Fuzz.json", fuzz::Text(data, size))) return 0;
  fuzz::FreshWorld world;
  auto& e = world.engine();
  e.Get<engine::Resources>().SetRoot(std::filesystem::path(HEXODUS_SOURCE_ASSETS) / "Resources");
  auto& loader = e.Get<engine::SceneLoader>();
  loader.SetScenesDir(dir);
  if (loader.LoadScene("Fuzz")) FUZZ_CHECK(e.activeScene().name() == "Fuzz");
  e.ReplaceActiveScene("Empty");
  e.RunDestroys();
  return 0;
}
