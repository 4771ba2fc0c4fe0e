#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StartUpFixture.h"
#include "analytics/DevToDevAnalytic.h"
#include "analytics/FirebaseAnalytic.h"
#include "backend/DeviceClock.h"
#include "backend/PlayFabManager.h"
#include "backend/PlayerListenerState.h"
#include "engine/ui/UILabel.h"
#include "player/Player.h"
#include "server/BackendServer.h"
#include "services/dynamic_links/DynamicLinks.h"
#include "services/messaging/PushMessaging.h"
#include "services/playfab/PlayFabClient.h"
#include "services/remote_config/FirebaseRemoteConfig.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PopupsManager.h"

namespace {

// What opened the game the player comes back to: its icon, a push message or a shared link, handled
// as the game starts (or, given seconds, that long before the welcome-back decision).
enum class Opener { Icon, PushMessage, SharedLink };
struct Case {
    const char* name;
    Opener opener;
    int secondsBeforeTheDecision;
};

// A player comes back after more than the configured week away. Opened from its icon, the game
// welcomes him with the configured gift in its message box; opened by a push message or a shared
// link less than the configured minute before, it shows that message's or link's own box and gift
// instead, and no welcome-back gift.
class WelcomeBackTest : public StartUpTest, public ::testing::WithParamInterface<Case> {
protected:
    WelcomeBackTest() {
        clock = std::make_shared<ManualDeviceClock>(engine::DateTime(2026, 12, 1, 10, 0, 0, engine::DateTimeKind::Utc));
        DeviceClock::Set(clock);
    }
    ~WelcomeBackTest() override {
        services::PlayFabClient::DefaultInstance()->SetServerUrl("");
        services::FirebaseRemoteConfig::DefaultInstance()->SetServerValues(std::nullopt);
        services::PushMessaging::Instance().Reset();
        services::DynamicLinks::Instance().Reset();
        // The game's own services ran: none of them stays started for the next test.
        services::AndroidPlatform::Instance().WaitForIdle();
        SettleServices();
        world.reset();
        DevToDevAnalytic::ResetForTests();
        DeviceClock::Set(nullptr);
    }

    // The message boxes shown, by their title and text.
    struct Box {
        std::string title, message;
    };
    // The popup of that path on the stack that has appeared (one made later may wait in the queue
    // above it).
    static PopupController* Showing(const std::string& path) {
        for (PopupController* popup : PopupsManager::Instance()->Popups())
            if (auto* animated = dynamic_cast<AnimatedPopupController*>(popup);
                popup->Path == path && animated && animated->IsShowing())
                return popup;
        return nullptr;
    }
    // A tap on the middle of one of a popup's widgets.
    void Tap(PopupController& popup, const char* path) {
        engine::GameObject* object = popup.gameObject().Find(path);
        ASSERT_NE(object, nullptr) << popup.Path << " has no " << path;
        engine::Input::Source().Tap(
            engine::UISystem::Get().WorldToScreen(object->GetComponent<engine::UIWidget>()->worldCenter()));
        Frames(30);
    }
    static std::string Text(PopupController& popup, const char* path) {
        engine::GameObject* object = popup.gameObject().Find(path);
        auto* label = object ? object->GetComponent<engine::UILabel>() : nullptr;
        return label ? label->text() : std::string();
    }

