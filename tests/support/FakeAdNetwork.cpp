/*
 * Stores the callbacks it is given and runs them only when the test asks, so a test decides when
 * and how each request ends. Waiting requests form one queue per kind and are answered oldest
 * first, while the list of requests keeps growing as a history.
 */
#include "support/FakeAdNetwork.h"

#include "engine/engine.h"

namespace sdk_services {

// A second call replaces a callback that is still waiting, though both are counted.
void FakeAdNetwork::Initialize(std::function<void()> onInitComplete) {
  ++initializeCalls;
  initCallback_ = std::move(onInitComplete);
}

bool FakeAdNetwork::CompleteInit() {
  if (!initCallback_) return false;
  auto cb = std::move(initCallback_);
  // A moved-from std::function has no guaranteed value, so it is cleared by name. Doing so before
  // the call lets the callback initialise again without losing the new one.
  initCallback_ = nullptr;
  cb();
  return true;
}

void FakeAdNetwork::LoadInterstitial(const std::string& unitId, LoadCallback<InterstitialAd> cb) {
  auto& t = engine::time();
  requests.push_back({AdFormat::Interstitial, unitId, t.frameCount, t.time});
  pendingInter_.push_back(std::move(cb));
}

void FakeAdNetwork::LoadRewarded(const std::string& unitId, LoadCallback<RewardedAd> cb) {
  auto& t = engine::time();
  requests.push_back({AdFormat::Rewarded, unitId, t.frameCount, t.time});
  pendingReward_.push_back(std::move(cb));
}

// The unit id and position are ignored; the banner is also kept in the list so the test can fire
// its events.
std::shared_ptr<BannerView> FakeAdNetwork::CreateBanner(const std::string&, AdPosition) {
  banners.push_back(std::make_shared<Banner>());
  return banners.back();
}

bool FakeAdNetwork::Succeed(AdFormat f) {
  if (f == AdFormat::Interstitial && !pendingInter_.empty()) {
    auto cb = std::move(pendingInter_.front());
    // Removed before the callback runs, since the callback may queue a new request of the same
    // kind.
    pendingInter_.pop_front();
    lastInterstitial = std::make_shared<Interstitial>();
    cb(lastInterstitial, std::nullopt);
    return true;
  }
  if (f == AdFormat::Rewarded && !pendingReward_.empty()) {
    auto cb = std::move(pendingReward_.front());
    pendingReward_.pop_front();
    lastRewarded = std::make_shared<Rewarded>();
    cb(lastRewarded, std::nullopt);
    return true;
  }
  return false;
}

bool FakeAdNetwork::Fail(AdFormat f, const std::string& message) {
  if (f == AdFormat::Interstitial && !pendingInter_.empty()) {
    auto cb = std::move(pendingInter_.front());
    pendingInter_.pop_front();
    // A failure hands over no ad and leaves lastInterstitial on the previous one.
    cb(nullptr, AdError{message});
    return true;
  }
  if (f == AdFormat::Rewarded && !pendingReward_.empty()) {
    auto cb = std::move(pendingReward_.front());
    pendingReward_.pop_front();
    cb(nullptr, AdError{message});
    return true;
  }
  return false;
}

int FakeAdNetwork::Pending(AdFormat f) const {
  if (f == AdFormat::Interstitial) return int(pendingInter_.size());
  if (f == AdFormat::Rewarded) return int(pendingReward_.size());
  return 0;
}

// Counts answered requests too, unlike Pending.
int FakeAdNetwork::RequestCount(AdFormat f) const {
  int n = 0;
  for (auto& r : requests) n += r.format == f;
  return n;
}

}  // namespace sdk_services
