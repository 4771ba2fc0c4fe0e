#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/ui/Camera.h"
#include "engine/ui/DrawList.h"

namespace engine::testing {
namespace {

using DrawOrder = UITest;

std::vector<std::string> Order(const DrawList& list) {
    std::vector<std::string> names;
    for (auto& c : list.commands)
        if (c.kind != DrawCommand::Kind::Clear) names.push_back(std::to_string(static_cast<int>(c.w)));
    return names;
}

// Widths name the widgets so the order can be read from the list.
TEST_F(DrawOrder, PanelsByDepthThenWidgetsByDepth) {
    UIPanel* top = Panel("Top", 5);
    UIPanel* bottom = Panel("Bottom", 1);
    Sprite("a", &top->gameObject(), {}, 11, 10, 0);
    Sprite("b", &top->gameObject(), {}, 12, 10, -3);
    Sprite("c", &bottom->gameObject(), {}, 13, 10, 100);
    Sprite("d", nullptr, {}, 14, 10, 0);  // the root's panel, depth 0
    auto& list = UISystem::Get().BuildDrawList();
    EXPECT_EQ(Order(list), (std::vector<std::string>{"14", "13", "12", "11"}));
    // A panel using its sorting order goes above the others whatever its depth.
    bottom->SetUseSortingOrder(true);
    bottom->SetSortingOrder(1);
    EXPECT_EQ(Order(UISystem::Get().BuildDrawList()), (std::vector<std::string>{"14", "12", "11", "13"}));
}

// A second UI tree under a deeper root stacks above the first as a second UI camera would: its panels
// draw and take taps above the first tree's, whatever their own sorting orders and depths.
TEST_F(DrawOrder, ADeeperRootStacksItsWholeTreeAboveShallowerOnes) {
    UIPanel* scene = Panel("Scene", 40);
    scene->SetUseSortingOrder(true);
    scene->SetSortingOrder(40);
    UISprite* sceneButton = Sprite("s", &scene->gameObject(), {}, 41, 100, 0);
    sceneButton->gameObject().AddComponent<BoxCollider>()->autoResizeFromWidget = true;

    GameObject* popups = GameObject::Create("Popups");
    auto* popupsRoot = popups->AddComponent<UIRoot>();
    popupsRoot->manualHeight = 720;
    GameObject* popupObject = GameObject::Create("Popup", popups);
    auto* popup = popupObject->AddComponent<UIPanel>();
    popup->SetUseSortingOrder(true);
    popup->SetSortingOrder(-100);
    popup->SetDepth(-100);
    UISprite* popupButton = Sprite("p", popupObject, {}, 42, 100, 0);
    popupButton->gameObject().AddComponent<BoxCollider>()->autoResizeFromWidget = true;

    // Roots of one depth mix their panels by sorting order.
    EXPECT_EQ(Order(UISystem::Get().BuildDrawList()), (std::vector<std::string>{"42", "41"}));
    EXPECT_EQ(UICamera::Raycast(At({0, 0, 0})), &sceneButton->gameObject());

    popupsRoot->depth = 1;
    EXPECT_EQ(Order(UISystem::Get().BuildDrawList()), (std::vector<std::string>{"41", "42"}));
    EXPECT_EQ(UICamera::Raycast(At({0, 0, 0})), &popupButton->gameObject());
    // Within the deeper tree the usual order holds, and the loading screen's layer stays on top.
    UIPanel* above = Panel("Above", -50, popups);
    Sprite("a", &above->gameObject(), {}, 43, 10, 0);
    UIPanel* loading = Panel("Loading", -200);
    Sprite("l", &loading->gameObject(), {}, 44, 10, 0);
    loading->gameObject().SetLayerRecursively(Layers::LoadingScreen);
    EXPECT_EQ(Order(UISystem::Get().BuildDrawList()), (std::vector<std::string>{"41", "42", "43", "44"}));
}

TEST_F(DrawOrder, HiddenLayerAndInvisibleWidgetsAreNotDrawn) {
    UIPanel* popup = Panel("Popup", 3);
    Sprite("a", &popup->gameObject(), {}, 21, 10, 0);
    UISprite* faded = Sprite("b", nullptr, {}, 22, 10, 0);
    Sprite("c", nullptr, {}, 23, 10, 0)->gameObject().SetActive(false);
    faded->SetAlpha(0);
    popup->gameObject().SetLayerRecursively(Layers::Hidden);
    EXPECT_TRUE(Order(UISystem::Get().BuildDrawList()).empty());
    popup->gameObject().SetLayerRecursively(Layers::UI);
    EXPECT_EQ(Order(UISystem::Get().BuildDrawList()), (std::vector<std::string>{"21"}));
    // The loading screen's layer is drawn above everything else.
    UIPanel* loading = Panel("Loading", -100);
    Sprite("l", &loading->gameObject(), {}, 24, 10, 0);
    loading->gameObject().SetLayerRecursively(Layers::LoadingScreen);
    EXPECT_EQ(Order(UISystem::Get().BuildDrawList()), (std::vector<std::string>{"21", "24"}));
}

TEST_F(DrawOrder, ClippedPanelsPassTheirRegionAndCamerasChooseLayers) {
    UIPanel* clip = Panel("Clip", 1);
    clip->SetClipping(UIPanel::Clipping::SoftClip);
    clip->SetBaseClipRegion({0, 0, 200, 100});
    Sprite("a", &clip->gameObject(), {}, 31, 10, 0);
    auto& list = UISystem::Get().BuildDrawList();
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_FLOAT_EQ(list.commands[0].clipX, 540);
    EXPECT_FLOAT_EQ(list.commands[0].clipW, 200);
    EXPECT_FLOAT_EQ(list.commands[0].clipY, 310);

    // With a camera, only the layers of its mask are drawn, after its clear.
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->clearFlags = Camera::ClearFlags::SolidColor;
    cam->cullingMask = 1 << Layers::Default;
    clip->gameObject().SetLayerRecursively(Layers::UI);
    auto& masked = UISystem::Get().BuildDrawList();
    ASSERT_EQ(masked.commands.size(), 1u);
    EXPECT_EQ(masked.commands[0].kind, DrawCommand::Kind::Clear);
    cam->cullingMask = -1;
    EXPECT_EQ(UISystem::Get().BuildDrawList().commands.size(), 2u);
    // World to viewport through the camera: the centre of the screen is (0.5, 0.5).
    Vector3 v = cam->WorldToViewportPoint({0, 0, 0});
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_FLOAT_EQ(cam->WorldToViewportPoint({640, 360, 0}).y, 1.0f);
}

}  // namespace
}  // namespace engine::testing
