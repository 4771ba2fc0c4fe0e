#include <gtest/gtest.h>

#include "engine/Debug.h"
#include "engine/template/Template.h"
#include "engine/ui/Collider.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"
#include "engine/window/Window.h"
#include "lobby/TutorialPopups.h"
#include "lobby/LobbyController.h"
#include "support/WorldFixture.h"
#include "core/startup/PopupComponents.h"
#include "ui/UIComponents.h"

namespace {

class TutorialBlockerTemplateTest : public WorldTest {};

// The frame around the tutorial's opening reads without errors, each piece with its collider.
TEST_F(TutorialBlockerTemplateTest, TheFramePiecesReadWithoutErrorsAndCatchTaps) {
    RegisterPopupComponents();
    RegisterUIComponents();
    RegisterLobbyComponents();
    engine::LogCapture capture;
    engine::GameObject* blocker = engine::Instantiate(engine::Template::Load("Popups/Tutorial/TutorialWidgetBlocker"));
    ASSERT_NE(blocker, nullptr);
    EXPECT_TRUE(capture.Errors().empty()) << capture.Errors().front();
    int pieces = 0;
    for (const char* name : {"Left", "Right", "Top", "Bottom"}) {
        engine::GameObject* piece = blocker->Find(name);
        ASSERT_NE(piece, nullptr) << name;
        auto* collider = piece->GetComponent<engine::BoxCollider>();
        ASSERT_NE(collider, nullptr) << name;
        ++pieces;
    }
    EXPECT_EQ(pieces, 4);
}

// Painted as the window paints it: every pixel around the opening is dimmed exactly once (no darker
// seam where two pieces of the frame would meet, no bright gap), on a 16:9 screen and a tall phone's and
// for a target at a place between pixels; over a rounded button the dim goes on around the button's
// corners, so no bright square shows behind it.
TEST_F(TutorialBlockerTemplateTest, TheFrameDimsEveryPixelAroundTheOpeningOnceAndKeepsAButtonRounded) {
    RegisterPopupComponents();
    RegisterUIComponents();
    RegisterLobbyComponents();
    world.Device().screenWidth = 1280;
    world.Device().screenHeight = 720;
    engine::GameObject* root = engine::GameObject::Create("Root");
    root->SetLayer(engine::Layers::UI);
    root->AddComponent<engine::UIRoot>()->manualHeight = 720;
    root->AddComponent<engine::UIPanel>();
    auto atlas = engine::UIAtlas::Load("Atlases/UI");
    auto sprite = [&](const char* name, const char* art, int w, int h, engine::Vector3 at) {
        engine::GameObject* o = engine::GameObject::Create(name, root);
        o->SetLayer(engine::Layers::UI);
        o->SetLocalPosition(at);
        auto* s = o->AddComponent<engine::UISprite>();
        s->SetAtlas(atlas);
        s->SetSpriteName(art);
        s->SetType(engine::UISprite::Type::Sliced);
        s->SetDimensions(w, h);
        return s;
    };
    sprite("Background", "white", 4000, 2000, {0, 0, 0})->SetDepth(0);
    engine::UISprite* button = sprite("Button", "button", 151, 77, {123.37f, -41.61f, 0});
    button->SetDepth(1);
    button->gameObject().AddComponent<engine::BoxCollider>();
    engine::GameObject* made = engine::Instantiate(engine::Template::Load("Popups/Tutorial/TutorialWidgetBlocker"), root);
    ASSERT_NE(made, nullptr);
    auto* blocker = made->GetComponent<TutorialWidgetBlocker>();
    ASSERT_NE(blocker, nullptr);
    made->GetComponent<engine::UIPanel>()->SetDepth(5);
    blocker->Init(nullptr, &button->gameObject(), true, TutorialWidgetBlocker::Direction::None);
    struct Shape {
        int width, height;
    };
    // The same frame after the screen took another size: it lays itself again.
    for (const Shape& shape : {Shape{1280, 720}, Shape{2400, 1080}}) {
        SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
        world.Device().screenWidth = shape.width;
        world.Device().screenHeight = shape.height;
        Frame();

        auto painter = engine::Painter::CreateOffscreen(shape.width, shape.height);
        ASSERT_TRUE(painter);
        painter->Paint(engine::UISystem::Get().BuildDrawList());
        std::vector<std::uint8_t> rgba;
        ASSERT_TRUE(painter->ReadPixels(rgba));
        auto red = [&](int x, int y) { return static_cast<int>(rgba[(static_cast<std::size_t>(y) * shape.width + x) * 4]); };
        engine::UISystem& ui = engine::UISystem::Get();
        const auto corners = button->worldCorners();
        const engine::Vector2 a = ui.WorldToScreen(corners[1]), b = ui.WorldToScreen(corners[3]);
        const int left = static_cast<int>(std::floor(a.x)), right = static_cast<int>(std::ceil(b.x));
        const int top = static_cast<int>(std::floor(a.y)), bottom = static_cast<int>(std::ceil(b.y));
        const int dim = red(0, 0);
        EXPECT_LT(dim, 200) << "the frame dims the screen";
        int wrong = 0;
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x) {
                if (x >= left - 1 && x <= right && y >= top - 1 && y <= bottom) continue;
                if (std::abs(red(x, y) - dim) > 1 && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << red(x, y) << ", the dim " << dim;
            }
        EXPECT_EQ(wrong, 0) << "pixels around the opening dimmed other than once";
        // Inside the opening the button shows undimmed; its square corners, outside its rounded shape,
        // are dimmed as the rest.
        EXPECT_GT(red((left + right) / 2, (top + bottom) / 2), dim + 40);
        for (auto [x, y] : {std::pair{left + 1, top + 1}, std::pair{right - 2, top + 1}, std::pair{left + 1, bottom - 2},
                            std::pair{right - 2, bottom - 2}})
            EXPECT_NEAR(red(x, y), dim, 12) << "corner " << x << "," << y;
    }
    engine::DestroyImmediate(root);
}

}  // namespace
