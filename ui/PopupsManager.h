#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/Singleton.h"
#include "core/config/RewardDictionary.h"
#include "core/config/XPMode.h"
#include "engine/Event.h"
#include "engine/template/Template.h"
#include "ui/GiftPopupMode.h"
#include "ui/Popup.h"
#include "ui/PopupController.h"
#include "ui/PopupPathProvider.h"
#include "ui/ShopTab.h"

namespace engine {
class Camera;
}
class AllowNotificationsPopupController;
class ApplicationManager;
class PortalInfoPopupController;
class RoomLoadingPopupController;
class WatchAdToPlayExoticPopupController;
class AudioManager;
class BingoConfig;
class BingoGameConfig;
class BingoResourcesManager;
class CantUseBoosterController;
class DoublePayoutPopupController;
class DoubleXPPopupController;
class ExtraTimeMessagePopupController;
class FriendsList;
class Game;
class GameFlow;
class GiftsList;
class GoPopupController;
class IBingoUser;
class LetsPlayPopupController;
class ReadyPopupController;
class RewardData;
class RoundOverExtraTimePopupController;
class RoundOverPopupController;
class RoundRewardsPopupController;
class UnlockLocationPopupController;
class WatchVideoAdToContinuePopupController;
class CombinationsPopupController;
class SpecialCombinationPopupController;
class HowToPlayExoticBingoPopupController;
class PatternInfoPopupController;
class PuzzleInfoPopupController;
class SpecialBonusPopupController;
class SpecialPattern;
class YouNeedMoreBingoChipsPopupController;
class YouNeedMoreExtraTimePopupController;
class BonusWheelRewardPopupController;
class DailyTaskCompletedPopupController;
class DailyTasksPopupController;
class DailyTasksPromoPopupController;
class IDailyTask;
class ITasksFactory;
class ITasksRewardsProvider;
class ITimeProvider;
class NewLevelPopupController;
class RewardPopupController;
class WelcomeBonusHintsPopupController;
struct BingoLine;
struct DailyTasksSequence;
struct GameEvent;
enum class PatternsMode : std::int32_t;
class ConfirmGameExitPopupController;
class ConsentRequiredPopupController;
class ConsentRestartRequiredPopupController;
class DoNotSellMyPersonalInformationPopupController;
class DownloadingDataConsentPopupController;
class LowMemoryPopupController;
class PrivacyPolicyAndTermsOfUsePopupController;
class PrivacyPolicyManager;
class ScenesManager;
class CameraController;
class CharacterMessagePopupController;
class ApplicationManager;
class DeleteAccountPopupController;
class GameSpeedPopupController;
class ProfilePopupController;
class ProfileSettingsAvatarPopupController;
class RateUsPopupController;
class SelectCountryPopupController;
class SettingsPopupController;
class SupportPopupController;
class ConfirmationPopupController;
class DownloadManager;
class LoadingScreen;
class MessagePopupController;
class LowDiskSpacePopupController;
class NotEnoughDiskSpacePopupController;
class NotificationMessagePopupController;
class NotificationPopupController;
class Player;
class PlayFabManager;
class ShopPopupController;
class YouNeedMoreBingoChipsPopupController;
class YouNeedMoreKeysPopupController;
class YouNeedMoreExtraTimePopupController;
class LoginPopupController;
class ConnectionConflictPopupController;
class ComparePlayersPopupController;
class TutorialCompletePopup;
class TutorialPopup;
class TutorialStartPopupController;
class TutorialWidgetBlocker;
class UnlockRoomWithKeysPopupController;
class UnlockSuccessfulPopupController;
class UpdatePopupController;
namespace ExoticBingo {
class ExoticBingoButtonBase;
}
class IPlayerData;
struct Device;
class PurchaseSuccessfulPopupController;
class ThankYouForWatchingAdPopupController;
class WelcomeToVIPClubController;
class TestAdsPopupController;
class AddFriendsPopupController;
class FriendHelpRequestPopupController;
class FriendInfoPopupController;
class FriendsList;
class GiftsPopupController;
class UnlockMoreLevelsPopupController;
struct ApplicationGame;
class FriendsPopupController;
class GiftsList;
class ImageLoadersQueue;
struct FriendData;
enum class GiftMode : std::int32_t;
class TestOffersPopupController;

