#include "engine/bridge.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstring>
#include <mutex>

#include "engine/engine.h"
#include "engine/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

extern char** environ;

namespace engine {

NativeBridge& NativeBridge::Current() { return Engine::Current().Get<BridgeService>().bridge(); }

void BridgeService::Set(std::shared_ptr<NativeBridge> b) {
  if (!b) {
    Log::Warning("NativeBridge: null bridge refused, keeping the current one");
    return;
  }
  bridge_ = std::move(b);
}

// ---------------------------------------------------------------- crash hook

namespace {
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS};

// Process-wide, as signal handlers are.
std::mutex g_crashMutex;
NativeBridge::CrashHandler g_crashHandler;  // guarded by g_crashMutex outside the signal path
std::atomic<bool> g_hookInstalled{false};
std::atomic<bool> g_crashFired{false};
struct sigaction g_previous[sizeof kCrashSignals / sizeof kCrashSignals[0]];
const DesktopBridge* g_handlerOwner = nullptr;

void OnFatalSignal(int sig) {
  // Only async-signal-safe work here: the fault may have struck with the allocator's or the
  // log's lock held, and anything that takes them (the game's crash handler, SQLite, the log)
  // would hang the process instead of ending it. Nothing needs saving: every write of the
  // preference store is already its own committed transaction. So: one fixed line, the
  // default action back, the signal again.
  if (!g_crashFired.exchange(true)) {
    char msg[40] = "crash hook: fatal signal ";
    size_t len = sizeof "crash hook: fatal signal " - 1;
    char digits[12];
    size_t n = 0;
    for (int v = sig; v > 0 && n < sizeof digits; v /= 10) digits[n++] = char('0' + v % 10);
    while (n > 0) msg[len++] = digits[--n];
    msg[len++] = '\n';
    ssize_t ignored = write(STDERR_FILENO, msg, len);
    (void)ignored;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void InstallHook() {
  if (g_hookInstalled.exchange(true)) return;
#ifdef __EMSCRIPTEN__
  return;  // a page has no fatal signals to catch
#endif
  // An alternate stack, so a stack overflow can still run the handler.
  static char altStack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = OnFatalSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &sa, &g_previous[i]);
}

bool ValidStoreUrl(const std::string& url) {
  if (url.rfind("https://", 0) != 0 || url.size() <= 8 || url.size() > 2048) return false;
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}
}  // namespace

void DesktopBridge::UninstallCrashHook() {
  if (!g_hookInstalled.exchange(false)) return;
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &g_previous[i], nullptr);
  g_crashFired = false;
}

bool DesktopBridge::crashHookInstalled() { return g_hookInstalled; }

DesktopBridge::~DesktopBridge() {
  ReapChildren(true);
  if (ownsCrashHandler_) {
    std::lock_guard<std::mutex> lock(g_crashMutex);
    if (g_handlerOwner == this) {
      g_crashHandler = nullptr;
      g_handlerOwner = nullptr;
    }
  }
}

void DesktopBridge::SetCrashHandler(CrashHandler handler) {
  std::lock_guard<std::mutex> lock(g_crashMutex);
  g_crashHandler = std::move(handler);
  g_handlerOwner = this;
  ownsCrashHandler_ = true;
}

void DesktopBridge::SetStoreOpening(bool allowed, std::string storeUrl) {
  if (allowed && !ValidStoreUrl(storeUrl)) {
    Log::Warning("NativeBridge: store address refused (an https:// address without blanks is needed)");
    allowed = false;
  }
  openStore_ = allowed;
  storeUrl_ = allowed ? std::move(storeUrl) : std::string();
}

void DesktopBridge::ReapChildren(bool wait) {
#ifdef __EMSCRIPTEN__
  (void)wait;  // a browser starts no processes
  return;
#endif
  for (auto it = children_.begin(); it != children_.end();) {
    int status = 0;
    if (waitpid(*it, &status, wait ? 0 : WNOHANG) != 0)
      it = children_.erase(it);
    else
      ++it;
  }
}

BridgeAnswer DesktopBridge::ShowRate(const std::string& method) {
  ReapChildren(false);
  Log::InfoF("NativeBridge: {} asked for the store rating dialog", method);
  if (!openStore_ || headless || storeUrl_.empty()) return BridgeAnswer::Nothing();
  // The address is our own setting, checked above, and passed as one argument: no shell.
  std::string url = storeUrl_;
#ifdef __EMSCRIPTEN__
  // In a browser the address opens in a new tab, cut off from the game's page.
  EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener,noreferrer"); }, url.c_str());
  return BridgeAnswer::Nothing();
#endif
  char prog[] = "xdg-open";
  char* argv[] = {prog, url.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    Log::Warning("NativeBridge: xdg-open could not be started");
    return BridgeAnswer::Nothing();
  }
  // Never wait on the game thread: the child is reaped on a later call or at shutdown.
  children_.push_back(pid);
  return BridgeAnswer::Nothing();
}

BridgeAnswer DesktopBridge::Call(const std::string& className, const std::string& method,
                                 const std::vector<std::string>& /*args*/) {
  if (className == NativeClass::InstallSource) {
    if (method == "GetPackageInstallerName" || method == "getInstallerPackageName" ||
        method == "getInstallSource") {
      if (installSource_.empty()) return BridgeAnswer::Nothing();
      return BridgeAnswer::Value(installSource_);
    }
  } else if (className == NativeClass::RateUtils) {
    if (method == "ShowRate" || method == "ShowJumpRate") return ShowRate(method);
  } else if (className == NativeClass::CrashHandler) {
    if (method == "Init") {
      InstallHook();
      CrashHandler h;
      {
        std::lock_guard<std::mutex> lock(g_crashMutex);
        h = g_crashHandler;
      }
      if (h) Guard("crash hook init callback", [&] { h("CarshInitCallBack"); });
      return BridgeAnswer::Nothing();
    }
  } else {
    return BridgeAnswer::Missing("no native class " + className + " on this platform");
  }
  return BridgeAnswer::Missing("no method " + method + " in " + className);
}

}  // namespace engine
