#include "engine/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "engine/engine.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
struct PathState {
  std::mutex mu;
  fs::path dataDirOverride;
};
PathState& state() {
  static PathState s;
  return s;
}
// A test harness booting a fresh game must not inherit a previous run's --data-dir.
AutoReset g_reset([] { Paths::SetDataDir({}); });

fs::path HomeDir() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  // No $HOME (some service environments): ask the password database.
  long n = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buf(size_t(n > 0 ? n : 16384), '\0');
  passwd pw{};
  passwd* res = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir) return res->pw_dir;
  return {};
}

fs::path Resolved(const fs::path& p) {
  std::error_code ec;
#ifdef __EMSCRIPTEN__
  // A page's file system holds the packed assets and the data folder and no symbolic links,
  // and following links there costs a call into JavaScript per path element, for every file
  // the game opens: the lexical form is exact there.
  fs::path r = fs::absolute(p, ec).lexically_normal();
#else
  fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
  if (ec) r = fs::absolute(p, ec).lexically_normal();
#endif
  if (!r.has_filename() && r.has_parent_path() && r != r.root_path()) r = r.parent_path();
  return r;
}
}  // namespace

void Paths::SetDataDir(const fs::path& dir) {
  std::lock_guard<std::mutex> g(state().mu);
  state().dataDirOverride = dir;
}

fs::path Paths::DataDirCandidate() {
  {
    std::lock_guard<std::mutex> g(state().mu);
    if (!state().dataDirOverride.empty()) return state().dataDirOverride;
  }
  // The XDG rules ignore a relative $XDG_DATA_HOME.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && fs::path(x).is_absolute())
    return fs::path(x) / "hexodus";
  fs::path home = HomeDir();
  if (home.empty()) return {};
  return home / ".local" / "share" / "hexodus";
}

bool Paths::DataDir(fs::path& out, std::string* error) {
  out = DataDirCandidate();
  if (out.empty()) {
    if (error) *error = "no data folder: neither $XDG_DATA_HOME nor a home folder is known";
    return false;
  }
  std::error_code ec;
  fs::create_directories(out, ec);
  if (!fs::is_directory(out, ec)) {
    if (error) *error = "cannot create the data folder " + out.string() + (ec ? ": " + ec.message() : "");
    return false;
  }
  return true;
}

bool Paths::JoinInside(const fs::path& base, const std::string& rel, fs::path& out) {
  out.clear();
  if (rel.empty() || rel.find('\0') != std::string::npos) return false;
  fs::path p(rel);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  fs::path n = p.lexically_normal();
  if (n.empty() || n == ".") return false;
  if (*n.begin() == "..") return false;
  out = base / n;
  return true;
}

bool Paths::IsInside(const fs::path& base, const fs::path& p) { return IsInsideResolved(Resolved(base), p); }

bool Paths::IsInsideResolved(const fs::path& resolvedBase, const fs::path& p) {
  fs::path rel = Resolved(p).lexically_relative(resolvedBase);
  return !rel.empty() && *rel.begin() != "..";
}

fs::path Paths::Resolve(const fs::path& p) { return Resolved(p); }

}  // namespace engine
