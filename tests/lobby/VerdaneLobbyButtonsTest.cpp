/*
 * Checks two lobby parts that adjust their layout to the state of other buttons: a bottom bar
 * whose background is sized to its visible buttons, and an anchor whose offset depends on a quest
 * button. Each fixture builds a small UI tree in code, and the tests then change a state and step
 * frames. What changes at once is checked before a frame is run, and what follows later is checked
 * after it.
 */
#include <gtest/gtest.h>

#include "core/Dispatcher.h"
#include "engine/ui/UIAnchor.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISprite.h"
#include "lobby/LobbyButtons.h"
#include "lobby/VerdaneLobbyButtons.h"
#include "support/WorldFixture.h"

namespace {

class VerdaneBottomBarTest : public WorldTest {
protected:
    VerdaneBottomBarTest() {
        // The dispatcher's queue is shared by the whole program, so work left by another test
        // would otherwise run in this one's frames. The destructor clears it again for the next
        // test.
        Dispatcher::ClearPending();
        Dispatcher::Initialize();
        world.Device().screenWidth = 1280;
        world.Device().screenHeight = 720;
        engine::GameObject* root = engine::GameObject::Create("UI Root");
        root->AddComponent<engine::UIRoot>()->manualHeight = 720;

        engine::GameObject* barObject = engine::GameObject::Create("Bar", root);
        // The bar stays inactive until its fields are set below, so that nothing run on activation
        // finds them empty.
        barObject->SetActive(false);
        bar = barObject->AddComponent<VerdaneVIPBottomButtons>();
        background = engine::GameObject::Create("Background", barObject)->AddComponent<engine::UISprite>();
        // A width no expected result has, so an untouched background can be told from a resized
        // one.
        background->SetWidth(10);
        saleParent = engine::GameObject::Create("SaleParent", barObject);
        sale = engine::GameObject::Create("Sale", saleParent)->AddComponent<SaleButton>();
        grid = engine::GameObject::Create("Grid", barObject)->AddComponent<engine::UIGrid>();
        // Cells are as wide as the buttons, so neighbours touch and n visible buttons span n times
        // 100.
        grid->cellWidth = 100;
        for (const char* name : {"Daily", "Friends", "Gifts"}) {
            auto* sprite = engine::GameObject::Create(name, &grid->gameObject())->AddComponent<engine::UISprite>();
            sprite->SetWidth(100);
            buttons.push_back(&sprite->gameObject());
        }
        bar->grid = grid;
        bar->background = background;
        bar->saleButtonParent = saleParent;
        bar->saleButton = sale;
        barObject->SetActive(true);
    }
    ~VerdaneBottomBarTest() override { Dispatcher::ClearPending(); }

