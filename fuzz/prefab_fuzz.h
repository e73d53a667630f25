// One fuzz input as a prefab file: the prefab loader with every component type of the game
// registered, nested prefabs taken from the shipped resources (so overrides land on real
// templates), and a copy of what it built, as instantiating makes one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/prefab.h"
#include "engine/registry.h"
#include "engine/resources.h"
#include "fuzz_support.h"

inline int FuzzPrefab(const uint8_t* data, size_t size) {
  fuzz::FreshWorld world;
  auto& res = world.engine().Get<engine::Resources>();
  res.SetRoot(std::filesystem::path(HEXODUS_SOURCE_ASSETS) / "Resources");
  auto root = engine::PrefabLoader::FromText(std::string(fuzz::Text(data, size)), "Prefab/Fuzz.json",
                                             [&res](const std::string& p) { return res.LoadPrefab(p); });
  if (root) {
    FUZZ_CHECK(!root->inScene());
    auto copy = engine::CloneTemplate(*root);
    FUZZ_CHECK(copy && copy->name() == root->name());
    FUZZ_CHECK(copy->components().size() == root->components().size());
  }
  return 0;
}
