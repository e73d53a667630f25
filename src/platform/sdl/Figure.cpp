#include "platform/sdl/Figure.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace platform {

namespace {
constexpr float kPi = engine::Mathf::PI;

float Ramp(float t, float len) { return std::clamp(t / len, 0.0f, 1.0f); }
// 0 -> 1 -> 0 over `len` seconds.
float Pulse(float t, float len) { return t >= 0 && t < len ? std::sin(kPi * t / len) : 0.0f; }

void Idle(const FigureInput& in, FigurePose& p) {
  float breath = std::sin(2 * kPi * in.time / 1.8f);
  p.squash = 1 + 0.012f * breath;
  p.armRoll[0] = p.armRoll[1] = 6 + 2 * breath;
  // A short gesture whenever the gesture input picks a new value, so the board never stands frozen.
  float u = in.idleTime, w = Pulse(u, 1.0f);
  int i = in.idleIndex;
  if (i >= 60 && i < 75) {  // looks left and right
    p.headY = 32 * std::sin(2 * kPi * std::min(u, 1.0f)) * w;
  } else if (i >= 75 && i < 88) {  // stretches
    p.armPitch[0] = p.armPitch[1] = 165 * w;
    p.armRoll[0] = p.armRoll[1] = 6 + 14 * w;
    p.squash += 0.04f * w;
    p.face = w > 0.5f ? FaceKind::Happy : FaceKind::Calm;
  } else if (i >= 88) {  // a little hop
    float crouch = Pulse(u, 0.25f), air = Pulse(u - 0.25f, 0.45f);
    p.squash -= 0.08f * crouch;
    p.bob = 0.12f * air;
    p.armRoll[0] = p.armRoll[1] = 6 + 30 * air;
    p.face = air > 0 ? FaceKind::Happy : FaceKind::Calm;
  }
}

void Walk(const FigureInput& in, FigurePose& p) {
  float ph = 2 * kPi * 2.6f * in.stateTime;
  float s = std::sin(ph);
  p.legPitch[0] = 34 * s;
  p.legPitch[1] = -34 * s;
  p.armPitch[0] = -30 * s;
  p.armPitch[1] = 30 * s;
  p.bob = 0.03f * std::fabs(std::sin(ph));
  p.leanX = 7;
}

void Flail(const FigureInput& in, FigurePose& p) {
  float t = in.time;
  p.face = FaceKind::Dizzy;
  switch (in.fallType) {
    case 1:  // curled up, reaching forward
      p.armPitch[0] = 80 + 12 * std::sin(t * 9);
      p.armPitch[1] = 80 - 12 * std::sin(t * 9);
      p.legPitch[0] = p.legPitch[1] = 55;
      p.headX = 20;
      p.leanX = 18;
      break;
    case 2:  // spread out like a star
      p.armRoll[0] = p.armRoll[1] = 85 + 10 * std::sin(t * 11);
      p.legRoll[0] = p.legRoll[1] = 28;
      p.headX = -15;
      break;
    default:  // arms wheeling over the head
      p.armPitch[0] = 150 + 35 * std::sin(t * 14);
      p.armPitch[1] = 150 - 35 * std::sin(t * 14);
      p.armRoll[0] = p.armRoll[1] = 20;
      p.legPitch[0] = 25 * std::sin(t * 12);
      p.legPitch[1] = -25 * std::sin(t * 12);
      break;
  }
}
}  // namespace

FigurePose PoseFor(const FigureInput& in) {
  FigurePose p;
  const std::string& s = in.clip;
  float t = in.stateTime;
  if (in.limp) {
    p.face = FaceKind::Dizzy;
    p.armPitch[0] = 40;
    p.armPitch[1] = -25;
    p.armRoll[0] = 75;
    p.armRoll[1] = 55;
    p.legPitch[0] = 30;
    p.legPitch[1] = -12;
    p.legRoll[0] = 22;
    p.legRoll[1] = 12;
    p.headX = 28;
    p.headZ = 18;
  } else if (s == "fall") {
    Flail(in, p);
  } else if (s == "walk" || (in.groundSpeed > 0.3f && s != "duck" && !in.rider)) {
    FigureInput w = in;
    if (s != "walk") w.stateTime = in.time;
    Walk(w, p);
  } else if (s == "recoil" && t < 0.8f) {  // the walker runs into someone and recoils
    float k = t < 0.12f ? t / 0.12f : std::max(0.0f, 1 - (t - 0.12f) / 0.68f);
    p.leanX = -24 * k;
    p.headX = -12 * k;
    p.armPitch[0] = p.armPitch[1] = 70 * k;
    p.armRoll[0] = p.armRoll[1] = 6 + 30 * k;
    p.face = k > 0.2f ? FaceKind::Shocked : FaceKind::Calm;
  } else if (s == "stagger" && t < 1.3f) {  // bumped: staggers and wobbles
    float k = 1 - Ramp(t, 1.3f);
    p.leanX = -12 * k;
    p.leanZ = 16 * std::sin(t * 17) * k;
    p.armRoll[0] = p.armRoll[1] = 6 + 55 * k;
    p.armPitch[0] = p.armPitch[1] = 25 * k;
    p.face = FaceKind::Shocked;
  } else if (s == "duck") {  // the hammer is coming: ducks with its arms over its head
    float k = Ramp(t, 0.15f);
    p.squash = 1 - 0.12f * k;
    p.headX = 18 * k;
    p.armPitch[0] = p.armPitch[1] = 155 * k;
    p.armRoll[0] = p.armRoll[1] = 6 + 18 * k;
    p.legRoll[0] = p.legRoll[1] = 10 * k;
    p.face = FaceKind::Shocked;
  } else if (s == "settle" && t < 0.35f) {  // halts with a little settle
    float k = Pulse(t, 0.35f);
    p.squash = 1 - 0.08f * k;
    p.leanX = -7 * k;
  } else {
    Idle(in, p);
  }

  if (in.rider) {
    // Sits on the carrier's head, legs either side, cheering; it keeps its seat while it falls.
    p.offset = {0, -0.62f, -0.06f};
    p.legPitch[0] = p.legPitch[1] = 75;
    p.legRoll[0] = p.legRoll[1] = 38;
    p.bob = 0.02f * std::fabs(std::sin(in.time * 7));
    if (s != "fall" && !in.limp) {
      p.armPitch[0] = 150 + 18 * std::sin(in.time * 6);
      p.armPitch[1] = 150 - 18 * std::sin(in.time * 6);
      p.armRoll[0] = p.armRoll[1] = 28;
      p.face = FaceKind::Happy;
      p.leanX = p.leanZ = p.twist = 0;
    }
  }
  return p;
}

