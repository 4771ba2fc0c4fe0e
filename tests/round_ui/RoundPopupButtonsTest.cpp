#include "engine/Debug.h"
#include "engine/ui/Input.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"
#include "game/RoundFixture.h"
#include "monetization/NeedMorePopups.h"
#include "round_ui/InfoPopups.h"
#include "round_ui/RoundPopups.h"

namespace round_test {
namespace {

class RoundPopupButtonsTest : public RoundTest {
protected:
    void SetUp() override {
        RoundTest::SetUp();
        world->Device().screenWidth = 1280;
        world->Device().screenHeight = 720;
    }
    // A tap on the middle of a node of the popup, after a frame that lets it start.
    void Tap(PopupController* popup, const char* path) {
        Step(kFrame);
        engine::GameObject* o = popup->gameObject().Find(path);
        ASSERT_NE(o, nullptr) << path;
        auto* widget = o->GetComponent<engine::UIWidget>();
        ASSERT_NE(widget, nullptr) << path;
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        Step(kFrame);
    }
    static bool Open(AnimatedPopupController* popup) { return popup && !popup->IsDestroyed() && popup->IsShowing(); }
};

// Every way out of the extra-time offer gives exactly one result, and the offer itself spends nothing.
TEST_F(RoundPopupButtonsTest, TheExtraTimeOfferEndsWithOneResultPerWayOut) {
    struct Case {
        const char* name;
        std::int64_t extraTimes;
        std::vector<const char*> taps;  // "wait" runs out the offer's time
        std::vector<RoundOverResult> results;
    };
    const std::vector<Case> cases{
        {"add with extra time", 1, {"Window/AddTime"}, {RoundOverResult::HasExtraTime}},
        {"add twice", 1, {"Window/AddTime", "Window/AddTime"}, {RoundOverResult::HasExtraTime}},
        {"skip", 3, {"Window/Skip"}, {RoundOverResult::NoExtraTime}},
        {"skip then add", 3, {"Window/Skip", "Window/AddTime"}, {RoundOverResult::NoExtraTime}},
        {"time runs out", 3, {"wait"}, {RoundOverResult::NoExtraTime}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->SetExtraTimes(c.extraTimes);
        RoundOverExtraTimePopupController* offer = popups->ShowRoundOverExtraTimePopup(PopupMode::Unique);
        ASSERT_NE(offer, nullptr);
        std::vector<RoundOverResult> results;
        auto sub = offer->ResultSelected.Add([&](RoundOverResult r) { results.push_back(r); });
        engine::Ref<RoundOverExtraTimePopupController> ref(offer);
        for (const char* tap : c.taps) {
            if (std::string(tap) == "wait") {
                Run(12);
            } else if (ref.Get()) {
                Tap(offer, tap);
            }
        }
        Run(1);
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(player->ExtraTimes(), c.extraTimes);
        EXPECT_FALSE(Open(ref.Get()));
    }
}

// Without extra time, add opens the extra-time mini shop and the offer waits for it: what the player
// holds when it closes is the one result, its time-out adds none, and a club member needs no shop.
// When the mini shop cannot open the offer ends at once without extra time.
TEST_F(RoundPopupButtonsTest, AddingTimeWithoutExtraTimeGoesThroughTheMiniShop) {
    struct Case {
        const char* name;
        bool shopOpens;
        bool club;
        std::int64_t bought;  // extra times the player gets while the shop is open
        std::vector<RoundOverResult> results;
    };
    const std::vector<Case> cases{
        {"closed without buying", true, false, 0, {RoundOverResult::NoExtraTime}},
        {"bought in the shop", true, false, 1, {RoundOverResult::HasExtraTime}},
        {"in the club", true, true, 0, {RoundOverResult::HasExtraTime}},
        {"no shop to open", false, false, 0, {RoundOverResult::NoExtraTime}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->SetExtraTimes(0);
        player->Purchases().InVIPClub = c.club;
        RoundOverExtraTimePopupController* offer = popups->ShowRoundOverExtraTimePopup(PopupMode::Unique);
        ASSERT_NE(offer, nullptr);
        // An offer without the popups manager has no mini shop to open.
        if (!c.shopOpens) offer->Initialize(player, nullptr);
        std::vector<RoundOverResult> results;
        auto sub = offer->ResultSelected.Add([&](RoundOverResult r) { results.push_back(r); });
        engine::Ref<RoundOverExtraTimePopupController> ref(offer);
        engine::LogCapture log;
        Tap(offer, "Window/AddTime");
        auto* shop = popups->FindPopup<YouNeedMoreExtraTimePopupController>();
        if (c.shopOpens && !c.club) {
            ASSERT_NE(shop, nullptr);
            Run(12);  // longer than the offer's own time
            EXPECT_TRUE(results.empty()) << "the offer waits for the shop";
            EXPECT_TRUE(Open(ref.Get()));
            if (c.bought > 0) player->AddExtraTimes(c.bought, std::string("shop"), false);
            popups->HidePopup(shop, false);
        } else {
            EXPECT_EQ(shop, nullptr);
        }
        Run(1);
        EXPECT_EQ(results, c.results);
        EXPECT_FALSE(Open(ref.Get()));
        EXPECT_EQ(log.Errors().empty(), c.shopOpens);
        player->Purchases().InVIPClub = false;
        for (auto* other : popups->Popups()) popups->HidePopup(other, false);
        Step(kFrame);
    }
}

// The unlocked-room popup: later is play later; play asks for the room, and a play that never
// reaches the room's loading (the player backed out of the room-info popup) ends as no choice, so the
// round setup opens next instead of waiting for a room that is not coming.
TEST_F(RoundPopupButtonsTest, TheUnlockedRoomPopupReportsWhatThePlayerChose) {
    struct Case {
        const char* name;
        const char* tap;
        bool closeAfter;
        UnlockLocationPopupController::DialogResult result;
    };
    const std::vector<Case> cases{
        {"later", "Window/Later", false, UnlockLocationPopupController::DialogResult::PlayLater},
        {"play, then backed out", "Window/Play", true, UnlockLocationPopupController::DialogResult::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnlockLocationPopupController* popup = popups->ShowUnlockedLocationPopup(Room(1), PopupMode::Unique);
        ASSERT_NE(popup, nullptr);
        std::optional<UnlockLocationPopupController::DialogResult> seen;
        auto sub = popup->Hidden.Add([&](PopupController& p, const EventArgs&) {
            seen = static_cast<UnlockLocationPopupController&>(p).Result;
        });
        Tap(popup, c.tap);
        if (c.closeAfter) {
            // The room-info popup the loader opened is closed without playing, then this one.
            for (auto* other : popups->Popups())
                if (other != popup) popups->HidePopup(other, false);
            Step(kFrame);
            if (!popup->IsDestroyed()) popups->HidePopup(popup, false);
        }
        Run(1);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(*seen, c.result);
        for (auto* other : popups->Popups()) popups->HidePopup(other, false);
        Step(kFrame);
    }
}

// Watching an ad to continue without an ad to show keeps the popup open and warns about the
// connection; leaving ends it as a cancel.
TEST_F(RoundPopupButtonsTest, WatchingAnAdToContinueWithoutAnAdKeepsThePopupAndLeavingCancels) {
    WatchVideoAdToContinuePopupController* popup = popups->ShowWatchVideoAdToContinuePopup();
    ASSERT_NE(popup, nullptr);
    engine::Ref<WatchVideoAdToContinuePopupController> ref(popup);
    Tap(popup, "Window/Watch");
    ASSERT_TRUE(ref.Get());
    EXPECT_TRUE(Open(popup));
    EXPECT_EQ(popup->DialogResult(), WatchVideoAdToContinuePopupController::Result::Cancel);
    for (auto* other : popups->Popups())
        if (other != popup) popups->HidePopup(other, false);
    Step(kFrame);
    Tap(popup, "Window/Leave");
    Run(1);
    EXPECT_FALSE(Open(ref.Get()));
}

// The pattern's progress in each skin's shipped template: the pattern drawn dot by dot on its grid and
// the count out of the most, clamped; the completion shows once the pattern is complete.
TEST_F(RoundPopupButtonsTest, ThePatternInfoDrawsThePatternWithItsProgressInBothSkins) {
    std::shared_ptr<SpecialPattern> pattern;
    for (const auto& game : GameContext::GameFlow()->Games())
        if (game->SpecialPattern && !game->SpecialPattern->GetValue().empty()) pattern = game->SpecialPattern;
    ASSERT_NE(pattern, nullptr);
    struct Case {
        int count, max;
        const char* text;
        bool complete;
    };
    for (XPMode mode : {XPMode::Classic, XPMode::VIP}) {
        SCOPED_TRACE(mode == XPMode::VIP ? "second skin" : "classic");
        popups->SetCurrentMode(mode);
        for (const Case& c : {Case{2, 5, "2/5", false}, Case{7, 5, "5/5", true}, Case{-1, 5, "0/5", false}}) {
            SCOPED_TRACE(c.text);
            PatternInfoPopupController* popup = popups->ShowPatternInfo(pattern, c.count, c.max);
            ASSERT_NE(popup, nullptr);
            Step(kFrame);
            engine::GameObject* grid = popup->gameObject().Find("Window/Pattern");
            ASSERT_NE(grid, nullptr);
            int dots = 0;
            for (std::size_t i = 0; i < grid->childCount(); ++i) dots += grid->GetChild(i)->activeSelf();
            EXPECT_EQ(dots, static_cast<int>(pattern->GetValue().size()));
            engine::GameObject* progress = popup->gameObject().Find("Window/Progress/Count");
            ASSERT_NE(progress, nullptr);
            EXPECT_EQ(progress->GetComponent<engine::UILabel>()->text(), c.text);
            EXPECT_EQ(popup->gameObject().Find("Window/Progress/Complete")->activeSelf(), c.complete);
            popups->HidePopup(popup, false);
            Step(kFrame);
        }
    }
}

}  // namespace
}  // namespace round_test
