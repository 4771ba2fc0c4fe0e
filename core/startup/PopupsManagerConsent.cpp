// The Show operations of the consent, privacy and memory popups, beside the launch that asks for them.
#include "ui/PopupsManager.h"

#include "core/ConsentPopups.h"
#include "core/GameContext.h"
#include "core/LoadingScreen.h"
#include "core/config/ApplicationConfig.h"
#include "core/config/BingoConfig.h"
#include "ui/Popup.h"

// Fetches the popup first and shows it last, so Initialize has already run when ShowPopup is
// called. Returns nullptr when there is no path or no popup for it; nothing is on screen then, so
// a caller waiting for Hidden must check the result.
ConsentRequiredPopupController* PopupsManager::ShowConsentRequiredPopup() {
    auto path = GetPath(Popup::CONSENT_REQUIRED);
    if (!path) return nullptr;
    auto* popup = GetPopup<ConsentRequiredPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    // The loading screen given at set-up is preferred; the current instance covers a manager that
    // was given none.
    popup->Initialize(PrivacyPolicy(), this, loadingScreen ? loadingScreen.Get() : LoadingScreen::Instance());
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

ConsentRestartRequiredPopupController* PopupsManager::ShowConsentRestartRequiredPopup() {
    return ShowPopupWithoutInitialization<ConsentRestartRequiredPopupController>(Popup::CONSENT_RESTART_REQUIRED,
                                                                                 PopupMode::Unique);
}

AllowNotificationsPopupController* PopupsManager::ShowAllowNotificationsPopup() {
    return ShowPopupWithoutInitialization<AllowNotificationsPopupController>(Popup::ALLOW_NOTIFICATIONS,
                                                                             PopupMode::Unique);
}

PrivacyPolicyAndTermsOfUsePopupController* PopupsManager::ShowPrivacyPolicyAndTermsOfUsePopup() {
    auto path = GetPath(Popup::PRIVACY_POLICY_AND_TERMS_OF_USE);
    if (!path) return nullptr;
    auto* popup = GetPopup<PrivacyPolicyAndTermsOfUsePopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    popup->Setup(PrivacyPolicy());
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

// Same controller and steps as the first-launch policy popup, only under another Popup key, so a
// change to how one is set up probably belongs in both. PrivacyPolicyManager asks for this one
// when the player's version is older than the configured one.
PrivacyPolicyAndTermsOfUsePopupController* PopupsManager::ShowTermsAndPrivacyUpdatePopup() {
    auto path = GetPath(Popup::TERMS_AND_PRIVACY_UPDATE);
    if (!path) return nullptr;
    auto* popup = GetPopup<PrivacyPolicyAndTermsOfUsePopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    popup->Setup(PrivacyPolicy());
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

DoNotSellMyPersonalInformationPopupController* PopupsManager::ShowDoNotSellMyPersonalInformationPopup() {
    auto path = GetPath(Popup::DO_NOT_SELL_MY_PERSONAL_INFORMATION);
    if (!path) return nullptr;
    auto* popup = GetPopup<DoNotSellMyPersonalInformationPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    popup->Initialize(PrivacyPolicy());
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

DownloadingDataConsentPopupController* PopupsManager::ShowDownloadingDataConsentPopup() {
    auto path = GetPath(Popup::DOWNLOADING_DATA_CONSENT);
    if (!path) return nullptr;
    auto* popup = GetPopup<DownloadingDataConsentPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    // The manager's own config wins and the context's is the fallback. Both may be null, or hold
    // no application config; a default-constructed ApplicationConfig is passed then, so the popup
    // is initialised in either case before it is shown.
    std::shared_ptr<BingoConfig> settings = config ? config : GameContext::BingoConfig();
    if (settings && settings->ApplicationConfig())
        popup->Initialize(PrivacyPolicy(), *settings->ApplicationConfig());
    else
        popup->Initialize(PrivacyPolicy(), ApplicationConfig());
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

// Here the order is reversed: the popup is shown first and gets its manager afterwards, so code
// that runs during showing can't count on the manager yet.
LowMemoryPopupController* PopupsManager::ShowLowMemoryPopup(ApplicationManager* manager) {
    auto* popup = ShowPopupWithoutInitialization<LowMemoryPopupController>(Popup::LOW_MEMORY, PopupMode::Unique);
    if (popup) popup->Initialize(manager);
    return popup;
}
