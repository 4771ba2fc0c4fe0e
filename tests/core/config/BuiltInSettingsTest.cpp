/*
 * Pins the rules for reading the text table and the settings record, along with the localisation
 * tool's JSON form, price copies and a few constants. The text and settings tests swap the
 * resource root or override a resource, read through the shared instance, and then restore both.
 * Order matters there: a successful read is kept until Reset, whereas a failed one is tried again
 * on the next call.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/config/Configuration.h"
#include "core/Constants.h"
#include "core/config/Localisation.h"
#include "core/config/LocalizationData.h"
#include "core/config/Price.h"
#include "engine/Debug.h"
#include "engine/storage/TextResources.h"

namespace {

TEST(LocalisationTest, ParsingRules) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    };
    // The line is cut at equals signs, empty pieces are dropped and the pieces after the key are
    // joined again: "x==y" gives x, nothing, y and so "x=y", while "1 = 2" survives whole. Blanks
    // and a carriage return around key and value are trimmed, and of two equal keys the first
    // wins.
    const Case cases[] = {
        {"a = one\\ntwo", "a", "one\ntwo"},
        {"  spaced\t=\t value  \r", "spaced", "value"},
        {"sum = 1 = 2", "sum", "1 = 2"},
        // Empty pieces between equals signs are dropped.
        {"pair = x==y", "pair", "x=y"},
        {"first = 1\nfirst = 2", "first", "1"},
        {"\n\nlate = yes\n", "late", "yes"},
    };
    for (const auto& c : cases) {
        const auto table = Localisation::Parse(c.text);
        ASSERT_TRUE(table.contains(c.key)) << c.text;
        EXPECT_EQ(table.at(c.key), c.value) << c.text;
    }
    // The line with a web address is skipped whole, just like the comment line; both contain a
    // double slash. A line without a key or a value gives no entry either.
    const char* skipped[] = {"// c = comment", "url = https://a.example", "nothing =", "no equals", "==="};
    for (const char* text : skipped) EXPECT_TRUE(Localisation::Parse(text).empty()) << text;
}

TEST(LocalisationTest, MissingTableAnswersEmptyAndRetries) {
    Localisation::Reset();
    engine::TextResources::SetRoot("/nonexistent-resources");
    EXPECT_EQ(Localisation::GetString("ConfirmGameExit_Title"), "");
    // No Reset comes between the two reads, so the failed load must not have been remembered as an
    // empty table.
    engine::TextResources::SetRoot({});
    EXPECT_NE(Localisation::GetString("ConfirmGameExit_Title"), "");
    EXPECT_EQ(Localisation::GetString("NoSuchKey"), "");
    Localisation::Reset();
}

// The localisation tool's nested record reads and writes its groups and records as they stand.
TEST(LocalisationTest, TheToolsRecordKeepsItsGroupsAndRecords) {
    // The result is compared as a string, so this text has to follow the serializer's member order
    // and spacing exactly. The empty strings and the empty list must be written back, not left
    // out.
    const std::string text =
        R"({"Groups":[{"Name":"Lobby","Records":[{"Key":"ConfirmLobbyExit_Description","Text":"Leave?",)"
        R"("Asset":"exit_icon","Sound":"click"},{"Key":"Empty","Text":"","Asset":"","Sound":""}]},)"
        R"({"Name":"Round","Records":[]}]})";
    LocalizationData data;
    JsonIO::Read(JsonIO::Parse(text), data);
    ASSERT_EQ(data.Groups.size(), 2u);
    ASSERT_EQ(data.Groups[0].Records.size(), 2u);
    EXPECT_EQ(data.Groups[0].Name, "Lobby");
    EXPECT_EQ(data.Groups[0].Records[0].Asset, "exit_icon");
    EXPECT_EQ(data.Groups[0].Records[0].Sound, "click");
    EXPECT_TRUE(data.Groups[1].Records.empty());
    EXPECT_EQ(JSONDataSerializer::ToJson(data), text);
}

TEST(ConfigurationTest, UnreadableRecordGivesDefaultsAndIsReadAgainLater) {
    Configuration::Reset();
    engine::TextResources::SetOverride(Configuration::ASSET_NAME, "{ not json");
    {
        engine::LogCapture log;
        const Configuration& configuration = Configuration::Instance();
        EXPECT_EQ(configuration.applicationVersion, "1.0");
        EXPECT_EQ(configuration.androidBundleIdentifier, "com.tarnvell.gloamfestbingo");
        EXPECT_EQ(configuration.bundleIdentifier, "");
        EXPECT_TRUE(
            log.ContainsError("[UNGROUPED] Built-in settings Configuration/Configuration cannot be read"));
    }
    engine::TextResources::SetOverride(Configuration::ASSET_NAME,
                                       R"({"bundleIdentifier": "com.example.test"})");
    // The broken record was not kept, so the corrected one is read without a Reset. From then on
    // the record stays, and the next override goes unnoticed.
    EXPECT_EQ(Configuration::Instance().bundleIdentifier, "com.example.test");
    engine::TextResources::SetOverride(Configuration::ASSET_NAME, R"({"bundleIdentifier": "changed"})");
    EXPECT_EQ(Configuration::Instance().bundleIdentifier, "com.example.test");
    engine::TextResources::ClearOverrides();
    Configuration::Reset();
}

TEST(PriceTest, CloneIsEqualAndDistinct) {
    const Price price(EntityType::bingo, 3);
    const Price clone = price.GetClone();
    EXPECT_EQ(clone, price);
    EXPECT_NE(&clone, &price);
    // A default price has a count of -1, which keeps it apart from a real count of 0.
    EXPECT_EQ(Price().entityCount, -1);
}

TEST(ConstantsTest, NamesThatDifferFromTheirPattern) {
    EXPECT_STREQ(Constants::ContextKeys::URL_ID, "Url");
    EXPECT_STREQ(Constants::PlayFabKeys::PUZZLES, "Puzzles12");
    EXPECT_STREQ(Constants::PlayFabKeys::PUZZLES_OLD, "Puzzles");
    const auto& labels = Constants::ContextKeys::AdditionalLabels();
    ASSERT_EQ(labels.size(), 17u);
    // The parentheses around the pair are needed: the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ(labels.front(), (std::pair<std::string, std::string>{"CoinsLabelId", "CoinsLabelText"}));
    EXPECT_EQ(labels[6],
              (std::pair<std::string, std::string>{"BadgeDiscountLabelId", "BadgeDiscountLabelText"}));
    EXPECT_EQ(labels.back(), (std::pair<std::string, std::string>{"Label10Id", "Label10Text"}));
}

}  // namespace