// The one way the game opens and closes popups. A popup is asked for by key; the manager takes the
// key's template on the current experience track, makes the popup under one parent, puts it on top of
// the popup stack with draw depths above every popup already open, lets the opener set it up and
// shows it: at once, once the loading overlay has gone, or in turn through the waiting queue.
class PopupsManager : public Singleton<PopupsManager> {
public:
    static constexpr float MIN_TIME_BETWEEN_ERROR_DIALOGS = 300.0f;
    static constexpr const char* LOADING_SCREEN_LAYER_NAME = "LoadingScreen";
    static constexpr const char* HIDDEN_LAYER_NAME = "Hidden";

    engine::Event<PopupController&> PopupShown;
    engine::Event<PopupController&> PopupHidden;
    engine::Event<> NoWaitingPopups;

    PopupsManager();

    // Once, from the start-up, before the first popup is asked for: keeps the collaborators, resolves
    // the two layers and reads the template table.
    void Initialize(Player* player, std::shared_ptr<BingoConfig> config,
                    BingoResourcesManager* resourcesManager, PlayFabManager* playFabManager,
                    DownloadManager* downloadManager, LoadingScreen* loadingScreen);
    // The same with the application's managers the popups hand on (the start-up's form).
    void Initialize(Player* player, std::shared_ptr<BingoConfig> config,
                    BingoResourcesManager* resourcesManager, PlayFabManager* playFabManager,
                    DownloadManager* downloadManager, LoadingScreen* loadingScreen, ScenesManager* scenesManager,
                    AudioManager* audioManager, ApplicationManager* applicationManager,
                    PrivacyPolicyManager* privacyPolicyManager);
    // The collaborators; the managers' own instances when none was handed in.
    ScenesManager* Scenes() const;
    AudioManager* Audio() const;
    ApplicationManager* Application() const;
    PrivacyPolicyManager* PrivacyPolicy() const;

    // ----- set up with the manager's object (a template's values) -----
    // The object every popup is made under; made below the manager's own object when none is set.
    engine::GameObject* PopupsParent();
    void SetPopupsParent(engine::GameObject* parent) { popupsParent = parent; }
    int StartPopupDepth() const { return startPopupDepth; }
    // Also the depth of the next popup while none is open.
    void SetStartPopupDepth(int depth);
    // The camera that draws the popups (may be none).
    engine::Camera* CameraComponent() const;
    void SetCameraComponent(engine::Camera* camera);

    // ----- state -----
    XPMode CurrentMode();
    void SetCurrentMode(XPMode mode);
    int HiddenLayer() const { return hiddenLayer; }
    void SetHiddenLayer(int layer) { hiddenLayer = layer; }
    bool HasPopup() const;
    // Where the next popup's draw depths begin.
    int LastPopupDepth() const { return lastPopupDepth; }
    // The open popups, bottom first.
    std::vector<PopupController*> Popups() const;
    // The template path of a key on the current track; nothing (logged) when the table lacks it.
    std::optional<std::string> GetPath(std::string_view popupName);
    // Whether a popup of the key (on either track) is on the stack; an unknown key is simply not open.
    bool IsOpen(std::string_view popupName);

    // ----- popups -----
    // A popup of kind T made from the template at path and put on the stack (not shown yet); in
    // Unique mode an open popup of that path and kind comes back instead.
    template <class T>
    T* GetPopup(const std::string& path, PopupMode mode);
    template <class T>
    T* GetPopup(const engine::TemplatePtr& source);
    // The first popup of the stack, bottom first, of kind T (and made from path).
    template <class T>
    T* FindPopup() const;
    template <class T>
    T* FindPopup(const std::string& path) const;
    // Shows a popup GetPopup returned: now, after the loading overlay, or through the queue.
    void ShowPopup(PopupController* popup, PopupMode popupMode);
    template <class T>
    T* ShowPopupWithoutInitialization(std::string_view popupName, PopupMode mode);
    // The popup of the key made (GetPopup), set up by setUp(T&) and shown (ShowPopup); none when the
    // key or its template is missing. Every Show operation opens its popup through it.
    template <class T, class SetUp>
    T* OpenPopup(std::string_view popupName, PopupMode mode, const SetUp& setUp);
    // Hides the popup and takes it off the stack wherever it stands.
    void HidePopup(PopupController* popupController, bool animate);
    // Hides every popup of the stack, top first, and empties it; the waiting queue stays.
    void HideAllPopups(bool animate);
    PopupController* GetCurrentPopup() const;
    MessagePopupController* FindErrorMessage();

