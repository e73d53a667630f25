/*
 * Plays the consent flow locally, with the status and the user's choice kept in the preferences.
 * Update settles the status by the configured rule, a form is then shown if one is required, and
 * Answer stores the choice and releases the waiting callback. Callbacks go through the main-thread
 * queue and report no error.
 */
#include "sdk/services/ConsentPlatform.h"

#include "engine/prefs.h"
#include "sdk/services/MainThreadQueue.h"

namespace sdk_services {

const char* ToString(ConsentStatus s) {
  switch (s) {
    case ConsentStatus::Unknown: return "Unknown";
    case ConsentStatus::NotRequired: return "NotRequired";
    case ConsentStatus::Required: return "Required";
    case ConsentStatus::Obtained: return "Obtained";
  }
  return "Unknown";
}

ConsentStatus LocalConsentPlatform::GetConsentStatus() {
  int v = engine::Prefs::Get().GetInt(kStatusKey, 0);
  // A stored number outside the enum's range reads as Unknown instead of being cast.
  if (v < 0 || v > 3) return ConsentStatus::Unknown;
  return ConsentStatus(v);
}

void LocalConsentPlatform::Store(ConsentStatus s) { engine::Prefs::Get().SetInt(kStatusKey, int(s)); }

void LocalConsentPlatform::Update(const ConsentRequestParameters&, ConsentCallback onUpdated) {
  MainThread().Post([weak = weak_from_this(), cb = std::move(onUpdated)] {
    auto self = weak.lock();
    if (!self) return;
    // A region without consent overrides even an earlier answer. Under another rule Obtained is
    // kept, so the user is not asked again.
    if (self->rule_ == ConsentRule::NotRequired) {
      self->Store(ConsentStatus::NotRequired);
    } else if (self->GetConsentStatus() != ConsentStatus::Obtained) {
      self->Store(ConsentStatus::Required);
    }
    if (cb) cb(std::nullopt);
  });
}

void LocalConsentPlatform::LoadAndShowConsentFormIfRequired(ConsentCallback onDismissed) {
  // Unknown shows no form either, so Update has to finish first.
  if (GetConsentStatus() != ConsentStatus::Required) {
    MainThread().Post([cb = std::move(onDismissed)] {
      if (cb) cb(std::nullopt);
    });
    return;
  }
  form_.visible = true;
  pendingForm_ = std::move(onDismissed);
}

void LocalConsentPlatform::ShowPrivacyOptionsForm(ConsentCallback onDismissed) {
  // An answer still pending keeps its own callback; the form is simply shown (again).
  if (form_.visible) {
    MainThread().Post([cb = std::move(onDismissed)] {
      if (cb) cb(std::nullopt);
    });
    return;
  }
  // Unlike the form above, this one ignores the status, so an earlier answer can be changed.
  form_.visible = true;
  pendingForm_ = std::move(onDismissed);
}

void LocalConsentPlatform::Answer(bool accepted) {
  // One showing takes one answer; a further call does nothing.
  if (!form_.visible) return;
  form_.visible = false;
  engine::Prefs::Get().SetInt(kChoiceKey, accepted ? 1 : 0);
  // A region that asks for no consent stays one; the choice is still kept for the ad network.
  if (GetConsentStatus() != ConsentStatus::NotRequired) Store(ConsentStatus::Obtained);
  MainThread().Post([cb = std::move(pendingForm_)] {
    if (cb) cb(std::nullopt);
  });
  // A moved-from std::function has no guaranteed state, so it is emptied explicitly.
  pendingForm_ = nullptr;
}

}  // namespace sdk_services
