/*
 * Parses the settings text and simulates ad loads, shows and banners from it. Loads and shows
 * settle their outcome at the call through Roll and report it later through Post, on the engine's
 * MainThreadQueue. Full-screen ads share one overlay: ShowAd claims it through StartOverlay, Tick
 * counts it down and pays the reward, CloseOverlay frees it. The network and the queued ad events
 * hold ads by weak pointer, so the game must keep a loaded ad alive to hear from it.
 */
#include "sdk/services/LocalAdNetwork.h"

#include <charconv>
#include <cmath>

#include "engine/engine.h"
#include "engine/random.h"
#include "sdk/services/MainThreadQueue.h"

namespace sdk_services {

const char* ToString(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::Banner: return "banner";
  }
  return "unknown";
}

// ---- configuration ----

namespace {

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

// The whole text must be one finite number. Comparing r.ptr with the end rejects trailing
// characters as in "0.5s". from_chars also reads "inf" and "nan", and a NaN would slip through the
// range checks in Parse because both of its comparisons are false, hence isfinite.
bool ParseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

}  // namespace

// Settings collect in a local copy, so out stays untouched when any item fails. Empty items are
// skipped and a repeated key takes its last value: "fill=0.8,,fill=0.5" gives fill 0.5 and
// defaults for the rest. An empty text yields all defaults.
bool LocalAdConfig::Parse(const std::string& text, LocalAdConfig& out, std::string& error) {
  LocalAdConfig c;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string item = Trim(rest.substr(0, comma));
    // Without a further comma the rest becomes empty, which ends the loop after this item.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (item.empty()) continue;
    size_t eq = item.find('=');
    if (eq == std::string::npos) {
      error = "ads setting \"" + item + "\" has no value (expected key=value)";
      return false;
    }
    std::string key = Trim(item.substr(0, eq));
    std::string text = Trim(item.substr(eq + 1));
    double v = 0;
    // The key is checked before its value, so a mistyped key is reported as unknown even when its
    // value is bad too.
    if (key != "fill" && key != "latency" && key != "show-fail" && key != "seed" && key != "duration" &&
        key != "autoclose") {
      error = "unknown ads setting \"" + key + "\" (known: fill, latency, show-fail, seed, duration, autoclose)";
      return false;
    }
    if (!ParseNumber(text, v)) {
      error = "ads setting \"" + key + "\" needs a number, got \"" + text + "\"";
      return false;
    }
    auto range = [&](double lo, double hi) {
      if (v < lo || v > hi) {
        error = "ads setting \"" + key + "\" is out of range: " + text;
        return false;
      }
      return true;
    };
    if (key == "fill") {
      if (!range(0, 1)) return false;
      c.fill = v;
    } else if (key == "show-fail") {
      if (!range(0, 1)) return false;
      c.showFail = v;
    } else if (key == "latency") {
      if (!range(0, 3600)) return false;
      c.latency = v;
    } else if (key == "duration") {
      if (!range(0, 3600)) return false;
      c.duration = v;
    } else if (key == "seed") {
      // The upper bound is the largest 32-bit unsigned value and fractions are refused, so the
      // cast below is exact.
      if (!range(0, 4294967295.0) || v != std::floor(v)) {
        error = "ads setting \"seed\" needs a whole number from 0, got \"" + text + "\"";
        return false;
      }
      c.seed = uint32_t(v);
    } else if (key == "autoclose") {
      if (v != 0 && v != 1) {
        error = "ads setting \"autoclose\" is 0 or 1, got \"" + text + "\"";
        return false;
      }
      c.autoClose = v == 1;
    }
  }
  out = c;
  return true;
}

// ---- ad objects ----

class LocalAdNetwork::FullScreen {
 public:
  virtual ~FullScreen() = default;
  virtual FullScreenAd& Ad() = 0;
  std::weak_ptr<LocalAdNetwork> net;
  std::weak_ptr<FullScreen> self;  // set by the network when it makes the ad
  bool used = false;
  bool destroyed = false;
  std::function<void(const Reward&)> onReward;
};

