/*
 * Turns a tap into a refusing shake, an item use or a walk. For a walk, Click asks CheckPath for
 * the ending, the matching Move_ method updates the board model and stores the motion in
 * moveAction, and Click then spends the move, checks for a win and plays the motion after a short
 * pulse. charInfo->CanClick is the lock of one character: an accepted tap clears it, and the
 * callback that ends a turn, stop or bump sets it again. A win found by CheckWin stays in
 * isLastWinView until a later delay opens the win window.
 */
#include "characters/CharBase.h"
#include "progression/GameSound.h"

#include <fmt/format.h>

#include "boardscene/DataProxies.h"
#include "boardscene/KelTools.h"
#include "characters/CharMoveProxy.h"
#include "characters/ClickProxy.h"
#include "core/ObjectPool.h"
#include "core/Send.h"
#include "core/ToolMgr.h"
#include "core/Util.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/media.h"
#include "engine/physics.h"
#include "gameflow/GameMgr.h"
#include "gameflow/HelpMgr.h"
#include "gameflow/MapViewMgr.h"
#include "gameflow/TutorialMgr.h"

using engine::Vector2Int;
using engine::Vector3;

namespace {
// Taps are blocked this long after a normal tap.
constexpr float kTapBlock = 0.1f;
}  // namespace

CharBase::CharBase(engine::GameObject* itemGO, LevelView* _levelView, Vector2Int _v2) {
  ItemGO = itemGO ? itemGO->ref() : engine::Ref<engine::GameObject>();
  if (itemGO) Trans = engine::Ref<engine::Transform>(&itemGO->transform());
  levelView = _levelView;
  v2 = _v2;
  levelInfo = _levelView ? _levelView->levelInfo : nullptr;

  clickProxy = Util::AddMissingComponent<ClickProxy>(itemGO);
  if (clickProxy) {
    clickProxy->ignoreDrag = true;
    // Through the virtual, so a colour's own tap handling is the one that runs.
    clickProxy->OnMouseUpAsButtonEvent.push_back(Guarded([this] { Click(); }));
  }
  char_Ani = Util::GetChildControl<engine::Animator>(itemGO, "CharacterRoot/Character_02");
  if (itemGO) charDataProxy = itemGO->GetComponent<CharDataProxy>();
  emojiList.push_back(Util::GetChildControl<engine::ParticleSystem>(itemGO, "EmojiDisappointed"));
  emojiList.push_back(Util::GetChildControl<engine::ParticleSystem>(itemGO, "EmojiShocked"));
  if (itemGO)
    if (auto* s = itemGO->transform().Find("shadow")) shadowGO = s->gameObject()->ref();
  // Has to follow the lookups above: the proxy receives the animator and emoji list here and reads
  // Trans from this object in its constructor.
  charMoveProxy = std::make_unique<CharMoveProxy>(this, char_Ani, _levelView, emojiList);
  charMoveProxy->AddParts_Shadow(shadowGO);
  renderer = Util::GetChildControl<engine::Renderer>(itemGO, "CharacterRoot/Character_02/Character_02");
  if (itemGO)
    if (auto* root = itemGO->transform().Find("CharacterRoot")) {
      ragdoll = root->gameObject()->GetComponentInChildren<engine::RagdollController>(true);
      if (ragdoll)
        if (auto* pelvis = ragdoll->transform().Find("Bip001/Bip001 Pelvis"))
          rootRB = pelvis->gameObject()->GetComponent<engine::Rigidbody>();
    }
}

CharBase::~CharBase() = default;

std::function<void()> CharBase::Guarded(std::function<void()> fn) const {
  // The weak pointer expires when life_ is destroyed with the controller, so the returned function
  // can test for that without keeping the controller alive.
  std::weak_ptr<int> alive = life_;
  return [alive, fn = std::move(fn)] {
    if (!alive.expired() && fn) fn();
  };
}

bool CharBase::IsAnimating() const {
  if (moveTween && moveTween->IsActive()) return true;
  if (charMoveProxy && charMoveProxy->moveTween && charMoveProxy->moveTween->IsActive()) return true;
  // Flashes are asked for separately because they run outside both moveTween members.
  return charMoveProxy && charMoveProxy->IsFlashing();
}

void CharBase::SetData(std::shared_ptr<CharInfo> _charInfo) {
  charInfo = std::move(_charInfo);
  if (!charInfo) return;
  charDir = charInfo->charDir;
  if (Trans) Trans->SetRotation(KelTools::DirToQuat(charInfo->charDir));
  charMoveProxy->SetData(charInfo);
  if (charDataProxy) charDataProxy->tileV2 = charInfo->v2;
}

