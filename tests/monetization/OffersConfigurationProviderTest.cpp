/*
 * Checks how the provider turns tag configuration text into offers, locations, conditions and
 * prices. Each test puts its JSON into a LocalTagConfigProvider, builds the provider over it in
 * some mode and reads records by id. Three outcomes are kept apart: an absent record gives an
 * empty result, a value of the wrong type throws, and a number or address out of range is logged
 * and replaced by its default.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/config/Configuration.h"
#include "core/config/LocalTagConfigProvider.h"
#include "core/config/RewardUtility.h"
#include "engine/Debug.h"
#include "monetization/OffersConfigurationProvider.h"

namespace {

// The offers differ in where their screens come from: "bundled" has bundle screens alone, "local"
// has none, "mixed" has one of each. Screen "second" is listed before "first", so a reader that
// sorted the keys would be noticed. "itm_bad" has text where a number belongs.
const char* kTags = R"({
  "games_server": "https://cdn.example/",
  "od_oplconfig": ["bundled", "local", "mixed"],
  "itm_bundled": {
    "products": [{"Price": "com.example.pack_299", "Context": {"Reward": {"Coins": 100}}}],
    "ui_data": {
      "second": {"prefabData": {"assetBundleUrl": "offers/b.bundle", "prefabName": "B"}},
      "first": {"prefabData": {"assetBundleUrl": "offers/a.bundle", "prefabName": "A"},
                "actionsData": [{"name": "Close", "context": {"ButtonId": "Close"}}]}
    },
    "lobby_icon": {"assetBundleUrl": "offers/icon.bundle", "prefabName": "Icon"}
  },
  "itm_local": {"ui_data": {"main": {"prefabData": {"assetBundleUrl": "", "prefabName": "LocalPopup"}}}},
  "itm_mixed": {"ui_data": {"main": {"prefabData": {"prefabName": "LocalPopup"}},
                            "extra": {"prefabData": {"assetBundleUrl": "offers/x.bundle", "prefabName": "X"}}}},
  "itm_bad": {"time": "soon"}
})";

TEST(OffersConfigurationProviderTest, FullModePrefixesBundleScreens) {
    LocalTagConfigProvider tags(kTags);
    OffersConfigurationProvider provider(tags, OffersMode::Full);
    EXPECT_EQ(provider.GetOffersPool(), (std::vector<std::string>{"bundled", "local", "mixed"}));

    auto offer = provider.GetOfferData("bundled");
    ASSERT_TRUE(offer);
    // Screens stay in the order the configuration lists them; the first is the default.
    ASSERT_EQ(offer->ui_data.size(), 2u);
    EXPECT_EQ(offer->ui_data[0].first, "second");
    const PrefabData& prefab = *offer->ui_data[1].second.prefabData;
    // The address is the "games_server" value followed by the relative path of the configuration.
    // FileName gives back the relative part.
    EXPECT_EQ(prefab.assetBundleUrl, "https://cdn.example/offers/a.bundle");
    EXPECT_EQ(prefab.FileName(), "offers/a.bundle");
    // The configuration names no animation for this screen, so this is the default.
    EXPECT_EQ(offer->ui_data[1].second.showAnimationName, "Show Fall");
    EXPECT_EQ(offer->lobby_icon->assetBundleUrl, "https://cdn.example/offers/icon.bundle");
    EXPECT_EQ(offer->locale, "*");
    EXPECT_TRUE(offer->IsOfferPriceStatic());
    EXPECT_EQ(offer->products[0].Context["Reward"][RewardUtility::COINS], 100);

    // A screen without a bundle gets no server prefix; with one it would look like a bundle to
    // download.
    EXPECT_EQ(provider.GetOfferData("local")->ui_data[0].second.prefabData->assetBundleUrl, "");
    EXPECT_FALSE(provider.GetOfferData("absent"));
    // Reading by id does not consult the pool: "bad" is not listed there, yet its record is found
    // and its malformed time throws.
    EXPECT_THROW(provider.GetOfferData("bad"), JsonException);
}

TEST(OffersConfigurationProviderTest, OtherModesDropOffersWithBundleScreens) {
    LocalTagConfigProvider tags(kTags);
    OffersConfigurationProvider provider(tags, OffersMode::Light);
    EXPECT_FALSE(provider.GetOfferData("bundled"));
    // One bundle screen is enough to drop the whole offer, even though the "main" screen of
    // "mixed" is local.
    EXPECT_FALSE(provider.GetOfferData("mixed"));
    EXPECT_TRUE(provider.GetOfferData("local"));

    LocalTagConfigProvider empty("{}");
    OffersConfigurationProvider bare(empty, OffersMode::Full);
    // A missing pool is reported as no value rather than as an empty list.
    EXPECT_FALSE(bare.GetOffersPool());
    EXPECT_EQ(bare.Server(), "");
    EXPECT_TRUE(bare.IsOfferAvailableForApplication(std::nullopt));
}

TEST(OffersConfigurationProviderTest, LocationsFollowTheApplicationsGroup) {
    // The group is looked up under a tag that ends in the application's own identifier, so the
    // test builds the tag name from it.
    const std::string bundle = Configuration::Instance().bundleIdentifier;
    const char* location = R"({"cooldown": 600,
        "scenarios": {"second": [["ad"]], "first": [["monetization", "ad"], [0, 2]]},
        "offersCategories": {"ad": {"z_group": [["a"]], "a_group": [["b", "c"], ["d"]]},
                             "monetization": {"m": [["w"]]}}})";
    // A "_blue" variant is present although this configuration assigns no group, to show that it
    // is then ignored.
    LocalTagConfigProvider tags(std::string("{\"lc_ReturnToLobby\": ") + location +
                                R"(, "lc_ReturnToLobby_blue": {"cooldown": 5}, "offers_conditions": {
        "new": {"query": "SELECT 1 AS result", "op": "=", "value": 1, "time_periods": [{"start": 101, "end": 131}]}},
        "price_policy": {"welcome": {"Showtime": 86400, "Layout": "w", "LevelUp": {"p_1": "second"},
                                     "Products": [{"Price": "p_1"}]}}})");
    OffersConfigurationProvider plain(tags, OffersMode::Full);
    EXPECT_EQ(plain.Group(), "");
    auto config = plain.GetOdLc("ReturnToLobby");
    ASSERT_TRUE(config);
    // 600 comes from the plain tag; 5 would mean that the variant was taken.
    EXPECT_EQ(config->cooldown, 600);
    // Scenarios and groups keep the configuration's order; categories read by name or number.
    ASSERT_EQ(config->scenarios.size(), 2u);
    EXPECT_EQ(config->scenarios[0].first, "second");
    // The list was written as [0, 2], so number 0 reads as monetization and 2 as social.
    EXPECT_EQ(config->scenarios[1].second[1], (std::vector<OfferCategory>{OfferCategory::monetization,
                                                                         OfferCategory::social}));
    const auto* ads = config->FindCategory(OfferCategory::ad);
    ASSERT_NE(ads, nullptr);
    // Sorted keys would put "a_group" first.
    EXPECT_EQ((*ads)[0].first, "z_group");
    EXPECT_EQ((*ads)[1].second[0], (std::vector<std::string>{"b", "c"}));
    // A scenario may name a category that has no offers of its own: social is used above but has
    // no entry, and the lookup gives null.
    EXPECT_EQ(config->FindCategory(OfferCategory::social), nullptr);
    EXPECT_FALSE(plain.GetOdLc("GameRoundOver"));

    auto pool = plain.GetConditionsPool();
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->at("new").time_periods->at(0).end, 131);
    auto policy = plain.GetPricePolicy();
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->at("welcome").Showtime, 86400);
    EXPECT_EQ(policy->at("welcome").LevelUp.at("p_1"), "second");
    EXPECT_EQ(policy->at("welcome").Products[0].Price, "p_1");

    LocalTagConfigProvider grouped(R"({"app_gr_)" + bundle + R"(": "blue", "lc_ReturnToLobby": {"cooldown": 1},
                                       "lc_ReturnToLobby_blue": {"cooldown": 5}})");
    OffersConfigurationProvider blue(grouped, OffersMode::Full);
    EXPECT_EQ(blue.Group(), "blue");
    // With the group set, the variant replaces the plain location, so the cooldown is 5 and not 1.
    EXPECT_EQ(blue.GetOdLc("ReturnToLobby")->cooldown, 5);
    EXPECT_FALSE(blue.GetConditionsPool());
    EXPECT_FALSE(blue.GetPricePolicy());
}

TEST(OffersConfigurationProviderTest, AnOfferWithoutLocaleIsForEveryDevice) {
    // Neither offer has a bundle screen, so both survive Light mode and the locale is the only
    // difference.
    LocalTagConfigProvider tags(R"({"itm_a": {"ui_data": {}}, "itm_b": {"locale": "de"}})");
    OffersConfigurationProvider provider(tags, OffersMode::Light);
    EXPECT_EQ(provider.GetOfferData("a")->locale, "*");
    EXPECT_EQ(provider.GetOfferData("b")->locale, "de");
}

// A bad number or address of an offer's records is logged and read as its default; the offer stays.
TEST(OffersConfigurationProviderTest, ValuesOutOfRangeAreLoggedAndReadAsTheirDefaults) {
    // The server is not a web address, one bundle path climbs out of its folder, another is
    // absolute, and the durations are negative.
    LocalTagConfigProvider tags(R"({
      "games_server": "file:///sdcard/",
      "od_oplconfig": ["timed", "escaping"],
      "itm_timed": {"time": -7200, "ui_data": {"main": {"prefabData": {"prefabName": "LocalPopup"}}}},
      "itm_escaping": {"ui_data": {"main": {"prefabData": {"assetBundleUrl": "../../etc/passwd", "prefabName": "X"}}},
                       "lobby_icon": {"assetBundleUrl": "/etc/icon.bundle", "prefabName": "Icon"}},
      "lc_ReturnToLobby": {"cooldown": -300, "scenarios": {"main": [["social"]]}},
      "price_policy": {"welcome": {"Showtime": -1, "ConversionDelay": -2, "ExpirationDelay": -3, "Layout": "default"}}
    })");
    // Has to exist before the provider, so that messages from its construction are captured as
    // well as those from the reads.
    engine::LogCapture log;
    OffersConfigurationProvider provider(tags, OffersMode::Full);
    EXPECT_EQ(provider.Server(), "");
    EXPECT_EQ(provider.GetOfferData("timed")->time, 0);
    auto escaping = provider.GetOfferData("escaping");
    // A refused address empties that one field and does not remove the offer.
    ASSERT_TRUE(escaping);
    EXPECT_EQ(escaping->ui_data[0].second.prefabData->assetBundleUrl, "");
    EXPECT_EQ(escaping->lobby_icon->assetBundleUrl, "");
    EXPECT_EQ(provider.GetOdLc("ReturnToLobby")->cooldown, 0);
    // Taken as a copy, so the checks below do not depend on how long the returned policy lives.
    const PriceState state = provider.GetPricePolicy()->at("welcome");
    EXPECT_EQ(state.Showtime, 0);
    EXPECT_EQ(state.ConversionDelay, 0);
    EXPECT_EQ(state.ExpirationDelay, 0);
    // Each message names the full path to the value, down to the screen's name, so a configuration
    // author can find the entry.
    for (const char* where : {"games_server", "itm_timed.time", "itm_escaping.ui_data.main.prefabData.assetBundleUrl",
                              "itm_escaping.lobby_icon.assetBundleUrl", "lc_ReturnToLobby.cooldown",
                              "price_policy.welcome.Showtime", "price_policy.welcome.ConversionDelay",
                              "price_policy.welcome.ExpirationDelay"})
        EXPECT_TRUE(log.ContainsError(std::string("[TAG_CONFIG] The tag configuration's \"") + where + "\"")) << where;
}

// A duration beyond ten years is no duration either: it would overflow the clock it is added to.
TEST(OffersConfigurationProviderTest, DurationsBeyondTenYearsAreLoggedAndReadAsNone) {
    // Ten years are 3650 * 86400 = 315360000 s, so the ConversionDelay of 315360001 is just one
    // second too long. The other values lie far beyond, up to the largest 32-bit and 64-bit
    // integers.
    LocalTagConfigProvider tags(R"({
      "od_oplconfig": ["timed"],
      "itm_timed": {"time": 9200000000000000000, "ui_data": {"main": {"prefabData": {"prefabName": "LocalPopup"}}}},
      "lc_ReturnToLobby": {"cooldown": 2147483647, "scenarios": {"main": [["social"]]}},
      "price_policy": {"welcome": {"Showtime": 9200000000000000000, "ConversionDelay": 315360001,
                                   "ExpirationDelay": 9223372036854775807, "Layout": "default"}}
    })");
    engine::LogCapture log;
    OffersConfigurationProvider provider(tags, OffersMode::Full);
    // A refused duration becomes 0, not the longest one permitted.
    EXPECT_EQ(provider.GetOfferData("timed")->time, 0);
    EXPECT_EQ(provider.GetOdLc("ReturnToLobby")->cooldown, 0);
    const PriceState state = provider.GetPricePolicy()->at("welcome");
    EXPECT_EQ(state.Showtime, 0);
    EXPECT_EQ(state.ConversionDelay, 0);
    EXPECT_EQ(state.ExpirationDelay, 0);
    for (const char* where : {"itm_timed.time", "lc_ReturnToLobby.cooldown", "price_policy.welcome.Showtime",
                              "price_policy.welcome.ConversionDelay", "price_policy.welcome.ExpirationDelay"})
        EXPECT_TRUE(log.ContainsError(std::string("[TAG_CONFIG] The tag configuration's \"") + where +
                                      "\": ")) << where;
}

}  // namespace
