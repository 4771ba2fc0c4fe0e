#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "AnalyticsFixture.h"
#include "engine/Debug.h"

using engine::LogCapture;

namespace {

class QueueTest : public analytics_test::AnalyticsTest {
protected:
    services::BugsnagClient& bugsnag() { return services::BugsnagClient::Instance(); }
    services::AnalyticsService& devToDev() { return services::AnalyticsService::DevToDev(); }

    // Uploaded() gives lines of the form "call name", so "leaveBreadcrumb event_5" loses its first
    // 16 characters, the prefix with its space, and leaves "event_5".
    std::vector<std::string> Breadcrumbs() {
        std::vector<std::string> names;
        for (const std::string& line : Uploaded(bugsnag()))
            if (line.rfind("leaveBreadcrumb ", 0) == 0) names.push_back(line.substr(16));
        return names;
    }
};

TEST_F(QueueTest, EventsBeforeTheIdAreStoredAndSentOldestFirstOneEveryTenthOfASecond) {
    auto adapter = std::make_shared<BugSnagAnalytic>();
    LogCapture log;
    // The queue holds 40, so these 45 push out event_0 to event_4 and event_5 becomes the oldest.
    for (int i = 0; i < 45; ++i) adapter->SendEvent("event_" + std::to_string(i), nullptr);
    EXPECT_EQ(adapter->EventsQueue().Size(), 40u);
    EXPECT_EQ(adapter->EventsQueue().Dropped(), 5u);
    // The oldest go without a trace: a session that never learns the id is no fault.
    EXPECT_TRUE(log.Errors().empty());
    Step();
    Json stored = Json::parse(PersistenceManager::GetString("BugSnagEventsQueue"));
    ASSERT_EQ(stored["$values"].size(), 40u);
    EXPECT_EQ(stored["$type"], "Queue<BugSnagAnalytic.Event>");
    EXPECT_EQ(stored["$values"][0], Json::parse(R"({"$type":"BugSnagAnalytic.Event","Name":"event_5"})"));

    // Starting with an empty id is not enough to begin the drain; the Login below supplies the id.
    adapter->Start(player, "", nullptr, ApplicationMode::Full, nullptr);
    Steps(3);
    EXPECT_TRUE(Breadcrumbs().empty());  // no user id yet
    adapter->Login("P1", false, {});
    // The first goes at once, then one every 0.1 s.
    EXPECT_EQ(Breadcrumbs(), (std::vector<std::string>{"event_5"}));
    Step();
    EXPECT_EQ(Breadcrumbs(), (std::vector<std::string>{"event_5", "event_6"}));
    // Of 41 records, the 40 events and the login itself, two are out; 45 steps are more than the
    // remaining 39 need.
    Steps(45);
    std::vector<std::string> crumbs = Breadcrumbs();
    ASSERT_EQ(crumbs.size(), 41u);
    EXPECT_EQ(crumbs[39], "event_44");
    EXPECT_EQ(crumbs[40], "login");
    EXPECT_FALSE(adapter->EventsQueue().Sending());
    // A drained queue is stored as an empty list, so the next run finds nothing to send again.
    EXPECT_EQ(Json::parse(PersistenceManager::GetString("BugSnagEventsQueue"))["$values"].size(), 0u);
}

// An offer or the tutorial freezes game time; the queue goes on draining meanwhile, so what the
// player does behind them is not dropped from a full queue.
TEST_F(QueueTest, TheQueueDrainsWhileGameTimeIsFrozen) {
    // These 30 and the 40 below exceed the 40 places. They fit only because each frozen step lets
    // one out while one comes in, which keeps the queue at about 29.
    auto adapter = std::make_shared<BugSnagAnalytic>();
    for (int i = 0; i < 30; ++i) adapter->SendEvent("before_" + std::to_string(i), nullptr);
    adapter->Start(player, "P1", nullptr, ApplicationMode::Full, nullptr);
    engine::Time::SetTimeScale(0);
    for (int i = 0; i < 40; ++i) {
        adapter->SendEvent("frozen_" + std::to_string(i), nullptr);
        Step();
    }
    // Enough steps for the 29 or so still waiting, with the time scale still at zero.
    Steps(40);
    engine::Time::SetTimeScale(1);
    EXPECT_EQ(adapter->EventsQueue().Dropped(), 0u);
    EXPECT_TRUE(adapter->EventsQueue().Empty());
    EXPECT_EQ(Breadcrumbs().size(), 70u);
}

TEST_F(QueueTest, AReadyServiceWithAnEmptyQueueSendsDirectlyAndStoresNothing) {
    auto adapter = std::make_shared<DevToDevAnalytic>();
    adapter->Start(player, "P1", nullptr, ApplicationMode::Full, nullptr);
    adapter->SendEvent("lobby_open", nullptr);
    // The frame end is when a queue would be written, so only after it does the missing key prove
    // that nothing was stored.
    Step();
    EXPECT_EQ(Uploaded(devToDev()), (std::vector<std::string>{"start", "customEvent lobby_open"}));
    EXPECT_FALSE(PersistenceManager::HasKey("DevToDevEventsQueue"));
}

TEST_F(QueueTest, AnEventDuringTheDrainJoinsTheEnd) {
    auto adapter = std::make_shared<DevToDevAnalytic>();
    for (int i = 1; i <= 5; ++i) adapter->SendEvent("queued_" + std::to_string(i), nullptr);
    adapter->Start(player, "P1", nullptr, ApplicationMode::Full, nullptr);
    // Start has already sent queued_1, but four records still wait. Sending this one directly
    // would put it ahead of them, so it is queued although the service is ready.
    adapter->SendEvent("late", nullptr);
    Steps(10);
    EXPECT_EQ(Uploaded(devToDev()),
              (std::vector<std::string>{"start", "customEvent queued_1", "customEvent queued_2", "customEvent queued_3",
                                        "customEvent queued_4", "customEvent queued_5", "customEvent late"}));
}

TEST_F(QueueTest, AQueueSurvivesAKillAndIsSentInTheNextRun) {
    {
        auto adapter = std::make_shared<DevToDevAnalytic>();
        adapter->ItemAcquired("Gift", 100, "coins", 600, false, std::nullopt);
        // A text and a number: the upload in the next run must show them as such after their way
        // through the stored JSON.
        AnalyticParameters parameters{{"room", std::string("Paris")}, {"cards", std::int64_t{4}}};
        adapter->SendEvent("round_start", &parameters);
        Step();  // the end of the frame writes and saves
    }
    Restart();  // no quit, no save: as if the process were killed
    auto adapter = std::make_shared<DevToDevAnalytic>();
    // The constructor loads the stored queue, so both records are there before Start.
    ASSERT_EQ(adapter->EventsQueue().Size(), 2u);
    adapter->Start(player, "P1", nullptr, ApplicationMode::Full, nullptr);
    Steps(3);
    auto uploaded = EventLines(devToDev());
    ASSERT_EQ(uploaded.size(), 3u);
    EXPECT_EQ(uploaded[1]["call"], "currencyAccrual");
    EXPECT_EQ(uploaded[1]["accrualType"], "Earned");
    EXPECT_EQ(uploaded[2]["parameters"], services::ServiceJson::parse(R"({"room":"Paris","cards":4})"));
}

// A service takes an event only once it is safe, and only then does the queue let it go: every event
// of the game is in the service's log or still in the queue when the process is killed right after a
// service took one, however busy the service's own thread is.
TEST_F(QueueTest, EveryEventAServiceTookIsInItsLogWhenTheProcessDiesRightAfter) {
    struct Service {
        services::AnalyticsService* client;
        const char* log;
        const char* call;
        const char* queueKey;
        std::function<std::shared_ptr<IBingoAnalytic>()> make;
    };
    const Service list[] = {
        {&devToDev(), "devtodev.log", "customEvent", "DevToDevEventsQueue", [] { return std::make_shared<DevToDevAnalytic>(); }},
        {&bugsnag(), "bugsnag.log", "leaveBreadcrumb", "BugSnagEventsQueue", [] { return std::make_shared<BugSnagAnalytic>(); }},
    };
    auto logged = [&](const Service& s) {
        std::vector<std::string> names;
        std::ifstream in(folder.path() / s.log);
        for (std::string text; std::getline(in, text);) {
            // With exceptions off, a line that cannot be parsed gives a value that is no object
            // and is passed over, so a line cut short by the kill does not end the test.
            auto line = services::ServiceJson::parse(text, nullptr, false);
            if (line.is_object() && line.value("call", "") == s.call) names.push_back(line.value("name", ""));
        }
        return names;
    };
    auto queued = [](const Service& s) {
        std::string text = PersistenceManager::GetString(s.queueKey, "");
        // A missing or empty entry counts as no records; parsing an empty text would throw.
        return text.empty() ? std::size_t{0} : Json::parse(text)["$values"].size();
    };
    // The process dies: nothing more is saved, what the libraries held only in memory is gone.
    auto kill = [&] {
        // Restart() does not reset the service clients, so what they hold in memory has to be
        // given up here.
        for (const Service& s : list) s.client->AbandonInFlight();
        Restart();
    };

    // Events kept before the services knew the player go out one every 0.1 s; the kill comes just after
    // the services took the second.
    std::vector<std::shared_ptr<IBingoAnalytic>> adapters;
    for (const Service& s : list) {
        adapters.push_back(s.make());
        for (int i = 1; i <= 4; ++i) adapters.back()->SendEvent("queued_" + std::to_string(i), nullptr);
    }
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        // With an id given, Start sends queued_1 at once; the single Step below sends queued_2,
        // which leaves two of the four in each queue.
        adapters[i]->Start(player, "P1", nullptr, ApplicationMode::Full, nullptr);
        // Uploads are held back so that the log alone has to show what the service took.
        list[i].client->HoldUploads();
    }
    Step();
    // The old adapters go first, so none of them is left when the next run opens the stored
    // queues.
    adapters.clear();
    kill();
    for (const Service& s : list) {
        SCOPED_TRACE(s.log);
        std::vector<std::string> names = logged(s);
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names, (std::vector<std::string>{"queued_1", "queued_2"}));
        EXPECT_EQ(queued(s), 2u);
    }

    // The next run sends the rest; an event sent straight to a ready service is safe as well.
    for (const Service& s : list) {
        adapters.push_back(s.make());
        adapters.back()->Start(player, "P1", nullptr, ApplicationMode::Full, nullptr);
        s.client->HoldUploads();
    }
    // Start sends queued_3 and the steps send queued_4, so the queue is empty and "last" takes the
    // direct way.
    Steps(3);
    for (auto& adapter : adapters) adapter->SendEvent("last", nullptr);
    adapters.clear();
    kill();
    for (const Service& s : list) {
        SCOPED_TRACE(s.log);
        // The data folder is the same in both runs, so the log holds the names of both. Each
        // appears once: nothing was lost, and nothing already taken was sent again.
        EXPECT_EQ(logged(s), (std::vector<std::string>{"queued_1", "queued_2", "queued_3", "queued_4", "last"}));
        EXPECT_EQ(queued(s), 0u);
    }
}

