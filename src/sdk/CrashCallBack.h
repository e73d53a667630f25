// Installs the native crash hook and flushes the preference store when the hook reports a
// crash, so progress written before it survives.
#pragma once

#include <string>

#include "engine/object.h"

class CrashCallBack : public engine::ComponentT<CrashCallBack> {
 public:
  static constexpr const char* PLUGIN_CLASS = "com.cv.carshcatch.CrashHandler";

  void Awake() override;
  void Init();
  // Entry points of the crash plugin, reached through the bridge's crash handler by name.
  void CarshInitCallBack();
  void CarshCallBack();
  void CarshHandle();
  // Runs the entry point the plugin names; unknown names are logged.
  void Dispatch(const std::string& callback);
  const char* TypeName() const override { return "CrashCallBack"; }
};
