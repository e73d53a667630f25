// What the app needs from the SDK layer: set up the desktop services from its command line, and
// the layer's values for the end-of-run state snapshot.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Corvalt::Bundles::Internal {

struct SdkCommandLine {
  // --ads: the local test network, e.g. "fill=0.8,latency=0.5,show-fail=0,seed=1" (empty: a
  // reliable network). Unknown keys are errors.
  std::string ads;
  // --consent: "required" or "not-required" (empty: not required).
  std::string consent;
  // --install-source: the installer package name the bridge reports (unset: side-loaded).
  std::optional<std::string> installSource;
  // Where events-<service>.jsonl go (empty: kept in memory).
  std::filesystem::path dataDir;
  // Makes the social network's start fail, to exercise the layer's event queue.
  bool socialStartFails = false;
  std::string appVersion;
};

// Checks a --ads value without applying it; false with the message for a usage error.
bool ValidateAdsOption(const std::string& text, std::string& error);
bool ValidateConsentRule(const std::string& rule, std::string& error);

// Installs the desktop services on the current engine, before the SDK root object is created.
// On a bad value nothing is changed and the message says why.
bool ConfigureSdkServices(const SdkCommandLine& options, std::string& error);

// The layer's values for --state-out: is_check_key, ads (initialised, interstitial_ready,
// rewarded_ready, reward_ad_count, interstitial_ad_count, wait_times per kind), consent_status,
// play_minutes. Reads only; creates nothing.
nlohmann::json SdkStateOut();

}  // namespace Corvalt::Bundles::Internal
