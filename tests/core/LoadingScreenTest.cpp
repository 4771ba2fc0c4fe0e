/*
 * Exercises the loading overlay, which is up from the start and afterwards stays up while at least
 * one named source holds it. The static Show and Hide act on the overlay built by the fixture;
 * counters on Shown and Hidden and a recording analytic service reveal what it raises. Time-out
 * events come from the configuration and are sent while the overlay is held, in scaled game time.
 * The wait view and the popup splash are separate objects that it switches on and off.
 */
#include <gtest/gtest.h>

#include <memory>

#include "analytics/Analytic.h"
#include "core/LoadingScreen.h"
#include "core/config/ApplicationConfig.h"
#include "config/BuiltInTags.h"
#include "engine/ui/Input.h"
#include "lobby/InputHelper.h"
#include "support/RecordingAnalytic.h"
#include "support/WorldFixture.h"

namespace {

class LoadingScreenTest : public WorldTest {
protected:
    LoadingScreenTest() {
        analytic = std::make_shared<testsupport::RecordingAnalytic>();
        Analytic::SetServices({analytic});
        engine::GameObject* object = engine::GameObject::Create("LoadingScreen");
        overlay = object->AddComponent<LoadingScreen>();
        view = engine::GameObject::Create("View", object);
        wait = engine::GameObject::Create("Wait", object);
        // The wait view and splash start inactive so that a test can see them being switched on;
        // the main view stays active to match an overlay that is already up.
        wait->SetActive(false);
        splash = engine::GameObject::Create("Splash", object);
        splash->SetActive(false);
        overlay->SetView(view);
        overlay->SetWaitView(wait);
        overlay->SetPopupView(splash);
        shown = overlay->Shown.Add([this] { ++shownCount; });
        hidden = overlay->Hidden.Add([this] { ++hiddenCount; });
    }
    ~LoadingScreenTest() override {
        Analytic::ClearServices();
        // The input state is shared beyond this fixture, so a test that fails before hiding the
        // wait view must not leave input off for the next one.
        InputHelper::SwitchOn();
    }

    // Takes the time-out list as JSON text and replaces just that tag, leaving the other built-in
    // tags as they are.
    void Configure(const std::string& events) {
        Json tags = BuiltInTags();
        tags["loading_screen_time_out_events"] = Json::parse(events);
        JsonTagConfigProvider provider(tags);
        config.Initialize(provider);
        overlay->SetConfig(config);
    }

