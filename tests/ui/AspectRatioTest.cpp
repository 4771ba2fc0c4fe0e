/*
 * Checks how objects are placed, sized and scaled for the shape of the screen. The screen's width
 * over height becomes a rounded factor, a variant is picked or blended by that factor, and its
 * position, scale or size is applied to the object. Fitters and positioners do this on creation,
 * so the screen size has to be set before the object is made. The positioner can also be given new
 * variants later, while the horizontal scale follows the screen on each frame.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/Debug.h"
#include "engine/storage/TextResources.h"
#include "engine/template/Template.h"
#include "engine/ui/Tweens.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISprite.h"
#include "support/WorldFixture.h"
#include "ui/AspectRatio.h"
#include "ui/UIComponents.h"
#include "ui/WidgetKitHelper.h"

namespace {

// Starts each test on a 1920 by 1080 screen, factor 1.78, which tests that set no size of their
// own rely on.
class AspectRatioTest : public WorldTest {
protected:
    AspectRatioTest() {
        RegisterUIComponents();
        Screen(1920, 1080);
    }
    ~AspectRatioTest() override {
        engine::TextResources::ClearOverrides();
        engine::Template::ClearCache();
    }
    void Screen(int w, int h) {
        world.Device().screenWidth = w;
        world.Device().screenHeight = h;
    }
    // Builds a variant whose x position doubles as its label: reading x back tells which variant
    // was picked.
    static FitPosition At(float x, float y, float px, float scale = 1) {
        FitPosition p;
        p.AspectRatio = {x, y};
        p.LocalPosition = {px, 0, 0};
        p.Scale = {scale, scale, scale};
        return p;
    }
    // Takes the component list alone and wraps it into a node. The cache is cleared because the
    // path is the same each time, and a test may build several nodes.
    engine::GameObject* Make(const std::string& components) {
        engine::TextResources::SetOverride("Fit/Node", R"({ "name": "Node", "components": [ )" + components + " ] }");
        engine::Template::ClearCache();
        return engine::Instantiate(engine::Template::Load("Fit/Node"));
    }
};

// 900 by 800 is exactly 1.125 and goes down to 1.12, while 1100 by 800 is exactly 1.375 and goes
// up to 1.38: a half goes to the even digit. Portrait screens give factors below 1.
TEST_F(AspectRatioTest, TheScreenFactorIsTheRatioRoundedToTwoDecimalsHalvesToEven) {
    struct Case {
        int w, h;
        float factor;
    } cases[] = {
        {1920, 1080, 1.78f}, {2400, 1080, 2.22f}, {1024, 768, 1.33f}, {1280, 720, 1.78f}, {2960, 1440, 2.06f},
        {1080, 1920, 0.56f}, {900, 800, 1.12f},   {1100, 800, 1.38f}, {1000, 1000, 1.0f},
    };
    for (const Case& c : cases) {
        Screen(c.w, c.h);
        EXPECT_FLOAT_EQ(WidgetKitHelper::GetAspectRatioFactor(), c.factor) << c.w << "x" << c.h;
    }
    // Variants are rounded the same way, so a 16:9 screen and a 16:9 variant both come to 1.78 and
    // compare as equally wide.
    EXPECT_FLOAT_EQ(At(16, 9, 0).Factor(), 1.78f);
    EXPECT_FLOAT_EQ(At(4, 3, 0).Factor(), 1.33f);
}

TEST_F(AspectRatioTest, TheFirstVariantAtLeastAsWideWinsElseTheNearest) {
    std::vector<FitPosition> variants{At(4, 3, 1), At(3, 2, 2), At(16, 9, 3)};  // 1.33, 1.5, 1.78
    // A variant also qualifies when it is narrower by about 0.01: 1.34 still takes 1.33, but 1.35
    // moves on to 1.5. In the same way 1.51 takes 1.5 and 1.52 takes 1.78. Above the widest
    // variant none qualifies, and the nearest one, 1.78, is used.
    struct Case {
        float screen;
        float picked;
    } cases[] = {
        {1.0f, 1}, {1.33f, 1}, {1.34f, 1}, {1.35f, 2}, {1.5f, 2}, {1.51f, 2},
        {1.52f, 3}, {1.6f, 3}, {1.78f, 3}, {1.79f, 3}, {2.17f, 3}, {2.22f, 3},
    };
    for (const Case& c : cases) {
        const FitPosition* pick = AspectRatioPosition::GetNearestPosition(c.screen, variants);
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->LocalPosition.x, c.picked) << c.screen;
    }
    // The given order counts: the first that qualifies is taken, not the closest.
    std::vector<FitPosition> reversed{At(16, 9, 3), At(3, 2, 2), At(4, 3, 1)};
    // 1.78 comes first and is wide enough for 1.34, so the search ends there although 1.33 is
    // closer.
    EXPECT_EQ(AspectRatioPosition::GetNearestPosition(1.34f, reversed)->LocalPosition.x, 3);
    // Equal distances: the earlier one.
    std::vector<FitPosition> tie{At(1, 1, 1), At(3, 1, 2)};
    EXPECT_EQ(AspectRatioPosition::GetNearestPosition(4.0f, tie)->LocalPosition.x, 2);
    // An empty list gives a null pointer, which callers have to check for.
    EXPECT_EQ(AspectRatioPosition::GetNearestPosition(4.0f, std::vector<FitPosition>{}), nullptr);
}

// Position and size are chosen from separate lists, so one screen can take different ratios from
// each. At 2.22 no variant is wide enough: the positions fall back to 16:9 (1.78) and the panel
// sizes to 18:9 (2.0).
TEST_F(AspectRatioTest, FittersPlaceAndSizeForTheScreenWhenCreated) {
    Screen(2400, 1080);
    engine::GameObject* node = Make(R"(
        { "type": "UIPanel", "clipping": "SoftClip" },
        { "type": "AspectRatioPanelFitter",
          "fitPositions": [ { "AspectRatio": [4, 3], "LocalPosition": [10, 0, 0] },
                            { "AspectRatio": [16, 9], "LocalPosition": [20, 5, 0], "Scale": [0.5, 0.5, 1] } ],
          "fitPanelPositions": [ { "AspectRatio": [4, 3], "panelSize": [300, 200] },
                                 { "AspectRatio": [18, 9], "panelSize": [500, 260] } ] })");
    EXPECT_EQ(node->localPosition().x, 20);
    EXPECT_EQ(node->localScale().x, 0.5f);
    EXPECT_EQ(node->GetComponent<engine::UIPanel>()->baseClipRegion(), (engine::Vector4{0, 0, 500, 260}));
    // Looked up by the base type, which finds the panel fitter.
    EXPECT_FLOAT_EQ(node->GetComponent<AspectRatioFitter>()->CurrentFactor(), 2.22f);

    Screen(1024, 768);
    node = Make(R"(
        { "type": "UISprite", "width": 50, "height": 50 },
        { "type": "AspectRatioSpriteFitter",
          "fitSpritePositions": [ { "AspectRatio": [4, 3], "spriteSize": [120.9, 80.2] } ] })");
    auto* sprite = node->GetComponent<engine::UISprite>();
    // Fractions are cut off, not rounded: 120.9 becomes 120.
    EXPECT_EQ(sprite->width(), 120);
    EXPECT_EQ(sprite->height(), 80);
    EXPECT_EQ(node->localPosition().x, 0) << "no position variants: the object stays";
}

// The missing panel is logged, but the position part does not depend on it and still runs: the
// default screen matches 16:9 and moves the object to 7.
TEST_F(AspectRatioTest, AFitterWithoutItsWidgetSaysSoAndStillPlaces) {
    engine::LogCapture log;
    engine::GameObject* node = Make(R"(
        { "type": "AspectRatioPanelFitter",
          "fitPositions": [ { "AspectRatio": [16, 9], "LocalPosition": [7, 0, 0] } ],
          "fitPanelPositions": [ { "AspectRatio": [16, 9], "panelSize": [1, 1] } ] })");
    EXPECT_TRUE(log.ContainsError("[UNGROUPED]"));
    EXPECT_TRUE(log.ContainsError("panel component cannot be found"));
    EXPECT_EQ(node->localPosition().x, 7);
    // Cleared so that the next check can only be met by the sprite fitter's own message.
    log.Clear();
    Make(R"({ "type": "AspectRatioSpriteFitter" })");
    EXPECT_TRUE(log.ContainsError("sprite component cannot be found"));
}

// The screen's 1.75 lies midway between the variants 1.5 and 2.0, so snapping and blending give
// clearly different results.
TEST_F(AspectRatioTest, ThePositionerSnapsOrBlendsBetweenTheNearestVariants) {
    Screen(1750, 1000);  // 1.75
    const char* variants = R"("positions": [ { "AspectRatio": [3, 2], "LocalPosition": [100, 0, 0], "Scale": [1, 1, 1] },
                                             { "AspectRatio": [2, 1], "LocalPosition": [200, 40, 0], "Scale": [2, 2, 2] } ])";
    engine::GameObject* snapped = Make(std::string(R"({ "type": "AspectRatioPosition", )") + variants + " }");
    auto* snap = snapped->GetComponent<AspectRatioPosition>();
    EXPECT_EQ(snapped->localPosition().x, 200) << "1.75 is wider than 1.5: the 2.0 variant";
    ASSERT_TRUE(snap->Current());
    EXPECT_FLOAT_EQ(snap->Factor(), 1.75f);

    engine::GameObject* blended =
        Make(std::string(R"({ "type": "AspectRatioPosition", "interpolation": true, )") + variants + " }");
    auto* blend = blended->GetComponent<AspectRatioPosition>();
    // The blend weight is (1.75 - 1.5) / (2.0 - 1.5) = 0.5, so x is halfway from 100 to 200, y
    // halfway from 0 to 40 and the scale halfway from 1 to 2.
    EXPECT_FLOAT_EQ(blended->localPosition().x, 150);
    EXPECT_FLOAT_EQ(blended->localPosition().y, 20);
    EXPECT_FLOAT_EQ(blended->localScale().x, 1.5f);
    EXPECT_FALSE(blend->Current()) << "blending picks no variant";

    // Switching to snapping repositions at once.
    blend->SetInterpolation(false);
    EXPECT_EQ(blended->localPosition().x, 200);

    // Outside the range of factors a blend takes the end variant.
    Screen(1000, 1000);
    // The new screen size moves nothing by itself here, as no frame runs; switching the mode makes
    // the component place the object again. Factor 1.0 is below 1.5, so the lowest variant is used
    // unblended.
    blend->SetInterpolation(true);
    EXPECT_EQ(blended->localPosition().x, 100);
}

// The second argument asks for a tweened move and the third forces the choice to be applied even
// if it is already current.
TEST_F(AspectRatioTest, ChangePositionsMovesOnlyToANewChoiceUnlessForced) {
    engine::GameObject* node = Make(R"({ "type": "AspectRatioPosition", "interpolation": true,
        "positions": [ { "AspectRatio": [16, 9], "LocalPosition": [5, 5, 0] } ] })");
    auto* position = node->GetComponent<AspectRatioPosition>();
    // Keyed by the rounded factor. Both sets use the same keys but opposite positions, so the
    // default screen picks 1.78 in each and only the position tells them apart.
    SortedFitPositions closed{{1.33f, At(4, 3, 10)}, {1.78f, At(16, 9, 20)}};
    SortedFitPositions opened{{1.33f, At(4, 3, -10)}, {1.78f, At(16, 9, -20)}};

    position->ChangePositions(closed, false, false);  // after blending nothing is current: it moves
    EXPECT_EQ(node->localPosition().x, 20);
    // Moved away by hand, so that a skipped call and a repeated placement give different
    // positions.
    node->SetLocalPosition({0, 0, 0});
    position->ChangePositions(closed, false, false);
    EXPECT_EQ(node->localPosition().x, 0) << "already current: nothing moves";
    position->ChangePositions(closed, false, true);
    EXPECT_EQ(node->localPosition().x, 20) << "forced: applied again";
    EXPECT_EQ(position->PositionsByFactor().size(), 2u);

    // The factor is again 1.78, yet the variant differs from the current one, so it counts as a
    // new choice without force.
    position->ChangePositions(opened, true, false);
    EXPECT_EQ(node->localPosition().x, 20) << "the move is tweened";
    // 30 frames of 0.02 seconds make 0.6 seconds, twice the tween's 0.3, so the move has ended.
    for (int i = 0; i < 30; ++i) Frame(0.02);
    EXPECT_FLOAT_EQ(node->localPosition().x, -20);
    EXPECT_FLOAT_EQ(node->GetComponent<engine::TweenPosition>()->duration, 0.3f);
    position->ChangePositions(SortedFitPositions{}, false, true);  // nothing to pick: nothing happens
    EXPECT_FLOAT_EQ(node->localPosition().x, -20);
}

// The scale is the screen's ratio over 4:3, never above 1: 0.75 / 1.3333 = 0.5625. It applies to
// all three axes.
TEST_F(AspectRatioTest, HorizontalScaleShrinksOnNarrowScreensEveryFrame) {
    Screen(768, 1024);  // 3:4
    engine::GameObject* node = Make(R"({ "type": "UIHorizontalScale" })");
    Frame();
    EXPECT_FLOAT_EQ(node->localScale().x, 0.5625f);
    EXPECT_FLOAT_EQ(node->localScale().z, 0.5625f);
    Screen(1920, 1080);
    Frame();
    // Back to full size after the narrow screen: the scale is worked out anew each frame and does
    // not build on the last one.
    EXPECT_EQ(node->localScale(), engine::Vector3::One());
    Screen(1024, 768);  // exactly 4:3
    Frame();
    EXPECT_EQ(node->localScale(), engine::Vector3::One());
}

}  // namespace
