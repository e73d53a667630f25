/*
 * Builds and plays the motion for outcomes that the controller has already decided. Small builders
 * for a walk leg, a fall, a bump and a flash return sequences; the Move_ methods join them with
 * the caller's callbacks in between and hand the result to Play, which keeps it in moveTween.
 * Unlocking and hiding are left to those callbacks, so their place in a sequence decides when a
 * character can be tapped again. Flashes run beside moveTween and are tracked separately. Leg
 * times are distance divided by speed, scaled by kWalkPace in Move_Normal.
 */
#include "characters/CharMoveProxy.h"
#include "progression/GameSound.h"

#include <cmath>

#include "board/KelTools.h"
#include "characters/CharVariants.h"
#include "core/ObjectPool.h"
#include "core/ToolMgr.h"
#include "core/Util.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/media.h"
#include "engine/physics.h"
#include "gameflow/GameMgr.h"
#include "gameflow/MapViewMgr.h"

using engine::Ease;
using engine::SequencePtr;
using engine::Vector2Int;
using engine::Vector3;

namespace {

// How far the fall pushes past the edge point, for how long, with which ease, and the range of
// the tilt about x, for each of the three falls.
struct FallKind {
  float push;
  float duration;
  Ease ease;
  int tiltMin, tiltMaxExclusive;
};
// The row number is also sent to the animator as FallType, so the order of the rows has to match
// the animator's falls. Row 1 pushes 0.75 past the edge in 0.6 s and tilts the other way, by -89
// to -30 degrees.
constexpr FallKind kFalls[3] = {
    {0.4f, 0.5f, Ease::OutSine, 30, 90},
    {0.75f, 0.6f, Ease::OutSine, -89, -29},
    {0.5f, 1.0f, Ease::InSine, 30, 90},
};
constexpr float kFallSeconds = 2.5f;
constexpr float kFallDepth = 20.0f;
constexpr float kVictoryAfterFall = 1.0f;
constexpr float kHitContact = 0.4f;
constexpr float kHitRecover = 2.0f;
constexpr float kMountShort = 0.2f;
constexpr float kRideLetGoSeconds = 4.0f;
constexpr float kYellowTurnSeconds = 0.4f;
constexpr float kItemTurnSeconds = 0.5f;
// How long the hit sparks play before they go back to the pool, when the effect does not say.
constexpr float kFxFallbackSeconds = 1.0f;

Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

// A yaw in [0, 360).
float Yaw(const engine::Transform& t) { return engine::Mathf::Repeat360(t.eulerAngles().y); }

}  // namespace

CharMoveProxy::CharMoveProxy(CharBase* _charBase, engine::Ref<engine::Animator> animator, LevelView* _levelView,
                             std::vector<engine::Ref<engine::ParticleSystem>> _emojiList)
    : charBase(_charBase),
      levelView(_levelView),
      emojiList(std::move(_emojiList)),
      char_Ani(std::move(animator)) {
  speed = 1.0f;
  if (charBase) charTrans = charBase->Trans;
}

void CharMoveProxy::ClearData() {
  // Callbacks in the sequence hold this proxy by raw pointer, so the motion has to be stopped
  // before the proxy goes away.
  if (moveTween) moveTween->Kill(false);
}

void CharMoveProxy::Fire(const char* trigger) {
  if (char_Ani) char_Ani->SetTrigger(trigger);
}

Vector3 CharMoveProxy::TilePos(Vector2Int v2) const { return levelView ? levelView->Map_V2ToV3(v2) : Vector3{}; }

// Storing the sequence here is what lets ClearData stop it and CharBase::IsAnimating see it.
void CharMoveProxy::Play(SequencePtr seq) { moveTween = std::move(seq); }

bool CharMoveProxy::IsFlashing() const {
  // The list holds weak pointers, so a finished flash that has been released simply counts as
  // inactive.
  for (auto& w : flashes_)
    if (auto t = w.lock(); t && t->IsActive()) return true;
  return false;
}

// ---------------------------------------------------------------- building blocks

SequencePtr CharMoveProxy::Move_Normal(Vector3 targetPos, float dur) {
  auto seq = engine::NewSequence();
  if (!charTrans) return seq;
  // Keeps the figure's own height, so a leg moves it across the board without lifting or sinking
  // it.
  Vector3 to{targetPos.x, charTrans->position().y, targetPos.z};
  seq->Append(engine::DoMove(*charTrans, to, dur * kWalkPace)->SetEase(Ease::Linear));
  CharBase* owner = charBase;
  // Runs at the end of each leg, so a bump with a walk out and a walk back checks twice.
  seq->AppendCallback(owner->Guarded([owner] { owner->CheckWin(); }));
  return seq;
}

