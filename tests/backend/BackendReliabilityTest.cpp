#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "BackendGameFixture.h"
#include "backend/AuthorizedState.h"
#include "backend/PlayerListenerState.h"
#include "backend/popups/BackendPopups.h"
#include "core/config/ApplicationConfig.h"
#include "engine/ui/UILabel.h"
#include "ui/MessagePopupControllers.h"

namespace {

using backend_test::BackendGameTest;
using backend_test::OtherDevice;
using backendserver::ServerFault;
using nlohmann::json;

// The game against a server that misbehaves, another phone on the same account, and kills.
class ReliabilityTest : public BackendGameTest {
protected:
    void StartPopups() {
        BackendGameTest::StartPopups();
        shownSubscription = popups->PopupShown.Add([this](PopupController& popup) { shown.push_back(&popup); });
    }
    // The next popup of that type to open.
    template <class T>
    T* WaitForShown() {
        T* found = nullptr;
        WaitUntil([&] {
            for (; seen < shown.size() && !found; ++seen) found = dynamic_cast<T*>(shown[seen]);
            return found != nullptr;
        });
        return found;
    }
    PlayerListenerState* Listener() {
        PlayFabManager* manager = PlayFabManager::Instance();
        return manager ? dynamic_cast<PlayerListenerState*>(manager->CurrentState().get()) : nullptr;
    }
    bool Idle() {
        PlayerListenerState* listener = Listener();
        return listener && !listener->ExecutingRequest() && listener->RequestsQueue().empty();
    }
    Player& Me() { return *Player::Instance(); }

    std::vector<PopupController*> shown;
    std::size_t seen = 0;
    engine::Subscription shownSubscription;
};

// ---- answers that go wrong ----

struct FaultCase {
    const char* name;
    ServerFault fault;
};

class ServerFaultTest : public ReliabilityTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ServerFaultTest, OneBadAnswerIsSentAgainAndTwoTakeTheGameOfflineWithoutLosingTheChange) {
    const ServerFault& fault = GetParam().fault;
    PlayFabManager& manager = StartListening();
    // A held answer is given up after one second; the resend gets the usual time.
    client->SetTimeout(1);

    // One bad answer: the update is sent once more and the game stays logged in.
    server->AddFault(fault);
    auto cloudCalls = server->Service().CallCount("ExecuteCloudScript");
    Me().AddCoins(100, std::nullopt, false);
    std::int64_t coins = Me().Coins();
    ASSERT_TRUE(manager.TrySendChanges());
    if (fault.hold) {
        ASSERT_TRUE(WaitUntil([&] { return server->HeldCount() == 1; }));
    }
    client->SetTimeout(15);
    ASSERT_TRUE(WaitUntil([&] { return ServerCoins() == coins && Idle(); }));
    EXPECT_EQ(server->Service().CallCount("ExecuteCloudScript") - cloudCalls, fault.handled ? 2u : 1u);
    EXPECT_EQ(StateName(), "PlayerListener");