namespace {

// Joins the public ad interface with FullScreen, so the network can handle either format through
// one type and reach its event handlers through Ad().
template <class Base>
class LocalFullScreenAd : public Base, public LocalAdNetwork::FullScreen {
 public:
  FullScreenAd& Ad() override { return *this; }
  bool CanShowAd() const override { return !used && !destroyed && !net.expired(); }
  void Destroy() override { destroyed = true; }
  std::optional<ResponseInfo> GetResponseInfo() const override {
    return ResponseInfo{LocalAdNetwork::kAdapterName};
  }
  // Failures and events are posted, not called from inside Show. They capture only the weak self
  // pointer, so an ad released before the next drain gets no event. When the network itself is
  // gone there is no queue to post to and the call does nothing.
  void ShowAd(std::function<void(const Reward&)> reward) {
    auto n = net.lock();
    if (!n) return;
    std::weak_ptr<LocalAdNetwork::FullScreen> weak = self;
    auto fail = [weak](const char* msg) {
      if (auto s = weak.lock(); s && s->Ad().OnAdFullScreenContentFailed)
        s->Ad().OnAdFullScreenContentFailed(AdError{msg});
    };
    if (!CanShowAd()) {
      n->Post([fail] { fail("The ad has already been shown or was destroyed."); });
      return;
    }
    // Set before the failure roll and the overlay check, so a failed show also uses up the ad:
    // another Show reports that it was already shown, and the game has to load a new one.
    used = true;
    if (n->Roll(n->config().showFail)) {
      n->Post([fail] { fail("The ad failed to show (test network)."); });
      return;
    }
    // Stored on the ad because Tick pays it out later; CloseOverlay clears it when the ad is
    // closed early.
    onReward = std::move(reward);
    if (!n->StartOverlay(*this)) {
      n->Post([fail] { fail("Another full-screen ad is on screen."); });
      return;
    }
    const int64_t micros =
        this->format() == AdFormat::Rewarded ? LocalAdNetwork::kRewardedMicros : LocalAdNetwork::kInterstitialMicros;
    // Opened comes before paid. A close posts its event after this one, also without delay, so the
    // queue delivers opened first even if the overlay is closed before the next drain.
    n->Post([weak, micros] {
      auto s = weak.lock();
      if (!s) return;
      FullScreenAd& ad = s->Ad();
      if (ad.OnAdFullScreenContentOpened) ad.OnAdFullScreenContentOpened();
      if (ad.OnAdPaid) ad.OnAdPaid(AdValue{micros, "USD", 1});
    });
  }
};

class LocalInterstitial final : public LocalFullScreenAd<InterstitialAd> {
 public:
  // No reward callback: the countdown still runs, but Tick finds nothing to call at its end.
  void Show() override { ShowAd(nullptr); }
};

class LocalRewarded final : public LocalFullScreenAd<RewardedAd> {
 public:
  void Show(std::function<void(const Reward&)> onUserEarnedReward) override {
    ShowAd(onUserEarnedReward ? std::move(onUserEarnedReward) : [](const Reward&) {});
  }
};

}  // namespace

// The visible state lives in the network's single BannerState, not here, so the front end reads it
// without knowing this object.
class LocalAdNetwork::Banner final : public BannerView, public std::enable_shared_from_this<Banner> {
 public:
  std::weak_ptr<LocalAdNetwork> net;
  bool destroyed = false;
  bool loading = false;

  void LoadAd() override {
    auto n = net.lock();
    // One load at a time: a second call while an answer is pending is dropped without a draw or a
    // callback.
    if (!n || destroyed || loading) return;
    loading = true;
    std::weak_ptr<Banner> self = shared_from_this();
    const bool filled = n->Roll(n->config().fill);
    n->Post(
        [self, filled] {
          auto s = self.lock();
          if (!s || s->destroyed) return;
          // Cleared before the handlers run, so a handler can call LoadAd again, for instance to
          // retry after "No fill".
          s->loading = false;
          auto n = s->net.lock();
          if (!n) return;
          if (!filled) {
            if (s->OnBannerAdLoadFailed) s->OnBannerAdLoadFailed(AdError{"No fill"});
            return;
          }
          // A loaded banner is on screen until hidden.
          n->bannerState().visible = true;
          if (s->OnBannerAdLoaded) s->OnBannerAdLoaded();
          // Each successful load counts as one paid impression.
          if (s->OnAdPaid) s->OnAdPaid(AdValue{kBannerMicros, "USD", 1});
        },
        n->config().latency);
  }
  void Show() override {
    if (auto n = net.lock(); n && !destroyed) n->bannerState().visible = true;
  }
  void Hide() override {
    if (auto n = net.lock(); n && !destroyed) n->bannerState().visible = false;
  }
  void Destroy() override {
    // A repeated Destroy must not reach the shared state, which may by then describe a banner
    // created later.
    if (destroyed) return;
    destroyed = true;
    if (auto n = net.lock()) n->bannerState() = BannerState{};
  }
  float GetHeightInPixels() const override { return kBannerHeightPixels; }
  std::optional<ResponseInfo> GetResponseInfo() const override { return ResponseInfo{kAdapterName}; }
};

// ---- network ----

LocalAdNetwork::LocalAdNetwork(engine::Engine& e, LocalAdConfig config)
    : engine_(e), config_(config), rng_(config.seed) {
  hook_ = e.AddHook(MainThreadQueue::kPhase + 1, [this] { Tick(); });
}

LocalAdNetwork::~LocalAdNetwork() {
  // The hook captures this, so it has to go before the object does. Comparing addresses does not
  // touch engine_, which is called only while it is the current engine.
  if (engine::Engine::CurrentOrNull() == &engine_) engine_.RemoveHook(hook_);
}

