// The controller of one character on the board: it takes the player's tap, asks the walk rules
// how the walk ends, moves the board model at once, spends the move and checks for a win, and
// has its motion proxy play the outcome afterwards. It also applies the Rotate and Clear items
// to itself and reacts when another character bumps into it.
//
// Controllers are made by the level view with the character's scene object and live as long as
// that view. Everything that calls back later (tweens, delays) goes through Guarded(), so a
// callback that outlives its controller does nothing.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "board/BoardTypes.h"
#include "boardscene/LevelInfo.h"
#include "boardscene/MoveRules.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/tween.h"

namespace engine {
class Animator;
class ParticleSystem;
class Renderer;
class RagdollController;
class Rigidbody;
}  // namespace engine

class LevelView;
class ClickProxy;
class CharDataProxy;
class CharMoveProxy;

enum class FlashType : int { None = 0, Main = 1, OutLine = 2 };

class CharBase {
 public:
  CharBase(engine::GameObject* itemGO, LevelView* _levelView, engine::Vector2Int _v2);
  virtual ~CharBase();
  CharBase(const CharBase&) = delete;
  CharBase& operator=(const CharBase&) = delete;

  engine::Ref<engine::GameObject> ItemGO;
  engine::Ref<engine::Transform> Trans;
  engine::Vector2Int v2;
  std::shared_ptr<CharInfo> charInfo;
  LevelView* levelView = nullptr;
  LevelInfo* levelInfo = nullptr;
  engine::Ref<ClickProxy> clickProxy;
  engine::Ref<CharDataProxy> charDataProxy;
  engine::Ref<engine::GameObject> shadowGO;
  std::vector<engine::Ref<engine::ParticleSystem>> emojiList;  // 0 disappointed, 1 shocked
  CharDir charDir = CharDir::UpperRight;
  engine::Ref<engine::Animator> char_Ani;
  std::unique_ptr<CharMoveProxy> charMoveProxy;
  engine::Ref<engine::Renderer> renderer;
  bool isLastWinView = false;
  engine::Ref<engine::RagdollController> ragdoll;
  engine::Ref<engine::Rigidbody> rootRB;
  engine::TweenPtr moveTween;
  std::function<void()> moveAction;

  virtual void SetData(std::shared_ptr<CharInfo> _charInfo);
  virtual void ClearData();
  virtual void Update() {}
  virtual void RefreshIdleStatus();
  virtual void Click();
  virtual void Item_Rotate();
  virtual void Item_Clear();
  virtual bool Move_Fall(const MoveObjs& objs);
  virtual bool Move_Hit(const MoveObjs& objs);
  virtual bool Move_Stop(const MoveObjs& objs);
  virtual void Hit(std::function<void()> CallBack);
  virtual void Hit_Ob() {}
  virtual void MoveToEdge() {}
  virtual void Hide();
  virtual void CheckWin();
  virtual MoveResult CheckPath(engine::Vector2Int initV2, CharDir dir, MoveObjs& objs);
  void TryFlash(int loopTime, float dur, float flashGap, FlashType flashType);

  // Wraps a callback so that it runs only while this controller exists.
  std::function<void()> Guarded(std::function<void()> fn) const;
  // Plays emoji effect `index` (0 disappointed, 1 shocked); its object is active only while it plays.
  void PlayEmoji(size_t index);
  // Whether the scene object is still there (the level was not torn down).
  bool Exists() const { return bool(ItemGO); }
  // Something of this character is still playing: its tap pulse or hammer, its motion, a flash.
  bool IsAnimating() const;
  // A tap that cannot move this character now (a blue one, or while another move plays): its
  // body shakes "no" for a moment, so the tap is seen to land. No move is spent, no rule or lock
  // changes, and nothing waits for it.
  void RefuseTap();
  bool IsReacting() const;
  static constexpr float kRefuseSeconds = 0.4f;

 protected:
  // Seconds a bumped character reacts before it calls back.
  static constexpr float kHitReaction = 5.0f / 3.0f;

  // The item half of a tap: the tutorial's tile test on `tutorialMap` / `tutorialTile`, the
  // count, then the item itself.
  void ApplySelectedItem(int tutorialMap, engine::Vector2Int tutorialTile);
  // The hammer object of a Clear in progress, so a torn-down level does not leave it behind.
  engine::Ref<engine::GameObject> hammerGO_;

 private:
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  engine::TweenPtr refuseTween_;
};
