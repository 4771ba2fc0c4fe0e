/*
 * Feeds the tag configuration checker the application's built-in configuration, first whole and
 * then with single tags removed or damaged, and compares the verdict, the parsed object and the
 * error text. SetUp parses that configuration anew for each test, and the tests damage copies, so
 * the original stays complete while a test runs. A plain test without the fixture covers the local
 * provider, which reads, replaces and serializes tags.
 */
#include <gtest/gtest.h>

#include "core/config/Configuration.h"
#include "core/config/LocalTagConfigProvider.h"
#include "core/startup/BingoTagConfigChecker.h"
#include "engine/Debug.h"
#include "engine/storage/TextResources.h"
#include "support/WorldFixture.h"

namespace {

// The application's own built-in configuration.
class BingoTagConfigCheckerTest : public WorldTest {
protected:
    // Overrides are cleared before the load, so that the text parsed here is not one an earlier
    // test put in its place. The assertion guards the dereference of text.
    void SetUp() override {
        engine::TextResources::ClearOverrides();
        Configuration::Reset();
        auto text = engine::TextResources::Load("Configuration/TagConfig");
        ASSERT_TRUE(text);
        builtIn = JsonIO::Parse(*text);
    }
    void TearDown() override { Configuration::Reset(); }

    // Turns the candidate back into text, since the checker takes a string, and adds a rule to
    // each verdict: the output object is null exactly when the check fails.
    bool Check(const Json& tags, std::string& error) {
        Json object;
        bool ok = checker.CheckTagConfig(tags.dump(), object, error);
        EXPECT_EQ(object.is_null(), !ok);
        return ok;
    }
    // Erases from a copy, so a loop can drop one tag after another and each candidate lacks just
    // that one.
    Json Without(const std::string& tag) const {
        Json copy = builtIn;
        copy.erase(tag);
        return copy;
    }

    BingoTagConfigChecker checker;
    Json builtIn;
    engine::LogCapture log;
};

}  // namespace

