// The settings window, opened from the gear on the main screen: switches for music, sound and
// vibration, the language list, the privacy choices (the consent form again), and progress
// that moves to another install. The board underneath is not touched; closing the window leaves
// the game exactly as it was.
//
// Export puts the progress code on the clipboard and shows it. Import reads the clipboard, shows
// what the code would restore and waits for the player's yes before it replaces anything (one
// store transaction), then puts the game on the imported level; a bad code only shows why.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "engine/ui.h"
#include "engine/ui_events.h"
#include <nlohmann/json.hpp>
#include "progression/ProgressTransfer.h"
#include "ui/BaseWindow.h"

class SettingWindow : public BaseWindowWrapper<SettingWindow> {
 public:
  struct Switch {
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Image> image;
    engine::Ref<engine::Text> text;
    engine::ListenerId click = 0;
  };
  Switch music, sound, vibration;
  // One button per language, in the order the language manager lists them: (code, button).
  std::vector<std::pair<int, engine::Ref<engine::Button>>> languageButtons;
  engine::Ref<engine::Button> btnPrivacy, btnClose;
  engine::Ref<engine::Button> btnExport, btnImport;

  // The progress panel over the window.
  enum class TransferStep { None, Export, Confirm, Error, Done };
  struct Transfer {
    engine::Ref<engine::GameObject> root;
    engine::Ref<engine::Text> title, body;
    engine::Ref<engine::Button> btnConfirm, btnCancel;
    TransferStep step = TransferStep::None;
    std::string message;  // the language-table key of what the panel says
    std::string code;     // the exported code, or the one waiting for the player's yes
    ProgressTransfer::Reading reading;
  } transfer;

  void InitCtrl() override;
  void OnPreOpen() override {
    CloseTransfer();
    Refresh();
  }
  void OnOpen() override {}
  void OnClose() override {
    CloseTransfer();
    BaseWindow::OnClose();
  }
  void InitMsg() override;
  void ClearMsg() override;

  // Shows the stored switches and the current language.
  void Refresh();

  void ExportProgress();
  void ImportProgress();      // reads the clipboard and asks
  void ConfirmImport();
  void CloseTransfer();
  // {"step": null or "export"/"confirm"/"error"/"done", "message": English, "code"}.
  static nlohmann::ordered_json TransferState();
  static void RegisterState();

 private:
  std::vector<engine::ListenerId> languageClicks_;
  engine::ListenerId privacyClick_ = 0, closeClick_ = 0;
  engine::ListenerId exportClick_ = 0, importClick_ = 0, confirmClick_ = 0, cancelClick_ = 0;
  void ShowTransfer(TransferStep step, const std::string& message);
};