void CharBase::ClearData() {
  if (charMoveProxy) charMoveProxy->ClearData();
  if (moveTween) moveTween->Kill(false);
  // The hammer comes from the pool and is not a child of this character here, so a Clear cut short
  // has to remove it explicitly.
  if (hammerGO_) engine::GameObject::Destroy(hammerGO_);
}

void CharBase::RefreshIdleStatus() {
  if (char_Ani) char_Ani->SetInteger("IdleIndex", engine::engine().RandomRange(0, 100));
}

void CharBase::RefuseTap() {
  // A shake already in progress is not restarted, so quick repeated taps do not stack tweens on
  // the same body.
  if (!charInfo || charInfo->charStatus != CharStatus::Idle || !ItemGO || IsReacting()) return;
  engine::Transform* body = ItemGO->transform().Find("CharacterRoot");
  if (!body) return;
  engine::Ref<engine::Transform> bodyRef(body);
  // A fading side-to-side turn of the body about its own axis, on its own clock (a shake that
  // drew from the game's random generator would change what the seed decides).
  auto set = [bodyRef](float t) {
    if (!bodyRef) return;
    // Three full swings that fade out linearly: at t = 0.25 the sine is -1 and the yaw is 22 * -1
    // * 0.75 = -16.5 degrees. At t = 1 the yaw is set to exactly 0.
    float yaw = t >= 1 ? 0.0f : 22.0f * std::sin(t * 6 * engine::Mathf::PI) * (1 - t);
    bodyRef->SetLocalRotation(engine::Quaternion::Euler(0, yaw, 0));
  };
  refuseTween_ = engine::DoTo([] { return 0.0f; }, set, 1.0f, kRefuseSeconds);
  refuseTween_->SetTarget(body);
  // If the tween is killed part-way, this puts the body straight instead of leaving it at the last
  // yaw.
  refuseTween_->OnKill([set] { set(1); });
}

bool CharBase::IsReacting() const { return refuseTween_ && refuseTween_->IsActive(); }

void CharBase::Click() {
  auto& gm = GameMgr::Instance();
  if (!charInfo) return;
  if (!gm.CanClick() || !charInfo->CanClick) {
    RefuseTap();
    return;
  }
  auto& tutorial = TutorialMgr::Instance();
  GameSound::Play(GameSound::Tap);

  if (gm.clickStatus == ClickStatus::ItemUse) {
    // Locked before the item is applied; ApplySelectedItem unlocks it again when it turns the tap
    // down, and Item_Rotate when the turn is over.
    charInfo->CanClick = false;
    ApplySelectedItem(2, {0, 2});
    return;
  }
  if (tutorial.InTutorial && gm.Level_Map() == 8) {
    RefuseTap();
    return;
  }

  // Blocks taps on the whole board for a moment, while CanClick below locks just this character
  // for as long as its motion needs.
  Send::SendMsg(SendType::SetClickStatus, {false});
  tutorial.TryHideTips();
  charInfo->CanClick = false;

  MoveObjs objs;
  MoveResult result = CheckPath(v2, charInfo->charDir, objs);
  engine::Log::Info(fmt::format("点击到了人物,人物朝向为{0},人物的移动路径标记为{1}", ToString(charInfo->charDir),
                                ToString(result)));
  // Move_Hit may return without setting an action. Without this reset, the action of an earlier
  // tap would still be there and would be played and charged again.
  moveAction = nullptr;
  switch (result) {
    case MoveResult::Fall: Move_Fall(objs); break;
    case MoveResult::Hit_Normal:
    case MoveResult::Hit_Red: Move_Hit(objs); break;
    case MoveResult::MoveStop: Move_Stop(objs); break;
    case MoveResult::None:
      // No walk at all (a direction outside the six): nothing will unlock the character later.
      charInfo->CanClick = true;
      break;
  }

  // An empty moveAction means nothing moves, so no move is spent. The win check comes after the
  // Move_ method has changed the board, and before any motion is seen.
  if (moveAction && Trans) {
    HelpMgr::Instance().NoteAction();
    gm.ChangeClickCount(-1);
    CheckWin();
    // The pulse holds its own copy, so a later change of the member does not affect the motion
    // already queued.
    auto action = moveAction;
    auto pulse = engine::NewSequence();
    pulse->Append(engine::DoScale(*Trans, 1.2f, 0.15f));
    pulse->Append(engine::DoScale(*Trans, 1.0f, 0.15f));
    pulse->AppendCallback(Guarded([action] {
      GameSound::Play(GameSound::Walk);
      action();
    }));
    moveTween = pulse;
  }
  // Left unguarded because it touches nothing of this character: the board has to be unlocked even
  // if the controller is gone by then.
  ToolMgr::Instance().DelayCallBack([] { Send::SendMsg(SendType::SetClickStatus, {true}); }, kTapBlock);
}

