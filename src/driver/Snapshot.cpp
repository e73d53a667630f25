/*
 * Collects the contributors to the exit snapshot and registers them with StateOut as functions, so
 * values are read when the report is made.
 */
#include "driver/Snapshot.h"

#include "core/GameHost.h"
#include "driver/PlayState.h"
#include "driver/ProgressionState.h"
#include "driver/ScreensState.h"
#include "sdk/SdkCommandLine.h"
#include "driver/VisibleTexts.h"
#include "ui/WindowMgr.h"

void RegisterSnapshot() {
  // The static's initialiser runs the lambda once; later calls find it set and register nothing.
  static const bool once = [] {
    namespace sdk = Corvalt::Bundles::Internal;
    RegisterProgressionStateOut();
    StateOut::Register("", [] { return nlohmann::ordered_json(sdk::SdkStateOut()); });
    StateOut::Register("open_windows", [] { return nlohmann::ordered_json(WindowMgr::Instance().OpenWindowNames()); });
    StateOut::Register("texts", [] { return VisibleTexts::Snapshot(); });
    PlayState::Register();
    ScreensState::Register();
    return true;
  }();
  (void)once;
}
