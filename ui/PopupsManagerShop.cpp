// The popups of the shop, the purchases and the VIP club.
#include "ui/PopupsManager.h"

#include "core/GameContext.h"
#include "core/config/BingoConfig.h"
#include "monetization/PurchaseSuccessfulPopup.h"
#include "monetization/ThankYouForWatchingAdPopup.h"
#include "monetization/WelcomeToVIPClubController.h"
#include "player/Player.h"

namespace {

// Gives null when either the game's config or its frames part is absent; the first test must come
// first, since the second reads through config. The result is a borrowed pointer that the config
// still owns, so it must not be deleted or kept beyond the config's life.
const FramesConfig* Frames() {
    const auto& config = GameContext::BingoConfig();
    return config && config->FramesConfig() ? config->FramesConfig().get() : nullptr;
}

}  // namespace

PurchaseSuccessfulPopupController* PopupsManager::ShowPurchaseSuccessfulPopup(const RewardDictionary& reward,
                                                                              const std::optional<std::string>& productId,
                                                                              const Json& context) {
    auto path = GetPath(Popup::PURCHASE_SUCCESSFUL);
    if (!path) return nullptr;
    // AllowDuplication is used for both GetPopup and ShowPopup here, while the VIP and ad popups
    // below use Unique.
    auto* popup = GetPopup<PurchaseSuccessfulPopupController>(*path, PopupMode::AllowDuplication);
    if (!popup) return nullptr;
    // The player comes from Player::Instance() and not from the manager's own player reference.
    // Frames() may be null and is passed on as such.
    popup->Setup(reward, productId, context, Player::Instance(), Frames());
    ShowPopup(popup, PopupMode::AllowDuplication);
    return popup;
}

// Follows the same steps as ShowPurchaseSuccessfulPopup and differs only in the key. The popup
// found under PURCHASE_RESTORED must carry the same controller type, so a change to its Setup
// affects both methods.
PurchaseSuccessfulPopupController* PopupsManager::ShowPurchaseRestoredPopup(const RewardDictionary& reward,
                                                                            const std::optional<std::string>& productId,
                                                                            const Json& context) {
    auto path = GetPath(Popup::PURCHASE_RESTORED);
    if (!path) return nullptr;
    auto* popup = GetPopup<PurchaseSuccessfulPopupController>(*path, PopupMode::AllowDuplication);
    if (!popup) return nullptr;
    popup->Setup(reward, productId, context, Player::Instance(), Frames());
    ShowPopup(popup, PopupMode::AllowDuplication);
    return popup;
}

WelcomeToVIPClubController* PopupsManager::ShowWelcomeToVipClub(std::int32_t bonus) {
    // Only a positive bonus selects the bonus variant: 50 gives WELCOME_TO_VIP_CLUB_BONUS, while 0
    // or -1 gives the plain key. Setup receives the number in either case.
    auto path = GetPath(bonus > 0 ? Popup::WELCOME_TO_VIP_CLUB_BONUS : Popup::WELCOME_TO_VIP_CLUB);
    if (!path) return nullptr;
    auto* popup = GetPopup<WelcomeToVIPClubController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    popup->Setup(bonus);
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

ThankYouForWatchingAdPopupController* PopupsManager::ShowThankYouForWatchingAdPopup(std::int32_t items,
                                                                                   bool showExtraTime) {
    auto path = GetPath(Popup::THANK_YOU_FOR_WATCHING_AD);
    if (!path) return nullptr;
    auto* popup = GetPopup<ThankYouForWatchingAdPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    // Filled before it is shown, like the others; items is passed on without a check for zero.
    popup->Setup(items, showExtraTime);
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}
