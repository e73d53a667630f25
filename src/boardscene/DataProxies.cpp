/*
 * Loads the level template's data components from prefab fields, each reader handing in the
 * member's current value so that an absent key changes nothing. Characters can then replace their
 * facing and colour in Awake with what their own object shows. Bad enum or coordinate values are
 * logged and leave the field as it was.
 */
#include "boardscene/DataProxies.h"

#include "boardscene/KelTools.h"
#include "engine/log.h"
#include "engine/registry.h"

using engine::FieldReader;

CharType CharDataProxy::TypeFromName(const std::string& n) { return ColourOfName(n); }

void CharDataProxy::DeriveFrom(const std::string& objectName, float worldYawDeg) {
  // Set before the colour is tested, so a name without a colour word still updates the facing.
  charDir = KelTools::DirFromYaw(worldYawDeg);
  CharType t = TypeFromName(objectName);
  if (t == CharType::None)
    engine::Log::Warning("人物" + objectName + " 类型数据导入错误！请在名称中保留人物的颜色字符");
  else
    charType = t;
}

void CharDataProxy::Awake() {
  if (!isAutoGetData || !gameObject()) return;
  DeriveFrom(gameObject()->name(), transform().eulerAngles().y);
}

namespace {

// Enum fields are written by name ("StopRed"); a number in range is accepted too. Anything
// else is reported and the default kept.
template <class E>
void ReadEnum(FieldReader& f, const char* key, E& field) {
  if (!f.Has(key)) return;
  const auto& j = f.json()[key];
  // Parsing goes into a copy, so the error message can still print the kept value. A JSON 2 is
  // parsed as the text "2".
  E v = field;
  bool ok = false;
  if (j.is_string())
    ok = TryParse(j.get<std::string>(), v);
  else if (j.is_number_integer())
    ok = TryParse(std::to_string(j.get<int64_t>()), v);
  if (ok)
    field = v;
  else
    engine::Log::Error(std::string("Unknown value ") + j.dump() + " for " + key + "; kept " + ToString(field));
}

void ReadCoord(FieldReader& f, const char* key, engine::Vector2Int& field) {
  if (!f.Has(key)) return;
  const auto& j = f.json()[key];
  // [3, -1] is accepted; [3.0, -1] is refused, since a JSON float is not an integer even when
  // whole.
  if (j.is_array() && j.size() == 2 && j[0].is_number_integer() && j[1].is_number_integer()) {
    field = {int(j[0].get<int64_t>()), int(j[1].get<int64_t>())};
    return;
  }
  engine::Log::Error(std::string("Bad coordinate ") + j.dump() + " for " + key + "; expected [x, y]");
}

}  // namespace

HEXODUS_COMPONENT(LevelDataProxy, [](LevelDataProxy& c, FieldReader& f) {
  c.LevelID = f.Int("LevelID", c.LevelID);
  c.MaxClickCount = f.Int("MaxClickCount", c.MaxClickCount);
  c.leftClickCount = f.Int("leftClickCount", c.leftClickCount);
});

HEXODUS_COMPONENT(TileDataProxy, [](TileDataProxy& c, FieldReader& f) {
  ReadCoord(f, "tileV2", c.tileV2);
  ReadEnum(f, "tileType", c.tileType);
});

// A charDir given here outlasts Awake only with isAutoGetData false; a charType also does when the
// name has no colour word.
HEXODUS_COMPONENT(CharDataProxy, [](CharDataProxy& c, FieldReader& f) {
  c.isAutoGetData = f.Bool("isAutoGetData", c.isAutoGetData);
  ReadEnum(f, "charDir", c.charDir);
  ReadEnum(f, "charType", c.charType);
  ReadCoord(f, "tileV2", c.tileV2);
});