TEST_F(QueueTest, UnreadableQueuesAndRecordsAreDroppedWithALog) {
    // Text that is not JSON costs the whole queue, while in a readable list only the bad records
    // are dropped: below, "a" and "c" stay, and the unknown type and the bare 7 go.
    PersistenceManager::SetString("FirebaseEventsQueue", "{not json");
    PersistenceManager::SetString(
        "BugSnagEventsQueue",
        R"({"$type":"Queue<BugSnagAnalytic.Event>","$values":[{"$type":"BugSnagAnalytic.Event","Name":"a"},
            {"$type":"Nonsense","Name":"b"}, 7,
            {"$type":"BugSnagAnalytic.EventWithParameters","Name":"c","Parameters":{"n":1}}]})");
    LogCapture log;
    // Construction loads the queue, so the order of these two lines sets the order of the errors
    // checked below.
    FirebaseAnalytic firebase(player);
    BugSnagAnalytic bugSnag;
    EXPECT_TRUE(firebase.EventsQueue().Empty());
    EXPECT_EQ(bugSnag.EventsQueue().Size(), 2u);
    // One error for the Firebase text and one for each of the two bad BugSnag records.
    ASSERT_EQ(log.Errors().size(), 3u);
    EXPECT_EQ(log.Errors()[0].rfind("[ANALYTIC] Failed to load eventsQueue ", 0), 0u);
    EXPECT_EQ(log.Errors()[1].rfind("[ANALYTIC] Dropped an unreadable queued record", 0), 0u);
}

