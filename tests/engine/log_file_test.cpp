// The rotating log file keeps the newest lines in two files of about the given size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/log.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(RotatingLogFile, StartsANewFileAtTheLimitAndKeepsOneOlder) {
  fs::path dir = fs::temp_directory_path() / ("hexodus_logrot_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "game.log").string();
  {
    engine::RotatingFileSink sink(path, 100);
    ASSERT_TRUE(sink.ok());
    for (int i = 0; i < 10; ++i) sink.Write({engine::LogLevel::Info, "line " + std::to_string(i) + " ........"});
  }
  // Each line is 20 bytes and five fill a file: lines 0-4 moved to .1, 5-9 are current.
  std::string cur = ReadAll(path), old = ReadAll(path + ".1");
  EXPECT_EQ(old.substr(0, 20), "[I] line 0 ........\n");
  EXPECT_NE(old.find("line 4"), std::string::npos) << old;
  EXPECT_EQ(cur.substr(0, 20), "[I] line 5 ........\n");
  EXPECT_EQ(cur.size(), 100u);
  EXPECT_FALSE(fs::exists(path + ".2"));

  // A new run counts what the file holds already: its first line starts the next file, and the
  // oldest lines are gone.
  {
    engine::RotatingFileSink sink(path, 100);
    sink.Write({engine::LogLevel::Error, "again"});
  }
  EXPECT_EQ(ReadAll(path), "[E] again\n");
  EXPECT_EQ(ReadAll(path + ".1").substr(0, 20), "[I] line 5 ........\n");
  fs::remove_all(dir);
}

}  // namespace