TEST_F(BingoTagConfigCheckerTest, BuiltInConfigurationPasses) {
    Json object;
    // The filled start value shows that a passing check empties the error instead of leaving it as
    // it was.
    std::string error = "stale";
    EXPECT_TRUE(checker.CheckTagConfig(builtIn.dump(), object, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(object, builtIn);
    EXPECT_TRUE(log.Errors().empty()) << testing::PrintToString(log.Errors());
}

TEST_F(BingoTagConfigCheckerTest, MissingTagsFailWithTheirNames) {
    // This tag's name is put together from the current bundle identifier, so the list follows the
    // configuration in force.
    std::string bundleTag = "games_" + Configuration::Instance().bundleIdentifier;
    for (const std::string& tag : {std::string("extra_time_balls"), std::string("levels_config"), bundleTag,
                                   std::string("games_exotic_bingo"), std::string("privacy_policy_version"),
                                   std::string("od_oplconfig")}) {
        SCOPED_TRACE(tag);
        // A tag absent from the start would make the failure below say nothing about its removal.
        ASSERT_TRUE(builtIn.contains(tag));
        log.Clear();
        std::string error;
        EXPECT_FALSE(Check(Without(tag), error));
        EXPECT_EQ(error, tag + " not found in tagConfig");
        EXPECT_TRUE(
            log.ContainsError("[UNGROUPED] Failed to read config: " + tag + " not found in tagConfig"));
    }
    // Without "application_games" the configuration is still complete.
    std::string error;
    EXPECT_TRUE(Check(Without("application_games"), error)) << error;
}

TEST_F(BingoTagConfigCheckerTest, MalformedCandidatesFail) {
    std::string error;
    // Starts filled, unlike the object in Check, so the null below proves that a failed check
    // resets it.
    Json object = Json::object({{"x", 1}});
    EXPECT_FALSE(checker.CheckTagConfig("[1, 2]", object, error));
    EXPECT_TRUE(object.is_null());
    EXPECT_FALSE(checker.CheckTagConfig("{broken", object, error));
    EXPECT_FALSE(checker.CheckTagConfig("", object, error));

    Json badShape = builtIn;
    badShape["privacy_policy_version"] = "two";
    EXPECT_FALSE(Check(badShape, error));
    Json badRooms = builtIn;
    badRooms["games_exotic_bingo"] = 5;
    EXPECT_FALSE(Check(badRooms, error));

    Json ghostOffer = builtIn;
    // Entries of this list are looked up with the prefix itm_, so "ghost" is reported as the
    // missing tag itm_ghost.
    ghostOffer["od_oplconfig"].push_back("ghost");
    EXPECT_FALSE(Check(ghostOffer, error));
    EXPECT_EQ(error, "itm_ghost not found in tagConfig");
}

TEST(LocalTagConfigProviderTest, ReadsAndWritesTags) {
    LocalTagConfigProvider provider(R"({"a": 1, "b": [1, 2]})");
    EXPECT_EQ(provider.GetRequiredObjectByTag<int>("a"), 1);
    EXPECT_THROW(provider.GetRequiredObjectByTag<int>("c"), TagNotFoundException);
    // The first form puts each tag on a line of its own with a compact value and a blank line
    // between tags; the second indents every level by two spaces.
    EXPECT_EQ(provider.Serialize(), "{\n\"a\":1,\n\n\"b\":[1,2]\n}");
    EXPECT_EQ(provider.SerializeIntended(), "{\n  \"a\": 1,\n  \"b\": [\n    1,\n    2\n  ]\n}");

    // Replacing a tag may change its type, here from number to string, while "c" is new and is
    // added.
    provider.SetObjectByTag("a", std::string("one"));
    provider.SetObjectByTag("c", std::vector<int>{3});
    EXPECT_EQ(provider.Serialize(), "{\n\"a\":\"one\",\n\n\"b\":[1,2],\n\n\"c\":[3]\n}");
    EXPECT_EQ(LocalTagConfigProvider::Serialize(Json::object()), "{}");
    EXPECT_EQ(LocalTagConfigProvider::Serialize(Json{{"only", {{"x", "y z"}}}}),
              "{\n\"only\":{\"x\":\"y z\"}\n}");
    EXPECT_THROW(BingoTagConfigJsonWriteConverter::ReadJson("{}"), std::logic_error);

    // A failed read empties the output, so the old text must not survive.
    std::string value = "stale";
    EXPECT_FALSE(provider.TryGetValueFromFirebase("a", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(provider.GetFirebaseConfigItem().has_value());
    ASSERT_TRUE(provider.LoadedConfigData());
    EXPECT_EQ(provider.LoadedConfigData()->ConfigUrl, "");

    EXPECT_THROW(LocalTagConfigProvider("[1]"), JsonException);
    EXPECT_THROW(LocalTagConfigProvider("{bad"), JsonException);
}

TEST_F(BingoTagConfigCheckerTest, OfferScreensMustNameBuiltInTemplates) {
    std::string error;
    Json unknown = builtIn;
    // The name sits several levels deep, so the check has to go into the offer's screens and not
    // just its top-level keys.
    unknown["itm_coins_sale"]["ui_data"]["default"]["prefabData"]["prefabName"] = "NoSuchPopup";
    EXPECT_FALSE(Check(unknown, error));
    EXPECT_EQ(error, "Unknown local popup NoSuchPopup");

    Json confirm = builtIn;
    confirm["itm_watch_ad_chips"]["confirm_popup"]["prefabData"]["prefabName"] = "Missing";
    EXPECT_FALSE(Check(confirm, error));
    EXPECT_EQ(error, "Unknown local popup Missing");

    // A screen from a bundle is not looked up among the built-in ones.
    Json bundled = builtIn;
    bundled["itm_coins_sale"]["ui_data"]["default"]["prefabData"] = {{"assetBundleUrl", "offers/x.bundle"},
                                                                     {"prefabName", "NotBuiltIn"}};
    EXPECT_TRUE(Check(bundled, error)) << error;
}
