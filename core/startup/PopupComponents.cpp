#include "core/startup/PopupComponents.h"

#include "backend/popups/BackendPopups.h"
#include "content/DiskSpacePopups.h"
#include "devtools/DevtoolsComponents.h"
#include "game/GameComponents.h"
#include "game/GameControllerBase.h"
#include "lobby/QuestScreens.h"
#include "lobby/RoomPopups.h"
#include "monetization/GameLogicAdapter.h"
#include "monetization/OffersManager.h"
#include "monetization/PaymentManager.h"
#include "monetization/ShopComponents.h"
#include "progression/ProgressionComponents.h"
#include "round_ui/RoundPopups.h"
#include "social/CrossPromotionPopup.h"
#include "social/FacebookManager.h"
#include "social/FriendsPopups.h"
#include "social/GiftsPopup.h"
#include "ui/ConfirmGameExitPopupController.h"
#include "ui/ConsentPopups.h"
#include "ui/PopupComponents.h"
#include "ui/ProfilePopup.h"
#include "ui/SettingsPopup.h"
#include "ui/SupportPopups.h"

namespace {

// ui's popups ask the features above them through these; each answers at the time of asking, so a
// manager made later (or gone) is seen.
void ConnectUiPopups() {
    SettingsPopupController::Hooks menu;
    menu.facebookAvailable = [] { return FacebookManager::IsAvailable(); };
    menu.roundInPlay = [] {
        GameControllerBase* round = GameControllerBase::Instance();
        return round && round->InPlay;
    };
    menu.restorePurchases = [] {
        if (PaymentManager* payments = PaymentManager::Instance()) payments->RestorePurchases();
    };
    menu.inviteFriends = [] {
        OffersManager* offers = OffersManager::Instance();
        return offers && offers->EnterToOfferLocation(ScenarioLocation::InviteFriends, nullptr);
    };
    SettingsPopupController::SetHooks(std::move(menu));
    ProfilePopupView::SetFacebookAvailability([] { return FacebookManager::IsAvailable(); });
    SupportPopupController::SetUserStatisticSource([] { return GameLogicAdapter::GetSmallUserStatistic(); });
}

}  // namespace

void RegisterPopupComponents() {
    ConnectUiPopups();
    RegisterBackendPopupComponents();
    RegisterDevtoolsComponents();
    // The popups framework, the messages and ui's own popups and views.
    RegisterUiPopupComponents();
    // The round's popups and screen parts.
    RegisterRoundComponents();
    // The cards' aids and the exotic games.
    RegisterGameComponents();
    // The disk-space popups of the content downloads.
    RegisterDiskSpacePopupComponents();
    RegisterConsentPopupComponents();
    RegisterConfirmGameExitComponents();
    RegisterRoomPopupComponents();
    RegisterQuestComponents();
    // The shop's, the purchases' and the VIP club's.
    RegisterShopComponents();
    // Daily tasks, rewards, level-up, the bonus wheel and the kitty gift shop.
    RegisterProgressionComponents();
    // The friends popups.
    RegisterFriendsPopupComponents();
    RegisterCrossPromotionComponents();
    RegisterGiftsPopupComponents();
}
