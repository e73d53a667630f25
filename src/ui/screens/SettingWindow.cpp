/*
 * Shows the stored settings and moves progress between installs by a code on the clipboard. Each
 * switch or language click changes its manager and then calls Refresh, which reads the values
 * back, so the window keeps no copy of them. The transfer panel runs on transfer.step:
 * ExportProgress goes to Export, ImportProgress to Confirm or Error, and ConfirmImport, which
 * accepts only the Confirm step, to Done or Error. ShowTransfer draws each step from transfer.code
 * and transfer.reading, so these must be filled before it is called. CloseTransfer empties the
 * panel whenever the window opens or closes.
 */
#include "ui/screens/SettingWindow.h"

#include "core/GameHost.h"
#include "engine/clipboard.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "gameflow/GameMgr.h"
#include "progression/SettingsMgr.h"
#include "refdata/LanguageMgr.h"
#include "refdata/RefLanguage.h"
#include "sdk/ads/ConsentMgr.h"
#include "ui/WindowMgr.h"
#include "ui/screens/ScreenControls.h"

HEXODUS_COMPONENT(SettingWindow);

namespace {
constexpr const char* kOwner = "SettingWindow";
constexpr float kButtonGap = 20;  // half the gap between the progress panel's two buttons

SettingWindow::Switch FindSwitch(engine::GameObject* root, const std::string& path) {
  SettingWindow::Switch s;
  s.button = screens::FindControl<engine::Button>(root, path, kOwner);
  // Only the button lookup above logs; a missing row therefore gives one error instead of three.
  s.image = Util::GetChildControl<engine::Image>(root, path);
  s.text = Util::GetChildControl<engine::Text>(root, path + "/Text");
  return s;
}

void ShowSwitch(SettingWindow::Switch& s, bool on) {
  if (s.image) Util::SetSprite(s.image.get(), on ? "btn_green" : "btn_gray");
  screens::SetText(s.text, on ? "On" : "Off");
}

void Wire(SettingWindow::Switch& s, std::function<void()> fn) { s.click = screens::AddClick(s.button, std::move(fn)); }

// The code as shown: a space after each comma lets it wrap (reading ignores the spaces).
std::string Breakable(const std::string& code) {
  // Turns 1,2,3 into 1, 2, 3 for display only; ExportProgress copies the code without the added
  // spaces.
  std::string out;
  for (char c : code) {
    out += c;
    if (c == ',') out += ' ';
  }
  return out;
}

const char* StepName(SettingWindow::TransferStep step) {
  switch (step) {
    case SettingWindow::TransferStep::Export: return "export";
    case SettingWindow::TransferStep::Confirm: return "confirm";
    case SettingWindow::TransferStep::Error: return "error";
    case SettingWindow::TransferStep::Done: return "done";
    // None has no name; TransferState leaves before asking for it. A step added to the enum needs
    // its own case, or this null would be assigned to the report as text.
    default: return nullptr;
  }
}
}  // namespace

void SettingWindow::InitCtrl() {
  auto* go = gameObject();
  music = FindSwitch(go, "panel/rowMusic/btnMusic");
  sound = FindSwitch(go, "panel/rowSound/btnSound");
  vibration = FindSwitch(go, "panel/rowVibration/btnVibration");
  // One entry is added per language even when its button is missing, which keeps the order the
  // language manager gives.
  for (const auto& [code, name] : LanguageMgr::Codes())
    languageButtons.emplace_back(code,
                                 screens::FindControl<engine::Button>(go, "panel/languages/lang_" + name, kOwner));
  btnPrivacy = screens::FindControl<engine::Button>(go, "panel/btnPrivacy", kOwner);
  btnClose = screens::FindControl<engine::Button>(go, "panel/btnClose", kOwner);
  btnExport = screens::FindControl<engine::Button>(go, "panel/progressRow/btnExport", kOwner);
  btnImport = screens::FindControl<engine::Button>(go, "panel/progressRow/btnImport", kOwner);
  transfer.root = screens::FindObject(go, "transfer", kOwner);
  transfer.title = screens::FindControl<engine::Text>(go, "transfer/box/title", kOwner);
  transfer.body = screens::FindControl<engine::Text>(go, "transfer/box/body", kOwner);
  transfer.btnConfirm = screens::FindControl<engine::Button>(go, "transfer/box/btnConfirm", kOwner);
  transfer.btnCancel = screens::FindControl<engine::Button>(go, "transfer/box/btnCancel", kOwner);
  RegisterState();
}

