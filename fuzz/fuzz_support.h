// Helpers shared by the fuzz entry points (fuzz/*_fuzz.h). Each entry point is used by its
// libFuzzer target and by the corpus replay test, so everything here must also work in an
// ordinary, unsanitized build.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "engine/engine.h"
#include "engine/prefs.h"

namespace fuzz {

inline std::string_view Text(const uint8_t* data, size_t size) {
  return size ? std::string_view(reinterpret_cast<const char*>(data), size) : std::string_view();
}

// A promise a reader makes about its own output (a written file reads back the same). A broken
// one aborts, so libFuzzer keeps the input and the replay test fails loudly.
[[noreturn]] inline void Broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "fuzz: broken promise: %s (%s:%d)\n", what, file, line);
  std::fflush(stderr);
  std::abort();
}

// A folder of this process's own for files a reader must find on disk; removed at exit.
inline const std::filesystem::path& ScratchDir() {
  struct Dir {
    std::filesystem::path path;
    Dir() {
      path = std::filesystem::temp_directory_path() / ("hexodus-fuzz-" + std::to_string(::getpid()));
      std::filesystem::create_directories(path);
    }
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static Dir dir;
  return dir.path;
}

// Writes `text` to `file` whole (the folder is made first). False when the disk refuses.
inline bool WriteScratchFile(const std::filesystem::path& file, std::string_view text) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  bool ok = text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// A fresh game world for one input, made and torn down the way the game host does it: every
// class-wide slot emptied, a new current engine with a fixed clock and seed and an in-memory
// preference store. One input can then never change what the next one sees.
class FreshWorld {
 public:
  FreshWorld() {
    engine::ResetRegistry::ResetAll();
    engine_ = std::make_unique<engine::Engine>();
    engine_->MakeCurrent();
    engine_->SetClock(std::make_shared<engine::FixedWallClock>(1717200000, 0));  // 2024-06-01
    engine_->Seed(1);
    engine::Prefs::Install(std::make_shared<engine::MemoryPreferenceStore>());
  }
  ~FreshWorld() {
    engine_->MakeCurrent();
    engine::ResetRegistry::ResetAll();
    engine_.reset();
  }
  FreshWorld(const FreshWorld&) = delete;
  FreshWorld& operator=(const FreshWorld&) = delete;

  engine::Engine& engine() { return *engine_; }

 private:
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace fuzz

#define FUZZ_CHECK(cond)                                      \
  do {                                                        \
    if (!(cond)) ::fuzz::Broken(#cond, __FILE__, __LINE__);   \
  } while (0)
