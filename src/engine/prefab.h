// Helpers of the prefab loader (engine/registry.h) that scenes and resources share.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/registry.h"

namespace engine {

// Parses `text`; on failure logs "<source>: malformed JSON at byte N: ..." and returns false.
bool ParseJsonLogged(const std::string& text, const std::string& source, nlohmann::json& out);
// The same without a word to the log (safe on any thread): false for text ParseJsonLogged refuses.
bool ParseJsonQuiet(const std::string& text, nlohmann::json& out);

// A copy of a template hierarchy that is itself a template (outside every scene): components
// cloned, references inside the hierarchy re-pointed (OnCloned), no lifecycle callbacks. Keeps
// the names as they are, unlike Instantiate.
std::shared_ptr<GameObject> CloneTemplate(const GameObject& tmpl);

// Builds the root objects of a scene file's "objects" array as templates. Object references in
// it are slash paths whose first part names one of these roots. On an error (logged) the result
// is empty and `ok` false; an empty array gives an empty result with `ok` true.
std::vector<std::shared_ptr<GameObject>> BuildObjectList(const nlohmann::json& objects, const std::string& source,
                                                         const PrefabLoader::NestedLoader& loadNested, bool& ok);

}  // namespace engine
