/*
 * Runs the analytics adapters, singly or behind the Analytic facade, against services that record
 * what they receive, and compares those records. A test creates adapters, starts them with or
 * without a player id, makes reports, advances frames where delivery needs them, and then reads a
 * record as events or as properties. The services and FacebookManager hold state for the whole
 * process, so the fixture resets the Facebook part around each test, and tests that span several
 * runs of the game call Restart between them.
 */
#include <gtest/gtest.h>

#include "AnalyticsFixture.h"
#include "analytics/AppsflyerAnalytic.h"
#include "analytics/FacebookAnalytic.h"
#include "engine/Debug.h"
#include "social/FacebookManager.h"
#include "backend/ManualTimeProvider.h"
#include "backend/PlayFabManager.h"
#include "social/FriendsList.h"

using services::ServiceJson;

namespace {

services::AnalyticsService& firebase() { return services::AnalyticsService::Firebase(); }
services::AnalyticsService& devToDev() { return services::AnalyticsService::DevToDev(); }
services::AnalyticsService& appsFlyer() { return services::AnalyticsService::AppsFlyer(); }
services::AnalyticsService& facebook() { return services::AnalyticsService::Facebook(); }
services::BugsnagClient& bugsnag() { return services::BugsnagClient::Instance(); }

// A Facebook SDK that is initialised; app events go to the Facebook stand-in.
class InitializedSdk : public IFacebookSdk {
public:
    // Saying yes at once lets FacebookManager pass app events on without an initialisation first.
    // The other methods do nothing and never call their callbacks, so a test that tried to log in
    // through this class would get no answer.
    bool IsInitialized() const override { return true; }
    bool IsLoggedIn() const override { return false; }
    void LogIn(const std::vector<std::string>&, std::function<void(std::optional<std::string>)>) override {}
    void LogOut() override {}
    void GetAccessToken(std::function<void(std::optional<std::string>)>) override {}
    void GetUserInformation(std::function<void(FacebookFields)>, std::function<void(std::string)>) override {}
};

// A friends list over an unconnected backend; tests give it its content.
struct Friends {
    Friends() : backend(engine::GameObject::Create("PlayFabManager")->AddComponent<PlayFabManager>()) {}
    // A refresh from the backend that brought these entries.
    void Refreshed(std::vector<FriendData> entries) {
        // The list is refilled as a whole, so entries from an earlier call do not add to the new
        // count.
        list.Friends.clear();
        for (auto& entry : entries) list.Friends.push_back(std::make_shared<FriendData>(std::move(entry)));
        // Reports the refresh as arrived. Filling the list alone is not enough: the adapters set
        // no friends properties until a response has come in.
        list.ProcessResponse(true);
    }
    // Members are initialised in the order they are declared, and list is built from backend and
    // clock, so both have to stay above it.
    PlayFabManager* backend;
    ManualTimeProvider clock{engine::DateTime::FromUnixSeconds(1'800'000'000)};
    FriendsList list{*backend, clock, nullptr, 60};
};

// Adds readers for the properties a service was given and helpers that start Firebase and fill a
// profile. Many tests build an adapter themselves and start it directly, which keeps the facade
// and the other services out of the result.
class AdaptersTest : public analytics_test::AnalyticsTest {
protected:
    // FacebookManager keeps its SDK and its disabled flag in static state, so without the reset a
    // test would begin with whatever was set before it.
    void SetUp() override {
        AnalyticsTest::SetUp();
        FacebookManager::ResetForTests();
    }
    // The reverse of SetUp: the Facebook state goes first, while what the base class provides
    // still exists.
    void TearDown() override {
        FacebookManager::ResetForTests();
        AnalyticsTest::TearDown();
    }

    // The value a service holds for a property now (the last one set), "absent" when never set.
    static ServiceJson Last(services::AnalyticsService& service, const std::string& name) {
        // The loop walks the whole record and keeps overwriting, so the latest setting wins. The
        // text absent tells a property that was never set from one set to an empty text, a
        // difference the table of values below depends on.
        ServiceJson value = "absent";
        for (const auto& [key, v] : PropertyLines(service))
            if (key == name) value = v;
        return value;
    }
    // Keeps the order of arrival and any repeats, so a comparison also catches a property that was
    // sent twice.
    static std::vector<std::string> PropertyNames(services::AnalyticsService& service) {
        std::vector<std::string> names;
        for (const auto& [key, v] : PropertyLines(service)) names.push_back(key);
        return names;
    }
    // A Firebase adapter started with a known user and a finished dependency check.
    std::shared_ptr<FirebaseAnalytic> StartFirebase(const std::string& userId, FriendsList* friends = nullptr) {
        auto adapter = std::make_shared<FirebaseAnalytic>(player);
        // The dependency check answers on a worker thread, then two frames later on the main loop.
        EXPECT_TRUE(testsupport::WaitWithoutFrames([] { return FirebaseAnalytic::IsDependenciesChecked() || Dispatcher::PendingCount() > 0; }));
        // Three frames cover the two that the answer takes on the main loop and leave one over, so
        // Start finds the check finished.
        Steps(3);
        adapter->Start(player, userId, nullptr, ApplicationMode::Full, friends);
        return adapter;
    }

    // Picks values that the services render differently: the description of 50 characters is
    // longer than the 36 that Firebase keeps, the version and the purchase count are numbers that
    // Firebase gets as text, and the last purchase time is empty, which devtodev treats as a
    // removal.
    void FillProfile() {
        player->PersonalData().SetTagConfigDescription(std::string(50, 'd'));
        player->PersonalData().SetTagConfigUrl(std::string("https://example.com/tags.json"));
        player->PersonalData().SetTagConfigVersion(7);
        player->Statistic().SetPurchaseCount(3);
        player->Statistic().SetLastPurchaseTime(std::string());
    }
};

// Compares first the full order of property names for each service and then selected values. The
// three adapters start with the same player, id and friends, so any difference comes from the
// adapters.
TEST_F(AdaptersTest, EachServiceGetsTheWholeDescriptionInItsOrderAndForm) {
    FillProfile();
    Friends friends;
    auto firebaseAdapter = StartFirebase("P1", &friends.list);
    auto devToDevAdapter = std::make_shared<DevToDevAnalytic>();
    devToDevAdapter->Start(player, "P1", nullptr, ApplicationMode::Full, &friends.list);
    auto bugSnagAdapter = std::make_shared<BugSnagAnalytic>();
    bugSnagAdapter->Start(player, "P1", nullptr, ApplicationMode::Full, &friends.list);

    // These twelve come in one unbroken run and in this order at all three services. A property
    // added to the common description has to be entered here at its exact place.
    const std::vector<std::string> common{"first_launch", "first_launch_unix", "day", "purchaser", "purchase_count",
                                          "rounds", "last_purchase_time", "tag_config_description", "tcd_android",
                                          "tcd_ios", "tag_config_url", "tag_config_version"};
    // Also the same for all three, but kept apart because Firebase puts VIPsubscriber between
    // these names and the ones above.
    const std::vector<std::string> vip{"in_vip_club", "was_in_vip_club", "subscription_state",
                                       "subscription_platform", "subscription_id"};
    // Concatenates the parts, so that each expectation shows just where a service departs from the
    // shared lists.
    auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // No refresh of the friends list yet: no friends properties.
    EXPECT_EQ(PropertyNames(firebase()),
              join({{"playfab_id", "sign_up_method", "coins", "bingo_chips", "power_ups"}, common, {"VIPsubscriber"},
                    vip, {"level_vip", "level"}}));
    EXPECT_EQ(PropertyNames(devToDev()),
              join({{"playfab_id", "game_mode", "coins", "bingo_chips", "power_ups"}, common, vip,
                    {"level_vip", "level", "random_number"}}));
    EXPECT_EQ(PropertyNames(bugsnag()),
              join({{"playfab_id", "game_mode", "coins", "bingo_chips", "keys", "extra_times", "power_ups"}, common,
                    vip, {"level_vip", "level"}}));

    // name, Firebase, devtodev, Bugsnag ("absent": not set; "-": removed from the card)
    struct Row {
        const char* name;
        ServiceJson firebase, devToDev, bugsnag;
    };
    // In these rows Firebase gets texts and the others get typed values: the purchase count is the
    // text 3 there and the number 3 elsewhere. Truth values take two forms at Firebase, since
    // purchaser is 1 but in_vip_club is False. An empty text stays empty at Firebase and Bugsnag,
    // while devtodev has the property removed. The description of 50 characters is cut to 36 at
    // Firebase alone.
    const std::vector<Row> rows{
        {"playfab_id", "P1", "P1", "P1"},
        {"sign_up_method", "Playfab", "absent", "absent"},
        {"game_mode", "absent", "full", "full"},
        {"coins", "0", 0, 0},
        {"purchaser", "1", true, true},
        {"purchase_count", "3", 3, 3},
        {"last_purchase_time", "", "-", ""},
        {"tag_config_description", std::string(36, 'd'), std::string(50, 'd'), std::string(50, 'd')},
        {"tcd_android", "", "-", ""},
        {"tag_config_version", "7", 7, 7},
        {"VIPsubscriber", "0", "absent", "absent"},
        {"in_vip_club", "False", false, false},
        {"subscription_state", "Invalid", "Invalid", "Invalid"},
        {"subscription_id", "", "-", ""},
        {"level", "1", 1, 1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Last(firebase(), row.name), row.firebase) << row.name;
        EXPECT_EQ(Last(devToDev(), row.name), row.devToDev) << row.name;
        EXPECT_EQ(Last(bugsnag(), row.name), row.bugsnag) << row.name;
    }
    // The value changes from run to run, so only its type and range can be checked. The conversion
    // throws for a text, so a property that was never set fails here too.
    std::int64_t random = Last(devToDev(), "random_number").get<std::int64_t>();
    EXPECT_GE(random, 0);
    EXPECT_LE(random, 99);
    // devtodev hears of the level before the two level properties.
    auto uploaded = devToDev().Uploaded();
    auto level = std::find_if(uploaded.begin(), uploaded.end(), [](auto& l) { return l["call"] == "currentLevel"; });
    // The next check reads the neighbour of this iterator, so the search must have succeeded
    // before it.
    ASSERT_NE(level, uploaded.end());
    // Being directly behind the level call is the rule tested here. The property level comes after
    // level_vip, as the list of names above shows, so both follow the call.
    EXPECT_EQ((*(level + 1))["key"], "level_vip");
}

TEST_F(AdaptersTest, ChangesOfThePlayerAndTheFriendsKeepTheDescriptionCurrent) {
    Friends friends;
    auto firebaseAdapter = StartFirebase("P1", &friends.list);
    auto devToDevAdapter = std::make_shared<DevToDevAnalytic>();
    devToDevAdapter->Start(player, "P1", nullptr, ApplicationMode::Full, &friends.list);
    auto bugSnagAdapter = std::make_shared<BugSnagAnalytic>();
    bugSnagAdapter->Start(player, "P1", nullptr, ApplicationMode::Full, &friends.list);
    // The description sent at the start is already in each record. These lengths let the checks
    // below look only at what a change adds.
    const std::size_t firebaseBefore = PropertyLines(firebase()).size();
    const std::size_t devToDevBefore = PropertyLines(devToDev()).size();
    const std::size_t bugsnagBefore = PropertyLines(bugsnag()).size();
    auto namesSince = [](services::AnalyticsService& service, std::size_t from) {
        std::vector<std::string> names;
        auto lines = PropertyLines(service);
        for (std::size_t i = from; i < lines.size(); ++i) names.push_back(lines[i].first);
        return names;
    };

    // Three fields change, but GameSpeed has no property, so two names follow. devtodev also sends
    // its random_number again, ahead of them.
    player->EntitiesChanged.Invoke({PlayerField::Coins, PlayerField::Keys, PlayerField::GameSpeed}, false);
    EXPECT_EQ(namesSince(firebase(), firebaseBefore), (std::vector<std::string>{"coins", "keys"}));
    EXPECT_EQ(namesSince(devToDev(), devToDevBefore), (std::vector<std::string>{"random_number", "coins", "keys"}));
    EXPECT_EQ(namesSince(bugsnag(), bugsnagBefore), (std::vector<std::string>{"coins", "keys"}));

    // A change of the list before its first refresh since the reconnection keeps the old values.
    friends.list.Friends.push_back(std::make_shared<FriendData>());
    // Raised by hand, with no response from the backend. The list holds one entry by now, yet the
    // property stays unset instead of becoming 1.
    friends.list.Changed.Invoke();
    EXPECT_EQ(Last(firebase(), "friends"), "absent");

    // Three entries arrive and one of them has the accepted tag, so friends becomes 3 and
    // added_friends 1. The entry pushed by hand above is cleared by the refresh and does not make
    // it 4.
    FriendData added;
    added.PlayFabId = "F2";
    added.Tags = {"accepted"};
    friends.Refreshed({FriendData{}, added, FriendData{}});
    // The cast gives the braces a single element type, which could not be deduced from a mix of
    // pointers to AnalyticsService and to BugsnagClient.
    for (services::AnalyticsService* service : {&firebase(), &devToDev(), static_cast<services::AnalyticsService*>(&bugsnag())}) {
        EXPECT_EQ(Last(*service, "friends"), service == &firebase() ? ServiceJson("3") : ServiceJson(3));
        EXPECT_EQ(Last(*service, "added_friends"), service == &firebase() ? ServiceJson("1") : ServiceJson(1));
    }
}

// With an empty id there is nobody to attach properties to. Neither the start, nor a change of the
// player, nor a refresh of the friends may send one, and the login has to make up for all of them.
TEST_F(AdaptersTest, NothingIsDescribedBeforeTheServiceKnowsThePlayer) {
    Friends friends;
    auto devToDevAdapter = std::make_shared<DevToDevAnalytic>();
    devToDevAdapter->Start(player, "", nullptr, ApplicationMode::Full, &friends.list);
    auto bugSnagAdapter = std::make_shared<BugSnagAnalytic>();
    bugSnagAdapter->Start(player, "", nullptr, ApplicationMode::Full, &friends.list);
    player->EntitiesChanged.Invoke({PlayerField::Coins}, false);
    friends.Refreshed({FriendData{}});
    EXPECT_TRUE(PropertyLines(devToDev()).empty());
    EXPECT_TRUE(PropertyLines(bugsnag()).empty());

    // The login sends one full description taken from the state of that moment. The refresh that
    // came while the player was unknown is part of it, so friends is 1 without a further refresh.
    bugSnagAdapter->Login("P1", false, {});
    EXPECT_EQ(Last(bugsnag(), "playfab_id"), "P1");
    EXPECT_EQ(Last(bugsnag(), "friends"), 1);
}

// The start line of devtodev carries the player's id, so the adapter holds everything back until
// an id is known.
TEST_F(AdaptersTest, DevToDevStartsAtTheLoginAndFollowsTheBackendAccount) {
    auto adapter = std::make_shared<DevToDevAnalytic>();
    // Reported before Start and before any id. It has to come out behind the start line and ahead
    // of the login event.
    adapter->SendEvent("early", nullptr);
    adapter->Start(player, "", nullptr, ApplicationMode::Full, nullptr);
    Steps(2);
    EXPECT_FALSE(DevToDevAnalytic::IsInitialized());
    EXPECT_TRUE(Uploaded(devToDev()).empty());

    adapter->Login("P1", false, {});
    Steps(3);
    auto lines = EventLines(devToDev());
    // Guards the indexing below: the start line and two events must be there.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0]["call"], "start");
    EXPECT_EQ(lines[0]["userId"], "P1");
    EXPECT_EQ(Uploaded(devToDev()),
              (std::vector<std::string>{"start", "customEvent early", "customEvent login"}));

    // The same account under a new id is renamed; another account is switched to.
    adapter->Login("P1-renamed", false, {});
    // The flag picks the call: false with a new id gives replaceUserId from P1 to P1-renamed, true
    // gives setUserId with P2. A rename names the old id as well, so the adapter has to remember
    // the last one it used.
    adapter->Login("P2", true, {});
    Steps(3);
    lines = EventLines(devToDev());
    std::vector<ServiceJson> users;
    for (const auto& line : lines)
        if (line["call"] == "replaceUserId" || line["call"] == "setUserId") {
            // Works on a copy without the time, so that the two calls can be compared exactly and
            // in their order.
            ServiceJson user = line;
            user.erase("time");
            users.push_back(user);
        }
    EXPECT_EQ(users, (std::vector<ServiceJson>{
                         ServiceJson::parse(R"({"call":"replaceUserId","fromUserId":"P1","toUserId":"P1-renamed"})"),
                         ServiceJson::parse(R"({"call":"setUserId","userId":"P2"})")}));
    // Switching the account also sends the description again, so the property does not stay at the
    // earlier id.
    EXPECT_EQ(Last(devToDev(), "playfab_id"), "P2");
}

TEST_F(AdaptersTest, ThePaymentManagerWaitsForDevToDevAndAnEarlySubscriptionIsReportedAtItsStart) {
    auto adapter = std::make_shared<DevToDevAnalytic>();
    int storeReady = 0;
    // Asked before the adapter has started. The callback is neither called nor lost: its count
    // stays 0 until the service has started and answered, and then becomes 1.
    adapter->SetStoreController(nullptr, nullptr, [&] { ++storeReady; });
    services::StoreProduct product;
    adapter->Subscription(4.99, "vip_week", "subscription", "USD", &product);
    Steps(3);
    EXPECT_EQ(storeReady, 0);
    // Makes the service want the transaction history, which is why sendSubscriptionHistory appears
    // in the order below.
    devToDev().SetRestoreTransactionHistoryRequired(true);

    adapter->Start(player, "P1", nullptr, ApplicationMode::Full, nullptr);
    EXPECT_EQ(storeReady, 0);  // the answer comes on the main loop
    Steps(2);
    EXPECT_EQ(storeReady, 1);
    std::vector<std::string> calls;
    for (const auto& line : EventLines(devToDev())) calls.push_back(line["call"]);
    // The subscription was reported before the start but comes last: tracking is switched on and
    // the history is sent ahead of it.
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "subscriptionTracking", "sendSubscriptionHistory",
                                               "subscriptionPayment"}));
    // The product is left as constructed, and no line may then carry a receipt key, not even an
    // empty one.
    for (const auto& line : EventLines(devToDev())) EXPECT_FALSE(line.contains("receipt"));

