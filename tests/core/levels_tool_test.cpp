// The level tool's commands as a designer runs them, on the shipped maps and on a broken one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/run_game.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a scratch folder named after the process id, so test programs running at the same
// time do not share files.
class LevelsTool : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hexodus_levels_tool_" + std::to_string(::getpid()));
    // A killed run never reaches TearDown and process ids come round again, so leftovers are
    // removed before the folder is made.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  testsupport::Outcome Run(std::vector<std::string> args) {
    testsupport::Launch l;
    l.program = testsupport::kLevelsTool;
    l.args = std::move(args);
    return testsupport::RunGame(l, 300);
  }
  fs::path dir;
};

// Big-endian 32-bit number of a PNG header field.
uint32_t Be32(const std::string& s, size_t at) {
  // Each byte passes through uint8_t because char may be signed: 0x80 or more would otherwise
  // widen to a negative number and spoil the upper bits. 540 is stored as 0, 0, 2, 28, and 2 * 256
  // + 28 = 540.
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint32_t(uint8_t(s[at + 3]));
}

TEST_F(LevelsTool, PreviewDrawsAShippedMapAsThePortraitGameScreen) {
  const fs::path out = dir / "map12.png";
  auto o = Run({"--assets", (fs::path(HEXODUS_SOURCE_DIR) / "assets").string(), "preview", "12", out.string()});
  ASSERT_TRUE(o.exited && o.code == 0) << o.Describe() << "\n" << o.out << o.err;
  EXPECT_NE(o.out.find("map 12 drawn into"), std::string::npos) << o.out;
  std::ifstream in(out, std::ios::binary);
  std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The height field ends at byte 23, so a shorter file must stop the test before Be32 reads past
  // the end.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // Width and height follow the 8-byte signature and the 8 bytes of chunk length and type.
  EXPECT_EQ(Be32(png, 16), 540u);
  EXPECT_EQ(Be32(png, 20), 960u);
  // A drawn board, not an empty screen: such a picture compresses to far less.
  EXPECT_GT(png.size(), 20000u);
}

TEST_F(LevelsTool, CheckRefusesAMapWithTilesAndNoCharacters) {
  fs::create_directories(dir / "levels");
  fs::create_directories(dir / "assets");
  std::ofstream(dir / "levels" / "01.txt") << "budget 2\ntile 0 0\ntile 0 1\n";
  auto o = Run({"--levels", (dir / "levels").string(), "--assets", (dir / "assets").string(), "check"});
  // A crash also yields no success, so the tool must have exited by itself with a non-zero code.
  EXPECT_TRUE(o.exited && o.code != 0) << o.Describe();
  EXPECT_NE((o.out + o.err).find("01.txt: char: a map needs at least one character; with none it never ends"),
            std::string::npos)
      << o.out << o.err;
}

}  // namespace