TEST_F(QueueTest, ARecordTheServiceRefusesForEverIsDroppedAfterThreeTries) {
    auto adapter = std::make_shared<DevToDevAnalytic>();
    adapter->SendEvent("poison", nullptr);
    adapter->SendEvent("healthy", nullptr);
    // Only customEvent calls are refused, so the start still goes through. The three refusals
    // match the three tries: one try fewer would leave a refusal for "healthy", one more would let
    // "poison" in.
    devToDev().RefuseNext(3, 400, "The request was rejected", "customEvent");
    LogCapture log;
    adapter->Start(player, "P1", nullptr, ApplicationMode::Full, nullptr);
    Steps(10);
    std::vector<std::string> uploaded = Uploaded(devToDev());
    EXPECT_EQ(uploaded, (std::vector<std::string>{"start", "customEvent healthy"})) << log.Errors().size();
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Dropped the queued devtodev event poison after 3 refused sends"),
              std::string::npos);
}

TEST_F(QueueTest, TheFirebaseQueueIsBoundedToo) {
    FirebaseAnalytic adapter(player);
    // The adapter is never started, so nothing leaves the queue; with 10 of 510 dropped, the limit
    // is 500.
    for (int i = 0; i < 510; ++i) adapter.SendUniqueEvent("unique_" + std::to_string(i));
    EXPECT_EQ(adapter.EventsQueue().Size(), FirebaseAnalytic::MAX_ITEMS_IN_QUEUE);
    EXPECT_EQ(adapter.EventsQueue().Dropped(), 10u);
}