Affine LeanToViewer(const Affine& world, Vector3 hinge, Vector3 cameraForward, float viewPitch) {
  Vector3 flat{cameraForward.x, 0, cameraForward.z};
  float len = flat.magnitude();
  if (len < 1e-4f || cameraForward.y >= 0) return world;  // looking straight down, or not down at all
  flat = flat * (1.0f / len);
  float pitch = std::atan2(-cameraForward.y, len) * engine::Mathf::Rad2Deg;
  float lean = pitch - viewPitch;
  if (lean <= 0) return world;
  // About the camera's horizontal axis: the figure's top goes away from the camera.
  Vector3 axis = Vector3::Cross(Vector3::up(), flat);
  Affine turn = Affine::TRS({}, Quaternion::AngleAxis(lean, axis), {1, 1, 1});
  return Affine::Translate(hinge) * turn * Affine::Translate(-hinge) * world;
}

void BuildFigure(const FigurePose& p, float outline, Mesh& out) {
  auto part = [&](const Affine& frame, Vector3 c, Vector3 s, Slot slot) {
    if (outline > 0) {
      AddBox(out, BoxFrame(frame, c, s + Vector3{2 * outline, 2 * outline, 2 * outline}), Slot::Outline, true);
      out.parts.back().enclosedFirst = int(out.parts.size());
      out.parts.back().enclosedCount = 1;
    }
    AddBox(out, BoxFrame(frame, c, s), slot);
  };
  auto plain = [&](const Affine& frame, Vector3 c, Vector3 s, Slot slot) { AddBox(out, BoxFrame(frame, c, s), slot); };
  // Flat features on a front face: one quad each.
  auto detail = [&](const Affine& frame, Vector3 c, Vector3 s, Slot slot) {
    AddPlate(out, BoxFrame(frame, c + Vector3{0, 0, s.z * 0.5f}, {s.x, s.y, 1}), slot);
  };

  // A big head on a small body: the face is what the player reads.
  Affine root = Affine::Translate(p.offset + Vector3{0, p.bob, 0}) * Affine::Scale({1, p.squash, 1});
  Affine hips = root * Affine::Translate({0, 0.20f, 0}) * Affine::Rotate(p.leanX, p.twist, p.leanZ);

  // Legs and shoes; the shoes stick out forward.
  for (int k = 0; k < 2; ++k) {
    float side = k == 0 ? -1.0f : 1.0f;
    Affine hip = root * Affine::Translate({0.08f * side, 0.20f, 0}) *
                 Affine::Rotate(-p.legPitch[k], 0, p.legRoll[k] * side);
    plain(hip, {0, -0.08f, 0}, {0.12f, 0.17f, 0.14f}, Slot::Accent);
    plain(hip, {0, -0.175f, 0.035f}, {0.135f, 0.05f, 0.2f}, Slot::Dark);
  }

  part(hips, {0, 0.13f, 0}, {0.32f, 0.26f, 0.24f}, Slot::Main);
  detail(hips, {0, 0.11f, 0.121f}, {0.2f, 0.13f, 0.01f}, Slot::Light);  // belly patch

  for (int k = 0; k < 2; ++k) {
    float side = k == 0 ? -1.0f : 1.0f;
    Affine shoulder = hips * Affine::Translate({0.205f * side, 0.23f, 0}) *
                      Affine::Rotate(-p.armPitch[k], 0, p.armRoll[k] * side);
    part(shoulder, {0, -0.09f, 0}, {0.09f, 0.2f, 0.1f}, Slot::Main);
    plain(shoulder, {0, -0.215f, 0}, {0.105f, 0.09f, 0.105f}, Slot::Light);
  }

  // The head tips back a little, so the face looks up at a camera above the board.
  Affine neck = hips * Affine::Translate({0, 0.26f, 0}) * Affine::Rotate(p.headX - 16, p.headY, p.headZ);
  // The head in two halves under one outline: the face's half in the main colour, the back
  // half as hair. From above the head is split light (the face's side) and dark (the back), and
  // from behind, where there is no face, it says "going away".
  if (outline > 0) {
    AddBox(out, BoxFrame(neck, {0, 0.18f, 0}, Vector3{0.44f, 0.36f, 0.38f} + Vector3{2, 2, 2} * outline),
           Slot::Outline, true);
    out.parts.back().enclosedFirst = int(out.parts.size());
    out.parts.back().enclosedCount = 2;
  }
  plain(neck, {0, 0.18f, 0.095f}, {0.44f, 0.36f, 0.19f}, Slot::Main);
  plain(neck, {0, 0.18f, -0.095f}, {0.44f, 0.36f, 0.19f}, Slot::Accent);

  const float fz = 0.191f;  // just in front of the face
  auto eyes = [&](float w, float h, float y) {
    for (float x : {-0.1f, 0.1f}) {
      detail(neck, {x, y, fz}, {w, h, 0.02f}, Slot::Dark);
      if (h > 0.05f) detail(neck, {x - w * 0.22f, y + h * 0.22f, fz + 0.011f}, {w * 0.35f, w * 0.35f, 0.01f}, Slot::White);
    }
  };
  switch (p.face) {
    case FaceKind::Shocked:
      eyes(0.1f, 0.14f, 0.21f);
      detail(neck, {0, 0.075f, fz}, {0.08f, 0.08f, 0.02f}, Slot::Dark);
      break;
    case FaceKind::Dizzy:
      eyes(0.1f, 0.03f, 0.21f);
      detail(neck, {0, 0.08f, fz}, {0.07f, 0.05f, 0.02f}, Slot::Dark);
      break;
    case FaceKind::Happy:
      eyes(0.09f, 0.035f, 0.22f);
      detail(neck, {0, 0.085f, fz}, {0.16f, 0.045f, 0.02f}, Slot::Dark);
      break;
    case FaceKind::Calm:
      eyes(0.09f, 0.125f, 0.21f);
      detail(neck, {0, 0.08f, fz}, {0.11f, 0.03f, 0.02f}, Slot::Dark);
      break;
  }
  plain(neck, {0, 0.14f, fz + 0.02f}, {0.055f, 0.055f, 0.05f}, Slot::Side);  // nose

  // The colour's mark, on the chest and, bigger, on the back of the head (what a figure facing
  // away shows most of); the crown sits on top of the head, which every facing shows.
  auto both = [&](const std::function<void(const Affine&)>& draw) {
    draw(hips * Affine::Translate({0, 0.13f, 0.121f}));
    draw(neck * Affine::Translate({0, 0.19f, -0.19f}) * Affine::Rotate(0, 180, 0) * Affine::Scale({1.5f, 1.5f, 1}));
  };
  auto flat = [&](const Affine& f, float x, float y, float w, float h, float deg, Slot slot) {
    AddPlate(out, f * Affine::Translate({x, y, 0.012f}) * Affine::Rotate(0, 0, deg) * Affine::Scale({w, h, 1}), slot);
  };
  switch (p.mark) {
    case FigureMark::Turn:  // a clockwise arrow: an open ring of short strokes ending in a head
      both([&](const Affine& f) {
        constexpr int kStrokes = 7;
        for (int i = 0; i < kStrokes; ++i) {
          float a = (40.0f + 40.0f * float(i)) * kPi / 180.0f;  // from the top, clockwise as seen
          flat(f, 0.075f * std::sin(a), 0.075f * std::cos(a), 0.03f, 0.055f, -(40.0f + 40.0f * float(i)) + 90.0f,
               Slot::Dark);
        }
        flat(f, -0.005f, 0.085f, 0.06f, 0.06f, 45.0f, Slot::Dark);  // the head, at the top
      });
      break;
    case FigureMark::Frost:  // a six-pointed star of three crossed bars, white
      both([&](const Affine& f) {
        for (float deg : {0.0f, 60.0f, 120.0f}) flat(f, 0, 0, 0.035f, 0.19f, deg, Slot::White);
        flat(f, 0, 0, 0.06f, 0.06f, 45.0f, Slot::White);
      });
      break;
    case FigureMark::Crown: {  // a band with three points, on top of the head
      plain(neck, {0, 0.395f, 0}, {0.34f, 0.07f, 0.3f}, Slot::Gold);
      for (float x : {-0.12f, 0.0f, 0.12f}) plain(neck, {x, 0.46f, 0}, {0.07f, 0.09f, 0.07f}, Slot::Gold);
      break;
    }
    case FigureMark::None:
      break;
  }
}

}  // namespace platform
