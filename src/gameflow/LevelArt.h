// The look of a level's objects. Level templates carry only what the board needs (names,
// positions, facings, tile kinds); the models, colliders, effects and bones come from the art
// templates "Prefab/Char/Char_<Colour>" and "Prefab/Tile/Tile_<Kind>", copied into each object
// when its level is shown. An object that already carries its art is left as it is.
#pragma once

#include <string>

#include "board/BoardTypes.h"

namespace engine {
class GameObject;
}

namespace LevelArt {

std::string CharTemplate(CharType type);
std::string TileTemplate(TileType type);

// Copies the art template's children and components into `target`; false when the template
// is missing (logged) or the object already has its art.
bool DressChar(engine::GameObject& target, CharType type);
bool DressTile(engine::GameObject& target, TileType type);

}  // namespace LevelArt
