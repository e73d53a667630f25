/*
 * Builds the play's section of the exit snapshot by reading the game and map managers as they
 * stand when it is called. Register hands StateOut a function instead of a finished value, so the
 * figures belong to the moment the report is taken. Keys are written in a fixed order, which the
 * ordered JSON type keeps in the output.
 */
#include "driver/PlayState.h"

#include "characters/CharBase.h"
#include "core/GameHost.h"
#include "gameflow/GameMgr.h"
#include "gameflow/MapViewMgr.h"

namespace PlayState {

nlohmann::ordered_json Snapshot() {
  auto& gm = GameMgr::Instance();
  nlohmann::ordered_json j;
  j["level_total"] = gm.level_Total;
  j["level_map"] = gm.level_Map;
  j["max_level_count"] = gm.MaxLevelCount;
  j["left_moves"] = gm.leftMoveCount;
  j["move_count"] = gm.moveCount;
  j["game_status"] = ToString(gm.gameStatus);
  nlohmann::ordered_json items = nlohmann::ordered_json::object();
  for (GameItemType t : {GameItemType::Rotate, GameItemType::Clear})
    items[ToString(t)] = gm.itemProxy ? gm.itemProxy->CountOf(t) : 0;
  j["items"] = items;
  j["click_status"] = ToString(gm.clickStatus);
  nlohmann::ordered_json chars = nlohmann::ordered_json::array();
  // With no level view the array stays empty, but the "characters" key is still written.
  if (auto& view = MapViewMgr::Instance().curLevelView) {
    for (auto& c : view->charViews) {
      if (!c->charInfo) continue;
      const CharInfo& i = *c->charInfo;
      nlohmann::ordered_json cj;
      cj["name"] = i.charName;
      cj["tile"] = {i.v2.x, i.v2.y};
      cj["type"] = ToString(i.charType);
      cj["direction"] = ToString(i.charDir);
      cj["status"] = ToString(i.charStatus);
      // The report says locked where the character holds CanClick, so the value is inverted.
      cj["locked"] = !i.CanClick;
      cj["reacting"] = c->IsReacting();
      chars.push_back(std::move(cj));
    }
  }
  j["characters"] = chars;
  return j;
}

void Register() {
  // Merged contributors are not replaced by name, so this one is added once per process. A run
  // that never started the game flow has no play to report.
  static const bool once = (StateOut::Register("", [] {
                              return GameMgr::HasInstance() ? Snapshot() : nlohmann::ordered_json::object();
                            }),
                            true);
  (void)once;
}

}  // namespace PlayState
