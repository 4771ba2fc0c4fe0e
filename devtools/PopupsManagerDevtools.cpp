// The developer panels.
#include "devtools/TestAdsPopup.h"
#include "monetization/OffersManager.h"
#include "ui/Popup.h"
#include "ui/PopupsManager.h"

// Opens the two developer popups. Each method looks up the popup's path, gets the Unique instance,
// gives it the offers manager through Setup and only then shows it. A missing path or popup gives
// null, and nothing is shown.
TestAdsPopupController* PopupsManager::ShowTestAds() {
    auto path = GetPath(Popup::TEST_ADS);
    if (!path) return nullptr;
    auto* popup = GetPopup<TestAdsPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    popup->Setup(OffersManager::Instance());
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

TestOffersPopupController* PopupsManager::ShowTestOffers(bool avoidDuplicates) {
    auto path = GetPath(Popup::TEST_OFFERS);
    if (!path) return nullptr;
    auto* popup = GetPopup<TestOffersPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    popup->Setup(OffersManager::Instance(), avoidDuplicates);
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}
