// Progress that moves to a new install: the code round-trips every carried value; anything but
// an intact code of this version is refused with a clear message and changes nothing; the CLI
// asks before it replaces anything and leaves the store file as it was on every refusal.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "core/LocalSave.h"
#include "engine/prefs.h"
#include "progression/ProgressTransfer.h"
#include "support/run_game.h"

namespace fs = std::filesystem;
using engine::MemoryPreferenceStore;

namespace {

// Builds the played install that both the round trip and the refused codes start from. BadInputs
// searches its code for "0=42", so changing the level total of 42 here breaks that search.
MemoryPreferenceStore Played() {
  MemoryPreferenceStore s;
  s.SetInt(SaveKeys::LEVEL_ID_TOTAL, 42);
  s.SetInt(SaveKeys::LEVEL_ID_MAP, 3);
  s.SetInt(SaveKeys::LEVEL_ID_TOTAL_PRE, 42);
  // A stored zero differs from a missing key: the comparison at the end of the round trip expects
  // this entry to arrive as 0, not to be dropped.
  s.SetInt("GameItem_Rotate", 0);
  s.SetInt("GameItem_Hint", 7);
  s.SetInt("LevelBestMoves1", 3);
  s.SetInt("LevelBestMoves40", 12);
  s.SetInt(SaveKeys::OPEN_MUSIC, 0);
  s.SetInt("PLAYER_AD_COUNT", 9);  // advertising state stays at home
  return s;
}

TEST(ProgressTransfer, TheCodeCarriesProgressAndSettingsButNotAdState) {
  // Names a setting by its key before Collect runs. The final comparison then requires the float
  // 0.25 to arrive along with the integers.
  ProgressTransfer::CarrySetting("MusicVolume");
  MemoryPreferenceStore from = Played();
  from.SetFloat("MusicVolume", 0.25f);
  auto reading = ProgressTransfer::Read(ProgressTransfer::FileText(ProgressTransfer::Collect(from)));
  ASSERT_TRUE(reading.ok) << reading.error;
  // Stops the test here if the summary is empty, because front() on an empty container is
  // undefined.
  ASSERT_FALSE(reading.summary.empty());
  EXPECT_EQ(reading.summary.front().key, "Level {0}");  // a key of the language table
  EXPECT_EQ(reading.summary.front().English(), "Level 42");

  // The target starts with values of its own, so the import has to remove what the code lacks as
  // well as write what it holds.
  MemoryPreferenceStore to;
  to.SetInt("GameItem_Clear", 5);         // not in the code: back to its default
  to.SetInt("LevelBestMoves2", 8);        // likewise
  to.SetInt("PLAYER_AD_COUNT", 1);        // untouched
  ASSERT_TRUE(ProgressTransfer::Import(to, reading.progress));
  // Whole maps are compared, so a leftover GameItem_Clear or LevelBestMoves2 fails the test just
  // as a lost value does. The advertising count is taken out of both copies first, since it is 9
  // in one store and must stay 1 in the other.
  auto expected = from.values();
  expected.erase("PLAYER_AD_COUNT");
  auto got = to.values();
  EXPECT_EQ(got["PLAYER_AD_COUNT"], MemoryPreferenceStore::Value(1));
  got.erase("PLAYER_AD_COUNT");
  EXPECT_EQ(got, expected);
}

// Codes that must be refused, with the start of the message the player sees.
struct Bad {
  const char* what;
  // A std::string rather than a C string, because the random case contains zero bytes that would
  // otherwise cut it short.
  std::string text;
  // Only the start of the message. The Read test wants it at position 0, while the CLI test
  // accepts it anywhere in stderr.
  const char* message;
};

std::vector<Bad> BadInputs() {
  MemoryPreferenceStore played = Played();
  const std::string good = ProgressTransfer::Code(ProgressTransfer::Collect(played));
  // Computes CRC-32 over the whole head, version prefix included, and appends it as a dot and
  // eight upper-case hex digits. With a matching checksum, the refusal must come from a later
  // check.
  auto signedCode = [](const std::string& head) {
    // A correct checksum over a body the game must still refuse.
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char ch : head) {
      c ^= ch;
      // One step per bit, lowest bit first: the value shifts right, and the reflected polynomial
      // is mixed in when the bit shifted out was 1.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return fmt::format("{}.{:08X}", head, c ^ 0xFFFFFFFFu);
  };
  std::string edited = good;
  // The length and form stay the same and the old checksum is kept, so the mismatch is what gives
  // the edit away. If "0=42" were absent, replace would throw instead of leaving a good code among
  // the bad ones.
  edited.replace(edited.find("0=42"), 4, "0=99");
  std::string random;
  // Repeatable noise: 7919 is odd, so the first 256 steps pass through all byte values, zero and
  // line feed included. The sequence starts with 13, then 252.
  for (int i = 0; i < 300; ++i) random += char((i * 7919 + 13) % 256);
  // The four hand-signed heads differ from an acceptable one in a single respect: version HX2,
  // value 0 for id 0, the id 77, or id 0 given as both 4 and 5. The last three share one message.
  return {
      {"truncated", good.substr(0, good.size() - 5), "This progress code is damaged"},
      {"edited", edited, "This progress code is damaged"},
      {"foreign", "{\"level\": 42, \"coins\": 9000}\n", "This is not a Hexodus progress code."},
      {"future version", signedCode("HX2.0=42"), "This progress comes from a newer version"},
      {"random", random, "This is not a Hexodus progress code."},
      {"empty", "", "This is not a Hexodus progress code."},
      {"value out of range", signedCode("HX1.0=0"), "This progress code holds a value"},
      {"unknown id", signedCode("HX1.77=1"), "This progress code holds a value"},
      {"key twice", signedCode("HX1.0=4,0=5"), "This progress code holds a value"},
  };
}

TEST(ProgressTransfer, DamagedForeignOrFutureCodesAreRefused) {
  for (const Bad& b : BadInputs()) {
    auto r = ProgressTransfer::Read(b.text);
    EXPECT_FALSE(r.ok) << b.what;
    // rfind with start position 0 can match only at the very beginning, so this is a starts-with
    // check that yields 0 or npos.
    EXPECT_EQ(r.error.rfind(b.message, 0), 0u) << b.what << ": " << r.error;
    // A refused reading must not hand over the values it had parsed before it met the fault.
    EXPECT_TRUE(r.progress.values.empty()) << b.what;
  }
}

// Reads the file unchanged in binary mode. A file that cannot be opened gives an empty string, not
// an error.
std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ProgressTransferCli, ExportThenImportAsksAndRefusalsLeaveTheStoreFileAsItWas) {
  fs::path dir = fs::temp_directory_path() / fmt::format("hexodus_transfer_{}", ::getpid());
  // A failed ASSERT returns before the cleanup at the end, so a directory left by an earlier
  // process with the same id may still exist.
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string err;
  // A played store on one install, exported.
  ASSERT_EQ(testsupport::RunGame(fmt::format("--headless --frames 5 --data-dir '{}' --pref LEVEL_ID_TOTAL=42 "
                                             "--pref LEVEL_ID_MAP=3 --pref GameItem_Hint=7",
                                             (dir / "a").string()),
                                 "", err),
            0)
      << err;
  ASSERT_EQ(testsupport::RunGame(fmt::format("--export-progress '{}' --data-dir '{}'", (dir / "p.txt").string(),
                                             (dir / "a").string()),
                                 "", err),
            0)
      << err;
  // Another install that has played a little.
  ASSERT_EQ(testsupport::RunGame(fmt::format("--headless --frames 5 --data-dir '{}'", (dir / "b").string()), "", err),
            0)
      << err;
  const fs::path store = dir / "b" / "prefs.db";
  const std::string before = Bytes(store);
  // Without this check a missing store file would read as empty both times, and the comparisons
  // below would pass without proving anything.
  ASSERT_FALSE(before.empty());
  // Runs the real binary through the shell with the answer piped to its stdin, puts its stderr
  // into err and returns the exit code. The codes expected below are 0 for imported, 1 for
  // declined and 2 for refused.
  auto importWith = [&](const fs::path& file, const char* answer) {
    std::string cmd = fmt::format("echo {} | '{}' --import-progress '{}' --data-dir '{}' > /dev/null 2> '{}'", answer,
                                  testsupport::GameBinary(), file.string(), (dir / "b").string(),
                                  (dir / "err.txt").string());
    int rc = std::system(cmd.c_str());
    err = Bytes(dir / "err.txt");
    // system() returns a wait status, not the exit code itself. An abnormal end becomes -1, which
    // matches none of the expected codes.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  };
  // The answer is always "y", so an unchanged store comes from the refusal and not from the player
  // declining.
  for (const Bad& b : BadInputs()) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // game opens it. Because of the title line, even the "empty" case is a file with text in it.
    std::ofstream(dir / "bad.txt", std::ios::binary | std::ios::trunc) << "Hexodus progress\n" << b.text;
    EXPECT_EQ(importWith(dir / "bad.txt", "y"), 2) << b.what;
    EXPECT_NE(err.find(b.message), std::string::npos) << b.what << ": " << err;
    EXPECT_EQ(Bytes(store), before) << b.what;
  }
  EXPECT_EQ(importWith(dir / "missing.txt", "y"), 2);
  EXPECT_EQ(importWith(dir / "p.txt", "n"), 1);  // declined
  EXPECT_EQ(Bytes(store), before);

  EXPECT_EQ(importWith(dir / "p.txt", "y"), 0) << err;
  ASSERT_EQ(testsupport::RunGame(fmt::format("--headless --frames 5 --data-dir '{}' --state-out '{}'",
                                             (dir / "b").string(), (dir / "s.json").string()),
                                 "", err),
            0)
      << err;
  // Install b was never given these numbers on its command line; 42, 3 and 7 were set in install a
  // and have to come through the exported file.
  auto s = nlohmann::json::parse(Bytes(dir / "s.json"));
  EXPECT_EQ(s["level_total"], 42);
  EXPECT_EQ(s["level_map"], 3);
  EXPECT_EQ(s["hint"]["stock"], 7);
  fs::remove_all(dir);
}

}  // namespace
