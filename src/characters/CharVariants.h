// The four colours. White is the plain character; yellow turns one step clockwise whenever it
// is bumped; blue ignores taps and turns white when bumped; red climbs onto the first character
// it meets and carries it from then on.
#pragma once

#include "characters/CharBase.h"

class Char_White : public CharBase {
 public:
  using CharBase::CharBase;
};

class Char_Yellow : public CharBase {
 public:
  using CharBase::CharBase;
  void Hit(std::function<void()> CallBack) override;
};

class Char_Blue : public CharBase {
 public:
  using CharBase::CharBase;
  void SetData(std::shared_ptr<CharInfo> _charInfo) override;
  void Click() override;
  void Hit(std::function<void()> CallBack) override;
  // Now a white character: the body, and the animator's colour.
  void TurnWhite();
};

class Char_Red : public CharBase {
 public:
  static constexpr const char* kRideModelPath =
      "CharacterRoot/Character_02/Bip001/Bip001 Pelvis/Bip001 Spine/Bip001 Spine1/Bip001 Neck/RideModel";

  Char_Red(engine::GameObject* itemGO, LevelView* _levelView, engine::Vector2Int _v2);

  std::shared_ptr<CharInfo> rideCharInfo;  // the passenger (provisional until the move is made)
  bool isRide = false;                     // the passenger is confirmed
  engine::Ref<engine::GameObject> rideModel;
  engine::Ref<engine::Animator> rideAnimator;
  engine::Ref<engine::RagdollController> rideRagdoll;
  engine::Ref<engine::Rigidbody> rootRB_rideVer;

  MoveResult CheckPath(engine::Vector2Int initV2, CharDir dir, MoveObjs& objs) override;
  bool Move_Fall(const MoveObjs& objs) override;
  bool Move_Hit(const MoveObjs& objs) override;
  bool Move_Stop(const MoveObjs& objs) override;
  // The look of a red character carrying its passenger.
  void ChangeToRide();
  // Carries `rider` from now on, as after a finished mount (undo puts boards back this way).
  void Mount(std::shared_ptr<CharInfo> rider);

 private:
  // Refuses a mount: the red character is free again and forgets the provisional passenger.
  bool Refuse();
  // The rider lets go at the board's edge.
  void ReleaseRider();
};