SequencePtr CharMoveProxy::Fall_Normal(Vector3 targetPos, Vector3 dir) {
  auto& eng = engine::engine();
  // Both random draws happen before the early return, so the game's generator advances equally
  // whether or not there is a transform.
  int fallStatus = eng.RandomRange(0, 3);
  const FallKind& k = kFalls[fallStatus];
  int tilt = eng.RandomRange(k.tiltMin, k.tiltMaxExclusive);
  auto seq = engine::NewSequence();
  if (!charTrans) return seq;

  auto ani = char_Ani;
  auto shadow = shadowGO;
  seq->AppendCallback([ani, shadow, fallStatus] {
    GameSound::Play(GameSound::Fall);
    if (ani) {
      ani->SetInteger("FallType", fallStatus);
      ani->SetTrigger("Fall");
    }
    if (shadow) shadow->SetActive(false);
  });
  CharBase* owner = charBase;
  // The delay starts with the fall, so the win window can open 1 s in, while the figure is still
  // dropping for 2.5 s.
  seq->AppendCallback(owner->Guarded([owner] {
    ToolMgr::Instance().DelayCallBack(owner->Guarded([owner] {
                                        if (owner->isLastWinView) GameMgr::Instance().TryOpenWinWindow();
                                      }),
                                      kVictoryAfterFall);
  }));
  const float push = k.duration / speed;
  Vector3 end = targetPos + dir * k.push;
  Vector3 e = charTrans->eulerAngles();
  // Each axis has its own tween so that the sideways push can end early, after 0.5 to 1 s at speed
  // 1, while the drop and tilt go on. All start at 0, and the 2.5 s drop sets the length of the
  // sequence.
  seq->Insert(0, engine::DoMoveX(*charTrans, end.x, push)->SetEase(k.ease));
  seq->Insert(0, engine::DoMoveZ(*charTrans, end.z, push)->SetEase(k.ease));
  seq->Insert(0, engine::DoMoveY(*charTrans, targetPos.y - kFallDepth, kFallSeconds)->SetEase(Ease::InCubic));
  seq->Insert(0, engine::DoRotate(*charTrans, {float(tilt), e.y, e.z}, kFallSeconds, engine::RotateMode::Fast)
                     ->SetEase(Ease::Linear));
  return seq;
}

SequencePtr CharMoveProxy::HitChar(const std::shared_ptr<CharInfo>& hitCharInfo, Action CallBack) {
  // Looked up while the sequence is being built, so the character standing on the tile now is the
  // one that reacts at contact.
  CharBase* bumped = (levelView && hitCharInfo) ? levelView->TryGetCharByV2(hitCharInfo->v2) : nullptr;
  auto seq = engine::NewSequence();
  seq->AppendCallback([ani = char_Ani] {
    if (ani) ani->SetTrigger("Hit");
  });
  seq->AppendInterval(kHitContact);
  CharBase* owner = charBase;
  std::function<void()> bumpedHit;
  if (bumped)
    bumpedHit = bumped->Guarded([bumped, CallBack] { bumped->Hit(CallBack); });
  else
    bumpedHit = CallBack;  // nobody there to react: the bump's target must still be let go
  Vector2Int at = hitCharInfo ? hitCharInfo->v2 : Vector2Int{};
  seq->AppendCallback(owner->Guarded([this, bumpedHit, bumped, at] {
    if (bumpedHit) bumpedHit();
    Vector3 pos = bumped && bumped->Trans ? bumped->Trans->position() : TilePos(at);
    float yaw = charTrans ? Yaw(*charTrans) : 0.0f;
    // Three sparks fanned around the walking direction: a yaw of 60 gives 60, 75 and 45.
    SpawnHitFx(pos, {yaw, yaw + 15.0f, yaw - 15.0f});
    FlashModel(1, 0.4f, 0.0f, FlashType::Main);
  }));
  // The walker waits 2 s after contact at 0.4 s. CharBase::Hit calls back 5/3 s after contact, at
  // about 2.07 s, so the bumped character is released before the walker starts back at 2.4 s.
  seq->AppendInterval(kHitRecover);
  return seq;
}

