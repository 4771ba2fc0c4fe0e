#include <gtest/gtest.h>

#include <memory>

#include "core/Persistence.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UITestSupport.h"
#include "round_ui/CardsLayoutController.h"

namespace {

const std::string kNone = "<none>";

// Two lines of cards on grids under a scroll view, with the two arrows, as the one-line layout has them.
class CardLayoutsTest : public engine::testing::UITest {
protected:
    CardLayoutsTest() {
        using namespace engine;
        GameObject* view = GameObject::Create("Cards", root);
        view->AddComponent<UIPanel>();
        scrollView = view->AddComponent<UIScrollView>();
        for (int i = 0; i < 2; ++i) {
            GameObject* line = GameObject::Create(i == 0 ? "Line1" : "Line2", view);
            grids.emplace_back(line->AddComponent<UIGrid>());
        }
        top = GameObject::Create("Top", root)->AddComponent<UIButton>();
        bottom = GameObject::Create("Bottom", root)->AddComponent<UIButton>();
        scroller = std::make_shared<CardsScroller>(top, bottom, scrollView, grids);
        scroller->Start();
    }
    // Which arrows show after a round of n cards was laid out on the lines.
    std::pair<bool, bool> Arrows() const {
        return {top->gameObject().activeSelf(), bottom->gameObject().activeSelf()};
    }
    void LayOut(int cards) {
        scroller->SetSelectedAmountOfCards(cards);
        if (cards > 2)
            scroller->EnableButtons();
        else
            scroller->DisableButtons();
        scroller->Center();
    }
    CardsLayoutController Controller() {
        return CardsLayoutController(std::make_shared<OneLineLayoutPanel>(scroller), nullptr, scroller, nullptr,
                                     nullptr);
    }

    engine::UIScrollView* scrollView;
    std::vector<engine::Ref<engine::UIGrid>> grids;
    engine::UIButton* top;
    engine::UIButton* bottom;
    std::shared_ptr<CardsScroller> scroller;
};

// The layout type outlives the room under its key, stored only when it changes; a value that names
// no type gives the one-line layout and is left as it is.
TEST_F(CardLayoutsTest, TheLayoutTypeIsStoredOnlyWhenItChanges) {
    {
        CardsLayoutController layout = Controller();
        EXPECT_EQ(layout.CurrentLayoutAspectRatioType(), LayoutAspectRatioType::OneLine);
        layout.SetCurrentLayoutAspectRatioType(LayoutAspectRatioType::OneLine);
        EXPECT_EQ(PersistenceManager::GetString(CardsLayoutController::LAYOUT_KEY, kNone), kNone);
        layout.SetCurrentLayoutAspectRatioType(LayoutAspectRatioType::TwoLine);
        EXPECT_EQ(PersistenceManager::GetString(CardsLayoutController::LAYOUT_KEY, kNone), "TwoLine");
    }
    EXPECT_EQ(Controller().CurrentLayoutAspectRatioType(), LayoutAspectRatioType::TwoLine);
    PersistenceManager::SetString(CardsLayoutController::LAYOUT_KEY, "Sideways");
    EXPECT_EQ(Controller().CurrentLayoutAspectRatioType(), LayoutAspectRatioType::OneLine);
    EXPECT_EQ(PersistenceManager::GetString(CardsLayoutController::LAYOUT_KEY, kNone), "Sideways");
}

// With three or four cards the arrows move between the two lines, each hiding itself once used; with
// one or two the arrows stay hidden and the lines cannot be dragged; a later round of three cards
// comes back to the line centred last.
TEST_F(CardLayoutsTest, TheArrowsMoveBetweenTheLinesOnlyWithMoreThanTwoCards) {
    LayOut(3);
    EXPECT_EQ(Arrows(), std::make_pair(false, true));
    EXPECT_TRUE(scrollView->enabled());
    scroller->OnBottomClicked();
    EXPECT_EQ(scroller->PrevCenteredGrid(), &grids[1]->gameObject());
    EXPECT_EQ(Arrows(), std::make_pair(true, false));
    scroller->OnTopClicked();
    EXPECT_EQ(Arrows(), std::make_pair(false, true));
    scroller->OnBottomClicked();

    // The next round of four cards opens on the second line, where the player left.
    LayOut(4);
    EXPECT_EQ(scroller->PrevCenteredGrid(), &grids[1]->gameObject());
    EXPECT_EQ(Arrows(), std::make_pair(true, false));

    LayOut(2);
    EXPECT_EQ(Arrows(), std::make_pair(false, false));
    EXPECT_FALSE(scrollView->enabled());
    EXPECT_EQ(scroller->PrevCenteredGrid(), &grids[0]->gameObject());
}

}  // namespace
