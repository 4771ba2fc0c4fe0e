/*
 * Checks where widgets, panels, labels and layout components end up, using small scenes whose
 * expected coordinates can be worked out by hand. World units count from the centre of the screen
 * with y upwards, while screen pixels count from the top-left corner with y downwards. Some
 * results are read straight after a setter; others need a frame, an explicit anchor update or a
 * Reposition call first.
 */
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/ui/UIGrid.h"

namespace engine::testing {
namespace {

using Geometry = UITest;

// Compares x and y to within a thousandth and ignores z.
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
}

TEST_F(Geometry, CornersFollowPivotAndParentPlacement) {
    GameObject* group = GameObject::Create("Group", root);
    group->SetLocalPosition({100, 50, 0});
    group->SetLocalScale({2, 2, 1});
    UISprite* s = Sprite("S", group, {10, 0, 0}, 40, 20, 0);
    s->SetPivot(Pivot::BottomLeft);
    auto c = s->worldCorners();
    // (100 + 2*10, 50) is the pivot; the rectangle is 80 x 40 world units up and to the right.
    ExpectNear(c[0], {120, 50, 0});
    ExpectNear(c[2], {200, 90, 0});
    // Changing the pivot leaves the object where it is and moves the rectangle around it, so the
    // centre now lies where the bottom-left corner was.
    s->SetPivot(Pivot::Center);
    ExpectNear(s->worldCenter(), {120, 50, 0});
    // Local corners are in the widget's own units, before the group's scale of 2: half of 40 x 20,
    // with index 1 the top-left.
    auto local = s->localCorners();
    ExpectNear(local[1], {-20, 10, 0});
}

TEST_F(Geometry, ScreenMappingScalesWithTheRootsHeight) {
    UISystem& ui = UISystem::Get();
    ExpectNear(ui.ScreenToWorld({640, 360}), {0, 0, 0});
    ExpectNear(ui.ScreenToWorld({0, 0}), {-640, 360, 0});
    world.Device().screenWidth = 2560;
    world.Device().screenHeight = 1440;
    // 720 units now cover 1440 pixels, so one pixel is 720 / 1440 = 0.5 units. The virtual width
    // stays 2560 * 0.5 = 1280.
    EXPECT_FLOAT_EQ(ui.PixelSizeAdjustment(), 0.5f);
    // The same UI point lies twice as far in pixels on the larger screen.
    Vector2 p = ui.WorldToScreen({100, 100, 0});
    // 100 units are 200 pixels, counted from the new centre (1280, 720); y is subtracted because
    // pixels run downwards.
    EXPECT_FLOAT_EQ(p.x, 1280 + 200);
    EXPECT_FLOAT_EQ(p.y, 720 - 200);
    EXPECT_FLOAT_EQ(ui.VirtualScreenSize().x, 1280);
}

TEST_F(Geometry, AnchorsFollowTheirTargetAndOffsets) {
    UISprite* box = Sprite("Box", nullptr, {100, 0, 0}, 200, 100, 0);
    UISprite* inner = Sprite("Inner", &box->gameObject(), {0, 0, 0}, 10, 10, 1);
    // The offsets are left, bottom, right and top, each added to the matching edge of the target.
    // Positive left and negative right values therefore inset: 200 - 8 - 8 = 184 and 100 - 4 - 4 =
    // 92.
    inner->SetAnchor(&box->gameObject(), 8, 4, -8, -4);
    inner->ResetAndUpdateAnchors();
    EXPECT_EQ(inner->width(), 184);
    EXPECT_EQ(inner->height(), 92);
    ExpectNear(inner->worldCenter(), {100, 0, 0});
    // The target grows: the anchored widget follows at its next update.
    box->SetDimensions(300, 100);
    Frame();
    EXPECT_EQ(inner->width(), 284);
    // Relative anchors: the right half of the target.
    inner->leftAnchor.Set(0.5f, 0);
    // The box now spans x from -50 to 250. Its middle is 100 and its right edge 250, which gives a
    // width of 150 centred on 175.
    inner->rightAnchor.Set(1, 0);
    inner->ResetAndUpdateAnchors();
    EXPECT_EQ(inner->width(), 150);
    ExpectNear(inner->worldCenter(), {175, 0, 0});
}

TEST_F(Geometry, AnchorToAPanelWithoutClippingUsesTheScreen) {
    UISprite* bg = Sprite("Bg", nullptr, {}, 10, 10, 0);
    bg->SetAnchor(root);
    bg->ResetAndUpdateAnchors();
    EXPECT_EQ(bg->width(), 1280);
    EXPECT_EQ(bg->height(), 720);
}

TEST_F(Geometry, ClippingDecidesVisibilityByWorldPosition) {
    UIPanel* clip = Panel("Clip", 1);
    clip->SetClipping(UIPanel::Clipping::SoftClip);
    // The region is a centre and a size, so it reaches from -100 to 100 across and from -50 to 50
    // up; 99 is inside and 101 is not.
    clip->SetBaseClipRegion({0, 0, 200, 100});
    UISprite* inside = Sprite("In", &clip->gameObject(), {50, 0, 0}, 20, 20, 0);
    UISprite* outside = Sprite("Out", &clip->gameObject(), {300, 0, 0}, 20, 20, 0);
    EXPECT_TRUE(inside->isVisible());
    EXPECT_FALSE(outside->isVisible());
    EXPECT_TRUE(clip->IsVisible(Vector3{99, 0, 0}));
    EXPECT_FALSE(clip->IsVisible(Vector3{101, 0, 0}));
    // Scrolling moves the panel and its clip offset the other way: the region stays on screen.
    clip->gameObject().SetLocalPosition({-250, 0, 0});
    // In world units the two sprites now sit at 50 - 250 = -200 and 300 - 250 = 50, so they swap
    // visibility, while the region's centre stays at -250 + 250 = 0.
    clip->SetClipOffset({250, 0});
    EXPECT_TRUE(outside->isVisible());
    EXPECT_FALSE(inside->isVisible());
    auto corners = clip->worldCorners();
    ExpectNear(corners[0], {-100, -50, 0});
    // A transparent widget is not visible either.
    outside->SetAlpha(0);
    EXPECT_FALSE(outside->isVisible());
}

TEST_F(Geometry, BoundsOfASubtreeRelativeToAnObject) {
    GameObject* group = GameObject::Create("Group", root);
    group->SetLocalPosition({10, 10, 0});
    Sprite("A", group, {0, 0, 0}, 20, 20, 0);
    Sprite("B", group, {100, 50, 0}, 40, 40, 0);
    GameObject* hidden = Sprite("C", group, {500, 0, 0}, 10, 10, 0)->gameObject().parent();
    (void)hidden;
    // Child 2 is C, the third one created. Being inactive it is left out until the call below
    // passes true, when its right edge 500 + 5 = 505 counts.
    group->GetChild(2)->SetActive(false);
    // Measured relative to the group itself, so the group's own offset of 10 does not show: A
    // starts at -10, and B ends at 100 + 20 = 120 and 50 + 20 = 70.
    Bounds b = CalculateRelativeWidgetBounds(*group, *group);
    EXPECT_FLOAT_EQ(b.min().x, -10);
    EXPECT_FLOAT_EQ(b.max().x, 120);
    EXPECT_FLOAT_EQ(b.max().y, 70);
    Bounds all = CalculateRelativeWidgetBounds(*group, *group, true);
    EXPECT_FLOAT_EQ(all.max().x, 505);
    // A subtree without widgets gives bounds of no size at the object's position, here the group's
    // 10 as seen from the root.
    Bounds empty = CalculateRelativeWidgetBounds(*root, *GameObject::Create("Empty", group));
    EXPECT_EQ(empty.size(), Vector3{});
    EXPECT_FLOAT_EQ(empty.center.x, 10);
}

TEST_F(Geometry, LabelsWrapShrinkAndResize) {
    GameObject* o = GameObject::Create("Label", root);
    auto* l = o->AddComponent<UILabel>();
    l->SetDimensions(200, 60);
    l->SetFontSize(24);
    l->SetOverflowMethod(UILabel::Overflow::ResizeFreely);
    l->SetText("Hello");
    // The printed width is rounded up, so the whole-number widget width is never smaller than the
    // text.
    EXPECT_EQ(l->width(), static_cast<int>(std::ceil(l->printedSize().x)));
    EXPECT_EQ(l->lines().size(), 1u);
    l->SetText("one\ntwo");
    EXPECT_EQ(l->lines().size(), 2u);
    l->SetOverflowMethod(UILabel::Overflow::ShrinkContent);
    l->SetDimensions(120, 30);
    l->SetText("a long text that cannot fit at this size");
    EXPECT_LT(l->finalFontSize(), 24);
    EXPECT_LE(l->printedSize().y, 30.01f);
    l->SetOverflowMethod(UILabel::Overflow::ClampContent);
    l->SetFontSize(24);
    // Clamping keeps the font size and limits the lines instead, whereas shrinking lowered the
    // size to fit the same 30 units.
    EXPECT_EQ(l->finalFontSize(), 24);
    EXPECT_LE(l->printedSize().y, 30.01f);
    l->SetOverflowMethod(UILabel::Overflow::ResizeHeight);
    EXPECT_GT(l->height(), 30);
    EXPECT_EQ(l->width(), 120);
    // Markup is not printed.
    l->SetText("[b]x[/b]");
    EXPECT_EQ(l->lines()[0].text, "x");
    // Nor are control characters other than line breaks: no font has a glyph for them.
    l->SetText("mode.\x03\n\nClaim");
    ASSERT_EQ(l->lines().size(), 3u);
    EXPECT_EQ(l->lines()[0].text, "mode.");
    EXPECT_EQ(l->lines()[2].text, "Claim");
}

TEST_F(Geometry, GridAndTableLayOutTheirChildren) {
    GameObject* g = GameObject::Create("Grid", root);
    auto* grid = g->AddComponent<UIGrid>();
    grid->cellWidth = 50;
    grid->cellHeight = 30;
    grid->maxPerLine = 2;
    for (int i = 0; i < 5; ++i) Sprite("Cell", g, {}, 40, 20, 0);
    g->GetChild(1)->SetActive(false);
    grid->Reposition();
    // Inactive children leave no gap: 0, 2 | 3, 4 | 5 ... in lines of two.
    EXPECT_EQ(g->GetChild(0)->localPosition(), (Vector3{0, 0, 0}));
    EXPECT_EQ(g->GetChild(2)->localPosition(), (Vector3{50, 0, 0}));
    EXPECT_EQ(g->GetChild(3)->localPosition(), (Vector3{0, -30, 0}));
    // The four cells are laid out from (0, 0) to (50, -30). Their middle (25, -15) moves to the
    // origin, which puts the first at (-25, 15).
    grid->pivot = Pivot::Center;
    grid->Reposition();
    EXPECT_EQ(g->GetChild(0)->localPosition(), (Vector3{-25, 15, 0}));

    GameObject* t = GameObject::Create("Table", root);
    auto* table = t->AddComponent<UITable>();
    table->columns = 2;
    Sprite("A", t, {}, 40, 20, 0);
    Sprite("B", t, {}, 60, 40, 0);
    Sprite("C", t, {}, 40, 20, 0);
    table->Reposition();
    // Column widths 40 and 60, row heights 40 and 20; children hang from the top-left.
    EXPECT_EQ(t->GetChild(0)->localPosition(), (Vector3{20, -10, 0}));
    // B starts after the 40 wide column, so its centre is 40 + 30 = 70. C starts below the 40 high
    // row, at -40 - 10 = -50.
    EXPECT_EQ(t->GetChild(1)->localPosition(), (Vector3{70, -20, 0}));
    EXPECT_EQ(t->GetChild(2)->localPosition(), (Vector3{20, -50, 0}));
}

}  // namespace
}  // namespace engine::testing