void SettingWindow::InitMsg() {
  auto& settings = SettingsMgr::Instance();
  Wire(music, [this, &settings] {
    settings.SetOpenMusic(!settings.OpenMusic());
    Refresh();
  });
  Wire(sound, [this, &settings] {
    settings.SetOpenSound(!settings.OpenSound());
    Refresh();
  });
  Wire(vibration, [this, &settings] {
    settings.SetOpenVirate(!settings.OpenVirate());
    Refresh();
  });
  languageClicks_.clear();
  for (auto& [code, button] : languageButtons) {
    // A plain copy for the lambda: before C++20 a structured binding such as code cannot be
    // captured.
    int c = code;
    languageClicks_.push_back(screens::AddClick(button, [this, c] {
      // Every bound label re-renders in the new language at once.
      LanguageMgr::Instance().SwitchLanguage(c);
      Refresh();
    }));
  }
  privacyClick_ = screens::AddClick(btnPrivacy, [] { Corvalt::Bundles::Internal::GDPR::ConsentMgr::Instance().ShowPrivacyOptions(); });
  closeClick_ = screens::AddClick(btnClose, [this] { CloseWindow(); });
  exportClick_ = screens::AddClick(btnExport, [this] { ExportProgress(); });
  importClick_ = screens::AddClick(btnImport, [this] { ImportProgress(); });
  confirmClick_ = screens::AddClick(transfer.btnConfirm, [this] { ConfirmImport(); });
  cancelClick_ = screens::AddClick(transfer.btnCancel, [this] { CloseTransfer(); });
}

void SettingWindow::ClearMsg() {
  for (Switch* s : {&music, &sound, &vibration}) screens::RemoveClick(s->button, s->click);
  // Ids and buttons pair up by index because InitMsg pushes an id for each button, 0 for a missing
  // one. The second bound covers a call while the id list is empty.
  for (size_t i = 0; i < languageButtons.size() && i < languageClicks_.size(); ++i)
    screens::RemoveClick(languageButtons[i].second, languageClicks_[i]);
  languageClicks_.clear();
  screens::RemoveClick(btnPrivacy, privacyClick_);
  screens::RemoveClick(btnClose, closeClick_);
  screens::RemoveClick(btnExport, exportClick_);
  screens::RemoveClick(btnImport, importClick_);
  screens::RemoveClick(transfer.btnConfirm, confirmClick_);
  screens::RemoveClick(transfer.btnCancel, cancelClick_);
}

void SettingWindow::Refresh() {
  auto& settings = SettingsMgr::Instance();
  ShowSwitch(music, settings.OpenMusic());
  ShowSwitch(sound, settings.OpenSound());
  ShowSwitch(vibration, settings.OpenVirate());
  int cur = LanguageMgr::Instance().CurLang();
  for (auto& [code, button] : languageButtons)
    if (button)
      if (auto img = button->gameObject()->GetComponent<engine::Image>())
        Util::SetSprite(img.get(), code == cur ? "btn_green" : "btn_gray");
}

// ---------------------------------------------------------------- progress

void SettingWindow::ShowTransfer(TransferStep step, const std::string& message) {
  transfer.step = step;
  transfer.message = message;
  const bool import = step != TransferStep::Export;
  screens::SetText(transfer.title, import ? "Import progress" : "Export progress");
  // message is a table key, so it is translated here while transfer.message keeps the English for
  // TransferState.
  std::string body = RefLanguage::GetValue(message);
  if (step == TransferStep::Export) {
    body += "\n\n" + Breakable(transfer.code);
  } else if (step == TransferStep::Confirm) {
    // What the code holds, then the question.
    std::string lines;
    for (const auto& line : transfer.reading.summary) lines += RefLanguage::GetValueParam(line.key, {line.value}) + "\n";
    // Each summary line already ends in a newline, so the extra one leaves a blank line before the
    // question.
    body = lines + "\n" + body;
  } else if (step == TransferStep::Error) {
    body += "\n" + RefLanguage::GetValue("Nothing was changed.");
  }
  if (transfer.body) {
    // SetText is called on the label itself: body is finished text, already translated, not a key
    // for the lookup that screens::SetText does.
    transfer.body->SetText(body);
    // A code or a list reads from the top left; a one-line outcome sits in the middle.
    const bool list = step == TransferStep::Export || step == TransferStep::Confirm;
    transfer.body->alignment = list ? engine::TextAnchor::UpperLeft : engine::TextAnchor::MiddleCenter;
  }
  const bool asking = step == TransferStep::Confirm;
  screens::SetActive(transfer.btnConfirm, asking);
  if (transfer.btnCancel) {
    screens::SetText(Util::GetChildControl<engine::Text>(transfer.btnCancel->gameObject(), "Text"),
                     asking ? "Cancel" : "Close");
    // Beside the confirm button when there is one, else in the middle.
    if (auto* rt = dynamic_cast<engine::RectTransform*>(&transfer.btnCancel->transform())) {
      // With pivot 0 the left edge sits 20 units right of the anchor; with pivot 0.5 and x 0 the
      // button is centred on the anchor. The y position is kept.
      rt->SetPivot({asking ? 0.0f : 0.5f, 0.0f});
      rt->SetAnchoredPosition({asking ? kButtonGap : 0.0f, rt->anchoredPosition().y});
    }
  }
  screens::SetActive(transfer.root, true);
}

