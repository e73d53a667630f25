// Bridge to native platform classes: "call static method M of class C" with text arguments.
//
// On a phone this reaches the platform's plugin classes; on the desktop, DesktopBridge answers
// the few classes the game uses from settings (install source, rating dialog, crash hook); the
// tests' fake (a recording bridge) lives with the tests. Game code reaches the current bridge through the
// engine: `engine::NativeBridge::Current()` (the BridgeService holder).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Engine;

// The outcome of one call.
struct BridgeAnswer {
  // False when the class or method does not exist here (no plugin); `error` says why.
  bool ok = false;
  // What the method returned; nullopt for methods without a result or a null result.
  std::optional<std::string> value;
  std::string error;

  static BridgeAnswer Value(std::string v) { return {true, std::move(v), {}}; }
  static BridgeAnswer Nothing() { return {true, std::nullopt, {}}; }
  static BridgeAnswer Missing(std::string why) { return {false, std::nullopt, std::move(why)}; }
};

class NativeBridge {
 public:
  // Called by the crash hook with the name of the callback the plugin would run on the game's
  // crash component: "CarshInitCallBack" once the hook is installed, "CarshHandle" when a fatal
  // signal is caught.
  using CrashHandler = std::function<void(const std::string& callback)>;

  virtual ~NativeBridge() = default;

  virtual BridgeAnswer Call(const std::string& className, const std::string& method,
                            const std::vector<std::string>& args = {}) = 0;
  // The text result of the call, empty when there is none or the call failed.
  std::string CallStatic(const std::string& className, const std::string& method,
                         const std::vector<std::string>& args = {}) {
    return Call(className, method, args).value.value_or("");
  }
  virtual void SetCrashHandler(CrashHandler handler) = 0;

  // The bridge of the current engine.
  static NativeBridge& Current();
};

// Class and method names the game calls.
namespace NativeClass {
inline constexpr const char* InstallSource = "com.cv.installsource.CVInstallSource";
inline constexpr const char* CrashHandler = "com.cv.carshcatch.CrashHandler";
inline constexpr const char* RateUtils = "com.aar.rate.RateUtils";
}  // namespace NativeClass

// The desktop stand-in:
// - InstallSource."GetPackageInstallerName" (and the Java-style "getInstallerPackageName")
//   answers the install-source setting; an empty setting (side-loaded) answers nothing.
// - RateUtils."ShowRate" / "ShowJumpRate" log a line. Only when opening the store is allowed
//   and a store address is set does it hand that address to xdg-open, as a single argument
//   without a shell; headless runs never open anything.
// - CrashHandler."Init" installs handlers for SIGSEGV, SIGABRT, SIGFPE and SIGBUS that write a
//   fixed line to stderr, then let the signal kill the process as it would have. The registered
//   crash handler is not called from the signal: nothing it could do there is safe, and there
//   is nothing to save (every preference write is already committed).
// Anything else is a missing class.
class DesktopBridge : public NativeBridge {
 public:
  DesktopBridge() = default;
  ~DesktopBridge() override;

  BridgeAnswer Call(const std::string& className, const std::string& method,
                    const std::vector<std::string>& args = {}) override;
  void SetCrashHandler(CrashHandler handler) override;

  void SetInstallSource(std::string packageName) { installSource_ = std::move(packageName); }
  const std::string& installSource() const { return installSource_; }
  // Off by default. The address must be an https:// address without blanks or control
  // characters, or it is refused.
  void SetStoreOpening(bool allowed, std::string storeUrl = {});
  bool headless = true;

  // Restores the signal handlers that were in place before Init (tests, orderly shutdown).
  static void UninstallCrashHook();
  static bool crashHookInstalled();

 private:
  BridgeAnswer ShowRate(const std::string& method);
  void ReapChildren(bool wait);
  std::vector<int> children_;  // xdg-open processes not yet reaped
  std::string installSource_;
  bool openStore_ = false;
  std::string storeUrl_;
  bool ownsCrashHandler_ = false;
};

// Engine service holding the bridge; a DesktopBridge until something else is set.
class BridgeService {
 public:
  explicit BridgeService(Engine&) : bridge_(std::make_shared<DesktopBridge>()) {}
  NativeBridge& bridge() { return *bridge_; }
  void Set(std::shared_ptr<NativeBridge> b);
  // The desktop bridge when that is what is installed, else null.
  DesktopBridge* desktop() { return dynamic_cast<DesktopBridge*>(bridge_.get()); }

 private:
  std::shared_ptr<NativeBridge> bridge_;
};

}  // namespace engine
