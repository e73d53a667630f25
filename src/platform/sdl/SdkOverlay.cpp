/*
 * Builds the ad page, consent form, banner and frame-rate label in code under one canvas, then
 * keeps them in step with a state it polls. Install creates the root and stores the source
 * callbacks before Build makes the parts, all inactive. From then on LateUpdate asks the source
 * for an OverlayState each frame, and shows, hides and fills the parts from it. Buttons only call
 * back into the source: a click changes nothing on screen until a later polled state says so.
 */
#include "platform/sdl/SdkOverlay.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/engine.h"

namespace platform {

using engine::Color;
using engine::GameObject;
using engine::Ref;
using engine::RectTransform;
using engine::Vector2;

namespace {
constexpr int kUiLayer = 5;

// Anchors are fractions of the parent. Where they coincide on an axis, `size` is the extent
// itself; where they stretch, it is added to the stretched span, so a negative value leaves a
// margin. `pos` is then the pivot's offset from the anchors, with y upwards.
Ref<GameObject> Rect(const std::string& name, engine::Transform* parent, Vector2 anchorMin, Vector2 anchorMax,
                     Vector2 size, Vector2 pos, Vector2 pivot = {0.5f, 0.5f}) {
  auto rt = std::make_shared<RectTransform>();
  auto go = GameObject::Create(name, rt, parent);
  go->SetLayer(kUiLayer);
  rt->SetAnchors(anchorMin, anchorMax);
  rt->SetPivot(pivot);
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(pos);
  return go;
}

Ref<GameObject> Panel(const std::string& name, engine::Transform* parent, Vector2 size, Vector2 pos, Color c) {
  auto go = Rect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, size, pos);
  go->AddComponent<engine::Image>()->color = c;
  return go;
}

Ref<GameObject> FullScreen(const std::string& name, engine::Transform* parent, Color c) {
  auto go = Rect(name, parent, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  go->AddComponent<engine::Image>()->color = c;
  return go;
}

Ref<engine::Text> Label(const std::string& name, engine::Transform* parent, const std::string& text, int size,
                        Color c, bool bold = false) {
  auto go = Rect(name, parent, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto t = go->AddComponent<engine::Text>();
  t->SetText(text);
  t->fontSize = size;
  t->color = c;
  t->alignment = engine::TextAnchor::MiddleCenter;
  t->fontStyle = bold ? engine::FontStyle::Bold : engine::FontStyle::Normal;
  // The caption covers its whole parent, so as a raycast target it would lie between the pointer
  // and the button under it.
  t->raycastTarget = false;
  return t;
}

// The caption child must stay named "Text": Build finds it by that name to have it translated.
Ref<GameObject> Button(const std::string& name, engine::Transform* parent, Vector2 size, Vector2 pos, Color c,
                       const std::string& text, Color textColour, std::function<void()> onClick) {
  auto go = Panel(name, parent, size, pos, c);
  Label("Text", &go->transform(), text, 52, textColour, true);
  go->AddComponent<engine::Button>()->onClick.AddListener(std::move(onClick));
  return go;
}
}  // namespace

Ref<SdkOverlay> SdkOverlay::Install(OverlaySource source) {
  auto rt = std::make_shared<RectTransform>();
  auto root = GameObject::Create("FrontEndOverlay", rt, nullptr);
  root->SetLayer(kUiLayer);
  auto canvas = root->AddComponent<engine::Canvas>();
  canvas->renderMode = engine::RenderMode::ScreenSpaceOverlay;
  canvas->sortingOrder = 30000;  // above every window
  root->AddComponent<engine::CanvasScaler>();
  root->AddComponent<engine::GraphicRaycaster>();
  GameObject::DontDestroyOnLoad(root.get());
  auto overlay = root->AddComponent<SdkOverlay>();
  overlay->source_ = std::move(source);
  // Builds at once instead of waiting for Start, so the parts exist when the overlay is returned.
  // The later call from Start is stopped by built_.
  overlay->Build();
  return overlay;
}

void SdkOverlay::Build() {
  if (built_) return;
  built_ = true;
  engine::Transform* root = &transform();
  const Color white = Color::white(), ink{0.12f, 0.14f, 0.2f, 1};

  // The full-screen ad: a dark page with a pretend video, a countdown and a close button.
  ad_ = FullScreen("TestAd", root, {0.05f, 0.06f, 0.1f, 0.97f});
  auto* ad = &ad_->transform();
  auto title = Rect("Title", ad, {0.5f, 1}, {0.5f, 1}, {1000, 140}, {0, -330});
  adTitle_ = Label("Text", &title->transform(), "Test ad", 72, white, true);
  auto video = Panel("Video", ad, {900, 506}, {0, 120}, {0.22f, 0.5f, 0.92f, 1});
  // fixedTexts_ pairs a label with its English key, which LateUpdate turns into the current
  // language. The ad's title and countdown are left out because LateUpdate writes them itself.
  fixedTexts_.emplace_back(Label("Text", &video->transform(), "Hexodus test ads", 60, white, true), "Hexodus test ads");
  auto count = Rect("Countdown", ad, {0.5f, 0.5f}, {0.5f, 0.5f}, {1000, 160}, {0, -300});
  adCountdown_ = Label("Text", &count->transform(), "", 50, {0.85f, 0.88f, 0.95f, 1});
  // Anchored to the top right corner by its centre: 110 in, less half of its 150, leaves a margin
  // of 35 units on both sides.
  auto close = Rect("Close", ad, {1, 1}, {1, 1}, {150, 150}, {-110, -110});
  close->AddComponent<engine::Image>()->color = {1, 1, 1, 0.92f};
  Label("Text", &close->transform(), "\u2715", 76, ink, true);
  close->AddComponent<engine::Button>()->onClick.AddListener([this] {
    if (source_.closeAd) source_.closeAd();
  });
  ad_->SetActive(false);

  // The consent form.
  consent_ = FullScreen("ConsentForm", root, {0.02f, 0.03f, 0.08f, 0.7f});
  auto* cf = &consent_->transform();
  auto panel = Panel("Panel", cf, {920, 820}, {0, 0}, {0.99f, 0.98f, 0.95f, 1});
  auto* p = &panel->transform();
  // Stretched across the panel with 60 taken off: 920 - 60 = 860 wide.
  auto head = Rect("Title", p, {0, 1}, {1, 1}, {-60, 140}, {0, -100});
  fixedTexts_.emplace_back(Label("Text", &head->transform(), "Your privacy", 64, ink, true), "Your privacy");
  auto body = Rect("Body", p, {0, 0.5f}, {1, 0.5f}, {-120, 300}, {0, 60});
  const std::string bodyKey =
      "This game shows ads. May they be chosen with what is known about how you play? You can change your mind later.";
  fixedTexts_.emplace_back(Label("Text", &body->transform(), bodyKey, 42, {0.3f, 0.32f, 0.4f, 1}), bodyKey);
  {
    // Centred at -200 and 360 wide, this spans -380 to -20; Decline mirrors it from 20 to 380,
    // which leaves a gap of 40 between them.
    auto b = Button("Accept", p, {360, 140}, {-200, -270}, {0.34f, 0.75f, 0.4f, 1}, "Accept", white, [this] {
      if (source_.acceptConsent) source_.acceptConsent();
    });
    if (auto* t = b->transform().Find("Text")) fixedTexts_.emplace_back(t->gameObject()->GetComponent<engine::Text>(), "Accept");
  }
  {
    auto b = Button("Decline", p, {360, 140}, {200, -270}, {0.6f, 0.62f, 0.68f, 1}, "Decline", white, [this] {
      if (source_.declineConsent) source_.declineConsent();
    });
    if (auto* t = b->transform().Find("Text")) fixedTexts_.emplace_back(t->gameObject()->GetComponent<engine::Text>(), "Decline");
  }
  consent_->SetActive(false);

  // The banner, along the bottom.
  banner_ = Rect("TestBanner", root, {0, 0}, {1, 0}, {0, 150}, {0, 0}, {0.5f, 0});
  banner_->AddComponent<engine::Image>()->color = {0.16f, 0.17f, 0.24f, 0.95f};
  fixedTexts_.emplace_back(Label("Text", &banner_->transform(), "Test banner ad", 44, {0.9f, 0.92f, 1, 1}),
                           "Test banner ad");
  banner_->SetActive(false);

  // The SDK's frame-rate label, placed in screen pixels from the top left.
  fpsLabel_ = Rect("FpsLabel", root, {0, 1}, {0, 1}, {200, 100}, {40, 0}, {0, 1});
  fpsText_ = fpsLabel_->AddComponent<engine::Text>();
  fpsText_->raycastTarget = false;
  fpsText_->alignment = engine::TextAnchor::UpperLeft;
  fpsLabel_->SetActive(false);
}

void SdkOverlay::Start() { Build(); }

// Without a text callback the key itself is the text, with {0}, {1} and so on filled from `args`:
// "The ad ends in {0} s" with "7" gives "The ad ends in 7 s".
std::string SdkOverlay::Tr(const std::string& key, const std::vector<std::string>& args) const {
  if (source_.text) return source_.text(key, args);
  std::string s = key;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string mark = "{" + std::to_string(i) + "}";
    // The search goes on after the inserted text; an argument containing its own mark would
    // otherwise be replaced forever.
    for (size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + args[i].size()))
      s.replace(at, mark.size(), args[i]);
  }
  return s;
}

