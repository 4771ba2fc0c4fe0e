/*
 * Tests the room catalogue from its smallest parts upwards: pattern masks, the release of rooms,
 * lookups by name, scene and level, bundle addresses, and the reading of rooms from JSON and of
 * the flow from XML. Small builders supply rooms, settings and a flow with just a lobby, so that a
 * test states only the counts and levels it is about. A flow gets its rooms through SetGames,
 * which decides how many are out at once; AddGame then releases the rest one by one. Analytics
 * services are shared by the process, so the test that installs one removes it again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analytics/Analytic.h"
#include "core/config/GameFlow.h"
#include "core/config/GameFlowData.h"
#include "engine/Debug.h"
#include "tests/core/config/BuiltInTags.h"

namespace {

// Keeps the names of reported errors in order and drops events and exception objects, so a test
// can compare the whole list at once.
class RecordingService : public IBingoAnalytic {
public:
    std::string Name() const override { return "recording"; }
    void SendEvent(const std::string&, const AnalyticParameters*) override {}
    void SendError(const std::string& eventName, std::exception_ptr) override { errors.push_back(eventName); }
    std::vector<std::string> errors;
};

using Cells = std::vector<SpecialPattern::Cell>;

TEST(SpecialPatternTest, MaskAndCellsConvertBothWays) {
    struct Case {
        std::int32_t mask;
        Cells cells;
    };
    // Bit n stands for the cell {n % 5, n / 5}: bit 12 gives {2, 2}, bit 5 gives {0, 1} and bit 24
    // gives {4, 4}. Cells are expected in rising bit order.
    const Case cases[] = {
        {0b11111, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {1 << 12, {{2, 2}}},
        {(1 << 24) | 1, {{0, 0}, {4, 4}}},
        {(1 << 5) | (1 << 10) | (1 << 15), {{0, 1}, {0, 2}, {0, 3}}},
        {0, {}},
    };
    for (const auto& c : cases) {
        SpecialPattern fromMask;
        fromMask.SetMask(c.mask);
        EXPECT_EQ(fromMask.GetValue(), c.cells) << c.mask;

        // A fresh object, so the mask has to be computed from the cells and cannot be the one set
        // above.
        SpecialPattern fromCells;
        fromCells.SetValue(c.cells);
        EXPECT_EQ(fromCells.Mask(), c.mask) << c.mask;
    }
    // A new mask drops cells made from the old one.
    SpecialPattern pattern;
    // The size check between the two masks matters: it makes the pattern build its cells from mask
    // 1, which mask 3 (bits 0 and 1) must then replace.
    pattern.SetMask(1);
    ASSERT_EQ(pattern.GetValue().size(), 1u);
    pattern.SetMask(3);
    EXPECT_EQ(pattern.GetValue().size(), 2u);
}

TEST(SpecialPatternTest, BitsOutsideTheCardAreAFailureNotACell) {
    auto service = std::make_shared<RecordingService>();
    Analytic::SetServices({service});
    // Bit 25 alone, bit 26 beside real cells, the sign bit: none may yield a cell.
    const std::int32_t masks[] = {1 << 25, (1 << 26) | 0b11, INT32_MIN | 1, -1};
    // One bit outside the card spoils the whole mask: -1 also has all 25 valid bits set and still
    // gives no cells.
    for (std::int32_t mask : masks) {
        // A new capture for each mask, so the count of one error belongs to this mask alone.
        engine::LogCapture log;
        SpecialPattern pattern;
        pattern.SetMask(mask);
        EXPECT_TRUE(pattern.GetValue().empty()) << mask;
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"[UNGROUPED] Failed to create array from mask " +
                                                         std::to_string(mask)});
        // The empty answer is kept: asking again reports nothing new.
        EXPECT_TRUE(pattern.GetValue().empty());
        EXPECT_EQ(log.Errors().size(), 1u);
    }
    // Four masks were read twice each, yet four errors are reported: the second reading of a mask
    // does not reach analytics either.
    EXPECT_EQ(service->errors, std::vector<std::string>(4, "error_special_pattern_value_from_mask"));
    // The services are static, so without this call later tests would go on reporting to this
    // recorder.
    Analytic::ClearServices();
}

// Derives the scene id from its name: scene "Shared" gets the id "Shared_id". Without a scene name
// the room's Scene stays null, which several lookups below rely on.
std::shared_ptr<Game> Room(const std::string& name, const std::string& scene = "") {
    auto game = std::make_shared<Game>();
    game->Name = name;
    if (!scene.empty()) game->Scene = std::make_shared<Scene>(scene + "_id", scene);
    return game;
}

// Numbers names and scenes from 0, so the third room is "room2" with the scene "roomScene2".
GameList Rooms(int count, const std::string& prefix = "room") {
    GameList rooms;
    for (int i = 0; i < count; ++i)
        rooms.push_back(Room(prefix + std::to_string(i), prefix + "Scene" + std::to_string(i)));
    return rooms;
}

// Builds settings with one row per level. Index counts from 1 and the price is ten times the
// index, so a test can tell from the price which row was chosen: 30 means the third. The VIP rooms
// get the same rows.
std::shared_ptr<RoomsConfig> RoomsWithLevels(const std::vector<int>& levels) {
    Json rows = Json::array();
    for (std::size_t i = 0; i < levels.size(); ++i)
        rows.push_back(
            {{"Index", i + 1}, {"LevelRequiredToUnlockRoom", levels[i]}, {"CardPrice", 10 * (i + 1)}});
    // The start counts here do not decide what the tests release, since each of them passes its
    // own counts to SetGames.
    const Json tags = {
        {"rooms_config", rows}, {"vip_rooms_config", rows},   {"start_games_count", 1},
        {"new_game_time", 1},   {"start_games_count_vip", 1}, {"new_game_time_vip", 1},
        {"old_games_count", 0}, {"special_pattern_task", 1},  {"unlock_keys_config", Json::object()}};
    auto config = std::make_shared<RoomsConfig>();
    config->Initialize(*ProviderOf(tags));
    return config;
}

std::shared_ptr<GameFlow> EmptyFlow() {
    return std::make_shared<GameFlow>(
        std::vector<std::shared_ptr<Scene>>{}, GameList{},
        std::vector<Lobby>{{"Classic", std::make_shared<Scene>("lobby", "BingoLobby")}});
}

TEST(GameFlowTest, StoredCountsReleaseRooms) {
    struct Case {
        int count;
        std::size_t released;
        bool waiting;
    };
    // The stored count is held between 1 and the number of rooms: 0 and -4 release one room, 9
    // releases all five. Waiting is true as long as at least one room is still held back.
    const Case cases[] = {{0, 1, true}, {-4, 1, true}, {3, 3, true}, {5, 5, false}, {9, 5, false}};
    for (const auto& c : cases) {
        auto flow = EmptyFlow();
        int changed = 0;
        auto subscription = flow->Changed.Add([&] { ++changed; });
        // The VIP list is empty although its count is 7, so that count has to shrink to nothing
        // instead of running past the list.
        flow->SetGames(Rooms(5), c.count, {}, 7, {}, RoomsWithLevels({1, 2, 3, 4, 5}));
        EXPECT_EQ(flow->Games().size(), c.released) << c.count;
        EXPECT_EQ(flow->IsNeedToWaitGame(), c.waiting) << c.count;
        EXPECT_TRUE(flow->GamesVIP().empty());
        EXPECT_FALSE(flow->IsNeedToWaitGameVIP());
        // Setting both lists raises Changed once, not once for each list.
        EXPECT_EQ(changed, 1);
    }
}

TEST(GameFlowTest, AddGameReleasesTheNextRoomUntilAllAreOut) {
    auto flow = EmptyFlow();
    // Kept in a variable so that the released room can be compared by pointer with the one next in
    // line.
    const GameList all = Rooms(5);
    flow->SetGames(all, 2, Rooms(2, "vip"), 1, {}, RoomsWithLevels({1, 2, 3, 4, 5}));
    int changed = 0;
    // Subscribed after SetGames, so the counter sees only the calls to AddGame.
    auto subscription = flow->Changed.Add([&] { ++changed; });
    flow->AddGame();
    ASSERT_EQ(flow->Games().size(), 3u);
    EXPECT_EQ(flow->Games()[2], all[2]);
    EXPECT_EQ(changed, 1);
    flow->AddGame();
    flow->AddGame();
    EXPECT_FALSE(flow->IsNeedToWaitGame());
    // The fourth call finds no room left: it adds nothing and raises no event, which is why the
    // count below is 3 and not 4.
    flow->AddGame();
    EXPECT_EQ(flow->Games().size(), 5u);
    EXPECT_EQ(changed, 3);

    // VIP rooms have their own count: one of two is out, whatever happened to the classic rooms
    // above.
    EXPECT_TRUE(flow->IsNeedToWaitGameVIP());
    flow->AddGameVIP();
    EXPECT_EQ(flow->GamesVIP().size(), 2u);
    EXPECT_FALSE(flow->IsNeedToWaitGameVIP());
}

TEST(GameFlowTest, EmptyClassicListReleasesNothing) {
    auto flow = EmptyFlow();
    engine::LogCapture log;
    // The minimum of one released room does not apply when there is no room to release. The
    // settings do have a row, but without rooms it is not handed out.
    flow->SetGames({}, 0, {}, 0, {}, RoomsWithLevels({1}));
    EXPECT_TRUE(flow->Games().empty());
    EXPECT_FALSE(flow->IsNeedToWaitGame());
    EXPECT_EQ(flow->GetRoomConfigByLevel(10), nullptr);
    EXPECT_TRUE(log.ContainsError("The room catalogue has no classic rooms"));
}

TEST(GameFlowTest, LevelsOfReleasedRooms) {
    auto flow = EmptyFlow();
    flow->SetGames(Rooms(4), 4, {}, 0, {}, RoomsWithLevels({1, 1, 5, 5}));
    // Matches the level exactly: two rooms unlock at 5, and asking for 3 finds none, although two
    // rooms unlock below it.
    EXPECT_EQ(flow->GetGamesWithLevel(5).size(), 2u);
    EXPECT_EQ(flow->GetGamesWithLevel(3).size(), 0u);
    // Counts the rooms a player of that level may enter, so level 4 opens the two rooms that
    // unlock at 1 but not those at 5.
    EXPECT_EQ(flow->GetUnlockedGamesAmount(4), 2);
    // The index counts from 0, so 2 is the third room.
    EXPECT_EQ(flow->GetGameLevelByIndex(XPMode::Classic, 2), 5);

    // Rooms unlocking at 1, 1, 5: a level-1 player has the second room's settings.
    flow->SetGames(Rooms(3), 3, {}, 0, {}, RoomsWithLevels({1, 1, 5}));
    EXPECT_EQ(flow->GetRoomConfigByLevel(1)->CardPrice, 20);

    auto rising = EmptyFlow();
    rising->SetGames(Rooms(4), 4, {}, 0, {}, RoomsWithLevels({2, 2, 5, 5}));
    // Below every room's level the player plays with the first room's settings.
    const std::pair<int, int> byLevel[] = {{0, 10}, {1, 10}, {2, 20}, {4, 20}, {5, 40}, {99, 40}};
    for (auto [level, price] : byLevel) {
        auto room = rising->GetRoomConfigByLevel(level);
        ASSERT_TRUE(room) << level;
        EXPECT_EQ(room->CardPrice, price) << level;
    }
}

TEST(GameFlowTest, LookupsByNameAndScene) {
    auto lobbyScene = std::make_shared<Scene>("lobby", "BingoLobby");
    auto systemShared = std::make_shared<Scene>("wheel", "Shared");
    // The first room's scene shares the name "Shared" with a system scene, and the second room has
    // no scene at all, which the flow must accept.
    auto flow = std::make_shared<GameFlow>(
        std::vector<std::shared_ptr<Scene>>{systemShared, std::make_shared<Scene>("start", "Start")},
        GameList{Room("doc", "Shared"), Room("noScene")}, std::vector<Lobby>{{"Classic", lobbyScene}});
    // The first scene registered under a key wins: system scenes before rooms before lobbies.
    EXPECT_EQ(flow->GetScene("Shared"), systemShared);
    EXPECT_EQ(flow->GetScene("lobby"), lobbyScene);
    // The room's scene loses the contested name but is still registered under its own id.
    EXPECT_TRUE(flow->ContainsScene("Shared_id"));
    try {
        flow->GetScene("Nowhere");
        // Reached only when no exception was thrown.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Scene with id Nowhere was not found");
    }

    auto exotic = std::make_shared<ExoticGame>();
    exotic->Name = "twin";
    exotic->Scene = std::make_shared<Scene>("x", "ExoticScene");
    GameList classic = Rooms(2);
    classic.push_back(Room("twin", "ClassicTwin"));
    flow->SetGames(classic, 3, {}, 0, {exotic}, RoomsWithLevels({1, 1, 1}));
    // The name exists in both lists, and the classic room is found before the exotic one.
    EXPECT_EQ(flow->GetGameByName("twin"), classic[2]);
    EXPECT_EQ(flow->GetGameByScene("ExoticScene"), exotic);
    EXPECT_EQ(flow->GetGameByName("missing"), nullptr);
    EXPECT_TRUE(flow->IsExoticGame(exotic));
    // Membership decides, not the type: an ExoticGame that was never passed to SetGames does not
    // count.
    EXPECT_FALSE(flow->IsExoticGame(std::make_shared<ExoticGame>()));
    EXPECT_FALSE(flow->IsExoticGame(nullptr));
    EXPECT_TRUE(flow->HasExoticGames());

    auto roomConfig = std::make_shared<BingoRoomConfig>();
    roomConfig->LevelRequiredToUnlockRoom = 9;
    // Passes the settings on to the exotic room already held, whose level then becomes 9. A room
    // without settings reports level 1.
    flow->SetExoticRoomConfig(roomConfig);
    EXPECT_EQ(exotic->Level(), 9);
    EXPECT_EQ(Room("bare")->Level(), 1);
}

TEST(GameTest, ServerPrefixAndBundles) {
    AssetBundleObject bundle("a");
    bundle.SetServer("S/");
    // A second server must not be put in front of the first, so preparing a bundle twice leaves
    // "S/a".
    bundle.SetServer("T/");
    EXPECT_EQ(bundle.Url, "S/a");
    EXPECT_EQ(bundle.GetFileName(), "a");
    AssetBundleObject empty;
    empty.SetServer("S/");
    // Without an address there is nothing to prefix; a bare "S/" would look like a bundle to load.
    EXPECT_EQ(empty.Url, "");

    ExoticGame game;
    game.Scene = std::make_shared<Scene>("id", "Room");
    game.Scene->Url = "scene";
    game.Puzzle = AssetBundleObject("shared");
    game.Logo = AssetBundleObject("shared");
    game.Portal = AssetBundleObject("portal");
    game.Portal4 = AssetBundleObject("portal4");
    // Prefixes the bundles the room holds at this moment, its scene and portals included.
    game.SetServer("S/");
    EXPECT_EQ(game.Portal->Url, "S/portal");
    EXPECT_EQ(game.Portal4->Url, "S/portal4");
    // The portals belong to the lobby; a shared address is listed once.
    EXPECT_EQ(game.GetAllAssetBundles(), (std::vector<std::string>{"S/shared", "S/scene"}));
    // Assigned after SetServer, so this address has no prefix, and it is listed after the scene.
    game.Splash = AssetBundleObject("splash");
    EXPECT_EQ(game.GetAllAssetBundles(), (std::vector<std::string>{"S/shared", "S/scene", "splash"}));
}

TEST(GameTest, RoomRecordsKeepDefaultsAndDropBadValues) {
    const Json tags = {
        {"rooms",
         {{{"Name", "A"}, {"PortalColor", "#12ab3c"}, {"SpecialPattern", {{"Name", "Row"}, {"Mask", 31}}}},
          {{"Name", "B"}, {"PortalColor", "not a colour"}}}},
        {"exotic",
         {{{"Name", "E"},
           {"PortalSize", 4},
           {"BotsPowerups", {{"WildCell", 1}, {"3", 2}, {"Sparkle", 9}, {"42", 9}}}}}},
        {"broken", {{{"Name", "C"}, {"PortalSize", 300}}}},
        {"holes", Json::array({Json::object({{"Name", "D"}}), nullptr})},
    };
    auto provider = ProviderOf(tags);
    // Opened before any record is read, because bad values are reported during reading.
    engine::LogCapture log;
    auto rooms = provider->GetRequiredObjectByTag<GameList>("rooms");
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms[0]->PortalColor, "#12ab3c");
    // Mask 31 sets the five lowest bits, so the pattern has five cells.
    EXPECT_EQ(rooms[0]->SpecialPattern->GetValue().size(), 5u);
    EXPECT_EQ(rooms[0]->Scene, nullptr);
    // A colour that is not one falls back to the template's colour, with an error in the log.
    EXPECT_EQ(rooms[1]->PortalColor, "");
    EXPECT_FALSE(rooms[1]->GetPortalColor());
    EXPECT_TRUE(log.ContainsError("Room B has an invalid portal colour"));

    auto exotic = provider->GetRequiredObjectByTag<ExoticGameList>("exotic");
    ASSERT_EQ(exotic.size(), 1u);
    const auto& powerups = exotic[0]->BotsPowerups;
    // The record's values are laid over a default set of seven. "WildCell" is matched by name and
    // "3" by number, ChestCell keeps its default of 6, and the two unknown keys are logged and
    // dropped without adding entries.
    EXPECT_EQ(powerups.size(), 7u);
    EXPECT_EQ(powerups.at(PowerUpType::WildCell), 1);
    EXPECT_EQ(powerups.at(PowerUpType::DoubleXp), 2);
    EXPECT_EQ(powerups.at(PowerUpType::ChestCell), 6);
    EXPECT_TRUE(log.ContainsError("Room E gives its bots an unknown power-up Sparkle"));
    EXPECT_TRUE(log.ContainsError("Room E gives its bots an unknown power-up 42"));

    // Unlike a bad colour or power-up, a PortalSize of 300 fails the whole list, and so does a
    // null among the rooms.
    EXPECT_THROW(provider->GetRequiredObjectByTag<ExoticGameList>("broken"), JsonException);
    EXPECT_THROW(provider->GetRequiredObjectByTag<GameList>("holes"), JsonException);

    // A record written and read back is the same room.
    Json written = JsonIO::Write(exotic[0]);
    auto again = JSONDataSerializer::FromJson<std::shared_ptr<ExoticGame>>(written.dump());
    EXPECT_EQ(again->BotsPowerups, powerups);
    EXPECT_EQ(again->PortalSize, 4);
}

TEST(GameFlowDataTest, DocumentBuildsTheSceneMap) {
    // Holds a game without a scene and an element the reader does not know; neither may stop the
    // reading.
    const char* xml = R"(<?xml version="1.0"?>
<GameFlowData assetBundles="bundles">
  <Game name="Meadow"><Scene ID="meadow" name="MeadowScene"/></Game>
  <Game name="Bare"/>
  <Unknown/>
  <Lobby name="Classic"><Scene ID="lobby" name="BingoLobby"/></Lobby>
  <Scene ID="start" name="Start"/>
</GameFlowData>)";
    const GameFlowData data = GameFlowData::Read(xml);
    EXPECT_EQ(data.AssetBundles, "bundles");
    ASSERT_EQ(data.Games.size(), 2u);
    EXPECT_FALSE(data.Games[1].Scene);
    auto flow = data.ToGlobalGameFlow();
    // Each scene can be reached by its ID as well as by its name, whether it came from a game, a
    // lobby or the document itself.
    for (const char* key : {"meadow", "MeadowScene", "lobby", "BingoLobby", "start", "Start"})
        EXPECT_TRUE(flow->ContainsScene(key)) << key;
    EXPECT_EQ(flow->Lobbies().at(0).Name, "Classic");
    EXPECT_EQ(flow->SystemScenes().size(), 1u);
    // Rooms from the document are released at once, without a call to SetGames.
    EXPECT_EQ(flow->Games().size(), 2u);

    // In order: elements left open, a wrong root element, a scene without an ID, and a lobby
    // without a scene.
    const char* broken[] = {
        "<GameFlowData><Lobby name='x'><Scene ID='a' name='b'>",
        "<Other/>",
        "<GameFlowData><Lobby name='x'><Scene name='b'/></Lobby></GameFlowData>",
        "<GameFlowData><Lobby name='x'/></GameFlowData>",
    };
    for (const char* text : broken) EXPECT_THROW(GameFlowData::Read(text), std::runtime_error) << text;
    // Well-formed, but with neither a game nor a lobby: at the latest the step that builds the
    // flow must refuse it.
    EXPECT_THROW(
        GameFlowData::Read("<GameFlowData><Scene ID='a' name='b'/></GameFlowData>").ToGlobalGameFlow(),
        std::runtime_error);
}

}  // namespace