    // Two in a row: offline, the change kept here and uploaded once the login succeeds again.
    server->AddFault(fault);
    server->AddFault(fault);
    client->SetTimeout(1);
    Step(5);
    Me().AddCoins(50, std::nullopt, false);
    coins = Me().Coins();
    ASSERT_TRUE(manager.TrySendChanges());
    ASSERT_TRUE(WaitForState("Offline"));
    EXPECT_EQ(Me().Coins(), coins);
    server->ReleaseHeld();
    client->SetTimeout(15);
    Step(OfflineState::ReloginWait() + 0.1);
    ASSERT_TRUE(WaitForState("PlayerListener"));
    ASSERT_TRUE(WaitUntil([&] { return ServerCoins() == coins; }));
    EXPECT_EQ(Me().Coins(), coins);
    EXPECT_FALSE(manager.GetLoginData()->PlayerWasLoadedFromServer);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ServerFaultTest,
    ::testing::Values(
        // The server does the work but its answer comes after the client's time-out.
        FaultCase{"LateAnswer", {.api = "ExecuteCloudScript", .function = "UpdateUserData", .hold = true}},
        // A failing server (or the proxy in front of it) answers 500 with a page, having done nothing.
        FaultCase{"ServerError",
                  {.api = "ExecuteCloudScript", .function = "UpdateUserData", .handled = false, .status = 500,
                   .body = "<html><body><h1>500 Internal Server Error</h1></body></html>"}},
        // The work is done but the answer arrives cut off.
        FaultCase{"MalformedBody",
                  {.api = "ExecuteCloudScript", .function = "UpdateUserData", .status = 200,
                   .body = R"({"code":200,"status":"OK","data":{"FunctionName":"UpdateUserData","FunctionRes)"}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// ---- a second phone on the account ----

TEST_F(ReliabilityTest, ThePlayerIsAskedWhenAnotherPhoneTakesTheAccountAndMayTakeItBackOrQuit) {
    StartPopups();
    PlayFabManager& manager = StartListening();
    OtherDevice other{server->Url()};
    ASSERT_TRUE(other.LogIn(DeviceIdentity::GetDeviceId()));
    ASSERT_TRUE(other.TakeLock());

    Me().AddCoins(100, std::nullopt, false);
    std::int64_t coins = Me().Coins();
    ASSERT_TRUE(manager.TrySendChanges());
    auto* conflict = WaitForShown<ConnectionConflictPopupController>();
    ASSERT_NE(conflict, nullptr);
    auto* device = conflict->gameObject().Find("Window/Device")->GetComponent<engine::UILabel>();
    EXPECT_EQ(device->text(), "Tablet (Android)");
    // Nothing is written while the other phone holds the account.
    EXPECT_NE(ServerCoins(), coins);

    // Keep playing here: the lock comes back and the change made meanwhile is uploaded.
    Tap(conflict, "Window/Yes");
    ASSERT_TRUE(WaitUntil([&] { return StateName() == "PlayerListener" && ServerCoins() == coins; }));
    EXPECT_EQ(Me().Coins(), coins);
    EXPECT_FALSE(other.Update({{"Currencies", R"({"Coins":1})"}}, "Public"));
    EXPECT_EQ(quits, 0);

    // It takes the account once more; this time the player gives it up and the game quits.
    ASSERT_TRUE(other.TakeLock());
    Step(5);
    Me().AddCoins(1, std::nullopt, false);
    ASSERT_TRUE(manager.TrySendChanges());
    conflict = WaitForShown<ConnectionConflictPopupController>();
    ASSERT_NE(conflict, nullptr);
    Tap(conflict, "Window/No");
    EXPECT_TRUE(WaitUntil([&] { return quits == 1; }));
}

TEST_F(ReliabilityTest, AtTheNextStartThePlayerIsAskedOverTheLoadingScreenWhenAnotherPhoneHoldsTheAccount) {
    StartListening();
    Me().AddCoins(100, std::nullopt, false);
    const std::int64_t coins = Me().Coins();
    Kill();
    OtherDevice other{server->Url()};
    ASSERT_TRUE(other.LogIn(DeviceIdentity::GetDeviceId()));
    ASSERT_TRUE(other.TakeLock());

    // The loading screen of the start stays up while the game logs in.
    StartPopups();
    LoadingScreen::Show("SCENE_LOADER");
    StartGame();
    auto* conflict = WaitForShown<ConnectionConflictPopupController>();
    ASSERT_NE(conflict, nullptr);
    EXPECT_EQ(StateName(), "LockAccount");
    EXPECT_TRUE(overlay->IsShowing());
    Tap(conflict, "Window/Yes");
    ASSERT_TRUE(WaitUntil([&] { return StateName() == "PlayerListener" && ServerCoins() == coins; }));
}

// What the other phone did to the account, what this one did meanwhile, and who wins.
struct MergeCase {
    const char* name;
    std::int64_t otherCoins;   // added to the coins on the other phone
    std::int64_t localBingos;  // bingo chips won here meanwhile, not yet uploaded
    const char* choice;        // the compare popup's button, or none when the rules decide
    bool otherWins;            // the other phone's player is taken
};

class TwoPhonesTest : public ReliabilityTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(TwoPhonesTest, TheBetterPlayerWinsAndThePlayerChoosesWhenNeitherIs) {
    const MergeCase& merge = GetParam();
    StartPopups();
    PlayFabManager& manager = StartListening();
    // The coins of this phone are on the server.
    Me().AddCoins(10, std::nullopt, false);
    ASSERT_TRUE(manager.TrySendChanges());
    ASSERT_TRUE(WaitUntil([&] { return ServerCoins() == Me().Coins() && Idle(); }));
    Step(5);
    const std::string account = Account();
    const std::int64_t startCoins = Me().Coins();
    const std::int64_t startBingos = Me().Bingo();

    // The other phone takes the account and writes its own player, naming itself as the last writer.
    OtherDevice other{server->Url()};
    ASSERT_TRUE(other.LogIn(DeviceIdentity::GetDeviceId()));
    ASSERT_TRUE(other.TakeLock());
    json currencies = *ServerValue("Currencies");
    currencies["Coins"] = startCoins + merge.otherCoins;
    json version = *ServerValue("DataVersion");
    version["Value"] = version["Value"].get<std::uint64_t>() + 5;
    json personal = *ServerValue("PersonalData");
    personal["Device"] = {{"Id", other.deviceId}, {"Model", other.model}, {"OS", "Android 14"}};
    ASSERT_TRUE(other.Update({{"Currencies", currencies.dump()}, {"DataVersion", version.dump()}}, "Public"));
    ASSERT_TRUE(other.Update({{"PersonalData", personal.dump()}}, "Private"));

    // This phone's next call meets the lock; the player keeps playing here.
    if (merge.localBingos) {
        Me().AddBingos(merge.localBingos, std::nullopt, false);
        ASSERT_TRUE(manager.TrySendChanges());
    } else {
        manager.SendGifts({}, "gift", "me", nullptr, nullptr);
    }
    auto* conflict = WaitForShown<ConnectionConflictPopupController>();
    ASSERT_NE(conflict, nullptr);
    Tap(conflict, "Window/Yes");
    if (merge.choice) {
        auto* compare = WaitForShown<ComparePlayersPopupController>();
        // Asked over the loading screen of the synchronisation.
        EXPECT_TRUE(overlay->IsShowing());
        ASSERT_NE(compare, nullptr);
        Tap(compare, merge.choice);
    }
    ASSERT_TRUE(WaitForState("PlayerListener"));
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
    client->WaitForIdle();
    world->Step(0);

    const std::int64_t coins = merge.otherWins ? startCoins + merge.otherCoins : startCoins;
    const std::int64_t bingos = merge.otherWins ? startBingos : startBingos + merge.localBingos;
    EXPECT_EQ(Me().Coins(), coins);
    EXPECT_EQ(Me().Bingo(), bingos);
    EXPECT_EQ(manager.GetLoginData()->PlayerWasLoadedFromServer, merge.otherWins);
    ASSERT_EQ(Account(), account);
    EXPECT_EQ((*ServerValue("Currencies"))["Coins"], coins);
    EXPECT_EQ((*ServerValue("Currencies"))["Bingos"], bingos);
    // Whoever won, this phone is now the account's last writer.
    EXPECT_EQ((*ServerValue("PersonalData"))["Device"]["Id"], DeviceIdentity::GetDeviceId());
}

INSTANTIATE_TEST_SUITE_P(
    Merges, TwoPhonesTest,
    ::testing::Values(MergeCase{"TheOtherPhoneIsAhead", 1000, 0, nullptr, true},
                      MergeCase{"TheOtherPhoneSpent", -100, 0, nullptr, false},
                      MergeCase{"NeitherIsBetterAndThePlayerKeepsThisOne", 1000, 5, "Window/Local/Select", false},
                      MergeCase{"NeitherIsBetterAndThePlayerTakesTheOther", 1000, 5, "Window/Server/Select", true},
                      MergeCase{"NeitherIsBetterAndThePopupIsClosed", 1000, 5, "Window/Close", false}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// ---- kills ----

TEST_F(ReliabilityTest, AChangeSavedButNotUploadedWhenTheGameIsKilledIsUploadedAtTheNextStart) {
    PlayFabManager* manager = &StartListening();
    // Saved here, never asked to leave.
    Me().AddCoins(100, std::nullopt, false);
    std::int64_t coins = Me().Coins();
    Kill();
    manager = &StartGame();
    ASSERT_TRUE(WaitForState("PlayerListener"));
    EXPECT_EQ(Me().Coins(), coins);
    EXPECT_FALSE(manager->GetLoginData()->PlayerWasLoadedFromServer);
    ASSERT_TRUE(WaitUntil([&] { return ServerCoins() == coins; }));

    // Asked to leave, but held back by the interval between two uploads.
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
    client->WaitForIdle();
    world->Step(0);
    Step(5);
    Me().AddCoins(10, std::nullopt, false);
    ASSERT_TRUE(manager->TrySendChanges());
    ASSERT_TRUE(WaitUntil([&] { return ServerCoins() == Me().Coins(); }));
    Me().AddCoins(20, std::nullopt, false);
    coins = Me().Coins();
    ASSERT_TRUE(manager->TrySendChanges());
    ASSERT_FALSE(Idle());
    Kill();
    EXPECT_NE(ServerCoins(), coins);
    manager = &StartGame();
    ASSERT_TRUE(WaitForState("PlayerListener"));
    EXPECT_EQ(Me().Coins(), coins);
    ASSERT_TRUE(WaitUntil([&] { return ServerCoins() == coins; }));
}

// ---- the throttle ----

TEST_F(ReliabilityTest, AHeldUpdateLeavesWhenItsIntervalEndsThoughCallsKeepComing) {
    PlayFabManager& manager = StartListening();
    const double interval = config->ApplicationConfig()->MinimumTimeBetweenUserUpdates();
    ASSERT_GT(interval, 1);
    Me().AddCoins(1, std::nullopt, false);
    ASSERT_TRUE(manager.TrySendChanges());
    ASSERT_TRUE(WaitUntil([&] { return ServerCoins() == Me().Coins() && Idle(); }));
    const std::int64_t first = Me().Coins();

    Me().AddCoins(1, std::nullopt, false);
    ASSERT_TRUE(manager.TrySendChanges());
    int asked = 0, answered = 0;
    const double frame = 0.25;
    double elapsed = 0;
    for (; elapsed + frame < interval; elapsed += frame) {
        manager.GetTime([&](std::optional<engine::DateTime>) { ++answered; });
        ++asked;
        Step(frame);
        world->Step(0);
        EXPECT_EQ(ServerCoins(), first) << "after " << elapsed + frame << " s";
    }
    // The interval ends: the update and every call leave without more game time passing.
    Step(2 * frame);
    ASSERT_TRUE(WaitUntil([&] { return ServerCoins() == Me().Coins() && answered == asked && Idle(); }));
}

// ---- the mended edges ----

// Facebook as the platform offers it: initialised, nobody logged in, every login cancelled.
class NobodyOnFacebook : public IFacebookSdk {
public:
    bool IsInitialized() const override { return true; }
    bool IsLoggedIn() const override { return false; }
    void LogIn(const std::vector<std::string>&, std::function<void(std::optional<std::string>)> done) override {
        done(std::string("Canceled by User"));
    }
    void LogOut() override {}
    void GetAccessToken(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
    void GetUserInformation(std::function<void(FacebookFields)>, std::function<void(std::string)> error) override {
        error("not logged in");
    }
};

TEST_F(ReliabilityTest, AFacebookLogoutTheStateIgnoresAndALoginPopupClosedUnansweredLeaveNoOverlay) {
    FacebookManager::SetSdk(std::make_shared<NobodyOnFacebook>());
    FacebookManager::SetIsDisabled(false);
    ASSERT_TRUE(FacebookManager::IsAvailable());
    StartPopups();
    PlayFabManager& manager = StartListening();
    ASSERT_FALSE(overlay->IsShowing());

    // Not connected to Facebook: the confirmed logout changes nothing, and the overlay goes again.
    manager.FacebookLogout();
    auto* confirm = WaitForShown<MessagePopupController>();
    ASSERT_NE(confirm, nullptr);
    Tap(confirm, "Window/Ok");
    EXPECT_EQ(StateName(), "PlayerListener");
    EXPECT_FALSE(overlay->IsShowing());
    EXPECT_TRUE(manager.IsConnected());

    // Connected: the logout asks how to log in again; closing that popup without a choice logs in
    // as a guest.
    Me().SetConnectedToFacebook(true);
    manager.FacebookLogout();
    confirm = WaitForShown<MessagePopupController>();
    ASSERT_NE(confirm, nullptr);
    Tap(confirm, "Window/Ok");
    auto* login = WaitForShown<LoginPopupController>();
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(overlay->IsShowing());
    popups->HideAllPopups(false);
    ASSERT_TRUE(WaitForState("PlayerListener"));
    EXPECT_FALSE(overlay->IsShowing());
    EXPECT_FALSE(Me().ConnectedToFacebook());
    EXPECT_EQ(analytic->UniqueCount("login_dialog_guest"), 0);
    EXPECT_FALSE(manager.GetLoginData()->FromDialog);
}

TEST_F(ReliabilityTest, TheDataFolderAndEveryFileInItAreReadableByTheUserAlone) {
    // The usual umask would leave new files readable by everyone.
    const mode_t previous = ::umask(022);
    const std::filesystem::path data = folder.path() / "game";
    world.reset();
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    world = std::make_unique<engine::World>(std::move(options));
    world->SetDataPath(data.string());
    world->Device().deviceUniqueIdentifier = "phone-a";
    StartListening();
    client->WaitForIdle();
    ::umask(previous);

    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(data).permissions() & perms::all, perms::owner_all);
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        ++files;
        EXPECT_EQ(entry.status().permissions() & (perms::group_all | perms::others_all), perms::none)
            << entry.path().filename();
    }
    EXPECT_GE(files, 2);
    EXPECT_TRUE(std::filesystem::exists(data / services::PlayFabClient::LOG_FILE));
}

}  // namespace
