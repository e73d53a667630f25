/*
 * Gives the yellow, blue and red characters their own answers to taps, bumps and moves, on top of
 * what CharBase does. A red move that picks up a passenger splits in two: board entries and flags
 * change at once, while the walk is stored in moveAction and shows the mount later through
 * callbacks. CheckPath has to come first, since the passenger it finds waits in rideCharInfo as a
 * candidate; the move then confirms it with isRide or drops it through Refuse. Once isRide is set,
 * bumps and stops go back to the plain CharBase moves.
 */
#include "characters/CharVariants.h"
#include "progression/GameSound.h"

#include "boardscene/KelTools.h"
#include "characters/CharMoveProxy.h"
#include "core/ObjectPool.h"
#include "core/ToolMgr.h"
#include "core/Util.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/media.h"
#include "engine/physics.h"
#include "gameflow/GameMgr.h"
#include "gameflow/MapViewMgr.h"

namespace {
// The white characters' body material, which blue characters turn to and red riders show.
std::shared_ptr<engine::Material> WhiteMaterial() { return ObjectPool::Instance().GetObj<engine::Material>("Materials", "char01"); }

// Red characters answer the red walk's question from their controllers.
class ControllerRides : public RideQuery {
 public:
  explicit ControllerRides(const LevelView* view) : view_(view) {}
  bool CarriesPassenger(const CharInfo& red) const override {
    if (!view_) return false;
    // An empty tile or a character of another colour makes the cast null and the answer false. A
    // candidate passenger counts as well, because isRide is not looked at.
    auto* c = dynamic_cast<const Char_Red*>(view_->TryGetCharByV2(red.v2));
    return c && c->rideCharInfo != nullptr;
  }

 private:
  const LevelView* view_;
};
}  // namespace

// ---------------------------------------------------------------- yellow

void Char_Yellow::Hit(std::function<void()> CallBack) {
  GameSound::Play(GameSound::Bump);
  GameSound::Play(GameSound::Turn);
  if (char_Ani) char_Ani->SetTrigger("Hitted");
  PlayEmoji(1);
  // The model turns at once; the body follows after kHitReaction, when Yellow_Hitted shows the
  // turn and takes over CallBack.
  charInfo->charDir = KelTools::Clockwise(charInfo->charDir);
  charDir = charInfo->charDir;
  auto go = ItemGO;
  ToolMgr::Instance().DelayCallBack(Guarded([this, go, CallBack] {
                                      if (go) charMoveProxy->Yellow_Hitted(CallBack);
                                    }),
                                    kHitReaction);
  charMoveProxy->FlashModel(1, 0.4f, 0.0f, FlashType::Main);
}

// ---------------------------------------------------------------- blue

void Char_Blue::SetData(std::shared_ptr<CharInfo> _charInfo) {
  CharBase::SetData(std::move(_charInfo));
  if (char_Ani) char_Ani->SetInteger("CharType", 4);
}

void Char_Blue::Click() {
  auto& gm = GameMgr::Instance();
  if (!charInfo) return;
  if (gm.CanClick() && gm.clickStatus == ClickStatus::ItemUse) {
    // Items work on blue characters whatever their own lock says.
    charInfo->CanClick = false;
    ApplySelectedItem(5, {0, 1});
    return;
  }
  // A bumped blue character is white by type while its controller is still Char_Blue, so its taps
  // go to the plain handling.
  if (charInfo->charType != CharType::Blue) {
    CharBase::Click();
    return;
  }
  // Still blue: a normal tap moves nothing, but is seen to land.
  RefuseTap();
}

void Char_Blue::Hit(std::function<void()> CallBack) {
  CharBase::Hit(std::move(CallBack));
  // The type changes just below, so a second bump stops here and the thaw happens once.
  if (charInfo->charType != CharType::Blue) return;
  charInfo->charType = CharType::White;
  GameSound::Play(GameSound::Thaw);
  TurnWhite();
  charMoveProxy->FlashModel(1, 0.4f, 0.0f, FlashType::Main);
}

