// Authoring components of a level template: data holders read by the level view and the board
// model. Registered for prefabs under their class names.
#pragma once

#include <string>

#include "board/BoardTypes.h"
#include "engine/math.h"
#include "engine/object.h"

// On the template's root.
class LevelDataProxy : public engine::ComponentT<LevelDataProxy> {
 public:
  int LevelID = -1;         // written by the level view
  int MaxClickCount = 10;   // the level's move budget
  int leftClickCount = 10;  // not used
  const char* TypeName() const override { return "LevelDataProxy"; }
};

// On each tile object.
class TileDataProxy : public engine::ComponentT<TileDataProxy> {
 public:
  engine::Vector2Int tileV2;  // written by the level view
  TileType tileType = TileType::NormalWhite;
  const char* TypeName() const override { return "TileDataProxy"; }
};

// On each character object: colour from the object's name, facing from its yaw.
class CharDataProxy : public engine::ComponentT<CharDataProxy> {
 public:
  bool isAutoGetData = true;
  CharDir charDir = CharDir::UpperRight;
  CharType charType = CharType::None;
  engine::Vector2Int tileV2;

  void Awake() override;
  const char* TypeName() const override { return "CharDataProxy"; }

  // The derivation Awake runs: direction from the world yaw, colour from the name (case
  // sensitive; a name without a colour word keeps the current type and logs a warning).
  void DeriveFrom(const std::string& objectName, float worldYawDeg);
  // Colour word of a name, in the order the game tests them; None when there is none.
  static CharType TypeFromName(const std::string& objectName);
};
