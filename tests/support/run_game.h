// Runs the built `hexodus` executable through the shell, for the tests of its command line.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

inline const std::string& GameBinary() {
  static const std::string bin = std::string(HEXODUS_BIN_DIR) + "/src/app/hexodus";
  return bin;
}

// Exit code of `env 'hexodus' args` (-1 when it did not exit), its output dropped and its
// error output, kept in `errFile`, returned in `err`. Every argument is the test's own, quoted.
inline int RunGame(const std::string& args, const std::string& env, const std::filesystem::path& errFile,
                   std::string& err) {
  std::string cmd = env + " '" + GameBinary() + "' " + args + " > /dev/null 2> '" + errFile.string() + "'";
  int rc = std::system(cmd.c_str());
  std::ifstream f(errFile);
  std::stringstream s;
  s << f.rdbuf();
  err = s.str();
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace testsupport