    // ----- the back key -----
    // Closes the popup as the back key does: it learns how it was closed, then hides with animation.
    void HidePopupWithEscapeButton(PopupController* popup);
    // The top popup, unless it ignores the back key; false when nothing was closed.
    bool HideCurrentPopupWithEscapeButton();

    // ----- cameras behind full-screen popups -----
    void RegisterCamera(CameraController* controller);
    void UnRegisterCamera(CameraController* controller);
    void EnableCameras(bool isEnable);

    // ----- events -----
    void OnPopupShow(PopupController& alert) { PopupShown.Invoke(alert); }
    void OnPopupHidden(PopupController& popup) { PopupHidden.Invoke(popup); }
    void OnNoWaitingPopups() { NoWaitingPopups.Invoke(); }

    // ----- message popups -----
    MessagePopupController* ShowErrorMessagePopup(const std::optional<std::string>& message,
                                                  const std::optional<std::string>& button,
                                                  const std::optional<std::string>& title);
    MessagePopupController* ShowFacebookConnectErrorPopup();
    MessagePopupController* ShowSingInWithAppleErrorPopup();
    MessagePopupController* ShowStoreConnectionErrorPopup();
    MessagePopupController* ShowStorePurchaseErrorPopup();
    MessagePopupController* ShowNotEnoughMoneyPopup(const std::string& money);
    // A link this machine could not open: its address (without its query, which may hold a mail's
    // text), for the player to open elsewhere.
    MessagePopupController* ShowLinkNotOpenedPopup(const std::string& url);
    NotificationPopupController* ShowNotificationMessageBox(const std::string& message,
                                                            const std::string& button,
                                                            const std::string& title,
                                                            const RewardDictionary& reward,
                                                            PopupMode popupMode);
    NotificationPopupController* ShowUpdateBonusPopup(std::int32_t coins);
    NotificationPopupController* ShowWelcomeBonusCoinsPopup(std::int32_t coins);
    NotificationMessagePopupController* ShowNotificationMessage(const std::string& text);
    ConfirmationPopupController* ShowConfirmationPopupBig();
    MessagePopupController* ShowCantChangeGameSpeed();
    MessagePopupController* ShowFacebookLogoutPopup();
    CharacterMessagePopupController* ShowVerifyYourAgePopup();

