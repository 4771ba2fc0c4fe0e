// The cost of drawing a 300-widget screen at 1280x720: building the draw list from the widget tree,
// and building plus painting it with the software renderer offscreen (the slowest way the game draws).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/World.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"
#include "engine/window/Window.h"

namespace {

// 200 sprites (sliced panels and balls) and 100 labels in 4 panels, one of them clipped.
void BuildScreen() {
    using namespace engine;
    GameObject* root = GameObject::Create("UI Root");
    root->AddComponent<UIRoot>()->manualHeight = 720;
    root->AddComponent<UIPanel>();
    auto atlas = UIAtlas::Load("Atlases/UI");
    for (int p = 0; p < 4; ++p) {
        GameObject* panelObject = GameObject::Create("Panel", root);
        auto* panel = panelObject->AddComponent<UIPanel>();
        panel->SetDepth(p);
        if (p == 3) {
            panel->SetClipping(UIPanel::Clipping::SoftClip);
            panel->SetBaseClipRegion({300, 0, 400, 600});
        }
        for (int i = 0; i < 75; ++i) {
            GameObject* o = GameObject::Create("W", panelObject);
            float x = static_cast<float>((i % 15) * 80 - 560),
                  y = static_cast<float>((i / 15) * 120 - 240 + p * 10);
            o->SetLocalPosition({x, y, 0});
            if (i % 3 == 2) {
                auto* l = o->AddComponent<UILabel>();
                l->SetOverflowMethod(UILabel::Overflow::ResizeFreely);
                l->SetFontSize(24);
                l->SetText(std::to_string(i + 1 + p * 75));
                l->SetDepth(10);
            } else {
                auto* s = o->AddComponent<UISprite>();
                s->SetAtlas(atlas);
                s->SetSpriteName(i % 3 == 0 ? "panel" : "ball_b");
                s->SetType(i % 3 == 0 ? UISprite::Type::Sliced : UISprite::Type::Simple);
                s->SetDimensions(76, 76);
                s->SetDepth(i % 3);
            }
        }
    }
}

void BM_BuildDrawList300(benchmark::State& state) {
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    engine::World world(std::move(options));
    world.Device().screenWidth = 1280;
    world.Device().screenHeight = 720;
    BuildScreen();
    world.StepFrames(2);
    std::size_t commands = 0;
    for (auto _ : state) commands = engine::UISystem::Get().BuildDrawList().commands.size();
    state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_BuildDrawList300)->Unit(benchmark::kMicrosecond);

void BM_DrawScreen300Offscreen(benchmark::State& state) {
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    engine::World world(std::move(options));
    world.Device().screenWidth = 1280;
    world.Device().screenHeight = 720;
    auto painter = engine::Painter::CreateOffscreen(1280, 720);
    if (!painter) {
        state.SkipWithError("no software renderer");
        return;
    }
    // Whole paintings: the caching painter would find nothing to do in a list built again unchanged.
    painter->SetCaching(false);
    BuildScreen();
    world.StepFrames(2);
    painter->Paint(engine::UISystem::Get().BuildDrawList());  // warm the caches
    for (auto _ : state) painter->Paint(engine::UISystem::Get().BuildDrawList());
}
BENCHMARK(BM_DrawScreen300Offscreen)->Unit(benchmark::kMillisecond);

}  // namespace
