// Advertising-id helpers and the tracking-authorisation constants of an iOS build. Nothing in
// the game calls them; they are part of the layer's surface.
#pragma once

#include <functional>
#include <string>

namespace Corvalt::Bundles::Internal::PrivacyHelpers {

class IdfaHelper {
 public:
  static constexpr const char* LimitedAdTrackingId = "00000000-0000-0000-0000-000000000000";
  using RequestAdvertisingIdCallback =
      std::function<void(const std::string& advertisingId, bool trackingEnabled, const std::string& error)>;

  // The answer arrives on a later frame. With limited tracking the id is all zeros when the
  // Android flag asks for it; the iOS flag is not consulted here.
  static void RequestAdvertisingId(RequestAdvertisingIdCallback callBack, bool forceZerosForLimitedAdTrackingIos,
                                   bool forceZerosForLimitedAdTrackingAndroid);
  // What the device reports; the desktop has no advertising id.
  static constexpr const char* kNoIdError = "No advertising id on this platform";
};

}  // namespace Corvalt::Bundles::Internal::PrivacyHelpers

namespace Corvalt::Bundles::Internal::IdfaAuthorization {

struct IdfaAuthorizationConstants {
  static constexpr const char* AppTrackingTransparencySymbol = "VS_ATT";
  static constexpr const char* WithAttFolder =
      "Assets/3rdPlugin/Corvalt/SDKBundle/Internal/idfaAuthorization/NativeWrapper/Plugins/iOS/WithATT";
  static constexpr const char* UserTrackingUsageDescription =
      "Your mobile advertising ID will be used to improve your gaming experience.";
};

enum class IdfaAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

class IdfaAuthorizationUtils {
 public:
  // A build-side check: whether the folder of the tracking-transparency wrapper exists.
  static bool IsAttEnabled();
};

}  // namespace Corvalt::Bundles::Internal::IdfaAuthorization