void Char_Blue::TurnWhite() {
  if (char_Ani) char_Ani->SetInteger("CharType", 1);
  if (renderer) renderer->SetMaterial(WhiteMaterial());
}

// ---------------------------------------------------------------- red

Char_Red::Char_Red(engine::GameObject* itemGO, LevelView* _levelView, engine::Vector2Int _v2)
    : CharBase(itemGO, _levelView, _v2) {
  // Without a body or a ride model the ride references stay empty, which is why later code tests
  // them before use.
  if (!itemGO) return;
  if (auto* t = itemGO->transform().Find(kRideModelPath)) rideModel = t->gameObject()->ref();
  if (!rideModel) {
    engine::Log::Warning("Char_Red: " + itemGO->name() + " has no ride model");
    return;
  }
  rideAnimator = Util::GetChildControl<engine::Animator>(rideModel, "Character_02");
  rideModel->SetActive(false);
  rideRagdoll = rideModel->GetComponentInChildren<engine::RagdollController>(true);
  if (rideRagdoll)
    if (auto* pelvis = rideRagdoll->transform().Find("Bip001/Bip001 Pelvis"))
      rootRB_rideVer = pelvis->gameObject()->GetComponent<engine::Rigidbody>();
}

MoveResult Char_Red::CheckPath(engine::Vector2Int initV2, CharDir dir, MoveObjs& objs) {
  if (!levelInfo) return MoveResult::None;
  ControllerRides rides(levelView);
  return MoveRules::CheckPathRed(*levelInfo, initV2, dir, objs, rideCharInfo, rides);
}

void Char_Red::ChangeToRide() {
  if (!rideCharInfo) {
    engine::Log::Error("错误");
    return;
  }
  GameSound::Play(GameSound::Mount);
  if (rideModel) rideModel->SetActive(true);
  if (rideAnimator) rideAnimator->SetInteger("CharType", 2);
  if (renderer) renderer->SetMaterial(WhiteMaterial());
}

// Shows no walk and touches no board entry or CanClick flag. The passenger has to be stored before
// ChangeToRide, which gives up without one.
void Char_Red::Mount(std::shared_ptr<CharInfo> rider) {
  if (!rider) return;
  rideCharInfo = std::move(rider);
  isRide = true;
  ChangeToRide();
}

// Returns false so that a move can end with it directly. The moves call it only before they set
// isRide, so a confirmed passenger is not dropped here.
bool Char_Red::Refuse() {
  charInfo->CanClick = true;
  rideCharInfo = nullptr;
  return false;
}

// The ride model hangs below the neck bone; moving it under Trans frees it from that bone before
// the fall is triggered.
void Char_Red::ReleaseRider() {
  if (rideModel && Trans) rideModel->transform().SetParent(Trans.get(), true);
  if (rideAnimator) rideAnimator->SetTrigger("Fall");
}

bool Char_Red::Move_Fall(const MoveObjs& objs) {
  engine::Vector2Int target = objs.tile;
  // Already carrying: both leave as one, with no mount on the way.
  if (isRide) {
    levelView->SetCharPosition(v2, nullptr);
    moveAction = Guarded([this, target] {
      charMoveProxy->Move_Fall(target, {Guarded([this] { ReleaseRider(); }), Guarded([this] { Hide(); })});
    });
    return true;
  }
  if (!rideCharInfo) return CharBase::Move_Fall(objs);

  auto X = rideCharInfo;
  if (!X->CanClick) return Refuse();
  isRide = true;
  X->CanClick = false;
  // The passenger's controller is looked up before its entry is emptied, as the tile no longer
  // leads to it afterwards.
  CharBase* xView = levelView->TryGetCharByV2(X->v2);
  levelView->SetCharPosition(X->v2, nullptr);
  levelView->SetCharPosition(v2, nullptr);
  // Bound to the passenger's controller rather than this one, since it is that body which gets
  // hidden.
  auto xAlive = xView ? xView->Guarded([xView] { xView->Hide(); }) : std::function<void()>();
  moveAction = Guarded([this, target, X, xAlive] {
    engine::Transform* ride = rideModel ? &rideModel->transform() : nullptr;
    // Slot 0 mounts, slot 1 hides and slot 2 lets the rider go; in the plain Move_Fall above,
    // letting go is slot 0 and hiding is slot 1.
    charMoveProxy->Move_Fall_RedVer(target, X, ride,
                                    {Guarded([this, xAlive] {
                                       ChangeToRide();
                                       if (xAlive) xAlive();
                                     }),
                                     Guarded([this] { Hide(); }), Guarded([this] { ReleaseRider(); })});
  });
  return true;
}

