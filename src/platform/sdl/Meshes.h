// The named low-poly meshes the scene's MeshFilters ask for. Static meshes are unit-sized and
// scaled by the filter's size; the character body, the emoji bubbles and the hit sparks are
// drawn by the renderer itself (posed, or facing the camera).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl/Geometry.h"

namespace platform {

enum class MeshKind {
  Static,        // `mesh`, scaled by the filter's size
  Figure,        // the posed character (Figure.h); its size is that of a 0.5 x 1 x 0.5 figure
  EmojiSad,      // a speech bubble with a disappointed face, facing the camera
  EmojiShocked,  // the same, shocked
  Spark,         // a burst of rays, facing the camera
  Decal,         // a soft picture lying on the ground (the blob shadow with its arrow)
};

// The pictures decals show, made by the renderer.
enum class DecalKind { Shadow };

struct NamedMesh {
  MeshKind kind = MeshKind::Static;
  Mesh mesh;
  // Shading: lit meshes take the light; unlit ones show their colours as they are.
  bool lit = true;
  DecalKind decal = DecalKind::Shadow;
};

// The facing arrow on a character's own base, on the ground in world units around its feet
// (+z ahead): a head triangle [0, 2] and a shaft [3, 6]. It stays inside the character's own
// tile (a hexagon 0.88 across its flats, a corner of which lies along no facing), so two
// arrows never overlap and none reaches onto another tile's stop sign, whoever faces what.
inline constexpr Vector3 kFacingArrow[7] = {{-0.2f, 0, 0.2f},    {0, 0, 0.4f},       {0.2f, 0, 0.2f},
                                            {-0.075f, 0, 0.2f}, {0.075f, 0, 0.2f}, {0.075f, 0, 0.07f},
                                            {-0.075f, 0, 0.07f}};
// Its light rim: the same shape grown by this factor about this point, drawn under it.
inline constexpr Vector3 kFacingArrowCentre{0, 0, 0.25f};
inline constexpr float kFacingArrowRim = 1.15f;

// The mesh of that name; null for a name nobody made (the caller draws a box and says so once).
const NamedMesh* FindNamedMesh(const std::string& name);
// The box drawn for unknown names.
const NamedMesh& FallbackMesh();

}  // namespace platform
