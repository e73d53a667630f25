// Replays every committed fuzz corpus through the same entry points the libFuzzer targets use,
// so the seeds and every input a fuzz run found and a fix made harmless stay harmless in the
// ordinary build (and under the sanitizers of the asan preset).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../fuzz/leveldata_fuzz.h"
#include "../../fuzz/levelsource_fuzz.h"
#include "../../fuzz/picture_fuzz.h"
#include "../../fuzz/prefab_fuzz.h"
#include "../../fuzz/progress_fuzz.h"
#include "../../fuzz/savelist_fuzz.h"
#include "../../fuzz/scene_fuzz.h"
#include "../../fuzz/script_fuzz.h"
#include "../../fuzz/settings_fuzz.h"
#include "../../fuzz/table_fuzz.h"
#include "engine/log.h"
#include "support/fault_watch.h"

namespace {

namespace fs = std::filesystem;

struct Corpus {
  const char* name;
  int (*entry)(const uint8_t*, size_t);
};

const Corpus kCorpora[] = {
    {"table", FuzzTable},         {"leveldata", FuzzLevelData}, {"levelsource", FuzzLevelSource},
    {"prefab", FuzzPrefab},       {"scene", FuzzScene},         {"settings", FuzzSettings},
    {"savelist", FuzzSaveList},   {"script", FuzzScript},       {"picture", FuzzPicture},
    {"progress", FuzzProgress},
};

std::vector<fs::path> CorpusFiles(const std::string& name) {
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(fs::path(HEXODUS_SOURCE_DIR) / "fuzz" / (name + "_corpus")))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CorpusReplay : public ::testing::TestWithParam<Corpus> {
 protected:
  void TearDown() override { fuzz::ScriptGame::Release(); }
  engine::ScopedLogCapture log_;
};

TEST_P(CorpusReplay, EveryInputGoesThroughItsReader) {
  testsupport::ExpectErrorLines();  // damaged input on purpose
  const auto files = CorpusFiles(GetParam().name);
  ASSERT_GE(files.size(), 5u) << "a corpus holds valid files and edge cases";
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string data = ReadAll(file);
    EXPECT_EQ(GetParam().entry(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay, ::testing::ValuesIn(kCorpora),
                         [](const ::testing::TestParamInfo<Corpus>& info) { return std::string(info.param.name); });

}  // namespace
