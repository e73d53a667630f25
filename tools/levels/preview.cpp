#include "preview.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "board/LevelSource.h"

extern char** environ;

namespace levels_tool {

namespace {

namespace fs = std::filesystem;

// The game executable: the one this build made, else one beside this tool, else `hexodus` on PATH.
std::string GameExecutable() {
#ifdef HEXODUS_GAME_EXE
  if (fs::exists(HEXODUS_GAME_EXE)) return HEXODUS_GAME_EXE;
#endif
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && fs::exists(self.parent_path() / "hexodus")) return (self.parent_path() / "hexodus").string();
  return "hexodus";
}

}  // namespace

// The game itself draws the picture: it boots on map `number` with a fresh, throw-away data
// folder, runs 1.5 s (the level's show is over) and writes its last frame. So the preview is
// exactly what a player sees, and this tool needs no scene graph or renderer of its own.
bool RenderPreview(const std::string& assetsDir, int number, const std::string& pngPath, std::string& error) {
  const std::string tmpl = "Prefab/Level/" + board::TemplateName(number);
  if (!fs::exists(fs::path(assetsDir) / "Resources" / (tmpl + ".json"))) {
    error = tmpl + ": no such level template under " + assetsDir + "; run `hexodus-levels build`";
    return false;
  }
  std::string dataTemplate = (fs::temp_directory_path() / "hexodus-preview-XXXXXX").string();
  if (!::mkdtemp(dataTemplate.data())) {
    error = "cannot make a temporary data folder";
    return false;
  }
  const fs::path data = dataTemplate;
  const fs::path errFile = data / "stderr.txt";
  const std::string game = GameExecutable();
  const std::string level = std::to_string(number);
  std::vector<std::string> args{game,
                                "--headless",
                                "--mute",
                                "--seed",
                                "1",
                                "--data-dir",
                                (data / "data").string(),
                                "--pref",
                                "LEVEL_ID_TOTAL=" + level,
                                "--pref",
                                "LEVEL_ID_MAP=" + level,
                                "--seconds",
                                "1.5",
                                "--screenshot",
                                pngPath};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The game reads its assets from $HEXODUS_ASSETS; the rest of the environment is passed on.
  std::vector<std::string> envStore{"HEXODUS_ASSETS=" + fs::absolute(assetsDir).string()};
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("HEXODUS_ASSETS=", 0) != 0) envStore.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, game.c_str(), &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  int status = 0;
  bool ok = false;
  if (spawned != 0) {
    error = "cannot run the game (" + game + "), which draws the preview: build the hexodus target";
  } else if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    ok = true;
  } else {
    std::string why;
    board::ReadWholeFile(errFile, why);
    // The game's own last complaint says most ("hexodus: ..." or an error line).
    std::string last;
    std::istringstream lines(why);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("hexodus:", 0) == 0 || line.rfind("[E]", 0) == 0) last = line;
    error = "the game could not draw map " + level + (last.empty() ? std::string() : ": " + last);
  }
  std::error_code ec;
  fs::remove_all(data, ec);
  return ok;
}

}  // namespace levels_tool
