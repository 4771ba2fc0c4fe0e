/*
 * Checks, without a server, how player data is turned into backend data and back. The converter
 * tests pass a PlayerData through a dictionary of key to JSON text and read it again, whole, in
 * part or damaged. The message tests parse answers and build requests as JSON, and the client
 * tests call static helpers that prepare names, avatar data and statistics. The last test ranks
 * two players, which decides whether one can replace the other without a choice. The tests share
 * no objects, but several reuse one object through successive calls, so the order of steps inside
 * them matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "backend/AuthorizedState.h"
#include "backend/Dto.h"
#include "backend/PlayFabPlayerConverter.h"
#include "backend/SynchronizationStates.h"
#include "core/config/FramesConfig.h"
#include "engine/Debug.h"
#include "player/PlayerData.h"
#include "support/WorldFixture.h"

namespace {

class ConverterTest : public WorldTest {
protected:
    PlayFabPlayerConverter converter;
};

// Values written under the same key differ from each other, such as 120, 3400, 2 and 4 in
// Currencies, so two swapped fields would fail the comparison instead of passing unnoticed.
TEST_F(ConverterTest, APlayerWrittenAndReadBackKeepsItsValuesButNeverTheDevice) {
    PlayerData player;
    player.SetBingo(120);
    player.SetCoins(3400);
    player.SetKeys(2);
    player.SetExtraTimes(4);
    player.SetPowerupsCount(PowerUpType::WildCell, 5);
    player.SetPowerupsCount(PowerUpType::ChestCell, 1);
    player.Experience().SetLevel(7);
    player.Experience().SetValue(55);
    player.Experience().SetLevelVIP(2);
    player.Experience().SetValueVIP(9);
    player.SetGameSpeed(4);
    player.GamesData().SetGamesCount(6);
    // The binary literal is 11 in decimal, with bits 0, 1 and 3 set; the room's whole progress
    // travels as that one number.
    player.SetPuzzles({{"Room1", 0b1011}});
    player.SpecialPatterns().Values = {{"Room1", 3}};
    player.SetDataVersion(41);
    auto data = converter.ToDictionary(player);
    // Without a field list the converter writes all ten keys. This is an ASSERT because the checks
    // that follow mean little on an incomplete dictionary.
    ASSERT_EQ(data.size(), 10u);

    PlayerData read;
    // A second converter and a fresh player do the reading, so the values can come only from the
    // dictionary and not from anything the writing converter holds.
    PlayFabPlayerConverter(nullptr).UpdatePlayerData(read, data);
    EXPECT_EQ(read.Bingo(), 120);
    EXPECT_EQ(read.Coins(), 3400);
    EXPECT_EQ(read.Keys(), 2);
    EXPECT_EQ(read.ExtraTimes(), 4);
    EXPECT_EQ(read.GetPowerupsCount(PowerUpType::WildCell), 5);
    EXPECT_EQ(read.GetPowerupsCount(PowerUpType::ChestCell), 1);
    EXPECT_EQ(read.Experience().Level(), 7);
    EXPECT_EQ(read.Experience().Value(), 55);
    EXPECT_EQ(read.Experience().LevelVIP(), 2);
    EXPECT_EQ(read.Experience().ValueVIP(), 9);
    EXPECT_EQ(read.GameSpeed(), 4);
    EXPECT_EQ(read.GamesData().GamesCount(), 6);
    EXPECT_EQ(read.Puzzles().at("Room1"), 0b1011);
    EXPECT_EQ(read.SpecialPatterns().Values.at("Room1"), 3);
    EXPECT_EQ(read.DataVersion(), 41u);
    // The device is looked for in the raw JSON text, since it belongs to the written data and is
    // not among the values compared on the player that was read.
    EXPECT_NE(data["PersonalData"].find("\"Device\""), std::string::npos);
}

// A partial update works in whole keys: naming one field selects the key that contains it, and
// that key is written with all its members.
TEST_F(ConverterTest, AChangedFieldSelectsTheKeyThatCarriesIt) {
    PlayerData player;
    player.SetCoins(10);
    auto coins = converter.ToDictionary(player, std::vector<PlayerField>{PlayerField::Coins});
    ASSERT_EQ(coins.size(), 1u);
    EXPECT_EQ(coins.begin()->first, "Currencies");
    // Only Coins was asked for, yet Bingos, Keys and ExtraTimes go along with their current zeros.
    // The comparison is on exact text, so a renamed or reordered member fails here too.
    EXPECT_EQ(coins["Currencies"], "{\"Bingos\":0,\"Coins\":10,\"Keys\":0,\"ExtraTimes\":0}");
    EXPECT_EQ(converter.ToDictionary(player, std::vector<PlayerField>{PlayerField::DailyTasks}).begin()->first, "Experience");
    EXPECT_EQ(converter.ToDictionary(player, std::vector<PlayerField>{PlayerField::LastActivityDate}).begin()->first,
              "DataVersion");
    // The overload taking strings expects key names, not fields, and an unknown one throws rather
    // than being skipped.
    EXPECT_THROW(converter.ToDictionary(player, std::vector<std::string>{"Nope"}), std::out_of_range);
}

// The same player goes through all three updates, so each step also shows what happens to the
// puzzles left by the one before.
TEST_F(ConverterTest, OldPuzzlesAreReadOnlyWhenTheNewKeyHoldsNone) {
    PlayerData player;
    converter.UpdatePlayerData(player, {{"Puzzles", "{\"Value\":{\"Room\":[11,21]}}"}});
    // The old format holds an array for each room and is converted to the single number used now:
    // [11,21] becomes 537, which has bits 0, 3, 4 and 9 set.
    EXPECT_EQ(player.Puzzles().at("Room"), 537);
    converter.UpdatePlayerData(player, {{"Puzzles", "{\"Value\":{\"Room\":[11,21]}}"},
                                        {"Puzzles12", "{\"Value\":{\"Other\":3}}"}});
    // A size of 1 proves two things: the old key was ignored because Puzzles12 has an entry, and
    // the Room read by the previous call was replaced, not merged.
    EXPECT_EQ(player.Puzzles().size(), 1u);
    EXPECT_EQ(player.Puzzles().at("Other"), 3);
    // Data with neither puzzle key clears the puzzles; it does not mean "leave them unchanged".
    converter.UpdatePlayerData(player, {});
    EXPECT_TRUE(player.Puzzles().empty());
}

TEST_F(ConverterTest, UnknownAndCorruptKeysAreLoggedAndTheRestStillApplies) {
    // The capture has to exist before the update, because the errors are logged during that call.
    engine::LogCapture log;
    PlayerData player;
    // Three different failures surround one good key: a name the converter does not know, valid
    // JSON with text where a number belongs, and text that is not JSON. Each is handled for its
    // own key, so Currencies still sets 77 coins, even though its other members are absent.
    converter.UpdatePlayerData(player, {{"Mystery", "{}"},
                                        {"Experience", "{\"Level\": \"high\"}"},
                                        {"Currencies", "{\"Coins\":77}"},
                                        {"Powerups", "not json"}});
    EXPECT_TRUE(log.ContainsError("[PLAY_FAB] Unknown Container Mystery"));
    EXPECT_TRUE(log.ContainsError("Corrupt user data Experience"));
    EXPECT_TRUE(log.ContainsError("Corrupt user data Powerups"));
    EXPECT_EQ(player.Coins(), 77);
}

TEST_F(ConverterTest, LastDeviceAndDataVersionWithoutTheirKeys) {
    PlayerData player;
    // A missing version counts as 0, while a missing device is an empty optional, so callers have
    // to test the device before using it.
    EXPECT_EQ(converter.GetDataVersion({}, player), 0u);
    EXPECT_FALSE(converter.GetLastDevice({}, player).has_value());
    auto device = converter.GetLastDevice({{"PersonalData", "{\"Device\":{\"Id\":\"x\",\"Model\":\"M\",\"OS\":\"O\"}}"}}, player);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->Model, "M");
    PlayerData other;
    // Frames is absent from this JSON, which leaves the list empty and does not stop InVIPClub
    // from being read.
    converter.UpdatePlayerData(other, {{"Purchases", "{\"InVIPClub\":true}"}});
    EXPECT_TRUE(other.Purchases().Frames.empty());
    EXPECT_TRUE(other.Purchases().InVIPClub);
}

TEST(CloudMessages, AnswersAreReadAsTheFunctionsWriteThem) {
    ResponseDto none;
    none.Deserialize(PlayFabJson::object());
    // An answer without Result counts as a failure.
    EXPECT_FALSE(none.Result);

    GetUserDataResponseDto data;
    data.Deserialize(PlayFabJson::parse(R"({"Result":true,"Data":{"A":{"Value":"x"},"B":{},"C":{"Value":""}}})"));
    ASSERT_TRUE(data.Data);
    // B has no Value and is dropped, while C has an empty one and is kept, so three entries become
    // two. An absent value and an empty value are therefore different things to the caller.
    EXPECT_EQ(data.Data->size(), 2u);
    EXPECT_EQ(data.Data->at("C"), "");

    LockAccountResponseDto lock;
    lock.Deserialize(PlayFabJson::parse(R"({"Result":true})"));
    EXPECT_FALSE(lock.CountryCode);
    LockAccountResponseDto broken;
    // AdditionalData may be left out altogether, as just above, but once present it must be
    // complete: an empty object throws.
    EXPECT_ANY_THROW(broken.Deserialize(PlayFabJson::parse(R"({"Result":true,"AdditionalData":{}})")));
    ResponseDto wrong;
    // Result must be a real boolean; text is rejected instead of being converted.
    EXPECT_ANY_THROW(wrong.Deserialize(PlayFabJson::parse(R"({"Result":"yes"})")));

    AddFriendResponseDto friendAnswer;
    friendAnswer.Deserialize(PlayFabJson::parse(R"({"Result":true,"ErrorCode":1183,"FriendTags":["a"]})"));
    // The numeric code in the answer is mapped straight onto the PlayFab error enumeration.
    EXPECT_EQ(friendAnswer.ErrorCode, services::PlayFabErrorCode::UsersAlreadyFriends);
    EXPECT_EQ(friendAnswer.FriendTags, std::vector<std::string>{"a"});

    UpdateUserDataRequestDto update;
    update.Permission = UserDataPermission::Public;
    EXPECT_EQ(update.ToJson()["Permission"], "Public");
    LockAccountRequestDto request;
    EXPECT_EQ(request.ToJson()["Platform"], "Android");
    // An unset token is left out of the request entirely, not sent as null.
    EXPECT_FALSE(request.ToJson().contains("LastToken"));
}

TEST(ClientCalls, DisplayNamesAvatarsAndStatistics) {
    // Names shorter than three characters are filled up with underscores, so "ab" gains one and an
    // empty name becomes three.
    EXPECT_EQ(InitializedState::GetDisplayName("ab"), "ab_");
    EXPECT_EQ(InitializedState::GetDisplayName(""), "___");
    EXPECT_EQ(InitializedState::GetDisplayName(std::string(25, 'x')), std::string(25, 'x'));
    // Above 25 characters the name is cut to 24 and an ellipsis is added. The limit counts
    // characters, not bytes: the ellipsis takes three bytes in UTF-8, so this result is 25
    // characters but 27 bytes long.
    EXPECT_EQ(InitializedState::GetDisplayName(std::string(30, 'x')), std::string(24, 'x') + "\xE2\x80\xA6");

    FramesConfig frames;
    frames.Server = "https://frames/";
    User user;
    // The avatar address carries extra data in its query: c is the country and f the frame's file
    // name, which is appended to the configured server. The picture address is kept without the
    // query.
    InitializedState::SetDataFromAvatarUrl("https://pic/a.png?c=DE&f=gold.png", user, &frames);
    EXPECT_EQ(user.Avatar, "https://pic/a.png");
    EXPECT_EQ(user.Country, "DE");
    EXPECT_EQ(user.Frame, "https://frames/gold.png");
    // An unknown parameter in front is skipped, so c and f are found by name and not by position.
    InitializedState::SetDataFromAvatarUrl("https://pic/a.png?x=1&c=FR&f=f.png", user, &frames);
    EXPECT_EQ(user.Country, "FR");
    // Without a query all three fields are cleared, the avatar included. Reusing the same user
    // shows that nothing from the previous address survives.
    InitializedState::SetDataFromAvatarUrl("https://pic/a.png", user, &frames);
    EXPECT_TRUE(user.Avatar.empty() && user.Country.empty() && user.Frame.empty());

    PlayerStatistic statistic;
    auto list = InitializedState::GetStatistics(statistic);
    // An untouched statistic still yields the full list of 25, in a fixed order that starts with
    // the delays per card.
    ASSERT_EQ(list.size(), 25u);
    EXPECT_EQ(list[0].StatisticName, "MarkNumberDelays1");
    EXPECT_EQ(list[24].StatisticName, "FreeCoinsPerRound");
}

TEST(ClientCalls, StatisticMeansBecomeThousandthsThatStopAtTheLimits) {
    // The mean is multiplied by 1000 and must fit a 32-bit integer, so 0.5 gives 500 and 1e12
    // stops at the maximum. Converting an out-of-range double to an integer is undefined in C++,
    // hence the limits have to apply before the cast. With 1e306 the multiplication itself
    // overflows to infinity, which must end at the same limit; NaN has no order and becomes 0.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const struct {
        double mean;
        std::int32_t value;
    } cases[] = {
        {0.5, 500},    {0.0004, 0},    {-0.0004, 0},     {-1.5, -1500}, {1e12, kMax}, {-1e12, kMin},
        {1e306, kMax}, {-1e306, kMin}, {INFINITY, kMax}, {-INFINITY, kMin}, {NAN, 0},
    };
    for (const auto& test : cases) EXPECT_EQ(InitializedState::ToStatisticValue(test.mean), test.value) << test.mean;

    // The whole way into the message the backend gets, the delays per card included.
    PlayerStatistic statistic;
    statistic.NumbersMissedRate.SetValue(INFINITY);
    statistic.UncalledNumberRate.SetValue(-INFINITY);
    // Four delays are created but only the first gets a value, so MarkNumberDelays1 must reach the
    // limit while MarkNumberDelays2 is sent as 0.
    statistic.MarkNumberDelays.emplace(4);
    (*statistic.MarkNumberDelays)[0].SetValue(INFINITY);
    UpdatePlayerStatisticsDto message;
    message.Statistics = InitializedState::GetStatistics(statistic);
    const PlayFabJson json = message.ToJson();
    std::map<std::string, PlayFabJson> sent;
    // Collecting by name frees the checks from the list's order. A statistic that was not sent
    // would appear as JSON null, which equals no number, so it cannot pass as 0.
    for (const auto& item : json["Statistics"]) sent[item["StatisticName"]] = item["Value"];
    EXPECT_EQ(sent["NumbersMissedRate"], kMax);
    EXPECT_EQ(sent["UncalledNumberRate"], kMin);
    EXPECT_EQ(sent["MarkNumberDelays1"], kMax);
    EXPECT_EQ(sent["MarkNumberDelays2"], 0);
}

TEST(Synchronisation, PlayersAreRankedValueByValue) {
    using R = SynchronizePlayerState::ComparePlayerResult;
    // The two players are changed step by step, and each verdict builds on the values set before
    // it.
    PlayerData a, b;
    EXPECT_EQ(SynchronizePlayerState::ComparePlayers(a, b), R::Equal);
    a.SetDataVersion(2);
    EXPECT_EQ(SynchronizePlayerState::ComparePlayers(a, b), R::FirstBetter);
    b.SetCoins(10);
    // The first player still has the higher data version, yet ten coins make the second better, so
    // the version does not weigh against a lead in a real value.
    EXPECT_EQ(SynchronizePlayerState::ComparePlayers(a, b), R::SecondBetter);
    a.SetBingo(10);
    // Each player now leads in one value, bingos against coins, and no winner can be named.
    EXPECT_EQ(SynchronizePlayerState::ComparePlayers(a, b), R::CanNotCompare);
    // A room only the local player has does not stop it from being better; the reverse does.
    PlayerData local, server;
    local.SetPuzzles({{"Room", 1}});
    EXPECT_TRUE(SynchronizePlayerState::IsBetterOrEqual(local, server));
    EXPECT_FALSE(SynchronizePlayerState::IsBetterOrEqual(server, local));
    // The same Facebook user is recognised by the account id, not by the names.
    PlayFabLoginData login;
    auto facebook = [](const char* first, const char* id, const char* last) {
        FacebookData data;
        data.FirstName = first;
        data.ID = id;
        data.LastName = last;
        return data;
    };
    login.FacebookFields = FacebookFields{facebook("Ann", "1", "Lee"), {}};
    PlayerData other;
    // Equal names with another id must not match; below, different names with the same id must.
    other.SetFacebookData(facebook("Ann", "2", "Lee"));
    EXPECT_FALSE(SynchronizePlayerState::IsSameFacebookUser(login, other));
    other.SetFacebookData(facebook("Bob", "1", "Ray"));
    EXPECT_TRUE(SynchronizePlayerState::IsSameFacebookUser(login, other));
}

}  // namespace