// `angle` is the yaw to end at, not the amount to turn. Returns null without a transform, and the
// caller stores the tween itself.
engine::TweenPtr CharMoveProxy::Rotate(float angle, float dur, Action CallBack, bool /*isRight*/) {
  if (!charTrans) return nullptr;
  auto trans = charTrans;
  float from = trans->localEulerAngles().y;
  // The yaw alone is tweened through the whole difference (beyond 360), pitch and roll held at 0.
  auto tween = engine::DoTo([from] { return from; },
                            [trans](float y) {
                              if (!trans) return;
                              if (y < 0) y += 360.0f;
                              // The tween runs on unwrapped numbers and each frame is folded back:
                              // from 240 to 420, the value 400 is shown as 40. Folding the end
                              // value beforehand would turn the figure backwards from 240 to 60.
                              if (y > 360.0f) y -= 360.0f;
                              trans->SetLocalEulerAngles({0, y, 0});
                            },
                            angle, dur);
  tween->SetTarget(charTrans.get());
  if (CallBack) tween->OnComplete(CallBack);
  return tween;
}

SequencePtr CharMoveProxy::FlashModel(int loopTime, float dur, float flashGap, FlashType flashType) {
  auto seq = engine::NewSequence();
  if (flashType == FlashType::None || !charBase || !charBase->renderer) return seq;
  std::shared_ptr<engine::Material> mat = charBase->renderer->material();
  if (!mat) return seq;
  const std::string prop = flashType == FlashType::Main ? "_Color" : "_OutlineColor";
  // A flash that starts during another on the same material and property would read a half-tinted
  // colour as its base and leave the model that way. In that case the base saved by the first
  // flash is kept.
  bool sameRunning = !flashMaterial_.expired() && flashMaterial_.lock() == mat && flashProp_ == prop && IsFlashing();
  if (!sameRunning) {
    flashBase_ = mat->GetColor(prop);
    flashMaterial_ = mat;
    flashProp_ = prop;
  }
  const engine::Color base = flashBase_;
  auto get = [mat, prop] { return mat->GetColor(prop); };
  auto set = [mat, prop](engine::Color c) { mat->SetColor(prop, c); };
  // Each round goes to the flash colour and back, taking `dur` each way: one round at 0.4 s with
  // no gap lasts 0.8 s.
  for (int i = 0; i < loopTime; ++i) {
    seq->Append(engine::DoTo(get, set, kFlashColor, dur));
    seq->Append(engine::DoTo(get, set, base, dur));
    if (flashGap > 0) seq->AppendInterval(flashGap);
  }
  // Forget flashes that are over, then keep this one for the idle test.
  std::erase_if(flashes_, [](auto& w) {
    auto t = w.lock();
    return !t || !t->IsActive();
  });
  flashes_.push_back(seq);
  return seq;
}

// Places three pooled effects above `pos`, at heights 0.5, 0.7 and 0.3, one for each yaw. If the
// pool returns nothing for one, the others are still placed.
void CharMoveProxy::SpawnHitFx(Vector3 pos, const float (&yaws)[3]) {
  static constexpr float kUp[3] = {0.5f, 0.7f, 0.3f};
  auto& pool = ObjectPool::Instance();
  for (int i = 0; i < 3; ++i) {
    auto fx = pool.Get("FXHit");
    if (!fx) continue;
    fx->transform().SetPosition(pos + Vector3::up() * kUp[i]);
    fx->transform().SetRotation(engine::Quaternion::Euler(0, yaws[i], 0));
    float life = kFxFallbackSeconds;
    if (auto ps = fx->GetComponent<engine::ParticleSystem>()) {
      ps->Play();
      // A looping effect has no end of its own, so it keeps the fallback time and still goes back
      // to the pool.
      if (!ps->loop) life = ps->startDelay + ps->duration;
    }
    pool.RecycleAfter(fx, life);
  }
}

void CharMoveProxy::ImpulseNextFrame(engine::Ref<engine::Rigidbody> body, Vector3 impulse) {
  ToolMgr::Instance().DelayCallBack([body, impulse] {
    // The push comes in a delayed callback, after the caller has woken the bodies and called
    // SetDead. The body is tested again because the level may be gone by then.
    if (body) body->AddForce(impulse, engine::ForceMode::Impulse);
  });
}