    // ----- the round's popups -----
    LetsPlayPopupController* ShowLetsPlayPopup(std::shared_ptr<Game> game, int specialPatternMaxCount,
                                               std::shared_ptr<BingoGameConfig> gameConfig, bool hasSpecialBonus,
                                               PopupMode popupMode);
    RoundRewardsPopupController* ShowRoundRewards(std::vector<std::shared_ptr<RewardData>> rewardsTypesData,
                                                  std::shared_ptr<Game> game, PatternsMode gameMode,
                                                  int notRewardedPatterns, int specialPatternTaskCount,
                                                  int newPuzzleParts, std::vector<std::shared_ptr<IBingoUser>> topUsers,
                                                  PopupMode popupMode);
    RoundOverPopupController* ShowRoundOverPopup(float duration, PopupMode mode);
    RoundOverExtraTimePopupController* ShowRoundOverExtraTimePopup(PopupMode mode);
    ReadyPopupController* ShowReadyPopup(float duration);
    GoPopupController* ShowGoMessagePopup(float duration);
    ExtraTimeMessagePopupController* ShowExtraTimeMessage();
    DoubleXPPopupController* ShowDoubleXpMessagePopup(float duration, int multiplier);
    DoublePayoutPopupController* ShowDoublePayoutMessagePopup(float duration, int multiplier);
    UnlockLocationPopupController* ShowUnlockedLocationPopup(std::shared_ptr<Game> unlockedGame, PopupMode popupMode);
    CantUseBoosterController* ShowCantUseBoosterPopup(engine::GameObject* positionTarget);
    WatchVideoAdToContinuePopupController* ShowWatchVideoAdToContinuePopup();
    CombinationsPopupController* ShowCombinationsPopup(const std::vector<BingoLine>& lines);
    SpecialCombinationPopupController* ShowSpecialCombinationPopup(const std::shared_ptr<SpecialPattern>& pattern);
    HowToPlayExoticBingoPopupController* ShowHowToPlayExoticBingoPopup(const engine::TemplatePtr& rules);
    PatternInfoPopupController* ShowPatternInfo(const std::shared_ptr<SpecialPattern>& pattern, int count, int maxCount);
    PuzzleInfoPopupController* ShowPuzzleInfo(const std::shared_ptr<Game>& game);
    SpecialBonusPopupController* ShowSpecialBonusPopup(const engine::TemplatePtr& bonusView, const GameEvent& gameEvent,
                                                       std::optional<std::vector<std::int32_t>> roundProgress,
                                                       PopupMode popupMode);
    // Whether a popup waits in the queue, or is its shown head.
    bool HasWaitingPopups() const;
    // ----- the backend's popups -----
    LoginPopupController* ShowLoginPopup();
    ConnectionConflictPopupController* ShowConnectionConflictPopup(const std::string& model, const std::string& platform);
    // The second player is kept alive by the popup while it is open.
    ComparePlayersPopupController* ShowComparePlayersPopup(Player* localPlayer, const Device& localDevice,
                                                           std::shared_ptr<IPlayerData> secondPlayer,
                                                           const Device& secondDevice);
    // ----- consent, privacy and memory -----
    ConsentRequiredPopupController* ShowConsentRequiredPopup();
    ConsentRestartRequiredPopupController* ShowConsentRestartRequiredPopup();
    AllowNotificationsPopupController* ShowAllowNotificationsPopup();
    PrivacyPolicyAndTermsOfUsePopupController* ShowPrivacyPolicyAndTermsOfUsePopup();
    PrivacyPolicyAndTermsOfUsePopupController* ShowTermsAndPrivacyUpdatePopup();
    DoNotSellMyPersonalInformationPopupController* ShowDoNotSellMyPersonalInformationPopup();
    DownloadingDataConsentPopupController* ShowDownloadingDataConsentPopup();
    LowMemoryPopupController* ShowLowMemoryPopup(ApplicationManager* applicationManager);

    // ----- entering a room -----
    // Key "PortalInfoTabbed" for a room with a special pattern, else "PortalInfo".
    PortalInfoPopupController* ShowPortalInfoPopup(std::shared_ptr<Game> game, bool isExoticBingo, PopupMode popupMode,
                                                   int keysCountToUnlock);
    RoomLoadingPopupController* ShowRoomLoadingPopup(std::shared_ptr<Game> game, PopupMode popupMode);
    WatchAdToPlayExoticPopupController* ShowWatchAdToPlayExotic(std::shared_ptr<Game> game, PopupMode mode);
    // The lobby's popups (PopupsManagerLobby.cpp), each in the Unique mode.
    UnlockRoomWithKeysPopupController* ShowUnlockRoomWithKeys(std::shared_ptr<Game> game, Player* player,
                                                              int keysCountToUnlock);
    UnlockSuccessfulPopupController* ShowUnlockSuccessful(std::shared_ptr<Game> game);
    UpdatePopupController* ShowUpdatePopup(int coinsReward);
    TutorialStartPopupController* ShowTutorialStartPopup();
    TutorialCompletePopup* ShowTutorialCompletePopup();
    // A tutorial step's popup from its template (duplicates allowed), set up with its blocker and
    // character; not shown yet.
    TutorialPopup* GetTutorialPopup(const std::string& path, TutorialWidgetBlocker* blocker,
                                    const engine::TemplatePtr& characterPrefab);
    PopupController* ShowTutorialExoticNewGames(ExoticBingo::ExoticBingoButtonBase* exoticButton);
    PopupController* ShowExoticBingo(ExoticBingo::ExoticBingoButtonBase* exoticButton,
                                     std::shared_ptr<GameFlow> gameFlow);