    // A refusing service still lets the shop open.
    devToDev().RefuseNext(1, 500, "down", "subscriptionTracking");
    // Created before the call, so that the error logged for the refused request is caught. Exactly
    // one is expected.
    engine::LogCapture log;
    adapter->SetStoreController(nullptr, nullptr, [&] { ++storeReady; });
    Steps(2);
    // A count of 2 means that the new callback ran once despite the refusal and that the first one
    // was not run again.
    EXPECT_EQ(storeReady, 2);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(AdaptersTest, WithoutConsentNoServiceSendsAnythingAndAWithdrawnConsentStopsDevToDev) {
    Analytic::Create(player);
    // Facebook is made able to send before anything is reported. Otherwise its silence would say
    // nothing about the consent.
    FacebookManager::SetIsDisabled(false);
    FacebookManager::SetSdk(std::make_shared<InitializedSdk>());
    Analytic::SendUniqueEvent("rounds_played_1");
    // Reported before the start, when the facade has not yet been told the mode. Unlike the
    // milestone above it, this purchase does not turn up at AppsFlyer in the later run.
    Analytic::Purchase(1.99, "coins_1", "coins", "T-1", "USD");
    Analytic::StartApplication(player, "P1", nullptr, ApplicationMode::WithoutConsent, nullptr);
    Analytic::Login("P1", false, {});
    Analytic::SendEvent("lobby_open");
    Steps(5);
    // Empty means that not even a start line or a user id got out, although a player id was given
    // and several frames have passed.
    for (services::AnalyticsService* service :
         {&firebase(), &devToDev(), &appsFlyer(), &facebook(), static_cast<services::AnalyticsService*>(&bugsnag())})
        EXPECT_TRUE(service->Uploaded().empty()) << service->Name();

    // Consent given in a later run: what was queued before it follows, and so do the milestones the
    // attribution library kept, the first run's included.
    Restart();
    FacebookManager::SetSdk(std::make_shared<InitializedSdk>());
    Analytic::Create(player);
    Analytic::SendUniqueEvent("rounds_played_10");
    Analytic::SendEvent("before_consent");
    // Creating the adapters and reporting is not enough: AppsFlyer stays silent until
    // StartApplication brings the mode with consent.
    EXPECT_TRUE(appsFlyer().Uploaded().empty());
    Analytic::StartApplication(player, "P1", nullptr, ApplicationMode::Full, nullptr);
    Steps(5);
    // The milestone of the run without consent stands before the new one, and each appears once.
    EXPECT_EQ(Uploaded(appsFlyer()),
              (std::vector<std::string>{"start", "sendEvent rounds_played_1", "sendEvent rounds_played_10"}));
    // Other lines surround the event at devtodev, so the test searches for it instead of comparing
    // the whole list.
    std::vector<std::string> devToDevEvents = Uploaded(devToDev());
    EXPECT_NE(std::find(devToDevEvents.begin(), devToDevEvents.end(), "customEvent before_consent"),
              devToDevEvents.end());

    // The withdrawal applies to the very next report, with no frame in between.
    Analytic::WithdrawConsent();
    Analytic::SendEvent("after_withdrawal");
    Steps(2);
    devToDevEvents = Uploaded(devToDev());
    EXPECT_EQ(std::find(devToDevEvents.begin(), devToDevEvents.end(), "customEvent after_withdrawal"),
              devToDevEvents.end());
}

TEST_F(AdaptersTest, AServiceOfflineForAWhileGetsEverythingInOrderWhenItReturns) {
    // A first run: the backend has not answered yet, so no service knows the player and each keeps
    // its queue; then the phone goes offline, the backend answers, and the queues drain into the
    // services' own offline buffers.
    Analytic::Create(player);
    Analytic::StartApplication(player, "", nullptr, ApplicationMode::Full, nullptr);
    ASSERT_TRUE(testsupport::StepUntil(*world, [] { return FirebaseAnalytic::IsFirebaseAppStarted(); }));
    // Six reports of different shapes, so that the queues have to restore more than event names.
    // The first two are the ones that Firebase takes.
    Analytic::SendUniqueEvent("rounds_played_1");
    Analytic::InitiatedCheckout("coins_1", "coins", 1, "USD", 1.5f);
    Analytic::TutorialStart();
    Analytic::StartBingoRound(1, "Paris");
    Analytic::StartBingoRound(2, "Rome");
    Analytic::ItemAcquired("shop_rm", 100, "coins", 600, true, std::nullopt);
    Steps(3);

    struct Service {
        services::AnalyticsService* service;
        std::vector<std::string> calls;  // the event calls of that service, the rest left out
        std::vector<std::string> expected;
    };
    // Of the same six reports Firebase keeps two, while devtodev and Bugsnag keep all six under
    // their own names. Every list then ends with login and late, which were reported after the
    // service went offline.
    std::vector<Service> table{
        {&firebase(),
         {"logEvent"},
         {"logEvent rounds_played_1", "logEvent begin_checkout", "logEvent login", "logEvent late"}},
        {&devToDev(),
         {"customEvent", "tutorial", "startProgressionEvent", "currencyAccrual"},
         {"customEvent rounds_played_1", "customEvent begin_checkout", "tutorial", "startProgressionEvent Paris",
          "startProgressionEvent Rome", "currencyAccrual", "customEvent login", "customEvent late"}},
        {&bugsnag(),
         {"leaveBreadcrumb"},
         {"leaveBreadcrumb rounds_played_1", "leaveBreadcrumb begin_checkout", "leaveBreadcrumb tutorial_begin",
          "leaveBreadcrumb start_progression_event", "leaveBreadcrumb start_progression_event",
          "leaveBreadcrumb earn_virtual_currency", "leaveBreadcrumb login", "leaveBreadcrumb late"}},
    };
    // Keeps the lines whose first word is among the row's calls, so that start and user lines do
    // not disturb the order. A line without a space, such as tutorial, works as well: find returns
    // npos, and substr then gives the whole text.
    auto events = [](const Service& row) {
        std::vector<std::string> names;
        for (const std::string& line : Uploaded(*row.service))
            if (std::find(row.calls.begin(), row.calls.end(), line.substr(0, line.find(' '))) != row.calls.end())
                names.push_back(line);
        return names;
    };
    for (const Service& row : table) {
        EXPECT_TRUE(events(row).empty()) << row.service->Name();
        // Has to come before the login, which releases the queues: they must drain while the
        // service cannot be reached.
        row.service->SetOffline(true);
    }

    Analytic::Login("P1", false, {});
    Step();
    Analytic::SendUniqueEvent("late");  // while the queues drain: after them
    // Enough frames for the queues to empty themselves into the services. No further frame is run
    // before the final comparison, so a queue that stopped halfway would show there.
    Steps(15);
    for (const Service& row : table) EXPECT_TRUE(events(row).empty()) << row.service->Name();

    for (const Service& row : table) {
        // The service hands over its buffer within this call; the next line reads the full result
        // at once.
        row.service->SetOffline(false);
        EXPECT_EQ(events(row), row.expected) << row.service->Name();
        EXPECT_EQ(row.service->DroppedWhileOffline(), 0u);
    }
    EXPECT_TRUE(Analytic::BugSnagAnalytic()->EventsQueue().Empty());

    // What the queued records carried survives the wait.
    std::vector<ServiceJson> lines;
    // Leaves the tutorial, the two rounds and the accrual: four lines, in the order they were
    // reported, which the indexes below depend on.
    for (const auto& line : EventLines(devToDev()))
        if (line["call"] != "customEvent" && line["call"] != "start" && line["call"] != "replaceUserId")
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["step"], -1);
    EXPECT_EQ(lines[1]["source"], "");
    EXPECT_EQ(lines[2]["name"], "Rome");
    // No end of the Paris round is reported in this test, yet it is the source of Rome: starting a
    // round is enough to make it the predecessor of the next.
    EXPECT_EQ(lines[2]["source"], "Paris");
    EXPECT_EQ(lines[3]["accrualType"], "Bought");
}