// ---------------------------------------------------------------- plain moves

void CharMoveProxy::Move_Fall(Vector2Int targetV2, std::array<Action, 2> callBack) {
  if (!charTrans) return;
  Vector3 vec = TilePos(targetV2);
  Vector3 pos = charTrans->position();
  Vector3 dir = Flat(vec - pos).normalized();
  // The edge lies half a unit before the target's centre, at the walker's height. From x = 0 to a
  // target at x = 3 it is at 2.5; at speed 1, Move_Normal gets 2.5 as its duration, and a type 0
  // fall then pushes on to 2.9.
  Vector3 edge{vec.x - 0.5f * dir.x, pos.y, vec.z - 0.5f * dir.z};
  float d = Vector3::Distance(pos, edge);
  auto seq = engine::NewSequence();
  seq->AppendCallback([this] { Fire("Walk"); });
  seq->Append(Move_Normal(edge, d / speed));
  // callBack[0] runs at the edge as the fall begins, callBack[1] after the whole fall. Hiding the
  // figure belongs in the second, or the drop would not be seen.
  seq->AppendCallback([cb = callBack[0]] {
    if (cb) cb();
  });
  seq->Append(Fall_Normal(edge, dir));
  seq->AppendCallback([cb = callBack[1]] {
    if (cb) cb();
  });
  Play(seq);
}

void CharMoveProxy::Move_Hit(Vector2Int targetV2, Vector2Int initV2, const std::shared_ptr<CharInfo>& hitCharInfo,
                             std::array<Action, 2> callBack) {
  if (!charTrans) return;
  Vector3 vec = TilePos(targetV2);
  Vector3 home = TilePos(initV2);
  float d = Vector3::Distance(charTrans->position(), vec);
  auto seq = engine::NewSequence();
  // Runs last in both branches, so the walker is given back after it has returned to its own tile.
  auto done = [this, cb = callBack[0]] {
    Fire("Stop");
    if (cb) cb();
  };
  // The obstacle is right next to the walker, so it bumps where it stands: no walk trigger and no
  // legs of zero length.
  if (targetV2 == initV2) {
    seq->Append(HitChar(hitCharInfo, callBack[1]));
    seq->AppendCallback(done);
  } else {
    seq->AppendCallback([this] { Fire("Walk"); });
    seq->Append(Move_Normal(vec, d / speed));
    seq->Append(HitChar(hitCharInfo, callBack[1]));
    // Takes the same time as the way out, as both cover the distance between the start tile and
    // the stand tile. No turn is added, so the figure keeps facing the character it hit.
    seq->Append(Move_Normal(home, d / speed));
    seq->AppendCallback(done);
  }
  Play(seq);
}

void CharMoveProxy::Move_Stop(Vector2Int targetV2, std::array<Action, 1> callBack) {
  if (!charTrans) return;
  Vector3 vec = TilePos(targetV2);
  float d = Vector3::Distance(charTrans->position(), vec);
  auto seq = engine::NewSequence();
  seq->AppendCallback([this] { Fire("Walk"); });
  seq->Append(Move_Normal(vec, d / speed));
  // The board was already updated at the tap; this callback just reports that the figure has
  // caught up.
  seq->AppendCallback([this, cb = callBack[0]] {
    if (cb) cb();
    Fire("Stop");
  });
  Play(seq);
}

// ---------------------------------------------------------------- red moves

engine::SequencePtr CharMoveProxy::BeginRedWalk(Vector3 from, Vector3 dir, Vector2Int rideV2, Action atMount,
                                                Vector3& mount) {
  // Stops 0.2 short of the passenger's tile centre: with the passenger at x = 2 and a walk along
  // +x, the mount point is x = 1.8. It is handed back through `mount` because the callers measure
  // their next leg from it.
  mount = TilePos(rideV2) - dir * kMountShort;
  auto seq = engine::NewSequence();
  seq->AppendCallback([this] { Fire("Walk"); });
  seq->Append(Move_Normal(mount, (mount - from).magnitude() / speed));
  seq->AppendCallback([cb = std::move(atMount)] {
    if (cb) cb();
  });
  return seq;
}

