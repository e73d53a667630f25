// Runs the built `hexodus` executable as a separate process, for every test of the executable:
// its output is read through pipes while it runs (so a chatty debug build never blocks), it can
// be killed at any moment, and a run that hangs is killed after a deadline and reported as such.
// A missing executable fails the test, and so does a caught exception ("Exception in ...") in
// its output that the test did not declare (support/fault_watch.h).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fault_watch.h"

namespace testsupport {


// The game executable, as CMake built it for this build tree.
inline const std::string kGame = HEXODUS_GAME_EXE;
inline const std::filesystem::path kSourceAssets = std::filesystem::path(HEXODUS_SOURCE_DIR) / "assets";
inline const std::string& GameBinary() { return kGame; }
// The level tool, for the tests of its commands.
inline const std::string kLevelsTool = HEXODUS_LEVELS_EXE;

struct Launch {
  std::string program = kGame;    // the game unless a test runs another tool of the build
  std::vector<std::string> args;  // after the program name
  // Instead of `args`: the arguments as shell words in one string (each quoted by the test),
  // and a prefix for `env` such as "VAR=value" or "-u DISPLAY"; run through /bin/sh.
  std::string shellArgs, shellEnv;
  std::vector<std::string> env;   // NAME=VALUE, added to this process's environment
  // Largest file the game may write, in bytes: writes beyond it fail with EFBIG (a full disk
  // for every file it writes, its store included).
  std::optional<rlim_t> fileSizeLimit;
  // Runs as this user (and its group) instead: a test running as root sees read-only files as
  // a player does.
  std::optional<uid_t> user;
};

// The game offscreen on its own data folder with a fixed seed, then `more`.
inline Launch Headless(const std::filesystem::path& data, const std::vector<std::string>& more = {}) {
  Launch l;
  l.args = {"--headless", "--data-dir", data.string(), "--seed", "1"};
  l.args.insert(l.args.end(), more.begin(), more.end());
  return l;
}

struct Outcome {
  bool exited = false;  // false: ended by a signal (or still running when killed by us)
  int code = -1;        // exit code when exited
  int signal = 0;       // the signal that ended it otherwise
  bool timedOut = false;
  std::string out, err;

  // Ended by a signal nobody sent it on purpose.
  bool Crashed() const { return !exited && !killedByUs && !timedOut; }
  bool killedByUs = false;
  std::string Describe() const {
    if (timedOut) return "timed out";
    if (exited) return "exit " + std::to_string(code);
    return "signal " + std::to_string(signal) + (killedByUs ? " (ours)" : "");
  }
};

class GameProcess {
 public:
  explicit GameProcess(const Launch& l) { Start(l); }
  ~GameProcess() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      Finish(5.0);
    }
  }
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // What it has printed so far.
  const std::string& out() const { return outcome_.out; }

  // Reads output for `seconds` (or until the process ends); true while it still runs.
  bool RunFor(double seconds) {
    auto until = Clock::now() + Seconds(seconds);
    while (Clock::now() < until && Pump(until)) {
    }
    return !Reaped();
  }

  // Reads what output is there without waiting; true while the process still runs.
  bool Poll() {
    Pump(Clock::now());
    return !Reaped();
  }

  // Sends `sig` (a stop the game should answer, SIGINT or SIGTERM).
  void Signal(int sig) {
    if (pid_ > 0 && !Reaped()) ::kill(pid_, sig);
  }

  // SIGKILL now; the outcome then tells whether the game had already ended by itself.
  void Kill() {
    if (pid_ > 0 && !Reaped()) {
      ::kill(pid_, SIGKILL);
      killed_ = true;
    }
  }

  // Waits for the end (killing the process after `timeout` seconds) and drains its output.
  Outcome Finish(double timeout = 120.0) {
    auto until = Clock::now() + Seconds(timeout);
    while ((fds_[0] >= 0 || fds_[1] >= 0) && Clock::now() < until) Pump(until);
    if (!Reaped() && Clock::now() >= until) {
      outcome_.timedOut = true;
      ::kill(pid_, SIGKILL);
    }
    while (fds_[0] >= 0 || fds_[1] >= 0) Pump(Clock::now() + Seconds(5));
    if (!reaped_ && pid_ > 0) Reap(0);
    outcome_.killedByUs = killed_ && !outcome_.exited;
    // A callback that threw is a fault even when the game carried on.
    if (!checked_) {
      checked_ = true;
      for (auto& line : UndeclaredFaults(outcome_.out + outcome_.err)) ADD_FAILURE() << "the game logged: " << line;
    }
    return outcome_;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static Clock::duration Seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  }

  void Start(const Launch& l) {
    if (!std::filesystem::exists(l.program)) {
      ADD_FAILURE() << "the executable " << l.program << " is missing: build it first";
      reaped_ = true;
      return;
    }
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
      ::close(outPipe[0]);
      ::close(outPipe[1]);
      return;
    }
    std::vector<std::string> argStore{l.program};
    argStore.insert(argStore.end(), l.args.begin(), l.args.end());
    const bool shell = !l.shellArgs.empty() || !l.shellEnv.empty();
    if (shell) argStore = {"/bin/sh", "-c", "exec env " + l.shellEnv + " '" + l.program + "' " + l.shellArgs};
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = l.env;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(outPipe[1], 1);
      ::dup2(errPipe[1], 2);
      for (auto& e : envStore) ::putenv(e.data());
      if (l.fileSizeLimit) {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
        rlimit r{*l.fileSizeLimit, *l.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &r);
      }
      if (l.user && (::setgid(*l.user) != 0 || ::setuid(*l.user) != 0)) ::_exit(126);
      ::execv(shell ? "/bin/sh" : l.program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    fds_[0] = outPipe[0];
    fds_[1] = errPipe[0];
    if (pid_ < 0) {
      for (int& fd : fds_) ::close(fd), fd = -1;
      reaped_ = true;
    }
  }

  // One round of reading; false once both pipes are closed.
  bool Pump(Clock::time_point until) {
    if (fds_[0] < 0 && fds_[1] < 0) {
      // Output closed: only the exit is left to see.
      if (!Reaped()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return !Reaped();
    }
    pollfd p[2];
    int n = 0;
    for (int fd : fds_)
      if (fd >= 0) p[n++] = pollfd{fd, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    ::poll(p, nfds_t(n), int(std::clamp<long long>(left, 0, 50)));
    for (int i = 0; i < n; ++i) {
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      int which = p[i].fd == fds_[0] ? 0 : 1;
      char buf[65536];
      ssize_t got = ::read(p[i].fd, buf, sizeof buf);
      if (got > 0) {
        (which == 0 ? outcome_.out : outcome_.err).append(buf, size_t(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds_[which]);
        fds_[which] = -1;
      }
    }
    return true;
  }

  bool Reaped() {
    if (!reaped_ && pid_ > 0) Reap(WNOHANG);
    return reaped_;
  }

  void Reap(int flags) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, flags);
    if (r != pid_) return;
    reaped_ = true;
    if (WIFEXITED(status)) {
      outcome_.exited = true;
      outcome_.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      outcome_.signal = WTERMSIG(status);
    }
  }

  pid_t pid_ = -1;
  int fds_[2] = {-1, -1};
  bool reaped_ = false;
  bool killed_ = false;
  bool checked_ = false;
  Outcome outcome_;
};

