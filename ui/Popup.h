/*
 * Gives callers the two things that describe a popup request: a key naming the template and a mode
 * saying how it meets popups already open or queued. There is no behaviour here, only constants.
 * The enum has a fixed 32-bit type and explicit numbers, so a new mode should take a new number
 * and leave the existing ones alone.
 */
#pragma once

#include <cstdint>

// How a popup asked for by key is shown.
enum class PopupMode : std::int32_t {
    // An open popup of the same template and kind is shown again instead of a new one.
    Unique = 0,
    // A new popup, shown at once.
    AllowDuplication = 1,
    // A new popup, shown once every popup queued before it has hidden.
    WaitingInQueue = 2,
};

// The keys of the popup template table ("Popups"), one per kind of popup.
struct Popup {
    // These are plain C strings, so == between two of them compares addresses; compare through
    // std::string or std::string_view to compare the text. As static constexpr members they are
    // implicitly inline since C++17 and need no definition in a source file.
    static constexpr const char* WELCOME_BONUS_HINTS = "WelcomeBonusHints";
    static constexpr const char* PROFILE_SETTINGS_AVATAR = "ProfileSettingsAvatar";
    static constexpr const char* PROFILE_SETTINGS_FLAG = "ProfileSettingsFlag";
    // The text contains "The" while the constant's name does not. The text is what the table is
    // searched by, so it can't be worked out from the name.
    static constexpr const char* WELCOME_TO_VIP_CLUB = "WelcomeToTheVIPClub";
    // Starts with the whole text of the key above, so keys must be matched in full and not by
    // prefix.
    static constexpr const char* WELCOME_TO_VIP_CLUB_BONUS = "WelcomeToTheVIPClubBonus";
    static constexpr const char* LOGIN = "Login";
    static constexpr const char* TEST_ADS = "TestAds";
    static constexpr const char* TEST_OFFERS = "TestOffers";
    // On Windows, wingdi.h defines ERROR as a macro; if that header is included first, this
    // declaration no longer compiles.
    static constexpr const char* ERROR = "Error";
    static constexpr const char* LETS_PLAY = "LetsPlay";
    static constexpr const char* ROUND_REWARDS = "RoundRewards";
    static constexpr const char* PORTAL_INFO = "PortalInfo";
    // Extends the text of PORTAL_INFO but is a key of its own, with its own row in the table.
    static constexpr const char* PORTAL_INFO_TABBED = "PortalInfoTabbed";
    static constexpr const char* ROOM_LOADING = "RoomLoading";
    static constexpr const char* WATCH_AD_TO_PLAY_EXOTIC = "WatchAdToPlayExotic";
    static constexpr const char* RATE_US = "RateUs";
    static constexpr const char* SHOP = "Shop";
    static constexpr const char* SETTINGS = "Settings";
    static constexpr const char* UNLOCK_LOCATION = "UnlockLocation";
    static constexpr const char* NEW_LEVEL = "NewLevel";
    static constexpr const char* SUPPORT = "Support";
    // The text ends in "Message" though the name does not; "RoundOver" alone is none of these
    // keys.
    static constexpr const char* ROUND_OVER = "RoundOverMessage";
    // "Get" appears only in the text, another reason to use the constant and not retype the key.
    static constexpr const char* ROUND_OVER_EXTRA_TIME = "RoundOverGetExtraTime";
    static constexpr const char* READY_MESSAGE = "ReadyMessage";
    static constexpr const char* GO_MESSAGE = "GoMessage";
    // "XP" stays in capitals. Turning the name into camel case by rule would give
    // "DoubleXpMessage", a different key.
    static constexpr const char* DOUBLE_XP_MESSAGE = "DoubleXPMessage";
    static constexpr const char* DOUBLE_PAYOUT_MESSAGE = "DoublePayoutMessage";
    static constexpr const char* COMBINATIONS = "Combinations";
    // Plural in the name, singular in the text, unlike COMBINATIONS, which is plural in both.
    static constexpr const char* SPECIAL_COMBINATIONS = "SpecialCombination";
    // Distinct from NOTIFICATION_MESSAGE further down, whose whole text is the beginning of this
    // one.
    static constexpr const char* NOTIFICATION_MESSAGE_BOX = "NotificationMessageBox";
    static constexpr const char* CONFIRMATION_BIG = "ConfirmationBig";
    static constexpr const char* UPDATE = "Update";
    static constexpr const char* CONFIRM_GAME_EXIT = "ConfirmGameExit";
    static constexpr const char* PROFILE = "Profile";
    static constexpr const char* GAME_SPEED = "GameSpeed";
    static constexpr const char* CANT_CHANGE_GAME_SPEED = "CantChangeGameSpeed";
    static constexpr const char* CONNECTION_CONFLICT = "ConnectionConflict";
    // The text is singular, "ComparePlayer", although the name is plural.
    static constexpr const char* COMPARE_PLAYERS = "ComparePlayer";
    static constexpr const char* FACEBOOK_LOGOUT = "FacebookLogout";
    static constexpr const char* VERIFY_YOUR_AGE = "VerifyYourAge";
    static constexpr const char* PRIVACY_POLICY_AND_TERMS_OF_USE = "PrivacyPolicyAndTermsOfUse";
    static constexpr const char* TERMS_AND_PRIVACY_UPDATE = "TermsAndPrivacyUpdate";
    // The abbreviation keeps its capitals in the text, as "VIP" and "XP" do above.
    static constexpr const char* GDPR_WITHDRAW_CONSENT = "GDPRWithdrawConsent";
    static constexpr const char* BONUS_WHEEL_REWARD = "BonusWheelReward";
    static constexpr const char* UNLOCK_MORE_LEVELS = "UnlockMoreLevels";
    static constexpr const char* UNLOCK_ROOM_WITH_KEYS = "UnlockRoomWithKeys";
    static constexpr const char* UNLOCK_SUCCESSFUL = "UnlockSuccessful";
    static constexpr const char* CANT_USE_BOOSTER = "CantUseBooster";
    static constexpr const char* TUTORIAL_START = "TutorialStart";
    static constexpr const char* TUTORIAL_COMPLETE = "TutorialComplete";
    static constexpr const char* PUZZLE_INFO = "PuzzleInfo";
    static constexpr const char* PATTERN_INFO = "PatternInfo";
    static constexpr const char* EXOTIC_BINGO = "ExoticBingo";
    // Ends with the full text of EXOTIC_BINGO, so a search by suffix would confuse the two.
    static constexpr const char* HOW_TO_PLAY_EXOTIC_BINGO = "HowToPlayExoticBingo";
    static constexpr const char* WATCH_VIDEO_AD_TO_CONTINUE = "WatchVideoAdToContinue";
    static constexpr const char* YOU_NEED_MORE_BINGO_CHIPS = "YouNeedMoreBingoChips";
    static constexpr const char* YOU_NEED_MORE_KEYS = "YouNeedMoreKeys";
    static constexpr const char* YOU_NEED_MORE_EXTRA_TIME = "YouNeedMoreExtraTime";
    static constexpr const char* SPECIAL_BONUS = "SpecialBonus";
    static constexpr const char* TUTORIAL_EXOTIC_NEW_GAMES = "TutorialExoticNewGames";
    static constexpr const char* PURCHASE_SUCCESSFUL = "PurchaseSuccessful";
    static constexpr const char* PURCHASE_RESTORED = "PurchaseRestored";
    static constexpr const char* THANK_YOU_FOR_WATCHING_AD = "ThankYouForWatchingAd";
    static constexpr const char* GET_PERSONALIZED_EXPERIENCE = "GetPersonalizedExperience";
    static constexpr const char* ALLOW_NOTIFICATIONS = "AllowNotifications";
    static constexpr const char* DAILY_TASK_COMPLETED = "DailyTaskCompleted";
    // This short text also occurs inside "RewardBig", "RoundRewards" and "BonusWheelReward"; only
    // an exact comparison singles it out.
    static constexpr const char* REWARD = "Reward";
    static constexpr const char* REWARD_BIG = "RewardBig";
    static constexpr const char* DAILY_TASKS = "DailyTasks";
    static constexpr const char* DAILY_TASKS_PROMO = "DailyTasksPromo";
    static constexpr const char* ADD_FRIENDS = "AddFriends";
    static constexpr const char* FRIENDS = "Friends";
    static constexpr const char* FRIEND_INFO = "FriendInfo";
    static constexpr const char* GIFTS = "Gifts";
    static constexpr const char* NOTIFICATION_MESSAGE = "NotificationMessage";
    static constexpr const char* FRIEND_HELP_REQUEST = "FriendHelpRequest";
    static constexpr const char* DELETE_ACCOUNT = "DeleteAccount";
    static constexpr const char* NOT_ENOUGH_DISK_SPACE = "NotEnoughDiskSpace";
    // A separate key from the plain disk-space popup, so the caller picks the severity by choosing
    // the constant.
    static constexpr const char* NOT_ENOUGH_DISK_SPACE_CRITICAL = "NotEnoughDiskSpaceCritical";
    static constexpr const char* LOW_MEMORY = "LowMemory";
    static constexpr const char* DOWNLOADING_DATA_CONSENT = "DownloadingDataConsent";
    static constexpr const char* CONSENT_RESTART_REQUIRED = "ConsentRestartRequired";
    // Differs from the key above only by the missing "Restart"; mixing them up compiles without
    // complaint and asks for another popup.
    static constexpr const char* CONSENT_REQUIRED = "ConsentRequired";
    static constexpr const char* EXTRA_TIME_MESSAGE = "ExtraTimeMessage";
    static constexpr const char* DO_NOT_SELL_MY_PERSONAL_INFORMATION = "DoNotSellMyPersonalInformation";
};
