/*
 * Checks the lobby's rules at two depths. The first three tests call static functions for room
 * progress, the coming-soon timer and the order of exotic games, with no world running. The
 * fixture below them launches the application, waits for a loaded lobby and keeps its Player,
 * which the referrer test credits and then reads back.
 */
#include <gtest/gtest.h>

#include "app/StartUpFixture.h"
#include "core/Persistence.h"
#include "core/config/Configuration.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "lobby/ExoticBingoButton.h"
#include "lobby/LobbyController.h"
#include "lobby/LobbyPopups.h"
#include "lobby/Portals.h"
#include "player/Player.h"
#include "social/InstallReferrerApplier.h"

namespace {

// Progress is (current - required) / (next - required), held between 0 and 1: level 4 on the way
// from 3 to 7 gives 1/4, level 6 gives 3/4. Equal required and next leave no span to divide by.
TEST(RoomProgress, RunsFromTheRoomTowardsTheNextOne) {
    struct Case {
        int current, required, next;
        float value;
    };
    for (const Case& c : {Case{2, 3, 7, 0}, Case{3, 3, 7, 0}, Case{4, 3, 7, 0.25f}, Case{6, 3, 7, 0.75f},
                          Case{7, 3, 7, 1}, Case{9, 3, 7, 1},
                          // the last room: full once its level is reached, empty below it
                          Case{5, 5, 5, 1}, Case{4, 5, 5, 0}})
        EXPECT_FLOAT_EQ(SimplePortal::RoomProgress(c.current, c.required, c.next), c.value)
            << c.current << " " << c.required << " " << c.next;
}

TEST(ComingSoonTimer, DaysHoursMinutesSeconds) {
    EXPECT_EQ(ComingSoonTimer::Format(86400 + 3600 + 60 + 1), "01:01:01:01");
    EXPECT_EQ(ComingSoonTimer::Format(86400 + 2 * 3600 + 3 * 60 + 4), "01:02:03:04");
    EXPECT_EQ(ComingSoonTimer::Format(59), "00:00:00:59");
    EXPECT_EQ(ComingSoonTimer::Format(0), "");
    EXPECT_EQ(ComingSoonTimer::Format(-5), "");
}

// Equal weights keep their list order, so b stays ahead of c at 9 each; naming d as last played
// puts it first despite its weight of 1.
TEST(ExoticGamesOrder, LastPlayedFirstThenHeaviestWithEarlierFirstAmongEquals) {
    ExoticGameList games;
    for (auto [name, weight] : std::vector<std::pair<std::string, int>>{{"a", 5}, {"b", 9}, {"c", 9}, {"d", 1}}) {
        auto game = std::make_shared<ExoticGame>();
        game->Name = name;
        game->Weight = weight;
        games.push_back(game);
    }
    auto names = [](const std::vector<std::shared_ptr<ExoticGame>>& ordered) {
        std::string s;
        for (auto& g : ordered) s += g->Name;
        return s;
    };
    EXPECT_EQ(names(ExoticBingo::ExoticBingoButtonBase::OrderGames(games, std::nullopt)), "bcad");
    EXPECT_EQ(names(ExoticBingo::ExoticBingoButtonBase::OrderGames(games, std::string("d"))), "dbca");
}

class LobbyRulesTest : public StartUpTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(LaunchPastTheStartScene());
        // A new player's free spin opens the bonus wheel first; the lobby follows it.
        if (!LobbyController::Instance()) ScenesManager::Instance()->LoadLobby(Scene::Lobby, false);
        ASSERT_TRUE(Until([] { return !ScenesManager::Instance()->IsLoading() && LobbyController::Instance(); }));
        player = Player::Instance();
    }
    Player* player = nullptr;
};

TEST_F(LobbyRulesTest, AReferrerPaysOnceIgnoresNegativesAndRefusesAnUnsafeAppId) {
    std::int64_t coins = player->Coins();
    InstallReferrerParams params;
    params.AppId = "com.sister.bingo";
    // Coins acts as a balance to reach, and CoinsReward is added on top: a player holding c ends
    // with c + 1000 + 500, not 2c + 1500.
    params.Coins = coins + 1000;
    params.CoinsReward = 500;
    params.BingoChips = -50;
    params.WildCellPowerups = -3;
    ASSERT_TRUE(InstallReferrerApplier(player).Apply(params));
    EXPECT_EQ(player->Coins(), coins + 1500);
    EXPECT_EQ(player->PersonalData().InstallSource(), std::optional<std::string>("com.sister.bingo"));
    EXPECT_TRUE(Sent("install_from_com.sister.bingo"));
    // The same installation never pays twice.
    EXPECT_FALSE(InstallReferrerApplier(player).Apply(params));
    EXPECT_EQ(player->Coins(), coins + 1500);

    // Letters, digits, dots, underscores and hyphens pass; a space, slash, semicolon or newline
    // refuses the whole id.
    for (const char* bad : {"evil name", "a/b", "x;drop", "", "\nnewline"}) EXPECT_FALSE(InstallReferrerApplier::IsValidAppId(bad));
    for (const char* good : {"com.a.b", "App_1-x"}) EXPECT_TRUE(InstallReferrerApplier::IsValidAppId(good));
}

}  // namespace