    std::shared_ptr<ManualDeviceClock> clock;
};

TEST_P(WelcomeBackTest, AGiftOfItsOwnOpensTheGameInsteadOfTheWelcomeBack) {
    const Opener opener = GetParam().opener;
    backendserver::ServiceOptions serverOptions;
    serverOptions.databasePath = (folder / "server.db").string();
    // The server keeps the device's time, so the days away pass for both.
    serverOptions.clockMs = [clock = clock] { return clock->UtcNow().ToUnixMilliseconds(); };
    backendserver::BackendServer server(serverOptions);
    ASSERT_GT(server.Start(0), 0);
    services::PlayFabClient::DefaultInstance()->SetServerUrl(server.Url());
    // The shared link's record, as the remote configuration gives it.
    services::FirebaseRemoteConfig::DefaultInstance()->SetServerValues(std::map<std::string, std::string>{
        {"dl_spring", R"({"Title": "A friend's gift", "Message": "Your friend sent you chips", "Button": "Take",
                         "Reward": {"Bingos": 20}})"}});

    // The game's own analytics services: the welcome-back check and the push messages wait for them.
    Analytic::ClearServices();
    // The first start, played a little: the wheel's spin taken, the tutorial done.
    ASSERT_TRUE(LaunchPastTheStartScene());
    Player::Instance()->Statistic().SetTutorialCompleted(true);
    Player::Instance()->Statistic().SetGotFreeBonusHints(true);
    while (Player::Instance()->DailyPrizes().Spins > 0) Player::Instance()->AddBonusWheelReward(0, 0);
    Frames(10);

    // Eight days later, one more than the configured week.
    NewWorld();
    clock->Advance(engine::TimeSpan::FromDays(8));
    Analytic::ClearServices();
    // The balance changes, by source and balance.
    std::map<std::pair<std::string, std::string>, std::int64_t> changes;
    std::vector<Box> boxes;
    std::vector<NotificationPopupController*> open;
    engine::Subscription watched, shown, hidden;
    Launch({.headless = true});
    ASSERT_TRUE(Until([] { return Player::Instance() && PopupsManager::Instance(); }));
    watched = Player::Instance()->BalanceChanged.Add(
        [&](const BalanceChange& c) { changes[{std::string(c.source), std::string(c.balance)}] += c.change; });
    shown = PopupsManager::Instance()->PopupShown.Add([&](PopupController& popup) {
        if (auto* box = dynamic_cast<NotificationPopupController*>(&popup)) {
            boxes.push_back({Text(popup, "Window/Title"), Text(popup, "Window/Message")});
            open.push_back(box);
        }
    });
    hidden = PopupsManager::Instance()->PopupHidden.Add([&](PopupController& popup) {
        std::erase(open, dynamic_cast<NotificationPopupController*>(&popup));
    });

    // The message or link that opened the game reaches it as soon as its service listens.
    const auto deliver = [&] {
        if (opener == Opener::PushMessage) {
            ASSERT_TRUE(Until([] { return services::PushMessaging::Instance().IsInitialized(); }));
            services::PushMessaging::Instance().Open(
                {"m", {{"MessageBoxTitle", "News"}, {"MessageBoxText", "A gift from us"},
                       {"MessageBoxReward", R"({"Coins": 300})"}}});
            services::PushMessaging::Instance().WaitForIdle();
        } else if (opener == Opener::SharedLink) {
            ASSERT_TRUE(Until([] { return FirebaseAnalytic::IsFirebaseAppStarted(); }));
            Frames(2);
            services::DynamicLinks::Instance().Receive("https://gloamfest.page.link/?token=spring");
            services::DynamicLinks::Instance().WaitForIdle();
        }
        // The service's thread has handed it over: handled on the main loop a frame later.
        Frames(3);
    };
    // The player closes a box with its button.
    const auto close = [&] { Tap(*open.front(), "Window/Ok"); };
    // The backend has logged in and set the player up: the welcome-back check has started.
    const auto listening = [] {
        PlayFabManager* backend = PlayFabManager::Instance();
        return backend && dynamic_cast<PlayerListenerState*>(backend->CurrentState().get()) != nullptr;
    };
    const int before = GetParam().secondsBeforeTheDecision;
    if (before == 0) deliver();
    // A returning guest may be asked to log in; a box that came first is closed before.
    while (!listening()) {
        ASSERT_TRUE(Until([&] { return Showing("Popups/Login") || !open.empty() || listening(); })) << TopPath();
        if (!open.empty()) close();
        else if (PopupController* login = Showing("Popups/Login")) Tap(*login, "Window/WithoutApple/Guest");
    }
    if (before > 0) {
        // The message or link comes as the check starts, and the given seconds pass before the
        // decision.
        deliver();
        // A minute passes on the device and the server alike: no server time is on its way that
        // would take the jump for the device's clock running fast.
        ASSERT_TRUE(Until([] { return !TimeManager::IsUpdating(); }));
        clock->AdvanceSeconds(before);
    }
    // The decision waits for the analytics service, then for its time-out of game time.
    ASSERT_TRUE(Until([] { return DevToDevAnalytic::IsInitialized(); }));
    Frames(600);
    StopHeadlessPlayer();
    while (!open.empty()) close();

    const auto sum = [&](const std::string& source, const std::string& balance) {
        auto it = changes.find({source, balance});
        return it == changes.end() ? std::int64_t{0} : it->second;
    };
    // The boxes in the order they showed: the opener's own, then the welcome when it is due.
    const bool welcomed = opener == Opener::Icon || before >= 60;
    std::vector<std::string> titles;
    if (opener == Opener::PushMessage) titles.push_back("News");
    if (opener == Opener::SharedLink) titles.push_back("A friend's gift");
    if (welcomed) titles.push_back("Welcome back!");
    std::vector<std::string> shownTitles;
    for (const Box& box : boxes) shownTitles.push_back(box.title);
    EXPECT_EQ(shownTitles, titles);
    const std::map<std::string, std::string> messages{
        {"Welcome back!", "We missed you! Here is a gift to welcome you back."},
        {"News", "A gift from us"},
        {"A friend's gift", "Your friend sent you chips"}};
    for (const Box& box : boxes) EXPECT_EQ(box.message, messages.at(box.title)) << box.title;
    // The welcome's gift is granted with its box, at once; a message's or a link's with its closing.
    EXPECT_EQ(sum("WelcomeBack", "coins"), welcomed ? 5000 : 0);
    EXPECT_EQ(sum("WelcomeBack", "bingo_chips"), welcomed ? 50 : 0);

    EXPECT_TRUE(open.empty());
    EXPECT_EQ(sum("Notification", "coins"), opener == Opener::PushMessage ? 300 : 0);
    EXPECT_EQ(sum("DynamicLink", "bingo_chips"), opener == Opener::SharedLink ? 20 : 0);
    EXPECT_EQ(boxes.size(), titles.size());
}

INSTANTIATE_TEST_SUITE_P(Openers, WelcomeBackTest,
                         ::testing::Values(Case{"FromItsIcon", Opener::Icon, 0},
                                           Case{"ByAPushMessage", Opener::PushMessage, 0},
                                           Case{"ByAPushMessageTenSecondsBefore", Opener::PushMessage, 10},
                                           Case{"ByAPushMessageAMinuteBefore", Opener::PushMessage, 60},
                                           Case{"ByASharedLink", Opener::SharedLink, 0},
                                           Case{"ByASharedLinkAMinuteBefore", Opener::SharedLink, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
