/*
 * Picks at most one unseen rule at each level start, shows its text and picture, and stores it as
 * seen. Bind supplies the caption object and, on the first call, subscribes to level starts and
 * adds a frame hook that dismisses the caption on a pointer release. showing_ and shownFrame_ link
 * Show with that hook; a later Bind replaces only the object and checks the current level again.
 */
#include "ui/screens/RuleCaption.h"

#include "boardscene/LevelInfo.h"
#include "core/LocalAssetMgr.h"
#include "core/LocalSave.h"
#include "core/GameHost.h"
#include "core/Util.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "gameflow/MapViewMgr.h"

namespace {
constexpr RuleKind kOrder[] = {RuleKind::Stop, RuleKind::Yellow, RuleKind::Blue, RuleKind::Red};

// The name is part of the save key and of the sprite name, for example RuleSeenStop and rule_Stop,
// so changing one here makes the rule unseen again and needs a renamed sprite.
const char* NameOf(RuleKind k) {
  switch (k) {
    case RuleKind::Stop: return "Stop";
    case RuleKind::Yellow: return "Yellow";
    case RuleKind::Blue: return "Blue";
    case RuleKind::Red: return "Red";
  }
  return "Stop";
}
}  // namespace

const char* RuleCaption::TextOf(RuleKind k) {
  switch (k) {
    case RuleKind::Stop: return kStopText;
    case RuleKind::Yellow: return kYellowText;
    case RuleKind::Blue: return kBlueText;
    case RuleKind::Red: return kRedText;
  }
  return kStopText;
}

std::string RuleCaption::SeenKey(RuleKind k) { return std::string(kSeenPrefix) + NameOf(k); }

std::optional<RuleKind> RuleCaption::FirstUnseen(const LevelInfo& level) {
  bool has[4] = {false, false, false, false};
  for (const auto& [v2, tile] : level.mapData)
    if (tile && tile->tileType == TileType::StopRed) has[int(RuleKind::Stop)] = true;
  for (const auto& [v2, c] : level.charData) {
    if (!c) continue;
    if (c->charType == CharType::Yellow) has[int(RuleKind::Yellow)] = true;
    if (c->charType == CharType::Blue) has[int(RuleKind::Blue)] = true;
    if (c->charType == CharType::Red) has[int(RuleKind::Red)] = true;
  }
  // With stop tiles and a red character both unseen, Stop is returned now; once it is stored, a
  // later level with red returns Red.
  for (RuleKind k : kOrder)
    if (has[int(k)] && !LocalSave::GetBool(SeenKey(k), false)) return k;
  return std::nullopt;
}

void RuleCaption::Bind(engine::GameObject* caption) {
  root_ = caption ? caption->ref() : engine::Ref<engine::GameObject>();
  showing_.reset();
  if (root_) root_->SetActive(false);
  if (!listening_) {
    listening_ = true;
    Send::RegisterMsg(SendType::LevelStart, BroadcastCallBack::Of(this, &RuleCaption::OnLevelStart));
    // After the frame's taps were delivered: the tap that sends the caption away still plays.
    hook_ = engine::engine().AddHook(engine::Phase::Input + 1, [this] {
      // Not the release that brought this level on (the victory window's continue).
      if (showing_ && engine::engine().time().frameCount > shownFrame_ && engine::Input::Current().GetMouseButtonUp(0))
        Dismiss();
    });
    static const bool once = (StateOut::Register("", [] {
                                nlohmann::ordered_json j;
                                auto shown = RuleCaption::Instance().Shown();
                                j["caption"] = shown ? nlohmann::ordered_json(*shown) : nlohmann::ordered_json(nullptr);
                                return j;
                              }),
                              true);
    (void)once;
  }
  OnLevelStart(SendArgs::Empty());
}

void RuleCaption::OnLevelStart(const SendArgs&) {
  Dismiss();
  auto& view = MapViewMgr::Instance().curLevelView;
  // Returning here stores nothing as seen, so the rule can still be told at a later level.
  if (!root_ || !view || !view->levelInfo) return;
  if (auto k = FirstUnseen(*view->levelInfo)) Show(*k);
}

void RuleCaption::Show(RuleKind k) {
  showing_ = k;
  // A caption shown in frame 100 can be dismissed from frame 101 on, since the hook demands a
  // larger frame count.
  shownFrame_ = engine::engine().time().frameCount;
  LocalSave::SetBool(SeenKey(k), true);
  if (auto* t = root_->transform().Find("Text"))
    if (auto text = t->gameObject()->GetComponent<engine::Text>()) Util::SetText(text.get(), TextOf(k));
  if (auto* i = root_->transform().Find("Icon"))
    if (auto image = i->gameObject()->GetComponent<engine::Image>())
      image->sprite = LocalAssetMgr::Instance().Load_UISprite("UI", std::string("rule_") + NameOf(k));
  root_->SetActive(true);
}

std::optional<std::string> RuleCaption::Shown() const {
  // showing_ can remain set while a parent object is inactive, so the hierarchy is checked too.
  if (!showing_ || !root_ || !root_->activeInHierarchy()) return std::nullopt;
  if (auto* t = root_->transform().Find("Text"))
    if (auto text = t->gameObject()->GetComponent<engine::Text>()) return text->text();
  return std::string(TextOf(*showing_));
}

void RuleCaption::Dismiss() {
  showing_.reset();
  if (root_) root_->SetActive(false);
}