bool Char_Red::Move_Hit(const MoveObjs& objs) {
  if (isRide || !rideCharInfo) return CharBase::Move_Hit(objs);

  auto X = rideCharInfo;
  auto Y = objs.target;
  // One busy or missing character is enough to refuse, and nothing on the board has changed yet.
  if (!Y || !Y->CanClick || !X->CanClick) return Refuse();
  isRide = true;
  Y->CanClick = false;
  X->CanClick = false;
  CharBase* xView = levelView->TryGetCharByV2(X->v2);
  // Only the passenger's entry is emptied: the red character walks back after the bump, so its own
  // entry and v2 stay.
  levelView->SetCharPosition(X->v2, nullptr);
  auto xHide = xView ? xView->Guarded([xView] { xView->Hide(); }) : std::function<void()>();
  engine::Vector2Int stand = objs.tile;
  // The unlocking callbacks hold the CharInfo objects themselves, so they do not depend on the
  // controllers.
  auto self = charInfo;
  moveAction = Guarded([this, stand, X, Y, self, xHide] {
    charMoveProxy->Move_Hit_RedVer(stand, v2, X, Y,
                                   {[self] { self->CanClick = true; }, [Y] { Y->CanClick = true; },
                                    Guarded([this, xHide] {
                                      if (xHide) xHide();
                                      ChangeToRide();
                                    })});
  });
  return true;
}

bool Char_Red::Move_Stop(const MoveObjs& objs) {
  if (isRide || !rideCharInfo) return CharBase::Move_Stop(objs);

  auto X = rideCharInfo;
  if (!X->CanClick) return Refuse();
  engine::Vector2Int stop = objs.tile;
  isRide = true;
  X->CanClick = false;
  CharBase* xView = levelView->TryGetCharByV2(X->v2);
  levelView->SetCharPosition(X->v2, nullptr);
  // Both clears come before the stop tile is filled. With red at (1,1) and passenger and stop at
  // (3,1), both entries are emptied and then (3,1) gets the red character; filling first would let
  // a clear wipe it.
  levelView->SetCharPosition(v2, nullptr);
  levelView->SetCharPosition(stop, this);
  // The walk still starts from the old tile, which v2 no longer holds after the update.
  engine::Vector2Int old = v2;
  charInfo->v2 = stop;
  v2 = stop;
  auto xHide = xView ? xView->Guarded([xView] { xView->Hide(); }) : std::function<void()>();
  auto self = charInfo;
  moveAction = Guarded([this, stop, old, X, self, xHide] {
    charMoveProxy->Move_Stop_RedVer(stop, old, X,
                                    {Guarded([this, stop, xHide] {
                                       if (xHide) xHide();
                                       // Hiding the passenger empties its tile's entry, which is
                                       // this stop tile when it stood there.
                                       levelView->SetCharPosition(stop, this);
                                       ChangeToRide();
                                     }),
                                     [self, X] {
                                       self->CanClick = true;
                                       X->CanClick = true;
                                     }});
  });
  return true;
}
