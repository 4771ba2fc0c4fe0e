/*
 * Checks that the shipped resources agree with each other and with the code that reads them: the
 * settings record, the text table, the tag configuration and the rooms. Data goes through the
 * game's own readers, from resource text to JSON, then to a provider and BingoConfig, and for
 * rooms on into the game flow. The settings record supplies the bundle identifier that completes
 * the room list tags, so it has to be right before the catalogue can be read. Some expectations
 * pin exact values and sizes, and a deliberate change to the data must be made here too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "core/config/BingoConfig.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlowData.h"
#include "core/config/Localisation.h"
#include "core/startup/BingoTagConfigChecker.h"
#include "engine/Debug.h"
#include "tests/core/config/BuiltInTags.h"

namespace {

// The data shipped with the game: the settings record, the texts, the tag configuration and the
// room catalogue, read the way the game reads them.
class BuiltInDataTest : public ::testing::Test {
protected:
    // Both classes keep what they have read in shared state. Resetting before and after each test
    // makes the test read the resources itself and leaves nothing behind for the next one.
    void SetUp() override {
        Configuration::Reset();
        Localisation::Reset();
    }
    void TearDown() override {
        Configuration::Reset();
        Localisation::Reset();
    }
};

TEST_F(BuiltInDataTest, SettingsRecord) {
    // The capture opens before the first Instance() call, because that call reads the record and
    // logs if it cannot.
    engine::LogCapture log;
    const Configuration& configuration = Configuration::Instance();
    EXPECT_EQ(configuration.bundleIdentifier, "com.tarnvell.gloamfestbingo");
    EXPECT_EQ(configuration.androidBundleIdentifier, "com.tarnvell.gloamfestbingo");
    EXPECT_EQ(configuration.vipClubName, "Moonfern Harbor Club");
    EXPECT_FALSE(configuration.applicationNameForDialogs.empty());
    EXPECT_FALSE(configuration.configFileName.empty());
    EXPECT_TRUE(configuration.GameFlowText().has_value());
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(BuiltInDataTest, EveryTextKeyHasItsText) {
    const char* keys[] = {
        Localisation::LetsPlayAlert_sncgTitle,        Localisation::LetsPlayAlert_timerTemplate_seconds,
        Localisation::ConfirmGameExit_Title,          Localisation::ConfirmLobbyExit_Description,
        Localisation::SupportAlert_contactUsBtnTitle, Localisation::BingoGame_BingoCard_UnlockTimer,
        Localisation::BingoRoulet_collectBtnTitle,    Localisation::PortalInfoAlert_LockedGroup_Title,
    };
    // GetString answers an empty string for an unknown key, so a non-empty answer shows that the
    // key is in the table.
    for (const char* key : keys) EXPECT_NE(Localisation::GetString(key), "") << key;
    const auto table = Localisation::Parse(*engine::TextResources::Load(Localisation::RESOURCE_PATH));
    // Pins the size of the table: adding or removing a text means changing this number.
    EXPECT_EQ(table.size(), 36u);
    for (const auto& [key, value] : table) EXPECT_FALSE(value.empty()) << key;
    // The table is parsed line by line, so a line break inside a text is written as a backslash
    // and an n. Finding a real newline here shows that it was converted.
    EXPECT_NE(Localisation::GetString(Localisation::RateUsAlert_connectWithUsDescription).find('\n'),
              std::string::npos);
}

TEST_F(BuiltInDataTest, TagConfigurationPassesTheGamesOwnCheck) {
    const std::string text = *engine::TextResources::Load("Configuration/TagConfig");
    engine::LogCapture log;
    BingoTagConfigChecker checker;
    Json object;
    std::string error;
    EXPECT_TRUE(checker.CheckTagConfig(text, object, error)) << error;
    EXPECT_EQ(error, "");

    BingoConfig config;
    config.Initialize(*ProviderOf(Json::parse(text)));
    // The message after << is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();

    // Level tables reach level 50 on both tracks.
    for (XPMode mode : {XPMode::Classic, XPMode::VIP}) {
        // Compares the level stored in the returned row, so a table that ended early and answered
        // with another row would fail.
        EXPECT_EQ(config.LevelsConfig()->GetConfigForLevel(mode, 50).Level, 50);
        EXPECT_GT(config.LevelsConfig()->GetAbsoluteXpCount(mode, 50), 0);
    }
    EXPECT_EQ(config.BingoGameConfig()->GetTimeBetweenCalls(5), 2.0f);
    EXPECT_GT(config.PlayerConfig()->InitBingos(), 0);
    EXPECT_FALSE(config.ShopConfig()->Shop.coins.empty());
    EXPECT_FALSE(config.DaubersConfig()->Daubers.empty());
}

TEST_F(BuiltInDataTest, RoomCatalogue) {
    const Configuration& configuration = Configuration::Instance();
    // The flow is built in two stages. The fixed scenes come from the game-flow document and are
    // checked at once; the rooms join later through SetGames.
    auto flow = GameFlowData::Read(*configuration.GameFlowText()).ToGlobalGameFlow();
    for (const char* scene :
         {"Start", Scene::Lobby, Scene::LobbyVIP, Scene::BonusWheel, Scene::KittyGiftShop, Scene::Ad})
        EXPECT_TRUE(flow->ContainsScene(scene)) << scene;

    const Json tags = BuiltInTags();
    auto provider = ProviderOf(tags);
    BingoConfig config;
    config.Initialize(*provider);
    const std::string server = provider->GetObjectByTag<std::string>("games_server");
    // The classic and VIP lists are stored per application, under a tag ending in the bundle
    // identifier, while the exotic list has one fixed tag.
    auto classic = provider->GetRequiredObjectByTag<GameList>("games_" + configuration.bundleIdentifier);
    auto vip = provider->GetRequiredObjectByTag<GameList>("vip_games_" + configuration.bundleIdentifier);
    auto exotic = provider->GetRequiredObjectByTag<ExoticGameList>("games_exotic_bingo");
    // The server is set on the classic rooms before they enter the flow; the loop below relies on
    // it when it expects each scene address to begin with it.
    for (const auto& room : classic) room->SetServer(server);
    flow->SetGames(classic, static_cast<int>(classic.size()), vip, static_cast<int>(vip.size()), exotic,
                   config.RoomsConfig());

    ASSERT_EQ(flow->Games().size(), 8u);
    EXPECT_EQ(flow->GamesVIP().size(), 2u);
    EXPECT_GE(exotic.size(), 3u);
    std::set<std::string> names;
    int previousLevel = 0;
    for (const auto& room : flow->Games()) {
        // insert() reports false in `second` for a name already in the set, so a duplicate room
        // name fails here.
        EXPECT_TRUE(names.insert(room->Name).second) << room->Name;
        // Rooms must be listed by rising unlock level, equal levels allowed. Starting from 0 lets
        // the first room pass, and the checks after the loop fix the ends at 1 and 20.
        EXPECT_GE(room->Level(), previousLevel) << room->Name;
        EXPECT_LE(room->Level(), 20);
        previousLevel = room->Level();
        // Every room can be entered by its scene and has its art and pattern.
        ASSERT_TRUE(room->Scene);
        EXPECT_EQ(flow->GetScene(room->Scene->Name), flow->GetScene(room->Scene->Id));
        // rfind with position 0 can match only at the very start, which makes this a "begins with"
        // test.
        EXPECT_EQ(room->Scene->Url.rfind(server, 0), 0u);
        EXPECT_EQ(room->GetAllAssetBundles().size(), 4u);
        // Asserts rather than expects, so a missing pattern ends the test before the next line
        // dereferences it.
        ASSERT_TRUE(room->SpecialPattern);
        EXPECT_FALSE(room->SpecialPattern->GetValue().empty());
        EXPECT_TRUE(room->GetPortalColor());
    }
    EXPECT_EQ(flow->Games().front()->Level(), 1);
    EXPECT_EQ(flow->Games().back()->Level(), 20);
    for (const auto& room : exotic) EXPECT_TRUE(flow->ContainsScene(room->Scene->Name)) << room->Name;
    for (const auto& room : vip) EXPECT_TRUE(flow->ContainsScene(room->Scene->Name)) << room->Name;

    // Every daily task tied to a room names a scene of the catalogue.
    for (const auto& task : config.TasksConfig()->StandardTemplates()) {
        // Only a task of the Specific kind is held to a scene in the catalogue; for other kinds
        // the scene is not checked.
        if (task.SceneType == SceneType::Specific) {
            EXPECT_TRUE(flow->ContainsScene(task.Scene)) << task.Name;
        }
    }
    // Every game event belongs to a room.
    for (const auto& event : config.EventsConfig()->Events)
        EXPECT_TRUE(flow->GetGameByName(event.GameName)) << event.Name;
}

}  // namespace
