/*
 * Feeds hand-built freeze reports to AnrManager and checks which of them pause the ads, how long a
 * pause lasts and what is stored and sent. Reports go in through OnErrorRegistered; the outcome is
 * read from CanShowAd, Data, the AdStatusChanged callback and the "ANR" events kept by a recording
 * service. Two clocks matter: the manual time provider gives the manager its dates, while world
 * frames let it notice that a pause is over, so the tests move both by the same amount. The last
 * test gets its report from the reporter's real watchdog instead.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "AnalyticsFixture.h"
#include "analytics/AnrManager.h"
#include "backend/ManualTimeProvider.h"
#include "engine/Debug.h"

using analytics_test::RecordingService;

namespace {

class AnrTest : public analytics_test::AnalyticsTest {
protected:
    void SetUp() override {
        AnalyticsTest::SetUp();
        recorder = std::make_shared<RecordingEvents>();
        // The base set-up empties the service list, so this has to come after it; the recorder is
        // then the only service that gets events.
        Analytic::SetServices({recorder});
    }

    // The "ANR" events with their parameters.
    class RecordingEvents : public RecordingService {
    public:
        std::vector<AnalyticParameters> anrs;
        std::vector<std::string> errors;
        int flushes = 0;
        // Replaces the base's text log, which would keep only the number of parameters. Events
        // with another name or without parameters are not recorded.
        void SendEvent(const std::string& name, const AnalyticParameters* parameters) override {
            if (name == "ANR" && parameters) anrs.push_back(*parameters);
        }
        void SendError(const std::string& name, std::exception_ptr) override { errors.push_back(name); }
        void FlushEvents() override { ++flushes; }
    };

    // The null first argument means no reporter is attached, so reports arrive only by direct
    // calls. The player is read at each call, which lets a test call this again after Restart()
    // has made a new one.
    std::unique_ptr<AnrManager> Make(ANRConfig config = {}) {
        auto manager = std::make_unique<AnrManager>(nullptr, clock, player, config, ApplicationMode::Full);
        changes = manager->AdStatusChanged.Add([this] { ++statusChanges; });
        return manager;
    }

    // A message and line equal to those of the last recorded freeze make a repeat, which is
    // ignored; tests vary one of them to get a freeze that counts.
    static services::BugsnagEvent Anr(const std::string& message, int line = 1) {
        services::BugsnagEvent event;
        services::BugsnagStackframe frame;
        frame.Method = "RunFrame";
        frame.LineNumber = line;
        event.Errors.push_back({"ANR", message, {frame}});
        // The event carries whole mebibytes, so the extra 512 bytes vanish and 3.0 is expected.
        // Free memory is left unset and comes out as 0.
        event.Device.FreeDisk = 3 * 1024 * 1024 + 512;
        event.Device.TotalMemory = std::int64_t{4096} * 1024 * 1024;
        event.Device.OsName = "Android";
        return event;
    }

    // Checks the type as well as the value: std::get throws when the parameter holds another type,
    // so a count stored as anything but a 64-bit integer fails the test.
    template <class T>
    static T Value(const AnalyticParameters& parameters, const std::string& name) {
        for (const auto& [key, value] : parameters)
            if (key == name) return std::get<T>(value);
        throw std::runtime_error("no parameter " + name);
    }

    // Belongs to the fixture and not to the world, so it keeps its time across Restart().
    ManualTimeProvider clock{engine::DateTime(2024, 7, 3, 12, 0, 0, engine::DateTimeKind::Utc)};
    std::shared_ptr<RecordingEvents> recorder;
    int statusChanges = 0;
    engine::Subscription changes;
};

TEST_F(AnrTest, EveryThirdFreezePausesAdsForTenDays) {
    auto manager = Make();
    EXPECT_TRUE(manager->CanShowAd());
    manager->OnErrorRegistered(Anr("first", 1));
    manager->OnErrorRegistered(Anr("second", 2));
    EXPECT_TRUE(manager->CanShowAd());
    EXPECT_TRUE(manager->WasAnr());
    manager->OnErrorRegistered(Anr("third", 3));
    EXPECT_FALSE(manager->CanShowAd());
    EXPECT_EQ(statusChanges, 1);
    ASSERT_EQ(recorder->anrs.size(), 3u);
    // The two flags tell a start from an extension: the third freeze has anr_stopped_ad alone, the
    // sixth, which comes during the pause, has ad_was_stopped_before alone.
    EXPECT_FALSE(Value<bool>(recorder->anrs[1], "anr_stopped_ad"));
    EXPECT_TRUE(Value<bool>(recorder->anrs[2], "anr_stopped_ad"));
    EXPECT_FALSE(Value<bool>(recorder->anrs[2], "ad_was_stopped_before"));
    EXPECT_EQ(Value<std::int64_t>(recorder->anrs[2], "anrs_count"), 3);
    EXPECT_EQ(Value<std::string>(recorder->anrs[2], "error_message"), "third");
    EXPECT_DOUBLE_EQ(Value<double>(recorder->anrs[2], "free_disk"), 3.0);
    EXPECT_DOUBLE_EQ(Value<double>(recorder->anrs[2], "total_memory"), 4096.0);
    EXPECT_DOUBLE_EQ(Value<double>(recorder->anrs[2], "free_memory"), 0.0);
    EXPECT_EQ(Value<std::string>(recorder->anrs[2], "game_mode"), "full");
    EXPECT_EQ(recorder->flushes, 3);
    EXPECT_EQ(manager->Data().PeriodWithoutAdStartTime, clock.GetUtcTime());

    // A 6th during the pause extends it.
    manager->OnErrorRegistered(Anr("fourth", 4));
    manager->OnErrorRegistered(Anr("fifth", 5));
    clock.StepSeconds(1000);
    world->Step(1000);
    manager->OnErrorRegistered(Anr("sixth", 6));
    EXPECT_TRUE(Value<bool>(recorder->anrs[5], "ad_was_stopped_before"));
    EXPECT_FALSE(Value<bool>(recorder->anrs[5], "anr_stopped_ad"));
    EXPECT_EQ(manager->Data().PeriodWithoutAdStartTime, clock.GetUtcTime());

    // Ten days are 864000 s, counted from the sixth freeze: one second short of that the ads are
    // still off.
    clock.StepSeconds(863999);
    world->Step(863999);
    EXPECT_FALSE(manager->CanShowAd());
    clock.StepSeconds(1);
    world->Step(1);
    world->Step(0.1);
    // One change for the start and one for the end; the extension by the sixth freeze raises none.
    EXPECT_EQ(statusChanges, 2);
    EXPECT_TRUE(manager->CanShowAd());
}

TEST_F(AnrTest, TheCountSettingDecidesWhichFreezesPause) {
    struct Case {
        // Goes in as the second setting. With -2 the second freeze starts the pause, and the
        // third, though no multiple of two, finds it still running.
        std::int32_t every;
        std::vector<bool> canShowAfterEach;
    };
    const Case cases[] = {
        {0, {true, true, true}},      // off: counted and reported, never paused
        {1, {false, false, false}},   // every freeze starts or extends a pause
        {-2, {true, false, false}},   // the absolute value
    };
    for (const Case& c : cases) {
        // The record outlives its manager, so without this the next case would begin with three
        // freezes already counted.
        PersistenceManager::DeleteKey(AnrManager::PERSISTENCE_KEY);
        recorder->anrs.clear();
        auto manager = Make({10, c.every, true});
        for (std::size_t i = 0; i < c.canShowAfterEach.size(); ++i) {
            manager->OnErrorRegistered(Anr("freeze " + std::to_string(i)));
            EXPECT_EQ(manager->CanShowAd(), c.canShowAfterEach[i]) << c.every << " #" << i;
        }
        EXPECT_EQ(recorder->anrs.size(), 3u);
        EXPECT_EQ(manager->Data().AnrsCount, 3);
    }
}

TEST_F(AnrTest, ARepeatedReportIsIgnoredButADifferentFrameCounts) {
    auto manager = Make();
    manager->OnErrorRegistered(Anr("stuck", 7));
    // The whole stored text is compared later, so an ignored report may not change any part of the
    // record, not just the count.
    std::string stored = PersistenceManager::GetString(AnrManager::PERSISTENCE_KEY);
    manager->OnErrorRegistered(Anr("stuck", 7));
    services::BugsnagEvent noStack = Anr("stuck");
    noStack.Errors[0].Stacktrace.clear();
    manager->OnErrorRegistered(noStack);
    services::BugsnagEvent other = Anr("stuck");
    // Message and frame both differ from the recorded freeze, so only the error class can be the
    // reason this one is ignored.
    other.Errors[0].ErrorClass = "java.lang.IllegalStateException";
    other.Errors[0].ErrorMessage = "new";
    manager->OnErrorRegistered(other);
    EXPECT_EQ(recorder->anrs.size(), 1u);
    EXPECT_EQ(PersistenceManager::GetString(AnrManager::PERSISTENCE_KEY), stored);

    manager->OnErrorRegistered(Anr("stuck", 8));
    EXPECT_EQ(manager->Data().AnrsCount, 2);
    // Two equal freezes in one report both count.
    services::BugsnagEvent twice = Anr("twice");
    twice.Errors.push_back(twice.Errors[0]);
    manager->OnErrorRegistered(twice);
    EXPECT_EQ(manager->Data().AnrsCount, 4);
}

TEST_F(AnrTest, WithTheFeatureOffAdsStayOnAndCountingGoesOn) {
    // Every freeze pauses here, but the last setting turns the feature off: the pause is recorded
    // and CanShowAd does not apply it.
    auto manager = Make({10, 1, false});
    manager->OnErrorRegistered(Anr("a"));
    EXPECT_TRUE(manager->CanShowAd());
    manager->UpdateConfig({10, 1, false});
    EXPECT_TRUE(manager->CanShowAd());
    EXPECT_EQ(recorder->anrs.size(), 1u);
    // Switching it on inside the pause stops the ads until the pause ends.
    manager->UpdateConfig({10, 1, true});
    EXPECT_FALSE(manager->CanShowAd());
}

TEST_F(AnrTest, TheRecordSurvivesARestartAndAPauseStillEnds) {
    {
        // The inner block ends this manager before Restart() destroys the world and the player it
        // was given.
        auto manager = Make({1, 1, true});
        manager->OnErrorRegistered(Anr("a"));
        EXPECT_FALSE(manager->CanShowAd());
    }
    Restart();
    // Restart() clears the service list, so the recorder has to be set again.
    Analytic::SetServices({recorder});
    statusChanges = 0;
    auto manager = Make({1, 1, true});
    EXPECT_FALSE(manager->CanShowAd());
    EXPECT_EQ(manager->Data().AnrsCount, 1);
    // The run began inside the pause: it still ends a day later, without a new configuration.
    clock.StepSeconds(86400);
    world->Step(86400);
    world->Step(0.1);
    EXPECT_EQ(statusChanges, 1);
    EXPECT_TRUE(manager->CanShowAd());
}

TEST_F(AnrTest, AClockSetBackNeverStretchesThePause) {
    auto manager = Make({1, 1, true});
    // The freeze is recorded on 2 August and the clock then returns to 3 July. Taken literally,
    // the stored start would keep ads off until 3 August, 31 days instead of one.
    clock.StepSeconds(30 * 86400.0);
    manager->OnErrorRegistered(Anr("a"));
    clock.StepSeconds(-30 * 86400.0);  // the device clock goes back a month
    EXPECT_FALSE(manager->CanShowAd());
    // Ads come back within one pause length of noticing, not a month later.
    clock.StepSeconds(86400);
    world->Step(86400);
    world->Step(0.1);
    EXPECT_TRUE(manager->CanShowAd());
}

TEST_F(AnrTest, AnUnreadableRecordIsReportedOnlyWhenItHasText) {
    PersistenceManager::SetString(AnrManager::PERSISTENCE_KEY, "");
    auto empty = Make();
    EXPECT_TRUE(recorder->errors.empty());
    PersistenceManager::SetString(AnrManager::PERSISTENCE_KEY, "{broken");
    // The record is read during construction, so the error is already there when Make returns.
    auto broken = Make();
    EXPECT_EQ(recorder->errors, (std::vector<std::string>{"error_read_anr_data"}));
    EXPECT_EQ(broken->Data().AnrsCount, 0);
}

// The reporter's watchdog thread sees a main loop held on purpose and the game records the freeze.
TEST_F(AnrTest, ARealFreezeOfTheMainLoopIsRecorded) {
    // Replaces the fixture's settings, which switch detection off. The 0.2 s threshold is the
    // source of the "200 ms" in the message expected below.
    engine::TextResources::SetOverride(BugSnagAnalytic::SETTINGS_RESOURCE,
                                       R"({"apiKey": "test-key", "anrThresholdSeconds": 0.2})");
    auto bugSnag = std::make_shared<BugSnagAnalytic>();
    bugSnag->Start(player, "P1", nullptr, ApplicationMode::Full, nullptr);
    auto manager = std::make_unique<AnrManager>(bugSnag.get(), clock, player, ANRConfig{10, 1, true},
                                                ApplicationMode::Full);
    Step();
    Step();
    // The main thread stops turning the loop until the reporter has seen it (or 10 s pass).
    auto& client = services::BugsnagClient::Instance();
    // With the deadline, a watchdog that never fires leads to a failed assertion and not to an
    // endless loop.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client.AnrsDetected() == 0 && std::chrono::steady_clock::now() < until) {
        std::mutex m;
        std::condition_variable cv;
        std::unique_lock lock(m);
        // Nobody notifies this local condition variable, so it is a plain wait of about 20 ms,
        // during which no frame runs.
        cv.wait_for(lock, std::chrono::milliseconds(20));
    }
    ASSERT_EQ(client.AnrsDetected(), 1u);
    // A busy machine may hold the next frames past the threshold too: only the held loop counts here.
    client.StopWatchdog();
    Step();  // the loop turns again: the report reaches the game
    Step();
    EXPECT_TRUE(manager->WasAnr());
    EXPECT_EQ(manager->Data().AnrsCount, 1);
    EXPECT_EQ(manager->Data().LastAnrErrorMessage, "Application did not respond for at least 200 ms");
    EXPECT_FALSE(manager->CanShowAd());
    ASSERT_EQ(recorder->anrs.size(), 1u);
    client.Reset();
}

}  // namespace
