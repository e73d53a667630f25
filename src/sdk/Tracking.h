// Tracking-authorisation entry points (no behaviour outside iOS) and a version comparison.
#pragma once

#include <string>

namespace Corvalt::Bundles::Internal {

enum class VersionComparisonResult { Lesser = -1, Equal = 0, Greater = 1 };

class Tracking {
 public:
  static void TryRequestTracking() {}
  static bool TryIsAdvertisingTracking() { return false; }
  // Dotted versions, numerically piece by piece; "-betaN" sorts before the release it names.
  static VersionComparisonResult CompareVersions(const std::string& versionA, const std::string& versionB);
};

}  // namespace Corvalt::Bundles::Internal