    // ----- leaving a room or the game -----
    ConfirmGameExitPopupController* ShowConfirmGameExitPopup(const std::string& description);

    // ----- the shop -----
    // Reports "store_open", then opens the shop (key "Shop") on the tab; none while the game has no
    // shop popup.
    ShopPopupController* ShowShopPopup(ShopTab activeTab, bool fromEquipPowerups);
    // What a purchase brought (key "PurchaseSuccessful") or what the store gave back ("PurchaseRestored"),
    // each a new popup (several may be open); productId is none for a reward that did not come from the store.
    PurchaseSuccessfulPopupController* ShowPurchaseSuccessfulPopup(const RewardDictionary& reward,
                                                                   const std::optional<std::string>& productId,
                                                                   const Json& context);
    PurchaseSuccessfulPopupController* ShowPurchaseRestoredPopup(const RewardDictionary& reward,
                                                                 const std::optional<std::string>& productId,
                                                                 const Json& context);
    // The welcome of the VIP club: key "WelcomeToTheVIPClubBonus" with a gift of power-ups, else
    // "WelcomeToTheVIPClub".
    WelcomeToVIPClubController* ShowWelcomeToVipClub(std::int32_t bonus);
    // What a rewarded ad of a need-more popup brought (key "ThankYouForWatchingAd").
    ThankYouForWatchingAdPopupController* ShowThankYouForWatchingAdPopup(std::int32_t items, bool showExtraTime);
    // The mini shops of a missing currency (keys "YouNeedMoreBingoChips", "YouNeedMoreKeys",
    // "YouNeedMoreExtraTime"), each shown once (mode Unique).
    YouNeedMoreBingoChipsPopupController* ShowYouNeedMoreBingoChipsPopup(std::int32_t oneCardPrice);
    YouNeedMoreKeysPopupController* ShowYouNeedMoreKeysPopup();
    YouNeedMoreExtraTimePopupController* ShowYouNeedMoreExtraTimePopup(std::int32_t rewardValue);
    // The reward popup titled "Daily Gift" (key "Reward", Unique, multiplier 1).
    void ShowDailyGift(const RewardDictionary& reward);

    // ----- friends and gifts -----
    // Opens something in the gifts popup's place (tests); none opens the gifts popup itself.
    using GiftsPopupOpener =
        std::function<PopupController*(PopupsManager& manager, FriendsList* friendsList, GiftsList* giftsList,
                                       GiftPopupMode mode)>;
    static void SetGiftsPopupOpener(GiftsPopupOpener opener);
    // The gift centre (key "Gifts", mode Unique, a GiftsPopupController) on the tab of mode.
    PopupController* ShowGiftsPopup(FriendsList* friendsList, GiftsList* giftsList, GiftPopupMode mode);

    // ----- progression -----
    // The level-up popup of the active track (key "NewLevel"; the VIP table holds the VIP variant),
    // with the coins and chips of the levels gained.
    NewLevelPopupController* ShowLevelUpPopup(std::int32_t coins, std::int32_t bingoChips, PopupMode popupMode,
                                              std::int32_t oldPlayerLevel);
    // The reward popup (key "Reward") titled "Reward", showing the reward times the multiplier.
    RewardPopupController* ShowClaimedRewardPopup(const RewardDictionary& reward, std::int32_t multiplier,
                                                  PopupMode popupMode);
    // A daily task's reward: key "RewardBig" for a big reward, else "Reward"; titled "Reward".
    RewardPopupController* ShowDailyTaskRewardPopup(const RewardDictionary& reward, bool isBigReward,
                                                    PopupMode popupMode);
    DailyTaskCompletedPopupController* ShowTaskCompletePopup(const std::shared_ptr<IDailyTask>& task,
                                                             const RewardDictionary& reward, PopupMode popupMode);
    DailyTasksPopupController* ShowDailyTasksPopup(const std::vector<std::shared_ptr<IDailyTask>>& dailyTasks,
                                                   const std::shared_ptr<IDailyTask>& currentTask,
                                                   const DailyTasksSequence& dailyTasksSequence, std::int64_t nextTime,
                                                   ITimeProvider* timeProvider,
                                                   const ITasksRewardsProvider* rewardsProvider, PopupMode popupMode);
    DailyTasksPromoPopupController* ShowDailyTasksPromoPopup(ITasksFactory& tasksFactory, const GameFlow& gameFlow,
                                                             PopupMode popupMode);
    // The bonus wheel's prize (key "BonusWheelReward", Unique).
    BonusWheelRewardPopupController* BonusWheelRewardPopup(const RewardDictionary& reward);
    // The free daub hints of a new player (key "WelcomeBonusHints", Unique).
    WelcomeBonusHintsPopupController* ShowWelcomeBonusDaubHintsPopup(std::int32_t daubHintsSeconds);

