// Low-poly geometry for the 3D view: affine frames, meshes made of coloured triangles, and the
// builders the named meshes and the character figure are put together with.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"

namespace platform {

using engine::Quaternion;
using engine::Vector3;

// A frame: x, y, z axes (rotation and scale folded in) and an origin.
struct Affine {
  Vector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, t{0, 0, 0};

  Vector3 Apply(Vector3 p) const { return x * p.x + y * p.y + z * p.z + t; }
  Vector3 ApplyDir(Vector3 d) const { return x * d.x + y * d.y + z * d.z; }
  Affine operator*(const Affine& o) const {
    return {ApplyDir(o.x), ApplyDir(o.y), ApplyDir(o.z), Apply(o.t)};
  }
  float Determinant() const { return Vector3::Dot(x, Vector3::Cross(y, z)); }

  static Affine TRS(Vector3 pos, Quaternion rot, Vector3 scale) {
    return {rot * Vector3{scale.x, 0, 0}, rot * Vector3{0, scale.y, 0}, rot * Vector3{0, 0, scale.z}, pos};
  }
  static Affine Translate(Vector3 p) { return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, p}; }
  static Affine Scale(Vector3 s) { return {{s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}, {}}; }
  // Degrees, in the engine's Euler order (Z, then X, then Y).
  static Affine Rotate(float xDeg, float yDeg, float zDeg) {
    return TRS({}, Quaternion::Euler(xDeg, yDeg, zDeg), {1, 1, 1});
  }
};

// Which colour of the material a face takes; the renderer turns slots into colours.
enum class Slot : uint8_t {
  Main,     // the material's main colour
  Side,     // a darker shade of it (sides of tiles, trousers)
  Accent,   // a second colour ("_HeadColor" when the material has one, else a deeper shade)
  Dark,     // near black: eyes, mouth, shoes
  Light,    // a lighter tint of the main colour (hands)
  White,    // white whatever the material (the glint in an eye)
  Outline,  // "_OutlineColor": the shell behind toon-shaded parts
  Gold,     // gold whatever the material (a crown)
};

struct Face {
  uint16_t a, b, c;
  Slot slot;
  uint16_t part;
};

// A convex piece of a mesh. Its faces never overlap once the ones turned away are dropped, so
// pieces are painted whole, by the depth of their centre; a shell goes just before its piece.
struct Part {
  Vector3 centre;
  bool shell = false;
  // A shell around several pieces goes just before the farthest of them: pieces
  // [enclosedFirst, enclosedFirst + enclosedCount) (a shell without them: the next piece).
  int enclosedFirst = -1;
  int enclosedCount = 0;
};

// Triangles wound so that Cross(b - a, c - a) points out of the solid.
struct Mesh {
  std::vector<Vector3> v;
  std::vector<uint8_t> alpha;  // per vertex, multiplies the material's alpha (soft edges)
  std::vector<Face> f;
  std::vector<Part> parts;
  void Clear() {
    v.clear();
    alpha.clear();
    f.clear();
    parts.clear();
  }
  // Faces added from now on belong to a new piece.
  void BeginPart(Vector3 centre, bool shell = false) { parts.push_back({centre, shell, -1, 0}); }
  uint16_t Add(Vector3 p, uint8_t a = 255) {
    v.push_back(p);
    alpha.push_back(a);
    return uint16_t(v.size() - 1);
  }
  void Tri(uint16_t a, uint16_t b, uint16_t c, Slot s) {
    if (parts.empty()) BeginPart({});
    f.push_back({a, b, c, s, uint16_t(parts.size() - 1)});
  }
  void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d, Slot s) {
    Tri(a, b, c, s);
    Tri(a, c, d, s);
  }
};

// A unit box (-0.5..0.5 on each axis) through `m`. Slots per side: top, bottom, the four sides.
// With `inward` the faces point inward (an outline shell).
void AddBox(Mesh& mesh, const Affine& m, Slot top, Slot sides, Slot bottom, bool inward = false);
inline void AddBox(Mesh& mesh, const Affine& m, Slot s, bool inward = false) { AddBox(mesh, m, s, s, s, inward); }
// A box centred at `c` with size `s`, under `m`.
Affine BoxFrame(const Affine& m, Vector3 c, Vector3 s);

// A flat square facing +z (-0.5..0.5 in x and y at z 0) through `m`: a face's eyes and mouth.
void AddPlate(Mesh& mesh, const Affine& m, Slot s);

// An upright prism of `sides` sides, corners on a circle of `radius` about the y axis starting
// at `startDeg` (clockwise from +z seen from above), from y0 to y1.
void AddPrism(Mesh& mesh, const Affine& m, int sides, float radius, float y0, float y1, float startDeg, Slot top,
              Slot side, Slot bottom);
// A flat ring (or disc when inner is 0) lying in the xz plane at height y, facing up.
void AddRing(Mesh& mesh, const Affine& m, int sides, float inner, float outer, float y, float startDeg, Slot s,
             uint8_t alphaInner = 255, uint8_t alphaOuter = 255);
// A low-poly sphere of radius 0.5.
void AddSphere(Mesh& mesh, const Affine& m, int slices, int stacks, Slot s);

}  // namespace platform
