/*
 * Gathers the fixed texts of the game, and one size limit, into nested structs that act as scopes
 * by area: server data, loading overlay, offer popups, ads and daily tasks. Nothing here holds
 * changing state, and the one function returns a constant table defined in the source file. The
 * texts are plain character pointers, so == between two of them compares addresses; one side has
 * to be a std::string, or the characters must be compared. Letter case counts in every such
 * comparison.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Fixed names shared by producers and consumers across the game, so both spell them alike.
struct Constants {
    // A playlist name, the kind of value AudioManager::ChangePlaylist passes to the sound system.
    // The quest lobby has its own name in Quest.
    static constexpr const char* LOBBY_PLAYLIST = "LobbyMusic";
    // Stored date-times, such as the last room release of the games data.
    static constexpr const char* TIME_FORMAT = "dd.MM.yy HH:mm:ss";
    // The consent log keeps at most one entry fewer than this.
    static constexpr std::uint8_t MAX_GDPR_LOG_SIZE = 30;
    // The extension is part of the name, so code that appends one itself would end up with it
    // twice.
    static constexpr const char* DEFAULT_FRAME = "default.png";
    // The {0} is a numbered placeholder and has to be replaced before the name means anything:
    // filled with 3 it becomes "cellIcon_3". It is not a printf pattern, which would leave the
    // braces in place.
    static constexpr const char* POWERUP_CELL_ICON_TEMPLATE = "cellIcon_{0}";

    // Keys of the player's server user data.
    struct PlayFabKeys {
        // The 12 belongs to the key and keeps it apart from the older one, so data in both forms
        // can stand side by side under different names.
        static constexpr const char* PUZZLES = "Puzzles12";
        // The key puzzles were kept under before the 12-part masks.
        static constexpr const char* PUZZLES_OLD = "Puzzles";
        // These texts name entries in saved data. Changing one does not rename what is already
        // saved; it only makes the old entry unreachable through the constant.
        static constexpr const char* DATA_VERSION = "DataVersion";
        static constexpr const char* PERSONAL_DATA = "PersonalData";
        static constexpr const char* CURRENCIES = "Currencies";
        static constexpr const char* EXPERIENCE = "Experience";
        static constexpr const char* STATISTIC = "Statistic";
    };

    // Names for the quest, kept apart from the general ones above. The playlist here has a
    // different text from the ordinary lobby's, so swapping the two constants selects other music.
    struct Quest {
        static constexpr const char* QuestLOBBY_PLAYLIST = "QuestLobbyMusic";
        static constexpr const char* PROMO_LAST_SHOW_TIME_KEY = "QuestPromoLastShowTime";
    };

    // Names under which callers hold the loading overlay.
    struct LoadingSource {
        // The values repeat the constant names, capitals and underscores included. They must stay
        // different from each other, because a holder is known only by its text: two holders with
        // one name could not be told apart.
        static constexpr const char* PLAY_FAB = "PLAY_FAB";
        static constexpr const char* SCENE_LOADER = "SCENE_LOADER";
        static constexpr const char* LOBBY_BACKGROUND = "LOBBY_BACKGROUND";
        static constexpr const char* RECREATE_PORTALS = "RECREATE_PORTALS";
    };

    // Names of the actions of offer popups.
    struct Action {
        // An action is matched by its text, not by its constant, so the capitals inside the words
        // matter: "OpenSubscription" is a valid name, while "OPEN_SUBSCRIPTION" is only the C++
        // spelling.
        static constexpr const char* PURCHASE = "Purchase";
        static constexpr const char* CLOSE = "Close";
        static constexpr const char* CONFIRM = "Confirm";
        static constexpr const char* LINK = "Link";
        static constexpr const char* OPEN_SUBSCRIPTION = "OpenSubscription";
        static constexpr const char* MAIL = "Mail";
        static constexpr const char* USER_POWERUPS = "UserPowerups";
        static constexpr const char* USER_DAUBS = "UserDaubs";
        static constexpr const char* EXCHANGE = "Exchange";
        static constexpr const char* DESCRIPTION = "Description";
        static constexpr const char* DAILY_GIFT = "DailyGift";
        static constexpr const char* OFFER = "Offer";
        static constexpr const char* INVITE_FRIENDS = "InviteFriends";
        static constexpr const char* REQUEST_BUTTON = "RequestButton";
    };

    // Ad mediation networks.
    struct AdProviders {
        // The spelling of the values cannot be worked out from the constants by a rule: AD_MOB
        // gives "AdMob", but CHARTBOOST gives "Chartboost" with a single capital.
        static constexpr const char* HELIUM = "Helium";
        static constexpr const char* AD_MOB = "AdMob";
        static constexpr const char* APP_LOVIN = "AppLovin";
        static constexpr const char* CHARTBOOST = "Chartboost";
        static constexpr const char* VUNGLE = "Vungle";
    };

    // The two kinds of ad, as text. The second value is "RewardedVideo" in one word, without the
    // underscore of its constant.
    struct AdTypes {
        static constexpr const char* INTERSTITIAL = "Interstitial";
        static constexpr const char* REWARDED_VIDEO = "RewardedVideo";
    };

    // Keys of the context of an offer popup's actions and of its view ids.
    struct ContextKeys {
        // As with the other keys ending in Id, this is the name to look up in the context, and the
        // id of the view is what is found under it. VIP stands before that ending in the next key,
        // so adding a suffix to this one does not produce it.
        static constexpr const char* SCENARIO_LOCATION_ID = "ScenarioLocationId";
        static constexpr const char* SCENARIO_LOCATION_VIP_ID = "ScenarioLocationVIPId";
        static constexpr const char* ANIMATOR_ID = "AnimatorId";
        // The timer and its label have separate keys, so finding one in a context says nothing
        // about the other.
        static constexpr const char* TIMER_LABEL_ID = "TimerLabelId";
        static constexpr const char* TIMER_ID = "TimerId";
        // The text that goes with this label is under "MessageText", not "MessageLabelText". The
        // pair therefore breaks the usual naming and is not part of AdditionalLabels.
        static constexpr const char* MESSAGE_LABEL_ID = "MessageLabelId";
        static constexpr const char* MESSAGE_TEXT = "MessageText";
        static constexpr const char* BUTTON_ID = "ButtonId";
        // Despite the constant's ending, the key is plain "Url"; a lookup of "UrlId" finds nothing
        // stored under this name.
        static constexpr const char* URL_ID = "Url";
        // A key of its own beside "ButtonId", so a popup can name different views for the two.
        static constexpr const char* DISABLED_BUTTON_ID = "DisabledButtonId";
        static constexpr const char* REWARD_VIEW_ID = "RewardViewId";
        static constexpr const char* LOADING_ID = "LoadingId";
        // The label pair without a number. AdditionalLabels adds pairs numbered 1 to 10 but not
        // this one, so walking that table does not cover it.
        static constexpr const char* LABEL_ID = "LabelId";
        static constexpr const char* LABEL_TEXT = "LabelText";
        // The plain badge and the discount badge each have an Id key and a Show key. The keys of
        // the badge label texts are not constants: they are written out inside AdditionalLabels.
        static constexpr const char* BADGE_ID = "BadgeId";
        static constexpr const char* SHOW_BADGE = "ShowBadge";
        static constexpr const char* BADGE_DISCOUNT_ID = "BadgeDiscountId";
        static constexpr const char* SHOW_BADGE_DISCOUNT = "ShowBadgeDiscount";
        // Seven keys for the booster views, matching the seven kinds of booster in the daily
        // tasks. The wording differs a little: the last key here says "CoinsCell", while the task
        // id says "CoinCell", so neither can be built from the other.
        static constexpr const char* INSTANT_BINGO_ID = "InstantBingoId";
        static constexpr const char* DOUBLE_WILD_CELL_ID = "DoubleWildCellId";
        static constexpr const char* DOUBLE_XP_ID = "DoubleXpId";
        static constexpr const char* DOUBLE_PAYOUT_ID = "DoublePayoutId";
        static constexpr const char* WILD_CELL_ID = "WildCellId";
        static constexpr const char* CHEST_CELL_ID = "ChestCellId";
        static constexpr const char* COINS_CELL_ID = "CoinsCellId";
        // A text key without a label key of the same name beside it, and not an entry of
        // AdditionalLabels.
        static constexpr const char* FRAME_LABEL_TEXT = "FrameLabelText";
        // The coins, bingos, keys and power-ups pairs supply the first four entries of
        // AdditionalLabels. The table refers to these constants, so a changed value here reaches
        // it without a second edit.
        static constexpr const char* COINS_LABEL_ID = "CoinsLabelId";
        static constexpr const char* COINS_LABEL_TEXT = "CoinsLabelText";
        static constexpr const char* BINGOS_LABEL_ID = "BingosLabelId";
        static constexpr const char* BINGOS_LABEL_TEXT = "BingosLabelText";
        static constexpr const char* KEYS_LABEL_ID = "KeysLabelId";
        static constexpr const char* KEYS_LABEL_TEXT = "KeysLabelText";
        static constexpr const char* TIMES_LABEL_ID = "TimesLabelId";
        static constexpr const char* TIMES_LABEL_TEXT = "TimesLabelText";
        static constexpr const char* POWERUPS_LABEL_ID = "PowerupsLabelId";
        static constexpr const char* POWERUPS_LABEL_TEXT = "PowerupsLabelText";
        // The text keys for daub hints and auto daubs stand apart from their label keys, which
        // follow below with the enabled and disabled views.
        static constexpr const char* DAUB_HINTS_LABEL_TEXT = "DaubHintsLabelText";
        static constexpr const char* AUTO_DAUBS_LABEL_TEXT = "AutoDaubsLabelText";
        // From here four features share one pattern: a view for enabled, a view for disabled and a
        // label. They are auto daubs, daub hints, unlock keys and extra times. A new feature of
        // this sort needs all three keys to fit in.
        static constexpr const char* AUTO_DAUBS_ENABLED_VIEW_ID = "AutoDaubsEnabledViewId";
        static constexpr const char* AUTO_DAUBS_DISABLED_VIEW_ID = "AutoDaubsDisabledViewId";
        static constexpr const char* AUTO_DAUBS_LABEL_ID = "AutoDaubsLabelId";
        static constexpr const char* DAUB_HINTS_ENABLED_VIEW_ID = "DaubHintsEnabledViewId";
        static constexpr const char* DAUB_HINTS_DISABLED_VIEW_ID = "DaubHintsDisabledViewId";
        static constexpr const char* DAUB_HINTS_LABEL_ID = "DaubHintsLabelId";
        static constexpr const char* UNLOCK_KEYS_ENABLED_VIEW_ID = "UnlockKeysEnabledViewId";
        static constexpr const char* UNLOCK_KEYS_DISABLED_VIEW_ID = "UnlockKeysDisabledViewId";
        static constexpr const char* UNLOCK_KEYS_LABEL_ID = "UnlockKeysLabelId";
        static constexpr const char* EXTRA_TIMES_ENABLED_VIEW_ID = "ExtraTimesEnabledViewId";
        static constexpr const char* EXTRA_TIMES_DISABLED_VIEW_ID = "ExtraTimesDisabledViewId";
        static constexpr const char* EXTRA_TIMES_LABEL_ID = "ExtraTimesLabelId";
        // These two are keys and end in Id. The two DEFAULT texts below lack that ending, so
        // "DisabledStateId" and "DisabledState" are different strings and cannot stand in for each
        // other.
        static constexpr const char* DISABLED_STATE_ID = "DisabledStateId";
        static constexpr const char* ENABLED_STATE_ID = "EnabledStateId";
        static constexpr const char* DEFAULT_DISABLED_STATE = "DisabledState";
        static constexpr const char* DEFAULT_ENABLED_STATE = "EnabledState";
        static constexpr const char* ICON = "Icon";
        static constexpr const char* COINS_PRICE = "CoinsPrice";
        // Three keys for one analytics item: its id, its name and a count. The count's key has
        // "Items" in the plural, unlike the other two.
        static constexpr const char* ANALYTIC_ITEM_ID = "AnalyticItemId";
        static constexpr const char* ANALYTIC_ITEM_NAME = "AnalyticItemName";
        static constexpr const char* ANALYTIC_ITEMS_COUNT = "AnalyticItemsCount";
        static constexpr const char* PLAYER_VIEW_ID = "PlayerViewId";
        static constexpr const char* CHECK_BOX_ID = "CheckBoxId";
        static constexpr const char* MAIL_TITLE = "MailTitle";
        // The four keys for the real product are spelled unevenly. "RealProductWasLabelId" has
        // "RealProductWasTemplate" next to it, but "RealProductIsLabelId" has
        // "RealProductPriceTemplate", so a template key cannot be made by swapping the ending of a
        // label key.
        static constexpr const char* REAL_PRODUCT_IS_LABEL_ID = "RealProductIsLabelId";
        static constexpr const char* REAL_PRODUCT_PRICE_TEMPLATE = "RealProductPriceTemplate";
        static constexpr const char* REAL_PRODUCT_WAS_LABEL_ID = "RealProductWasLabelId";
        static constexpr const char* REAL_PRODUCT_WAS_TEMPLATE = "RealProductWasTemplate";
        // The title's text is under "TitleText" at the end of this list, not under
        // "TitleLabelText".
        static constexpr const char* TITLE_LABEL_ID = "TitleLabelId";
        static constexpr const char* REWARD = "Reward";
        static constexpr const char* MULTIPLIER = "Multiplier";
        static constexpr const char* TITLE_TEXT = "TitleText";

        // For each label view key, the context key of its text, in this order; an offer action fills
        // every label whose text key is present in its context.
        static const std::vector<std::pair<std::string, std::string>>& AdditionalLabels();
    };

    // Ids of the daily task types.
    struct DailyTask {
        // This is a real id of five letters, not an empty string, so a test for zero length does
        // not recognise it.
        static constexpr const char* EMPTY = "Empty";
        static constexpr const char* LEVEL_UP = "LevelUp";
        // The X is a plain letter of the id and is never replaced: the same text serves for 3
        // bingos or 30, and the amount has to come from elsewhere.
        static constexpr const char* CLAIM_BINGO_X_TIMES = "ClaimBingoXTimes";
        // Here the number is part of the id, so 2 and 3 bingos in one round are two separate task
        // types, and a 4 would need a new id.
        static constexpr const char* CLAIM_BINGO_2_TIMES_IN_ONE_ROUND = "ClaimBingo2TimesInOneRound";
        static constexpr const char* CLAIM_BINGO_3_TIMES_IN_ONE_ROUND = "ClaimBingo3TimesInOneRound";
        // Compare whole ids: "Claim1" also begins "Claim10PlaceOrBetterBingoXTimes", so a test on
        // the beginning alone would take the one for place 10 as the one for place 1.
        static constexpr const char* CLAIM_1_PLACE_OR_BETTER_BINGO_X_TIMES = "Claim1PlaceOrBetterBingoXTimes";
        static constexpr const char* CLAIM_5_PLACE_OR_BETTER_BINGO_X_TIMES = "Claim5PlaceOrBetterBingoXTimes";
        static constexpr const char* CLAIM_10_PLACE_OR_BETTER_BINGO_X_TIMES =
            "Claim10PlaceOrBetterBingoXTimes";
        static constexpr const char* CLAIM_BINGO_WITH_PATTERN_X_TIMES = "ClaimBingoWithPatternXTimes";
        // The general booster task comes first, then one id for each of seven kinds. The general
        // id is not the beginning of the others, since the kind stands between the X and
        // "Boosters".
        static constexpr const char* USE_X_BOOSTERS = "UseXBoosters";
        static constexpr const char* USE_X_INSTANT_BINGO_BOOSTERS = "UseXInstantBingoBoosters";
        static constexpr const char* USE_X_DOUBLE_WILD_BOOSTERS = "UseXDoubleWildBoosters";
        static constexpr const char* USE_X_WILD_BOOSTERS = "UseXWildBoosters";
        static constexpr const char* USE_X_DOUBLE_XP_BOOSTERS = "UseXDoubleXPBoosters";
        static constexpr const char* USE_X_DOUBLE_PAYOUT_BOOSTERS = "UseXDoublePayoutBoosters";
        static constexpr const char* USE_X_CHEST_BOOSTERS = "UseXChestBoosters";
        static constexpr const char* USE_X_COIN_CELL_BOOSTERS = "UseXCoinCellBoosters";
        static constexpr const char* EARN_X_COINS = "EarnXCoins";
        static constexpr const char* EARN_X_BINGO_CHIPS = "EarnXBingoChips";
        static constexpr const char* COLLECT_X_CHESTS = "CollectXChests";
        static constexpr const char* COLLECT_X_PUZZLE_PIECES = "CollectXPuzzlePieces";
        static constexpr const char* COLLECT_FULL_PUZZLE_SET = "CollectFullPuzzleSet";
        static constexpr const char* CLAIM_BINGO_WITHOUT_BOOSTERS_IN_ROUND =
            "ClaimBingoWithoutBoostersInRound";
        // From here on each id starts with the name of its theme. This theme has one id for any
        // baby and four for single colours, with the colour placed before the last word.
        static constexpr const char* BABY_BOOM_DELIVER_X_BABIES = "BabyBoomDeliverXBabies";
        static constexpr const char* BABY_BOOM_DELIVER_X_BLUE_BABIES = "BabyBoomDeliverXBlueBabies";
        static constexpr const char* BABY_BOOM_DELIVER_X_ORANGE_BABIES = "BabyBoomDeliverXOrangeBabies";
        static constexpr const char* BABY_BOOM_DELIVER_X_GREEN_BABIES = "BabyBoomDeliverXGreenBabies";
        static constexpr const char* BABY_BOOM_DELIVER_X_PINK_BABIES = "BabyBoomDeliverXPinkBabies";
        // The same pattern as for the babies, a general id and four colours, but with red and
        // yellow in place of orange and green.
        static constexpr const char* MY_LITTLE_CHAMELEON_COLLECT_X_FLOWERS =
            "MyLittleChameleonCollectXFlowers";
        static constexpr const char* MY_LITTLE_CHAMELEON_COLLECT_X_BLUE_FLOWERS =
            "MyLittleChameleonCollectXBlueFlowers";
        static constexpr const char* MY_LITTLE_CHAMELEON_COLLECT_X_RED_FLOWERS =
            "MyLittleChameleonCollectXRedFlowers";
        static constexpr const char* MY_LITTLE_CHAMELEON_COLLECT_X_YELLOW_FLOWERS =
            "MyLittleChameleonCollectXYellowFlowers";
        static constexpr const char* MY_LITTLE_CHAMELEON_COLLECT_X_PINK_FLOWERS =
            "MyLittleChameleonCollectXPinkFlowers";
        // This id and the five after it are the only ones of their themes, with no versions by
        // colour or kind.
        static constexpr const char* DWARFS_KINGDOM_COLLECT_X_CRYSTALS = "DwarfsKingdomCollectXCrystals";
        static constexpr const char* UKRAINIAN_VARENYKY_COLLECT_X_VARENYKY =
            "UkrainianVarenykyCollectXVarenyky";
        static constexpr const char* PIZZA_TIME_COLLECT_X_TOPPINGS = "PizzaTimeCollectXToppings";
        static constexpr const char* SUSHI_VILLAGE_COLLECT_X_SUSHI_PIECES = "SushiVillageCollectXSushiPieces";
        static constexpr const char* BEE_GARDEN_COLLECT_X_HONEY_JARS = "BeeGardenCollectXHoneyJars";
        static constexpr const char* GIRAFFE_FAMILY_GROW_X_GIRAFFES = "GiraffeFamilyGrowXGiraffes";
        // Nine ids: cats in general, four colours to collect, and four colours to claim a bingo
        // with. Collecting uses the plural "Cats" and claiming the singular "Cat".
        static constexpr const char* CAT_SHOW_COLLECT_X_CATS = "CatShowCollectXCats";
        static constexpr const char* CAT_SHOW_COLLECT_X_WHITE_CATS = "CatShowCollectXWhiteCats";
        static constexpr const char* CAT_SHOW_COLLECT_X_BLUE_CATS = "CatShowCollectXBlueCats";
        static constexpr const char* CAT_SHOW_COLLECT_X_BROWN_CATS = "CatShowCollectXBrownCats";
        static constexpr const char* CAT_SHOW_COLLECT_X_PINK_CATS = "CatShowCollectXPinkCats";
        static constexpr const char* CAT_SHOW_CLAIM_BINGO_WITH_WHITE_CAT_X_TIMES =
            "CatShowClaimBingoWithWhiteCatXTimes";
        static constexpr const char* CAT_SHOW_CLAIM_BINGO_WITH_BLUE_CAT_X_TIMES =
            "CatShowClaimBingoWithBlueCatXTimes";
        static constexpr const char* CAT_SHOW_CLAIM_BINGO_WITH_BROWN_CAT_X_TIMES =
            "CatShowClaimBingoWithBrownCatXTimes";
        static constexpr const char* CAT_SHOW_CLAIM_BINGO_WITH_PINK_CAT_X_TIMES =
            "CatShowClaimBingoWithPinkCatXTimes";
        // Four treats with two ids each and no general id. The claiming ids keep the plural for
        // donuts, waffles and cupcakes but use the singular "Cappuccino", so an id put together
        // from "Cappuccinos" would match nothing.
        static constexpr const char* COFFEE_BREAK_COLLECT_X_DONUTS = "CoffeeBreakCollectXDonuts";
        static constexpr const char* COFFEE_BREAK_COLLECT_X_WAFFLES = "CoffeeBreakCollectXWaffles";
        static constexpr const char* COFFEE_BREAK_COLLECT_X_CAPPUCCINOS = "CoffeeBreakCollectXCappuccinos";
        static constexpr const char* COFFEE_BREAK_COLLECT_X_CUPCAKES = "CoffeeBreakCollectXCupcakes";
        static constexpr const char* COFFEE_BREAK_CLAIM_BINGO_WITH_DONUTS_X_TIMES =
            "CoffeeBreakClaimBingoWithDonutsXTimes";
        static constexpr const char* COFFEE_BREAK_CLAIM_BINGO_WITH_WAFFLES_X_TIMES =
            "CoffeeBreakClaimBingoWithWafflesXTimes";
        static constexpr const char* COFFEE_BREAK_CLAIM_BINGO_WITH_CAPPUCCINO_X_TIMES =
            "CoffeeBreakClaimBingoWithCappuccinoXTimes";
        static constexpr const char* COFFEE_BREAK_CLAIM_BINGO_WITH_CUPCAKES_X_TIMES =
            "CoffeeBreakClaimBingoWithCupcakesXTimes";
        // Built like the cat ids, with blue, orange, green and purple. The claiming ids again use
        // the singular, "Princess".
        static constexpr const char* MYSTERIOUS_JAPAN_COLLECT_X_PRINCESSES =
            "MysteriousJapanCollectXPrincesses";
        static constexpr const char* MYSTERIOUS_JAPAN_COLLECT_X_BLUE_PRINCESSES =
            "MysteriousJapanCollectXBluePrincesses";
        static constexpr const char* MYSTERIOUS_JAPAN_COLLECT_X_ORANGE_PRINCESSES =
            "MysteriousJapanCollectXOrangePrincesses";
        static constexpr const char* MYSTERIOUS_JAPAN_COLLECT_X_GREEN_PRINCESSES =
            "MysteriousJapanCollectXGreenPrincesses";
        static constexpr const char* MYSTERIOUS_JAPAN_COLLECT_X_PURPLE_PRINCESSES =
            "MysteriousJapanCollectXPurplePrincesses";
        static constexpr const char* MYSTERIOUS_JAPAN_CLAIM_BINGO_WITH_BLUE_PRINCESS_X_TIMES =
            "MysteriousJapanClaimBingoWithBluePrincessXTimes";
        static constexpr const char* MYSTERIOUS_JAPAN_CLAIM_BINGO_WITH_ORANGE_PRINCESS_X_TIMES =
            "MysteriousJapanClaimBingoWithOrangePrincessXTimes";
        static constexpr const char* MYSTERIOUS_JAPAN_CLAIM_BINGO_WITH_GREEN_PRINCESS_X_TIMES =
            "MysteriousJapanClaimBingoWithGreenPrincessXTimes";
        static constexpr const char* MYSTERIOUS_JAPAN_CLAIM_BINGO_WITH_PURPLE_PRINCESS_X_TIMES =
            "MysteriousJapanClaimBingoWithPurplePrincessXTimes";
        static constexpr const char* HAPPY_FLIGHT_VISIT_X_CITIES = "HappyFlightVisitXCities";
        // Double, triple and mega bingos are counted under separate ids, and there is no general
        // id for this theme.
        static constexpr const char* PHARAOHS_TREASURE_CLAIM_DOUBLE_BINGO_X_TIMES =
            "PharaohsTreasureClaimDoubleBingoXTimes";
        static constexpr const char* PHARAOHS_TREASURE_CLAIM_TRIPLE_BINGO_X_TIMES =
            "PharaohsTreasureClaimTripleBingoXTimes";
        static constexpr const char* PHARAOHS_TREASURE_CLAIM_MEGA_BINGO_X_TIMES =
            "PharaohsTreasureClaimMegaBingoXTimes";
    };
};
