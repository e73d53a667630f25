// Small shared helpers: random picks, delayed callbacks, integer interpolation, curve and circle
// points, colour text, screen rays, the UI-under-pointer test and the platform rate dialog.
// Every random draw goes through the engine's seedable generator.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/Singleton.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/routine.h"

namespace engine {
class Camera;
}

class ToolMgr : public Singleton<ToolMgr> {
 public:
  // ---- delayed callbacks (run on the persistent routine host, so they outlive the caller) ----
  // After `delayTime` seconds of game time (frozen while the time scale is 0); exactly -1 means
  // "on the next frame".
  void DelayCallBack(std::function<void()> callBack, float delayTime);
  void DelayCallBack(std::function<void()> callBack) { DelayCallBack(std::move(callBack), -1.0f); }
  // The routine behind both.
  static engine::Routine CoDelayCallBack(std::function<void()> callBack, float delayTime);

  // ---- random ----
  int Range(int min, int max);          // min inclusive, max exclusive
  int RangeWithMax(int min, int max);   // both inclusive
  bool RangeTrueOrFalse();
  int RandomRange(const std::vector<int>& list);  // between list[0] and list[1], both inclusive

  template <class T>
  T RandomAndRemove(std::vector<T>& list) {
    if (list.empty()) {
      engine::Log::Error("getrandom list is null");
      return T{};
    }
    int i = engine::engine().RandomRange(0, int(list.size()));
    T v = list[size_t(i)];
    list.erase(list.begin() + i);
    return v;
  }

  template <class T, class W>
  T RandomWithWeight(const std::vector<T>& list, const std::vector<W>& weightList) {
    if (list.empty()) {
      engine::Log::Error("getrandom list is null");
      return T{};
    }
    if (list.size() == 1) return list[0];
    if (list.size() != weightList.size()) {
      engine::Log::Error("list and weight count is unique");
      return list[0];
    }
    W sum{};
    for (const W& w : weightList) sum += w;
    W r;
    if constexpr (std::is_integral_v<W>)
      r = W(engine::engine().RandomRange(0, int(sum)));
    else
      r = W(engine::engine().RandomRange(0.0f, float(sum)));
    W run{};
    for (size_t i = 0; i < list.size(); ++i) {
      run += weightList[i];
      if (run > r) return list[i];
    }
    return T{};  // every weight zero
  }

  // ---- numbers and text ----
  static int Lerp(int a, int b, float t);
  static int64_t Lerp(int64_t a, int64_t b, float t);
  // "mm:ss" of whole seconds; "--:--" for 0 when containZero is false.
  std::string GetTimeDesc(float _second, bool containZero = true) const;

  // ---- curves ----
  engine::Vector3 GetPoint(engine::Vector3 startPoint, engine::Vector3 midPoint, engine::Vector3 endPoint, float t) const;
  std::vector<engine::Vector3> Bezier(engine::Vector3 startPoint, engine::Vector3 midPoint, engine::Vector3 endPoint,
                                      int vertexCount) const;
  // `count` points on a circle, the first straight above the centre, running clockwise.
  std::vector<engine::Vector3> GetCirclePoint(engine::Vector3 center, float r, int count) const;

  // ---- colours ----
  std::string ColorToHex(engine::Color color) const;  // "RRGGBB", upper case
  engine::Color HexToColor(const std::string& hex) const;
  // HTML colour text: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a colour name.
  static std::optional<engine::Color> ParseHtmlColor(const std::string& text);

  // ---- screen and platform ----
  // The world point a ray through screen point `pos` hits on layer `layerName`, or none.
  std::optional<engine::Vector3> RayToPoint(engine::Vector2 pos, float RAY_DIS, const std::string& layerName,
                                            engine::Camera* camera) const;
  static bool IsPointerOverUI();
  void ShowRate();
};
