// The popups of friends and gifts.
#include "analytics/Analytic.h"
#include "backend/PlayFabManager.h"
#include "backend/TimeManager.h"
#include "core/LoadingScreen.h"
#include "core/config/BingoConfig.h"
#include "monetization/VIPManager.h"
#include "player/Player.h"
#include "social/CrossPromotionPopup.h"
#include "social/FriendsPopups.h"
#include "social/GiftsPopup.h"
#include "progression/DailyTasksManager.h"
#include "core/config/BingoResourcesManager.h"
#include "ui/Popup.h"
#include "ui/PopupsManager.h"

namespace {

// One helper serves all the popups opened here. It is built on first use and lives until the
// program ends, so popups may keep the raw pointer.
IAnalyticHelper* Analytics() {
    static AnalyticHelper helper;
    return &helper;
}

// Gives an empty name both when there is no player and when the player has no current name, so the
// popups need no null check for it.
std::string PlayerName(Player* player) {
    return player ? player->PersonalData().CurrentName().value_or("") : std::string();
}

// Returned by reference so that the setter writes the very object ShowGiftsPopup reads. It starts
// empty, which means the built-in popup is used.
PopupsManager::GiftsPopupOpener& GiftsOpener() {
    static PopupsManager::GiftsPopupOpener opener;
    return opener;
}

}  // namespace

// The opener is shared by all PopupsManager instances, not kept per manager, and stays in force
// until it is set again. Setting an empty one brings the built-in popup back.
void PopupsManager::SetGiftsPopupOpener(GiftsPopupOpener opener) { GiftsOpener() = std::move(opener); }

PopupController* PopupsManager::ShowGiftsPopup(FriendsList* friendsList, GiftsList* giftsList, GiftPopupMode mode) {
    // A test may put its own opener in the popup's place.
    if (const GiftsPopupOpener& opener = GiftsOpener()) return opener(*this, friendsList, giftsList, mode);
    // The setup lambda refers to this method's parameters, so it must run before the method
    // returns. The same holds for the other openers below.
    return OpenPopup<GiftsPopupController>(Popup::GIFTS, PopupMode::Unique, [&](GiftsPopupController& p) {
        VIPManager* vip = VIPManager::Instance();
        // VIP membership is read once, at setup; without a VIPManager the player counts as not in
        // the club.
        p.Setup(mode, playFabManager.Get(), resourcesManager.Get(), this, giftsList, PlayerName(player.Get()),
                loadingScreen.Get(), std::make_shared<RewardHelper>(), friendsList, TimeManager::Instance(), Analytics(),
                vip && vip->InVIPClub());
    });
}

FriendsPopupController* PopupsManager::ShowFriendsPopup(FriendsList* friendsList) {
    return OpenPopup<FriendsPopupController>(
        Popup::FRIENDS, PopupMode::Unique, [&](FriendsPopupController& p) {
            p.Setup(playFabManager.Get(), this, friendsList, loadingScreen.Get(), Analytics());
        });
}

AddFriendsPopupController* PopupsManager::ShowAddFriendsPopup(FriendsList* friendsList,
                                                              ImageLoadersQueue* imageLoadersQueue) {
    return OpenPopup<AddFriendsPopupController>(
        Popup::ADD_FRIENDS, PopupMode::Unique, [&](AddFriendsPopupController& p) {
            // Without a config the popup is set up with a null social config, so Setup has to
            // accept null there.
            p.Setup(playFabManager.Get(), friendsList, PlayerName(player.Get()), this,
                    config ? config->SocialConfig() : nullptr, imageLoadersQueue, Analytics(),
                    loadingScreen.Get());
        });
}

FriendInfoPopupController* PopupsManager::ShowFriendInfoPopup(std::shared_ptr<IPlayerData> data,
                                                              std::shared_ptr<FriendData> friendData,
                                                              bool canRemoveFriend, FriendsList* friendsList) {
    return OpenPopup<FriendInfoPopupController>(
        Popup::FRIEND_INFO, PopupMode::Unique, [&](FriendInfoPopupController& p) {
            // The two shared pointers are moved out of the parameters, so this lambda may run only
            // once; a second run would pass null data. The levels config goes over as a raw
            // pointer, without a share in its ownership, and is null when there is no config.
            p.Setup(std::move(data), std::move(friendData), canRemoveFriend,
                    config ? config->LevelsConfig().get() : nullptr, VIPManager::IsGameSupportVIP(),
                    friendsList, loadingScreen.Get(), Analytics());
        });
}

FriendHelpRequestPopupController* PopupsManager::ShowFriendHelpRequestPopup(std::shared_ptr<FriendData> friendData,
                                                                            GiftsList* giftsList, GiftMode giftMode) {
    return OpenPopup<FriendHelpRequestPopupController>(
        Popup::FRIEND_HELP_REQUEST, PopupMode::Unique, [&](FriendHelpRequestPopupController& p) {
            // friendData is moved here as well, so this setup is also good for a single run.
            p.Setup(std::move(friendData), PlayerName(player.Get()), giftsList, giftMode, TimeManager::Instance(),
                    loadingScreen.Get(), this, Analytics());
        });
}

// The popup gets the player itself rather than just a name, and the pointer may be null. game is
// captured by reference and must stay valid until setup has run.
UnlockMoreLevelsPopupController* PopupsManager::ShowUnlockMoreLevelsPopup(const ApplicationGame& game,
                                                                          std::int64_t coinsReward) {
    return OpenPopup<UnlockMoreLevelsPopupController>(
        Popup::UNLOCK_MORE_LEVELS, PopupMode::Unique,
        [&](UnlockMoreLevelsPopupController& p) { p.Setup(game, player.Get(), coinsReward); });
}
