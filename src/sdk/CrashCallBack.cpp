/*
 * Hands the native bridge a crash handler, starts the plugin, and routes each callback name it
 * reports to a method. The two crash callbacks save the preference store before they log; the
 * initialisation callback only logs.
 */
#include "sdk/CrashCallBack.h"

#include "core/LocalSave.h"
#include "engine/bridge.h"
#include "engine/log.h"
#include "engine/registry.h"

HEXODUS_COMPONENT(CrashCallBack);

void CrashCallBack::Awake() {
  engine::Log::Info("【CrashCallBack :Try InitCarshCallBack");
  Init();
}

void CrashCallBack::Init() {
  auto& bridge = engine::NativeBridge::Current();
  engine::Ref<CrashCallBack> self(this);
  // The handler is set before the plugin's Init is called, so a callback raised during Init
  // already finds it. It captures a Ref rather than a bare this, and tests it on each call.
  bridge.SetCrashHandler([self](const std::string& callback) {
    if (auto* c = self.get()) c->Dispatch(callback);
  });
  auto answer = bridge.Call(PLUGIN_CLASS, "Init");
  if (!answer.ok) engine::Log::Error("【CrashCallBack :Init failed: " + answer.error);
}

// The names must match the plugin's spelling letter for letter, "Carsh" included; altering one
// here would send its callback to the warning branch and skip the save.
void CrashCallBack::Dispatch(const std::string& callback) {
  if (callback == "CarshInitCallBack") CarshInitCallBack();
  else if (callback == "CarshCallBack") CarshCallBack();
  else if (callback == "CarshHandle") CarshHandle();
  else engine::Log::Warning("【CrashCallBack :unknown callback " + callback);
}

void CrashCallBack::CarshInitCallBack() { engine::Log::Info("【CrashCallBack :InitCarshCallBack"); }

void CrashCallBack::CarshCallBack() {
  LocalSave::SaveAll();
  engine::Log::Info("【CrashCallBack :CarshCallBack");
}

void CrashCallBack::CarshHandle() {
  LocalSave::SaveAll();
  engine::Log::Info("【CrashCallBack :CarshHandle");
}
