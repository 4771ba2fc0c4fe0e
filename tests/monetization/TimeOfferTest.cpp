#include <gtest/gtest.h>

#include "OffersTestSupport.h"
#include "core/ScenesManager.h"
#include "engine/ui/UILabel.h"

namespace {

using namespace offers_test;

OfferItem TimedItem(std::int64_t seconds) {
    OfferItem item;
    item.Id = "timed";
    item.Data.time = seconds;
    return item;
}

// The first value shown is the whole duration, in a format that can hold it: from an hour on with
// hours, from a minute on with minutes.
TEST(TimeOfferFormatTest, TheFormatFollowsTheDuration) {
    auto clock = std::make_shared<ManualDeviceClock>(engine::DateTime(2024, 5, 1, 10, 0, 0, engine::DateTimeKind::Utc));
    DeviceClock::Set(clock);
    struct Case {
        std::int64_t seconds;
        const char* first;
        const char* afterOneSecond;
    };
    for (const Case& c : {Case{7200, "02:00:00", "01:59:59"}, Case{3601, "01:00:01", "01:00:00"},
                          Case{3600, "01:00:00", "59:59"}, Case{90, "01:30", "01:29"}, Case{60, "01:00", "00:59"},
                          Case{59, "59", "58"}, Case{100000, "27:46:40", "27:46:39"}}) {
        SCOPED_TRACE(c.seconds);
        TimeOffer offer(TimedItem(c.seconds));
        offer.StartTimer();
        EXPECT_EQ(offer.TimeLeftString(), c.first);
        clock->AdvanceSeconds(1);
        // The format stays the one chosen from the duration.
        EXPECT_EQ(offer.TimeLeftString(), c.seconds == 3600 ? "00:59:59" : c.afterOneSecond);
    }
    TimeOffer running(TimedItem(10));
    running.StartTimer();
    clock->AdvanceSeconds(11);
    EXPECT_EQ(running.TimeLeft(), 0);
    // The countdown runs on the device's clock: setting it back gives the time back.
    clock->AdvanceSeconds(-5);
    EXPECT_EQ(running.TimeLeft(), 4);
    DeviceClock::Set(nullptr);
}

// The flash sale of the tests: two hours, kept in the tray.
std::string Tags() {
    return R"({
  "od_oplconfig": ["flash", "other", "plain"],
  "itm_flash": {"time": 7200, "ui_data": {"default": )" +
           ResultScreen("{}", R"(, "timerData": {"supportTray": true, "timeLabelId": "TimeLabel",
               "ordinaryBlockId": "Ordinary", "clockBlockId": "Clock", "clockBlockTimeIsUpId": "TimeIsUp"})") + R"(}},
  "itm_other": {"time": 600, "ui_data": {"default": )" + ResultScreen("{}", R"(, "timerData": {"supportTray": true})") + R"(}},
  "itm_plain": {"ui_data": {"default": )" + ResultScreen() + R"(}},
  "lc_ReturnToLobby": {"scenarios": {"main": [["social"]]}, "offersCategories": {"social": {"g": [["flash"]]}}},
  "lc_GameRoundOver": {"scenarios": {"main": [["social"]]}, "offersCategories": {"social": {"g": [["other"]], "h": [["plain"]]}}},
  "lc_MoreGames": {"scenarios": {"main": [["social"]]}, "offersCategories": {"social": {"g": [["plain"]]}}}
})";
}

class TimeOfferTest : public OffersFixture {
protected:
    void SetUp() override {
        OffersFixture::SetUp();
        UseTags(Tags());
        GameContext::SetGameFlow(MakeCatalogue());
        scenes = engine::GameObject::Create("ScenesManager")->AddComponent<ScenesManager>();
        world->RegisterScene("BingoLobby", [](engine::World&) {});
    }

    void EnterLobby() {
        engine::SceneManager::LoadSceneAsync("BingoLobby");
        Step(0.02);
        Step(0.02);
        scenes->LevelLoaded.Invoke();
    }

    TimerView& Tray() { return *manager->timerIcon; }
    std::string ScreenTime() {
        engine::GameObject* label = manager->popupTemplate->View()->Find("Clock/Time");
        return label ? label->GetComponent<engine::UILabel>()->text() : "<none>";
    }

    ScenesManager* scenes = nullptr;
};