TEST_F(QueueTest, AHostDestroyedMidDrainLetsALaterLoginDrainAgain) {
    auto adapter = std::make_shared<BugSnagAnalytic>();
    for (int i = 0; i < 5; ++i) adapter->SendEvent("e" + std::to_string(i), nullptr);
    adapter->Start(player, "P1", nullptr, ApplicationMode::Full, nullptr);
    ASSERT_TRUE(adapter->EventsQueue().Sending());
    // The drain runs on the player's object and ends with it. Sending must turn false then, so
    // that the Start below can begin a new drain for the four records left.
    engine::DestroyImmediate(&player->gameObject());
    EXPECT_FALSE(adapter->EventsQueue().Sending());
    // The fixture's pointer refers to a destroyed object by now, so it is replaced before it is
    // used again.
    player = engine::GameObject::Create("Player")->AddComponent<Player>();
    adapter->Start(player, "P1", nullptr, ApplicationMode::Full, nullptr);
    Steps(10);
    EXPECT_TRUE(adapter->EventsQueue().Empty());
}

TEST_F(QueueTest, EventNamesAreCutToTheServicesLimits) {
    Analytic::Create(player);
    Analytic::StartApplication(player, "P1", nullptr, ApplicationMode::Full, nullptr);
    // Firebase starts some frames later than the call; waiting for it lets the event reach all
    // three services within the few steps below.
    ASSERT_TRUE(testsupport::StepUntil(*world, [] { return FirebaseAnalytic::IsFirebaseAppStarted(); }));
    // Longer than two of the limits: Firebase cuts it to 40 and DevToDev to 72, while Bugsnag gets
    // all 80.
    std::string longName(80, 'x');
    Analytic::SendUniqueEvent(longName);
    Steps(3);
    // Gives the name lengths of event calls alone, as other uploads such as user properties can
    // carry a name too. A single length per service also shows that the event arrived once.
    auto names = [](services::AnalyticsService& service) {
        std::vector<std::size_t> lengths;
        service.WaitForIdle();
        for (const auto& line : service.Uploaded())
            if (line["call"] == "logEvent" || line["call"] == "customEvent" || line["call"] == "leaveBreadcrumb")
                lengths.push_back(line["name"].get<std::string>().size());
        return lengths;
    };
    EXPECT_EQ(names(services::AnalyticsService::Firebase()), (std::vector<std::size_t>{40}));
    EXPECT_EQ(names(devToDev()), (std::vector<std::size_t>{72}));
    EXPECT_EQ(names(bugsnag()), (std::vector<std::size_t>{80}));
}

}  // namespace
