/*
 * Answers an advertising-id request with tracking off, an id that is either empty or all zeros and
 * a fixed error text, and checks whether a build folder exists.
 */
#include "sdk/IdfaHelper.h"

#include <filesystem>
#include <system_error>

#include "sdk/services/MainThreadQueue.h"

namespace Corvalt::Bundles::Internal::PrivacyHelpers {

void IdfaHelper::RequestAdvertisingId(RequestAdvertisingIdCallback callBack, bool,
                                      bool forceZerosForLimitedAdTrackingAndroid) {
  sdk_services::MainThread().Post([callBack = std::move(callBack), forceZerosForLimitedAdTrackingAndroid] {
    std::string id;
    const bool trackingEnabled = false;
    // trackingEnabled is constant false, so the flag alone decides: set gives the zero id, clear
    // leaves id empty.
    if (forceZerosForLimitedAdTrackingAndroid && !trackingEnabled) id = LimitedAdTrackingId;
    if (callBack) callBack(id, trackingEnabled, kNoIdError);
  });
}

}  // namespace Corvalt::Bundles::Internal::PrivacyHelpers

namespace Corvalt::Bundles::Internal::IdfaAuthorization {

bool IdfaAuthorizationUtils::IsAttEnabled() {
  // Build tooling only: it looks at the project tree, never at player data.
  std::error_code ec;
  // With ec, a file-system error gives false instead of throwing.
  return std::filesystem::is_directory(IdfaAuthorizationConstants::WithAttFolder, ec);
}

}  // namespace Corvalt::Bundles::Internal::IdfaAuthorization
