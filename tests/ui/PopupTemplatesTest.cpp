#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "PopupsFixture.h"
#include "core/JSONDataSerializer.h"
#include "engine/Debug.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UISprite.h"
#include "engine/window/Window.h"

namespace {

using Templates = PopupsTest;

// Every template of the table, on both tracks, is made without a complaint and carries a controller
// and a view; so are the character figures.
TEST_F(Templates, EveryTemplateOfTheTableIsSound) {
    auto table = JSONDataSerializer::FromJson<PopupsPathConfig>(*engine::TextResources::Load("Popups"));
    EXPECT_FALSE(table.Classic.empty());
    for (const auto* track : {&table.Classic, &table.VIP})
        for (const auto& [key, paths] : *track) {
            EXPECT_FALSE(paths.empty()) << key;
            for (const auto& path : paths) {
                SCOPED_TRACE(key + " " + path);
                engine::LogCapture log;
                auto* popup = manager->GetPopup<PopupController>(path, PopupMode::AllowDuplication);
                ASSERT_NE(popup, nullptr);
                EXPECT_NE(popup->PopupView(), nullptr);
                engine::Ref<PopupController> ref(popup);
                manager->ShowPopup(popup, PopupMode::AllowDuplication);
                Frame();
                EXPECT_TRUE(log.Errors().empty()) << (log.Errors().empty() ? "" : log.Errors().front());
                // A popup that is up is seen: its animation (or the lack of one) leaves it opaque.
                PopupController* up = ref.Get();
                auto* panel = up ? up->GetComponent<engine::UIPanel>() : nullptr;
                const engine::GameObject* o = up ? &up->gameObject() : nullptr;
                if (panel && o->activeInHierarchy() && o->layer() != engine::Layers::Hidden) {
                    EXPECT_GT(panel->alpha(), 0.9f);
                }
            }
        }
    for (const char* figure : {"Characters/SmallRounded", "Characters/FullSize", "Characters/FullSize2"}) {
        engine::LogCapture log;
        EXPECT_NE(engine::Instantiate(engine::Template::Load(figure)), nullptr);
        EXPECT_TRUE(log.Errors().empty()) << figure;
    }
}

// The confirmation box as the window shows it, painted offscreen.
TEST_F(Templates, AConfirmationPopupPaintsInTheWindow) {
    auto painter = engine::Painter::CreateOffscreen(1280, 720);
    ASSERT_TRUE(painter);
    // A white scene behind the popup, dimmed by it.
    engine::GameObject* scene = engine::GameObject::Create("Scene");
    scene->AddComponent<engine::UIPanel>();
    auto* white = scene->AddComponent<engine::UISprite>();
    white->SetDimensions(1280, 720);
    ConfirmationPopupController* popup = manager->ShowConfirmationPopupBig();
    ASSERT_NE(popup, nullptr);
    popup->Setup("Do you really want to quit the game?", "Quit", "Quit the Game");
    Frame();
    painter->Paint(engine::UISystem::Get().BuildDrawList());
    std::uint8_t px[4];
    ASSERT_TRUE(painter->ReadPixel(100, 100, px));  // the dimmed scene
    EXPECT_NEAR(px[0], 102, 3);
    EXPECT_NEAR(px[2], 102, 3);
    ASSERT_TRUE(painter->ReadPixel(345, 300, px));  // the window, #3d4f8f
    EXPECT_NEAR(px[0], 61, 3);
    EXPECT_NEAR(px[1], 79, 3);
    EXPECT_NEAR(px[2], 143, 3);
    ASSERT_TRUE(painter->ReadPixel(460, 493, px));  // the green confirm button, left of its label
    EXPECT_GT(px[1], px[0] + 60);
    EXPECT_GT(px[1], px[2]);
    ASSERT_TRUE(painter->ReadPixel(820, 493, px));  // the red cancel button
    EXPECT_GT(px[0], px[1] + 60);
    auto file = std::filesystem::temp_directory_path() /
                ("bingo-confirmation-popup-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(painter->SavePng(file.string()));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    std::filesystem::remove(file);
}

}  // namespace
