#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "UITestSupport.h"
#include "engine/ui/DrawList.h"
#include "engine/window/Window.h"

namespace engine::testing {
namespace {

using Screenshot = UITest;

// Renders offscreen with the software renderer (no display) and checks the picture.
TEST_F(Screenshot, AScreenRendersOffscreenToAPng) {
    world.Device().screenWidth = 320;
    world.Device().screenHeight = 180;
    root->GetComponent<UIRoot>()->manualHeight = 360;  // two units per pixel
    auto painter = Painter::CreateOffscreen(320, 180);
    ASSERT_TRUE(painter);
    UISprite* bg = Sprite("Bg", nullptr, {}, 10, 10, 0);
    bg->SetColor({0, 0, 1, 1});
    bg->SetAnchor(root);
    bg->ResetAndUpdateAnchors();
    UISprite* red = Sprite("Red", nullptr, {-160, 0, 0}, 100, 100, 1);
    red->SetColor({1, 0, 0, 1});
    UISprite* ball = Sprite("Ball", nullptr, {160, 0, 0}, 96, 96, 2);
    ball->SetAtlas(UIAtlas::Load("Atlases/UI"));
    ball->SetSpriteName("ball_g");
    ball->SetColor({1, 1, 1, 1});
    // Clipped away: a panel whose region lies left of the green one.
    UIPanel* clip = Panel("Clip", 3);
    clip->SetClipping(UIPanel::Clipping::SoftClip);
    clip->SetBaseClipRegion({-300, 0, 20, 20});
    Sprite("Hidden", &clip->gameObject(), {160, 0, 0}, 100, 100, 0)->SetColor({1, 1, 0, 1});
    Frame();
    painter->Paint(UISystem::Get().BuildDrawList());
    std::uint8_t px[4];
    ASSERT_TRUE(painter->ReadPixel(80, 90, px));  // the red square (x -160 units is pixel 80)
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[2], 0);
    ASSERT_TRUE(painter->ReadPixel(10, 10, px));  // the background
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[0], 0);
    ASSERT_TRUE(painter->ReadPixel(240, 90 - 20, px));  // the green ball's ring, not the yellow square
    EXPECT_GT(px[1], 100);
    EXPECT_LT(px[0], 100);
    auto file = std::filesystem::temp_directory_path() / "bingo-screenshot-test.png";
    ASSERT_TRUE(painter->SavePng(file.string()));
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> head(24);
    in.read(reinterpret_cast<char*>(head.data()), 24);
    int w = 0, h = 0;
    ASSERT_TRUE(Texture2D::ReadPngSize(head, w, h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 180);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace engine::testing