inline Outcome RunGame(const Launch& l, double timeout = 120.0) {
  GameProcess p(l);
  return p.Finish(timeout);
}

// Runs several launches at once (at most `parallel` at a time); outcomes in launch order.
inline std::vector<Outcome> RunGames(const std::vector<Launch>& launches, int parallel = 4, double timeout = 120.0) {
  std::vector<Outcome> out(launches.size());
  for (size_t first = 0; first < launches.size(); first += size_t(parallel)) {
    std::vector<std::unique_ptr<GameProcess>> batch;
    for (size_t i = first; i < std::min(launches.size(), first + size_t(parallel)); ++i)
      batch.push_back(std::make_unique<GameProcess>(launches[i]));
    // Every member of the batch is read while the others run, so none blocks on a full pipe.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                        std::chrono::duration<double>(timeout));
    bool running = true;
    while (running && std::chrono::steady_clock::now() < until) {
      running = false;
      for (auto& p : batch) running = p->RunFor(0.005) || running;
    }
    for (size_t i = 0; i < batch.size(); ++i) out[first + i] = batch[i]->Finish(timeout);
  }
  return out;
}

// The warning and error lines of a run's stderr ("[W] ..." / "[E] ..."), and the game's own
// "hexodus: ..." lines.
inline std::vector<std::string> ProblemLines(const std::string& err) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < err.size()) {
    size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    std::string line = err.substr(at, end - at);
    if (line.rfind("[W]", 0) == 0 || line.rfind("[E]", 0) == 0 || line.rfind("hexodus:", 0) == 0)
      lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// What a sanitizer, the C++ runtime or an assertion says when the process is in trouble.
// (Caught exceptions fail the test on their own, see Finish.)
inline bool ReportsFault(const std::string& err) {
  for (const char* mark : {"Sanitizer", "runtime error:", "terminate called", "Assertion", "LeakSanitizer"})
    if (err.find(mark) != std::string::npos) return true;
  return false;
}


// One run with its arguments as shell words (see Launch::shellArgs).
inline Outcome RunGameShell(const std::string& args, const std::string& env = "", double timeout = 120.0) {
  Launch l;
  l.shellArgs = args.empty() ? " " : args;
  l.shellEnv = env;
  return RunGame(l, timeout);
}

// Exit code of one such run (-1 when it did not exit); its error output in `err`.
inline int RunGame(const std::string& args, const std::string& env, std::string& err) {
  Outcome o = RunGameShell(args, env);
  err = o.err;
  return o.exited ? o.code : -1;
}

}  // namespace testsupport
