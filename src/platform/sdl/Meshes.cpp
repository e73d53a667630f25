#include "platform/sdl/Meshes.h"

#include <cmath>
#include <map>

namespace platform {

namespace {

NamedMesh Static(bool lit = true) {
  NamedMesh m;
  m.lit = lit;
  return m;
}

NamedMesh Special(MeshKind k) {
  NamedMesh m;
  m.kind = k;
  m.lit = k == MeshKind::Figure;
  return m;
}

// A flat-topped slab with its corners at the six points between the neighbour directions, so
// neighbouring tiles meet edge to edge.
NamedMesh HexTile() {
  NamedMesh m = Static();
  AddPrism(m.mesh, {}, 6, 0.5f, -0.5f, 0.5f, 30, Slot::Main, Slot::Side, Slot::Side);
  return m;
}

// A white octagon ring with a bar across: the "no way on" sign of a stop tile, lying flat.
NamedMesh StopMarker() {
  NamedMesh m = Static(false);
  AddRing(m.mesh, {}, 8, 0.37f, 0.5f, 0, 22.5f, Slot::Main);
  Mesh& g = m.mesh;
  g.BeginPart({});
  uint16_t a = g.Add({-0.25f, 0, -0.075f}), b = g.Add({-0.25f, 0, 0.075f}), c = g.Add({0.25f, 0, 0.075f}),
           d = g.Add({0.25f, 0, -0.075f});
  g.Quad(a, b, c, d, Slot::Main);  // (b - a) x (c - a) points up
  return m;
}

// A dark disc that fades out at its rim, with a small arrow ahead of it: from above, the
// shadow shows at a glance which way its character faces. Drawn by the renderer as a picture.
NamedMesh ShadowBlob() {
  NamedMesh m = Static(false);
  m.kind = MeshKind::Decal;
  m.decal = DecalKind::Shadow;
  return m;
}

// A bar lying along x (hammer heads).
NamedMesh BarX(Slot body, Slot ends) {
  NamedMesh m = Static();
  Affine alongX{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {}};
  AddPrism(m.mesh, alongX, 8, 0.5f, -0.5f, 0.5f, 22.5f, ends, body, ends);
  return m;
}

NamedMesh Upright(int sides) {
  NamedMesh m = Static();
  AddPrism(m.mesh, {}, sides, 0.5f, -0.5f, 0.5f, 180.0f / float(sides), Slot::Main, Slot::Main, Slot::Main);
  return m;
}

NamedMesh Box() {
  NamedMesh m = Static();
  AddBox(m.mesh, {}, Slot::Main);
  return m;
}

NamedMesh Sphere() {
  NamedMesh m = Static();
  AddSphere(m.mesh, {}, 10, 7, Slot::Main);
  return m;
}

NamedMesh Flat() {
  NamedMesh m = Static();
  AddBox(m.mesh, Affine::Scale({1, 0.01f, 1}), Slot::Main);
  return m;
}

const std::map<std::string, NamedMesh>& Library() {
  static const std::map<std::string, NamedMesh> lib = [] {
    std::map<std::string, NamedMesh> l;
    l["hex_tile"] = HexTile();
    l["Hex"] = HexTile();
    l["stop_marker"] = StopMarker();
    l["shadow_blob"] = ShadowBlob();
    l["hammer"] = BarX(Slot::Accent, Slot::Side);
    l["hammer_handle"] = Upright(8);
    l["character_body"] = Special(MeshKind::Figure);
    l["emoji_disappointed"] = Special(MeshKind::EmojiSad);
    l["emoji_shocked"] = Special(MeshKind::EmojiShocked);
    l["fx_spark"] = Special(MeshKind::Spark);
    l["Cube"] = Box();
    l["Box"] = Box();
    l["Sphere"] = Sphere();
    l["Cylinder"] = Upright(12);
    l["Capsule"] = Upright(10);
    l["Plane"] = Flat();
    l["Quad"] = Flat();
    return l;
  }();
  return lib;
}

}  // namespace

const NamedMesh* FindNamedMesh(const std::string& name) {
  auto& lib = Library();
  auto it = lib.find(name);
  return it == lib.end() ? nullptr : &it->second;
}

const NamedMesh& FallbackMesh() {
  static const NamedMesh box = Box();
  return box;
}

}  // namespace platform
