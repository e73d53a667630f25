#include "gameflow/LevelArt.h"

#include "core/LocalAssetMgr.h"
#include "engine/log.h"
#include "engine/media.h"
#include "engine/object.h"

namespace LevelArt {

namespace {

// Children of the template become children of the target under their own names; the
// template root's components (collider, mesh) are added to the target itself.
bool Dress(engine::GameObject& target, const std::string& path, bool dressed) {
  if (dressed) return false;
  auto tmpl = LocalAssetMgr::Instance().Load_Prefab(path);
  if (!tmpl) return false;
  for (auto& comp : tmpl->components()) {
    if (dynamic_cast<engine::Transform*>(comp.get())) continue;
    target.AttachComponent(comp->Clone());
  }
  for (auto& child : tmpl->transform().children()) {
    auto copy = engine::GameObject::Instantiate(*child, &target.transform(), false);
    copy->SetName(child->name());
  }
  return true;
}

}  // namespace

std::string CharTemplate(CharType type) { return "Char/Char_" + ToString(type); }
std::string TileTemplate(TileType type) {
  return "Tile/Tile_" + ToString(type == TileType::None ? TileType::NormalWhite : type);
}

bool DressChar(engine::GameObject& target, CharType type) {
  return Dress(target, CharTemplate(type), target.transform().Find("CharacterRoot") != nullptr);
}
bool DressTile(engine::GameObject& target, TileType type) {
  return Dress(target, TileTemplate(type), bool(target.GetComponent<engine::MeshFilter>()));
}

}  // namespace LevelArt