// Callback order: [0] at the mount point, [2] at the edge, [1] after the fall. A passenger is
// required; without one nothing is played and no callback runs.
void CharMoveProxy::Move_Fall_RedVer(Vector2Int targetV2, const std::shared_ptr<CharInfo>& rideCharInfo,
                                     engine::Transform* redRideTrans, std::array<Action, 3> callBack) {
  if (!charTrans || !rideCharInfo) return;
  Vector3 pos = charTrans->position();
  Vector3 vec2 = TilePos(targetV2);
  Vector3 dir = (vec2 - pos).normalized();
  Vector3 edge = vec2 - dir * 0.5f;
  Vector3 mount;
  auto seq = BeginRedWalk(pos, dir, rideCharInfo->v2, callBack[0], mount);
  // The two legs add up to the direct walk. Start 0, passenger at 1 and target at 3 give a mount
  // at 0.8 and an edge at 2.5, so the legs are 0.8 and 1.7.
  seq->Append(Move_Normal(edge, (edge - mount).magnitude() / speed));
  seq->AppendCallback([cb = callBack[2]] {
    if (cb) cb();
  });
  seq->Append(Fall_Normal(edge, dir));
  if (redRideTrans) {
    Vector3 local = redRideTrans->localPosition();
    Vector3 world = redRideTrans->TransformPoint(dir);
    // Joined to the fall, so the passenger begins to drift off as the drop starts. At 4 s it
    // outlasts the 2.5 s fall, so callBack[1] waits for it.
    seq->Join(engine::DoLocalMove(*redRideTrans, local + world * 0.5f + Vector3{0, 1, 0}, kRideLetGoSeconds)
                  ->SetEase(Ease::InSine));
  }
  seq->AppendCallback([cb = callBack[1]] {
    if (cb) cb();
  });
  Play(seq);
}

void CharMoveProxy::Move_Hit_RedVer(Vector2Int targetV2, Vector2Int initV2, const std::shared_ptr<CharInfo>& rideCharInfo,
                                    const std::shared_ptr<CharInfo>& hitCharInfo, std::array<Action, 3> callBack) {
  if (!charTrans || !rideCharInfo) return;
  Vector3 vec = TilePos(targetV2);
  Vector3 home = TilePos(initV2);
  Vector3 dir = (vec - home).normalized();
  Vector3 mount;
  // The indices differ from the fall: here [2] runs at the mount point, [1] goes to the bumped
  // character, and [0] runs once the walker is home.
  auto seq = BeginRedWalk(home, dir, rideCharInfo->v2, callBack[2], mount);
  float d1 = (mount - home).magnitude();
  float d2 = (vec - mount).magnitude();
  seq->Append(Move_Normal(vec, d2 / speed));
  seq->Append(HitChar(hitCharInfo, callBack[1]));
  // The way back is a single leg with no stop at the mount point. A mount at 0.8 and a stand tile
  // at 2 give 0.8 + 1.2, so it keeps the pace of the way out.
  seq->Append(Move_Normal(home, d1 / speed + d2 / speed));
  seq->AppendCallback([this, cb = callBack[0]] {
    Fire("Stop");
    if (cb) cb();
  });
  Play(seq);
}

void CharMoveProxy::Move_Stop_RedVer(Vector2Int targetV2, Vector2Int initV2, const std::shared_ptr<CharInfo>& rideCharInfo,
                                     std::array<Action, 2> callBack) {
  if (!charTrans || !rideCharInfo) return;
  Vector3 vec = TilePos(targetV2);
  Vector3 home = TilePos(initV2);
  Vector3 dir = (vec - home).normalized();
  Vector3 mount;
  auto seq = BeginRedWalk(home, dir, rideCharInfo->v2, callBack[0], mount);
  seq->Append(Move_Normal(vec, (vec - mount).magnitude() / speed));
  // Here [0] was used at the mount point and [1] marks the arrival on the target tile.
  seq->AppendCallback([this, cb = callBack[1]] {
    if (cb) cb();
    if (char_Ani) char_Ani->SetBool("Walk", false);
    Fire("Stop");
  });
  Play(seq);
}

// ---------------------------------------------------------------- knock-out, turns

