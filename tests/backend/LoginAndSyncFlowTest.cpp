#include <gtest/gtest.h>

#include "BackendGameFixture.h"
#include "backend/AuthorizedState.h"
#include "backend/PlayerListenerState.h"
#include "backend/popups/BackendPopups.h"
#include "engine/Debug.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UILabel.h"
#include "services/facebook/FacebookSdk.h"
#include "ui/MessagePopupControllers.h"

namespace {

using backend_test::BackendGameTest;
using backend_test::OtherDevice;
using nlohmann::json;

// The login as a returning player meets it: the login popup, Facebook, the login time-out, the
// compare popup at the start, and what leaves when the game pauses or quits.
class LoginAndSyncFlowTest : public BackendGameTest {
protected:
    void StartPopups() {
        BackendGameTest::StartPopups();
        seen = shown.size();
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
    // The first start of the installation: a new guest logged in and uploaded; then the game ends.
    void FirstStart() {
        StartListening();
        client->WaitForIdle();
        world->Step(0);
        Kill();
        shown.clear();
        seen = 0;
    }
    // Facebook as the platform offers it: switched on and started.
    static void EnableFacebook() {
        FacebookManager::SetIsDisabled(false);
        FacebookManager::Init(PlayfabMode::Enabled);
        ASSERT_TRUE(FacebookManager::IsAvailable());
    }
    // The next start, up to the login popup when the login asks.
    LoginPopupController* StartAtTheLoginPopup() {
        EnableFacebook();
        StartPopups();
        StartGame();
        EXPECT_TRUE(WaitUntil([&] { return StateName() != "PrepareToLogin" || LoginPopup(); }));
        return LoginPopup();
    }
    LoginPopupController* LoginPopup() {
        auto* popup = world->FindObjectOfType<LoginPopupController>();
        return popup && popup->IsShowing() ? popup : nullptr;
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
    // Game time in frames of a quarter of a second.
    void Run(double seconds) {
        for (double t = 0; t + 1e-6 < seconds; t += 0.25) Step(std::min(0.25, seconds - t));
    }
    // The game's title as the player sees it: the labels drawn after the last opaque sprite that covers
    // the whole screen.
    int VisibleTitles() {
        world->Step(0);
        const engine::DrawList& list = engine::UISystem::Get().BuildDrawList();
        std::size_t cover = 0;
        for (std::size_t i = 0; i < list.commands.size(); ++i) {
            const engine::DrawCommand& c = list.commands[i];
            if (c.kind == engine::DrawCommand::Kind::Sprite && c.color.a >= 1 && c.x <= 0 && c.y <= 0 &&
                c.x + c.w >= list.width && c.y + c.h >= list.height)
                cover = i;
        }
        int titles = 0;
        for (std::size_t i = cover; i < list.commands.size(); ++i) {
            const engine::DrawCommand& c = list.commands[i];
            if (c.kind == engine::DrawCommand::Kind::Text && c.lines)
                for (const auto& line : *c.lines) titles += line.text == "Gloamfest Bingo";
        }
        return titles;
    }

    std::vector<PopupController*> shown;
    std::size_t seen = 0;
    engine::Subscription shownSubscription;
    services::FacebookSdk& facebook = services::FacebookSdk::Instance();
};

// ---- the login popup ----

struct ChoiceCase {
    const char* name;
    engine::AnimationPlayback playback;
    const char* button;
    const char* event;
    bool facebook;  // the login goes on with Facebook
};

class LoginChoiceTest : public LoginAndSyncFlowTest, public ::testing::WithParamInterface<ChoiceCase> {};

// Headless runs end their animations at once, so the popup hides inside the tap; the choice still
// leads the login, whichever comes first.
TEST_P(LoginChoiceTest, TheChoiceLeadsTheLoginHowEverThePopupHides) {
    const ChoiceCase& choice = GetParam();
    FirstStart();
    const std::string account = Account();
    facebook.SetUser(services::FacebookUser{"fb-7", "Ann Lee", "Ann", "Lee", "", "https://pictures.example/ann.png"});
    server->Service().AddFacebookTestUser("local-facebook-token", "fb-7", "Ann Lee");
    LoginPopupController* popup = StartAtTheLoginPopup();
    ASSERT_NE(popup, nullptr);
    engine::AnimationSettings::SetPlayback(choice.playback);
    Tap(popup, choice.button);
    Step(1);
    ASSERT_TRUE(WaitForState("PlayerListener"));
    EXPECT_EQ(analytic->UniqueCount(choice.event), 1);
    EXPECT_EQ(analytic->UniqueCount("login_dialog_guest") + analytic->UniqueCount("login_dialog_facebook"), 1);
    PlayFabLoginData* login = PlayFabManager::Instance()->GetLoginData();
    EXPECT_TRUE(login->FromDialog);
    EXPECT_EQ(login->LoginWithFacebook, choice.facebook);
    EXPECT_EQ(Me().ConnectedToFacebook(), choice.facebook);
    // The Facebook account is linked to this device's account.
    EXPECT_EQ(Account(), account);
    EXPECT_EQ(LoginPopup(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, LoginChoiceTest,
    ::testing::Values(
        ChoiceCase{"GuestHidingAtOnce", engine::AnimationPlayback::Instant, "Window/WithoutApple/Guest",
                   "login_dialog_guest", false},
        ChoiceCase{"FacebookHidingAtOnce", engine::AnimationPlayback::Instant, "Window/WithoutApple/Facebook",
                   "login_dialog_facebook", true},
        ChoiceCase{"GuestHidingAnimated", engine::AnimationPlayback::Normal, "Window/WithoutApple/Guest",
                   "login_dialog_guest", false},
        ChoiceCase{"FacebookHidingAnimated", engine::AnimationPlayback::Normal, "Window/WithoutApple/Facebook",
                   "login_dialog_facebook", true}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// A guest is asked as often as the Facebook prompt schedule of "Login" allows (three starts in a row,
// then three days after the third, then every five days), with the game's title once behind the popup.
TEST_F(LoginAndSyncFlowTest, AReturningGuestIsAskedAsTheLoginPromptScheduleAllows) {
    FirstStart();
    auto start = [&](const char* when) {
        SCOPED_TRACE(when);
        LoginPopupController* popup = StartAtTheLoginPopup();
        bool asked = popup != nullptr;
        if (popup) {
            EXPECT_EQ(VisibleTitles(), 1);
            Tap(popup, "Window/WithoutApple/Guest");
        }
        EXPECT_TRUE(WaitForState("PlayerListener"));
        EXPECT_FALSE(Me().ConnectedToFacebook());
        client->WaitForIdle();
        world->Step(0);
        Kill();
        return asked;
    };
    EXPECT_TRUE(start("second start"));
    EXPECT_TRUE(start("third start"));
    EXPECT_TRUE(start("fourth start"));
    EXPECT_FALSE(start("fifth start, the same day"));
    deviceClock->Advance(engine::TimeSpan::FromDays(2));
    EXPECT_FALSE(start("two days later"));
    deviceClock->Advance(engine::TimeSpan::FromDays(1));
    EXPECT_TRUE(start("three days after the last question"));
    deviceClock->Advance(engine::TimeSpan::FromDays(4));
    EXPECT_FALSE(start("four days later"));
    deviceClock->Advance(engine::TimeSpan::FromDays(1));
    EXPECT_TRUE(start("five days after the last question"));
    EXPECT_EQ(analytic->UniqueCount("login_dialog_guest"), 1);  // once per installation
}

// ---- the login time-out ----

TEST_F(LoginAndSyncFlowTest, AHangingLoginTimesOutOnceTheOverlayHasBeenUpTooLongAndTheNextWaitsTwiceAsLong) {
    StartPopups();
    ASSERT_FALSE(overlay->IsShowing());
    client->ScriptNextCall({.hold = true, .api = "LoginWithAndroidDeviceID"});
    PlayFabManager& manager = StartGame();
    ASSERT_EQ(StateName(), "FirstTimeCheckLogin");
    EXPECT_FLOAT_EQ(manager.TimeoutLeft(), 20);

    // Long past the count, but nothing hides the game: the login goes on waiting.
    Run(30);
    EXPECT_EQ(StateName(), "FirstTimeCheckLogin");
    EXPECT_TRUE(manager.IsTimeoutCountingEnabled());

    // The overlay comes up: the login gives up once it has been up for longer.
    LoadingScreen::Show("SCENE_LOADER");
    Run(19.5);
    EXPECT_EQ(StateName(), "FirstTimeCheckLogin");
    Run(1);
    EXPECT_EQ(StateName(), "Offline");
    EXPECT_FALSE(manager.IsTimeoutCountingEnabled());
    EXPECT_FALSE(manager.IsConnected());

    // Its late answer changes nothing.
    client->ReleaseHeld();
    client->WaitForIdle();
    for (int i = 0; i < 3; ++i) world->Step(0);
    EXPECT_EQ(StateName(), "Offline");

    // The next login of the run counts twice the time.
    client->ScriptNextCall({.hold = true, .api = "LoginWithAndroidDeviceID"});
    Step(OfflineState::ReloginWait() + 0.1);
    ASSERT_EQ(StateName(), "Login");
    EXPECT_FLOAT_EQ(manager.TimeoutLeft(), 40);
    Run(39);
    EXPECT_EQ(StateName(), "Login");
    Run(1.5);
    EXPECT_EQ(StateName(), "Offline");

    // Answered in time, the login goes through.
    client->ReleaseHeld();
    Step(OfflineState::ReloginWait() + 0.1);
    ASSERT_TRUE(WaitForState("PlayerListener"));
    EXPECT_FALSE(manager.IsTimeoutCountingEnabled());
}

TEST_F(LoginAndSyncFlowTest, TheLoginPopupPausesTheTimeOutAndTheChoiceResumesItWithTheTimeLeft) {
    FirstStart();
    LoginPopupController* popup = StartAtTheLoginPopup();
    ASSERT_NE(popup, nullptr);
    PlayFabManager& manager = *PlayFabManager::Instance();
    EXPECT_TRUE(overlay->IsShowing());
    EXPECT_FALSE(manager.IsTimeoutCountingEnabled());
    const float left = manager.TimeoutLeft();
    EXPECT_GT(left, 19);

    // The player takes his time.
    Step(60);
    EXPECT_EQ(StateName(), "PrepareToLogin");
    EXPECT_EQ(LoginPopup(), popup);

    // The chosen login hangs: it has what was left of the count.
    client->ScriptNextCall({.hold = true, .api = "LoginWithAndroidDeviceID"});
    Tap(popup, "Window/WithoutApple/Guest");
    EXPECT_EQ(StateName(), "Login");
    EXPECT_TRUE(manager.IsTimeoutCountingEnabled());
    EXPECT_FLOAT_EQ(manager.TimeoutLeft(), left);
    Run(left - 1);
    EXPECT_EQ(StateName(), "Login");
    Run(1.5);
    EXPECT_EQ(StateName(), "Offline");
}

// ---- Facebook going wrong ----

enum class FacebookEnd { LoginPopup, ErrorThenLoginPopup, Offline, LoggedIn };

struct FacebookCase {
    const char* name;
    services::FacebookLoginOutcome outcome;
    const char* outcomeError;  // the SDK's text for a failed login
    bool tokenKnown;           // the backend knows the token's Facebook user
    std::int32_t failCode;     // the backend's answer to the Facebook login instead of its own; 0: none
    bool emptyToken;           // the SDK logs in but hands out no token
    FacebookEnd end;
    bool stillConnected;       // the player counts as connected to Facebook at that end
    const char* logged;        // a line of the game's error log, or none
};

class FacebookLoginTest : public LoginAndSyncFlowTest, public ::testing::WithParamInterface<FacebookCase> {};

// A returning player connected to Facebook logs in with Facebook at the start, without a popup.
TEST_P(FacebookLoginTest, EachFailureEndsWhereTheLoginRulesSay) {
    const FacebookCase& c = GetParam();
    StartListening();
    Me().SetConnectedToFacebook(true);
    client->WaitForIdle();
    world->Step(0);
    const std::string account = Account();
    Kill();

    facebook.SetUser(services::FacebookUser{"fb-9", "Ann Lee", "Ann", "Lee", "", "https://pictures.example/ann.png"});
    facebook.SetLoginOutcome(c.outcome, c.outcomeError ? c.outcomeError : "");
    if (c.emptyToken) facebook.SetAccessToken("");
    if (c.tokenKnown) server->Service().AddFacebookTestUser("local-facebook-token", "fb-9", "Ann Lee");
    if (c.failCode) client->ScriptNextCall({.fail = true, .errorCode = c.failCode, .error = "Facebook said no",
                                            .api = "LoginWithFacebook"});
    engine::LogCapture log;
    EnableFacebook();
    StartPopups();
    PlayFabManager& manager = StartGame();
    EXPECT_TRUE(WaitUntil([&] { return StateName() != "PrepareToLogin"; }));

    switch (c.end) {
        case FacebookEnd::ErrorThenLoginPopup: {
            auto* error = WaitForShown<MessagePopupController>();
            ASSERT_NE(error, nullptr);
            auto* text = error->gameObject().Find("Window/Message")->GetComponent<engine::UILabel>();
            EXPECT_EQ(text->text(), "Cannot connect to Facebook.  Please try again.");
            Tap(error, "Window/Ok");
            [[fallthrough]];
        }
        case FacebookEnd::LoginPopup: {
            // Asked at once, outside the prompt schedule.
            auto* login = WaitForShown<LoginPopupController>();
            ASSERT_NE(login, nullptr);
            EXPECT_EQ(StateName(), "PrepareToLogin");
            EXPECT_EQ(Me().ConnectedToFacebook(), c.stillConnected);
            EXPECT_FALSE(FacebookManager::IsLoggedIn());
            EXPECT_FALSE(PersistenceManager::HasKey(FacebookPopupsTimer::STATISTIC_KEY));
            Tap(login, "Window/WithoutApple/Guest");
            ASSERT_TRUE(WaitForState("PlayerListener"));
            EXPECT_FALSE(Me().ConnectedToFacebook());
            EXPECT_EQ(Account(), account);
            break;
        }
        case FacebookEnd::Offline:
            ASSERT_TRUE(WaitForState("Offline"));
            EXPECT_EQ(Me().ConnectedToFacebook(), c.stillConnected);
            EXPECT_EQ(LoginPopup(), nullptr);
            break;
        case FacebookEnd::LoggedIn:
            ASSERT_TRUE(WaitForState("PlayerListener"));
            EXPECT_TRUE(manager.GetLoginData()->LoginWithFacebook);
            EXPECT_FALSE(manager.GetLoginData()->FromDialog);
            EXPECT_TRUE(Me().ConnectedToFacebook());
            // Linked to the device's account, which the login goes on with.
            EXPECT_EQ(Account(), account);
            EXPECT_EQ(manager.GetLoginData()->PlayFabId, account);
            break;
    }
    if (c.logged) {
        EXPECT_TRUE(log.ContainsError(c.logged)) << c.logged;
    }
    if (c.emptyToken) {
        EXPECT_EQ(client->CallCount("LoginWithFacebook"), 0u);
    }
}

using services::FacebookLoginOutcome;
INSTANTIATE_TEST_SUITE_P(
    Failures, FacebookLoginTest,
    ::testing::Values(
        // The backend refuses the token: Facebook is disconnected here and the player asked again.
        FacebookCase{"InvalidFacebookToken", FacebookLoginOutcome::Success, nullptr, false, 0, false,
                     FacebookEnd::LoginPopup, false, nullptr},
        FacebookCase{"FacebookAPIError", FacebookLoginOutcome::Success, nullptr, true, 1143, false,
                     FacebookEnd::LoginPopup, false, nullptr},
        // The player cancels Facebook's own login: told so, then asked how to log in.
        FacebookCase{"CanceledByUser", FacebookLoginOutcome::Cancelled, nullptr, true, 0, false,
                     FacebookEnd::ErrorThenLoginPopup, true,
                     "[PLAY_FAB] FacebookConnect state LoginWithFacebook error Canceled by User"},
        // Any other Facebook failure plays on offline, still connected.
        FacebookCase{"OtherFacebookError", FacebookLoginOutcome::Failed, "The network is down", true, 0, false,
                     FacebookEnd::Offline, true,
                     "[PLAY_FAB] FacebookConnect state LoginWithFacebook error The network is down"},
        // No token: no Facebook login reaches the backend.
        FacebookCase{"EmptyToken", FacebookLoginOutcome::Success, nullptr, true, 0, true, FacebookEnd::Offline, true,
                     "[PLAY_FAB] PlayFabError from LoginWithFacebook code 1000 message Facebook access token is empty"},
        // A Facebook account the backend does not know yet is linked to this device's account.
        FacebookCase{"AccountNotFound", FacebookLoginOutcome::Success, nullptr, true, 0, false,
                     FacebookEnd::LoggedIn, true, nullptr}),
    [](const ::testing::TestParamInfo<FacebookCase>& info) { return std::string(info.param.name); });

// ---- the compare popup at the start ----

// The login time-out ends the synchronisation while the compare popup waits: the popup goes with it,
// and no later answer changes the player behind the next state's back.
TEST_F(LoginAndSyncFlowTest, TheComparePopupClosesWithItsTimedOutStateAndTheNextLoginAsksAgain) {
    PlayFabManager& first = StartListening();
    Me().AddCoins(10, std::nullopt, false);
    ASSERT_TRUE(first.TrySendChanges());
    ASSERT_TRUE(WaitUntil([&] { return ServerCoins() == Me().Coins() && Idle(); }));
    // Won here, not uploaded.
    Me().AddBingos(5, std::nullopt, false);
    const std::int64_t coins = Me().Coins();
    const std::int64_t bingos = Me().Bingo();
    client->WaitForIdle();
    world->Step(0);
    Kill();

    // Meanwhile another phone took the account and wrote more coins, naming itself the last writer.
    OtherDevice other{server->Url()};
    ASSERT_TRUE(other.LogIn(DeviceIdentity::GetDeviceId()));
    ASSERT_TRUE(other.TakeLock());
    json currencies = *ServerValue("Currencies");
    currencies["Coins"] = coins + 1000;
    json version = *ServerValue("DataVersion");
    version["Value"] = version["Value"].get<std::uint64_t>() + 50;
    json personal = *ServerValue("PersonalData");
    personal["Device"] = {{"Id", other.deviceId}, {"Model", other.model}, {"OS", "Android 14"}};
    ASSERT_TRUE(other.Update({{"Currencies", currencies.dump()}, {"DataVersion", version.dump()}}, "Public"));
    ASSERT_TRUE(other.Update({{"PersonalData", personal.dump()}}, "Private"));

    // The start: the account is taken back and neither player is better.
    StartPopups();
    LoadingScreen::Show("SCENE_LOADER");
    StartGame();
    auto* conflict = WaitForShown<ConnectionConflictPopupController>();
    ASSERT_NE(conflict, nullptr);
    Tap(conflict, "Window/Yes");
    auto* compare = WaitForShown<ComparePlayersPopupController>();
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(StateName(), "Synchronize");

    // The player does not answer before the login time-out.
    Run(21);
    ASSERT_EQ(StateName(), "Offline");
    world->Step(0);
    if (auto* late = world->FindObjectOfType<ComparePlayersPopupController>()) {
        ADD_FAILURE() << "the compare popup outlived its state";
        Tap(late, "Window/Server/Select");
        client->WaitForIdle();
        world->Step(0);
    }
    EXPECT_EQ(Me().Coins(), coins);
    EXPECT_EQ(Me().Bingo(), bingos);
    EXPECT_EQ((*ServerValue("Currencies"))["Coins"], coins + 1000);
    EXPECT_EQ(StateName(), "Offline");

    // The next login asks again, and this answer counts.
    Step(OfflineState::ReloginWait() + 0.1);
    compare = WaitForShown<ComparePlayersPopupController>();
    ASSERT_NE(compare, nullptr);
    Tap(compare, "Window/Local/Select");
    ASSERT_TRUE(WaitForState("PlayerListener"));
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
    client->WaitForIdle();
    world->Step(0);
    EXPECT_EQ(Me().Coins(), coins);
    EXPECT_EQ(Me().Bingo(), bingos);
    EXPECT_EQ((*ServerValue("Currencies"))["Coins"], coins);
    EXPECT_EQ((*ServerValue("Currencies"))["Bingos"], bingos);
}

// ---- pause and quit ----

TEST_F(LoginAndSyncFlowTest, APausedGameSendsThePlayersChanges) {
    StartListening();
    Me().AddCoins(100, std::nullopt, false);
    const std::int64_t coins = Me().Coins();
    Step(0.1);
    EXPECT_NE(ServerCoins(), coins);
    world->SendApplicationPause(true);
    ASSERT_TRUE(WaitUntil([&] { return ServerCoins() == coins && Idle(); }));
    world->SendApplicationPause(false);
    EXPECT_EQ(StateName(), "PlayerListener");
}

enum class Waiting { NotAsked, HeldByTheInterval, HeldByARound };

struct QuitCase {
    const char* name;
    Waiting waiting;
};

class QuitTest : public LoginAndSyncFlowTest, public ::testing::WithParamInterface<QuitCase> {};

// What the player did leaves before the game ends, however it was waiting, and the next start finds
// the server up to date.
TEST_P(QuitTest, TheLastChangesReachTheServerBeforeTheGameEnds) {
    PlayFabManager& manager = StartListening();
    manager.SetQuitUploadWait(30);
    if (GetParam().waiting == Waiting::HeldByTheInterval) {
        Me().AddCoins(1, std::nullopt, false);
        ASSERT_TRUE(manager.TrySendChanges());
        ASSERT_TRUE(WaitUntil([&] { return ServerCoins() == Me().Coins() && Idle(); }));
    }
    if (GetParam().waiting == Waiting::HeldByARound) manager.SetCanPauseGame(false);
    Me().AddCoins(100, std::nullopt, false);
    Me().AddBingos(7, std::nullopt, false);
    const std::int64_t coins = Me().Coins();
    if (GetParam().waiting != Waiting::NotAsked) {
        ASSERT_TRUE(manager.TrySendChanges());
        ASSERT_FALSE(Idle());
    }
    EXPECT_NE(ServerCoins(), coins);

    world->SendApplicationQuit();
    EXPECT_EQ(ServerCoins(), coins);
    EXPECT_EQ((*ServerValue("Currencies"))["Bingos"], Me().Bingo());
    EXPECT_EQ((*ServerValue("DataVersion"))["Value"], Me().DataVersion());

    // The next start has nothing to reconcile.
    Kill();
    PlayFabManager& again = StartGame();
    ASSERT_TRUE(WaitForState("PlayerListener"));
    EXPECT_EQ(Me().Coins(), coins);
    EXPECT_FALSE(again.GetLoginData()->PlayerWasLoadedFromServer);
}

INSTANTIATE_TEST_SUITE_P(Quits, QuitTest,
                         ::testing::Values(QuitCase{"NotAskedYet", Waiting::NotAsked},
                                           QuitCase{"HeldByTheInterval", Waiting::HeldByTheInterval},
                                           QuitCase{"HeldByARound", Waiting::HeldByARound}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

TEST_F(LoginAndSyncFlowTest, AQuitTheBackendDoesNotAnswerInTimeEndsAllTheSameAndTheNextStartUploads) {
    PlayFabManager& manager = StartListening();
    manager.SetQuitUploadWait(0.2);
    Me().AddCoins(100, std::nullopt, false);
    const std::int64_t coins = Me().Coins();
    client->ScriptNextCall({.hold = true, .api = "ExecuteCloudScript"});
    engine::LogCapture log;
    world->SendApplicationQuit();
    EXPECT_TRUE(log.ContainsError("[PLAY_FAB] The backend did not take the last changes within 0.2 s of quitting"));
    EXPECT_NE(ServerCoins(), coins);
    Kill();
    StartGame();
    ASSERT_TRUE(WaitForState("PlayerListener"));
    EXPECT_EQ(Me().Coins(), coins);
    ASSERT_TRUE(WaitUntil([&] { return ServerCoins() == coins; }));
}

}  // namespace
