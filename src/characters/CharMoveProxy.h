// Everything a character shows while the board model has already moved on: the walk, the fall
// off the board, the bump and the walk back, the red character's mount-and-go variants, the item
// turn, the yellow turn after a bump, the hammer's knock-out and the red flash. Each motion is
// one tween sequence kept in `moveTween`; at fixed points it calls the actions it was given.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "boardscene/LevelInfo.h"
#include "characters/CharBase.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/tween.h"

class CharMoveProxy {
 public:
  using Action = std::function<void()>;

  // Seconds a walk takes per world unit.
  static constexpr float kWalkPace = 0.75f;
  static constexpr engine::Color kFlashColor{1.0f, 0.125f, 0.125f, 1.0f};

  CharMoveProxy(CharBase* _charBase, engine::Ref<engine::Animator> animator, LevelView* _levelView,
                std::vector<engine::Ref<engine::ParticleSystem>> _emojiList);

  CharBase* charBase;
  engine::Ref<engine::Transform> charTrans;
  std::shared_ptr<CharInfo> charInfo;
  LevelView* levelView;
  LevelInfo* levelInfo = nullptr;  // kept for the record; unused
  std::vector<engine::Ref<engine::ParticleSystem>> emojiList;
  engine::Ref<engine::Animator> char_Ani;
  engine::Ref<engine::GameObject> shadowGO;
  engine::TweenPtr moveTween;
  float speed = 1.0f;

  void AddParts_Shadow(engine::Ref<engine::GameObject> _shadowGO) { shadowGO = std::move(_shadowGO); }
  void SetData(std::shared_ptr<CharInfo> _charInfo) { charInfo = std::move(_charInfo); }
  void ClearData();
  void Item_Clear() {}

  // ---- building blocks ----
  engine::SequencePtr Move_Normal(engine::Vector3 targetPos, float dur);
  engine::SequencePtr Fall_Normal(engine::Vector3 targetPos, engine::Vector3 dir);
  engine::SequencePtr HitChar(const std::shared_ptr<CharInfo>& hitCharInfo, Action CallBack);
  engine::TweenPtr Rotate(float angle, float dur, Action CallBack, bool isRight = true);
  engine::SequencePtr FlashModel(int loopTime = 1, float dur = 0.4f, float flashGap = 0.0f,
                                 FlashType flashType = FlashType::Main);

  // ---- moves ----
  void Move_Fall(engine::Vector2Int targetV2, std::array<Action, 2> callBack);
  void Move_Hit(engine::Vector2Int targetV2, engine::Vector2Int initV2, const std::shared_ptr<CharInfo>& hitCharInfo,
                std::array<Action, 2> callBack);
  void Move_Stop(engine::Vector2Int targetV2, std::array<Action, 1> callBack);
  void Move_Fall_RedVer(engine::Vector2Int targetV2, const std::shared_ptr<CharInfo>& rideCharInfo,
                        engine::Transform* redRideTrans, std::array<Action, 3> callBack);
  void Move_Hit_RedVer(engine::Vector2Int targetV2, engine::Vector2Int initV2,
                       const std::shared_ptr<CharInfo>& rideCharInfo, const std::shared_ptr<CharInfo>& hitCharInfo,
                       std::array<Action, 3> callBack);
  void Move_Stop_RedVer(engine::Vector2Int targetV2, engine::Vector2Int initV2,
                        const std::shared_ptr<CharInfo>& rideCharInfo, std::array<Action, 2> callBack);

  void KickOut(bool isRedVer, float rangeAngle, std::vector<Action> callBack);
  void Yellow_Hitted(Action callBack);
  void Item_Rotate(std::array<Action, 1> callBack);

  // A flash of this character is still running.
  bool IsFlashing() const;

 private:
  void Fire(const char* trigger);
  // Three hit sparks at `pos` (+0.5, +0.7, +0.3 up) turned to the three yaws; they go back to
  // the pool when their effect is over.
  void SpawnHitFx(engine::Vector3 pos, const float (&yaws)[3]);
  // An impulse on `body` on the next frame, if it still exists then.
  static void ImpulseNextFrame(engine::Ref<engine::Rigidbody> body, engine::Vector3 impulse);
  engine::Vector3 TilePos(engine::Vector2Int v2) const;
  void Play(engine::SequencePtr seq);
  // The first leg of every red walk: from `from` to where it climbs onto the character at
  // `rideV2` (short of its centre, along `dir`), then `atMount`. The caller appends the rest.
  engine::SequencePtr BeginRedWalk(engine::Vector3 from, engine::Vector3 dir, engine::Vector2Int rideV2,
                                   Action atMount, engine::Vector3& mount);

  std::vector<std::weak_ptr<engine::Tween>> flashes_;
  // The colour a flash returns to, per material instance: a flash that starts while another
  // is still tinting the material must not take the tint for the body's own colour.
  std::weak_ptr<void> flashMaterial_;
  engine::Color flashBase_;
  std::string flashProp_;
};
