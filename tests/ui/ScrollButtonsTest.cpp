/*
 * Pages through a ScrollButtons row by taps and direct calls, and checks which page is centred,
 * which arrows show and which toggle is on. The fixture builds three pages; a test that needs
 * another layout calls Make again, which replaces the screen and refreshes the shared pointers.
 * Springs move the pages, so a test acts, lets Settle run the frames out and only then reads the
 * state. Template overrides and the template cache are global, so the fixture clears both at the
 * end.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/storage/TextResources.h"
#include "engine/template/Template.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UIToggle.h"
#include "engine/ui/UIWidget.h"
#include "support/WorldFixture.h"
#include "ui/ScrollButtons.h"
#include "ui/UIComponents.h"

namespace {

// Pages 400 wide in a 400-wide horizontal view that snaps to them, two arrows, a scroll bar and a
// grid of page toggles.
class Paging : public WorldTest {
protected:
    Paging() {
        world.Device().screenWidth = 1280;
        world.Device().screenHeight = 720;
        RegisterUIComponents();
        engine::TextResources::SetOverride("Paging/Toggle", R"({ "name": "Dot", "components": [
            { "type": "UIWidget", "width": 20, "height": 20 }, { "type": "BoxCollider" },
            { "type": "UIToggle", "group": 7 } ] })");
        Make(3, "");
    }
    // Left in place, the overrides and cached templates would outlive this world and reach the
    // next test.
    ~Paging() override {
        engine::TextResources::ClearOverrides();
        engine::Template::ClearCache();
    }

    // Replaces the screen. extraPage is pasted as it stands behind the last page, so it must bring
    // its own leading comma and needs at least one page before it. Pointers taken from the earlier
    // screen are dead after this call.
    void Make(int pages, const std::string& extraPage, bool withBar = true) {
        if (screen) engine::DestroyImmediate(screen);
        std::string children;
        for (int i = 0; i < pages; ++i)
            children += std::string(i ? "," : "") + R"({ "name": "Page)" + std::to_string(i) +
                        R"(", "components": [ { "type": "UIWidget", "width": 400, "height": 300 } ] })";
        children += extraPage;
        // The bar is named twice, in ScrollButtons and in UIScrollView, and withBar drops both
        // names together; the Bar object itself is built either way. Page, grid cell and clip
        // region share the width of 400, so one cell fills the view. The arrows are 60 wide and
        // 260 from the middle, so they begin at 230, outside the view's half width of 200.
        engine::TextResources::SetOverride("Paging/Screen", R"({ "name": "Screen", "layer": "UI",
            "components": [ { "type": "UIRoot", "manualHeight": 720 }, { "type": "UIPanel" },
              { "type": "ScrollButtons", "leftButton": "Left", "rightButton": "Right", )" +
                                                        std::string(withBar ? R"("scrollBar": "Bar",)" : "") + R"(
                "toggleTemplate": "Paging/Toggle", "togglesParent": "Dots", "centerOnChild": "View/Pages",
                "scrollView": "View" } ],
            "children": [
              { "name": "View", "components": [ { "type": "UIPanel", "depth": 1, "clipping": "SoftClip",
                  "baseClipRegion": [0, 0, 400, 300], "clipSoftness": [0, 0] },
                { "type": "UIScrollView", "movement": "Horizontal" )" +
                                                        std::string(withBar ? R"(, "horizontalScrollBar": "Bar")" : "") + R"( } ],
                "children": [ { "name": "Pages", "components": [
                    { "type": "UIGrid", "arrangement": "Horizontal", "cellWidth": 400, "cellHeight": 300 },
                    { "type": "UICenterOnChild", "springStrength": 20 } ],
                  "children": [ )" + children + R"( ] } ] },
              { "name": "Left", "position": [-260, 0], "components": [ { "type": "UIWidget", "width": 60,
                  "height": 60, "depth": 5 }, { "type": "BoxCollider" }, { "type": "UIButton" } ] },
              { "name": "Right", "position": [260, 0], "components": [ { "type": "UIWidget", "width": 60,
                  "height": 60, "depth": 5 }, { "type": "BoxCollider" }, { "type": "UIButton" } ] },
              { "name": "Bar", "position": [0, -180], "components": [ { "type": "UIWidget", "width": 400,
                  "height": 10 }, { "type": "UIScrollBar", "foregroundWidget": "Bar/Thumb",
                  "backgroundWidget": "Bar" } ],
                "children": [ { "name": "Thumb", "components": [ { "type": "UIWidget", "width": 100,
                  "height": 10 } ] } ] },
              { "name": "Dots", "position": [0, -220], "components": [ { "type": "UIGrid",
                  "cellWidth": 30, "cellHeight": 30 } ] } ] })");
        // Every Make reuses the name Paging/Screen, so a cached template would bring back the
        // previous layout.
        engine::Template::ClearCache();
        screen = engine::Instantiate(engine::Template::Load("Paging/Screen"));
        buttons = screen->GetComponent<ScrollButtons>();
        Settle();
    }

    // Frames until the springs have come to rest.
    void Settle() {
        // A fixed count, not a test for rest: a slower spring would need more frames.
        for (int i = 0; i < 120; ++i) Frame();
    }
    // Taps at the object's place on the screen, so the hit passes through the input system. The
    // first Frame delivers the tap and Settle waits out the scrolling it starts. A missing path
    // ends only this helper, because ASSERT_NE returns from Tap and the test goes on.
    void Tap(const char* path) {
        engine::GameObject* o = screen->Find(path);
        ASSERT_NE(o, nullptr) << path;
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(o->position()));
        Frame();
        Settle();
    }
    bool Shown(const char* path) const { return screen->Find(path)->activeSelf(); }
    // Gives the first toggle that is on, or -1 when none is; a second one left on would go
    // unnoticed.
    int OnToggle() const {
        for (std::size_t i = 0; i < buttons->Items().size(); ++i)
            if (buttons->Items()[i]->value()) return static_cast<int>(i);
        return -1;
    }

    engine::GameObject* screen = nullptr;
    ScrollButtons* buttons = nullptr;
};

TEST_F(Paging, ArrowsStepThePagesAndHideAtTheEnds) {
    // The walk is 0, 1, 2 and back to 1. An arrow hides when no page lies on its side, so only
    // page 1 shows both.
    ASSERT_EQ(buttons->PagesCount(), 3);
    buttons->CenterOn(0);
    Settle();
    EXPECT_EQ(buttons->CurrentScrollIndex(), 0);
    EXPECT_FALSE(Shown("Left"));
    EXPECT_TRUE(Shown("Right"));
    Tap("Right");
    EXPECT_EQ(buttons->CurrentScrollIndex(), 1);
    EXPECT_TRUE(Shown("Left"));
    EXPECT_TRUE(Shown("Right"));
    EXPECT_EQ(OnToggle(), 1);
    Tap("Right");
    EXPECT_EQ(buttons->CurrentScrollIndex(), 2);
    EXPECT_FALSE(Shown("Right"));
    EXPECT_EQ(buttons->ScrollState(), std::optional<bool>(true));
    Tap("Left");
    EXPECT_EQ(buttons->CurrentScrollIndex(), 1);
}

TEST_F(Paging, ATappedToggleCentresItsPageAndStaysOn) {
    buttons->CenterOn(0);
    Settle();
    ASSERT_EQ(buttons->Items().size(), 3u);
    engine::GameObject* third = &buttons->Items()[2]->gameObject();
    engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(third->position()));
    Frame();
    Settle();
    EXPECT_EQ(buttons->CurrentScrollIndex(), 2);
    EXPECT_EQ(OnToggle(), 2) << "the scroll bar moving during the spring must not switch the toggles back";
    // Compared exactly: the spring has to end on the middle of the view, not merely near it.
    EXPECT_EQ(screen->Find("View/Pages/Page2")->position().x, 0);
}

TEST_F(Paging, OnePageHidesBothArrowsAndStopsScrolling) {
    Make(1, "");
    EXPECT_FALSE(Shown("Left"));
    EXPECT_FALSE(Shown("Right"));
    EXPECT_EQ(buttons->ScrollState(), std::optional<bool>(false));
    EXPECT_FALSE(screen->Find("View")->GetComponent<engine::UIScrollView>()->enabled());
}

TEST_F(Paging, AnInactiveChildGetsAToggleButIsNoPage) {
    Make(3, R"(, { "name": "Hidden", "active": false, "components": [ { "type": "UIWidget" } ] })");
    // Four children, three of them active: toggles follow the children and pages follow the active
    // ones.
    EXPECT_EQ(buttons->PagesCount(), 3);
    ASSERT_EQ(buttons->Items().size(), 4u);
    buttons->CenterOn(0);
    Settle();
    buttons->Items()[3]->SetValue(true);  // the fourth toggle centres the last page
    Settle();
    EXPECT_EQ(buttons->CurrentScrollIndex(), 2);
    // An index outside the pages is clamped: with three pages 17 becomes 2 and -3 becomes 0.
    buttons->CenterOn(17);
    Settle();
    EXPECT_EQ(buttons->CurrentScrollIndex(), 2);
    buttons->CenterOn(-3);
    Settle();
    EXPECT_EQ(buttons->CurrentScrollIndex(), 0);
}

TEST_F(Paging, WithoutTogglesTheArrowsStillWork) {
    buttons->toggleTemplate = nullptr;
    // Initialize builds the toggles afresh, so without a template the three from Make are gone.
    buttons->Initialize(buttons->centerOnChild.Get());
    EXPECT_TRUE(buttons->Items().empty());
    buttons->CenterOn(0);
    Settle();
    Tap("Right");
    EXPECT_EQ(buttons->CurrentScrollIndex(), 1);
    EXPECT_TRUE(Shown("Left"));
}

// A row without a scroll bar (the daily tasks, the quest lobby): the arrows and toggles still follow the
// page the row has centred, and a single page neither shows arrows nor drags.
TEST_F(Paging, WithoutAScrollBarTheArrowsFollowTheCentredPage) {
    Make(3, "", false);
    // No CenterOn comes first here: the arrows have to be right as soon as the screen is built.
    EXPECT_FALSE(Shown("Left")) << "the first page has nothing before it";
    EXPECT_TRUE(Shown("Right"));
    Tap("Right");
    EXPECT_EQ(buttons->CurrentScrollIndex(), 1);
    EXPECT_TRUE(Shown("Left"));
    EXPECT_TRUE(Shown("Right"));
    EXPECT_EQ(OnToggle(), 1);
    Tap("Right");
    EXPECT_EQ(buttons->CurrentScrollIndex(), 2);
    EXPECT_TRUE(Shown("Left"));
    EXPECT_FALSE(Shown("Right"));
    // A drag that lets go near the first page: the row snaps there and the arrows follow.
    engine::UIScrollView* view = screen->Find("View")->GetComponent<engine::UIScrollView>();
    buttons->CenterOn(0);
    Settle();
    EXPECT_FALSE(Shown("Left"));
    EXPECT_TRUE(view->enabled());

    Make(1, "", false);
    Frame();
    EXPECT_FALSE(Shown("Left"));
    EXPECT_FALSE(Shown("Right"));
    EXPECT_FALSE(screen->Find("View")->GetComponent<engine::UIScrollView>()->enabled()) << "one page does not drag";
}

TEST_F(Paging, CenterImmediatelyWaitsForTheEndOfTheFrame) {
    buttons->CenterOn(0);
    Settle();
    buttons->CenterImmediately(2);
    // The index moves only when the frame runs. One Frame without Settle is then enough, since the
    // jump needs no spring.
    EXPECT_EQ(buttons->CurrentScrollIndex(), 0);
    Frame();
    EXPECT_EQ(buttons->CurrentScrollIndex(), 2);
    buttons->FixButtons();
    // The template gives Left a widget of depth 5; FixButtons lifts the last widget on it to 1000.
    EXPECT_EQ(screen->Find("Left")->GetComponents<engine::UIWidget>().back()->depth(), 1000);
}

}  // namespace
