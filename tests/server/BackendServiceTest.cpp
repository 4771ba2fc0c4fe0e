/*
 * Drives the backend through the entry the HTTP layer uses: a call name, a ticket and a JSON text
 * go in, and the status and parsed envelope are checked. Most tests log a device in to get an
 * account id and ticket, take the account's lock with that ticket, change something through a
 * cloud function, then judge the outcome by a separate read. The lock comes before the writes
 * because the service refuses changes from a ticket that lacks it. Tests about time replace the
 * service's clock through its options, and tests about persistence or concurrent access put the
 * data in a temporary database file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/config/LocalTagConfigProvider.h"
#include "core/config/Product.h"
#include "core/config/SocialConfig.h"
#include "engine/storage/TextResources.h"
#include "server/BackendService.h"

namespace {

using Json = nlohmann::json;
using backendserver::BackendService;

// Calls the service as the HTTP layer does and reads the envelope.
struct Caller {
    // Held by reference, so the service must outlive the caller. Threads can each make a Caller of
    // their own and still talk to the one service.
    BackendService& service;

    // Returns the whole envelope: a payload sits under "data", a refusal under "errorCode" and
    // "error". The status is written only when a pointer is given. A reply that is not JSON makes
    // the parse throw, which fails the test.
    Json Call(const std::string& api, const std::string& ticket, const Json& body, int* status = nullptr) {
        auto reply = service.Handle(api, ticket, body.dump());
        if (status) *status = reply.status;
        return Json::parse(reply.body);
    }
    // A device login: its account id and ticket.
    std::pair<std::string, std::string> Login(const std::string& device) {
        // The ticket is empty because a login is what issues one. With CreateAccount set, the
        // first login of a device makes the account and later ones find it again, each as a
        // session of its own. If the login is refused, the missing members are null and their
        // conversion to text throws.
        Json answer = Call("LoginWithAndroidDeviceID", "", {{"AndroidDeviceId", device}, {"CreateAccount", true}});
        return {answer["data"]["PlayFabId"], answer["data"]["SessionTicket"]};
    }
    // Takes the parameter by value because it adds the token to it. The same ticket travels twice,
    // as the session's ticket and inside the message, and the service refuses the call when the
    // two differ. The result holds "FunctionResult" and, when the function ended in a script
    // error, "Error".
    Json Cloud(const std::string& ticket, const std::string& name, Json parameter) {
        parameter["Token"] = ticket;
        return Call("ExecuteCloudScript", ticket, {{"FunctionName", name}, {"FunctionParameter", parameter}})["data"];
    }
    // "Result" in the answer tells whether the lock was obtained. A refusal carries the "Token"
    // that LockAccount later wants as "LastToken".
    Json Lock(const std::string& ticket, const std::string& device) {
        return Cloud(ticket, "LockIfFree", {{"DeviceID", device}, {"Platform", "Android"}, {"Model", "Phone"},
                                            {"Keys", {"PersonalData", "DataVersion"}}})["FunctionResult"];
    }
};

// Missing, made-up and mismatched tickets all end in 401, while a login that cannot find its
// account ends in 400.
TEST(BackendService, EveryCallButTheLoginsNeedsAValidSessionTicket) {
    BackendService service;
    Caller caller{service};
    int status = 0;
    Json answer = caller.Call("GetTime", "", Json::object(), &status);
    EXPECT_EQ(status, 401);
    EXPECT_EQ(answer["errorCode"], 1074);
    caller.Call("GetUserData", "forged", Json::object(), &status);
    EXPECT_EQ(status, 401);

    auto [id, ticket] = caller.Login("device-1");
    caller.Call("GetTime", ticket, Json::object(), &status);
    EXPECT_EQ(status, 200);
    // A message carrying another ticket than the session's is refused.
    Json cloud = caller.Call("ExecuteCloudScript", ticket,
                             {{"FunctionName", "GetUserData"}, {"FunctionParameter", {{"Token", "someone-else"}}}}, &status);
    EXPECT_EQ(status, 401);
    // The same device logs in to the same account; an unknown one without CreateAccount is refused.
    EXPECT_EQ(caller.Login("device-1").first, id);
    caller.Call("LoginWithAndroidDeviceID", "", {{"AndroidDeviceId", "nobody"}}, &status);
    EXPECT_EQ(status, 400);
}

// The lock belongs to a session, not to an account: both tickets here are of one account, yet only
// the one holding the lock may write. Taking over needs the token handed out with the refusal, and
// from then on the former holder is the one refused.
TEST(BackendService, ASecondDeviceIsRefusedTheLockUntilItTakesItOverWithTheToken) {
    BackendService service;
    Caller caller{service};
    auto [id, first] = caller.Login("device-1");
    auto second = caller.Login("device-1").second;  // the same account from another phone
    EXPECT_TRUE(caller.Lock(first, "device-1")["Result"].get<bool>());
    Json refused = caller.Lock(second, "device-2");
    // Fatal on failure, since the takeover below needs the token that only a refusal provides.
    ASSERT_FALSE(refused["Result"].get<bool>());
    EXPECT_EQ(refused["Model"], "Phone");
    // The holder writes; the other is refused every call until it takes the lock over.
    auto write = [&](const std::string& ticket, const std::string& coins) {
        // The stored value is itself a JSON document kept as text, hence the escaped quotes. A
        // refused write is still a normal answer, with "Result" false.
        return caller.Cloud(ticket, "UpdateUserData",
                            {{"Data", {{"Currencies", coins}}}, {"Permission", "Public"}})["FunctionResult"];
    };
    EXPECT_TRUE(write(first, "{\"Coins\":1}")["Result"].get<bool>());
    EXPECT_FALSE(write(second, "{\"Coins\":2}")["Result"].get<bool>());
    Json taken = caller.Cloud(second, "LockAccount",
                              {{"DeviceID", "device-2"}, {"LastToken", refused["Token"]}, {"Keys", Json::array()}})["FunctionResult"];
    EXPECT_TRUE(taken["Result"].get<bool>());
    EXPECT_EQ(taken["AdditionalData"]["CountryCode"], "US");
    EXPECT_FALSE(write(first, "{\"Coins\":3}")["Result"].get<bool>());
    EXPECT_TRUE(write(second, "{\"Coins\":4}")["Result"].get<bool>());
    // Of the values sent, 1 and 4 were accepted and 2 and 3 refused, so 4 is the one left. The
    // value is read from the service directly, without a ticket.
    EXPECT_EQ(service.UserDataValue(id, "Currencies"), "{\"Coins\":4}");
}

// The ticket decides who is asking, and the ids in the body only say whom the call is about. The
// test tries to cross that line for data, friends and gifts in turn.
TEST(BackendService, APlayerReachesOnlyHisOwnPrivateDataFriendsAndGifts) {
    BackendService service;
    Caller caller{service};
    auto [a, ticketA] = caller.Login("device-a");
    auto [b, ticketB] = caller.Login("device-b");
    caller.Lock(ticketA, "device-a");
    caller.Lock(ticketB, "device-b");
    // Permission applies to all keys of one update, so the private and the public entry need two
    // calls.
    caller.Cloud(ticketA, "UpdateUserData", {{"Data", {{"PersonalData", "{\"secret\":1}"}}}, {"Permission", "Private"}});
    caller.Cloud(ticketA, "UpdateUserData", {{"Data", {{"Currencies", "{\"Coins\":5}"}}}, {"Permission", "Public"}});
    // The body names the owner of the data and the ticket names the reader. Without an id, as in
    // A's own read below, the caller gets his own data, private entries included.
    Json seen = caller.Call("GetUserData", ticketB, {{"PlayFabId", a}})["data"]["Data"];
    EXPECT_FALSE(seen.contains("PersonalData"));
    EXPECT_EQ(seen["Currencies"]["Value"], "{\"Coins\":5}");
    EXPECT_TRUE(caller.Call("GetUserData", ticketA, Json::object())["data"]["Data"].contains("PersonalData"));

    // B cannot add a friend in A's name, nor send a gift to a player who is not his friend.
    Json forged = caller.Cloud(ticketB, "AddFriend", {{"PlayerId", a}, {"FriendId", b}})["FunctionResult"];
    // The function runs and reports the refusal inside its result, so this is neither a script
    // error nor a failed call.
    EXPECT_EQ(forged["ErrorCode"], 1089);
    caller.Cloud(ticketB, "SendGifts", {{"Friends", {a}}, {"ItemId", "gift_bingos"}, {"SenderName", "B"}});
    // The send's own answer is not looked at; the empty inventory is what shows that nothing was
    // delivered.
    EXPECT_TRUE(caller.Call("GetUserInventory", ticketA, Json::object())["data"]["Inventory"].empty());

    // Friends: A adds B; B sees the request; A's gift reaches B, whose claim of it sends one back.
    Json added = caller.Cloud(ticketA, "AddFriend", {{"PlayerId", a}, {"FriendId", b}})["FunctionResult"];
    EXPECT_FALSE(added.contains("ErrorCode"));
    Json again = caller.Cloud(ticketA, "AddFriend", {{"PlayerId", a}, {"FriendId", b}})["FunctionResult"];
    // Adding the same friend twice is reported as an error of its own and does not pass as a
    // silent success.
    EXPECT_EQ(again["ErrorCode"], 1183);
    Json friendsOfB = caller.Call("GetFriendsList", ticketB, Json::object())["data"]["Friends"];
    ASSERT_EQ(friendsOfB.size(), 1u);
    // A's call also made an entry on B's side, without B doing anything. It is tagged as a
    // request, while A's own entry is tagged "added".
    EXPECT_EQ(friendsOfB[0]["Tags"], Json::array({"requester"}));
    caller.Cloud(ticketA, "SendGifts", {{"Friends", {b}}, {"ItemId", "gift_bingos"}, {"SenderName", "A"}});
    Json inventory = caller.Call("GetUserInventory", ticketB, Json::object())["data"]["Inventory"];
    ASSERT_EQ(inventory.size(), 1u);
    EXPECT_EQ(inventory[0]["CustomData"]["SenderId"], a);
    // The instance id names this one gift, whereas "ItemId" names its kind. Claims go by the
    // instance.
    std::string instance = inventory[0]["ItemInstanceId"];
    // A cannot claim B's gift; B can, once.
    caller.Cloud(ticketA, "ClaimGifts", {{"Items", {{{"InstanceId", instance}, {"SendBack", true}}}}});
    EXPECT_EQ(caller.Call("GetUserInventory", ticketB, Json::object())["data"]["Inventory"].size(), 1u);
    // B has not accepted A's request, yet the send-back is expected to arrive. A plain SendGifts
    // from a player whose entry is still tagged "requester" is expected to deliver nothing, as the
    // table of tags further down shows.
    caller.Cloud(ticketB, "ClaimGifts", {{"Items", {{{"InstanceId", instance}, {"SendBack", true}}}}, {"SenderName", "B"}});
    EXPECT_TRUE(caller.Call("GetUserInventory", ticketB, Json::object())["data"]["Inventory"].empty());
    EXPECT_EQ(caller.Call("GetUserInventory", ticketA, Json::object())["data"]["Inventory"].size(), 1u);
}

// A function that meets a bad value yields a null "FunctionResult" beside an "Error", unlike the
// refusals above, which come as an "ErrorCode" within the result.
TEST(BackendService, ABadValueEndsTheFunctionWithAScriptErrorAndChangesNothing) {
    BackendService service;
    Caller caller{service};
    auto [id, ticket] = caller.Login("device-1");
    caller.Lock(ticket, "device-1");
    Json answer = caller.Cloud(ticket, "UpdateUserData", {{"Data", {{"bad key!", "{}"}}}});
    EXPECT_TRUE(answer["FunctionResult"].is_null());
    EXPECT_TRUE(answer.contains("Error"));
    // The lookup yields an empty optional for a key that was never stored, so this proves the
    // refused update left no trace.
    EXPECT_FALSE(service.UserDataValue(id, "bad key!"));
    // The stored experience feeds the level leaderboard.
    caller.Cloud(ticket, "UpdateUserData", {{"Data", {{"Experience", "{\"Level\":7}"}}}, {"Permission", "Public"}});
    // No statistics call was made: storing a level of 7 under "Experience" is enough to set the
    // statistic to 7.
    EXPECT_EQ(service.StatisticValue(id, "LevelMonthly"), 7);
}

}  // namespace

namespace {

// Covers the edges of friends and gifts: befriending oneself, two claims racing for one gift, and
// a claim that mixes one's own gift with another player's.
TEST(BackendService, FriendsAndGiftsHoldAgainstSelfRequestsAndDoubleClaims) {
    // Atomic because the service may ask the time from both claiming threads. It is declared
    // before the service, whose clock function refers to it.
    std::atomic<std::int64_t> nowMs{1'700'000'000'000};
    backendserver::ServiceOptions options;
    options.clockMs = [&] { return nowMs.load(); };
    BackendService service(options);
    Caller caller{service};
    auto [a, ticketA] = caller.Login("device-a");
    auto [b, ticketB] = caller.Login("device-b");
    caller.Lock(ticketA, "device-a");
    caller.Lock(ticketB, "device-b");
    // The same code the service gives for invalid input elsewhere, here for a player naming
    // himself.
    EXPECT_EQ(caller.Cloud(ticketA, "AddFriend", {{"PlayerId", a}, {"FriendId", a}})["FunctionResult"]["ErrorCode"], 1000);
    Json added = caller.Cloud(ticketA, "AddFriend", {{"PlayerId", a}, {"FriendId", b}})["FunctionResult"];
    EXPECT_EQ(added["FriendTags"], Json::array({"added"}));  // a real friend, not a Facebook-only entry

    caller.Cloud(ticketA, "SendGifts", {{"Friends", {b}}, {"ItemId", "gift_bingos"}, {"SenderName", "A"}});
    std::string instance = caller.Call("GetUserInventory", ticketB, Json::object())["data"]["Inventory"][0]["ItemInstanceId"];
    // Two claims of the one gift at once (two instances of B's game): consumed once, sent back once.
    Json claim{{"Items", {{{"InstanceId", instance}, {"SendBack", true}}}}, {"SenderName", "B"}};
    // Each thread writes its own element, and both are read only after the joins, so no lock is
    // needed.
    Json answers[2];
    std::thread first([&] { answers[0] = Caller{service}.Cloud(ticketB, "ClaimGifts", claim); });
    std::thread second([&] { answers[1] = Caller{service}.Cloud(ticketB, "ClaimGifts", claim); });
    first.join();
    second.join();
    EXPECT_TRUE(caller.Call("GetUserInventory", ticketB, Json::object())["data"]["Inventory"].empty());
    // This count alone would not expose a double claim, because the cooldown could hold back a
    // second send-back. The two answers are therefore compared as well.
    EXPECT_EQ(caller.Call("GetUserInventory", ticketA, Json::object())["data"]["Inventory"].size(), 1u);
    // The game grants a claim that succeeded, so only one of the two may succeed.
    auto refused = [](const Json& answer) { return answer["FunctionResult"].contains("ErrorCode"); };
    // Two unequal booleans mean exactly one claim was refused; both passing and both failing would
    // each break this.
    EXPECT_NE(refused(answers[0]), refused(answers[1]));

    // A claim naming a gift of someone else's alongside one's own consumes neither.
    nowMs += options.giftCooldownSeconds * 1000;
    // The clock has just moved by one full cooldown, the earliest moment at which A may send B
    // this kind again. Without that step B would have no gift to claim.
    caller.Cloud(ticketA, "SendGifts", {{"Friends", {b}}, {"ItemId", "gift_bingos"}, {"SenderName", "A"}});
    std::string mine = caller.Call("GetUserInventory", ticketB, Json::object())["data"]["Inventory"][0]["ItemInstanceId"];
    // This is the gift B's claim sent back above, which A has left unclaimed.
    std::string theirs = caller.Call("GetUserInventory", ticketA, Json::object())["data"]["Inventory"][0]["ItemInstanceId"];
    // The list is checked as a whole: one foreign instance refuses it all, so B's own gift is
    // still there afterwards and can be claimed later.
    Json mixed = caller.Cloud(ticketB, "ClaimGifts", {{"Items", {{{"InstanceId", mine}}, {{"InstanceId", theirs}}}}});
    EXPECT_EQ(mixed["FunctionResult"]["ErrorCode"], 1000);
    EXPECT_EQ(caller.Call("GetUserInventory", ticketB, Json::object())["data"]["Inventory"].size(), 1u);
    EXPECT_EQ(caller.Call("GetUserInventory", ticketA, Json::object())["data"]["Inventory"].size(), 1u);
}

}  // namespace

namespace {

using backendserver::ServiceOptions;

// A service on a clock the test moves.
struct ClockedService {
    // Members are built in the order they are declared: the service needs the options, the
    // options' clock reads this value, and the caller needs the service. Reordering them would
    // hand one an object that does not exist yet.
    std::atomic<std::int64_t> nowMs{1'700'000'000'000};
    // The clock captures this object's address, so the struct has to stay where it was built. Its
    // atomic member already rules out copying and moving.
    ServiceOptions options = [this] {
        ServiceOptions o;
        o.clockMs = [this] { return nowMs.load(); };
        o.sessionSeconds = 30 * 24 * 3600;  // the tickets outlive the days the tests step over
        return o;
    }();
    BackendService service{options};
    Caller caller{service};

    // The clock counts milliseconds, so a step of 60 adds 60,000. Nothing really waits.
    void StepSeconds(std::int64_t seconds) { nowMs += seconds * 1000; }
    // A logged-in player holding his account's lock.
    std::pair<std::string, std::string> Player(const std::string& device) {
        // The lock is taken right after the login, so the returned ticket can write at once. The
        // player comes back as account id and ticket, in that order.
        auto player = caller.Login(device);
        caller.Lock(player.second, device);
        return player;
    }
    // Counts unclaimed gifts, since a claimed one leaves the inventory. A missing inventory reads
    // as null and also counts as 0.
    std::size_t GiftCount(const std::string& ticket) {
        return caller.Call("GetUserInventory", ticket, Json::object())["data"]["Inventory"].size();
    }
    // The answer is dropped on purpose: tests judge a send by the receiver's inventory, because a
    // gift that is held back need not be an error.
    void Send(const std::string& ticket, const Json& friends, const std::string& item = "gift_bingos") {
        caller.Cloud(ticket, "SendGifts", {{"Friends", friends}, {"ItemId", item}, {"SenderName", "S"}});
    }
};

// The bodies go to the service as raw text and not through Caller, because writing out a JSON
// value nested this deep would itself recurse to that depth in the test.
TEST(BackendService, ABodyTooLargeOrNestedTooDeepIsRefusedBeforeItIsParsed) {
    BackendService service;
    Caller caller{service};
    auto [id, ticket] = caller.Login("device-1");
    // A depth of 3 gives "[[[]]]".
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    struct Case {
        const char* api;
        bool withTicket;
        std::string body;
    };
    // The braces around a nested value count as levels too. The GetTime body holds
    // MaxRequestNesting brackets inside one object and so is one level too deep. In the last body
    // the padding alone fills MaxRequestBytes, and the members around it carry it over.
    const Case cases[] = {
        {"LoginWithCustomID", false,
         R"({"CustomId":"c","CreateAccount":true,"InfoRequestParameters":{"GetPlayerProfile":true,"ProfileConstraints":)" +
             nested(200000) + "}}"},
        {"LoginWithCustomID", false, R"({"CustomId":"c","CreateAccount":true,"InfoRequestParameters":)" + nested(200000) + "}"},
        {"ExecuteCloudScript", true, R"({"FunctionName":"GetUserData","FunctionParameter":)" + nested(200000) + "}"},
        {"GetFriendsList", true, R"({"ProfileConstraints":)" + nested(200000) + "}"},
        // Deep inside members the functions copy.
        {"ExecuteCloudScript", true,
         R"({"FunctionName":"LockIfFree","FunctionParameter":{"Token":")" + ticket + R"(","DeviceID":"d","Extra":)" +
             nested(200000) + "}}"},
        {"ExecuteCloudScript", true,
         R"({"FunctionName":"UpdateUserData","FunctionParameter":{"Token":")" + ticket + R"(","Data":)" + nested(200000) +
             "}}"},
        // Just past the limit, and a brace inside a text does not count.
        {"GetTime", true, R"({"a":"{{{{","b":)" + nested(backendserver::MaxRequestNesting) + "}"},
        // Valid JSON, but larger than any call sends.
        {"GetUserData", true, R"({"Keys":[],"Padding":")" + std::string(backendserver::MaxRequestBytes, 'x') + "\"}"},
    };
    for (const Case& c : cases) {
        // Only the start of the body is shown on a failure, since the whole runs to hundreds of
        // thousands of characters.
        SCOPED_TRACE(std::string(c.api) + " " + c.body.substr(0, 60));
        auto reply = service.Handle(c.api, c.withTicket ? ticket : "", c.body);
        EXPECT_EQ(reply.status, 400);
        Json answer = Json::parse(reply.body);
        // Each case gets the same well-formed refusal, whether it was too deep or too large and
        // with or without a ticket.
        EXPECT_EQ(answer["errorCode"], 1000);
        EXPECT_EQ(answer["error"], "InvalidParams");
    }
    // Nesting up to the limit is served.
    int status = 0;
    // One level fewer inside the object makes the total exactly the limit, which must still be
    // served. Together with the GetTime case above this pins the boundary from both sides.
    caller.Call("GetTime", ticket, Json::parse(R"({"a":)" + nested(backendserver::MaxRequestNesting - 1) + "}"), &status);
    EXPECT_EQ(status, 200);
}

// Call names come from outside, so a counter for each name would let them grow the service's
// memory without bound. Unknown names share one counter instead.
TEST(BackendService, UnknownCallNamesAreCountedInOneCounterAndKeepNothingPerName) {
    BackendService service;
    Caller caller{service};
    auto [id, ticket] = caller.Login("device-1");
    // Distinct names (of letters, and of what else a path may carry), and one name over and over.
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) names.push_back("MadeUp" + std::to_string(i));
    // Names are matched exactly: another case, a trailing space or an escaped space makes an
    // unknown call. The list also has an empty name, bytes that are not valid UTF-8 and a line
    // break.
    for (const char* odd : {"", "getTime", "GetTime ", "Get%20Time", "\xff\xfe", "Login/../GetTime", "a\nb"})
        names.push_back(odd);
    names.push_back(std::string(4000, 'X'));
    for (int i = 0; i < 3000; ++i) names.push_back("SameMadeUpName");
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // Even positions go without a ticket and odd ones with it. Both expect 404, so the name is
        // judged before the ticket; otherwise half of these would end in 401.
        auto reply = service.Handle(name, i % 2 ? ticket : "", "{}");
        ASSERT_EQ(reply.status, 404) << name;
        Json answer = Json::parse(reply.body, nullptr, false);
        ASSERT_EQ(answer["error"], "APINotFound") << name;
        ASSERT_EQ(answer["code"], 404);
        // Asking for the count of an unknown name must not create an entry for it, which the check
        // of CountedNames below would reveal.
        ASSERT_EQ(service.CallCount(name), 0u) << name;
    }
    // That is 3000 distinct names, 7 odd ones, 1 long one and 3000 repeats: 6008 calls in the one
    // counter.
    EXPECT_EQ(service.UnknownCallCount(), names.size());
    // Only the names of the calls it answers have a count of their own.
    caller.Call("GetTime", ticket, Json::object());
    // Refused for lack of a ticket, yet still counted, because the name is a known one. That is
    // why GetTime stands at 2.
    caller.Call("GetTime", "", Json::object());
    EXPECT_EQ(service.CallCount("GetTime"), 2u);
    EXPECT_EQ(service.CallCount("LoginWithAndroidDeviceID"), 1u);
    // The two are GetTime and the device login made at the start.
    EXPECT_EQ(service.CountedNames(), 2u);
    EXPECT_EQ(service.UnknownCallCount(), names.size());
}

TEST(BackendService, GiftsGoOnlyToTheSendersFriendsAsTheGameListsThem) {
    // The sender's entry for the receiver, as the friends list's edits leave it; an invitation he has
    // not accepted and a removed friend are not his friends.
    struct Case {
        const char* name;
        // With no value the whole friend step is skipped, which differs from an empty tag list:
        // there the entry exists and gifts do go through.
        std::optional<Json> senderTags;  // none: the sender never added the receiver
        bool given;
    };
    const Case cases[] = {
        {"added", Json::array({"added"}), true},
        {"accepted", Json::array({"accepted"}), true},
        {"restored", Json::array({"added", "restored"}), true},
        {"no tags", Json::array(), true},
        {"invitation", Json::array({"requester"}), false},
        {"removed", Json::array({"added", "removed"}), false},
        {"declined invitation", Json::array({"removed"}), false},
        {"stranger", std::nullopt, false},
    };
    // Each case gets a service of its own, so that a gift from an earlier case cannot start a
    // cooldown for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedService s;
        auto [sender, senderTicket] = s.Player("sender");
        auto [receiver, receiverTicket] = s.Player("receiver");
        if (c.senderTags) {
            // The entry has to exist before its tags can be set. The second call then replaces the
            // "added" it starts with, so the invitation case ends with "requester" alone.
            s.caller.Cloud(senderTicket, "AddFriend", {{"PlayerId", sender}, {"FriendId", receiver}});
            int status = 0;
            s.caller.Call("SetFriendTags", senderTicket, {{"FriendPlayFabId", receiver}, {"Tags", *c.senderTags}}, &status);
            ASSERT_EQ(status, 200);
        }
        s.Send(senderTicket, {receiver});
        // A blocking tag wins over the others: "added" together with "removed" gives nothing,
        // while "added" with "restored" gives the gift.
        EXPECT_EQ(s.GiftCount(receiverTicket), c.given ? 1u : 0u);
    }
}

// The cooldown runs separately for each sender, receiver and kind of gift. The steps below follow
// one timeline: B's first gift at 0, a round at 86,399 seconds and another at 86,400.
TEST(BackendService, AFriendGetsOneGiftOfAKindFromAPlayerPerCooldown) {
    ClockedService s;
    const std::int64_t cooldown = s.options.giftCooldownSeconds;
    ASSERT_EQ(cooldown, 86400);  // the game's built-in "gifts_send_cooldown"
    auto [a, ticketA] = s.Player("device-a");
    auto [b, ticketB] = s.Player("device-b");
    auto [c, ticketC] = s.Player("device-c");
    s.caller.Cloud(ticketA, "AddFriend", {{"PlayerId", a}, {"FriendId", b}});
    s.caller.Cloud(ticketA, "AddFriend", {{"PlayerId", a}, {"FriendId", c}});

    // One call naming a friend a hundred times gives him one gift.
    s.Send(ticketA, Json(std::vector<std::string>(100, b)));
    EXPECT_EQ(s.GiftCount(ticketB), 1u);
    // Within the cooldown: no second gift of that kind, but one of the other kind, and one to
    // another friend.
    s.StepSeconds(cooldown - 1);
    // One call may succeed for one friend and not another: B is a second short of his cooldown,
    // while C has never had a gift and gets his first.
    s.Send(ticketA, {b, c});
    s.Send(ticketA, {b}, "gift_powerups");
    EXPECT_EQ(s.GiftCount(ticketB), 2u);
    EXPECT_EQ(s.GiftCount(ticketC), 1u);
    // Once the cooldown has passed since the first gift, the next one goes.
    s.StepSeconds(1);
    // Exactly 86,400 seconds after B's first gift the next is allowed, so the boundary itself
    // counts as passed. C's was sent one second ago and holds his back.
    s.Send(ticketA, {b, c});
    // Two bingo gifts and one of the other kind.
    EXPECT_EQ(s.GiftCount(ticketB), 3u);
    EXPECT_EQ(s.GiftCount(ticketC), 1u);  // c's came a day later

    // B accepts A's invitation and claims A's gifts with a send-back each: only one bingo gift goes
    // back, and none once B himself has just sent A one.
    s.caller.Call("SetFriendTags", ticketB, {{"FriendPlayFabId", a}, {"Tags", {"accepted"}}});
    Json inventory = s.caller.Call("GetUserInventory", ticketB, Json::object())["data"]["Inventory"];
    Json bingos = Json::array();
    Json powerups = Json::array();
    // Splits B's gifts by kind into two claim lists, so that each kind's send-back can be watched
    // separately.
    for (const Json& item : inventory)
        (item["ItemId"] == "gift_bingos" ? bingos : powerups)
            .push_back({{"InstanceId", item["ItemInstanceId"]}, {"SendBack", true}});
    ASSERT_EQ(bingos.size(), 2u);
    // Starts the cooldown from B to A for this kind, so the claim of the same kind one second
    // later has its send-back held.
    s.Send(ticketB, {a}, "gift_powerups");
    EXPECT_EQ(s.GiftCount(ticketA), 1u);
    s.StepSeconds(1);
    // Both gifts ask for a send-back, but the first one starts the cooldown that holds the second.
    s.caller.Cloud(ticketB, "ClaimGifts", {{"Items", bingos}, {"SenderName", "B"}});
    s.caller.Cloud(ticketB, "ClaimGifts", {{"Items", powerups}, {"SenderName", "B"}});
    // A held send-back does not block the claim itself: all three gifts are gone from B's
    // inventory.
    EXPECT_EQ(s.GiftCount(ticketB), 0u);
    Json ofA = s.caller.Call("GetUserInventory", ticketA, Json::object())["data"]["Inventory"];
    ASSERT_EQ(ofA.size(), 2u);
    // The list is expected oldest first: what B sent himself, then the one send-back.
    EXPECT_EQ(ofA[0]["ItemId"], "gift_powerups");
    EXPECT_EQ(ofA[1]["ItemId"], "gift_bingos");
}

TEST(BackendService, TheGiftCooldownIsAnOption) {
    ClockedService s;
    // The service inside the fixture was built with the default options and is not affected. The
    // second service below takes the changed ones and runs on the fixture's clock, which the
    // copied clock function still points to.
    s.options.giftCooldownSeconds = 60;
    BackendService service(s.options);
    Caller caller{service};
    auto [a, ticketA] = caller.Login("device-a");
    auto [b, ticketB] = caller.Login("device-b");
    // B needs no lock here, as he only reads.
    caller.Lock(ticketA, "device-a");
    caller.Cloud(ticketA, "AddFriend", {{"PlayerId", a}, {"FriendId", b}});
    auto send = [&] { caller.Cloud(ticketA, "SendGifts", {{"Friends", {b}}, {"ItemId", "gift_bingos"}, {"SenderName", "A"}}); };
    auto count = [&] { return caller.Call("GetUserInventory", ticketB, Json::object())["data"]["Inventory"].size(); };
    // Sends fall at 0, 59 and 60 seconds. The middle one is held and the last goes, which leaves 2
    // gifts; under the default of a day there would be 1.
    send();
    s.StepSeconds(59);
    send();
    EXPECT_EQ(count(), 1u);
    s.StepSeconds(1);
    send();
    EXPECT_EQ(count(), 2u);
}

// Values of every kind, for a member expecting one of them.
enum class Kind { Text, Flag, Integer, Object, List, TextList };

// Filters one fixed set of samples down to those a member of this kind must refuse. For Integer, 7
// is dropped and 1.5 stays, which leaves 6. For TextList, ["a"] is dropped and [{}] added, which
// makes 7. Null is not among the samples, so the tests using this say nothing about it.
std::vector<Json> WrongValues(Kind kind) {
    std::vector<Json> all{7, 1.5, "seven", true, Json{{"a", 1}}, Json::array({1}), Json::array({"a"})};
    std::vector<Json> wrong;
    for (const Json& value : all) {
        // The first element is looked at only once the value is known to be an array, and both
        // sample arrays have one.
        bool right = (kind == Kind::Text && value.is_string()) || (kind == Kind::Flag && value.is_boolean()) ||
                     (kind == Kind::Integer && value.is_number_integer()) || (kind == Kind::Object && value.is_object()) ||
                     (kind == Kind::List && value.is_array()) ||
                     (kind == Kind::TextList && value.is_array() && value[0].is_string());
        if (!right) wrong.push_back(value);
    }
    if (kind == Kind::TextList) wrong.push_back(Json::array({Json::object()}));
    return wrong;
}

// Takes valid requests and spoils one member at a time, so a refusal can only come from that
// member. The call's own members must give a 400 that names the member; members of a cloud
// function must give a script error inside a 200.
TEST(BackendService, AMemberOfTheWrongKindIsRefusedAsInvalidNeverAsAFailure) {
    BackendService service;
    Caller caller{service};
    // Registers a token the service will accept as a Facebook login, so that body is valid until a
    // member is spoiled.
    service.AddFacebookTestUser("fb-token", "fb-1", "Fay");
    auto [a, ticketA] = caller.Login("device-a");
    auto [b, ticketB] = caller.Login("device-b");
    caller.Lock(ticketA, "device-a");
    caller.Lock(ticketB, "device-b");
    caller.Cloud(ticketA, "AddFriend", {{"PlayerId", a}, {"FriendId", b}});
    caller.Call("SetFriendTags", ticketB, {{"FriendPlayFabId", a}, {"Tags", {"accepted"}}});
    caller.Cloud(ticketB, "SendGifts", {{"Friends", {a}}, {"ItemId", "gift_bingos"}, {"SenderName", "B"}});
    Json gifts = caller.Call("GetUserInventory", ticketA, Json::object())["data"]["Inventory"];
    ASSERT_EQ(gifts.size(), 1u);
    // A real gift of A's, so a refused claim below is due to the wrong kind of value and not to an
    // unknown instance.
    const std::string gift = gifts[0]["ItemInstanceId"];

    const Json info{{"GetPlayerProfile", true}, {"ProfileConstraints", Json::object()}};
    const Json constraints = Json::object();
    // The calls' own members are refused with 400 InvalidParams naming the member.
    struct Member {
        // The body is a complete valid request, and the pointer is a JSON pointer to the member
        // that gets overwritten, such as "/InfoRequestParameters/GetPlayerProfile".
        const char* api;
        Json body;
        std::string pointer;
        Kind kind;
    };
    std::vector<Member> members;
    // Several calls accept the same profile constraints, so this adds the object itself and its
    // four flags, five entries for each use.
    auto withProfileView = [&](const char* api, const Json& body, const std::string& at) {
        members.push_back({api, body, at, Kind::Object});
        for (const char* flag : {"ShowDisplayName", "ShowAvatarUrl", "ShowStatistics", "ShowLinkedAccounts"})
            members.push_back({api, body, at + "/" + flag, Kind::Flag});
    };
    // The logins differ in the call and in the member holding the identity; the rest of the body
    // is shared, giving ten entries for each.
    struct Login {
        const char* api;
        const char* idMember;
        const char* id;
    };
    for (const Login& login : {Login{"LoginWithAndroidDeviceID", "AndroidDeviceId", "device-a"},
                               Login{"LoginWithCustomID", "CustomId", "custom-a"},
                               Login{"LoginWithFacebook", "AccessToken", "fb-token"}}) {
        Json body{{login.idMember, login.id}, {"CreateAccount", true}, {"TitleId", "bingo"}, {"InfoRequestParameters", info}};
        members.push_back({login.api, body, std::string("/") + login.idMember, Kind::Text});
        members.push_back({login.api, body, "/CreateAccount", Kind::Flag});
        members.push_back({login.api, body, "/TitleId", Kind::Text});
        members.push_back({login.api, body, "/InfoRequestParameters", Kind::Object});
        members.push_back({login.api, body, "/InfoRequestParameters/GetPlayerProfile", Kind::Flag});
        withProfileView(login.api, body, "/InfoRequestParameters/ProfileConstraints");
    }
    members.push_back({"LinkAndroidDeviceID", {{"AndroidDeviceId", "device-x"}}, "/AndroidDeviceId", Kind::Text});
    // The body has no "ForceLink"; writing through the pointer later creates it. An optional
    // member is thus checked as soon as it is present.
    members.push_back({"LinkAndroidDeviceID", {{"AndroidDeviceId", "device-x"}}, "/ForceLink", Kind::Flag});
    members.push_back({"LinkCustomID", {{"CustomId", "custom-x"}}, "/CustomId", Kind::Text});
    members.push_back({"LinkCustomID", {{"CustomId", "custom-x"}}, "/ForceLink", Kind::Flag});
    members.push_back({"LinkFacebookAccount", {{"AccessToken", "fb-token"}}, "/AccessToken", Kind::Text});
    members.push_back({"LinkFacebookAccount", {{"AccessToken", "fb-token"}}, "/ForceLink", Kind::Flag});
    members.push_back({"UpdateUserTitleDisplayName", {{"DisplayName", "Anna"}}, "/DisplayName", Kind::Text});
    members.push_back({"UpdateAvatarUrl", {{"ImageUrl", "https://example.com/a.png"}}, "/ImageUrl", Kind::Text});
    Json profile{{"PlayFabId", b}, {"ProfileConstraints", constraints}};
    members.push_back({"GetPlayerProfile", profile, "/PlayFabId", Kind::Text});
    withProfileView("GetPlayerProfile", profile, "/ProfileConstraints");
    Json tags{{"FriendPlayFabId", b}, {"Tags", {"added"}}};
    members.push_back({"SetFriendTags", tags, "/FriendPlayFabId", Kind::Text});
    members.push_back({"SetFriendTags", tags, "/Tags", Kind::TextList});
    members.push_back({"GetUserData", {{"PlayFabId", b}, {"Keys", {"Currencies"}}}, "/PlayFabId", Kind::Text});
    members.push_back({"GetUserData", {{"PlayFabId", b}, {"Keys", {"Currencies"}}}, "/Keys", Kind::TextList});
    withProfileView("GetFriendsList", {{"ProfileConstraints", constraints}}, "/ProfileConstraints");
    Json board{{"StatisticName", "Level"}, {"PlayFabId", a}, {"MaxResultsCount", 10}, {"ProfileConstraints", constraints}};
    members.push_back({"GetLeaderboardAroundPlayer", board, "/StatisticName", Kind::Text});
    members.push_back({"GetLeaderboardAroundPlayer", board, "/PlayFabId", Kind::Text});
    members.push_back({"GetLeaderboardAroundPlayer", board, "/MaxResultsCount", Kind::Integer});
    withProfileView("GetLeaderboardAroundPlayer", board, "/ProfileConstraints");
    Json cloud{{"FunctionName", "GetUserData"}, {"FunctionParameter", {{"Token", ticketA}}}};
    members.push_back({"ExecuteCloudScript", cloud, "/FunctionName", Kind::Text});
    members.push_back({"ExecuteCloudScript", cloud, "/FunctionParameter", Kind::Object});
    // The token is part of checking the call, so a wrong kind here is a 400, although it lies
    // inside the function's parameter. The other function members are handled in the second table.
    members.push_back({"ExecuteCloudScript", cloud, "/FunctionParameter/Token", Kind::Text});

    std::size_t sent = 0;
    for (const Member& member : members) {
        const std::string& pointer = member.pointer;
        // The last step of the pointer is the member's own name:
        // "/InfoRequestParameters/ProfileConstraints" gives "ProfileConstraints".
        const std::string name = pointer.substr(pointer.rfind('/') + 1);
        for (const Json& value : WrongValues(member.kind)) {
            SCOPED_TRACE(std::string(member.api) + " " + pointer + " = " + value.dump());
            Json body = member.body;
            // Works on a fresh copy, so that one wrong value does not carry over into the next
            // request.
            body[Json::json_pointer(pointer)] = value;
            int status = 0;
            Json answer = caller.Call(member.api, ticketA, body, &status);
            EXPECT_EQ(status, 400);
            EXPECT_EQ(answer["errorCode"], 1000);
            // The default text lets an answer without a message fail this check rather than throw.
            EXPECT_NE(answer.value("errorMessage", "").find(name), std::string::npos) << answer.dump();
            ++sent;
        }
    }

    // A cloud function's own members end the function with a script error, as its other refusals do.
    struct Parameter {
        const char* function;
        Json parameter;
        // A number in the pointer is a list index: "/Statistics/0/Value" reaches into the first
        // entry.
        const char* pointer;
        Kind kind;
    };
    // One parameter serves both lock functions.
    const Json lock{{"DeviceID", "device-a"}, {"Platform", "Android"}, {"Model", "Phone"}, {"LastToken", "t"}, {"Keys", {"DataVersion"}}};
    const Json statistics{{"Statistics", {{{"StatisticName", "Level"}, {"Value", 3}}}}};
    const Json claim{{"Items", {{{"InstanceId", gift}, {"SendBack", true}}}}, {"SenderName", "A"}};
    const Json send{{"Friends", {b}}, {"ItemId", "gift_powerups"}, {"SenderName", "A"}};
    const Parameter parameters[] = {
        {"LockIfFree", lock, "/DeviceID", Kind::Text},
        {"LockIfFree", lock, "/Platform", Kind::Text},
        {"LockIfFree", lock, "/Model", Kind::Text},
        {"LockIfFree", lock, "/Keys", Kind::TextList},
        {"LockAccount", lock, "/LastToken", Kind::Text},
        {"LockAccount", lock, "/Keys", Kind::TextList},
        {"UpdateUserData", {{"Data", {{"Currencies", "{}"}}}, {"Permission", "Public"}}, "/Data", Kind::Object},
        {"UpdateUserData", {{"Data", {{"Currencies", "{}"}}}, {"Permission", "Public"}}, "/Data/Currencies", Kind::Text},
        {"UpdateUserData", {{"Data", {{"Currencies", "{}"}}}, {"Permission", "Public"}}, "/Permission", Kind::Text},
        {"UpdatePlayerStatistics", statistics, "/Statistics", Kind::List},
        {"UpdatePlayerStatistics", statistics, "/Statistics/0", Kind::Object},
        {"UpdatePlayerStatistics", statistics, "/Statistics/0/StatisticName", Kind::Text},
        {"UpdatePlayerStatistics", statistics, "/Statistics/0/Value", Kind::Integer},
        {"AddFriend", {{"PlayerId", a}, {"FriendId", b}}, "/PlayerId", Kind::Text},
        {"AddFriend", {{"PlayerId", a}, {"FriendId", b}}, "/FriendId", Kind::Text},
        {"SendGifts", send, "/Friends", Kind::TextList},
        {"SendGifts", send, "/ItemId", Kind::Text},
        {"SendGifts", send, "/SenderName", Kind::Text},
        {"ClaimGifts", claim, "/Items", Kind::List},
        {"ClaimGifts", claim, "/Items/0", Kind::Object},
        {"ClaimGifts", claim, "/Items/0/InstanceId", Kind::Text},
        {"ClaimGifts", claim, "/Items/0/SendBack", Kind::Flag},
        {"ClaimGifts", claim, "/SenderName", Kind::Text},
    };
    for (const Parameter& p : parameters) {
        for (const Json& value : WrongValues(p.kind)) {
            SCOPED_TRACE(std::string(p.function) + " " + p.pointer + " = " + value.dump());
            Json parameter = p.parameter;
            parameter[Json::json_pointer(p.pointer)] = value;
            // Set here by hand because Cloud returns no status, and the status is part of what is
            // checked.
            parameter["Token"] = ticketA;
            int status = 0;
            Json answer =
                caller.Call("ExecuteCloudScript", ticketA, {{"FunctionName", p.function}, {"FunctionParameter", parameter}}, &status);
            // The call succeeded and the function did not, so the failure has to be read from the
            // body.
            ASSERT_EQ(status, 200) << answer.dump();
            EXPECT_TRUE(answer["data"]["FunctionResult"].is_null()) << answer.dump();
            EXPECT_TRUE(answer["data"].contains("Error")) << answer.dump();
            ++sent;
        }
    }
    // As the tables stand, 386 requests come from the first and 139 from the second, 525 in all.
    // The floor catches a table or a sample list that has shrunk to almost nothing.
    EXPECT_GT(sent, 300u);

    // Nothing was changed, and the service answers as before.
    EXPECT_EQ(caller.Call("GetUserInventory", ticketA, Json::object())["data"]["Inventory"].size(), 1u);
    EXPECT_EQ(caller.Call("GetUserInventory", ticketB, Json::object())["data"]["Inventory"].size(), 0u);
    int status = 0;
    caller.Call("GetTime", ticketA, Json::object(), &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(caller.Call("GetUserData", ticketA, Json::object())["data"]["Data"].count("Currencies"), 0u);
}

}  // namespace

namespace {

using backendserver::ServiceOptions;

// A database file for one test, removed with its log afterwards.
struct DatabaseFile {
    // The process id and the test's name keep tests running side by side on separate files. The
    // current test is known only while one runs, so this must be created inside a test body.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("bingo-backend-test-" + std::to_string(::getpid()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db");
    // Clears what an interrupted run may have left under the same name. Declare it before the
    // service that uses it, so that the service is destroyed, and the file closed, before the
    // destructor removes it.
    DatabaseFile() { Remove(); }
    ~DatabaseFile() { Remove(); }
    void Remove() {
        // The error code overload does not throw, so a file that is not there is no problem, not
        // even in the destructor. The suffixes are those of SQLite's write-ahead log and its
        // shared memory file.
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix, ec);
    }
};

// Many players at once, each sending updates and gifts to one friend who claims them as they come,
// with refused calls among them: the changing calls share transactions, so a lost or doubled update,
// or a refused call undoing another's, shows in the totals. The totals hold on reopening the file.
TEST(BackendServiceConcurrency, ManyPlayersAtOnceEndWithEveryUpdateAndGiftCountedOnce) {
    DatabaseFile file;
    ServiceOptions options;
    options.databasePath = file.path.string();
    // Together with the rounds this makes 12 times 25, or 300 gifts.
    constexpr int kSenders = 12;
    constexpr int kRounds = 25;
    // A gift of a kind of its own each round, so that the cooldown holds none back.
    options.giftItemIds.clear();
    for (int k = 1; k <= kRounds; ++k) options.giftItemIds.push_back("gift-" + std::to_string(k));
    std::string receiver, receiverTicket;
    std::vector<std::pair<std::string, std::string>> senders;
    // Raised from several threads, hence atomic. The claimed count is touched by the test's own
    // thread alone.
    std::atomic<int> wrongAnswers{0};
    int claimed = 0;
    {
        // Lives only in this block, so it is gone before the same file is opened again below.
        BackendService service(options);
        Caller caller{service};
        std::tie(receiver, receiverTicket) = caller.Login("receiver");
        caller.Lock(receiverTicket, "receiver");
        // All senders are logged in, locked and befriended before the first thread starts; from
        // then on the threads only read this list.
        for (int s = 0; s < kSenders; ++s) {
            senders.push_back(caller.Login("sender-" + std::to_string(s)));
            caller.Lock(senders.back().second, "sender-" + std::to_string(s));
            caller.Cloud(senders.back().second, "AddFriend", {{"PlayerId", senders.back().first}, {"FriendId", receiver}});
        }

        std::atomic<int> sendersDone{0};
        std::vector<std::thread> threads;
        for (int s = 0; s < kSenders; ++s)
            threads.emplace_back([&, s] {
                // The sender's number is captured by value, as the loop moves on while the thread
                // runs.
                Caller mine{service};
                const std::string& ticket = senders[s].second;
                for (int k = 1; k <= kRounds; ++k) {
                    Json update = mine.Cloud(ticket, "UpdateUserData",
                                             {{"Data", {{"Coins", std::to_string(k)}}}, {"Permission", "Public"}});
                    // A missing "Result" also differs from true and is counted as wrong.
                    if (update["FunctionResult"]["Result"] != true) ++wrongAnswers;
                    // The answer is not checked, because a lost gift shows up in the total
                    // claimed.
                    mine.Cloud(ticket, "SendGifts",
                               {{"Friends", {receiver}}, {"ItemId", "gift-" + std::to_string(k)}, {"SenderName", "S"}});
                    int status = 0;
                    // Refused calls, one changing and one reading, between the others.
                    mine.Call("UpdateUserTitleDisplayName", ticket, {{"DisplayName", "x"}}, &status);
                    if (status != 400) ++wrongAnswers;
                    mine.Call("GetPlayerProfile", ticket, {{"PlayFabId", "NOSUCHPLAYER"}}, &status);
                    if (status != 400) ++wrongAnswers;
                    // The friend's own view of the sender's public data follows every update.
                    Json seen = mine.Call("GetUserData", receiverTicket, {{"PlayFabId", senders[s].first}});
                    // This sender's "Coins" are written by this thread alone, so the value read
                    // must be exactly the one just written. An older one would mean reads lag
                    // behind commits.
                    if (seen["data"]["Data"]["Coins"]["Value"] != std::to_string(k)) ++wrongAnswers;
                }
                // Counted after the thread's last send, so once the number is full no more gifts
                // can come.
                ++sendersDone;
            });
        // The friend claims what he finds while the gifts come in, and once more when they are all sent.
        for (bool last = false; !last;) {
            // Read before the inventory is fetched. The other way round, a gift sent between the
            // fetch and this check would be left unclaimed by the final pass.
            last = sendersDone.load() == kSenders;
            Json items = Json::array();
            // Kept in a named variable because the loop below walks over a part of it; a temporary
            // could be destroyed before the loop began.
            Json inventory = caller.Call("GetUserInventory", receiverTicket, Json::object());
            for (const Json& gift : inventory["data"]["Inventory"]) items.push_back({{"InstanceId", gift["ItemInstanceId"]}});
            // Goes back to the loop's condition, so an empty final pass still ends the loop.
            if (items.empty()) continue;
            Json claim = caller.Cloud(receiverTicket, "ClaimGifts", {{"Items", items}, {"SenderName", "R"}});
            // This is the only claimer, and it names gifts it has just seen, so any refusal is
            // wrong.
            if (claim["FunctionResult"].contains("ErrorCode")) ++wrongAnswers;
            else claimed += static_cast<int>(items.size());
        }
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(wrongAnswers.load(), 0);
        EXPECT_EQ(claimed, kSenders * kRounds);
    }

    // Opens the same file with the same options, so what follows can come only from what was
    // stored.
    BackendService reopened(options);
    Caller caller{reopened};
    for (const auto& [id, ticket] : senders) {
        // Each sender's last round wrote 25, which must have outlived the first service.
        EXPECT_EQ(reopened.UserDataValue(id, "Coins"), std::to_string(kRounds));
        // Every gift was claimed once: a second claim of any of them is refused.
        EXPECT_EQ(caller.Call("GetUserInventory", ticket, Json::object())["data"]["Inventory"].size(), 0u);
    }
    EXPECT_EQ(caller.Call("GetUserInventory", receiverTicket, Json::object())["data"]["Inventory"].size(), 0u);
}

// A call that only reads is answered while a changing call is under way: it does not wait for the
// writing connection.
TEST(BackendServiceConcurrency, AReadingCallIsAnsweredWhileAChangingCallIsUnderWay) {
    DatabaseFile file;
    std::mutex mutex;
    std::condition_variable changed;
    // These three and the clock's wait share the mutex. The test sets the first, the held call
    // sets the second, and the test sets the third to let it go.
    bool holdNext = false, held = false, release = false;
    ServiceOptions options;
    options.databasePath = file.path.string();
    // The clock serves as a stopping point inside the service, since an update asks the time while
    // it runs.
    options.clockMs = [&]() -> std::int64_t {
        std::unique_lock lock(mutex);
        if (holdNext) {
            // The first call to ask the time after the test armed the hold waits here.
            holdNext = false;
            // The hold was cleared first, so later calls to the clock, the read's included, pass
            // straight through. The wait gives up the mutex meanwhile, or those calls would block
            // here and not in the service. The time limit keeps a failure from hanging the test.
            held = true;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
        }
        return 1'700'000'000'000;
    };
    BackendService service(options);
    Caller caller{service};
    auto [id, ticket] = caller.Login("device");
    caller.Lock(ticket, "device");
    // Stores the value the read must see later. This and the steps before it have to come before
    // the hold is armed, or one of them would be caught instead.
    caller.Cloud(ticket, "UpdateUserData", {{"Data", {{"Coins", "5"}}}});

    {
        std::lock_guard lock(mutex);
        holdNext = true;
    }
    std::thread writing([&, ticket = ticket] {
        Caller{service}.Cloud(ticket, "UpdateUserData", {{"Data", {{"Coins", "6"}}}});
    });
    {
        std::unique_lock lock(mutex);
        // Makes sure the update has reached the hold before the read starts; otherwise the read
        // could finish first and prove nothing. The condition also covers a signal sent before
        // this wait began.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return held; }));
    }
    // The update is held inside its transaction; the read sees the last committed value at once.
    std::atomic<bool> answered{false};
    Json read;
    std::thread reading([&, ticket = ticket] {
        // The result is stored before the flag is raised, and the test looks at it only after
        // joining the thread.
        read = Caller{service}.Cloud(ticket, "GetUserData", Json::object());
        answered = true;
    });
    // Polls instead of joining, because a read stuck behind the update would never end before the
    // release that comes after this loop.
    bool answeredWhileHeld = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !answeredWhileHeld && std::chrono::steady_clock::now() < until;)
        if (answered.load()) answeredWhileHeld = true;
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        // Changed under the mutex, so that the waiting clock cannot miss it between its check and
        // its sleep.
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    reading.join();
    writing.join();
    EXPECT_TRUE(answeredWhileHeld);
    // The old value shows that the read did not see the unfinished update; the new one appears
    // once that has been committed.
    EXPECT_EQ(read["FunctionResult"]["Data"]["Coins"]["Value"], "5");
    EXPECT_EQ(caller.Cloud(ticket, "GetUserData", Json::object())["FunctionResult"]["Data"]["Coins"]["Value"], "6");
}

}  // namespace

namespace {

// The server's gift settings are the game's own, in both products' built-in configuration.
TEST(BackendService, TheGiftSettingsDefaultToTheGamesBuiltInOnes) {
    const ServiceOptions defaults;
    for (const ProductInfo& product : Product::All()) {
        SCOPED_TRACE(product.alias);
        // Selected before the text is loaded, so that the configuration read is this product's
        // own.
        Product::Select(product);
        auto text = engine::TextResources::Load("Configuration/TagConfig");
        ASSERT_TRUE(text);
        LocalTagConfigProvider tags(*text);
        SocialConfig social;
        social.Initialize(tags);
        EXPECT_EQ(defaults.giftCooldownSeconds, social.SendGiftCooldown);
        // Compared as lists, so the order counts too: the bingo gift first, then the powerups one.
        EXPECT_EQ(defaults.giftItemIds, (std::vector<std::string>{social.BingosGiftItemId, social.PowerupsGiftItemId}));
    }
    // The selection is shared by the whole process, so it is put back for the tests that run
    // later.
    Product::Select(Product::Classic());
}

// The cooldown is kept for each item id. If any id were accepted, a sender could get round it by
// inventing new ones, so ids outside the list must be refused.
TEST(BackendService, OnlyTheGamesGiftItemsAreSentSoAFriendGetsOneOfAKindPerCooldown) {
    ClockedService s;
    auto [sender, senderTicket] = s.Player("sender");
    auto [receiver, receiverTicket] = s.Player("receiver");
    // Adding a player is enough to send him gifts: he need not accept.
    s.caller.Cloud(senderTicket, "AddFriend", {{"PlayerId", sender}, {"FriendId", receiver}});
    // Near misses of the real ids in case, spelling and punctuation, to show that the match is
    // exact.
    std::vector<std::string> madeUp{"gift_bingos2", "Gift_Bingos", "gift_bingos.", "gift-bingos", "gift_powerup",
                                    "GIFT_POWERUPS", "x", ""};
    for (int i = 0; i < 100; ++i) madeUp.push_back("gift_" + std::to_string(i));
    for (const std::string& item : madeUp) {
        SCOPED_TRACE(item);
        Json answer = s.caller.Cloud(senderTicket, "SendGifts", {{"Friends", {receiver}}, {"ItemId", item}, {"SenderName", "S"}});
        // An unknown item is a script error, unlike a gift held by the cooldown, which is merely
        // not delivered.
        EXPECT_EQ(answer["Error"]["Error"], "JavascriptException");
    }
    EXPECT_EQ(s.GiftCount(receiverTicket), 0u);
    // The game's two kinds, each once per cooldown however often they are sent.
    for (int round = 0; round < 3; ++round)
        for (const char* item : {"gift_bingos", "gift_powerups"}) s.Send(senderTicket, {receiver}, item);
    // Six sends over three rounds leave one of each kind.
    EXPECT_EQ(s.GiftCount(receiverTicket), 2u);
    s.StepSeconds(s.options.giftCooldownSeconds);
    // Repeated after the cooldown, when a valid item would go through, so the refusals cannot be
    // put down to waiting time. Only the bingo gift that follows is added, making 3.
    for (const std::string& item : madeUp) s.Send(senderTicket, {receiver}, item);
    s.Send(senderTicket, {receiver}, "gift_bingos");
    EXPECT_EQ(s.GiftCount(receiverTicket), 3u);
}

// One file is served twice under different lists of gift items, which leaves a stored gift whose
// id the second service does not send.
TEST(BackendService, TheGiftItemsAreAnOptionAndAnOldGiftOfAnotherIdIsNotSentBack) {
    DatabaseFile file;
    ServiceOptions options;
    options.databasePath = file.path.string();
    options.giftItemIds = {"coins_gift"};
    std::string sender, receiverTicket;
    {
        BackendService service(options);
        Caller caller{service};
        auto [a, ticketA] = caller.Login("device-a");
        auto [b, ticketB] = caller.Login("device-b");
        caller.Lock(ticketA, "device-a");
        caller.Cloud(ticketA, "AddFriend", {{"PlayerId", a}, {"FriendId", b}});
        for (const char* item : {"gift_bingos", "coins_gift"})
            caller.Cloud(ticketA, "SendGifts", {{"Friends", {b}}, {"ItemId", item}, {"SenderName", "A"}});
        Json inventory = caller.Call("GetUserInventory", ticketB, Json::object())["data"]["Inventory"];
        // The first of the two sends is refused here, since the list replaces the default items
        // and does not extend them.
        ASSERT_EQ(inventory.size(), 1u);
        EXPECT_EQ(inventory[0]["ItemId"], "coins_gift");
        sender = a;
        receiverTicket = ticketB;
    }
    // With the game's items again, the gift kept from before is claimed but sends nothing back.
    options.giftItemIds = ServiceOptions().giftItemIds;
    // The ticket from the first service is still accepted here, as sessions are stored in the file
    // too.
    BackendService service(options);
    Caller caller{service};
    // B only read until now; claiming changes data and so needs the lock.
    caller.Lock(receiverTicket, "device-b");
    // With the request accepted, the friendship gives no reason to hold the send-back, which
    // leaves the item's id as the only one.
    caller.Call("SetFriendTags", receiverTicket, {{"FriendPlayFabId", sender}, {"Tags", {"accepted"}}});
    Json inventory = caller.Call("GetUserInventory", receiverTicket, Json::object())["data"]["Inventory"];
    ASSERT_EQ(inventory.size(), 1u);
    Json claim = caller.Cloud(receiverTicket, "ClaimGifts",
                              {{"Items", {{{"InstanceId", inventory[0]["ItemInstanceId"]}, {"SendBack", true}}}},
                               {"SenderName", "B"}});
    // A gift that can no longer be sent can still be claimed, and the send-back is dropped without
    // making the claim fail.
    EXPECT_EQ(claim["FunctionResult"]["Result"], true);
    EXPECT_FALSE(claim["FunctionResult"].contains("ErrorCode"));
    EXPECT_EQ(caller.Call("GetUserInventory", receiverTicket, Json::object())["data"]["Inventory"].size(), 0u);
    // A fresh login of the same device finds the same account, whose empty inventory shows that
    // nothing came back.
    auto senderTicket = caller.Login("device-a").second;
    EXPECT_EQ(caller.Call("GetUserInventory", senderTicket, Json::object())["data"]["Inventory"].size(), 0u);
}

}  // namespace
