// A consent platform the test drives by hand: it keeps the callbacks of a refresh and of the
// form until the test answers them.
#pragma once

#include <optional>
#include <utility>

#include "sdk/services/ConsentPlatform.h"

namespace sdk_services {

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
