// Math types of the engine: a Y-up, left-handed world. Yaw turns clockwise seen from
// above, starting at +Z; Euler angles are degrees, composed Z, then X, then Y.
// All arithmetic is 32-bit float, as the game's numbers are specified that way.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// The smallest normal float, not a general tolerance; Approximately uses it only as a floor near
// zero.
inline constexpr float Epsilon = 1.17549435e-38f;
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// The tolerance is a millionth of the larger magnitude, so 1000 and 1000.0005 match while 1 and
// 1.0005 don't. The comparison is strict, and the Epsilon floor is what lets 0 match 0.
inline bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), Epsilon * 8);
}
// Wraps an angle into [0, 360).
inline float Repeat360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative such as -1e-8 plus 360 rounds to exactly 360, which must still become 0 to
  // keep the range half open.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}
// Signed shortest difference b - a in (-180, 180].
inline float DeltaAngle(float a, float b) {
  // From 350 to 10 the raw difference -340 wraps to 20; from 10 to 350 it is 340, which becomes
  // -20. Exactly 180 stays positive.
  float d = Repeat360(b - a);
  if (d > 180.0f) d -= 360.0f;
  return d;
}
}  // namespace Mathf

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  Vector2 operator*(float s) const { return {x * s, y * s}; }
  Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  // Exact comparison of each component, without a tolerance; a NaN makes the vector unequal even
  // to itself.
  bool operator==(const Vector2& o) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y); }
  static Vector2 zero() { return {0, 0}; }
  static Vector2 one() { return {1, 1}; }
};

// Exact equality, an ordering by x and then y, and the std::hash specialization below let this
// type key both ordered and unordered containers. Results must fit in int32_t, because signed
// overflow is undefined.
struct Vector2Int {
  int32_t x = 0, y = 0;
  constexpr Vector2Int() = default;
  constexpr Vector2Int(int32_t x_, int32_t y_) : x(x_), y(y_) {}
  constexpr Vector2Int operator+(Vector2Int o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2Int operator-(Vector2Int o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2Int operator-() const { return {-x, -y}; }
  constexpr Vector2Int operator*(int32_t s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vector2Int& o) const = default;
  constexpr auto operator<=>(const Vector2Int& o) const = default;
  // Appended piece by piece: `"(" + std::string&&` trips a false -Wrestrict in GCC 12 -O2.
  std::string ToString() const {
    std::string s = "(";
    s += std::to_string(x);
    s += ", ";
    s += std::to_string(y);
    s += ")";
    return s;
  }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3 operator-() const { return {-x, -y, -z}; }
  Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  bool operator==(const Vector3& o) const = default;
  // Skips the square root, so thresholds compared with it must be squared too: 1e-10 here means a
  // length of 1e-5.
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector3 normalized() const {
    float m = magnitude();
    // Vectors no longer than 1e-5 become zero rather than being divided by a tiny length. Callers
    // can test the result for zero, as LookRotation does.
    return m > 1e-5f ? *this / m : Vector3{};
  }
  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The order of operands sets the sign: Cross(up, forward) is (1, 0, 0), which is right.
  // LookRotation depends on this for its side axis.
  static Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  // t isn't clamped, so it can run past either end: from 0 to 10 with t = 1.5 gives 15. Lerp
  // clamps first and then shares this code.
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }
  std::string ToString() const;
};
inline Vector3 operator*(float s, Vector3 v) { return v * s; }

// A rotation whose default value is identity. The constructor stores its arguments unscaled, while
// inverse, the vector product and operator== all count on unit length, so hand-made values need
// normalized() first.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  // Rotation of `deg` degrees about `axis` (left-handed: clockwise looking down the axis).
  static Quaternion AngleAxis(float deg, Vector3 axis);
  // Euler angles in degrees, applied Z, then X, then Y.
  static Quaternion Euler(float xDeg, float yDeg, float zDeg);
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  // For unit quaternions this is the cosine of half the angle between them, up to sign; Slerp and
  // Angle both build on that.
  static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static float Angle(Quaternion a, Quaternion b);
  // Euler angles in degrees, each in [0, 360).
  Vector3 eulerAngles() const;
  // Negating the vector part inverts only a unit quaternion, since nothing here divides by the
  // squared length.
  Quaternion inverse() const { return {-x, -y, -z, w}; }
  Quaternion normalized() const;
  Quaternion operator*(const Quaternion& o) const;
  // Inline: the renderer turns every corner it draws through this.
  Vector3 operator*(const Vector3& v) const {
    // Expands q * v * inverse(q) into two cross products, which is cheaper than two quaternion
    // products. For 90 degrees about +Y and v = (0, 0, 1), t is (1.414, 0, 0); the w term adds (1,
    // 0, 0) and the last cross product subtracts 1 from z, giving (1, 0, 0).
    Vector3 q{x, y, z};
    Vector3 t = Vector3::Cross(q, v) * 2.0f;
    return v + t * w + Vector3::Cross(q, t);
  }
  // Same rotation (q and -q are equal), within float tolerance.
  bool operator==(const Quaternion& o) const { return Dot(*this, o) > 1.0f - 1e-6f || Dot(*this, o) < -1.0f + 1e-6f; }
};

// Defaults to opaque white, and alpha may be left out of the constructor. Channels aren't clamped,
// so values above 1 are kept.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Color& o) const = default;
  static Color Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
  static Color LerpUnclamped(Color x, Color y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  // The left and top-most coordinates are inside and the far edges outside, so a point on the
  // border of two adjoining rectangles belongs to one of them. A zero or negative size contains
  // nothing.
  bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  Vector2 center() const { return {x + width / 2, y + height / 2}; }
};

}  // namespace engine

template <>
struct std::hash<engine::Vector2Int> {
  size_t operator()(const engine::Vector2Int& v) const noexcept {
    // Packs both coordinates into one 64-bit key, x in the high half. Going through uint32_t first
    // stops a negative y from sign-extending over x: (1, -1) becomes 0x00000001FFFFFFFF.
    return std::hash<uint64_t>()((uint64_t(uint32_t(v.x)) << 32) | uint32_t(v.y));
  }
};