    // ----- the menu, the profile and support -----
    // The menu; isLobby when opened from the classic lobby, hasBoughtCards when a round has bought cards.
    SettingsPopupController* ShowSettingsPopup(bool isLobby, bool hasBoughtCards);
    GameSpeedPopupController* ShowGameSpeedPopup();
    // The developer panels (keys "TestAds" and "TestOffers"), opened by the game-speed popup's hidden
    // button sequence.
    TestAdsPopupController* ShowTestAds();
    TestOffersPopupController* ShowTestOffers(bool avoidDuplicates);
    ProfilePopupController* ShowProfilePopup();
    ProfileSettingsAvatarPopupController* ShowProfileSettingsAvatarPopup();
    SelectCountryPopupController* ShowSelectCountryPopup(const std::string& countryCode);
    SupportPopupController* ShowSupportPopup();
    RateUsPopupController* ShowRateUsPopup();
    DeleteAccountPopupController* ShowDeleteAccountPopup();

    // ----- friends (PopupsManagerSocial.cpp), each in the Unique mode -----
    FriendsPopupController* ShowFriendsPopup(FriendsList* friendsList);
    AddFriendsPopupController* ShowAddFriendsPopup(FriendsList* friendsList, ImageLoadersQueue* imageLoadersQueue);
    FriendInfoPopupController* ShowFriendInfoPopup(std::shared_ptr<IPlayerData> friendExtendedInfo,
                                                   std::shared_ptr<FriendData> friendData, bool canRemoveFriend,
                                                   FriendsList* friendsList);
    FriendHelpRequestPopupController* ShowFriendHelpRequestPopup(std::shared_ptr<FriendData> friendData,
                                                                 GiftsList* giftsList, GiftMode giftMode);
    // The cross-promotion of a sister app (key "UnlockMoreLevels").
    UnlockMoreLevelsPopupController* ShowUnlockMoreLevelsPopup(const ApplicationGame& game, std::int64_t coinsReward);

    // ----- warnings that open at most once per MIN_TIME_BETWEEN_ERROR_DIALOGS unless asked at once -----
    MessagePopupController* TryShowCheckInternetConnectionPopup(bool immediately);
    // The warning that little storage is left (key "NotEnoughDiskSpace"); shares its interval with the
    // not-enough popup, which stamps it too.
    LowDiskSpacePopupController* ShowLowDiskSpacePopup(bool immediately);
    // The cache is blocked (key "NotEnoughDiskSpaceCritical"): always shown.
    NotEnoughDiskSpacePopupController* ShowNotEnoughDiskSpacePopup(ApplicationManager* applicationManager);
    // Nothing opens in the first 300 s of the game clock unless asked at once.
    DownloadingDataConsentPopupController* TryShowDownloadingDataConsentPopup(bool immediately);

protected:
    void UniqueAwake() override;

private:
    using Finder = std::function<PopupController*(engine::GameObject&)>;
    PopupController* MakePopup(const engine::TemplatePtr& source, const std::string& path,
                               const Finder& find);
    template <class T>
    static bool IsOfKind(PopupController& p);
    PopupController* FindOnStack(const std::string* path,
                                 const std::function<bool(PopupController&)>& isKind) const;
    PopupPathProvider& PathProvider();
    void CreatePathProvider();

