// The social network's wrapper: events reported before the SDK has started are queued and sent
// once it has, the parameterless ones first.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/CVSingleton.h"
#include "sdk/EventValue.h"

namespace Corvalt::Bundles::Internal {

class FBMgr : public Singleton<FBMgr> {
 public:
  bool isInit = false;
  std::vector<std::string> storedEvent;
  std::vector<std::pair<std::string, EventProperties>> storedComplexEvent;

  void Init();
  void InitCallback();
  void OnHideGame(bool isGameShown);
  // {param: obj} when both are given, otherwise no parameters.
  static void Log_FB_Event(const std::string& eventName, const std::string& param, const EventValue* obj);
  static void Log_FB_Event(const std::string& eventName, const OptionalProperties& dic);
  void TrackEvent(const std::string& eventName, const OptionalProperties& eventParam);
  void TrackStoredEvent();
};

}  // namespace Corvalt::Bundles::Internal