void SettingWindow::CloseTransfer() {
  transfer.step = TransferStep::None;
  transfer.message.clear();
  transfer.code.clear();
  // An emptied reading and step None make a later ConfirmImport return at once.
  transfer.reading = {};
  screens::SetActive(transfer.root, false);
}

void SettingWindow::ExportProgress() {
  transfer.code = ProgressTransfer::Code(ProgressTransfer::Collect(engine::Prefs::Get()));
  const bool copied = engine::engine().Get<engine::Clipboard>().SetText(transfer.code);
  engine::Log::Info(copied ? "Progress code copied to the clipboard" : "Progress code could not be copied");
  // A failed copy still shows the Export step, since the code on screen is then the only way to
  // take it along.
  ShowTransfer(TransferStep::Export, copied ? "The code is copied. On the other device, copy it and tap Import progress."
                                            : "The code could not be copied. Write it down instead.");
}

void SettingWindow::ImportProgress() {
  std::string text = engine::engine().Get<engine::Clipboard>().GetText();
  // Drops what an earlier export or import left, so an error panel does not report an old code.
  transfer.code.clear();
  transfer.reading = {};
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    ShowTransfer(TransferStep::Error, "Copy a progress code first, then tap Import progress.");
    return;
  }
  // Whatever else was copied last can be huge; no code of ours is anywhere near this.
  constexpr size_t kMaxPaste = 64 * 1024;
  // Checked before Read so that a huge text is not parsed: 65536 bytes still pass, 65537 are
  // refused.
  if (text.size() > kMaxPaste) {
    ShowTransfer(TransferStep::Error, "This is not a Hexodus progress code.");
    return;
  }
  transfer.reading = ProgressTransfer::Read(text);
  if (!transfer.reading.ok) {
    engine::Log::Info("Progress code refused: " + transfer.reading.error);
    ShowTransfer(TransferStep::Error, transfer.reading.error);
    return;
  }
  // Kept only once the code has been read as valid; the store is not touched until ConfirmImport.
  transfer.code = text;
  ShowTransfer(TransferStep::Confirm, "Replace your progress with this one?");
}

void SettingWindow::ConfirmImport() {
  if (transfer.step != TransferStep::Confirm || !transfer.reading.ok) return;
  auto& store = engine::Prefs::Get();
  // healthy() is tested first, so Import is not tried on an unhealthy store. After a refusal the
  // step is Error, and the player has to start again with Import progress.
  if (!store.healthy() || !ProgressTransfer::Import(store, transfer.reading.progress)) {
    engine::Log::Warning("Progress import: the store refused it; nothing was changed");
    ShowTransfer(TransferStep::Error, "The progress could not be saved.");
    return;
  }
  store.Save();
  engine::Log::Info("Progress imported");
  // The carried settings take effect at once, the level and items with the reload.
  const int language = store.GetInt(LanguageMgr::CUR_LANGUAGE_KEY, LanguageMgr::Instance().CurLang());
  if (language != LanguageMgr::Instance().CurLang()) LanguageMgr::Instance().SwitchLanguage(language);
  SettingsMgr::Instance().ApplyVolumes();
  GameMgr::Instance().ReloadStoredProgress();
  // The code and reading are used up; clearing them leaves the Done report with a null code.
  transfer.code.clear();
  transfer.reading = {};
  Refresh();
  ShowTransfer(TransferStep::Done, "Progress imported.");
}

nlohmann::ordered_json SettingWindow::TransferState() {
  nlohmann::ordered_json t = {{"step", nullptr}, {"message", nullptr}, {"code", nullptr}};
  // Only an open window has a panel to report (asking for a closed one would make it).
  if (!WindowMgr::Instance().IsOpen("SettingWindow")) return t;
  if (auto w = Instance(); w && w->transfer.step != TransferStep::None) {
    t["step"] = StepName(w->transfer.step);
    t["message"] = w->transfer.message;
    if (!w->transfer.code.empty()) t["code"] = w->transfer.code;
  }
  return t;
}

void SettingWindow::RegisterState() {
  // The static initialiser runs once per process although InitCtrl calls this for each window
  // created; the callback captures no window, it looks one up each time through TransferState.
  static const bool once = (StateOut::Register("progress_transfer", [] { return TransferState(); }), true);
  (void)once;
}
