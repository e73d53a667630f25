// The SDK layer's own wrapper of the platform rating plugin. The game's rate window goes through
// ToolMgr::ShowRate instead; these two stay available to screens that want the store page.
#pragma once

namespace Corvalt::Bundles::RateGame {

class CVRateMgr {
 public:
  static constexpr const char* RoutinesClassPath = "com.aar.rate.RateUtils";

  // The platform's in-app review.
  static void ShowRate();
  // The store page of the game.
  static void ShowJumpRate();
};

}  // namespace Corvalt::Bundles::RateGame
