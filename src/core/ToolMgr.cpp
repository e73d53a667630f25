/*
 * Collects small helpers for random draws, interpolation, time text, curve and circle points,
 * colours and delayed calls. Several build on one another: RandomRange draws through RangeWithMax,
 * Bezier samples GetPoint, and HexToColor wraps ParseHtmlColor with a logged fallback.
 * DelayCallBack hands its coroutine to CoDelegator.
 */
#include "core/ToolMgr.h"

#include "core/CoDelegator.h"

#include <cctype>
#include <cmath>
#include <map>

#include <fmt/format.h>

int ToolMgr::Range(int min, int max) { return engine::engine().RandomRange(min, max); }

// Since max + 1 is passed on, max must be below the largest int; RangeWithMax(1, 3) asks the
// engine for (1, 4).
int ToolMgr::RangeWithMax(int min, int max) { return engine::engine().RandomRange(min, max + 1); }

bool ToolMgr::RangeTrueOrFalse() { return engine::engine().RandomValue() >= 0.5f; }

// Treats the list as bounds, not as choices: {3, 7} draws between 3 and 7, entries after the
// second are ignored, and a single entry is returned as it is.
int ToolMgr::RandomRange(const std::vector<int>& list) {
  if (list.empty()) {
    engine::Log::Error("getrandom list is null");
    return 0;
  }
  if (list.size() == 1) return list[0];
  return RangeWithMax(list[0], list[1]);
}

int ToolMgr::Lerp(int a, int b, float t) {
  if (!(t > 0)) return a;  // also NaN
  if (t >= 1) return b;
  // Truncating toward zero keeps the result on the start value's side of the exact point.
  return a + int(float(b - a) * t);
}

int64_t ToolMgr::Lerp(int64_t a, int64_t b, float t) {
  if (!(t > 0)) return a;
  // Returning b here makes the end exact: float carries 24 significant bits, so adding a large
  // converted difference could miss it.
  if (t >= 1) return b;
  return a + int64_t(float(b - a) * t);
}

std::string ToolMgr::GetTimeDesc(float _second, bool containZero) const {
  if (_second == 0 && !containZero) return "--:--";
  // Fractions are cut off and minutes are not carried into hours: 65.9 gives "01:05" and 3725
  // gives "62:05".
  int s = int(_second);
  int m = s / 60;
  int sec = s % 60;
  std::string mm = (s < 600 ? "0" : "") + std::to_string(m);
  std::string ss = (sec <= 9 ? "0" : "") + std::to_string(sec);
  return fmt::format("{0}:{1}", mm, ss);
}

engine::Vector3 ToolMgr::GetPoint(engine::Vector3 p0, engine::Vector3 p1, engine::Vector3 p2, float t) const {
  float u = 1 - t;
  return p0 * (u * u) + p1 * (2 * t * u) + p2 * (t * t);
}

std::vector<engine::Vector3> ToolMgr::Bezier(engine::Vector3 p0, engine::Vector3 p1, engine::Vector3 p2,
                                             int vertexCount) const {
  std::vector<engine::Vector3> out;
  if (vertexCount < 1) return out;
  // Here t stops one step short of 1, so the last point is then replaced by p2: four points use t
  // = 0, 0.25 and 0.5, then p2 itself. A count of 1 gives p2 alone.
  for (int k = 0; k < vertexCount; ++k) out.push_back(GetPoint(p0, p1, p2, float(k) / float(vertexCount)));
  out.back() = p2;
  return out;
}

std::vector<engine::Vector3> ToolMgr::GetCirclePoint(engine::Vector3 center, float r, int count) const {
  std::vector<engine::Vector3> out;
  if (count <= 0) return out;
  float step = 360.0f / float(count);
  float angle = 0;
  for (int k = 0; k < count; ++k) {
    float rad = angle * engine::Mathf::Deg2Rad;
    // Sine on x and cosine on y start the circle at +y and turn towards +x: four points with r = 1
    // around the origin are about (0, 1), (1, 0), (0, -1) and (-1, 0).
    out.push_back({center.x + r * std::sin(rad), center.y + r * std::cos(rad), center.z});
    angle += step;
  }
  return out;
}