TEST_F(TimeOfferTest, ADeclinedOfferGoesOnInTheTrayAndComesBack) {
    OffersManager& offers = MakeManager();
    EnterLobby();
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::ReturnToLobby));
    // The screen switches to its clock block and counts down.
    engine::GameObject* view = offers.popupTemplate->View();
    EXPECT_FALSE(view->Find("Ordinary")->activeSelf());
    EXPECT_TRUE(view->Find("Clock")->activeSelf());
    EXPECT_EQ(ScreenTime(), "02:00:00");
    Step(1);
    EXPECT_EQ(ScreenTime(), "01:59:59");
    EXPECT_NE(PersistenceManager::GetString(OffersManager::TIME_OFFER_KEY), "");

    Action().Report(0, 0);
    Step(0.5);
    EXPECT_FALSE(offers.IsOfferShowing());
    EXPECT_TRUE(Tray().IsShown());
    EXPECT_EQ(Tray().timerLabel->text(), "01:59:59");
    Step(60);
    EXPECT_EQ(Tray().timerLabel->text(), "01:58:58");

    // A tap reopens it at the Tray with the time it has left.
    EXPECT_EQ(Tray().timerButton->onClick.size(), 1u);
    engine::EventDelegate::Execute(Tray().timerButton->onClick);
    EXPECT_FALSE(Tray().IsShown());
    EXPECT_EQ(ShownOfferId(), "flash");
    EXPECT_EQ(offers.CurrentLocation(), ScenarioLocation::Tray);
    EXPECT_EQ(ScreenTime(), "01:58:58");

    // Bought: it ends, the tray does not come back and nothing is stored.
    Action().Report(1, 1);
    Frame();
    EXPECT_FALSE(Tray().IsShown());
    EXPECT_EQ(offers.CurrentTimeOffer(), nullptr);
    EXPECT_EQ(PersistenceManager::GetString(OffersManager::TIME_OFFER_KEY, "x"), "");
}

TEST_F(TimeOfferTest, ARunningOfferSurvivesARestartWhileItHasTime) {
    MakeManager();
    ASSERT_TRUE(manager->EnterToOfferLocation(ScenarioLocation::ReturnToLobby));
    Action().Report(0, 0);
    Step(7200 - 600);

    Restart();
    player = nullptr;
    scenes = engine::GameObject::Create("ScenesManager")->AddComponent<ScenesManager>();
    world->RegisterScene("BingoLobby", [](engine::World&) {});
    OffersManager& offers = MakeManager();
    ASSERT_NE(offers.CurrentTimeOffer(), nullptr);
    EXPECT_EQ(offers.CurrentTimeOffer()->TimeLeft(), 600);
    EnterLobby();
    EXPECT_TRUE(Tray().IsShown());
    EXPECT_EQ(Tray().timerLabel->text(), "00:09:59");

    // Run out meanwhile: nothing comes back.
    Restart();
    Step(601);
    player = nullptr;
    scenes = engine::GameObject::Create("ScenesManager")->AddComponent<ScenesManager>();
    world->RegisterScene("BingoLobby", [](engine::World&) {});
    OffersManager& later = MakeManager();
    EXPECT_EQ(later.CurrentTimeOffer(), nullptr);
    EnterLobby();
    EXPECT_FALSE(Tray().IsShown());
}

TEST_F(TimeOfferTest, AnotherTrayOfferWaitsWhileOneRuns) {
    OffersManager& offers = MakeManager();
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::ReturnToLobby));
    Action().Report(0, 0);
    Frame();
    // "other" keeps to the tray too: skipped; the next group's offer is not time-limited.
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::GameRoundOver));
    EXPECT_EQ(ShownOfferId(), "plain");
    Action().Report(0, 0);
    Frame();
    ASSERT_NE(offers.CurrentTimeOffer(), nullptr);
    EXPECT_EQ(offers.CurrentTimeOffer()->Id(), "flash");
}

TEST_F(TimeOfferTest, TimeUpOnScreenSwitchesBlocksAndTellsTheActions) {
    OffersManager& offers = MakeManager();
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::ReturnToLobby));
    ResultAction& action = Action();
    engine::GameObject* view = offers.popupTemplate->View();
    Step(7199);
    EXPECT_EQ(action.timeOuts, 0);
    EXPECT_EQ(ScreenTime(), "00:00:01");
    Step(1);
    EXPECT_EQ(action.timeOuts, 1);
    EXPECT_EQ(ScreenTime(), "00:00:00");
    EXPECT_FALSE(view->Find("Clock")->activeSelf());
    EXPECT_TRUE(view->Find("TimeIsUp")->activeSelf());
    // The screen stays for its action; closed with no time left, the offer ends for good.
    EXPECT_TRUE(offers.IsOfferShowing());
    Action().Report(0, 0);
    Frame();
    EXPECT_EQ(offers.CurrentTimeOffer(), nullptr);
    EXPECT_EQ(PersistenceManager::GetString(OffersManager::TIME_OFFER_KEY, "x"), "");
}

}  // namespace
