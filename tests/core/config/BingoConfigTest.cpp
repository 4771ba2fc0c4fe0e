/*
 * Checks how the game's configuration is built from a set of JSON tags and what happens when those
 * tags are bad. Tests start from the built-in tags, change a copy and read it through a provider.
 * Initialize throws on a bad tag, while TryInitialize logs the error, returns false and leaves the
 * earlier values in place. Further tests cover which sections survive a second read, the random
 * picks of sectors, texts and images, and the checker that examines room lists as raw text.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/MathUtility.h"
#include "core/config/BingoConfig.h"
#include "core/config/Configuration.h"
#include "core/startup/BingoTagConfigChecker.h"
#include "engine/Debug.h"
#include "tests/core/config/BuiltInTags.h"

namespace {

// Reads the tags into a new configuration and returns the exception's text, or an empty string
// when the read succeeds. A new object each time means no value from an earlier read can stand in
// for a missing one.
std::string ReadError(const Json& tags) {
    BingoConfig config;
    try {
        config.Initialize(*ProviderOf(tags));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(BingoConfigTest, EveryRequiredTagIsNamedWhenMissing) {
    const char* required[] = {
        "images_configuration",
        "sounds_configuration",
        "daily_tasks",
        "levels_config",
        "vip_levels_config",
        "shop_before_purchase",
        "shop",
        "vip_powerups_reward",
        "purchase_successful_sectors",
        "you_need_more_bingo_chips",
        "ios_promoting_purchases",
        "you_need_more_keys",
        "you_need_more_extra_time",
        "daily_prize_delay",
        "daily_prize_sectors",
        "daily_prize_chips_to_coins_rate",
        "daily_prize_time_request_timeout",
        "bingo_game_wait_to_start",
        "bingo_game_time_between_calls",
        "bingo_game_min_wait_to_start_seconds",
        "bingo_game_max_wait_to_start_seconds",
        "bingo_reward_multipliers_xp",
        "bingo_reward_multipliers_coins",
        "bingo_reward_multipliers_bingo",
        "synchronize_balance_rounds",
        "synchronize_balance_rounds_multiple_devices",
        "max_puzzles_in_round",
        "extra_time_balls",
        "init_wild_cell_power_ups",
        "init_money_cell_power_ups",
        "init_chest_cell_power_ups",
        "init_double_wild_cell_power_ups",
        "init_double_xp_power_ups",
        "init_double_money_power_ups",
        "init_instant_bingo_power_ups",
        "init_coins",
        "init_bingos",
        "init_spins",
        "init_bonus_coins",
        "init_bonus_hints",
        "init_keys",
        "update_bonus",
        "powerup_manager_cooldown",
        "powerup_manager_count_steps",
        "powerup_manager_little_boosters_count",
        "popups_rate_us_level",
        "popups_rate_us_frequency",
        "popups_ios_native_rate_us_level_stages",
        "rooms_config",
        "vip_rooms_config",
        "start_games_count",
        "new_game_time",
        "start_games_count_vip",
        "new_game_time_vip",
        "old_games_count",
        "special_pattern_task",
        "unlock_keys_config",
        "block_resources_queue_frames",
        "low_memory_block_ad_time",
        "application_playfab_initialization_timeout",
        "application_playfab_relogin_timeout",
        "loading_screen_time_out_events",
        "minimum_time_between_user_updates",
        "minimum_rounds_before_exotic_tutorial",
        "welcome_back_settings",
        "interrupted_transaction_time_out",
        "how_to_play_url",
        "cache_settings",
        "anr_config",
        "light_mode_cores",
        "downloading_data_size",
        "frames",
        "daubers",
        "game_events",
        "sale_button_offer_check_timeout",
        "database_min_items_to_clean_up",
        "database_max_items_after_clean_up",
        "gifts_send_cooldown",
        "gifts_claim_cooldown",
        "gifts_bingos_text_templates",
        "gifts_powerups_text_templates",
        "gifts_bingos_reward",
        "gifts_powerups_reward",
        "gifts_bingos_item_id",
        "gifts_powerups_item_id",
        "share_link",
        "facebook_invite_message",
        "gift_from_game_text",
        "gift_from_game_reward",
        "gift_from_game_cooldown",
        "gift_from_vip_text",
        "gift_from_vip_reward",
        "gift_from_vip_cooldown",
        "friends_min_update_interval",
        "gifts_min_update_interval",
        "gifts_invite_friend_reward",
        "gifts_invited_by_friend_reward",
        "gifts_invite_friend_text",
        "gifts_invited_by_friend_text",
        "share_request_bingos_link",
        "share_request_powerups_link",
        "friend_help_request_powerups_text",
        "friend_help_request_bingos_text",
    };
    const Json builtIn = BuiltInTags();
    // The unchanged tags must read without error first, or the failures below could not be blamed
    // on the erased tag.
    ASSERT_EQ(ReadError(builtIn), "");
    for (const char* tag : required) {
        // Each round erases from a new copy, so exactly one tag is missing. The erase must report
        // 1, which catches a misspelt name in the list or a tag the built-in set lacks.
        Json tags = builtIn;
        ASSERT_EQ(tags.erase(tag), 1u) << tag;
        // The whole text is compared, so the message must name this tag and no other, and
        // rewording it breaks the test.
        EXPECT_EQ(ReadError(tags), std::string(tag) + " not found in tagConfig");
    }
    // The other games are optional.
    Json tags = builtIn;
    // With both tags gone the section still exists and is merely empty, so callers can ask it for
    // games without a null check.
    tags.erase("application_games");
    tags.erase("application_games_coins_reward");
    BingoConfig config;
    config.Initialize(*ProviderOf(tags));
    EXPECT_FALSE(config.ApplicationGames()->HasGames());
    EXPECT_TRUE(config.ApplicationGames()->Games().empty());
}

TEST(BingoConfigTest, WrongShapesAndBadEnumerationsReject) {
    struct Case {
        const char* tag;
        Json value;
    };
    // Each value is well-formed JSON but unusable: a text in place of the levels, the unknown mode
    // name "Golden", a mode of 7.5 that is no whole number, an unknown scene type, or an event
    // with an empty list of steps.
    const Case cases[] = {
        {"levels_config", "many"},
        {"frames", {{"Frames", {{{"FileName", "a.png"}, {"Mode", "Golden"}}}}}},
        {"daubers", {{"Daubers", {{{"Number", 1}, {"Mode", 7.5}}}}}},
        {"daily_tasks", {{"StandardTemplates", {{{"SceneType", "Somewhere"}}}}}},
        {"application_games", {{{"BundleId", "com.other"}, {"Portal", {{"Url", "p"}}}}}},
        {"game_events", {{{"Name", "Empty"}, {"GameName", "PizzaTime"}, {"Steps", Json::array()}}}},
    };
    for (const auto& c : cases) {
        Json tags = BuiltInTags();
        tags[c.tag] = c.value;
        EXPECT_NE(ReadError(tags), "") << c.tag;
        // The boundary for configurations that may be bad keeps what it had.
        BingoConfig config;
        // Good tags are read first so that there is something to keep; the frame count is noted
        // before the bad read and compared after it.
        config.Initialize(*ProviderOf(BuiltInTags()));
        const auto frames = config.FramesConfig()->Frames.size();
        engine::LogCapture log;
        EXPECT_FALSE(config.TryInitialize(*ProviderOf(tags))) << c.tag;
        EXPECT_EQ(log.Errors().size(), 1u);
        // rfind with position 0 matches only at the start, so this checks the prefix and leaves
        // the rest of the message free.
        EXPECT_EQ(log.Errors().at(0).rfind("[UNGROUPED] Failed to read config: ", 0), 0u)
            << log.Errors().at(0);
        EXPECT_EQ(config.FramesConfig()->Frames.size(), frames);
    }
}

TEST(BingoConfigTest, RebuildKeepsSectionsButReplacesWholeRecords) {
    Json tags = BuiltInTags();
    BingoConfig config;
    config.Initialize(*ProviderOf(tags));
    // These pointers are taken before the second read, to tell sections that are updated in place
    // from those that are replaced.
    const auto rooms = config.RoomsConfig();
    const auto images = config.ImagesConfiguration();
    const auto tasks = config.TasksConfig();

    tags["rooms_config"][0]["CardPrice"] = 77;
    tags["images_configuration"]["defaultImagesCount"] = 3;
    tags["application_games_coins_reward"] = 900;
    config.Initialize(*ProviderOf(tags));
    // The rooms section is the same object after the second read, so code that kept the pointer
    // sees the new price of 77.
    EXPECT_EQ(rooms, config.RoomsConfig());
    EXPECT_EQ(
        std::dynamic_pointer_cast<BingoRoomConfig>(rooms->GetConfigByIndex(XPMode::Classic, 0))->CardPrice,
        77);
    // The images record is a new object. The old pointer still reads 24 while the configuration
    // now gives 3, so code that needs current values must ask the configuration again.
    EXPECT_NE(images, config.ImagesConfiguration());
    EXPECT_EQ(images->defaultImagesCount, 24);
    EXPECT_EQ(config.ImagesConfiguration()->defaultImagesCount, 3);
    EXPECT_NE(tasks, config.TasksConfig());

    // An absent coins reward keeps the one read before.
    tags.erase("application_games_coins_reward");
    config.Initialize(*ProviderOf(tags));
    // 900 came from the second read, so the value kept is the latest one read and not the built-in
    // one.
    EXPECT_EQ(config.ApplicationGames()->CoinsReward(), 900);
}

TEST(BingoConfigTest, SectionRecordsAsConfigured) {
    Json tags = BuiltInTags();
    // Both lists are given false on purpose. Reading turns the flag to true for the difficult
    // tasks, whatever the text says, and leaves it alone for the standard ones.
    tags["daily_tasks"]["DifficultTemplates"][0]["IsBigReward"] = false;
    tags["daily_tasks"]["StandardTemplates"][0]["IsBigReward"] = false;
    // An empty object is accepted for this tag, unlike a missing one; its members then take their
    // defaults of 10, 3 and true, checked below.
    tags["anr_config"] = Json::object();
    // A mode may be written as a name or as a number: "Coins" and 2 both give FrameMode::Coins.
    tags["frames"]["Frames"] = {{{"FileName", "a"}, {"Mode", "Coins"}}, {{"FileName", "b"}, {"Mode", 2}}};
    tags["shop"] = {{"keys", tags["shop"]["keys"]}, {"coins", tags["shop"]["coins"]}};
    BingoConfig config;
    config.Initialize(*ProviderOf(tags));

    for (const auto& task : config.TasksConfig()->DifficultTemplates())
        EXPECT_TRUE(task.IsBigReward) << task.Name;
    EXPECT_FALSE(config.TasksConfig()->StandardTemplates().at(0).IsBigReward);

    const ANRConfig& anr = config.ApplicationConfig()->AnrConfig();
    EXPECT_FLOAT_EQ(anr.AdTimeoutDays, 10);
    EXPECT_EQ(anr.ANRsToStopAdCount, 3);
    EXPECT_TRUE(anr.StopAdFeatureEnabled);

    EXPECT_EQ(config.FramesConfig()->Frames.at(0).Mode, FrameMode::Coins);
    EXPECT_EQ(config.FramesConfig()->Frames.at(1).Mode, FrameMode::Coins);

    // Tabs in their own order whatever the text's: coins before keys; the missing ones empty.
    const ShopItems& shop = config.ShopConfig()->Shop;
    EXPECT_TRUE(shop.bingos.empty());
    // The joined list is exactly as long as the two tabs that were given, so no other tab adds an
    // item.
    ASSERT_EQ(shop.All().size(), shop.coins.size() + shop.keys.size());
    EXPECT_EQ(shop.All().front().product.Price, shop.coins.front().product.Price);
    EXPECT_EQ(shop.All().back().product.Price, shop.keys.back().product.Price);
    // Two calls return the same address, so the joined list is stored and handed out by reference,
    // not built anew for each caller.
    EXPECT_EQ(&shop.All(), &shop.All());
}

TEST(BingoConfigTest, WeightedSectorsAndShareTexts) {
    // A fixed seed makes the draws repeat from run to run, so the tolerances below cannot fail by
    // chance on one run only.
    MathUtility::SetSeed(11);
    const std::vector<Sector> sectors = {{"a", 1, 1}, {"b", 1, 1}, {"c", 2, 2}};
    std::map<std::string, int> hits;
    for (int i = 0; i < 4000; ++i) ++hits[Sector::GetSector(sectors).AnimationName];
    // The weights add up to 1 + 1 + 2 = 4, so "c" is expected in 2/4 of 4000 draws and "a" in 1/4.
    // The margin of 150 is more than four standard deviations, which are about 32 and 27 draws.
    EXPECT_NEAR(hits["c"], 2000, 150);
    EXPECT_NEAR(hits["a"], 1000, 150);
    // With no sectors there is nothing to pick, and the call throws instead of returning a default
    // sector.
    EXPECT_THROW(Sector::GetSector({}), std::out_of_range);

    ShareLinkConfig link;
    link.Text = {"one", "two"};
    std::set<std::string> seen;
    // Both texts must turn up. With two equally likely texts, the chance of missing one in 100
    // draws is about 2 in 2^100.
    for (int i = 0; i < 100; ++i) seen.insert(link.GetText());
    EXPECT_EQ(seen, (std::set<std::string>{"one", "two"}));
}

TEST(BingoConfigTest, DefaultImageFromTemplate) {
    // The number put in place of {0} runs from 1 up to the count, both included: a count of 3
    // gives 1, 2 and 3, never 0 or 4. Comparing the whole set catches a number outside that range
    // as well as a missing one.
    ImagesConfiguration images{3, "https://a.example/avatar_{0}.png"};
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) seen.insert(images.GetDefaultImage());
    EXPECT_EQ(seen, (std::set<std::string>{"https://a.example/avatar_1.png", "https://a.example/avatar_2.png",
                                           "https://a.example/avatar_3.png"}));
    engine::LogCapture log;
    // The placeholder is never closed, so the template cannot be filled in. The result is an empty
    // address and a logged error, not an exception.
    images.defaultImageUrlTemplate = "avatar_{0";
    EXPECT_EQ(images.GetDefaultImage(), "");
    EXPECT_TRUE(log.ContainsError("Invalid default image template avatar_{0"));
}


// Values that would break the game are refused where the tags are read, naming the tag: the
// configuration is rejected and the last good one stays.
TEST(BingoConfigTest, ValuesOutOfRangeRejectAndNameTheirTag) {
    // One bad value, where to put it in the tags, and the text that the error must contain.
    struct Case {
        std::vector<std::string> path;  // the tag, then members or indexes
        Json value;
        const char* named;
    };
    // NaN and Infinity are given as text because JSON has no such numbers. The periods refuse 0 as
    // well as negatives, null does not pass for 0, and the minimum wait also has an upper limit,
    // which 1e6 exceeds. List entries are named by index, as in rooms_config[0].CardPrice, but a
    // bad frame mode is reported under its tag alone.
    const Case cases[] = {
        {{"new_game_time"}, "NaN", "new_game_time"},
        {{"new_game_time"}, -2, "new_game_time"},
        {{"new_game_time"}, 0, "new_game_time"},
        {{"new_game_time_vip"}, "Infinity", "new_game_time_vip"},
        {{"init_coins"}, -5, "init_coins"},
        {{"init_bingos"}, nullptr, "init_bingos"},
        {{"start_games_count"}, -1, "start_games_count"},
        {{"bingo_game_min_wait_to_start_seconds"}, 1e6, "bingo_game_min_wait_to_start_seconds"},
        {{"bingo_game_wait_to_start"}, -1, "bingo_game_wait_to_start"},
        {{"bingo_game_time_between_calls"}, Json::array(), "bingo_game_time_between_calls"},
        {{"bingo_reward_multipliers_coins", "0"}, -2, "bingo_reward_multipliers_coins[0]"},
        {{"rooms_config", "0", "CoinsChestRewardProbability"}, 1.5, "rooms_config[0].CoinsChestRewardProbability"},
        {{"rooms_config", "0", "CardPrice"}, -10, "rooms_config[0].CardPrice"},
        {{"rooms_config", "0", "BotsCountMin"}, 100000, "rooms_config[0].BotsCount"},
        {{"unlock_keys_config", "UnlockMap", "1"}, -3, "unlock_keys_config.UnlockMap.1"},
        {{"daily_prize_sectors"}, Json::array(), "daily_prize_sectors"},
        {{"daily_prize_sectors", "0"}, -100, "daily_prize_sectors[0]"},
        {{"purchase_successful_sectors"}, Json::array(), "purchase_successful_sectors"},
        {{"vip_powerups_reward", "WildCell"}, -1, "vip_powerups_reward.WildCell"},
        {{"powerup_manager_cooldown"}, -1, "powerup_manager_cooldown"},
        {{"frames", "Frames", "0", "Mode"}, 99, "frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        Json tags = BuiltInTags();
        // Walks down to the place to change and then writes through the pointer into this copy of
        // the tags. For rooms_config, 0, CardPrice it goes from the root object to the list, to
        // its first entry, to that entry's price.
        Json* at = &tags;
        for (std::size_t i = 0; i < c.path.size(); ++i) {
            const std::string& step = c.path[i];
            if (at->is_array()) {
                // Path steps are texts, so inside a list the step "0" is turned into the index 0.
                at = &(*at)[std::stoul(step)];
            } else {
                ASSERT_TRUE(at->is_object());
                // Indexing an object with an unknown key adds that key. Without this check a
                // misspelt step would build a new branch and leave the real value untouched; only
                // the last step may be new.
                if (i + 1 < c.path.size()) {
                    ASSERT_TRUE(at->contains(step)) << step;
                }
                at = &(*at)[step];
            }
        }
        *at = c.value;
        const std::string error = ReadError(tags);
        // A substring is enough here, so the wording around the name may change but the name
        // itself may not.
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        BingoConfig config;
        config.Initialize(*ProviderOf(BuiltInTags()));
        // Noted after the good read and compared after the refused one. Exact equality is right
        // for this float because a refused read must not write it at all.
        const float period = config.RoomsConfig()->NewGameTimeDays;
        engine::LogCapture log;
        EXPECT_FALSE(config.TryInitialize(*ProviderOf(tags)));
        EXPECT_EQ(config.RoomsConfig()->NewGameTimeDays, period);
    }
}

// The room lists are checked before a configuration is cached: bots' error rates are
// probabilities, their power-up counts are not negative, and special patterns stay on the card.
TEST(BingoConfigTest, RoomListsOutOfRangeAreRejectedByTheChecker) {
    // The tag of the classic room list ends in the application's bundle identifier, so it is put
    // together at run time instead of being written into the table.
    const std::string classic = "games_" + Configuration::Instance().bundleIdentifier;
    struct Case {
        std::string tag;
        std::vector<std::string> member;
        Json value;
        const char* named;
    };
    // A probability of 2 lies above 1. A card has 25 cells, bits 0 to 24 of the mask, so 1 << 25
    // is the smallest mask that marks a cell off the card; -1 is refused as negative.
    const Case cases[] = {
        {"games_exotic_bingo", {"BotsErrorRate"}, 2, "BotsErrorRate"},
        {"games_exotic_bingo", {"BotsErrorRate"}, "NaN", "BotsErrorRate"},
        {"games_exotic_bingo", {"BotsPowerups", "WildCell"}, -4, "BotsPowerups"},
        {classic, {"SpecialPattern", "Mask"}, 1 << 25, "Mask"},
        {classic, {"SpecialPattern", "Mask"}, -1, "Mask"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag + " " + c.named);
        Json tags = BuiltInTags();
        // Ends up at the object that directly holds the member to change. For SpecialPattern and
        // Mask that is the pattern inside the room, not the room itself.
        Json* room = nullptr;
        // The entries are taken by reference, so the value written through the pointer later lands
        // in tags and is part of the text handed to the checker.
        for (Json& entry : tags[c.tag]) {
            Json* at = &entry;
            bool found = true;
            // Follows every step but the last. With one step the loop does not run and the first
            // room is taken; with two, rooms that lack the first member are passed over until one
            // has it.
            for (std::size_t i = 0; i + 1 < c.member.size() && found; ++i) {
                // Looking before indexing keeps the search from adding an empty member to rooms
                // that have none.
                found = at->contains(c.member[i]);
                if (found) at = &(*at)[c.member[i]];
            }
            if (found) {
                room = at;
                break;
            }
        }
        // If no room has the member, the test stops here and does not write through a null
        // pointer.
        ASSERT_NE(room, nullptr);
        (*room)[c.member.back()] = c.value;
        Json object;
        std::string error;
        engine::LogCapture log;
        // The checker takes the tags as text, so they are written out first. It reports a refusal
        // by returning false and filling in error, and does not throw.
        EXPECT_FALSE(BingoTagConfigChecker().CheckTagConfig(tags.dump(), object, error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}

}  // namespace
