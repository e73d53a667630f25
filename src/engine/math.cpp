/*
 * Builds rotations from angles, axes and directions, combines and blends them, and reads angles
 * back out. Euler multiplies three AngleAxis results with operator*, and eulerAngles undoes
 * exactly that order through matrix elements, so the two must change together. LookRotation goes
 * from a matrix of three perpendicular axes to a quaternion.
 */
#include "engine/math.h"

#include <cstdio>

namespace engine {

std::string Vector3::ToString() const {
  // snprintf stops at the buffer's end, so very large components lose their tail instead of
  // overrunning it.
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", x, y, z);
  return buf;
}

Quaternion Quaternion::AngleAxis(float deg, Vector3 axis) {
  Vector3 a = axis.normalized();
  // A quaternion holds half the angle: 90 degrees about +Y gives h = 45 degrees and (0, 0.707, 0,
  // 0.707).
  float h = deg * Mathf::Deg2Rad * 0.5f;
  float s = std::sin(h);
  return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  // Z first, then X, then Y: q = qy * qx * qz.
  return AngleAxis(yDeg, {0, 1, 0}) * AngleAxis(xDeg, {1, 0, 0}) * AngleAxis(zDeg, {0, 0, 1});
}

// The right operand turns a vector first, then the left, so swapping operands gives a different
// rotation.
Quaternion Quaternion::operator*(const Quaternion& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Quaternion Quaternion::normalized() const {
  float m = std::sqrt(x * x + y * y + z * z + w * w);
  if (m < 1e-12f) return identity();
  return {x / m, y / m, z / m, w / m};
}

Vector3 Quaternion::eulerAngles() const {
  Quaternion q = normalized();
  float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
  float m02 = 2 * (q.x * q.z + q.y * q.w);
  float m10 = 2 * (q.x * q.y + q.z * q.w);
  float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  float m12 = 2 * (q.y * q.z - q.x * q.w);
  float m20 = 2 * (q.x * q.z - q.y * q.w);
  float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  // Rounding can push the sine just past 1, where asin would return NaN.
  float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
  float ex, ey, ez;
  // At a pitch of 90 degrees, yaw and roll turn about the same line and can't be told apart, so
  // the other branch puts the whole turn into yaw: Euler(90, 30, 10) reads back as (90, 20, 0).
  if (std::fabs(sx) < 0.99999f) {
    ex = std::asin(sx);
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    ex = sx > 0 ? Mathf::PI / 2 : -Mathf::PI / 2;
    ey = std::atan2(-m20, m00);
    ez = 0;
  }
  auto norm = [](float rad) {
    float d = rad * Mathf::Rad2Deg;
    // Snap values a hair under 360 (float noise) back to 0.
    d = Mathf::Repeat360(d);
    if (d > 359.9995f) d = 0;
    return d;
  };
  return {norm(ex), norm(ey), norm(ez)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.normalized();
  if (f.sqrMagnitude() < 1e-10f) return identity();
  Vector3 r = Vector3::Cross(up, f).normalized();
  // An up parallel to f has a zero cross product; world forward then supplies the side axis.
  if (r.sqrMagnitude() < 1e-10f) r = Vector3::Cross(Vector3::forward(), f).normalized();
  Vector3 u = Vector3::Cross(f, r);
  // Rotation matrix with columns r, u, f.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float tr = m00 + m11 + m22;
  Quaternion q;
  // Each branch solves first for a component that is well away from zero, since s is four times
  // that component and divides the rest. A half turn about Y has trace -1 and m11 = 1, so s = 4
  // and y = 1.
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  float d = Dot(a, b);
  // q and -q are the same rotation; flipping b takes the shorter arc.
  if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
  // For nearly equal inputs sin(th) nears zero and would spoil the division below, so a normalized
  // straight blend stands in.
  if (d > 0.9995f) {
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                      a.w + (b.w - a.w) * t}.normalized();
  }
  float th = std::acos(d);
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // The absolute value treats q and -q as equal, which keeps the result within 0 to 180.
  float d = std::fabs(Dot(a.normalized(), b.normalized()));
  if (d > 1) d = 1;
  return 2.0f * std::acos(d) * Mathf::Rad2Deg;
}

}  // namespace engine
