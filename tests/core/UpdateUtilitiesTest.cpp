/*
 * Checks how version texts are parsed and ordered, and how the stored version decides whether this
 * start follows an update. The second group overrides the configuration text so that the current
 * version is 1.10, then changes the stored "previous_version" and asks again. The configuration is
 * reset around each test so that the override takes effect and does not leak out.
 */
#include <gtest/gtest.h>

#include "core/config/Configuration.h"
#include "core/Persistence.h"
#include "core/UpdateUtilities.h"
#include "engine/Debug.h"
#include "engine/runtime/FormatException.h"
#include "engine/storage/TextResources.h"
#include "support/WorldFixture.h"

TEST(AppVersionTest, ParsesAndComparesDottedNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int order;  // sign of a <=> b
    };
    // Parts compare as numbers, so 1.9 comes before 1.10. A part left out ranks below a written 0,
    // so 1.2 comes before 1.2.0. Spaces around a part are ignored.
    for (Case c : {Case{"1.2", "1.2.0", -1}, Case{"1.9", "1.10", -1}, Case{"1.2.3.4", "1.2.3.4", 0},
                   Case{"2.0", "1.99.99.99", 1}, Case{" 1 . 2 ", "1.2", 0}, Case{"1.0.0", "1.0", 1}}) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        auto order = AppVersion::Parse(c.a) <=> AppVersion::Parse(c.b);
        EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, c.order);
    }
    EXPECT_EQ(AppVersion::Parse("1.2.3").ToString(), "1.2.3");
    // An absent part reads as -1, which is why it sorts below 0.
    EXPECT_EQ(AppVersion::Parse("1.2").Build(), -1);

    // The kind of failure tells the cause: too few or too many parts give invalid_argument, a part
    // that is empty or not a number gives FormatException, and a negative or too large number
    // gives out_of_range.
    EXPECT_THROW(AppVersion::Parse("1"), std::invalid_argument);
    EXPECT_THROW(AppVersion::Parse("1.2.3.4.5"), std::invalid_argument);
    EXPECT_THROW(AppVersion::Parse(""), std::invalid_argument);
    EXPECT_THROW(AppVersion::Parse("1.x"), engine::FormatException);
    EXPECT_THROW(AppVersion::Parse("1..2"), engine::FormatException);
    EXPECT_THROW(AppVersion::Parse("1.-2"), std::out_of_range);
    EXPECT_THROW(AppVersion::Parse("1.99999999999"), std::out_of_range);
}

class UpdateUtilitiesTest : public WorldTest {
protected:
    void SetUp() override {
        world.Preferences();  // a fresh store for this test
        engine::TextResources::SetOverride("Configuration/Configuration",
                                           R"({"applicationVersion": "1.10"})");
        Configuration::Reset();
    }
    void TearDown() override {
        engine::TextResources::ClearOverrides();
        Configuration::Reset();
    }
};

TEST_F(UpdateUtilitiesTest, ComparesTheStoredVersionWithTheCurrentOne) {
    EXPECT_FALSE(UpdateUtilities::IsUpdate());  // nothing stored: the default is the current version
    PersistenceManager::SetString("previous_version", "1.9");
    EXPECT_TRUE(UpdateUtilities::IsUpdate());
    // A stored version newer than 1.10 is a step back, not an update.
    PersistenceManager::SetString("previous_version", "1.11");
    EXPECT_FALSE(UpdateUtilities::IsUpdate());
    UpdateUtilities::SaveVersion();
    EXPECT_EQ(PersistenceManager::GetString("previous_version"), "1.10");
    EXPECT_FALSE(UpdateUtilities::IsUpdate());

    engine::LogCapture log;
    PersistenceManager::SetString("previous_version", "garbage");
    // A stored text that cannot be parsed is logged and answered with false; the exception does
    // not reach the caller.
    EXPECT_FALSE(UpdateUtilities::IsUpdate());
    EXPECT_FALSE(log.Errors().empty());
}
