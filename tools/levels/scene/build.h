// The level tool's work on scene objects: the level templates and the level-data file built
// from the sources, and the log of the scene layers.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "board/LevelCheck.h"
#include "board/LevelSource.h"

namespace levels_tool {

// Builds the templates and the level-data file from `levels` and writes them under `assetsDir`.
// False with the problems; `changed` counts the files that differed.
bool BuildLevelFiles(const std::vector<board::LevelSource>& levels, const std::filesystem::path& assetsDir,
                     std::vector<std::string>& problems, std::size_t& changed);
// What `check` uses to compare the files under the assets folder with a fresh build.
board::BuiltFilesCheck BuiltFilesCheck();
// The tool's own report goes to stdout; the scene layers' log lines only matter when they warn,
// and then go to stderr.
void RouteSceneLog();

}  // namespace levels_tool
