// Files the user asks for (--state-out, --screenshot, --log-file, --write-log) go where the path
// leads without harming what is there, and a write that fails is never reported as success.
// Device nodes are made with mknod and the small file system is a tmpfs mounted for the test,
// both as root; where that is not allowed the cases are skipped with a message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fmt/format.h>

#include <future>
#include <nlohmann/json.hpp>

#include "engine/fixtures/temp_dir.h"
#include "support/run_game.h"

namespace fs = std::filesystem;
using namespace testsupport;
using namespace hardening;
using testing_support::ReadAll;
using testing_support::TempDir;

namespace {

Launch Short(const fs::path& data, std::vector<std::string> more) {
  more.insert(more.begin(), {"--frames", "5"});
  return Headless(data, more);
}

bool IsSnapshot(const std::string& text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  return j.is_object() && j.contains("state");
}

// A character device like /dev/null (1, 3) or /dev/full (1, 7) of our own; false where the
// system does not let us make one.
bool MakeDevice(const fs::path& p, unsigned minor) {
  return ::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) == 0;
}

// A tmpfs of `kib` KiB at `at`, unmounted at scope end; `ok` false where mounting is not allowed.
struct SmallDisk {
  SmallDisk(const fs::path& at, int kib) : path(at) {
    fs::create_directories(at);
    ok = ::mount("tmpfs", at.c_str(), "tmpfs", 0, fmt::format("size={}k", kib).c_str()) == 0;
  }
  ~SmallDisk() {
    if (ok) ::umount2(path.c_str(), MNT_DETACH);
  }
  // Writes a file until the disk is full.
  void Fill() {
    std::FILE* f = std::fopen((path / "filler").c_str(), "wb");
    std::string block(4096, 'x');
    while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    if (f) std::fclose(f);
  }
  fs::path path;
  bool ok = false;
};

}  // namespace

TEST(OutputFiles, TheSnapshotGoesWhereThePathLeads) {
  TempDir tmp;
  fs::path data = tmp / "data";
  {
    SCOPED_TRACE("a regular file is replaced whole and keeps its permissions");
    fs::path f = tmp.Write("old.json", std::string(100000, 'o'));
    fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
    Outcome o = RunGame(Short(data, {"--state-out", f.string()}));
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_TRUE(IsSnapshot(ReadAll(f)));
    EXPECT_EQ(fs::status(f).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }
  {
    SCOPED_TRACE("a symbolic link, and one that points at nothing yet");
    for (const char* target : {"target.json", "new.json"}) {
      if (std::string(target) == "target.json") tmp.Write(target, "old");
      fs::path link = tmp / (std::string("link-to-") + target);
      fs::create_symlink(target, link);  // relative: resolved beside the link
      Outcome o = RunGame(Short(data, {"--state-out", link.string()}));
      EXPECT_EQ(o.code, 0) << o.err;
      EXPECT_TRUE(fs::is_symlink(link)) << link;
      EXPECT_TRUE(IsSnapshot(ReadAll(tmp / target))) << target;
    }
  }
  {
    SCOPED_TRACE("a FIFO is written, not replaced");
    fs::path fifo = tmp / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto reader = std::async(std::launch::async, [&] { return ReadAll(fifo); });
    Outcome o = RunGame(Short(data, {"--state-out", fifo.string()}), 60);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_TRUE(IsSnapshot(reader.get()));
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
  {
    SCOPED_TRACE("a folder is refused and left alone");
    fs::path dir = tmp / "folder";
    tmp.Write("folder/keep", "k");
    Outcome o = RunGame(Short(data, {"--state-out", dir.string()}));
    EXPECT_EQ(o.code, 3);
    EXPECT_NE(o.err.find("hexodus: cannot write " + dir.string() + ": it is a folder"), std::string::npos) << o.err;
    EXPECT_EQ(ReadAll(dir / "keep"), "k");
  }
  {
    SCOPED_TRACE("a device is written in place");
    fs::path dev = tmp / "null";
    if (!MakeDevice(dev, 3)) {
      GTEST_SKIP() << "cannot make a device node here (mknod: " << std::strerror(errno) << ")";
    }
    Outcome o = RunGame(Short(data, {"--state-out", dev.string()}));
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_TRUE(fs::is_character_file(dev));
  }
}

// Each output, on a device that is always full and on a small disk that has filled: the run
// exits non-zero naming the file and the reason, and no cut file is left where a whole one was
// asked for.
TEST(OutputFiles, AnOutputThatCannotBeWrittenFailsTheRun) {
  TempDir tmp;
  fs::path data = tmp / "data";
  fs::path full = tmp / "full";
  SmallDisk disk(tmp / "disk", 64);
  if (!MakeDevice(full, 7) || !disk.ok)
    GTEST_SKIP() << "needs a device node and a tmpfs of our own (root): " << std::strerror(errno);
  disk.Fill();
  struct Case {
    const char* option;
    const char* says;
  };
  const std::vector<Case> cases{
      {"--state-out", "hexodus: cannot write {}: No space left on device"},
      {"--screenshot", "hexodus: cannot write {}: No space left on device"},
      {"--log-file", "hexodus: cannot write the log file {}: No space left on device"},
      {"--write-log", "hexodus: cannot write the log of writes {}: No space left on device"},
  };
  for (auto& c : cases) {
    for (const fs::path& to : {full, disk.path / "out"}) {
      SCOPED_TRACE(fmt::format("{} {}", c.option, to.string()));
      Outcome o = RunGame(Short(data, {c.option, to.string()}));
      ASSERT_TRUE(o.exited) << o.Describe();
      EXPECT_EQ(o.code, 3) << o.err;
      EXPECT_NE(o.err.find(fmt::format(fmt::runtime(c.says), to.string())), std::string::npos) << o.err;
      if (to != full && (std::string(c.option) == "--state-out" || std::string(c.option) == "--screenshot")) {
        EXPECT_FALSE(fs::exists(to)) << "a cut file was left";
      }
      std::error_code ec;
      fs::remove(disk.path / "out", ec);
    }
  }
}

// A data folder on a disk with no room left says so at start-up, not "not writable".
TEST(OutputFiles, AFullDiskAtStartUpIsCalledFull) {
  TempDir tmp;
  SmallDisk disk(tmp / "disk", 64);
  if (!disk.ok) GTEST_SKIP() << "needs a tmpfs of our own (root): " << std::strerror(errno);
  disk.Fill();
  Outcome o = RunGame(Short(disk.path, {}));
  ASSERT_TRUE(o.exited) << o.Describe();
  EXPECT_EQ(o.code, 3);
  EXPECT_NE(o.err.find("hexodus: the data folder " + disk.path.string() + " is full: No space left on device"),
            std::string::npos)
      << o.err;
}