    bool OverlayIsShowing() const;
    // Shows now, or once the overlay hides when it is up and the popup is not drawn above it.
    void ShowNowOrAfterOverlay(PopupController* popup);
    // A popup shown after HideAllPopups emptied the stack goes back on top with fresh depths.
    void ShowNow(PopupController* popup);
    void AddPopupToWaitingQueue(PopupController* popup);
    void ShowWaitingPopup(PopupController* popup);
    void Popup_Hidden(PopupController& sender);
    void WaitingPopup_Hidden(PopupController& sender);

    // When a warning last opened, in seconds of the engine's game clock since start.
    struct WarningStamp {
        float time = 0;
        bool stamped = false;  // kept apart from the time, so a warning opened at 0 s counts as shown
    };
    float WarningClock() const;
    // Whether a warning may open now; stores the time when it may.
    bool TryStampWarning(WarningStamp& stamp, bool immediately, bool opensWhenNeverShown);

    engine::Ref<engine::GameObject> popupsParent;
    int startPopupDepth = 0;
    engine::Ref<engine::Camera> cameraComponent;
    int hiddenLayer;
    int loadingScreenLayer;
    int lastPopupDepth = 0;
    std::optional<PopupPathProvider> pathProvider;
    WarningStamp lastCheckDiskSpacePopupTime;
    WarningStamp lastCheckInternetConnectionPopupTime;
    WarningStamp lastDownloadingDataConsentPopupTime;

    engine::Ref<Player> player;
    std::shared_ptr<BingoConfig> config;
    engine::Ref<BingoResourcesManager> resourcesManager;
    engine::Ref<PlayFabManager> playFabManager;
    engine::Ref<DownloadManager> downloadManager;
    engine::Ref<LoadingScreen> loadingScreen;
    engine::Ref<ScenesManager> scenesManager;
    engine::Ref<AudioManager> audioManager;
    engine::Ref<ApplicationManager> applicationManager;
    engine::Ref<PrivacyPolicyManager> privacyPolicyManager;

    std::vector<engine::Ref<PopupController>> popupsStack;
    std::deque<engine::Ref<PopupController>> waitingPopups;
    // Set while the queue's head is reported hidden: popups queued by those handlers wait for the
    // queue to move on instead of showing at once.
    bool advancingQueue = false;
    std::vector<engine::Ref<CameraController>> cameras;
    engine::Subscription linkNotOpened;
};

template <class T>
T* PopupsManager::GetPopup(const std::string& path, PopupMode mode) {
    if (mode == PopupMode::Unique)
        if (T* open = FindPopup<T>(path)) return open;
    return dynamic_cast<T*>(
        MakePopup(engine::Template::Load(path), path,
                  [](engine::GameObject& o) -> PopupController* { return o.GetComponent<T>(); }));
}

template <class T>
T* PopupsManager::GetPopup(const engine::TemplatePtr& source) {
    return dynamic_cast<T*>(
        MakePopup(source, source ? source->path : std::string(),
                  [](engine::GameObject& o) -> PopupController* { return o.GetComponent<T>(); }));
}

// Asking for the base kind matches every popup; a dynamic_cast there would test a reference for null.
template <class T>
bool PopupsManager::IsOfKind(PopupController& p) {
    if constexpr (std::is_base_of_v<T, PopupController>)
        return true;
    else
        return dynamic_cast<T*>(&p) != nullptr;
}

template <class T>
T* PopupsManager::FindPopup() const {
    return dynamic_cast<T*>(
        FindOnStack(nullptr, &IsOfKind<T>));
}

template <class T>
T* PopupsManager::FindPopup(const std::string& path) const {
    return dynamic_cast<T*>(
        FindOnStack(&path, &IsOfKind<T>));
}

template <class T>
T* PopupsManager::ShowPopupWithoutInitialization(std::string_view popupName, PopupMode mode) {
    return OpenPopup<T>(popupName, mode, [](T&) {});
}

template <class T, class SetUp>
T* PopupsManager::OpenPopup(std::string_view popupName, PopupMode mode, const SetUp& setUp) {
    auto path = GetPath(popupName);
    if (!path) return nullptr;
    T* popup = GetPopup<T>(*path, mode);
    if (!popup) return nullptr;
    setUp(*popup);
    ShowPopup(popup, mode);
    return popup;
}