TEST_F(AdaptersTest, FacebookGetsItsEventsThroughTheFacebookManager) {
    auto adapter = std::make_shared<FacebookAnalytic>();
    FacebookManager::SetIsDisabled(false);
    FacebookManager::SetSdk(std::make_shared<InitializedSdk>());
    // The SDK is already in place, so Facebook is available at this point. The event still leaves
    // no line, because it comes ahead of Start.
    adapter->SendUniqueEvent("before_start");
    // An empty id is enough here: Facebook gets its start line at once, where devtodev and
    // AppsFlyer wait for the login.
    adapter->Start(player, "", nullptr, ApplicationMode::Full, nullptr);
    adapter->SendUniqueEvent("rounds_played_1");
    adapter->InitiatedCheckout("coins_1", "coins", 2, "USD", 1.5f);
    adapter->PurchaseCancelled("coins_1", "coins", 2, "USD", 1.5f);
    adapter->FacebookConnect();
    // The item name is empty, so the line has no fb_content_type, while the subscription below
    // keeps its own.
    adapter->Purchase(1.99, "coins_1", "", "T-1", "USD", 1);
    adapter->Purchase(1.99, "coins_1", "coins", "T-2", "", 1);  // no currency: nothing
    adapter->Subscription(4.99, "vip_week", "subscription", "USD", nullptr);
    // One report gives two lines: the ad_revenue event with its details, and a purchase of 0.25
    // with the network's name as content id.
    adapter->LogAdRevenue("applovin", AdvertisingNetwork::Chartboost, 0.25, "USD");
    // The service may still be working when the last report returns. Reading earlier could catch
    // only part of the lines.
    facebook().WaitForIdle();
    std::vector<std::string> lines;
    // Prices are compared as floats and taken out of the text. 1.99 has no exact binary form, so a
    // float widened to double would print with extra digits. Values such as 1.5 and 0.25 are exact
    // and can stay in the compared lines.
    std::vector<float> prices;
    for (ServiceJson line : facebook().Uploaded()) {
        line.erase("time");
        if (line.contains("price")) {
            prices.push_back(line["price"].get<float>());
            line.erase("price");
        }
        lines.push_back(line.dump());
    }
    // One price for each logPurchase line: the purchase, the subscription and the ad revenue. The
    // purchase without a currency adds none, and the checkout carries its amount as valueToSum.
    EXPECT_EQ(prices, (std::vector<float>{1.99f, 4.99f, 0.25f}));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"({"call":"start"})",
                         R"({"call":"logAppEvent","name":"rounds_played_1","parameters":{}})",
                         R"({"call":"logAppEvent","name":"fb_mobile_initiated_checkout","valueToSum":1.5,"parameters":{"fb_content_id":"coins_1","fb_content_type":"coins","fb_num_items":2,"fb_payment_info_available":1,"fb_currency":"USD"}})",
                         R"({"call":"logAppEvent","name":"fb_mobile_purchase_cancelled","valueToSum":1.5,"parameters":{"fb_num_items":2,"fb_content_type":"coins","fb_content_id":"coins_1","fb_currency":"USD"}})",
                         R"({"call":"logAppEvent","name":"fb_mobile_complete_registration","valueToSum":1.0,"parameters":{"fb_registration_method":"Facebook"}})",
                         R"({"call":"logPurchase","currency":"USD","parameters":{"fb_num_items":1,"fb_content_id":"coins_1","fb_currency":"USD"}})",
                         R"({"call":"logPurchase","currency":"USD","parameters":{"fb_num_items":1,"fb_content_type":"subscription","fb_content_id":"vip_week","fb_currency":"USD"}})",
                         R"({"call":"logAppEvent","name":"ad_revenue","parameters":{"monetization_network":"applovin","mediation_network":"Chartboost","event_revenue":0.25,"revenue_currency":"USD"}})",
                         R"({"call":"logPurchase","currency":"USD","parameters":{"fb_num_items":1,"fb_content_id":"Chartboost","fb_currency":"USD"}})",
                     }));
}

