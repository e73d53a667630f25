// The user-messaging (consent) platform that comes with the advertising SDK: a stored consent
// status, a refresh of it, and a consent form shown when the region's rule requires one.
// LocalConsentPlatform is the desktop build's; FakeConsentPlatform answers as a test says.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sdk_services {

enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
const char* ToString(ConsentStatus s);

struct FormError {
  int ErrorCode = 0;
  std::string Message;
};

struct ConsentRequestParameters {
  bool TagForUnderAgeOfConsent = false;
};

using ConsentCallback = std::function<void(std::optional<FormError> error)>;

class ConsentPlatform {
 public:
  virtual ~ConsentPlatform() = default;
  virtual ConsentStatus GetConsentStatus() = 0;
  // The answer arrives later, on the main thread.
  virtual void Update(const ConsentRequestParameters& request, ConsentCallback onUpdated) = 0;
  // Shows the form when the status says one is needed; the callback runs once it is dismissed
  // (at once, on the next frame, when no form is needed).
  virtual void LoadAndShowConsentFormIfRequired(ConsentCallback onDismissed) = 0;
  // Shows the form again so the player can change an earlier answer (the game's privacy
  // choices); the callback runs once it is dismissed. A platform without one answers at once.
  virtual void ShowPrivacyOptionsForm(ConsentCallback onDismissed) {
    if (onDismissed) onDismissed(std::nullopt);
  }
};

// Whether this region asks for consent.
enum class ConsentRule { NotRequired, Required };

// The consent form the window layer shows while `visible`: two buttons.
struct ConsentForm {
  bool visible = false;
};

class LocalConsentPlatform : public ConsentPlatform, public std::enable_shared_from_this<LocalConsentPlatform> {
 public:
  // Where the platform keeps its answer in the preference store (its own key, not the game's).
  static constexpr const char* kStatusKey = "CVSDK_UMP_CONSENT_STATUS";
  static constexpr const char* kChoiceKey = "CVSDK_UMP_CONSENT_CHOICE";  // 1 accepted, 0 declined

  explicit LocalConsentPlatform(ConsentRule rule = ConsentRule::NotRequired) : rule_(rule) {}

  ConsentStatus GetConsentStatus() override;
  void Update(const ConsentRequestParameters& request, ConsentCallback onUpdated) override;
  void LoadAndShowConsentFormIfRequired(ConsentCallback onDismissed) override;
  void ShowPrivacyOptionsForm(ConsentCallback onDismissed) override;

  ConsentRule rule() const { return rule_; }
  void SetRule(ConsentRule r) { rule_ = r; }
  const ConsentForm& form() const { return form_; }
  // The form's buttons. Either answer counts as consent obtained (a choice was made); the
  // choice itself is kept for the ad network to read.
  void Accept() { Answer(true); }
  void Decline() { Answer(false); }

 private:
  void Answer(bool accepted);
  void Store(ConsentStatus s);
  ConsentRule rule_;
  ConsentForm form_;
  ConsentCallback pendingForm_;
};

class FakeConsentPlatform : public ConsentPlatform {
 public:
  ConsentStatus status = ConsentStatus::Unknown;
  int updates = 0;
  int formsShown = 0;
  ConsentCallback pendingUpdate;
  ConsentCallback pendingForm;

  ConsentStatus GetConsentStatus() override { return status; }
  void Update(const ConsentRequestParameters& request, ConsentCallback onUpdated) override {
    ++updates;
    lastRequest = request;
    pendingUpdate = std::move(onUpdated);
  }
  void LoadAndShowConsentFormIfRequired(ConsentCallback onDismissed) override {
    ++formsShown;
    pendingForm = std::move(onDismissed);
  }
  void ShowPrivacyOptionsForm(ConsentCallback onDismissed) override {
    ++optionsShown;
    pendingForm = std::move(onDismissed);
  }
  int optionsShown = 0;
  // Test side: deliver the refresh's answer (the status becomes `s` when it succeeds).
  void AnswerUpdate(std::optional<FormError> error, ConsentStatus s) {
    if (!error) status = s;
    if (auto cb = std::move(pendingUpdate)) cb(error);
  }
  void DismissForm(std::optional<FormError> error, ConsentStatus s) {
    status = s;
    if (auto cb = std::move(pendingForm)) cb(error);
  }
  ConsentRequestParameters lastRequest;
};

}  // namespace sdk_services