    VerdaneVIPBottomButtons* bar = nullptr;
    engine::UISprite* background = nullptr;
    engine::GameObject* saleParent = nullptr;
    SaleButton* sale = nullptr;
    engine::UIGrid* grid = nullptr;
    std::vector<engine::GameObject*> buttons;
};

TEST_F(VerdaneBottomBarTest, TheBackgroundTakesTheButtonsWidthPlusItsMarginOneDispatcherFrameLater) {
    EXPECT_EQ(bar->additionalBackgroundWidth, 650);
    bar->Reposition();
    EXPECT_FALSE(saleParent->activeSelf());
    // The grid lays its buttons out at once; the background follows once they have their places.
    EXPECT_FLOAT_EQ(buttons[2]->localPosition().x, 200);
    // Still the old width after Reposition and after the first frame; it changes in the second,
    // which is why the later checks step two frames.
    EXPECT_EQ(background->width(), 10);
    Frame();
    EXPECT_EQ(background->width(), 10);
    Frame();
    // Three buttons of 100 side by side: 300.
    EXPECT_EQ(background->width(), 650 + 300);

    // A hidden button takes no room; the sale button's place shows with the sale button.
    buttons[1]->SetActive(false);
    // With the middle button hidden, the outer two would still span 300 in their old places. The
    // 200 expected below holds only if the grid closes the gap.
    sale->SetState(true);
    bar->Reposition();
    EXPECT_TRUE(saleParent->activeSelf());
    Frames(2);
    EXPECT_EQ(background->width(), 650 + 200);

    // The width is truncated to whole units.
    bar->additionalBackgroundWidth = 0;
    buttons[0]->SetLocalScale({0.5025f, 1, 1});
    // Set through the grid's callback because the layout itself would put the button at 0. At 0.4
    // its left edge is 0.4 - 50.25 / 2 = -24.725, so the span is 174.725, which rounding would
    // make 175.
    grid->onReposition = [this] { buttons[0]->SetLocalPosition({0.4f, 0, 0}); };
    bar->Reposition();
    Frames(2);
    // From -24.725 (the half-scaled first button) to 150 (the second place's right edge).
    EXPECT_EQ(background->width(), 174);
}

TEST_F(VerdaneBottomBarTest, ABarGoneBeforeTheNextFrameIsLeftAlone) {
    bar->Reposition();
    // The resize asked for above is still waiting when the bar is destroyed. The frames below must
    // get past it without touching the bar, and leave the queue empty.
    engine::DestroyImmediate(&bar->gameObject());
    Frames(3);
    EXPECT_EQ(Dispatcher::PendingCount(), 0u);
}

class BottomAnchorTest : public WorldTest {
protected:
    BottomAnchorTest() {
        world.Device().screenWidth = 1280;
        world.Device().screenHeight = 720;
        engine::GameObject* root = engine::GameObject::Create("UI Root");
        root->AddComponent<engine::UIRoot>()->manualHeight = 720;
        quest = engine::GameObject::Create("Quest", root)->AddComponent<LobbyAdditionalButtonController>();
        engine::GameObject* bottom = engine::GameObject::Create("Bottom", root);
        bottom->SetActive(false);
        anchor = bottom->AddComponent<engine::UIAnchor>();
        anchor->side = engine::Pivot::Bottom;
        bottomAnchor = bottom->AddComponent<BottomUIAnchor>();
        bottomAnchor->anchor = anchor;
        bottomAnchor->questButton = quest;
        // A fraction of the screen, not units: -0.1 of 720 is 72 units down.
        bottomAnchor->questDisabledOffset = {0, -0.1f};
        bottom->SetActive(true);
    }

    LobbyAdditionalButtonController* quest = nullptr;
    engine::UIAnchor* anchor = nullptr;
    BottomUIAnchor* bottomAnchor = nullptr;
};

// The offset is checked before and after each frame because it changes in two steps:
// relativeOffset is right as soon as the fixture is built or SetState returns, while the object's
// position follows in the next frame. The origin is the screen's centre, so its bottom edge is at
// -360.
TEST_F(BottomAnchorTest, TheBottomUIMovesIntoTheQuestButtonsRoomWhileItIsOff) {
    // The quest button starts off.
    EXPECT_FLOAT_EQ(anchor->relativeOffset.y, -0.1f);
    Frame();
    // A tenth of the 720-unit screen below its bottom edge.
    EXPECT_NEAR(anchor->gameObject().position().y, -360 - 72, 0.01);
    EXPECT_NEAR(anchor->gameObject().position().x, 0, 0.01);

    quest->SetState(true);
    EXPECT_FLOAT_EQ(anchor->relativeOffset.x, 0);
    EXPECT_FLOAT_EQ(anchor->relativeOffset.y, 0);
    Frame();
    EXPECT_NEAR(anchor->gameObject().position().y, -360, 0.01);

    // Switching off again must bring the offset back, not just leave the first one in place: -360
    // - 72 = -432.
    quest->SetState(false);
    EXPECT_FLOAT_EQ(anchor->relativeOffset.y, -0.1f);
    Frame();
    EXPECT_NEAR(anchor->gameObject().position().y, -432, 0.01);
}

}  // namespace
