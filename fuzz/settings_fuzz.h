// One fuzz input as the SDK settings file (SDKBundle/Settings.json): written under a resource
// root of its own, read through the resource loader into the settings record, then used the
// way start-up uses it: the SDK object's creation (analytics, consent, the key check) and every
// accessor of the layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/resources.h"
#include "fuzz_support.h"
#include "sdk/CVSDKBundleBehaviour.h"
#include "sdk/SDKBundleSettings.h"

inline int FuzzSettings(const uint8_t* data, size_t size) {
  using namespace Corvalt::Bundles::Internal;
  const auto root = fuzz::ScratchDir() / "Resources";
  if (!fuzz::WriteScratchFile(root / "SDKBundle" / "Settings.json", fuzz::Text(data, size))) return 0;
  fuzz::FreshWorld world;
  world.engine().Get<engine::Resources>().SetRoot(root);

  auto record = SDKBundleSettings::Load();
  if (record) {
    // The record as read is the record the layer answers with.
    FUZZ_CHECK(SDKBundle::GetInterIntervalTime() == record->interstitialIntervalTime);
    FUZZ_CHECK(SDKBundle::IsEnableAndroidBannerAd() == record->enableBanner);
  }
  (void)SDKBundle::IsEnableIOSBannerAd();
  (void)SDKBundle::IsEnableOpenIntervalTime();
  (void)SDKBundle::GetFirstOpenInterIntervalTime();
  (void)SDKBundle::GetOpenInterIntervalTime();
  (void)SDKBundle::GetRewardUnitID();
  (void)SDKBundle::GetInterUnitID();
  (void)SDKBundle::GetBannerUnitID();
  (void)SDKBundle::GetFacebookID();
  (void)SDKBundle::GetSingularAPIKey();
  (void)SDKBundle::GetSingularSecretkey();

  auto go = engine::GameObject::Create("CVSDKBundle");
  go->AddComponent<CVSDKBundleBehaviour>();
  world.engine().RunFrames(2);
  return 0;
}
