/*
 * Appends boxes, plates, prisms, rings and spheres to a Mesh. A builder puts its corners through
 * the frame `m`, opens a part before its first face, and adds triangles by vertex index. Corner
 * order is not trusted: faces pass through TriFacing, which compares their normal with a direction
 * known to point out, so a frame that mirrors still gives correct winding. Indices are 16 bits
 * wide, so one mesh can address at most 65536 vertices.
 */
#include "platform/sdl/Geometry.h"

#include <cmath>

namespace platform {

namespace {
using engine::Mathf::Deg2Rad;

// Adds a triangle wound so that its normal points along `out` (or against it for `inward`).
void TriFacing(Mesh& mesh, uint16_t a, uint16_t b, uint16_t c, Vector3 out, Slot s, bool inward) {
  // Only the sign of the dot product counts, so neither the normal nor `out` needs unit length.
  Vector3 n = Vector3::Cross(mesh.v[b] - mesh.v[a], mesh.v[c] - mesh.v[a]);
  bool along = Vector3::Dot(n, out) >= 0;
  if (along != inward)
    mesh.Tri(a, b, c, s);
  else
    mesh.Tri(a, c, b, s);
}

// Splits along the a-c diagonal, so the corners must run around the outline, in either direction;
// each half is then turned on its own.
void QuadFacing(Mesh& mesh, uint16_t a, uint16_t b, uint16_t c, uint16_t d, Vector3 out, Slot s, bool inward) {
  TriFacing(mesh, a, b, c, out, s, inward);
  TriFacing(mesh, a, c, d, out, s, inward);
}
}  // namespace

// Scales first, then moves to `c`, then applies `m`: with c.x = 3 and s.x = 2, AddBox's corners at
// -0.5 and 0.5 land at x = 2 and 4 before `m`.
Affine BoxFrame(const Affine& m, Vector3 c, Vector3 s) { return m * Affine{{s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}, c}; }

void AddBox(Mesh& mesh, const Affine& m, Slot top, Slot sides, Slot bottom, bool inward) {
  mesh.BeginPart(m.t, inward);
  uint16_t i[8];
  for (int k = 0; k < 8; ++k) {
    // Bits 0, 1 and 2 of k choose the high side in x, y and z, so corner 6 is (-0.5, 0.5, 0.5).
    // The index lists of the faces below depend on this numbering.
    Vector3 p{(k & 1) ? 0.5f : -0.5f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 0.5f : -0.5f};
    i[k] = mesh.Add(m.Apply(p));
  }
  Vector3 c = m.t;
  auto face = [&](int a, int b, int cc, int d, Slot s) {
    // From the box's centre to the middle of a face is outward however `m` turns or mirrors the
    // box.
    Vector3 mid = (mesh.v[i[a]] + mesh.v[i[b]] + mesh.v[i[cc]] + mesh.v[i[d]]) * 0.25f;
    QuadFacing(mesh, i[a], i[b], i[cc], i[d], mid - c, s, inward);
  };
  face(2, 3, 7, 6, top);     // +y
  face(0, 1, 5, 4, bottom);  // -y
  face(1, 3, 7, 5, sides);   // +x
  face(0, 2, 6, 4, sides);   // -x
  face(4, 5, 7, 6, sides);   // +z
  face(0, 1, 3, 2, sides);   // -z
}

void AddPlate(Mesh& mesh, const Affine& m, Slot s) {
  mesh.BeginPart(m.t);
  uint16_t a = mesh.Add(m.Apply({-0.5f, -0.5f, 0})), b = mesh.Add(m.Apply({-0.5f, 0.5f, 0})),
           c = mesh.Add(m.Apply({0.5f, 0.5f, 0})), d = mesh.Add(m.Apply({0.5f, -0.5f, 0}));
  // A flat square has no inside to measure from, so the frame's own z axis says which way is out.
  QuadFacing(mesh, a, b, c, d, m.ApplyDir({0, 0, 1}), s, false);
}

void AddPrism(Mesh& mesh, const Affine& m, int sides, float radius, float y0, float y1, float startDeg, Slot top,
              Slot side, Slot bottom) {
  std::vector<uint16_t> lo(sides), hi(sides);
  for (int k = 0; k < sides; ++k) {
    // Sine goes to x and cosine to z, so 0 degrees is +z. With 6 sides from 30 degrees, corner 1
    // is at 90 degrees: x = radius, z = 0.
    float a = (startDeg + 360.0f * float(k) / float(sides)) * Deg2Rad;
    float x = radius * std::sin(a), z = radius * std::cos(a);
    lo[k] = mesh.Add(m.Apply({x, y0, z}));
    hi[k] = mesh.Add(m.Apply({x, y1, z}));
  }
  Vector3 centre = m.Apply({0, (y0 + y1) * 0.5f, 0});
  // Opening the part after the corners is fine, since only faces record their part.
  mesh.BeginPart(centre);
  uint16_t ct = mesh.Add(m.Apply({0, y1, 0}));
  uint16_t cb = mesh.Add(m.Apply({0, y0, 0}));
  Vector3 upOut = mesh.v[ct] - centre, downOut = mesh.v[cb] - centre;
  for (int k = 0; k < sides; ++k) {
    int n = (k + 1) % sides;
    Vector3 mid = (mesh.v[lo[k]] + mesh.v[lo[n]] + mesh.v[hi[k]] + mesh.v[hi[n]]) * 0.25f;
    QuadFacing(mesh, lo[k], lo[n], hi[n], hi[k], mid - centre, side, false);
  }
  // The ends as fans from their first corner: two triangles fewer than from the centre.
  for (int k = 1; k + 1 < sides; ++k) {
    // For 6 sides k runs from 1 to 4, giving four triangles at each end.
    TriFacing(mesh, hi[0], hi[k], hi[k + 1], upOut, top, false);
    TriFacing(mesh, lo[0], lo[k], lo[k + 1], downOut, bottom, false);
  }
}

void AddRing(Mesh& mesh, const Affine& m, int sides, float inner, float outer, float y, float startDeg, Slot s,
             uint8_t alphaInner, uint8_t alphaOuter) {
  Vector3 up = m.ApplyDir({0, 1, 0});
  mesh.BeginPart(m.Apply({0, y, 0}));
  std::vector<uint16_t> in(sides), out(sides);
  uint16_t centre = 0;
  // A disc shares one centre vertex, and `in` stays unused. Its alpha differs from the rim's when
  // the two arguments do, which gives a soft edge.
  if (inner <= 0) centre = mesh.Add(m.Apply({0, y, 0}), alphaInner);
  for (int k = 0; k < sides; ++k) {
    float a = (startDeg + 360.0f * float(k) / float(sides)) * Deg2Rad;
    float sx = std::sin(a), cz = std::cos(a);
    if (inner > 0) in[k] = mesh.Add(m.Apply({inner * sx, y, inner * cz}), alphaInner);
    out[k] = mesh.Add(m.Apply({outer * sx, y, outer * cz}), alphaOuter);
  }
  for (int k = 0; k < sides; ++k) {
    int n = (k + 1) % sides;
    if (inner > 0)
      QuadFacing(mesh, in[k], out[k], out[n], in[n], up, s, false);
    else
      TriFacing(mesh, centre, out[k], out[n], up, s, false);
  }
}

void AddSphere(Mesh& mesh, const Affine& m, int slices, int stacks, Slot s) {
  Vector3 c = m.t;
  mesh.BeginPart(c);
  std::vector<uint16_t> idx;
  for (int i = 0; i <= stacks; ++i) {
    // Rows run from the top pole (phi 0) to the bottom one (phi PI), `slices` vertices in each,
    // poles included; 10 slices and 7 stacks make 80 vertices. This keeps the index i * slices + j
    // valid everywhere.
    float phi = engine::Mathf::PI * float(i) / float(stacks);
    for (int j = 0; j < slices; ++j) {
      float th = 2.0f * engine::Mathf::PI * float(j) / float(slices);
      idx.push_back(mesh.Add(
          m.Apply({0.5f * std::sin(phi) * std::sin(th), 0.5f * std::cos(phi), 0.5f * std::sin(phi) * std::cos(th)})));
    }
  }
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      int n = (j + 1) % slices;
      uint16_t a = idx[i * slices + j], b = idx[i * slices + n], cc = idx[(i + 1) * slices + n],
               d = idx[(i + 1) * slices + j];
      Vector3 mid = (mesh.v[a] + mesh.v[b] + mesh.v[cc] + mesh.v[d]) * 0.25f;
      // A full quad at a pole would add a triangle with no area, so the first and last rows get
      // one triangle per slice.
      if (i == 0)
        TriFacing(mesh, a, cc, d, mid - c, s, false);  // the pole row: a and b coincide
      else if (i == stacks - 1)
        TriFacing(mesh, a, b, cc, mid - c, s, false);
      else
        QuadFacing(mesh, a, b, cc, d, mid - c, s, false);
    }
}

}  // namespace platform