    ApplicationConfig config;
    std::shared_ptr<testsupport::RecordingAnalytic> analytic;
    LoadingScreen* overlay = nullptr;
    engine::GameObject *view = nullptr, *wait = nullptr, *splash = nullptr;
    int shownCount = 0, hiddenCount = 0;
    engine::Subscription shown, hidden;
};

TEST_F(LoadingScreenTest, UpFromTheStartUntilTheFirstReleaseThenHeldBySources) {
    EXPECT_TRUE(overlay->IsShowing());
    EXPECT_FLOAT_EQ(overlay->StartShowingTime(), 0);
    // Releasing a source never held, with none held, hides it: how start-up's first release works.
    LoadingScreen::Hide("SCENE_LOADER");
    EXPECT_FALSE(overlay->IsShowing());
    EXPECT_FALSE(view->activeSelf());
    EXPECT_EQ(hiddenCount, 1);

    Frame(2.0);
    LoadingScreen::Show("PLAY_FAB");
    LoadingScreen::Show("SCENE_LOADER");
    // Showing the same source again adds no second hold: it is listed once below, and a single
    // Hide releases it.
    LoadingScreen::Show("PLAY_FAB");
    EXPECT_EQ(shownCount, 1);
    EXPECT_TRUE(view->activeSelf());
    EXPECT_NEAR(overlay->StartShowingTime(), world.time(), 1e-6);
    EXPECT_EQ(overlay->Sources(), (std::vector<std::string>{"PLAY_FAB", "SCENE_LOADER"}));
    // Two held, one released: still up, nothing raised.
    LoadingScreen::Hide("PLAY_FAB");
    EXPECT_TRUE(overlay->IsShowing());
    EXPECT_EQ(hiddenCount, 1);
    LoadingScreen::Hide("SCENE_LOADER");
    EXPECT_FALSE(overlay->IsShowing());
    // A second release of nothing raises Hidden again.
    LoadingScreen::Hide("SCENE_LOADER");
    // The three are the start-up release, the release of the last holder, and the extra release
    // with nothing held.
    EXPECT_EQ(hiddenCount, 3);
}

TEST_F(LoadingScreenTest, TimeOutEventsAddUpAndNameTheSourcesHeldThen) {
    // Each TimeOut counts from the previous event, not from the showing, so the second one is due
    // at 5 + 10 = 15 seconds.
    Configure(R"([{"TimeOut": 5, "EventName": "loading_5"}, {"TimeOut": 10, "EventName": "loading_15"}])");
    // No time-out events for the showing of the start.
    Frame(20.0);
    EXPECT_TRUE(analytic->events.empty());
    LoadingScreen::Hide("x");

    LoadingScreen::Show("PLAY_FAB");
    Frame(4.9);
    EXPECT_TRUE(analytic->events.empty());
    Frame(0.2);
    EXPECT_EQ(analytic->events, std::vector<std::string>{"loading_5{source_1=PLAY_FAB}"});
    LoadingScreen::Show("SCENE_LOADER");
    // 4.9 + 0.2 + 9.8 makes 14.9 seconds, still just short of the second event.
    Frame(9.8);
    EXPECT_EQ(analytic->events.size(), 1u);
    Frame(0.2);  // 15 s after it came up
    // Sources are read when the event is sent, so one added after the first event is included,
    // numbered in the order they were taken.
    EXPECT_EQ(analytic->events.back(), "loading_15{source_1=PLAY_FAB,source_2=SCENE_LOADER}");
    Frame(100);
    // The list is used up after its last entry, and a longer wait repeats nothing.
    EXPECT_EQ(analytic->events.size(), 2u);
}

TEST_F(LoadingScreenTest, HidingStopsTheTimeOutsAndTheyRunInGameTime) {
    Configure(R"([{"TimeOut": 5, "EventName": "loading_5"}])");
    LoadingScreen::Hide("x");
    LoadingScreen::Show("SCENE_LOADER");
    Frame(3);
    LoadingScreen::Hide("SCENE_LOADER");
    // Only 3 of the 5 seconds had passed at the release, so a timer that kept running while hidden
    // would fire here.
    Frame(10);
    EXPECT_TRUE(analytic->events.empty());
    // Paused game time does not count.
    LoadingScreen::Show("SCENE_LOADER");
    world.SetTimeScale(0);
    Frame(10);
    EXPECT_TRUE(analytic->events.empty());
    world.SetTimeScale(1);
    Frame(5.1);
    EXPECT_EQ(analytic->events.size(), 1u);
}

TEST_F(LoadingScreenTest, TheWaitViewBlocksInputAndOneHideUndoesAnyShows) {
    overlay->ShowWaitView("FriendsPopup");
    overlay->ShowWaitView("PrivacyOptionsShower");
    EXPECT_TRUE(wait->activeSelf());
    EXPECT_EQ(InputHelper::State(), InputHelper::StateOfInput::OFF);
    EXPECT_TRUE(engine::UICamera::ignoreAllEvents());
    // Unlike the overlay's sources, wait views are not counted per caller: one hide undoes both
    // shows and gives input back.
    overlay->HideWaitView();
    EXPECT_FALSE(wait->activeSelf());
    EXPECT_EQ(InputHelper::State(), InputHelper::StateOfInput::ON);

    overlay->ShowPopupSplash();
    EXPECT_TRUE(splash->activeSelf());
    overlay->HidePopupSplash();
    EXPECT_FALSE(splash->activeSelf());
}

}  // namespace