namespace {
// Clamping keeps each channel within two hex digits; 0.5 becomes 127.5, rounded to 128, which
// prints as 80.
int ToByte(float c) { return int(std::lround(engine::Mathf::Clamp01(c) * 255.0f)); }
}  // namespace

std::string ToolMgr::ColorToHex(engine::Color c) const {
  // Alpha is left out and no '#' is added, so HexToColor needs one put in front of this text.
  return fmt::format("{:02X}{:02X}{:02X}", ToByte(c.r), ToByte(c.g), ToByte(c.b));
}

std::optional<engine::Color> ToolMgr::ParseHtmlColor(const std::string& text) {
  if (text.empty()) return std::nullopt;
  if (text[0] == '#') {
    std::string h = text.substr(1);
    // std::stoi throws when it finds no digit, so the characters are checked before nib and byte
    // convert them.
    for (char ch : h)
      if (!std::isxdigit(static_cast<unsigned char>(ch))) return std::nullopt;
    auto nib = [&](size_t i) { return std::stoi(h.substr(i, 1), nullptr, 16); };
    auto byte = [&](size_t i) { return std::stoi(h.substr(i, 2), nullptr, 16); };
    if (h.size() == 3 || h.size() == 4) {
      // In the short form a digit stands for itself doubled, which is 17 times its value: 8
      // becomes 136, or 0x88.
      float a = h.size() == 4 ? nib(3) * 17 / 255.0f : 1.0f;
      return engine::Color(nib(0) * 17 / 255.0f, nib(1) * 17 / 255.0f, nib(2) * 17 / 255.0f, a);
    }
    if (h.size() == 6 || h.size() == 8) {
      float a = h.size() == 8 ? byte(6) / 255.0f : 1.0f;
      return engine::Color(byte(0) / 255.0f, byte(2) / 255.0f, byte(4) / 255.0f, a);
    }
    return std::nullopt;
  }
  static const std::map<std::string, engine::Color> names = {
      {"red", {1, 0, 0}},           {"cyan", {0, 1, 1}},         {"blue", {0, 0, 1}},
      {"darkblue", {0, 0, 160 / 255.0f}}, {"lightblue", {173 / 255.0f, 216 / 255.0f, 230 / 255.0f}},
      {"purple", {128 / 255.0f, 0, 128 / 255.0f}}, {"yellow", {1, 1, 0}}, {"lime", {0, 1, 0}},
      {"fuchsia", {1, 0, 1}},       {"white", {1, 1, 1}},        {"silver", {192 / 255.0f, 192 / 255.0f, 192 / 255.0f}},
      {"grey", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f}}, {"gray", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f}},
      {"black", {0, 0, 0}},         {"orange", {1, 165 / 255.0f, 0}}, {"brown", {165 / 255.0f, 42 / 255.0f, 42 / 255.0f}},
      {"maroon", {128 / 255.0f, 0, 0}}, {"green", {0, 128 / 255.0f, 0}}, {"olive", {128 / 255.0f, 128 / 255.0f, 0}},
      {"navy", {0, 0, 128 / 255.0f}}, {"teal", {0, 128 / 255.0f, 128 / 255.0f}}, {"aqua", {0, 1, 1}},
      {"magenta", {1, 0, 1}}};
  std::string lower;
  for (char ch : text) lower += char(std::tolower(static_cast<unsigned char>(ch)));
  auto it = names.find(lower);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

engine::Color ToolMgr::HexToColor(const std::string& hex) const {
  if (auto c = ParseHtmlColor(hex)) return *c;
  engine::Log::Error("Hex " + hex + " To Color Failed!");
  return engine::Color::white();  // fallback: a colour that stays visible
}

engine::Routine ToolMgr::CoDelayCallBack(std::function<void()> callBack, float delayTime) {
  // Exactly -1 selects a wait for the next frame instead of a timed one.
  if (delayTime == -1.0f)
    co_await engine::NextFrame{};
  else
    co_await engine::WaitForSeconds{delayTime};
  if (callBack) callBack();
}

void ToolMgr::DelayCallBack(std::function<void()> callBack, float delayTime) {
  // On the persistent runner, so the callback survives its caller being deactivated.
  CoDelegator::Coroutine(CoDelayCallBack(std::move(callBack), delayTime), "CoDelayCallBack");
}
