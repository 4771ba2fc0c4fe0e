#pragma once

#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "RoundFixture.h"
#include "engine/ui/Input.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"
#include "engine/window/Window.h"
#include "round_ui/GameUI.h"

namespace round_test {

// A room whose cards are drawn from their templates in a 1280x720 screen: the controller sits under a
// UI root, its four cards side by side in one grid.
class CardsTest : public RoundTest {
protected:
    void SetUp() override {
        RoundTest::SetUp();
        world->Device().screenWidth = 1280;
        world->Device().screenHeight = 720;
    }

    // The root of the screen the room draws in, made on first use.
    engine::GameObject& Screen() {
        if (!screen) {
            screen = engine::GameObject::Create("UI Root");
            screen->AddComponent<engine::UIRoot>()->manualHeight = 720;
            screen->AddComponent<engine::UIPanel>();
        }
        return *screen;
    }

    // Opens a room of controller kind T with the card template; the cards lie in one row, two to a
    // grid as the round screen lays them out.
    template <class T>
    T& OpenDrawnRoom(const std::shared_ptr<Game>& game, const char* cardTemplate) {
        engine::GameObject* host = engine::GameObject::Create("GameController", &Screen());
        std::vector<engine::Ref<engine::GameObject>> grids;
        for (int i = 0; i < 2; ++i) {
            engine::GameObject* row = engine::GameObject::Create("Cards" + std::to_string(i), host);
            row->SetLocalPosition({i == 0 ? -320.0f : 320.0f, -40, 0});
            auto* grid = row->AddComponent<engine::UIGrid>();
            grid->maxPerLine = 2;
            grid->cellWidth = 320;
            grid->cellHeight = 430;
            grid->pivot = engine::Pivot::Center;
            grids.emplace_back(row);
        }
        T* made = host->AddComponent<T>();
        made->cardTemplate = engine::Template::Load(cardTemplate);
        made->cardsGrids = grids;
        made->SetBackendSession(&backend);
        made->StartGame(game);
        // These hand-placed cards lie under the round screen's power-up button, which would take
        // the taps meant for their cells.
        if (GameUI* screen = made->RoundScreen(); screen && screen->powerUpViewParent)
            screen->powerUpViewParent->SetActive(false);
        return *made;
    }

    GameController& OpenClassicRoom() {
        controller = &OpenDrawnRoom<GameController>(Room(), "Cards/BingoCard");
        return *controller;
    }

    // A tap of the mouse on the middle of the object's widget, then a frame.
    void TapOn(engine::GameObject& object) {
        auto* widget = object.GetComponent<engine::UIWidget>();
        ASSERT_NE(widget, nullptr) << object.name();
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        Step(kFrame);
    }

    // The screen as the window draws it; kept in BINGO_SCREENSHOTS when that names a folder.
    std::unique_ptr<engine::Painter> Paint(const std::string& name) {
        auto painter = engine::Painter::CreateOffscreen(1280, 720);
        if (!painter) return nullptr;
        painter->Paint(engine::UISystem::Get().BuildDrawList());
        const char* keep = std::getenv("BINGO_SCREENSHOTS");
        std::filesystem::path file =
            keep && *keep ? std::filesystem::path(keep) / (name + ".png")
                          : std::filesystem::temp_directory_path() /
                                ("bingo-" + name + "-" + std::to_string(::getpid()) + ".png");
        EXPECT_TRUE(painter->SavePng(file.string()));
        EXPECT_GT(std::filesystem::file_size(file), 1000u);
        if (!(keep && *keep)) std::filesystem::remove(file);
        return painter;
    }

    // The pixel of the painting at a point of the screen, in UI units from the centre.
    static std::array<int, 4> PixelAt(engine::Painter& painter, engine::Vector3 world) {
        const engine::Vector2 at = engine::UISystem::Get().WorldToScreen(world);
        std::uint8_t px[4] = {0, 0, 0, 0};
        painter.ReadPixel(static_cast<int>(at.x), static_cast<int>(at.y), px);
        return {px[0], px[1], px[2], px[3]};
    }

    engine::GameObject* screen = nullptr;
};

}  // namespace round_test
