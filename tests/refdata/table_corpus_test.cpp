// Replays the table fuzzer's corpus: malformed tables must log and go on, never crash.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../fuzz/table_fuzz.h"
#include "refdata_fixture.h"
#include "support/fault_watch.h"

namespace {

using TableCorpus = RefdataTest;

TEST_F(TableCorpus, EveryCorpusFileParsesAndLoads) {
  testsupport::ExpectErrorLines();  // damaged input on purpose
  const auto dir = std::filesystem::path(HEXODUS_SOURCE_DIR) / "fuzz/table_corpus";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    SCOPED_TRACE(entry.path().filename().string());
    RunTableFuzzInput(ss.str());
    EXPECT_EQ(RefBase::lineValue, nullptr);
    ++files;
  }
  EXPECT_GT(files, 0);
  // The shipped tables are inputs too.
  for (const char* t : {"shop", "sign", "task", "language"}) {
    std::ifstream in(std::filesystem::path(HEXODUS_SOURCE_DIR) / "assets/Resources/refdata" / (std::string(t) + ".txt"),
                     std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    RunTableFuzzInput(ss.str());
  }
}

}  // namespace
