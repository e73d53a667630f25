/*
 * Builds the level files from their sources and writes them under the assets folder, and cuts the
 * scene layers' log down to what is not Info.
 */
#include "scene/build.h"

#include <iostream>
#include <memory>

#include "boardscene/LevelBuild.h"
#include "engine/log.h"

namespace levels_tool {

bool BuildLevelFiles(const std::vector<board::LevelSource>& levels, const std::filesystem::path& assetsDir,
                     std::vector<std::string>& problems, std::size_t& changed) {
  board::BuiltLevels built;
  if (!board::BuildLevels(levels, built, problems, assetsDir)) return false;
  // Counted before the write, because afterwards the files on disk would match the build. A failed
  // build returns earlier and leaves `changed` as the caller set it.
  changed = board::StaleFiles(built, assetsDir).size();
  return board::WriteBuiltLevels(built, assetsDir, problems);
}

board::BuiltFilesCheck BuiltFilesCheck() { return board::CheckBuiltFiles; }

void RouteSceneLog() {
  // Earlier sinks go first, or they would still receive the Info lines that WarnSink drops.
  engine::Log::ClearSinks();
  struct WarnSink : engine::LogSink {
    void Write(const engine::LogLine& l) override {
      if (l.level != engine::LogLevel::Info) std::cerr << engine::LogLevelName(l.level) << ": " << l.text << "\n";
    }
  };
  engine::Log::AddSink(std::make_shared<WarnSink>());
}

}  // namespace levels_tool