// A milestone is offered once per installation: one reached in a run that ends before any backend id
// was known (so before AppsFlyer started) still reaches AppsFlyer when a later run starts it.
TEST_F(AdaptersTest, AMilestoneOfARunThatEndsBeforeAppsFlyerStartsReachesItInALaterRun) {
    Analytic::Create(player);
    Analytic::StartApplication(player, "", nullptr, ApplicationMode::Full, nullptr);
    Analytic::SendUniqueEvent("rounds_played_1");
    Steps(2);
    EXPECT_TRUE(appsFlyer().Uploaded().empty());
    // The flag says that the milestone has been used up, although nothing was delivered. A later
    // run cannot count on its being offered again and has to find it in storage.
    EXPECT_TRUE(PersistenceManager::GetBool("rounds_played_1"));

    // The process ends: the library's memory goes with it.
    Restart();
    // Leaves what the game itself persisted as the only source from which the second run can take
    // the milestone.
    appsFlyer().Reset();
    Analytic::Create(player);
    Analytic::SendUniqueEvent("rounds_played_1");  // already sent: not offered again
    Analytic::StartApplication(player, "P1", nullptr, ApplicationMode::Full, nullptr);
    Steps(2);
    // One line and not two: the stored milestone is delivered, and the repeat above adds nothing.
    EXPECT_EQ(Uploaded(appsFlyer()), (std::vector<std::string>{"start", "sendEvent rounds_played_1"}));

    // Sent once: a third run has nothing left to send.
    Restart();
    appsFlyer().Reset();
    Analytic::Create(player);
    Analytic::StartApplication(player, "P1", nullptr, ApplicationMode::Full, nullptr);
    Steps(2);
    // The delivery in the second run must have removed the milestone from storage, or it would
    // follow the start line again.
    EXPECT_EQ(Uploaded(appsFlyer()), (std::vector<std::string>{"start"}));
}