void SdkOverlay::LateUpdate() {
  // With nothing to show, now and at the last frame, there is nothing to hide or fill in either:
  // the overlay's parts are left untouched. It runs every frame of play, between frames the
  // renderer has drawn, so what it would read (its parts, the canvas) is far from the cache.
  if (!source_.state && allHidden_) return;
  OverlayState st = source_.state ? source_.state() : OverlayState{};
  const bool hidden = !st.adVisible && !st.consentVisible && !st.bannerVisible && !st.labelVisible;
  // The first frame with everything hidden still runs on, since the parts shown before must be
  // switched off; only the hidden frames after it stop here.
  if (hidden && allHidden_) return;
  allHidden_ = hidden;
  if (ad_ && ad_->activeSelf() != st.adVisible) ad_->SetActive(st.adVisible);
  if (st.adVisible) {
    // Rounded up, so 4.2 seconds read as 5 and 0 appears only once the time has run out. Negative
    // times count as 0.
    int left = int(std::ceil(std::max(0.0, st.adSecondsLeft)));
    adTitle_->SetText(Tr(st.adRewarded ? "Rewarded test ad" : "Test ad"));
    std::string secs = std::to_string(left);
    // A rewarded ad's message changes on the earned flag, not when the seconds reach 0.
    if (st.adRewarded)
      adCountdown_->SetText(st.adRewardEarned ? Tr("Reward earned: close to collect it")
                                              : Tr("Reward in {0} s (closing now gives none)", {secs}));
    else
      adCountdown_->SetText(left > 0 ? Tr("The ad ends in {0} s", {secs}) : Tr("Close the ad to go on"));
  }
  if (consent_ && consent_->activeSelf() != st.consentVisible) consent_->SetActive(st.consentVisible);
  // Texts follow the language only while a part of the overlay shows: hidden, nothing reads
  // them, and looking each one up every frame of play is wasted.
  const bool shown = st.adVisible || st.consentVisible || st.bannerVisible;
  // The frame-rate label doesn't count towards `shown`, as its text comes straight from the state
  // and is not in this list.
  for (auto& [label, key] : fixedTexts_)
    if (shown && label) {
      std::string t = Tr(key);
      if (label->text() != t) label->SetText(t);
    }

  // The state gives sizes in screen pixels, while the layout uses canvas units, so they are
  // divided by the scale: at a scale of 2, a banner of 100 pixels is 50 units high.
  auto canvas = gameObject()->GetComponent<engine::Canvas>();
  float scale = canvas ? canvas->scaleFactor() : 1.0f;
  // Keeps the divisions below from dividing by zero or flipping signs.
  if (scale <= 0) scale = 1;
  if (banner_ && banner_->activeSelf() != st.bannerVisible) banner_->SetActive(st.bannerVisible);
  if (st.bannerVisible)
    static_cast<RectTransform*>(&banner_->transform())->SetSizeDelta({0, st.bannerHeightPixels / scale});

  if (fpsLabel_ && fpsLabel_->activeSelf() != st.labelVisible) fpsLabel_->SetActive(st.labelVisible);
  if (st.labelVisible) {
    auto* rt = static_cast<RectTransform*>(&fpsLabel_->transform());
    // The state's y counts down from the top and the anchored position counts up, hence the minus:
    // y = 30 at a scale of 1.5 becomes -20.
    rt->SetAnchoredPosition({st.labelRect.x / scale, -st.labelRect.y / scale});
    rt->SetSizeDelta({st.labelRect.width / scale, st.labelRect.height / scale});
    fpsText_->SetText(st.labelText);
    // Rounded to the nearest whole size but at least 1: 20 at a scale of 3 gives 7, and 1 at a
    // scale of 3 would round to 0.
    fpsText_->fontSize = std::max(1, int(std::lround(float(st.labelFontSize) / scale)));
    fpsText_->fontStyle = st.labelBold ? engine::FontStyle::Bold : engine::FontStyle::Normal;
    fpsText_->color = st.labelColour;
  }
}

}  // namespace platform
