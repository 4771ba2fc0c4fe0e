/*
 * Checks how AnalyticEventsHelper turns counters into event names and parameters. The first two
 * tests compare returned values directly and need no services. The MilestoneTest cases put one
 * RecordingService into the static Analytic facade, call the helper and read the resulting strings
 * back from service->calls. The day-counter checks look instead at the parameters that
 * AddDaysParams changes in place, with a fake backend supplying the login data.
 */
#include <gtest/gtest.h>

#include "AnalyticsFixture.h"
#include "analytics/AnalyticEventsHelper.h"
#include "backend/PlayFabManager.h"
#include "backend/PlayFabState.h"
#include "backend/TimeManager.h"

using analytics_test::RecordingService;

namespace {

TEST(AnalyticEventsHelperTest, LaunchNumbers) {
    // The pairs sit on the edges of each range: 9 and 10, 19 and 20, 29 and 30. Zero and negative
    // numbers get a name as well instead of failing.
    const std::pair<int, const char*> cases[] = {
        {1, "app_open"},           {2, "2_times_play"},       {3, "3_times_play"},
        {4, "4_times_play"},       {5, "total_time_30_plus"}, {9, "total_time_30_plus"},
        {10, "total_time_10_plus"}, {19, "total_time_10_plus"}, {20, "total_time_20_plus"},
        {29, "total_time_20_plus"}, {30, "total_time_30_plus"}, {100, "total_time_30_plus"},
        {0, "total_time_30_plus"}, {-3, "total_time_30_plus"},
    };
    for (const auto& [number, event] : cases) EXPECT_EQ(AnalyticEventsHelper::GetLaunchNumberEvent(number), event);
}

TEST(AnalyticEventsHelperTest, GameModeValues) {
    EXPECT_EQ(AnalyticItem::GetGameModeValue(ApplicationMode::Light), "light");
    EXPECT_EQ(AnalyticItem::GetGameModeValue(ApplicationMode::Full), "full");
    // WithoutConsent has no analytics value, so the lookup throws; a caller has to rule that mode
    // out first.
    EXPECT_THROW(AnalyticItem::GetGameModeValue(ApplicationMode::WithoutConsent), std::out_of_range);
}

// Gives each test its own recorder as the only installed service, so calls holds just what that
// test caused, in sending order.
class MilestoneTest : public analytics_test::AnalyticsTest {
protected:
    void SetUp() override {
        AnalyticsTest::SetUp();
        service = std::make_shared<RecordingService>();
        Analytic::SetServices({service});
    }
    std::shared_ptr<RecordingService> service;
};

TEST_F(MilestoneTest, RoundsAndActiveDaysAreSentOncePerInstallation) {
    // Only 1, 10 and 30 are milestones: 2 and 11 send nothing, and the second 10 is dropped
    // because its event is already spent.
    for (int rounds : {1, 2, 10, 10, 11, 30}) AnalyticEventsHelper::SendRoundsOverAnalytic(rounds);
    // Day 0 sends nothing. Day 3 sends its own event plus active_more_than_1_day, and its repeat
    // adds nothing. Day 7 sends its own event and active_more_than_7_days, so that limit includes
    // day 7 itself; the 1-day event is already spent by then.
    AnalyticEventsHelper::SendActiveOnDayAnalytic(0);
    AnalyticEventsHelper::SendActiveOnDayAnalytic(3);
    AnalyticEventsHelper::SendActiveOnDayAnalytic(3);
    AnalyticEventsHelper::SendActiveOnDayAnalytic(7);
    EXPECT_EQ(service->calls,
              (std::vector<std::string>{"unique rounds_played_1", "unique rounds_played_10", "unique rounds_played_30",
                                        "unique one_round_played_on_day_3", "unique active_more_than_1_day",
                                        "unique one_round_played_on_day_7", "unique active_more_than_7_days"}));
}

TEST_F(MilestoneTest, AFirstRoundOnDayFortyAndTheDayCounters) {
    // Day 40 has no event of its own but passes all three limits at once, so the 1, 7 and 30 day
    // events go out together, smallest first.
    AnalyticEventsHelper::SendActiveOnDayAnalytic(40);
    EXPECT_EQ(service->calls, (std::vector<std::string>{"unique active_more_than_1_day", "unique active_more_than_7_days",
                                                        "unique active_more_than_30_days"}));
    // The old "days" value of 99 must be replaced, not kept beside a new one, while the unrelated
    // "source" stays. With null pointers and -1 passed in, all three counters come out as -1.
    AnalyticParameters parameters{{"days", std::int64_t{99}}, {"source", std::string("link")}};
    AnalyticEventsHelper::AddDaysParams(parameters, nullptr, -1, nullptr);
    EXPECT_EQ(parameters, (AnalyticParameters{{"days", std::int64_t{-1}},
                                              {"source", std::string("link")},
                                              {"days_from_activity_db", std::int64_t{-1}},
                                              {"days_from_activity", std::int64_t{-1}}}));
}

// A backend whose login brought the player's last activity.
class LoggedInBackend : public PlayFabManager {
public:
    PlayFabLoginData login;
    // The override is const but has to return a mutable pointer, hence the cast. It points at the
    // member itself, so a test can change login between calls and the next read sees the new
    // value.
    PlayFabLoginData* GetLoginData() const override { return const_cast<PlayFabLoginData*>(&login); }
};

// Returns the integer stored under the name. A missing name records a failure and returns 0, so
// the test runs on but cannot pass by matching an expected 0. A value of another type makes
// std::get throw.
std::int64_t Parameter(const AnalyticParameters& parameters, const std::string& name) {
    for (const auto& [key, value] : parameters)
        if (key == name) return std::get<std::int64_t>(value);
    ADD_FAILURE() << name << " is missing";
    return 0;
}

// "days_from_activity": the whole days, cut toward zero, from the login's last activity to the
// corrected clock; -1 while the backend is not connected.
TEST_F(MilestoneTest, DaysFromActivityCountFromTheLastActivityOfTheLogin) {
    auto* backend = engine::GameObject::Create("PlayFabManager")->AddComponent<LoggedInBackend>();
    // Read once, so all cases count back from the same moment. A slightly later clock reading
    // inside the helper only lengthens the span, which leaves these results unchanged: exactly 40
    // days stays 40.
    const engine::DateTime now = TimeManager::UtcTime();
    const std::pair<engine::TimeSpan, std::int64_t> cases[] = {
        {engine::TimeSpan::FromHours(3 * 24 + 5), 3},
        {engine::TimeSpan::FromHours(23), 0},
        {engine::TimeSpan::FromDays(40), 40},
        {engine::TimeSpan::FromHours(-30), -1},
    };
    backend->SetSessionConnected(true);
    for (const auto& [ago, days] : cases) {
        // A negative span puts the last activity in the future: -30 hours is -1.25 days, which
        // becomes -1, where rounding down would give -2. In the same way 77 hours give 3 and 23
        // hours give 0.
        backend->login.LastActivityDateUtc = now - ago;
        AnalyticParameters parameters;
        AnalyticEventsHelper::AddDaysParams(parameters, nullptr, -1, backend);
        EXPECT_EQ(Parameter(parameters, "days_from_activity"), days) << ago.TotalHours() << " hours ago";
    }
    backend->SetSessionConnected(false);
    AnalyticParameters offline;
    AnalyticEventsHelper::AddDaysParams(offline, nullptr, -1, backend);
    EXPECT_EQ(Parameter(offline, "days_from_activity"), -1);
}

}  // namespace