// Chances of 0 and 1 are answered without a draw, so they leave the random sequence alone: with
// fill=1 and show-fail=0.3 only shows consume draws, and the same seed gives the same show results
// however many loads happen between.
bool LocalAdNetwork::Roll(double chance) {
  if (chance <= 0) return false;
  if (chance >= 1) return true;
  return engine::DrawUnitDouble(rng_) < chance;
}

void LocalAdNetwork::Post(std::function<void()> fn, double delay) {
  engine_.Get<MainThreadQueue>().Post(std::move(fn), delay);
}

// Captures nothing of the network, so the answer does not depend on the network still existing
// when the queue drains.
void LocalAdNetwork::Initialize(std::function<void()> onInitComplete) {
  Post([cb = std::move(onInitComplete)] {
    if (cb) cb();
  });
}

namespace {
// Shared by both formats. The outcome is drawn now and delivered after the configured latency; an
// empty unit id fails without a draw but waits just as long. If the network is destroyed
// meanwhile, the callback never runs. shared_from_this requires the network to be owned by a
// shared_ptr.
template <class Ad, class Impl>
void LoadFullScreen(LocalAdNetwork& n, const std::string& unitId, LoadCallback<Ad> cb) {
  const bool filled = !unitId.empty() && n.Roll(n.config().fill);
  std::weak_ptr<LocalAdNetwork> weak = n.shared_from_this();
  n.Post(
      [weak, filled, empty = unitId.empty(), cb = std::move(cb)] {
        auto net = weak.lock();
        if (!net || !cb) return;
        if (!filled) {
          cb(nullptr, AdError{empty ? "Invalid ad unit id (empty)" : "No fill"});
          return;
        }
        auto ad = std::make_shared<Impl>();
        // Both links must be set before cb runs, since cb may call Show at once: without net it
        // would return silently, and without self no event could reach the ad.
        ad->net = weak;
        ad->self = ad;
        cb(ad, std::nullopt);
      },
      n.config().latency);
}
}  // namespace

void LocalAdNetwork::LoadInterstitial(const std::string& unitId, LoadCallback<InterstitialAd> cb) {
  LoadFullScreen<InterstitialAd, LocalInterstitial>(*this, unitId, std::move(cb));
}

void LocalAdNetwork::LoadRewarded(const std::string& unitId, LoadCallback<RewardedAd> cb) {
  LoadFullScreen<RewardedAd, LocalRewarded>(*this, unitId, std::move(cb));
}

std::shared_ptr<BannerView> LocalAdNetwork::CreateBanner(const std::string&, AdPosition) {
  auto b = std::make_shared<Banner>();
  b->net = weak_from_this();
  // Starts hidden; a filled load or Show makes it visible. Creating another banner resets this
  // shared state.
  banner_ = BannerState{true, false, kBannerHeightPixels};
  return b;
}

// Refuses while another ad is on screen, leaving that ad's countdown and reward untouched.
bool LocalAdNetwork::StartOverlay(FullScreen& ad) {
  if (overlay_.visible) return false;
  overlay_ = AdOverlay{true, ad.Ad().format(), config_.duration, false};
  showing_ = ad.self;
  return true;
}

void LocalAdNetwork::Tick() {
  if (!overlay_.visible) return;
  // Unscaled time keeps the countdown independent of the game's time scale.
  overlay_.secondsLeft -= engine_.time().unscaledDeltaTime;
  // The tolerance absorbs rounding from summing frame times, which could otherwise cost one extra
  // frame.
  if (overlay_.secondsLeft > 1e-9) return;
  overlay_.secondsLeft = 0;
  // Without autoclose the overlay stays visible at 0 and this point is reached every frame; the
  // flag limits the reward to one payment.
  if (!overlay_.rewardEarned) {
    overlay_.rewardEarned = true;
    if (auto ad = showing_.lock(); ad && ad->onReward) {
      // Moved to a local first, because the callback may call CloseOverlay, which clears onReward
      // and would destroy the function while it runs.
      auto reward = std::move(ad->onReward);
      ad->onReward = nullptr;
      engine::Guard("reward callback", [&] { reward(Reward{}); });
    }
  }
  if (config_.autoClose) CloseOverlay();
}

// The overlay is freed at once while the closed event waits for the queue, so a closed handler can
// show the next ad straight away. A second call finds it hidden and posts nothing.
void LocalAdNetwork::CloseOverlay() {
  if (!overlay_.visible) return;
  overlay_.visible = false;
  auto ad = showing_.lock();
  showing_.reset();
  if (!ad) return;
  ad->onReward = nullptr;  // closed before the end: no reward
  std::weak_ptr<FullScreen> weak = ad;
  Post([weak] {
    if (auto s = weak.lock(); s && s->Ad().OnAdFullScreenContentClosed) s->Ad().OnAdFullScreenContentClosed();
  });
}

}  // namespace sdk_services
