/*
 * Feeds the built-in configuration, with one value changed at a time, through the game's readers
 * and checks that a bad value costs only itself. With() makes the changed JSON, ProviderOf()
 * serves it by tag, and BingoConfig or a room list converts it. Each case then looks for two
 * results: the replacement in the converted object, and a log line naming the tag and member. The
 * last tests call the ConfigCheck functions directly to fix their exact limits. A log capture has
 * to be open before the conversion it observes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/config/BingoConfig.h"
#include "core/config/ConfigChecks.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlow.h"
#include "core/config/RewardUtility.h"
#include "core/startup/BingoTagConfigChecker.h"
#include "engine/Debug.h"
#include "tests/core/config/BuiltInTags.h"

namespace {

// The built-in configuration with the value at `path` (the tag, then members or indexes) replaced.
Json With(const std::vector<std::string>& path, const Json& value) {
    // Every call starts from a fresh copy, so one case never sees the change made by another. The
    // pointer walks down inside that copy: for levels_config, 0, BotsErrorRate it goes to the
    // tag's array, then to its first row, then to the member that is overwritten.
    Json tags = BuiltInTags();
    Json* at = &tags;
    for (const std::string& step : path) {
        if (at->is_array()) {
            // In an array the step is read as a decimal index, and stoul throws if it is not a
            // number. The expectation reports an index past the end, but it does not stop the
            // walk.
            EXPECT_LT(std::stoul(step), at->size()) << step;
            at = &(*at)[std::stoul(step)];
        } else {
            // On a JSON object, operator[] adds a missing member. Without this check a misspelt
            // path would quietly add a new member, and the case would test a value nobody reads.
            EXPECT_TRUE(at->contains(step)) << step;
            at = &(*at)[step];
        }
    }
    *at = value;
    return tags;
}

// The text stops at the closing quote of the member's path, so a match ties the error to the exact
// tag and member but leaves the reason and the replacement open.
std::string Logged(const std::string& where) {
    return "[TAG_CONFIG] The tag configuration's \"" + where + "\"";
}

// The tag depends on the bundle identifier in the settings record, so it is put together from the
// record and follows it if the identifier changes.
const std::string kClassicRooms = "games_" + Configuration::Instance().bundleIdentifier;
// Seconds no setting can mean: added to the time of day they would overflow its clock.
const Json kBeyondAnyTime = std::int64_t{9200000000000000000};
// Ten years are counted as 10 * 365 * 86400 = 315360000 seconds, without leap days. This is the
// first whole second past the limit.
const Json kTenYearsAndASecond = std::int64_t{315360001};

// The shipped configuration is in range: none of its values is replaced.
TEST(ConfigChecksTest, TheBuiltInConfigurationNeedsNoDefault) {
    engine::LogCapture log;
    BingoConfig config;
    config.Initialize(*ProviderOf(BuiltInTags()));
    // Room lists are checked while they are converted, so both kinds are requested here by type to
    // run those checks on the shipped rooms.
    auto tags = ProviderOf(BuiltInTags());
    tags->GetRequiredObjectByTag<GameList>(kClassicRooms);
    tags->GetRequiredObjectByTag<ExoticGameList>("games_exotic_bingo");
    // Only lines with the configuration mark count as failures; errors logged by other parts do
    // not fail this test.
    for (const std::string& line : log.Errors()) EXPECT_EQ(line.find("[TAG_CONFIG]"), std::string::npos) << line;
}

// A number out of its range costs only itself: it is logged with its tag and member, its default is
// used, and the rest of the configuration is taken.
TEST(ConfigChecksTest, NumbersOutOfRangeAreLoggedAndReadAsTheirDefault) {
    using Read = std::function<double(const BingoConfig&)>;
    // One row of the table. `path` leads to the value in the JSON and `where` is the same place as
    // the log writes it: steps game_events, 0, Steps become "game_events[0].Steps". `read` fetches
    // the converted value as a double, so whole numbers, floats and 64-bit durations can share one
    // table.
    struct Case {
        std::vector<std::string> path;
        Json value;
        std::string where;
        Read read;
        double expected;
    };
    // Shared by the first three rows, which break the same rate in different ways: below 0, not a
    // number, and above 1.
    const Read classicRow = [](const BingoConfig& c) {
        return c.LevelsConfig()->GetConfigForLevel(XPMode::Classic, 1).BotsErrorRate;
    };
    // JSON has no literal for NaN or infinity, so these cases pass them as text. Rates and amounts
    // fall back to 0. Most durations fall back to a built-in limit instead, because 0 would switch
    // a cooldown off: 86400 seconds is one day and 604800 is seven. The loading screen time-outs
    // are the exception and become 0. The last group stays positive but exceeds ten years, as 3651
    // days does against a limit of 3650.
    const Case cases[] = {
        // rates
        {{"levels_config", "0", "BotsErrorRate"}, -0.5, "levels_config[0].BotsErrorRate", classicRow, 0},
        {{"levels_config", "0", "BotsErrorRate"}, "NaN", "levels_config[0].BotsErrorRate", classicRow, 0},
        {{"levels_config", "0", "BotsErrorRate"}, 1.5, "levels_config[0].BotsErrorRate", classicRow, 0},
        {{"vip_levels_config", "0", "BotsErrorRate"}, "Infinity", "vip_levels_config[0].BotsErrorRate",
         [](const BingoConfig& c) { return c.LevelsConfig()->GetConfigForLevel(XPMode::VIP, 1).BotsErrorRate; }, 0},
        {{"sounds_configuration", "BallWithTextProbability", "0"}, 2, "sounds_configuration.BallWithTextProbability[0]",
         [](const BingoConfig& c) { return c.SoundsConfiguration()->BallWithTextProbability[0]; }, 0},
        // amounts
        {{"levels_config", "0", "LevelUpRewardCoins"}, -600, "levels_config[0].LevelUpRewardCoins",
         [](const BingoConfig& c) { return c.LevelsConfig()->GetConfigForLevel(XPMode::Classic, 1).LevelUpRewardCoins; }, 0},
        {{"vip_levels_config", "1", "LevelUpRewardBingoChips"}, -28, "vip_levels_config[1].LevelUpRewardBingoChips",
         [](const BingoConfig& c) { return c.LevelsConfig()->GetConfigForLevel(XPMode::VIP, 2).LevelUpRewardBingoChips; }, 0},
        {{"application_games_coins_reward"}, -5000, "application_games_coins_reward",
         [](const BingoConfig& c) { return static_cast<double>(c.ApplicationGames()->CoinsReward()); }, 0},
        {{"game_events", "0", "Steps", "0", "Reward", "Coins"}, -5000, "game_events[0].Steps[0].Reward.Coins",
         [](const BingoConfig& c) { return c.EventsConfig()->Events[0].Steps[0].Reward.Coins; }, 0},
        {{"game_events", "0", "Steps", "0", "Progresses", "0"}, -3, "game_events[0].Steps[0].Progresses[0]",
         [](const BingoConfig& c) { return c.EventsConfig()->Events[0].Steps[0].Progresses[0]; }, 0},
        {{"frames", "Frames", "2", "Cost"}, -25000, "frames.Frames[2].Cost",
         [](const BingoConfig& c) { return c.FramesConfig()->Frames[2].Cost; }, 0},
        {{"daubers", "Daubers", "2", "Cost"}, "NaN", "daubers.Daubers[2].Cost",
         [](const BingoConfig& c) { return c.DaubersConfig()->Daubers[2].Cost; }, 0},
        {{"images_configuration", "defaultImagesCount"}, -24, "images_configuration.defaultImagesCount",
         [](const BingoConfig& c) { return c.ImagesConfiguration()->defaultImagesCount; }, 0},
        {{"daily_tasks", "StandardTemplates", "0", "Weight"}, "-Infinity", "daily_tasks.StandardTemplates[0].Weight",
         [](const BingoConfig& c) { return c.TasksConfig()->standardTemplates[0].Weight; }, 0},
        {{"daily_tasks", "StandardTasksRewardMultiplier"}, -1, "daily_tasks.StandardTasksRewardMultiplier",
         [](const BingoConfig& c) { return c.TasksConfig()->StandardTasksRewardMultiplier; }, 0},
        {{"popups_ios_native_rate_us_level_stages", "0"}, -5, "popups_ios_native_rate_us_level_stages[0]",
         [](const BingoConfig& c) { return c.PopupsData()->IOSNativeRateUsLevelStages()[0]; }, 0},
        {{"cache_settings", "MaxCacheSize"}, -1, "cache_settings.MaxCacheSize",
         [](const BingoConfig& c) { return c.ApplicationConfig()->CacheSettings().MaxCacheSize; }, 0},
        {{"share_link", "DynamicLinkConfig", "AndroidMinimumVersion"}, -1, "share_link.DynamicLinkConfig.AndroidMinimumVersion",
         [](const BingoConfig& c) { return c.SocialConfig()->ShareLink.DynamicLinkConfig.AndroidMinimumVersion; }, 0},
        {{"gifts_bingos_reward", "Bingos"}, -5, "gifts_bingos_reward.Bingos",
         [](const BingoConfig& c) { return RewardUtility::GetBingoChips(c.SocialConfig()->BingosGiftReward); }, 0},
        {{"gifts_powerups_reward", "Powerups", "0", "Count"}, -1, "gifts_powerups_reward.Powerups[0].Count",
         [](const BingoConfig& c) { return RewardUtility::GetPowerupsCount(c.SocialConfig()->PowerupsGiftReward); }, 0},
        {{"welcome_back_settings", "Reward", "Coins"}, -5000, "welcome_back_settings.Reward.Coins",
         [](const BingoConfig& c) { return RewardUtility::GetCoins(c.ApplicationConfig()->WelcomeBackSettings().Reward); }, 0},
        // durations: a limit out of range keeps the built-in limit
        {{"gifts_send_cooldown"}, -1, "gifts_send_cooldown",
         [](const BingoConfig& c) { return c.SocialConfig()->SendGiftCooldown; }, 86400},
        {{"gifts_claim_cooldown"}, -86400, "gifts_claim_cooldown",
         [](const BingoConfig& c) { return c.SocialConfig()->ClaimGiftCooldown; }, 86400},
        {{"gift_from_game_cooldown"}, -1, "gift_from_game_cooldown",
         [](const BingoConfig& c) { return c.SocialConfig()->GiftFromGameCooldown; }, 86400},
        {{"gift_from_vip_cooldown"}, -1, "gift_from_vip_cooldown",
         [](const BingoConfig& c) { return c.SocialConfig()->GiftFromVIPCooldown; }, 86400},
        {{"friends_min_update_interval"}, -60, "friends_min_update_interval",
         [](const BingoConfig& c) { return c.SocialConfig()->FriendsMinUpdateInterval; }, 60},
        {{"gifts_min_update_interval"}, -60, "gifts_min_update_interval",
         [](const BingoConfig& c) { return c.SocialConfig()->GiftsMinUpdateInterval; }, 60},
        {{"welcome_back_settings", "MinInactivityTime"}, -1, "welcome_back_settings.MinInactivityTime",
         [](const BingoConfig& c) { return c.ApplicationConfig()->WelcomeBackSettings().MinInactivityTime; }, 604800},
        {{"anr_config", "AdTimeoutDays"}, "Infinity", "anr_config.AdTimeoutDays",
         [](const BingoConfig& c) { return c.ApplicationConfig()->AnrConfig().AdTimeoutDays; }, 10},
        {{"loading_screen_time_out_events", "0", "TimeOut"}, "NaN", "loading_screen_time_out_events[0].TimeOut",
         [](const BingoConfig& c) { return c.ApplicationConfig()->LoadingScreenTimeOutEvents()[0].TimeOut; }, 0},
        // durations beyond ten years (in their unit): an overflow waiting to happen, never a real value
        {{"gifts_send_cooldown"}, kBeyondAnyTime, "gifts_send_cooldown",
         [](const BingoConfig& c) { return c.SocialConfig()->SendGiftCooldown; }, 86400},
        {{"gifts_claim_cooldown"}, kTenYearsAndASecond, "gifts_claim_cooldown",
         [](const BingoConfig& c) { return c.SocialConfig()->ClaimGiftCooldown; }, 86400},
        {{"gift_from_game_cooldown"}, kBeyondAnyTime, "gift_from_game_cooldown",
         [](const BingoConfig& c) { return c.SocialConfig()->GiftFromGameCooldown; }, 86400},
        {{"gift_from_vip_cooldown"}, kBeyondAnyTime, "gift_from_vip_cooldown",
         [](const BingoConfig& c) { return c.SocialConfig()->GiftFromVIPCooldown; }, 86400},
        {{"friends_min_update_interval"}, kBeyondAnyTime, "friends_min_update_interval",
         [](const BingoConfig& c) { return c.SocialConfig()->FriendsMinUpdateInterval; }, 60},
        {{"gifts_min_update_interval"}, kBeyondAnyTime, "gifts_min_update_interval",
         [](const BingoConfig& c) { return c.SocialConfig()->GiftsMinUpdateInterval; }, 60},
        {{"welcome_back_settings", "TimeOutForEvents"}, kBeyondAnyTime, "welcome_back_settings.TimeOutForEvents",
         [](const BingoConfig& c) { return c.ApplicationConfig()->WelcomeBackSettings().TimeOutForEvents; }, 5},
        {{"welcome_back_settings", "MaxNotificationTime"}, kBeyondAnyTime, "welcome_back_settings.MaxNotificationTime",
         [](const BingoConfig& c) { return c.ApplicationConfig()->WelcomeBackSettings().MaxNotificationTime; }, 60},
        {{"welcome_back_settings", "MinInactivityTime"}, kBeyondAnyTime, "welcome_back_settings.MinInactivityTime",
         [](const BingoConfig& c) { return c.ApplicationConfig()->WelcomeBackSettings().MinInactivityTime; }, 604800},
        {{"anr_config", "AdTimeoutDays"}, 3651, "anr_config.AdTimeoutDays",
         [](const BingoConfig& c) { return c.ApplicationConfig()->AnrConfig().AdTimeoutDays; }, 10},
        {{"loading_screen_time_out_events", "1", "TimeOut"}, 9.2e18, "loading_screen_time_out_events[1].TimeOut",
         [](const BingoConfig& c) { return c.ApplicationConfig()->LoadingScreenTimeOutEvents()[1].TimeOut; }, 0},
    };
    for (const Case& c : cases) {
        // Names the member and the bad value in any failure below, as all rows run through the
        // same lines.
        SCOPED_TRACE(c.where + " = " + c.value.dump());
        // The changed tags are built before the capture opens, so the log holds only what the
        // conversion reports.
        const Json tags = With(c.path, c.value);
        engine::LogCapture log;
        BingoConfig config;
        // A value out of range must not make the whole configuration fail. This asserts because
        // `read` goes on to use the converted parts.
        ASSERT_TRUE(config.TryInitialize(*ProviderOf(tags)));
        EXPECT_DOUBLE_EQ(c.read(config), c.expected);
        EXPECT_TRUE(log.ContainsError(Logged(c.where))) << testing::PrintToString(log.Errors());
        // Still a configuration worth caching.
        Json object;
        std::string error;
        // The checker receives the same tags as text and must accept them, bad value included.
        // Refusing here would throw away a whole download for one number.
        EXPECT_TRUE(BingoTagConfigChecker().CheckTagConfig(tags.dump(), object, error)) << error;
    }
}

// Ten years is the longest a duration may be, in seconds, minutes or days; one more is replaced.
TEST(ConfigChecksTest, TheLongestDurationIsTenYearsInItsUnit) {
    using ConfigCheck::TimeUnit;
    engine::LogCapture log;
    // A duration equal to the limit is kept and the next second is replaced. The 64-bit type
    // matters: a float near this size moves in steps of 32, so 315360001 would round back to the
    // limit and pass.
    EXPECT_EQ(ConfigCheck::DurationOr<std::int64_t>("s", 315360000, 1), 315360000);
    EXPECT_EQ(ConfigCheck::DurationOr<std::int64_t>("s", 315360001, 1), 1);
    // Ten years are 10 * 365 * 24 * 60 = 5256000 minutes. A float still holds whole numbers of
    // this size exactly, so the limit and the limit plus one stay distinct.
    EXPECT_FLOAT_EQ(ConfigCheck::DurationOr("m", 5256000.0f, 2.0f, TimeUnit::Minutes), 5256000.0f);
    EXPECT_FLOAT_EQ(ConfigCheck::DurationOr("m", 5256001.0f, 2.0f, TimeUnit::Minutes), 2.0f);
    EXPECT_FLOAT_EQ(ConfigCheck::DurationOr("d", 3650.0f, 3.0f, TimeUnit::Days), 3650.0f);
    // The comparison is made on the value as it stands, without rounding to whole days: half a day
    // over the limit is already too long.
    EXPECT_FLOAT_EQ(ConfigCheck::DurationOr("d", 3650.5f, 3.0f, TimeUnit::Days), 3.0f);
    // Compares the whole list, which also shows that the three values exactly at the limit logged
    // nothing. The wording is fixed too, including the limit in its own unit and the value used
    // instead.
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                                "[TAG_CONFIG] The tag configuration's \"s\": 315360001 is longer than ten years "
                                "(315360000 seconds); 1 is used",
                                "[TAG_CONFIG] The tag configuration's \"m\": 5256001 is longer than ten years "
                                "(5256000 minutes); 2 is used",
                                "[TAG_CONFIG] The tag configuration's \"d\": 3650.5 is longer than ten years (3650 "
                                "days); 3 is used"}));
}

// An address is https (plain http only to this machine); a bundle or scene stays below the content
// server. A refused one is logged and the room, link or picture goes without it.
TEST(ConfigChecksTest, AddressesOutsideTheRulesAreLoggedAndLeftOut) {
    using Read = std::function<std::string(const BingoConfig&)>;
    // Has no expected value, unlike the table for numbers, because every refused address here
    // reads back as an empty string.
    struct Case {
        std::vector<std::string> path;
        const char* value;
        std::string where;
        Read read;
    };
    // Each row breaks the address rule in its own way: a local file, plain http to another
    // machine, a script, a user name before the host, and a scheme other than http or https.
    const Case cases[] = {
        {{"how_to_play_url"}, "file:///etc/passwd", "how_to_play_url",
         [](const BingoConfig& c) { return c.ApplicationConfig()->HowToPlayUrl(); }},
        {{"how_to_play_url"}, "http://gloamfest.example/help", "how_to_play_url",
         [](const BingoConfig& c) { return c.ApplicationConfig()->HowToPlayUrl(); }},
        {{"images_configuration", "defaultImageUrlTemplate"}, "javascript:alert({0})",
         "images_configuration.defaultImageUrlTemplate",
         [](const BingoConfig& c) { return c.ImagesConfiguration()->defaultImageUrlTemplate; }},
        {{"frames", "Server"}, "https://user@evil.example/", "frames.Server",
         [](const BingoConfig& c) { return c.FramesConfig()->Server; }},
        {{"share_link", "DynamicLinkConfig", "URIPrefix"}, "ftp://gloamfest.page.link", "share_link.DynamicLinkConfig.URIPrefix",
         [](const BingoConfig& c) { return c.SocialConfig()->ShareLink.DynamicLinkConfig.URIPrefix; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where + " = " + c.value);
        engine::LogCapture log;
        BingoConfig config;
        // Refusing an address leaves the rest of the configuration usable, so initialising must
        // still succeed.
        ASSERT_TRUE(config.TryInitialize(*ProviderOf(With(c.path, c.value))));
        EXPECT_EQ(c.read(config), "");
        EXPECT_TRUE(log.ContainsError(Logged(c.where))) << testing::PrintToString(log.Errors());
    }

    // Rooms: the first room of each list with one address replaced.
    struct RoomCase {
        // Names the list and the member that holds the address. The loop completes the path with
        // index 0 and "Url", so it is the first room of the list that changes.
        std::string tag;
        std::string member;
        const char* value;
    };
    // The relative paths try to climb out of the content folder in different spellings. "%2e" is
    // an escaped dot, so "rooms/%2e%2e/%2e%2e/" stands for "rooms/../../", one folder down and two
    // up. Backslashes count as separators as well. The other rows use an absolute path and a file
    // address.
    const RoomCase rooms[] = {
        {kClassicRooms, "Scene", "../../etc/passwd"},
        {kClassicRooms, "Scene", "file:///etc/passwd"},
        {kClassicRooms, "Splash", "/etc/passwd"},
        {kClassicRooms, "Puzzle", "rooms/%2e%2e/%2e%2e/puzzle.bundle"},
        {"games_exotic_bingo", "Portal2", "exotic\\..\\..\\portal2.bundle"},
        {"games_exotic_bingo", "LobbyPortal", "exotic/../../../lobby_portal.bundle"},
    };
    for (const RoomCase& c : rooms) {
        SCOPED_TRACE(c.tag + " " + c.member + " = " + c.value);
        const Json tags = With({c.tag, "0", c.member, "Url"}, c.value);
        // The log identifies a room by its name and not by its index, so the name is taken from
        // the same JSON for the expected message.
        const std::string name = tags[c.tag][0]["Name"].get<std::string>();
        engine::LogCapture log;
        auto provider = ProviderOf(tags);
        // The two lists hold different room types, so the list is chosen by tag and the result
        // kept as the common base type. The shared pointer keeps the room alive on its own once
        // the list is gone.
        std::shared_ptr<Game> room = c.tag == kClassicRooms
                                         ? provider->GetRequiredObjectByTag<GameList>(c.tag)[0]
                                         : provider->GetRequiredObjectByTag<ExoticGameList>(c.tag)[0];
        EXPECT_TRUE(log.ContainsError(Logged("room " + name + "." + c.member + ".Url"))) << testing::PrintToString(log.Errors());
        // Gives null for a classic room. The branches for Portal2 and LobbyPortal, members reached
        // through the exotic type, therefore assert it before use.
        auto exotic = std::dynamic_pointer_cast<ExoticGame>(room);
        // A refused scene address leaves the scene object and its name in place and empties only
        // the address, since a scene is also looked up by name. The other bundles are dropped
        // entirely.
        if (c.member == "Scene") {
            ASSERT_NE(room->Scene, nullptr);
            EXPECT_EQ(room->Scene->Url, "");
            EXPECT_EQ(room->Scene->Name, tags[c.tag][0]["Scene"]["Name"].get<std::string>());
        } else if (c.member == "Splash") {
            EXPECT_FALSE(room->Splash);
        } else if (c.member == "Puzzle") {
            EXPECT_FALSE(room->Puzzle);
        } else if (c.member == "Portal2") {
            ASSERT_NE(exotic, nullptr);
            EXPECT_FALSE(exotic->Portal2);
        } else {
            ASSERT_NE(exotic, nullptr);
            EXPECT_FALSE(exotic->LobbyPortal);
        }
        // Every other bundle of the room keeps its address.
        EXPECT_TRUE(room->Portal);
    }

    // A scene's engine name is one plain name.
    const Json tags = With({kClassicRooms, "0", "Scene", "Name"}, "../Start");
    engine::LogCapture log;
    // The provider is a temporary that ends with this statement; the copied shared pointer keeps
    // the room for the checks below.
    auto room = ProviderOf(tags)->GetRequiredObjectByTag<GameList>(kClassicRooms)[0];
    // As with its address, a bad engine name is emptied and the scene object itself remains.
    EXPECT_EQ(room->Scene->Name, "");
    EXPECT_TRUE(log.ContainsError("Scene.Name")) << testing::PrintToString(log.Errors());
}

TEST(ConfigChecksTest, WhatCountsAsAnAddressOrAPathInsideItsFolder) {
    for (const char* good : {"https://assets.gloamfest.example/bingo/", "HTTPS://a.example", "http://127.0.0.1:8390/x",
                             "http://localhost/x", "http://[::1]:80/"})
        EXPECT_TRUE(ConfigCheck::IsSecureAddress(good)) << good;
    // Besides wrong schemes, this covers https with no host, a user name before the host, a space
    // inside the address, and an address with no scheme at all.
    for (const char* bad : {"", "http://example.com/", "file:///etc/passwd", "ftp://a.example", "https://",
                            "https://user@host/", "https://a.example/ x", "//a.example/", "javascript:alert(1)"})
        EXPECT_FALSE(ConfigCheck::IsSecureAddress(bad)) << bad;
    // A plain name with neither folder nor extension is a valid path too.
    for (const char* good : {"rooms/meadowfair/scene.bundle", "scene.bundle", "MeadowFair"})
        EXPECT_TRUE(ConfigCheck::IsInsideFolder(good)) << good;
    // Any ".." is refused, wherever it stands, and so are empty and "." segments, backslashes,
    // percent escapes, a query, a fragment and control characters. The path is not normalised
    // first: "a/./b" would stay inside its folder and is still refused.
    for (const char* bad : {"", "../x", "a/../../x", "/etc/passwd", "file:///etc/passwd", "a\\..\\b", "a//b", "a/./b",
                            "a/%2e%2e/b", "a/b?x=1", "a/b#c", "a/\n/b"})
        EXPECT_FALSE(ConfigCheck::IsInsideFolder(bad)) << bad;
    // A bundle is named below the content server or whole.
    engine::LogCapture log;
    // BundleOr joins the two rules: a value may be a path inside the folder or a full address of
    // the accepted kind. What it accepts comes back unchanged.
    for (const char* good : {"rooms/x/scene.bundle", "https://cdn.example/rooms/x/scene.bundle", "http://127.0.0.1:9/x.bundle", ""})
        EXPECT_EQ(ConfigCheck::BundleOr("bundle", good, "fallback"), good) << good;
    // A value that meets neither rule gives the fallback passed by the caller, so the caller
    // decides what a refused bundle turns into.
    for (const char* bad : {"http://cdn.example/x.bundle", "file:///x.bundle", "../x.bundle"})
        EXPECT_EQ(ConfigCheck::BundleOr("bundle", bad, "fallback"), "fallback") << bad;
    // One line for each of the three refused bundles. The accepted ones log nothing, and neither
    // do the IsSecureAddress and IsInsideFolder tests above, which run before this capture opens
    // and only answer yes or no.
    EXPECT_EQ(log.Errors().size(), 3u);
}

}  // namespace