void CharMoveProxy::KickOut(bool isRedVer, float rangeAngle, std::vector<Action> /*callBack*/) {
  if (!charTrans || !charBase) return;
  auto& eng = engine::engine();
  float forceAmount = float(eng.RandomRange(350, 400));
  // Equal parts sideways and up give a 45 degree throw, turned about the vertical by rangeAngle.
  // It is normalised below, so the strength is forceAmount alone, 350 to 399.
  Vector3 forceDirection = engine::Quaternion::Euler(0, rangeAngle, 0) * Vector3{1, 1, 0};
  Vector3 impulse = forceDirection.normalized() * forceAmount;
  SpawnHitFx(charTrans->position(), {rangeAngle + 90.0f, rangeAngle + 105.0f, rangeAngle + 75.0f});

  // The bodies sleep while the figure is animated; they wake for the throw.
  auto wake = [](const engine::Ref<engine::RagdollController>& r) {
    if (!r) return;
    for (auto& b : r->bodies())
      if (b) b->SetEnabled(true);
  };
  wake(charBase->ragdoll);
  // The body mesh goes limp with the pelvis it hangs from.
  auto limp = [](const engine::Ref<engine::Renderer>& mesh, const engine::Ref<engine::Rigidbody>& pelvis) {
    if (mesh && pelvis) mesh->transform().SetParent(&pelvis->transform(), true);
  };
  limp(charBase->renderer, charBase->rootRB);
  // A red character may carry a passenger, whose model needs its own limp mesh, ragdoll and push.
  // The cast gives null for any other type, so each passenger step tests `red` first.
  if (isRedVer) {
    auto* red = dynamic_cast<Char_Red*>(charBase);
    if (red && red->rideModel) red->rideModel->transform().SetParent(charTrans.get(), true);
    if (red && red->rideModel)
      limp(Util::GetChildControl<engine::Renderer>(red->rideModel, "Character_02/Character_02"), red->rootRB_rideVer);
    if (red && red->rideAnimator) red->rideAnimator->SetTrigger("Fall");
    if (shadowGO) shadowGO->SetActive(false);
    if (charBase->ragdoll) charBase->ragdoll->SetDead();
    ImpulseNextFrame(charBase->rootRB, impulse);
    if (red) wake(red->rideRagdoll);
    if (red && red->rideRagdoll) red->rideRagdoll->SetDead();
    // The passenger gets one and a half times the push, so the two bodies fly apart: 360 for the
    // red one means 540 for its passenger.
    if (red) ImpulseNextFrame(red->rootRB_rideVer, impulse * 1.5f);
  } else {
    if (charBase->ragdoll) charBase->ragdoll->SetDead();
    if (shadowGO) shadowGO->SetActive(false);
    ImpulseNextFrame(charBase->rootRB, impulse);
  }
}

void CharMoveProxy::Yellow_Hitted(Action callBack) {
  // A new hit replaces the turn or move still playing, and that one's completion must not be
  // counted on by the caller.
  if (moveTween) moveTween->Kill(false);
  if (!charBase || !charBase->Exists() || !charTrans || !charInfo) return;
  // The caller must have put the new direction into charInfo already; the turn just brings the
  // figure to it.
  engine::Quaternion target = KelTools::DirToQuat(charInfo->charDir);
  if (charTrans->rotation() == target) {
    if (callBack) callBack();
    return;
  }
  // Every turn is one step clockwise: +60 degrees, Upper reached at 360 rather than back at 0.
  float to = KelTools::DirAngle(charInfo->charDir);
  if (to == 0.0f) to = 360.0f;
  // Starts from the present yaw, written so that it lies below `to` and the turn runs clockwise.
  // For Upper, `to` is 360 and a yaw of 300 gives 360 - 60 = 300. Interrupted at yaw 30 on the way
  // to 60, it goes on from 30.
  float from = to - engine::Mathf::Repeat360(to - Yaw(*charTrans));
  auto trans = charTrans;
  auto tween = engine::DoTo([from] { return from; },
                            [trans](float y) {
                              if (trans) trans->SetEulerAngles({0, y, 0});
                            },
                            to, kYellowTurnSeconds);
  tween->SetTarget(charTrans.get());
  CharBase* owner = charBase;
  tween->OnComplete(owner->Guarded([owner, callBack] {
    if (owner->Exists() && callBack) callBack();
  }));
  moveTween = tween;
}

void CharMoveProxy::Item_Rotate(std::array<Action, 1> callBack) {
  if (!charTrans) return;
  // The half turn matches the Opposite direction that CharBase::Item_Rotate has already written to
  // the model. The end value may pass 360, which Rotate folds back.
  moveTween = Rotate(Yaw(*charTrans) + 180.0f, kItemTurnSeconds, callBack[0], false);
}
