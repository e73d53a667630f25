// The character figure: a chunky low-poly body (legs, torso, arms, a big head with a face and a
// cap whose peak points where the figure faces), posed from its animator's state every frame.
//
// Figure space: feet at the origin, 1 unit tall, facing +z, its right along +x; the body mesh
// of a character is drawn scaled from this to its MeshFilter size.
#pragma once

#include <string>

#include "platform/sdl/Geometry.h"

namespace platform {

// What the figure shows, read from the animator and the objects around it.
struct FigureInput {
  // The clip the animator's data names for its state: "walk", "fall", "recoil" (ran into
  // someone), "stagger" (bumped), "duck" (braces for a blow), "settle" (halts), or "" to rest.
  std::string clip;
  float stateTime = 0;         // seconds in the state
  int idleIndex = 0;           // the "gesture" input (0..99) picks a resting gesture
  float idleTime = 0;          // seconds since the gesture input last changed
  int fallType = 0;            // the "flail" input (0..2): how the figure flails while falling
  bool limp = false;           // the ragdoll has taken over (knocked out)
  bool rider = false;          // a small figure riding on another one's head (figure "rider")
  float time = 0;              // a running clock for loops that outlast a state
  // Moving over the ground (units per second): a figure carried along by a move, whatever its
  // animator says (the walk back after a bump), walks.
  float groundSpeed = 0;
};

enum class FaceKind { Calm, Shocked, Dizzy, Happy };

// What the figure wears for its colour, so that the rules read without telling hues apart: a
// white figure is plain, a yellow one bears a turning arrow, a blue one a frost star, a red one
// a crown.
enum class FigureMark { None, Turn, Frost, Crown };

struct FigurePose {
  Vector3 offset{};  // of the whole figure
  float bob = 0;     // lift of the whole figure
  float squash = 1;  // height factor of the whole figure
  float leanX = 0;   // degrees at the hips; positive leans forward
  float leanZ = 0;   // sideways
  float twist = 0;   // turn at the hips
  float headX = 0, headY = 0, headZ = 0;
  // [0] left, [1] right. Pitch: positive swings forward and up. Roll: positive lifts outward.
  float armPitch[2] = {0, 0};
  float armRoll[2] = {6, 6};
  float legPitch[2] = {0, 0};
  float legRoll[2] = {0, 0};
  FaceKind face = FaceKind::Calm;
  FigureMark mark = FigureMark::None;
};

FigurePose PoseFor(const FigureInput& in);

// The board camera looks down steeply (about 57 degrees): drawn in true perspective, a figure
// turned to a diagonal shows the top of its wide head and its shoulders run up the screen, so it
// reads as lying on its side. Figures therefore lean back along the camera's line of sight,
// hinged at `hinge` (the feet of the whole figure, a rider's carrier's for a rider), until they
// are seen as from `viewPitch` degrees above; the board itself keeps the steep view.
// `cameraForward` is the camera's line of sight in world space.
Affine LeanToViewer(const Affine& world, Vector3 hinge, Vector3 cameraForward, float viewPitch = 22.0f);

// Appends the posed figure, in figure space, to `out`. With `outline` > 0 every large part gets
// an inward-facing shell that much bigger, drawn in the outline colour behind it.
void BuildFigure(const FigurePose& pose, float outline, Mesh& out);

}  // namespace platform
