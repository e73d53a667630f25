/*
 * Starts the social network SDK and passes app events to it. Init only asks for the start; the
 * answer arrives later in InitCallback, which activates the app and flushes what TrackEvent has
 * queued. Whether an event is sent or queued depends on the service's IsInitialized, not on
 * isInit.
 */
#include "sdk/analytics/FBMgr.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "sdk/CVLog.h"
#include "sdk/CVSDKBundleBehaviour.h"
#include "sdk/services/SdkServices.h"

namespace Corvalt::Bundles::Internal {

namespace {
sdk_services::SocialNetworkService& Social() { return *sdk_services::Services().social; }

nlohmann::json Params(const OptionalProperties& p) {
  return p ? ToJson(p) : nlohmann::json::object();
}
}  // namespace

void FBMgr::Init() {
  // A call after a successful start only reports another activation.
  if (Social().IsInitialized()) {
    Social().ActivateApp();
    return;
  }
  Social().Init([] { FBMgr::Instance().InitCallback(); }, [](bool shown) { FBMgr::Instance().OnHideGame(shown); });
}

void FBMgr::InitCallback() {
  // Set before the check, so it means "the start has answered", not "it worked". After a failure
  // the queued events stay for a later Init.
  isInit = true;
  if (!Social().IsInitialized()) {
    engine::Log::Error("Failed to initialize the Facebook SDK");
    return;
  }
  Social().ActivateApp();
  TrackStoredEvent();
  CVLog::Log(CVSDKBundleBehaviour::TAG, "Initializing Facebook");
}

void FBMgr::OnHideGame(bool isGameShown) { engine::time().timeScale = isGameShown ? 1.0f : 0.0f; }

void FBMgr::Log_FB_Event(const std::string& eventName, const std::string& param, const EventValue* obj) {
  OptionalProperties dic;
  if (!param.empty() && obj) dic = EventProperties{{param, *obj}};
  Instance().TrackEvent(eventName, dic);
}

void FBMgr::Log_FB_Event(const std::string& eventName, const OptionalProperties& dic) {
  Instance().TrackEvent(eventName, dic);
}

void FBMgr::TrackEvent(const std::string& eventName, const OptionalProperties& eventParam) {
  if (Social().IsInitialized()) {
    Social().LogAppEvent(eventName, Params(eventParam));
    return;
  }
  if (eventParam)
    storedComplexEvent.emplace_back(eventName, *eventParam);
  else
    storedEvent.push_back(eventName);
}

void FBMgr::TrackStoredEvent() {
  // The queue is emptied before sending, and the loop walks a local copy, so an event queued
  // meanwhile cannot disturb it. The clear is needed because a moved-from vector has no guaranteed
  // content.
  auto simple = std::move(storedEvent);
  storedEvent.clear();
  for (auto& name : simple) Social().LogAppEvent(name, nlohmann::json::object());
  auto complex = std::move(storedComplexEvent);
  storedComplexEvent.clear();
  for (auto& [name, params] : complex) Social().LogAppEvent(name, ToJson(OptionalProperties(params)));
}

}  // namespace Corvalt::Bundles::Internal
