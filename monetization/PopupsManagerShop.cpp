// The popups of the shop, the purchases and the VIP club.
#include "ui/PopupsManager.h"

#include "analytics/Analytic.h"
#include "core/ApplicationManager.h"
#include "core/GameContext.h"
#include "core/Logger.h"
#include "core/config/BingoConfig.h"
#include "game/GameControllerBase.h"
#include "monetization/NeedMorePopups.h"
#include "monetization/OffersManager.h"
#include "monetization/PurchaseSuccessfulPopup.h"
#include "monetization/ShopPopup.h"
#include "monetization/VIPManager.h"
#include "monetization/ThankYouForWatchingAdPopup.h"
#include "monetization/WelcomeToVIPClubController.h"
#include "player/Player.h"

namespace {

// Gives a borrowed pointer into the loaded config, or null while there is no config or it has no
// frames part. Both purchase popups below pass the result on unchecked, because their Setup turns
// null into an empty server address.
const FramesConfig* Frames() {
    const auto& config = GameContext::BingoConfig();
    return config && config->FramesConfig() ? config->FramesConfig().get() : nullptr;
}

}  // namespace

// Returns null when the popup has no path or cannot be made, so callers must check the result
// before using it. The store_open event has gone out by then in either case.
ShopPopupController* PopupsManager::ShowShopPopup(ShopTab activeTab, bool fromEquipPowerups) {
    // Reported whether or not a shop can be made.
    Analytic::SendEvent("store_open");
    auto path = GetPath(Popup::SHOP);
    if (!path) return nullptr;
    auto* popup = GetPopup<ShopPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    // The manager's own config wins over the global one. The local shared_ptr keeps the chosen
    // config alive through Setup, which gets only a raw pointer and may get null when neither
    // exists.
    std::shared_ptr<BingoConfig> settings = config ? config : GameContext::BingoConfig();
    ApplicationManager* application = Application();
    // Without an application object the friends mode counts as Enabled.
    FriendsMode friends = application ? application->Mode().FriendsMode : FriendsMode::Enabled;
    // The source is worked out before ShowPopup runs, from this manager, the current game
    // controller and the scenes, so it describes where the player was when the shop was asked for.
    PurchaseSource source = ShopPurchaseSourceProvider::GetPurchaseSource(this, GameControllerBase::Instance(),
                                                                          Scenes(), fromEquipPowerups);
    popup->Setup(activeTab, player.Get(), this, OffersManager::Instance(), settings.get(), VIPManager::Instance(),
                 friends, source);
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

// Shows what was bought. The product id also decides what Continue does later: with none, or an
// empty one, the controller's CanSpin is false and the popup closes without offering the mini
// wheel. AllowDuplication goes to both GetPopup and ShowPopup, and the two calls must agree on the
// mode.
PurchaseSuccessfulPopupController* PopupsManager::ShowPurchaseSuccessfulPopup(const RewardDictionary& reward,
                                                                              const std::optional<std::string>& productId,
                                                                              const Json& context) {
    auto path = GetPath(Popup::PURCHASE_SUCCESSFUL);
    if (!path) return nullptr;
    auto* popup = GetPopup<PurchaseSuccessfulPopupController>(*path, PopupMode::AllowDuplication);
    if (!popup) return nullptr;
    // Setup comes before ShowPopup so that the labels, pictures and button handlers are in place
    // when the popup appears. The player here is the global instance, not the manager's own player
    // that the shop popup uses.
    popup->Setup(reward, productId, context, Player::Instance(), Frames());
    ShowPopup(popup, PopupMode::AllowDuplication);
    return popup;
}

// Differs from the purchase-successful popup only in the template path. The controller class is
// the same, so a restored purchase with a product id can offer the mini wheel too.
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

// A positive bonus picks the bonus template, while zero or a negative number picks the plain one:
// 500 gives the first, 0 the second. Setup receives the number in both cases.
WelcomeToVIPClubController* PopupsManager::ShowWelcomeToVipClub(std::int32_t bonus) {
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
    popup->Setup(items, showExtraTime);
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

namespace {

// Same fallback as in the shop popup: no application means Enabled.
FriendsMode CurrentFriendsMode(ApplicationManager* application) {
    return application ? application->Mode().FriendsMode : FriendsMode::Enabled;
}

}  // namespace

YouNeedMoreBingoChipsPopupController* PopupsManager::ShowYouNeedMoreBingoChipsPopup(std::int32_t oneCardPrice) {
    auto path = GetPath(Popup::YOU_NEED_MORE_BINGO_CHIPS);
    if (!path) return nullptr;
    auto* popup = GetPopup<YouNeedMoreBingoChipsPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    // As in the shop popup, this local copy must outlive the Setup call that borrows from it.
    std::shared_ptr<BingoConfig> settings = config ? config : GameContext::BingoConfig();
    popup->Setup(OffersManager::Instance(), oneCardPrice, player.Get(), this, settings.get(),
                 CurrentFriendsMode(Application()));
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

YouNeedMoreKeysPopupController* PopupsManager::ShowYouNeedMoreKeysPopup() {
    auto path = GetPath(Popup::YOU_NEED_MORE_KEYS);
    if (!path) return nullptr;
    auto* popup = GetPopup<YouNeedMoreKeysPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    std::shared_ptr<BingoConfig> settings = config ? config : GameContext::BingoConfig();
    popup->Setup(OffersManager::Instance(), player.Get(), this, settings.get(), CurrentFriendsMode(Application()));
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

YouNeedMoreExtraTimePopupController* PopupsManager::ShowYouNeedMoreExtraTimePopup(std::int32_t rewardValue) {
    auto path = GetPath(Popup::YOU_NEED_MORE_EXTRA_TIME);
    if (!path) return nullptr;
    auto* popup = GetPopup<YouNeedMoreExtraTimePopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    std::shared_ptr<BingoConfig> settings = config ? config : GameContext::BingoConfig();
    // Unlike the chips and keys popups, this one is prepared through Initialize and takes the VIP
    // support flag in place of the friends mode.
    popup->Initialize(OffersManager::Instance(), rewardValue, player.Get(), this, settings.get(),
                      VIPManager::IsGameSupportVIP());
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

