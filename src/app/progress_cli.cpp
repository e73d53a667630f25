/*
 * Moves progress between the preference store and a file without starting the game. Both
 * directions settle the data folder through StoreFolder and open prefs.db in it. Import reads and
 * checks its file and gets a "y" before it opens the store, so a bad file or a refusal leaves the
 * store untouched.
 */
#include "app/progress_cli.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "core/GameHost.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "progression/ProgressTransfer.h"

namespace fs = std::filesystem;

namespace {
// Anything longer is no progress file of ours; it is not read whole.
constexpr std::streamsize kMaxFile = 64 * 1024;

bool StoreFolder(const std::string& dataDir, fs::path& dir) {
  if (!dataDir.empty()) engine::Paths::SetDataDir(dataDir);
  std::string why;
  if (engine::Paths::DataDir(dir, &why)) return true;
  std::fprintf(stderr, "hexodus: cannot use the data folder %s: %s\n", dir.string().c_str(), why.c_str());
  return false;
}

int Export(const std::string& file, const std::string& dataDir) {
  fs::path dir;
  if (!StoreFolder(dataDir, dir)) return ExitCode::DataDir;
  std::string text;
  {
    // The scope closes the store before any file is written.
    engine::SqlitePreferenceStore store((dir / "prefs.db").string());
    text = ProgressTransfer::FileText(ProgressTransfer::Collect(store));
  }
  // Whole or not at all: a temporary file, then a rename.
  fs::path tmp = fs::path(file);
  // The name is built beside the target, so the rename stays on one file system; the process id
  // keeps two exports apart.
  tmp += fmt::format(".tmp-{}", ::getpid());
  bool ok = false;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    // Flushing here lets a full disk show up before the rename replaces an existing file.
    ok = out && (out << text) && out.flush();
  }
  std::error_code ec;
  if (ok) fs::rename(tmp, file, ec);
  if (!ok || ec) {
    fs::remove(tmp, ec);
    std::fprintf(stderr, "hexodus: --export-progress: cannot write %s\n", file.c_str());
    return ExitCode::DataDir;
  }
  // Prints what follows the first line. Without a newline, npos + 1 wraps to 0 and the whole text
  // is printed.
  std::printf("Progress written to %s. Code to copy:\n%s", file.c_str(), text.substr(text.find('\n') + 1).c_str());
  return ExitCode::Ok;
}

int Import(const std::string& file, const std::string& dataDir, std::FILE* answers) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "hexodus: --import-progress %s: cannot read the file. Nothing was changed.\n", file.c_str());
    return ExitCode::Usage;
  }
  // One byte over the limit is enough to tell: 65536 bytes go on to the parser, 65537 are refused.
  std::string text(size_t(kMaxFile) + 1, '\0');
  in.read(text.data(), kMaxFile + 1);
  text.resize(size_t(in.gcount()));
  auto reading = text.size() > size_t(kMaxFile) ? ProgressTransfer::Reading{false, "This is not a Hexodus progress code.", {}, {}}
                                                : ProgressTransfer::Read(text);
  if (!reading.ok) {
    std::fprintf(stderr, "hexodus: --import-progress %s: %s Nothing was changed.\n", file.c_str(), reading.error.c_str());
    return ExitCode::Usage;
  }
  fs::path dir;
  if (!StoreFolder(dataDir, dir)) return ExitCode::DataDir;
  std::printf("This progress would replace the progress in %s:\n", dir.string().c_str());
  for (auto& line : reading.summary) std::printf("  %s\n", line.English().c_str());
  std::printf("Replace it? [y/N] ");
  std::fflush(stdout);
  char answer[16] = {};
  // End of input counts as a no. Only the first character matters, so "yes" is accepted and " y"
  // is not.
  if (!answers || !std::fgets(answer, sizeof answer, answers) || (answer[0] != 'y' && answer[0] != 'Y')) {
    std::printf("\nNothing was changed.\n");
    return 1;
  }
  engine::SqlitePreferenceStore store((dir / "prefs.db").string());
  if (!store.healthy() || !ProgressTransfer::Import(store, reading.progress)) {
    std::fprintf(stderr, "hexodus: --import-progress: the store in %s refused the progress. Nothing was changed.\n",
                 dir.string().c_str());
    return ExitCode::DataDir;
  }
  store.Save();
  std::printf("Progress imported.\n");
  return ExitCode::Ok;
}
}  // namespace

int RunProgressOptions(const ProgressOptions& options, const std::string& dataDir, std::FILE* answers) {
  if (!options.exportFile.empty()) {
    int rc = Export(options.exportFile, dataDir);
    // With both options the export runs first, and its failure stops the import, so progress is
    // not replaced without the requested copy.
    if (rc != ExitCode::Ok || options.importFile.empty()) return rc;
  }
  return Import(options.importFile, dataDir, answers);
}