TEST_F(AdaptersTest, AppsFlyerMilestonesWaitForItsStartAndPurchasesNeedIt) {
    AppsflyerAnalytic adapter;
    adapter.SendUniqueEvent("rounds_played_10");
    adapter.SendUniqueEvent("level_up_5");  // not a milestone of AppsFlyer
    adapter.Start(player, "", nullptr, ApplicationMode::Full, nullptr);
    // Start was given no id, so AppsFlyer is not running yet. A purchase made now is dropped for
    // good: the final list holds none, while rounds_played_10 waits and arrives.
    adapter.Purchase(1.99, "coins_1", "coins", "T-1", "USD", 1);
    EXPECT_TRUE(Uploaded(appsFlyer()).empty());
    // The id starts the service and releases the waiting milestone. No frame is run in this test,
    // so the adapter has to do both without one.
    adapter.Login("P1", false, {});
    adapter.SendUniqueEvent("rounds_played_30");
    adapter.LogAdRevenue("applovin", AdvertisingNetwork::Chartboost, 0.25, "USD");
    EXPECT_EQ(Uploaded(appsFlyer()), (std::vector<std::string>{"start", "sendEvent rounds_played_10",
                                                                "sendEvent rounds_played_30", "logAdRevenue"}));
    EXPECT_EQ(appsFlyer().Uploaded().back()["mediationNetwork"], 10);
}

}  // namespace
