/*
 * Checks that selecting a product switches settings, texts and resource overlay together, and that
 * the data shipped for each product fits the game. The first tests look products up and select
 * them directly; the parameterised suite then runs the same three checks for each entry of the
 * list at the bottom. The selection is process-wide, so tests change it through a ProductScope,
 * which must be alive before any settings, tags or bundles are read. When a scope ends, the
 * product selected before it is back in force.
 */
#include "core/config/Product.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/config/BingoConfig.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlowData.h"
#include "core/config/Localisation.h"
#include "core/startup/BingoTagConfigChecker.h"
#include "engine/Debug.h"
#include "engine/storage/TextResources.h"
#include "support/ProductScope.h"
#include "tests/core/config/BuiltInTags.h"

namespace {

TEST(ProductTest, AProductIsFoundByItsBundleIdOrItsShortName) {
    struct Case {
        const char* name;
        const char* bundleIdentifier;  // nullptr: unknown
    };
    // The lookup is an exact match on either key: a capital letter, a trailing blank or an empty
    // name finds nothing.
    const Case cases[] = {
        {"com.tarnvell.gloamfestbingo", Product::CLASSIC_ID},
        {"classic", Product::CLASSIC_ID},
        {"com.tarnvell.verdanebingo", Product::VERDANE_ID},
        {"verdane", Product::VERDANE_ID},
        {"Verdane", nullptr},
        {"com.tarnvell.verdanebingo ", nullptr},
        {"", nullptr},
        {"com.example.other", nullptr},
    };
    for (const Case& c : cases) {
        const ProductInfo* product = Product::Find(c.name);
        if (!c.bundleIdentifier) {
            EXPECT_EQ(product, nullptr) << c.name;
            continue;
        }
        // Stops the test on null, because the following check dereferences the product.
        ASSERT_NE(product, nullptr) << c.name;
        EXPECT_EQ(product->bundleIdentifier, c.bundleIdentifier);
    }
    EXPECT_EQ(Product::Current().bundleIdentifier, Product::CLASSIC_ID) << "the classic product is the default";
    EXPECT_EQ(Product::Classic().resourceOverlay, "") << "the classic product reads the base resources only";
    EXPECT_EQ(Product::Verdane().skin, Skin::Verdane);
}

TEST(ProductTest, AnUnknownProductChangesNothing) {
    // Starts from Verdane on purpose: from the classic product, a failed Select that fell back to
    // the default would look like no change.
    testsupport::ProductScope scope(Product::Verdane());
    EXPECT_FALSE(Product::Select("com.example.other"));
    EXPECT_EQ(Product::Current().bundleIdentifier, Product::VERDANE_ID);
    EXPECT_EQ(engine::TextResources::Overlay(), Product::Verdane().resourceOverlay);
}

// Selecting a product replaces the settings read before, in both directions: the settings record is
// cached, and a cache of the other product's would run the wrong rooms and tags.
TEST(ProductTest, TheSettingsAreThoseOfTheProductSelectedLast) {
    // Drops whatever an earlier test left cached, so the next read really happens under the
    // classic product and fills the cache that the scope below must replace.
    Configuration::Reset();
    EXPECT_EQ(Configuration::Instance().bundleIdentifier, Product::CLASSIC_ID);
    {
        testsupport::ProductScope scope(Product::Verdane());
        EXPECT_EQ(Configuration::Instance().bundleIdentifier, Product::VERDANE_ID);
        EXPECT_EQ(Configuration::Instance().applicationNameForDialogs, "Verdane Bingo");
        // The texts that name the game name this one.
        EXPECT_EQ(Localisation::GetString("RateUsAlert_doYouLikeQuestionDescription"), "Do you like playing Verdane Bingo?");
    }
    // There is no Reset here: the end of the scope alone has to discard the Verdane record.
    EXPECT_EQ(Configuration::Instance().bundleIdentifier, Product::CLASSIC_ID);
    EXPECT_EQ(Configuration::Instance().applicationNameForDialogs, "Gloamfest Bingo");
    EXPECT_EQ(Localisation::GetString("RateUsAlert_doYouLikeQuestionDescription"), "Do you like playing Gloamfest Bingo?");
}

// What each product ships, read the way the game reads it.
struct ShippedProduct {
    // Holds the accessor and not the record, so gtest can copy the parameter without copying a
    // ProductInfo.
    const ProductInfo& (*product)();
    const char* roundScreen;
    // At least this many rooms are open to a new player (the second skin pages four at a time).
    std::size_t openAtStart;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ShippedProduct. Failure messages then show the bundle id instead of raw bytes.
void PrintTo(const ShippedProduct& shipped, std::ostream* out) {
    *out << shipped.product().bundleIdentifier;
}

class ProductDataTest : public ::testing::TestWithParam<ShippedProduct> {
protected:
    // The scope opens before the test body and closes with the fixture, so everything a body reads
    // belongs to the product under test.
    ProductDataTest() : scope(GetParam().product()) {}
    const ProductInfo& product() const { return GetParam().product(); }
    testsupport::ProductScope scope;
};

TEST_P(ProductDataTest, TheSettingsNameTheProductAndEveryShippedBundleExists) {
    // Opened before the settings are fetched, so that errors logged while reading them are caught
    // too.
    engine::LogCapture log;
    const Configuration& configuration = Configuration::Instance();
    EXPECT_EQ(configuration.bundleIdentifier, product().bundleIdentifier);
    EXPECT_EQ(configuration.androidBundleIdentifier, product().bundleIdentifier);
    EXPECT_EQ(configuration.iosBundleIdentifier, product().bundleIdentifier);
    EXPECT_FALSE(configuration.applicationNameForDialogs.empty());
    EXPECT_TRUE(configuration.GameFlowText().has_value());
    // An empty list would let the loop below pass without checking a single bundle.
    ASSERT_FALSE(configuration.localAssetBundles.empty());
    const std::filesystem::path bundles = engine::TextResources::Root() / "Bundles";
    for (const std::string& url : configuration.localAssetBundles) {
        // Has to be fatal: for a name shorter than the suffix, the subtraction below would wrap
        // round.
        ASSERT_TRUE(url.ends_with(".bundle")) << url;
        // Seven is the length of ".bundle", so "lobby.bundle" is looked for as the directory
        // "lobby".
        EXPECT_TRUE(std::filesystem::is_directory(bundles / url.substr(0, url.size() - 7))) << url;
    }
    // The message is evaluated only when the expectation fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

TEST_P(ProductDataTest, TheTagsPassTheGamesCheckAndEveryTagOfTheBundleIdIsTheProductsOwn) {
    // The raw text is kept beside the parsed tags because the last loop searches it for foreign
    // ids.
    const std::string text = *engine::TextResources::Load("Configuration/TagConfig");
    engine::LogCapture log;
    BingoTagConfigChecker checker;
    Json object;
    std::string error;
    EXPECT_TRUE(checker.CheckTagConfig(text, object, error)) << error;
    BingoConfig config;
    config.Initialize(*ProviderOf(Json::parse(text)));
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();

    // Every tag the classic product names by its bundle id exists under this product's id.
    const Json tags = Json::parse(text);
    const std::string classicId = Product::CLASSIC_ID;
    Json classicTags;
    {
        // A nested scope reads the classic tags and ends with the block, so product() and the
        // selection agree again below.
        testsupport::ProductScope classic(Product::Classic());
        classicTags = BuiltInTags();
    }
    int named = 0;
    for (const auto& [key, value] : classicTags.items()) {
        if (!key.ends_with(classicId)) continue;
        ++named;
        // Swaps the id at the end of the key: "games_com.tarnvell.gloamfestbingo" becomes
        // "games_com.tarnvell.verdanebingo". For the classic product the key stays as it is.
        const std::string own = key.substr(0, key.size() - classicId.size()) + product().bundleIdentifier;
        EXPECT_TRUE(tags.contains(own)) << own;
    }
    // Keeps the loop from passing just because no tag carried the classic id.
    EXPECT_GE(named, 5) << "mail, store pages, rooms and VIP rooms";
    for (const auto& other : Product::All()) {
        if (other.bundleIdentifier == product().bundleIdentifier) continue;
        // Searching the whole text also catches a foreign id inside a value, not only in a key.
        EXPECT_EQ(text.find(other.bundleIdentifier), std::string::npos) << other.bundleIdentifier;
    }
}

TEST_P(ProductDataTest, EveryRoomPlaysOnTheSkinsRoundScreenAndANewPlayerFindsEnoughOpenRooms) {
    const Json tags = BuiltInTags();
    auto provider = ProviderOf(tags);
    BingoConfig config;
    config.Initialize(*provider);
    const std::string id = product().bundleIdentifier;
    auto classic = provider->GetRequiredObjectByTag<GameList>("games_" + id);
    auto vip = provider->GetRequiredObjectByTag<GameList>("vip_games_" + id);
    auto flow = GameFlowData::Read(*Configuration::Instance().GameFlowText()).ToGlobalGameFlow();
    const int released = provider->GetObjectByTag<std::int32_t>("start_games_count");
    // Classic rooms are released by the shipped start count, while the VIP count is the full list;
    // no exotic rooms are passed.
    flow->SetGames(classic, released, vip, static_cast<int>(vip.size()), {}, config.RoomsConfig());
    EXPECT_GE(static_cast<std::size_t>(flow->GetUnlockedGamesAmount(1)), GetParam().openAtStart);

    std::vector<std::shared_ptr<Game>> rooms(classic.begin(), classic.end());
    rooms.insert(rooms.end(), vip.begin(), vip.end());
    for (const auto& room : rooms) {
        ASSERT_TRUE(room && room->Scene);
        // The scene bundle places the room template, whose round controller names the round screen.
        std::string url = room->Scene->Url;
        url = url.substr(0, url.size() - std::string(".bundle").size());
        // A scene with the address "meadow.bundle" and the name "Meadow" is read from
        // "Bundles/meadow/Meadow.scene".
        auto scene = engine::TextResources::Load("Bundles/" + url + "/" + room->Scene->Name + ".scene");
        ASSERT_TRUE(scene) << url;
        const Json sceneTree = Json::parse(*scene);
        std::string roomTemplate;
        for (const Json& child : sceneTree.at("children"))
            if (child.value("name", "") == "Room") roomTemplate = child.value("template", "");
        auto roomText = engine::TextResources::Load(roomTemplate);
        ASSERT_TRUE(roomText) << room->Name << ": " << roomTemplate;
        const Json roomTree = Json::parse(*roomText);
        // Stays empty when no component has a gameUIPath, so such a room fails the comparison
        // instead of being skipped.
        std::string screen;
        for (const Json& component : roomTree.at("components"))
            if (component.contains("gameUIPath")) screen = component["gameUIPath"];
        EXPECT_EQ(screen, GetParam().roundScreen) << room->Name;
    }
}

// The alias becomes part of the test name, so it must be unique in the list and hold only
// characters gtest accepts there.
INSTANTIATE_TEST_SUITE_P(Shipped, ProductDataTest,
                         ::testing::Values(ShippedProduct{&Product::Classic, "Screens/GameUI", 2},
                                           ShippedProduct{&Product::Verdane, "Screens/GameUIVerdane", 5}),
                         [](const auto& info) { return info.param.product().alias; });

}  // namespace