// Precondition: charInfo is set and its CanClick already cleared by the caller. Each early return
// sets CanClick again, since no item animation will follow to do it.
void CharBase::ApplySelectedItem(int tutorialMap, Vector2Int tutorialTile) {
  auto& gm = GameMgr::Instance();
  auto& tutorial = TutorialMgr::Instance();
  GameItem* item = gm.itemProxy ? gm.itemProxy->curSelectItem : nullptr;
  if (!item) {
    engine::Log::Warning("An item tap without a selected item is ignored");
    charInfo->CanClick = true;
    return;
  }
  if (tutorial.InTutorial) {
    if (gm.Level_Map() == tutorialMap) {
      if (v2 != tutorialTile) {
        // Only the lesson's character takes the item; the refused one must stay tappable.
        charInfo->CanClick = true;
        return;
      }
      tutorial.isItem = false;
    }
    tutorial.TryHideTips();
  } else {
    // Reached outside the tutorial only, so items used in a lesson do not lower the count.
    item->SetItemCount(item->ItemCount() - 1);
  }
  gm.clickType = ClickedItemType::Character;
  HelpMgr::Instance().NoteAction();
  if (item->itemType == GameItemType::Rotate)
    Item_Rotate();
  else
    Item_Clear();
}

void CharBase::Item_Rotate() {
  // The model faces the new way at once, and the visible half turn catches up. CanClick comes back
  // when that turn completes, so no walk can start from a half-turned figure.
  charInfo->charDir = KelTools::Opposite(charInfo->charDir);
  charDir = charInfo->charDir;
  auto info = charInfo;
  GameSound::Play(GameSound::Rotate);
  charMoveProxy->Item_Rotate({Guarded([info] { info->CanClick = true; })});
}

// Takes the character off the board first and then plays a fixed timeline: hammer appears at 0 s,
// swings at 0.25 s, strikes at 0.5 s, fades from 0.7 s, win check at 1.5 s, win window at 2 s,
// body hidden at 3.5 s. CanClick is not given back, as the character is gone.
void CharBase::Item_Clear() {
  if (!Trans) return;
  levelView->SetCharPosition(v2, nullptr);
  charInfo->Hide();

  float cameraYaw = MapViewMgr::Instance().cameraQuat.eulerAngles().y;
  // Measured from the camera's yaw, so the blow looks alike from whichever side the board is
  // viewed. With a camera yaw of 30 and a draw of 250 the angle is 280, and the hammer appears on
  // the side at yaw 190.
  float rangeAngle = cameraYaw + float(engine::engine().RandomRange(210, 330));
  auto hammer = ObjectPool::Instance().Get("hammer");
  hammerGO_ = hammer;
  hammer->transform().SetLocalScale(Vector3::zero());

  auto seq = engine::NewSequence();
  seq->InsertCallback(0.0f, Guarded([this, hammer, rangeAngle] {
    if (char_Ani) char_Ani->SetTrigger("ReadyToClear");
    if (!hammer || !Trans) return;
    Vector3 side = engine::Quaternion::Euler(0, rangeAngle - 90.0f, 0) * Vector3::forward();
    hammer->transform().SetPosition(Trans->position() + Vector3::up() * 1.5f + side * 0.25f);
    engine::DoScale(hammer->transform(), 1.0f, 0.2f)->SetEase(engine::Ease::InBack);
    hammer->transform().SetRotation(engine::Quaternion::Euler(0, rangeAngle - 180.0f, -90.0f));
  }));
  // This step and the one at 0.7 s touch just the hammer, so they test it alone and can finish the
  // swing and clean up without the controller.
  seq->InsertCallback(0.25f, [hammer, rangeAngle] {
    if (!hammer) return;
    engine::DoRotate(hammer->transform(), {0, rangeAngle - 180.0f, -210.0f}, 0.3f, engine::RotateMode::Fast)
        ->SetEase(engine::Ease::InSine);
  });
  seq->InsertCallback(0.5f, Guarded([this, rangeAngle] {
    GameSound::Play(GameSound::Hammer);
    charMoveProxy->KickOut(charInfo->charType == CharType::Red, rangeAngle, {});
  }));
  seq->InsertCallback(0.7f, [hammer] {
    if (!hammer) return;
    engine::DoScale(hammer->transform(), 0.0f, 0.4f)->SetEase(engine::Ease::OutBack)->OnComplete([hammer] {
      engine::GameObject::Destroy(hammer);
    });
    engine::DoShakeRotation(hammer->transform(), 0.4f, 30.0f, 5, 90.0f, true);
  });
  seq->InsertCallback(1.5f, Guarded([this] { CheckWin(); }));
  // Must come after the check at 1.5 s, which is what sets isLastWinView.
  seq->InsertCallback(2.0f, Guarded([this] {
    if (isLastWinView) GameMgr::Instance().TryOpenWinWindow();
  }));
  seq->InsertCallback(3.5f, Guarded([this] {
    if (Exists()) Hide();
  }));
  moveTween = seq;
}

