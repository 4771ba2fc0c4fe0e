/*
 * Compares the popup tables of two products and opens the templates they list through the popups
 * manager, asking each opened popup for the component kinds its key calls for. KeyKinds() pairs a
 * key with one or two checks built by Has(), Table() reads a product's Classic and VIP tracks from
 * a JSON resource, and Carries() opens one path, runs one check on it and hides the popup again.
 * The first test walks the second product's table, the other the classic one. A new key in either
 * Classic track, or in the second product's VIP track, needs an entry in KeyKinds(), or the first
 * test fails.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "PopupsFixture.h"
#include "backend/popups/BackendPopups.h"
#include "content/DiskSpacePopups.h"
#include "core/GameLoader.h"
#include "core/JSONDataSerializer.h"
#include "devtools/TestAdsPopup.h"
#include "engine/Debug.h"
#include "lobby/ExoticBingoPopup.h"
#include "lobby/LobbyPopups.h"
#include "lobby/QuestPopups.h"
#include "monetization/NeedMorePopups.h"
#include "monetization/PurchaseSuccessfulPopup.h"
#include "monetization/ShopPopup.h"
#include "monetization/ThankYouForWatchingAdPopup.h"
#include "monetization/WelcomeToVIPClubController.h"
#include "progression/BonusWheel.h"
#include "progression/DailyTasksPopupViews.h"
#include "progression/DailyTasksPopups.h"
#include "progression/NewLevelPopup.h"
#include "progression/ProgressionPopups.h"
#include "progression/TaskView.h"
#include "round_ui/InfoPopups.h"
#include "round_ui/LetsPlayPopupController.h"
#include "round_ui/LetsPlayPopupView.h"
#include "round_ui/RoundMessagePopups.h"
#include "round_ui/RoundRewardsPopup.h"
#include "round_ui/UnlockLocationPopup.h"
#include "social/CrossPromotionPopup.h"
#include "social/FriendsPopups.h"
#include "social/GiftsPopup.h"
#include "ui/ConsentPopups.h"
#include "ui/GameSpeedPopup.h"
#include "ui/Popup.h"
#include "ui/ProfilePopup.h"
#include "ui/ProfileSettingsAvatarPopup.h"
#include "ui/SelectCountryPopup.h"
#include "ui/SettingsPopup.h"
#include "ui/SupportPopups.h"

namespace {

using Check = std::function<bool(engine::GameObject&)>;

// Builds a check that passes only when all the listed component types are found:
// Has<CantUseBoosterController, CantUseBoosterView>() is false if either one is null. The fold
// over && stops at the first missing type. With no types at all it would be true, so an entry has
// to name at least one.
template <class... T>
Check Has() {
    // Nothing is captured, because the types are fixed when the template is instantiated. That
    // lets checks for unrelated controllers share the one Check type and sit in one map.
    return [](engine::GameObject& popup) { return ((popup.GetComponent<T>() != nullptr) && ...); };
}

// An entry with a single initializer leaves secondSkin an empty std::function, which converts to
// false. Calling an empty one would throw std::bad_function_call, so both tests look at it before
// handing it to Carries(). Where it is set, the second product's Classic template has to pass both
// checks, not just this one.
struct Kinds {
    // The controller kind the popups manager opens the key with.
    Check controller;
    // The second skin's own kinds, where the popup has them: the second product opens those.
    Check secondSkin = nullptr;
};

// Every key of the game's table, with the kinds its templates carry.
const std::map<std::string, Kinds>& KeyKinds() {
    using namespace ExoticBingo;
    // Built on the first call and shared from then on, so iterators from separate KeyKinds() calls
    // belong to the same map and may be compared. Keys have to be unique: of two equal keys in the
    // initializer list std::map keeps only one and says nothing. Several keys may share a kind, as
    // Reward and RewardBig do.
    static const std::map<std::string, Kinds> kinds = {
        {"Error", {Has<MessagePopupController>()}},
        {"CantChangeGameSpeed", {Has<MessagePopupController>()}},
        {"FacebookLogout", {Has<MessagePopupController>()}},
        {"VerifyYourAge", {Has<CharacterMessagePopupController>()}},
        {"ConfirmationBig",
         {Has<ConfirmationPopupController>(), Has<VerdaneConfirmationPopupController, VerdaneConfirmationPopupView>()}},
        {"NotificationMessageBox", {Has<NotificationPopupController>()}},
        {"NotificationMessage", {Has<NotificationMessagePopupController>()}},
        {"NotEnoughDiskSpace", {Has<LowDiskSpacePopupController>()}},
        {"NotEnoughDiskSpaceCritical", {Has<NotEnoughDiskSpacePopupController>()}},
        {"LetsPlay", {Has<LetsPlayPopupController>(), Has<VerdaneLetsPlayPopupView>()}},
        {"ReadyMessage", {Has<ReadyPopupController>()}},
        {"GoMessage", {Has<GoPopupController>()}},
        {"ExtraTimeMessage", {Has<ExtraTimeMessagePopupController>()}},
        {"DoubleXPMessage", {Has<DoubleXPPopupController>()}},
        {"DoublePayoutMessage", {Has<DoublePayoutPopupController>()}},
        {"RoundOverMessage", {Has<RoundOverPopupController>()}},
        {"RoundOverGetExtraTime", {Has<RoundOverExtraTimePopupController>()}},
        {"RoundRewards", {Has<RoundRewardsPopupController>()}},
        {"UnlockLocation", {Has<UnlockLocationPopupController>(), Has<UnlockLocationPopupControllerVerdane>()}},
        {"CantUseBooster", {Has<CantUseBoosterController, CantUseBoosterView>()}},
        {"Login", {Has<LoginPopupController>()}},
        {"ConnectionConflict", {Has<ConnectionConflictPopupController>()}},
        {"ComparePlayer", {Has<ComparePlayersPopupController>()}},
        {"PrivacyPolicyAndTermsOfUse", {Has<PrivacyPolicyAndTermsOfUsePopupController>()}},
        {"TermsAndPrivacyUpdate", {Has<PrivacyPolicyAndTermsOfUsePopupController>()}},
        {"AllowNotifications", {Has<AllowNotificationsPopupController>()}},
        {"DownloadingDataConsent", {Has<DownloadingDataConsentPopupController>()}},
        {"ConsentRequired", {Has<ConsentRequiredPopupController>()}},
        {"ConsentRestartRequired", {Has<ConsentRestartRequiredPopupController>()}},
        {"DoNotSellMyPersonalInformation", {Has<DoNotSellMyPersonalInformationPopupController>()}},
        {"LowMemory", {Has<LowMemoryPopupController>()}},
        {"GetPersonalizedExperience", {Has<GetPersonalizedExperiencePopupController>()}},
        {"ConfirmGameExit", {Has<ConfirmGameExitPopupController>()}},
        {"PortalInfo", {Has<PortalInfoPopupController>()}},
        {"PortalInfoTabbed", {Has<PortalInfoPopupController>()}},
        {"RoomLoading", {Has<RoomLoadingPopupController>()}},
        {"WatchAdToPlayExotic", {Has<WatchAdToPlayExoticPopupController>()}},
        {"GameSpeed", {Has<GameSpeedPopupController>()}},
        {"TestAds", {Has<TestAdsPopupController>()}},
        {"TestOffers", {Has<TestOffersPopupController>()}},
        {"QuestAmazing", {Has<QuestAmazingPopupController>()}},
        {"QuestAmazingCompleted", {Has<QuestAmazingCompletedController>()}},
        {"QuestCompleted", {Has<QuestCompletedPopupController>()}},
        {"QuestLoading", {Has<QuestLoadingController>()}},
        {"QuestMission", {Has<QuestMissionPopupController>()}},
        {"QuestOver", {Has<QuestOverController>()}},
        {"QuestPromo", {Has<QuestPromoController>()}},
        {"QuestReward", {Has<QuestRewardPopupController>()}},
        {"QuestYourReward", {Has<QuestYourRewardPopupController>()}},
        {"QuestRoomCompleted", {Has<QuestRoomCompletedPopupController>()}},
        {"QuestRoomUnlocked", {Has<QuestRoomUnlockedPopupController>()}},
        {"Profile", {Has<ProfilePopupController>()}},
        {"ProfileSettingsAvatar", {Has<ProfileSettingsAvatarPopupController>()}},
        {"ProfileSettingsFlag", {Has<SelectCountryPopupController>(), Has<SelectCountryVerdanePopupView>()}},
        {"Support", {Has<SupportPopupController>()}},
        {"DeleteAccount", {Has<DeleteAccountPopupController>()}},
        {"RateUs", {Has<RateUsPopupController>()}},
        {"Settings",
         {Has<SettingsPopupController>(), Has<SettingsPopupControllerVerdane, SettingsPopupViewVerdane>()}},
        {"Shop", {Has<ShopPopupController>()}},
        {"YouNeedMoreBingoChips", {Has<YouNeedMoreBingoChipsPopupController>()}},
        {"YouNeedMoreKeys", {Has<YouNeedMoreKeysPopupController>()}},
        {"YouNeedMoreExtraTime", {Has<YouNeedMoreExtraTimePopupController>()}},
        {"PurchaseSuccessful", {Has<PurchaseSuccessfulPopupController>()}},
        {"PurchaseRestored", {Has<PurchaseSuccessfulPopupController>()}},
        {"WelcomeToTheVIPClub", {Has<WelcomeToVIPClubController>()}},
        {"WelcomeToTheVIPClubBonus", {Has<WelcomeToVIPClubController>()}},
        {"ThankYouForWatchingAd",
         {Has<ThankYouForWatchingAdPopupController>(), Has<ThankYouForWatchingAdPopupVerdaneView>()}},
        {"UnlockRoomWithKeys", {Has<UnlockRoomWithKeysPopupController>()}},
        {"UnlockSuccessful", {Has<UnlockSuccessfulPopupController>()}},
        {"Update", {Has<UpdatePopupController>()}},
        {"TutorialStart", {Has<TutorialStartPopupController>()}},
        {"TutorialComplete", {Has<TutorialCompletePopup>()}},
        {"WatchVideoAdToContinue", {Has<WatchVideoAdToContinuePopupController>()}},
        {"Combinations", {Has<CombinationsPopupController>()}},
        {"SpecialCombination", {Has<SpecialCombinationPopupController>()}},
        {"HowToPlayExoticBingo", {Has<HowToPlayExoticBingoPopupController>()}},
        {"ExoticBingo", {Has<ExoticBingoControllerBase>(), Has<ExoticBingoControllerVerdane, ExoticBingoViewVerdane>()}},
        {"TutorialExoticNewGames",
         {Has<TutorialExoticNewGamesPopupController>(), Has<TutorialVerdaneExoticNewGamesPopupView>()}},
        {"PatternInfo", {Has<PatternInfoPopupController, PatternInfoPopupView>()}},
        {"PuzzleInfo", {Has<PuzzleInfoPopupController>(), Has<PuzzleInfoPopupViewVerdane>()}},
        {"SpecialBonus", {Has<SpecialBonusPopupController>()}},
        {"DailyTasks", {Has<DailyTasksPopupController>(), Has<DailyTasksPopupViewVerdane>()}},
        {"DailyTaskCompleted", {Has<DailyTaskCompletedPopupController>()}},
        {"Reward", {Has<RewardPopupController>()}},
        {"RewardBig", {Has<RewardPopupController>()}},
        {"DailyTasksPromo", {Has<DailyTasksPromoPopupController>(), Has<DailyTasksPromoPopupControllerVerdane>()}},
        {"NewLevel", {Has<NewLevelPopupController>(), Has<NewLevelPopupViewVerdane>()}},
        {"BonusWheelReward", {Has<BonusWheelRewardPopupController>()}},
        {"WelcomeBonusHints", {Has<WelcomeBonusHintsPopupController>()}},
        {"Friends", {Has<FriendsPopupController>()}},
        {"AddFriends", {Has<AddFriendsPopupController>()}},
        {"FriendInfo", {Has<FriendInfoPopupController>(), Has<FriendInfoPopupViewVerdane>()}},
        {"FriendHelpRequest", {Has<FriendHelpRequestPopupController>()}},
        {"UnlockMoreLevels", {Has<UnlockMoreLevelsPopupController>()}},
        {"Gifts", {Has<GiftsPopupController>()}},
    };
    return kinds;
}

// The second product's table; the classic product's is the plain "Popups" resource. Both tests
// load the two side by side.
constexpr const char* PRODUCT_TABLE = "Products/com.tarnvell.verdanebingo/Popups";

// Takes from PopupsTest the manager that makes and hides popups and the Frame() that steps the
// world, and adds reading a table and trying out one template.
class ProductPopupTableTest : public PopupsTest {
protected:
    // Reads one product's table. A resource that cannot be loaded is recorded as a failure under
    // its name, yet the caller still gets a config, so it is up to the caller to stop on an empty
    // table.
    static PopupsPathConfig Table(const char* resource) {
        auto text = engine::TextResources::Load(resource);
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile
        // in a function that returns a config.
        EXPECT_TRUE(text.has_value()) << resource;
        // The empty config avoids dereferencing an empty optional. If the second product's table
        // is the one that failed to load, the first test goes on to report each classic key as
        // missing.
        return text ? JSONDataSerializer::FromJson<PopupsPathConfig>(*text) : PopupsPathConfig{};
    }
    // The template at path, made as the manager makes it, checked, and gone again.
    bool Carries(const std::string& path, const Check& check) {
        // The capture starts before the popup is made, so errors logged while the template is
        // being built are seen too.
        engine::LogCapture log;
        // Asking for the PopupController base leaves the exact kind to the check. Duplicates are
        // allowed because the same path can be opened more than once in a test, first for the
        // controller check and then for the second skin's.
        PopupController* popup = manager->GetPopup<PopupController>(path, PopupMode::AllowDuplication);
        // A path that gives no popup counts as not carrying the kinds, which fails the first test
        // with the key and path from its traces.
        if (!popup) return false;
        // The streamed message is evaluated only when the expectation fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(log.Errors().empty()) << path << ": " << log.Errors().front();
        // The answer is taken before the popup is hidden, because its object may not outlive the
        // frame that follows.
        const bool carries = check(popup->gameObject());
        manager->HidePopup(popup, false);
        // Gives the hidden popup a frame to be removed before the caller opens the next template.
        Frame();
        return carries;
    }
};

// The second product's table opens every key the game has, each in a template of the key's controller
// kind; the popups the second skin has kinds of its own for open in those.
TEST_F(ProductPopupTableTest, EveryKeyOpensATemplateOfItsKindAndTheSecondSkinsKindsWhereTheyExist) {
    const PopupsPathConfig base = Table("Popups");
    const PopupsPathConfig product = Table(PRODUCT_TABLE);
    // Without this stop, an unreadable classic table would let the two key loops below pass with
    // nothing to compare.
    ASSERT_FALSE(base.Classic.empty());
    // EXPECT lets one run list all the missing keys. Keys that only the second product has are
    // accepted here, but the walk below still wants a kind for them.
    for (const auto& [key, paths] : base.Classic) EXPECT_TRUE(product.Classic.count(key)) << key << " is missing";
    for (const auto& [key, paths] : base.Classic) EXPECT_TRUE(KeyKinds().count(key)) << key << " has no kind here";
    // The list holds pointers so that the tracks are not copied and so that the address can tell
    // Classic from VIP further down.
    for (const auto* track : {&product.Classic, &product.VIP})
        for (const auto& [key, paths] : *track) {
            // The two traces add the key and the path to failures raised in their scope, including
            // the log check inside Carries().
            SCOPED_TRACE(key);
            auto kinds = KeyKinds().find(key);
            // Ends the whole test and not just this key, since kinds is dereferenced below and
            // must not be end().
            ASSERT_NE(kinds, KeyKinds().end());
            // An empty list would let the loop below pass without opening a single template.
            ASSERT_FALSE(paths.empty());
            // A key may list several paths, and each one has to carry the kinds; a good first
            // variant does not make up for a wrong second one.
            for (const std::string& path : paths) {
                SCOPED_TRACE(path);
                EXPECT_TRUE(Carries(path, kinds->second.controller));
                // The second skin's kinds are asked of the Classic track only. The VIP track is
                // held equal to the classic product's by the other test, so there the controller
                // kind is enough.
                if (track == &product.Classic && kinds->second.secondSkin) {
                    EXPECT_TRUE(Carries(path, kinds->second.secondSkin)) << "not the second skin's template";
                }
            }
        }
}

// The classic product's table is its own: its Classic track shows none of the second skin's kinds, and
// its VIP track is what the second product's VIP track shows.
TEST_F(ProductPopupTableTest, TheClassicProductsTableKeepsItsLook) {
    const PopupsPathConfig base = Table("Popups");
    const PopupsPathConfig product = Table(PRODUCT_TABLE);
    for (const auto& [key, paths] : base.Classic) {
        auto kinds = KeyKinds().find(key);
        // A key without kinds of the second skin's own has nothing to tell the skins apart by. A
        // key with no entry at all is reported by the first test, so it is passed over here.
        if (kinds == KeyKinds().end() || !kinds->second.secondSkin) continue;
        for (const std::string& path : paths) {
            // The check that the second product's template must pass has to fail here. For such a
            // key the two Classic tracks therefore cannot share a path: one of the two tests would
            // fail.
            EXPECT_FALSE(Carries(path, kinds->second.secondSkin)) << key << " " << path;
        }
    }
    // Compares the whole track at once, so a change to one product's VIP popups has to be made in
    // the other table as well.
    EXPECT_EQ(product.VIP, base.VIP);
}

}  // namespace
