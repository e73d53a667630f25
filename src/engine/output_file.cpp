#include "engine/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

namespace engine {

namespace fs = std::filesystem;

namespace {
// Every byte, or false with errno's value in `err`.
bool WriteAll(int fd, std::string_view data, int& err) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      return false;
    }
    data.remove_prefix(size_t(n));
  }
  return true;
}

bool WriteAndClose(int fd, std::string_view data, int& err) {
  bool ok = WriteAll(fd, data, err);
  // Some file systems report a failed write only when the file is closed.
  if (::close(fd) != 0 && ok) {
    err = errno;
    ok = false;
  }
  return ok;
}
}  // namespace

std::string CannotWrite(const std::string& path, int err) {
  return fmt::format("cannot write {}: {}", path, std::strerror(err));
}

bool WriteOutputFile(const std::string& path, std::string_view data, std::string* why) {
  auto fail = [&](int err) {
    if (why) *why = CannotWrite(path, err);
    return false;
  };
  if (path.empty()) return fail(ENOENT);
  // A link is followed to the file it names, so the link itself stays; a dangling one names
  // the file to make.
  fs::path target(path);
  std::error_code ec;
  int hops = 0;
  for (; hops < 40 && fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
    fs::path to = fs::read_symlink(target, ec);
    if (ec) return fail(ec.value());
    target = to.is_absolute() ? to : target.parent_path() / to;
  }
  if (hops == 40) return fail(ELOOP);

  struct stat st {};
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return fail(errno);
  if (exists && S_ISDIR(st.st_mode)) {
    if (why) *why = fmt::format("cannot write {}: it is a folder", path);
    return false;
  }
  int err = 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a FIFO is the destination itself: write into it, never put a file in its place.
    int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(errno);
    return WriteAndClose(fd, data, err) || fail(err);
  }

  fs::path tmp = target;
  tmp += fmt::format(".tmp-{}", ::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return fail(errno);
  if (exists) ::fchmod(fd, st.st_mode & 07777);  // a file being replaced keeps its permissions
  if (!WriteAndClose(fd, data, err) || ::rename(tmp.c_str(), target.c_str()) != 0) {
    if (err == 0) err = errno;
    ::unlink(tmp.c_str());
    return fail(err);
  }
  return true;
}

}  // namespace engine
