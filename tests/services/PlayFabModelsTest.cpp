/*
 * Feeds the client answers that are valid JSON but hold members of the wrong kind, and checks what
 * each call makes of them. A table row gives the "data" member, the helper that makes the call,
 * and the expected text, error lines and login state. The helpers flatten a result into one line
 * of text, so a row can compare a whole result at once, defaults and dropped entries included. One
 * parameterised test scripts the answer, steps the world until a callback has filled Ended, and
 * compares.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "services/playfab/PlayFabClient.h"
#include "support/RealWait.h"
#include "support/WorldFixture.h"

namespace {

using services::PlayFabClient;
using services::PlayFabError;

// How one call ended: what the game read of the answer, or that the call failed.
struct Ended {
    // Set even when the text is empty, so an answer without entries still counts as read.
    std::optional<std::string> read;
    std::optional<PlayFabError> error;
    // One of the two callbacks is enough to end the wait.
    bool Done() const { return read || error; }
    // The callback holds a pointer to this object, so an Ended must stay where it is until its
    // call has ended.
    PlayFabClient::ErrorCallback Failed() {
        return [this](const PlayFabError& e) { error = e; };
    }
};

// One row of the table. The api is the name the answer is scripted under, so it has to match the
// call that the row's function makes; otherwise the answer would be meant for another call.
struct AnswerCase {
    const char* name;
    const char* api;
    // The "data" member of the answer.
    std::string data;
    // Makes the call and writes what it read into Ended.
    std::function<void(PlayFabClient&, Ended&)> call;
    // None: the call fails.
    std::optional<std::string> read;
    // Parts of the error lines the answer must leave in the log.
    std::vector<std::string> logged;
    // None leaves the login state unchecked, which suits the calls that do not log in.
    std::optional<bool> loggedIn = std::nullopt;
};

// GoogleTest prints a row through this, so a failure shows its name and not the bytes of its
// functions and texts.
void PrintTo(const AnswerCase& test, std::ostream* out) {
    *out << test.name;
}

// Optional parts add to the text only when they were read. In LoginTokenParts the token is an
// object and the entity a text, so the result is "P1 new=0 token=": an empty token, and no "
// entity" after it.
void Login(PlayFabClient& client, Ended& ended) {
    client.LoginWithCustomID(
        {},
        [&ended](const services::LoginResult& result) {
            // A bool goes through to_string as a number, hence "new=0" for a flag that was refused
            // and kept its default.
            std::string text = result.PlayFabId + " new=" + std::to_string(result.NewlyCreated);
            if (result.EntityToken)
                text += " token=" + result.EntityToken->EntityToken + (result.EntityToken->Entity ? " entity" : "");
            // Every level may be absent, so each is checked before the next is read.
            // LoginStatistics shows the entries: true is no number and leaves Level=0, the bare
            // "x" is dropped, 3000000000 is above 2147483647 and leaves XP=0, and 4.0 is whole, so
            // Day=4.
            if (result.InfoResultPayload && result.InfoResultPayload->PlayerProfile &&
                result.InfoResultPayload->PlayerProfile->Statistics)
                for (const auto& statistic : *result.InfoResultPayload->PlayerProfile->Statistics)
                    text += " " + statistic.Name + "=" + std::to_string(statistic.Value);
            ended.read = text;
        },
        ended.Failed());
}

// Each friend ends in a space and each tag in a comma, which keeps empty parts visible.
// FriendEntries gives "F:accepted, : ": the tag 7 and the entry 5 are dropped, while the friend
// whose id is a list stays with an empty id.
void Friends(PlayFabClient& client, Ended& ended) {
    client.GetFriendsList(
        {},
        [&ended](const services::GetFriendsListResult& result) {
            std::string text;
            for (const auto& info : result.Friends) {
                text += info.FriendPlayFabId + ":";
                for (const auto& tag : info.Tags) text += tag + ",";
                text += " ";
            }
            ended.read = text;
        },
        ended.Failed());
}

// A record whose Value cannot be read is left out altogether, unlike a friend without an id. So
// Experience and Puzzles vanish, Coins=5 stays, and the version -1, which does not fit an unsigned
// number, reads as 0.
void UserData(PlayFabClient& client, Ended& ended) {
    client.GetUserData(
        {},
        [&ended](const services::GetUserDataResult& result) {
            std::string text;
            for (const auto& [key, record] : result.Data) text += key + "=" + record.Value + " ";
            ended.read = text + "version=" + std::to_string(result.DataVersion);
        },
        ended.Failed());
}

// Both rows for this call expect it to fail, so the text is seen just when a bad time was
// accepted, in the failure message.
void Time(PlayFabClient& client, Ended& ended) {
    client.GetTime([&ended](const services::GetTimeResult& result) { ended.read = result.Time.ToString("o"); },
                   ended.Failed());
}

// Entries follow each other without a separator, which is enough for the one entry these rows
// send. 7.0 counts as the whole number 7, while 2.5 is refused and leaves the position at 0.
void Leaderboard(PlayFabClient& client, Ended& ended) {
    client.GetLeaderboardAroundPlayer(
        {},
        [&ended](const services::GetLeaderboardAroundPlayerResult& result) {
            std::string text;
            for (const auto& entry : result.Leaderboard)
                text += entry.PlayFabId + " " + std::to_string(entry.StatValue) + " " + std::to_string(entry.Position);
            ended.read = text;
        },
        ended.Failed());
}

// CustomData is optional, and its pairs are judged one by one: SenderName as the number 5 is
// dropped and SenderId stays, giving "gift SenderId=S". The currencies are not part of the text,
// so a bad VirtualCurrency shows in the log lines alone.
void Inventory(PlayFabClient& client, Ended& ended) {
    client.GetUserInventory(
        {},
        [&ended](const services::GetUserInventoryResult& result) {
            std::string text;
            for (const auto& item : result.Inventory) {
                text += item.ItemId;
                if (item.CustomData)
                    for (const auto& [key, value] : *item.CustomData) text += " " + key + "=" + value;
            }
            ended.read = text;
        },
        ended.Failed());
}

class AnswerOfTheWrongKindTest : public WorldTest, public ::testing::WithParamInterface<AnswerCase> {
protected:
    // Runs before the world of the base class is destroyed, so calls still under way end while it
    // exists.
    ~AnswerOfTheWrongKindTest() override { client->WaitForIdle(); }
    std::shared_ptr<PlayFabClient> client = std::make_shared<PlayFabClient>();
};

TEST_P(AnswerOfTheWrongKindTest, IsLoggedWithTheCallAndTheMemberAndReadAsItsDefaultOrFailed) {
    const AnswerCase& test = GetParam();
    // The envelope around the data reports success, so whatever goes wrong comes from the members
    // in the row. The answer is scripted into the client, and no server is needed.
    client->ScriptNextCall({.api = test.api, .body = R"({"code":200,"status":"OK","data":)" + test.data + "}"});
    // Captures from before the call, so lines written while the answer is read cannot be missed.
    engine::LogCapture log;
    Ended ended;
    test.call(*client, ended);
    // Past this point read or error is set, which the messages below count on when they print the
    // one that was not expected.
    ASSERT_TRUE(testsupport::StepUntil(world, [&] { return ended.Done(); }, 60.0));

    if (test.read) {
        ASSERT_FALSE(ended.error.has_value()) << ended.error->GenerateErrorReport();
        EXPECT_EQ(*ended.read, *test.read);
    } else {
        ASSERT_TRUE(ended.error.has_value()) << "read as " << *ended.read;
        // A member of the wrong kind is reported as an answer that could not be parsed, although
        // the JSON itself is valid.
        EXPECT_EQ(ended.error->Code(), services::PlayFabErrorCode::JsonParseError);
    }
    // The rows give parts of lines, so a long message can be checked at its start and at its end,
    // as LeaderboardLongText does.
    for (const std::string& part : test.logged) EXPECT_TRUE(log.ContainsError(part)) << part;
    // Messages carry short excerpts of the answer's values only.
    for (const std::string& line : log.All()) EXPECT_LT(line.size(), 400u) << line;
    if (test.loggedIn) {
        // A usable ticket is not enough: "T1" with a bad or missing account leaves the client
        // logged out, while a bad NewlyCreated flag does not undo a login.
        EXPECT_EQ(client->IsClientLoggedIn(), *test.loggedIn);
    }
}

// Far longer than the 400 characters a log line may have, so quoting it whole would fail the
// length check; the message gives its beginning and its size.
const std::string kLongText(10000, 'x');

// The rows pin three outcomes. A wrong member that the result can do without keeps its default, a
// wrong entry of a list or map is left out while its neighbours stay, and a wrong member that the
// call is about fails it: PlayFabId or SessionTicket for a login, Friends, Data, Time. Each
// message names the call and the full path to the member, with indexes counted from 0 in the
// answer as sent, so Friends[2] keeps its number although Friends[1] was dropped.
INSTANTIATE_TEST_SUITE_P(
    Calls, AnswerOfTheWrongKindTest,
    ::testing::Values(
        AnswerCase{"LoginFlagAsText", "LoginWithCustomID",
                   R"({"PlayFabId":"P1","SessionTicket":"T1","NewlyCreated":"yes"})", Login, "P1 new=0",
                   {"playfab: LoginWithCustomID answered NewlyCreated as the text \"yes\" instead of true or false; "
                    "the default is kept"},
                   true},
        AnswerCase{"LoginTicketAsNumber", "LoginWithCustomID", R"({"PlayFabId":"P1","SessionTicket":12345})", Login,
                   std::nullopt,
                   {"playfab: LoginWithCustomID answered SessionTicket as a number instead of a text; the call fails"},
                   false},
        // The login failed, so its ticket is not sent with the next calls.
        AnswerCase{"LoginAccountAsNumber", "LoginWithCustomID", R"({"PlayFabId":7,"SessionTicket":"T1"})", Login,
                   std::nullopt,
                   {"playfab: LoginWithCustomID answered PlayFabId as the value 7 instead of a text; the call fails"},
                   false},
        AnswerCase{"LoginWithoutAccount", "LoginWithCustomID", R"({"SessionTicket":"T1"})", Login, std::nullopt,
                   {"playfab: LoginWithCustomID answered no PlayFabId; the call fails"}, false},
        AnswerCase{"LoginTokenParts", "LoginWithCustomID",
                   R"({"PlayFabId":"P1","SessionTicket":"T1","EntityToken":{"EntityToken":{"k":"v"},"Entity":"E"}})",
                   Login, "P1 new=0 token=",
                   {"LoginWithCustomID answered EntityToken.EntityToken as an object instead of a text",
                    "LoginWithCustomID answered EntityToken.Entity as the text \"E\" instead of an object"}},
        AnswerCase{"LoginStatistics", "LoginWithCustomID",
                   R"({"PlayFabId":"P1","SessionTicket":"T1","InfoResultPayload":{"PlayerProfile":{"Statistics":[
                       {"Name":"Level","Value":true},"x",{"Name":"XP","Value":3000000000},{"Name":"Day","Value":4.0}]}}})",
                   Login, "P1 new=0 Level=0 XP=0 Day=4",
                   {"LoginWithCustomID answered InfoResultPayload.PlayerProfile.Statistics[0].Value as the value true "
                    "instead of a whole 32-bit number; the default is kept",
                    "LoginWithCustomID answered InfoResultPayload.PlayerProfile.Statistics[1] as the text \"x\" instead "
                    "of an object; the entry is left out",
                    "LoginWithCustomID answered InfoResultPayload.PlayerProfile.Statistics[2].Value as the value "
                    "3000000000 instead of a whole 32-bit number"}},
        AnswerCase{"FriendsAsObject", "GetFriendsList", R"({"Friends":{"a":{"FriendPlayFabId":"F"}}})", Friends,
                   std::nullopt,
                   {"playfab: GetFriendsList answered Friends as an object instead of a list; the call fails"}},
        AnswerCase{"FriendEntries", "GetFriendsList",
                   R"({"Friends":[{"FriendPlayFabId":"F","Tags":["accepted",7]},5,{"FriendPlayFabId":["G"]}]})", Friends,
                   "F:accepted, : ",
                   {"GetFriendsList answered Friends[0].Tags[1] as the value 7 instead of a text; the entry is left out",
                    "GetFriendsList answered Friends[1] as the value 5 instead of an object; the entry is left out",
                    "GetFriendsList answered Friends[2].FriendPlayFabId as a list instead of a text; the default is kept"}},
        AnswerCase{"UserDataRecords", "GetUserData",
                   R"({"Data":{"Experience":{"Value":12},"Coins":{"Value":"5"},"Puzzles":"p"},"DataVersion":-1})",
                   UserData, "Coins=5 version=0",
                   {"GetUserData answered Data.Experience.Value as the value 12 instead of a text; the entry is left out",
                    "GetUserData answered Data.Puzzles as the text \"p\" instead of an object; the entry is left out",
                    "GetUserData answered DataVersion as the value -1 instead of a whole unsigned 32-bit number"}},
        AnswerCase{"UserDataAsList", "GetUserData", R"({"Data":[{"Value":"5"}]})", UserData, std::nullopt,
                   {"playfab: GetUserData answered Data as a list instead of an object; the call fails"}},
        AnswerCase{"TimeThatIsNoTime", "GetTime", R"({"Time":"yesterday"})", Time, std::nullopt,
                   {"playfab: GetTime answered Time as the text \"yesterday\", which is no time; the call fails"}},
        AnswerCase{"TimeAsNumber", "GetTime", R"({"Time":1720015509})", Time, std::nullopt,
                   {"playfab: GetTime answered Time as the value 1720015509 instead of a text; the call fails"}},
        AnswerCase{"LeaderboardNumbers", "GetLeaderboardAroundPlayer",
                   R"({"Leaderboard":[{"PlayFabId":"A","StatValue":7.0,"Position":2.5}]})", Leaderboard, "A 7 0",
                   {"GetLeaderboardAroundPlayer answered Leaderboard[0].Position as the value 2.5 instead of a whole "
                    "32-bit number; the default is kept"}},
        AnswerCase{"LeaderboardLongText", "GetLeaderboardAroundPlayer",
                   R"({"Leaderboard":[{"PlayFabId":"A","StatValue":")" + kLongText + R"("}]})", Leaderboard, "A 0 0",
                   {"GetLeaderboardAroundPlayer answered Leaderboard[0].StatValue as the text \"xxxx",
                    "... (10000 bytes)\" instead of a whole 32-bit number"}},
        AnswerCase{"InventoryCustomData", "GetUserInventory",
                   R"({"Inventory":[{"ItemId":"gift","CustomData":{"SenderName":5,"SenderId":"S"}}],"VirtualCurrency":[]})",
                   Inventory, "gift SenderId=S",
                   {"GetUserInventory answered Inventory[0].CustomData.SenderName as the value 5 instead of a text; "
                    "the entry is left out",
                    "GetUserInventory answered VirtualCurrency as a list instead of an object; the default is kept"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
