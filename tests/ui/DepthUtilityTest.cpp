/*
 * Checks how DepthUtility renumbers the panels, particle renderers and canvases of a tree. It
 * orders them by their current depth and hands out new depths from a start value in steps of a
 * weight, returning the next unused depth so that a following tree can be stacked on top. Within a
 * tree zero is skipped, and the arithmetic wraps at 32 bits.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/animation/Animation.h"
#include "engine/ui/UIPanel.h"
#include "support/WorldFixture.h"
#include "ui/DepthUtility.h"

namespace {

using engine::GameObject;
using engine::UIPanel;

class Depths : public WorldTest {
protected:
    UIPanel* PanelAt(GameObject* parent, int depth, bool active = true) {
        GameObject* o = GameObject::Create("Panel", parent);
        auto* p = o->AddComponent<UIPanel>();
        p->SetDepth(depth);
        if (!active) o->SetActive(false);
        return p;
    }
};

TEST_F(Depths, KeepsTheOrderAndReturnsTheNextStart) {
    GameObject* tree = GameObject::Create("Popup");
    UIPanel* five = PanelAt(tree, 5);
    UIPanel* one = PanelAt(tree, 1, false);  // inactive ones count too
    UIPanel* three = PanelAt(tree, 3);
    // Created as 5, 1, 3 but numbered by depth: 1 gets 10, 3 gets 12, 5 gets 14, and 14 + 2 = 16
    // is returned.
    EXPECT_EQ(DepthUtility::SetDepth(tree, 10, 2, false, false), 16);
    EXPECT_EQ(one->depth(), 10);
    EXPECT_EQ(three->depth(), 12);
    EXPECT_EQ(five->depth(), 14);
    EXPECT_TRUE(five->useSortingOrder());
    EXPECT_EQ(five->sortingOrder(), 14);
    EXPECT_EQ(five->renderQueue(), UIPanel::RenderQueue::Automatic);
}

TEST_F(Depths, ZeroIsSkipped) {
    struct Case {
        int start, weight;
        std::vector<int> expected;
        int next;
    };
    // From -2 by 2 the second panel would land on 0, so it takes 1 and the rest count on from
    // there: 3, then 5 as the next start. A start of 0 itself becomes 1.
    for (const Case& c : {Case{-2, 2, {-2, 1, 3}, 5}, Case{-1, 1, {-1, 1, 2}, 3}, Case{0, 2, {1, 3, 5}, 7}}) {
        GameObject* tree = GameObject::Create("Popup");
        std::vector<UIPanel*> panels{PanelAt(tree, 1), PanelAt(tree, 2), PanelAt(tree, 3)};
        EXPECT_EQ(DepthUtility::SetDepth(tree, c.start, c.weight, false, false), c.next) << c.start;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(panels[i]->depth(), c.expected[i]) << c.start << " " << i;
    }
    EXPECT_EQ(DepthUtility::SetDepth(PanelAt(nullptr, 9), 0), 1);
    GameObject* empty = GameObject::Create("Empty");
    // Nothing to number: the start comes back unchanged.
    EXPECT_EQ(DepthUtility::SetDepth(empty, 42, 2, true, true), 42);
}

TEST_F(Depths, ParticlesCanvasesAndDefaultLayerPanels) {
    GameObject* tree = GameObject::Create("Reward");
    UIPanel* sorted = PanelAt(tree, 1);
    sorted->SetUseSortingOrder(true);
    UIPanel* plain = PanelAt(tree, 500);  // not using its sorting order: sorts as 500 - 1000
    auto* particles = GameObject::Create("Sparkles", tree)->AddComponent<engine::ParticleSystemRenderer>();
    particles->sortingOrder = 3;
    auto* canvas = GameObject::Create("Canvas", tree)->AddComponent<engine::Canvas>();
    canvas->sortingOrder = 2;
    // The sort keys are -500 and 1 for the panels, 2 for the canvas and 3 for the particles,
    // giving 10 to 13 and 14 as the next start.
    EXPECT_EQ(DepthUtility::SetDepth(tree, 10, 1, true, true), 14);
    EXPECT_EQ(plain->depth(), 10);
    EXPECT_EQ(sorted->depth(), 11);
    EXPECT_EQ(canvas->sortingOrder, 12);
    EXPECT_EQ(particles->sortingOrder, 13);
    EXPECT_TRUE(plain->useSortingOrder());
    // Canvases are left alone unless asked for.
    EXPECT_EQ(DepthUtility::SetDepth(tree, 100, 1, false, false), 103);
    // Three entries were numbered, 100 to 102, and the canvas kept its value from the first call.
    EXPECT_EQ(canvas->sortingOrder, 12);
}

TEST_F(Depths, ExtremeStartsWrapAsThirtyTwoBitIntegers) {
    GameObject* tree = GameObject::Create("Popup");
    UIPanel* a = PanelAt(tree, 1);
    UIPanel* b = PanelAt(tree, 2);
    // INT_MAX + 2 wraps to INT_MIN + 1, and another 2 gives the returned INT_MIN + 3.
    EXPECT_EQ(DepthUtility::SetDepth(tree, INT_MAX, 2, false, false), INT_MIN + 3);
    EXPECT_EQ(a->depth(), INT_MAX);
    EXPECT_EQ(b->depth(), INT_MIN + 1);
    // A panel at the lowest depth with the default-layer correction wraps instead of overflowing.
    UIPanel* low = PanelAt(GameObject::Create("Low"), INT_MIN);
    // INT_MIN - 1000 wraps to INT_MAX - 999.
    DepthUtility::PanelDepthContainer c(low, true);
    EXPECT_EQ(c.GetDepth(), INT_MAX - 999);
}

}  // namespace
