/*
 * Drives the game's backend client through login, upload, a stopped server and a lost account
 * lock, and then through its request queue. The first tests start the whole game against a server
 * on loopback. The pipeline tests skip the login: Enter puts a logged-in state straight into the
 * manager, and scripted answers, set before the requests that take them, decide what comes back.
 * Answers reach the game while frames are stepped, so the tests poll with WaitUntil and
 * WaitForState. Those frames carry no game time, so throttles and login waits pass only through an
 * explicit Step.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <fstream>

#include "backend/AuthorizedState.h"
#include "backend/DeviceIdentity.h"
#include "backend/LoginStates.h"
#include "backend/PlayFabManager.h"
#include "backend/PlayFabPlayerConverter.h"
#include "backend/PlayerListenerState.h"
#include "core/Dispatcher.h"
#include "BackendGameFixture.h"
#include "server/BackendServer.h"
#include "services/playfab/PlayFabClient.h"
#include "social/FacebookManager.h"

namespace {

using BackendClientTest = backend_test::BackendGameTest;

// Keeps a loopback port closed while a test needs its connections refused: bound but not listening,
// so no server of a test running beside it can take the port meanwhile and answer in its place.
class ClosedPort {
public:
    explicit ClosedPort(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        // Address reuse lets the bind succeed although connections of a server that has just
        // stopped on this port may still linger in the system.
        int yes = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // When no socket could be made, the bind is skipped and bound_ stays false, which the test
        // asserts on before it relies on the port.
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~ClosedPort() { Release(); }
    // The object owns its descriptor; a copy would close the same number a second time, when it
    // might already belong to another socket.
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    // Tells whether the bind worked at construction. Release does not reset it.
    bool Bound() const { return bound_; }
    // Can be called more than once: the descriptor becomes -1 after the close, so the destructor
    // does nothing after an early release that hands the port to a server.
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
    bool bound_ = false;
};

TEST_F(BackendClientTest, ANewPlayerLogsInLocksTheAccountAndUploadsItself) {
    PlayFabManager& manager = StartGame();
    int connections = 0;
    auto connected = manager.Connected.Add([&] { ++connections; });
    ASSERT_TRUE(WaitForState("PlayerListener"));
    EXPECT_TRUE(manager.IsConnected());
    EXPECT_EQ(connections, 1);
    EXPECT_FALSE(Account().empty());
    // The server's own record of the device must name the account that the game saved on its side.
    EXPECT_EQ(server->Service().AccountOfDevice(DeviceIdentity::GetDeviceId()), Account());
    // The facts of the login reach the server with the first synchronisation, the personal data
    // privately.
    ASSERT_TRUE(WaitUntil([&] { return Uploaded(); }));
    EXPECT_EQ(server->Service().UserDataPermission(Account(), "PersonalData"), "Private");
    EXPECT_EQ(server->Service().UserDataPermission(Account(), "DataVersion"), "Public");
    EXPECT_EQ(manager.GetLoginData()->CountryCode, "US");
}

TEST_F(BackendClientTest, ChangesLeaveOnlyWhenAskedAndRestartsReconcileWithTheServer) {
    PlayFabManager& manager = StartGame();
    ASSERT_TRUE(WaitForState("PlayerListener"));
    ASSERT_TRUE(WaitUntil([&] { return Uploaded(); }));
    std::int64_t before = Player::Instance()->Coins();
    Player::Instance()->AddCoins(500, std::nullopt, false);
    Step(0.1);
    // ServerCoins is empty only while the server holds no Currencies value at all, so neither the
    // first upload nor this short step has sent the coins.
    EXPECT_FALSE(ServerCoins().has_value());
    Step(5);  // past the throttle of the first upload
    EXPECT_TRUE(manager.TrySendChanges());
    ASSERT_TRUE(WaitUntil([&] { return ServerCoins() == before + 500; }));

    // A new start of the game on the same data folder: same account, nothing replaced.
    std::string account = Account();
    // Calls still under way finish before the game is restarted, so that none of them is cut off
    // halfway.
    client->WaitForIdle();
    Restart();
    ResetStatics();
    // The restarted game gets the device id that SetUp gave the first one; with another id the
    // login could lead to a different account.
    world->Device().deviceUniqueIdentifier = "phone-a";
    PlayFabManager& again = StartGame();
    ASSERT_TRUE(WaitForState("PlayerListener"));
    EXPECT_EQ(Account(), account);
    EXPECT_FALSE(again.GetLoginData()->PlayFabIdChanged);
    EXPECT_FALSE(again.GetLoginData()->PlayerWasLoadedFromServer);
    EXPECT_EQ(Player::Instance()->Coins(), before + 500);
}

// Keys and extra times are sent the moment they are granted, without anybody asking; coins wait
// for the next send.
TEST_F(BackendClientTest, GrantedKeysAndExtraTimesLeaveAtOnce) {
    StartListening();
    // Gives no value until the server holds Currencies. An empty optional never equals a number,
    // so the waits below simply go on polling until the first value arrives.
    auto currency = [&](const char* name) -> std::optional<std::int64_t> {
        auto currencies = ServerValue("Currencies");
        if (!currencies) return std::nullopt;
        return (*currencies)[name].get<std::int64_t>();
    };
    Player& player = *Player::Instance();
    const std::int64_t keys = player.Keys();
    const std::int64_t extraTimes = player.ExtraTimes();
    player.AddKeys(3, std::string("test"), false);
    ASSERT_TRUE(WaitUntil([&] { return currency("Keys") == keys + 3; }));
    Step(5);  // past the throttle
    player.AddExtraTimes(2, std::string("test"), false);
    ASSERT_TRUE(WaitUntil([&] { return currency("ExtraTimes") == extraTimes + 2; }));
}

TEST_F(BackendClientTest, TheGameGoesOfflineWhenTheServerStopsAndUploadsWhatItKeptWhenItReturns) {
    PlayFabManager& manager = StartGame();
    ASSERT_TRUE(WaitForState("PlayerListener"));
    ASSERT_TRUE(WaitUntil([&] { return Uploaded(); }));
    // The port is noted before the server goes away, so that the new one can listen at the address
    // the client already knows. The database stays in the test's folder, so the account is still
    // there too.
    int port = server->Port();
    client->WaitForIdle();
    server->Stop();
    server.reset();

    Player::Instance()->AddCoins(250, std::nullopt, false);
    std::int64_t kept = Player::Instance()->Coins();
    Step(5);
    // True means only that a send was begun. That nobody answers shows later, when the state
    // changes to Offline.
    EXPECT_TRUE(manager.TrySendChanges());
    ASSERT_TRUE(WaitForState("Offline"));
    EXPECT_FALSE(manager.IsConnected());

    StartServer(port);
    // The offline state tries the whole login again after its wait.
    Step(OfflineState::ReloginWait() + 0.1);
    ASSERT_TRUE(WaitForState("PlayerListener"));
    ASSERT_TRUE(WaitUntil([&] { return ServerCoins() == kept; }));
}

TEST_F(BackendClientTest, ALoginThatKeepsFailingLogsItsFirstFailureAndThenOnlyAChange) {
    int port = server->Port();
    server->Stop();
    server.reset();
    ClosedPort closed(port);
    ASSERT_TRUE(closed.Bound());
    engine::LogCapture log;
    // Counts the logged errors that carry the client's failure text, so other errors in the log do
    // not disturb the count.
    auto failures = [&] {
        int n = 0;
        for (const std::string& line : log.Errors())
            if (line.find("PlayFabError from") != std::string::npos) ++n;
        return n;
    };
    StartGame();
    ASSERT_TRUE(WaitForState("Offline"));
    // The offline game retries: the same refused connection each time is logged once.
    for (int retry = 0; retry < 4; ++retry) {
        // Steps just beyond the wait, so each turn of the loop gives the offline state the chance
        // of a new login attempt.
        Step(OfflineState::ReloginWait() + 0.1);
        ASSERT_TRUE(WaitForState("Offline"));
    }
    EXPECT_EQ(failures(), 1);
    // A game left without a server address plays offline as asked: that is no error.
    client->SetServerUrl("");
    Step(OfflineState::ReloginWait() + 0.1);
    ASSERT_TRUE(WaitForState("Offline"));
    EXPECT_EQ(failures(), 1);
    EXPECT_FALSE(log.ContainsError("No backend address is configured"));

    // Once a login succeeds, the next failure is logged again.
    closed.Release();
    // StartServer also gives the client the server's address again, which ends the spell without
    // one. The port had to be released first, or the server could not bind it.
    StartServer(port);
    Step(OfflineState::ReloginWait() + 0.1);
    ASSERT_TRUE(WaitForState("PlayerListener"));
    ASSERT_TRUE(WaitUntil([&] { return Uploaded(); }));
    client->WaitForIdle();
    server->Stop();
    server.reset();
    client->SetServerUrl("");
    // From here the log holds only what follows the successful login, so the count starts again at
    // zero.
    log.Clear();
    Player::Instance()->AddCoins(250, std::nullopt, false);
    Step(5);
    EXPECT_TRUE(PlayFabManager::Instance()->TrySendChanges());
    ASSERT_TRUE(WaitForState("Offline"));
    // The number of failures logged on the way offline is left open, at least one. What matters is
    // that the three retries below add nothing to it.
    const int whenItWentOffline = failures();
    EXPECT_GE(whenItWentOffline, 1);
    for (int retry = 0; retry < 3; ++retry) {
        Step(OfflineState::ReloginWait() + 0.1);
        ASSERT_TRUE(WaitForState("Offline"));
    }
    EXPECT_EQ(failures(), whenItWentOffline);
}

// Offline for want of a server address, a new login could only fail the same way: none is made until
// the client has an address again, and then the game logs in.
TEST_F(BackendClientTest, OfflineWithoutAnAddressTheGameLogsInAgainOnlyOnceItHasOne) {
    const std::string url = client->ServerUrl();
    client->SetServerUrl("");
    // Adds up both kinds of device login, so the test does not depend on which one the game picks.
    auto logins = [&] { return client->CallCount("LoginWithAndroidDeviceID") + client->CallCount("LoginWithCustomID"); };
    StartGame();
    ASSERT_TRUE(WaitForState("Offline"));
    client->WaitForIdle();
    const std::size_t tried = logins();
    // The attempt made without an address is counted as a call as well. This gives the number that
    // must stand still during the waits below.
    EXPECT_GE(tried, 1u);
    for (int wait = 0; wait < 4; ++wait) {
        Step(OfflineState::ReloginWait() + 0.1);
        client->WaitForIdle();
        ASSERT_TRUE(WaitForState("Offline"));
    }
    EXPECT_EQ(logins(), tried);

    // Setting the address does not log in by itself here; the next step past the wait lets the
    // offline state try again.
    client->SetServerUrl(url);
    Step(OfflineState::ReloginWait() + 0.1);
    ASSERT_TRUE(WaitForState("PlayerListener"));
    EXPECT_GT(logins(), tried);
}

TEST_F(BackendClientTest, AnotherDeviceTakingTheLockEndsThisSession) {
    PlayFabManager& manager = StartGame();
    ASSERT_TRUE(WaitForState("PlayerListener"));
    client->WaitForIdle();
    // Another phone logs in to the same account and takes the lock over.
    auto login = services::PlayFabClient::Post(
        server->Url(), "LoginWithAndroidDeviceID", "",
        nlohmann::json{{"AndroidDeviceId", DeviceIdentity::GetDeviceId()}}.dump(), 5);
    ASSERT_TRUE(login.ok);
    std::string ticket = login.data["SessionTicket"];
    // Takes the parameters by value, because it adds the other phone's session ticket to them
    // before each call.
    auto lockOther = [&](nlohmann::json parameter) {
        parameter["Token"] = ticket;
        return services::PlayFabClient::Post(server->Url(), "ExecuteCloudScript", ticket,
                                             nlohmann::json{{"FunctionName", "LockAccount"}, {"FunctionParameter", parameter}}.dump(), 5);
    };
    // The first attempt names no LastToken and is turned down, though the call itself succeeds, so
    // ok is true. Its answer carries the token of the present lock, and the second attempt passes
    // that token as LastToken to take the lock over.
    auto refused = lockOther({{"DeviceID", "phone-b"}, {"Model", "Tablet"}, {"Keys", nlohmann::json::array()}});
    ASSERT_TRUE(refused.ok);
    std::string token = refused.data["FunctionResult"]["Token"];
    ASSERT_TRUE(lockOther({{"DeviceID", "phone-b"}, {"Model", "Tablet"}, {"LastToken", token}})
                    .data["FunctionResult"]["Result"]
                    .get<bool>());

    engine::LogCapture log;
    // One coin gives the game something to upload. Sending it is what brings the lost lock to
    // light.
    Player::Instance()->AddCoins(1, std::nullopt, false);
    Step(5);
    manager.TrySendChanges();
    // Nobody can be asked here (no popups): the game plays on offline.
    ASSERT_TRUE(WaitForState("Offline"));
    EXPECT_TRUE(log.ContainsError("The connection conflict cannot be shown"));
}

TEST_F(BackendClientTest, WithoutAServerTheGamePlaysOfflineAndEveryCallGetsItsFallback) {
    client->SetServerUrl("");
    PlayFabManager& manager = StartGame();
    ASSERT_TRUE(WaitForState("Offline"));
    EXPECT_FALSE(manager.IsConnected());
    // Starts empty rather than false, so the comparison below passes only if the callback really
    // ran. Nothing is stepped in between, so it must run before SetFriendTags returns.
    std::optional<bool> tagged;
    manager.SetFriendTags("X", {"accepted"}, [&](bool ok) { tagged = ok; });
    EXPECT_EQ(tagged, false);
    bool failed = false;
    manager.SendGifts({"X"}, "gift", "me", [] {}, [&] { failed = true; });
    EXPECT_TRUE(failed);
    EXPECT_FALSE(manager.TrySendChanges());
}

// ---- the pipeline, on a logged-in state with scripted answers ----

class PipelineState : public InitializedState {
public:
    using InitializedState::InitializedState;
    // The name is what StateName reports while this state is current, and it also appears in the
    // logged handler errors that a test looks for.
    std::string GetName() const override { return "Pipeline"; }
};

class PipelineTest : public BackendClientTest {
protected:
    // Builds the player and the manager without the manager's Initialize, so no login runs and no
    // state but this one is entered. The client must be set before the state sends anything. The
    // returned state is the one the manager holds, so a test can send through it and inspect its
    // queue.
    std::shared_ptr<PipelineState> Enter() {
        StartPlayer();
        auto* manager = engine::GameObject::Create("PlayFabManager")->AddComponent<PlayFabManager>();
        manager->SetClient(client);
        auto login = std::make_shared<PlayFabLoginData>();
        login->Token = "ticket";
        manager->SetLastUsers(std::vector<User>{User{}});
        auto state = std::make_shared<PipelineState>(Player::Instance(), manager->Converter(), login, true);
        manager->SetCurrentState(state);
        return state;
    }
    // Makes a public update. A test that needs a private one changes the permission before
    // sending.
    static std::shared_ptr<UpdateUserDataRequestDto> Update(std::map<std::string, std::string> data) {
        auto message = std::make_shared<UpdateUserDataRequestDto>();
        message->Data = std::move(data);
        message->Permission = UserDataPermission::Public;
        return message;
    }
};

TEST_F(PipelineTest, UpdatesWaitingLastAreMergedAndAnswersOfGivenUpRequestsChangeNothing) {
    auto state = Enter();
    // The held call occupies the state, so the updates that follow have to wait in the queue,
    // where they can be merged.
    client->ScriptNextCall({.hold = true, .api = "GetTime"});
    int timeErrors = 0;
    // Counts only answers without a time, which is how GetTime reports a failure.
    state->GetTime([&](std::optional<engine::DateTime> time) { timeErrors += !time; });
    state->ExecuteCloudScript<ResponseDto>("UpdateUserData", Update({{"A", "1"}, {"B", "1"}}), nullptr, nullptr);
    state->ExecuteCloudScript<ResponseDto>("UpdateUserData", Update({{"B", "2"}}), nullptr, nullptr);
    state->ExecuteCloudScript<ResponseDto>("UpdateUserData", Update({{"C", "3"}}), nullptr, nullptr);
    auto privateUpdate = Update({{"D", "4"}});
    privateUpdate->Permission = UserDataPermission::Private;
    state->ExecuteCloudScript<ResponseDto>("UpdateUserData", privateUpdate, nullptr, nullptr);
    // The three public updates have become one request; the private one stays apart because its
    // permission differs.
    ASSERT_EQ(state->RequestsQueue().size(), 2u);
    auto* merged = dynamic_cast<RequestCloudScriptData*>(state->RequestsQueue().front().get());
    auto* data = dynamic_cast<UpdateUserDataRequestDto*>(merged->Message.get());
    // Merging keeps every key, and the later value wins: A=1, B=1, then B=2, then C=3 give A=1,
    // B=2, C=3.
    EXPECT_EQ(data->Data, (std::map<std::string, std::string>{{"A", "1"}, {"B", "2"}, {"C", "3"}}));

    // Given up: the caller hears once; the late answer of the held call is dropped.
    state->InterruptAndClearRequestsQueue();
    EXPECT_EQ(timeErrors, 1);
    // Lets the held answer arrive after all and gives it a frame to be handled in, so that a
    // second report to the caller would be counted.
    client->ReleaseHeld();
    client->WaitForIdle();
    world->Step(0);
    EXPECT_EQ(timeErrors, 1);
}

TEST_F(PipelineTest, AnAnswerThatCannotBeReadReleasesItsRequestAndTheQueueMovesOn) {
    auto state = Enter();
    client->ScriptNextCall({.api = "ExecuteCloudScript",
                            .body = R"({"code":200,"data":{"FunctionName":"AddFriend","FunctionResult":{"Result":"yes"}}})"});
    client->ScriptNextCall({.api = "ExecuteCloudScript",
                            .body = R"({"code":200,"data":{"FunctionName":"SendGifts","FunctionResult":{"Result":true}}})"});
    engine::LogCapture log;
    bool sent = false;
    // The first scripted answer has the text "yes" where a boolean belongs, so the success handler
    // must not run. The gifts behind it get the second answer, and their arrival shows that the
    // queue moved on.
    state->AddFriend("me", "you", [](const AddFriendResponseDto&) { FAIL(); }, nullptr);
    state->SendGifts({"you"}, "gift", "me", [&] { sent = true; }, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return sent; }));
    EXPECT_TRUE(log.ContainsError("Process Function result error from Pipeline"));
    EXPECT_EQ(analytic->errors, std::vector<std::string>{"error_playfab_process_function_result"});
}

TEST_F(PipelineTest, AClientCallWithAnIgnoredCodeIsNotResentAndTheStateStaysLoggedIn) {
    auto state = Enter();
    client->ScriptNextCall({.fail = true, .errorCode = 1033, .api = "GetPlayerProfile"});
    bool wrongId = false;
    state->GetPlayerProfile("someone", nullptr, [](const FriendData&) {}, [&] { wrongId = true; }, [] {},
                            {services::PlayFabErrorCode::PlayerNotInGame});
    ASSERT_TRUE(WaitUntil([&] { return wrongId; }));
    // One call means that the ignored code ended the request at once, without a second attempt.
    EXPECT_EQ(client->CallCount("GetPlayerProfile"), 1u);
    EXPECT_EQ(StateName(), "Pipeline");

    // Without the code on the list it is sent twice, then the state goes offline.
    client->ScriptNextCall({.fail = true, .errorCode = 1033, .api = "GetPlayerProfile"});
    client->ScriptNextCall({.fail = true, .errorCode = 1033, .api = "GetPlayerProfile"});
    bool failed = false;
    state->GetPlayerProfile("someone", nullptr, [](const FriendData&) {}, [&] { failed = true; }, [] {}, {});
    ASSERT_TRUE(WaitForState("Offline"));
    EXPECT_TRUE(failed);
    // One call from the first part and two from the second, the original and its single repeat.
    EXPECT_EQ(client->CallCount("GetPlayerProfile"), 3u);
}

// A request that fails for the last time, and how its caller hears of a failure.
struct FinalFailureCase {
    const char* name;
    // Scripted twice by the test, because a failed request is sent once more before it is given
    // up.
    services::PlayFabCallScript failure;
    // Sends the request and must arrange for the given callback to run when it fails, whichever
    // way that call reports a failure.
    std::function<void(PipelineState&, std::function<void()> failed)> send;
};

// GoogleTest finds this function by its name and prints the case's name in messages instead of the
// raw bytes of the struct.
void PrintTo(const FinalFailureCase& test, std::ostream* out) {
    *out << test.name;
}

class FinalFailureTest : public PipelineTest, public ::testing::WithParamInterface<FinalFailureCase> {};

TEST_P(FinalFailureTest, EndsTheRequestOnceAndInterruptsTheQueuedOnesOnceOnTheWayOffline) {
    const FinalFailureCase& test = GetParam();
    auto state = Enter();
    client->ScriptNextCall(test.failure);
    client->ScriptNextCall(test.failure);
    int failures = 0, queuedFailures = 0;
    test.send(*state, [&] { ++failures; });
    // Waits behind the failing request and must never go out; going offline has to report it as
    // failed instead.
    state->SendGifts({"you"}, "gift", "me", [] { FAIL() << "a queued request was sent"; }, [&] { ++queuedFailures; });
    // Only the gifts are counted here: the request being executed is not part of the queue.
    ASSERT_EQ(state->RequestsQueue().size(), 1u);

    ASSERT_TRUE(WaitForState("Offline"));
    // Leaves time for any late answer, so that a callback run twice would show in the counts
    // below.
    client->WaitForIdle();
    world->Step(0);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(queuedFailures, 1);
    EXPECT_EQ(state->ExecutingRequest(), nullptr);
    EXPECT_TRUE(state->RequestsQueue().empty());
}

// The call itself succeeds with code 200, and the error sits inside the data, so this case tests a
// failing script rather than a failing connection.
const std::string kScriptFailed =
    R"({"code":200,"data":{"FunctionName":"AddFriend","Error":{"Error":"JavascriptException","Message":"boom"}}})";

INSTANTIATE_TEST_SUITE_P(
    Requests, FinalFailureTest,
    ::testing::Values(
        FinalFailureCase{"CloudFunctionCall", {.fail = true, .api = "ExecuteCloudScript"},
                         [](PipelineState& state, std::function<void()> failed) {
                             state.AddFriend("me", "you", [](const AddFriendResponseDto&) { FAIL(); }, failed);
                         }},
        FinalFailureCase{"CloudFunctionScriptError", {.api = "ExecuteCloudScript", .body = kScriptFailed},
                         [](PipelineState& state, std::function<void()> failed) {
                             state.AddFriend("me", "you", [](const AddFriendResponseDto&) { FAIL(); }, failed);
                         }},
        FinalFailureCase{"ClientCall", {.fail = true, .api = "GetTime"},
                         [](PipelineState& state, std::function<void()> failed) {
                             // GetTime has one handler for both outcomes, so the failure is
                             // recognised by the missing time and passed on from there.
                             state.GetTime([failed](std::optional<engine::DateTime> time) {
                                 EXPECT_FALSE(time.has_value());
                                 failed();
                             });
                         }},
        // An answer the client cannot read is a failure like any other.
        FinalFailureCase{"ClientCallUnreadable", {.api = "GetTime", .body = R"({"code":200,"data":{"Time":5}})"},
                         [](PipelineState& state, std::function<void()> failed) {
                             state.GetTime([failed](std::optional<engine::DateTime> time) {
                                 EXPECT_FALSE(time.has_value());
                                 failed();
                             });
                         }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PipelineTest, AHandlerThatThrowsIsReportedAndTheNextRequestStillGoes) {
    auto state = Enter();
    const std::string gifts = R"({"code":200,"data":{"FunctionName":"SendGifts","FunctionResult":{"Result":true}}})";
    // Answers are matched by API name and used in order: the two gift answers go to the two
    // SendGifts calls, and the GetTime answer to the call between them.
    client->ScriptNextCall({.api = "ExecuteCloudScript", .body = gifts});
    client->ScriptNextCall({.api = "GetTime", .body = R"({"code":200,"data":{"Time":"2024-07-03T14:05:09Z"}})"});
    client->ScriptNextCall({.api = "ExecuteCloudScript", .body = gifts});
    engine::LogCapture log;
    bool sent = false;
    // A cloud-function handler and a client-call handler that both fail.
    state->SendGifts({"you"}, "gift", "me", [] { throw std::runtime_error("the gift list is gone"); }, nullptr);
    state->GetTime([](std::optional<engine::DateTime>) { throw std::runtime_error("the clock is gone"); });
    state->SendGifts({"you"}, "gift", "me", [&] { sent = true; }, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return sent; }));
    EXPECT_TRUE(log.ContainsError("the gift list is gone"));
    EXPECT_TRUE(log.ContainsError("the clock is gone"));
    // One report for each handler that threw. The client call is reported under the same name as
    // the cloud function.
    EXPECT_EQ(analytic->errors, (std::vector<std::string>{"error_playfab_process_function_result",
                                                          "error_playfab_process_function_result"}));
    // An exception in a handler does not count as a failed request: nothing is resent, and the
    // game does not go offline.
    EXPECT_EQ(StateName(), "Pipeline");
    EXPECT_EQ(state->ExecutingRequest(), nullptr);
    EXPECT_TRUE(state->RequestsQueue().empty());
}

}  // namespace