bool CharBase::Move_Fall(const MoveObjs& objs) {
  // The tile is freed before the walk is seen, so the next tap on another character already finds
  // it empty. CanClick stays cleared, because the character is hidden at the end of the fall.
  levelView->SetCharPosition(v2, nullptr);
  Vector2Int target = objs.tile;
  moveAction = Guarded([this, target] { charMoveProxy->Move_Fall(target, {nullptr, Guarded([this] { Hide(); })}); });
  return true;
}

bool CharBase::Move_Hit(const MoveObjs& objs) {
  auto target = objs.target;
  // A target that is itself busy cannot be bumped. This character is unlocked and no moveAction is
  // set, so Click spends no move.
  if (!target || !target->CanClick) {
    charInfo->CanClick = true;
    return false;
  }
  // The target stays locked until its own reaction calls back, so it cannot walk off while it is
  // about to be hit.
  target->CanClick = false;
  Vector2Int stand = objs.tile;
  auto self = charInfo;
  moveAction = Guarded([this, stand, target, self] {
    charMoveProxy->Move_Hit(stand, v2, target,
                            {[self] { self->CanClick = true; }, [target] { target->CanClick = true; }});
  });
  return true;
}

bool CharBase::Move_Stop(const MoveObjs& objs) {
  Vector2Int to = objs.tile;
  // Clear first, then set: in the reverse order, a stop on the tile it started from would wipe the
  // entry just written.
  levelView->SetCharPosition(v2, nullptr);
  levelView->SetCharPosition(to, this);
  charInfo->v2 = to;
  // The controller's tile and the model's tile must agree, because Click starts the next walk from
  // v2.
  v2 = to;
  auto self = charInfo;
  moveAction = Guarded([this, to, self] { charMoveProxy->Move_Stop(to, {[self] { self->CanClick = true; }}); });
  return true;
}

void CharBase::Hit(std::function<void()> CallBack) {
  GameSound::Play(GameSound::Bump);
  if (char_Ani) char_Ani->SetTrigger("Hitted");
  // The upper bound is exclusive, so this picks 0 or 1, the two entries of emojiList.
  PlayEmoji(size_t(engine::engine().RandomRange(0, 2)));
  charMoveProxy->FlashModel(1, 0.4f, 0.0f, FlashType::Main);
  // Holding the scene reference lets the delayed step see whether the level still exists; if the
  // object is gone, CallBack is dropped.
  auto go = ItemGO;
  ToolMgr::Instance().DelayCallBack(
      [go, CallBack] {
        if (go && CallBack) CallBack();
      },
      kHitReaction);
}

void CharBase::PlayEmoji(size_t index) {
  if (index >= emojiList.size() || !emojiList[index]) return;
  engine::Ref<engine::ParticleSystem> fx = emojiList[index];
  fx->gameObject()->SetActive(true);
  fx->Play();
  // A looping effect has no end to wait for, so it stays active.
  if (fx->loop) return;
  ToolMgr::Instance().DelayCallBack(
      [fx] {
        // If the effect was started again meanwhile, it is still playing here and is left for the
        // newer timer to switch off.
        if (fx && !fx->isPlaying()) fx->gameObject()->SetActive(false);
      },
      fx->startDelay + fx->duration + 0.05f);
}

void CharBase::Hide() {
  if (ItemGO) ItemGO->SetActive(false);
  if (charInfo) charInfo->Hide();
}

void CharBase::CheckWin() {
  // The flag is set and not cleared here, so a later check on a changed board does not take back a
  // win this character has seen.
  if (GameMgr::Instance().CheckWin() == ResultState::Win) isLastWinView = true;
}

MoveResult CharBase::CheckPath(Vector2Int initV2, CharDir dir, MoveObjs& objs) {
  // Click treats None as no walk and unlocks the character.
  if (!levelInfo) return MoveResult::None;
  return MoveRules::CheckPath(*levelInfo, initV2, dir, objs);
}

void CharBase::TryFlash(int loopTime, float dur, float flashGap, FlashType flashType) {
  charMoveProxy->FlashModel(loopTime, dur, flashGap, flashType);
}
