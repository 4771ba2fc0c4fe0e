// The cost of drawing the classic round screen at 1280x720: building the draw list of four drawn
// cards, the called-ball strip with its balls, the table of numbers with its lit numbers, the
// counters and the winners strip, all from their templates; and painting its frames with the
// software renderer offscreen: whole every frame (the reference), only what a few changes touched,
// and a frame in which nothing changed; and whole by SDL's own blits, against the painter's blending.
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <stdexcept>

#include "core/GameContext.h"
#include "core/config/BingoConfig.h"
#include "core/config/LocalTagConfigProvider.h"
#include "engine/World.h"
#include "engine/storage/TextResources.h"
#include "engine/template/Template.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Tweens.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"
#include "engine/window/Window.h"
#include "engine/window/WindowInternal.h"
#include "game/CardViews.h"
#include "round_ui/BallsView.h"
#include "round_ui/RoundPopups.h"
#include "round_ui/TableOfNumbers.h"
#include "core/startup/PopupComponents.h"
#include "ui/UIComponents.h"

namespace {

engine::GameObject* BuildScreen() {
    using namespace engine;
    RegisterRoundComponents();
    RegisterPopupComponents();
    RegisterUIComponents();
    GameObject* root = GameObject::Create("UI Root");
    root->AddComponent<UIRoot>()->manualHeight = 720;
    root->AddComponent<UIPanel>();
    GameObject* room = Instantiate(Template::Load("Rooms/ClassicRoom"), root);
    GameObject* screen = Instantiate(Template::Load("Screens/GameUI"), room);
    auto cardTemplate = Template::Load("Cards/BingoCard");
    for (int line = 0; line < 2; ++line) {
        GameObject* grid = room->Find(line == 0 ? "Cards/View/Lines/Line1" : "Cards/View/Lines/Line2");
        if (!grid) throw std::runtime_error("the room template has no card lines");
        for (int i = 0; i < 2; ++i) {
            GameObject* object = Instantiate(cardTemplate, grid);
            auto* card = object ? object->GetComponent<BingoCardUIController>() : nullptr;
            if (!card) continue;
            auto data = std::make_shared<CardData>();
            for (int c = 0; c < CardData::SIZE; ++c)
                for (int r = 0; r < CardData::SIZE; ++r)
                    data->Cells[c][r].number = static_cast<std::uint8_t>(15 * c + r + 1 + line * 2 + i);
            data->Cells[2][2] = CellData{0, true, true, nullptr, nullptr};
            card->BeginGame(data);
            for (int c = 0; c < CardData::SIZE; ++c)
                for (int r = 0; r < CardData::SIZE; ++r)
                    if ((c + r) % 2 == 0)
                        if (BingoCardCellUIController* cell = card->GetCell(c, r)) cell->SwitchToDaubState(false);
        }
        grid->GetComponent<UIGrid>()->Reposition();
    }
    // A full strip: the balls of the last calls side by side, slid along as the calls moved it.
    GameObject* group = room->Find("Balls/Group");
    if (!group) throw std::runtime_error("the room template has no ball strip");
    group->SetLocalPosition({BallsView::BALL_SPACING * 7, 0, 0});
    auto ball = Template::Load("Screens/Ball");
    for (int i = 0; i < 7; ++i) {
        GameObject* made = Instantiate(ball, group);
        made->SetLocalPosition({-BallsView::BALL_SPACING * static_cast<float>(i), 0, 0});
        const BallData data = BallData::GetBallData(static_cast<std::uint8_t>(5 + i * 10));
        made->GetComponent<BingoBall>()->Initialize(data.ImageName, data.Number);
    }
    // Half the numbers called.
    if (auto* table = screen->GetComponentInChildren<TableOfNumbers>(true))
        for (int n = 1; n <= TableOfNumbers::COUNT; n += 2)
            if (TableNumber* number = table->Number(n)) number->SetActiveState(true);
    return room;
}

void BM_BuildDrawListRoundScreen(benchmark::State& state) {
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    engine::World world(std::move(options));
    world.Device().screenWidth = 1280;
    world.Device().screenHeight = 720;
    // The room's controller reads the game's configuration as it starts.
    LocalTagConfigProvider tags(*engine::TextResources::Load("Configuration/TagConfig"));
    auto config = std::make_shared<BingoConfig>();
    config->Initialize(tags);
    GameContext::SetBingoConfig(config);
    (void)BuildScreen();
    world.StepFrames(2);
    std::size_t commands = 0;
    for (auto _ : state) commands = engine::UISystem::Get().BuildDrawList().commands.size();
    state.counters["commands"] = static_cast<double>(commands);
    GameContext::Reset();
}
BENCHMARK(BM_BuildDrawListRoundScreen)->Unit(benchmark::kMicrosecond);

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One iteration paints four frames through the Render phase, each timed in CPU time: a frame with
// a few changes (a counter's text, the ball strip sliding, a number of the table lit or put out)
// painted whole by a painter that does not cache, the same kind of frame painted by the caching
// painter, a frame in which nothing changed, and a frame painted whole with SDL's blits instead of
// the painter's own blending. changed_to_full is the second against the first, full_to_sdl the first
// against the last.
void BM_PaintRoundScreenFrames(benchmark::State& state) {
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    engine::World world(std::move(options));
    world.Device().screenWidth = 1280;
    world.Device().screenHeight = 720;
    LocalTagConfigProvider tags(*engine::TextResources::Load("Configuration/TagConfig"));
    auto config = std::make_shared<BingoConfig>();
    config->Initialize(tags);
    GameContext::SetBingoConfig(config);
    auto whole = engine::Painter::CreateOffscreen(1280, 720);
    auto cached = engine::Painter::CreateOffscreen(1280, 720);
    auto sdl = engine::Painter::CreateOffscreen(1280, 720);
    auto* sdlBlits = dynamic_cast<engine::SdlPainter*>(sdl.get());
    if (!whole || !cached || !sdlBlits) {
        state.SkipWithError("no software renderer");
        GameContext::Reset();
        return;
    }
    whole->SetCaching(false);
    sdl->SetCaching(false);
    sdlBlits->SetOwnBlending(false);
    engine::GameObject* room = BuildScreen();
    engine::UILabel* counter = nullptr;
    for (engine::UILabel* label : room->GetComponentsInChildren<engine::UILabel>())
        if (!label->text().empty() && label->isVisible()) {
            counter = label;
            break;
        }
    // The screen's own looping tweens stopped: the changes of a frame are the ones made here.
    for (engine::UITweener* tween : room->GetComponentsInChildren<engine::UITweener>(true)) tween->SetEnabled(false);
    engine::GameObject* balls = room->Find("Balls/Group");
    auto* table = room->GetComponentInChildren<TableOfNumbers>(true);
    engine::Painter* painter = whole.get();
    engine::UISystem::Get().SetDrawSink([&](const engine::DrawList& list) { painter->Paint(list); });
    world.StepFrames(2);
    painter = cached.get();
    world.StepFrames(2);
    painter = sdl.get();
    world.StepFrames(2);
    int step = 0;
    auto change = [&] {
        ++step;
        if (counter) counter->SetText(std::to_string(100 + step % 50));
        if (balls) {
            engine::Vector3 p = balls->localPosition();
            balls->SetLocalPosition({p.x + (step % 2 ? 3.0f : -3.0f), p.y, p.z});
        }
        if (table)
            if (TableNumber* number = table->Number(2 + 2 * (step % 30))) number->SetActiveState(step % 60 < 30);
    };
    auto frame = [&](engine::Painter* by) {
        painter = by;
        const double start = ThreadSeconds();
        world.Step(1.0 / 60.0);
        return ThreadSeconds() - start;
    };
    double full = 0, changed = 0, unchanged = 0, bySdl = 0;
    const auto buildsBefore = engine::UISystem::Get().drawListBuilds();
    for (auto _ : state) {
        change();
        full += frame(whole.get());
        change();
        changed += frame(cached.get());
        unchanged += frame(cached.get());
        change();
        bySdl += frame(sdl.get());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["full_ms"] = full / n * 1e3;
    state.counters["changed_ms"] = changed / n * 1e3;
    state.counters["unchanged_ms"] = unchanged / n * 1e3;
    state.counters["changed_to_full"] = changed / full;
    state.counters["full_sdl_ms"] = bySdl / n * 1e3;
    state.counters["full_to_sdl"] = full / bySdl;
    state.counters["lists_per_iteration"] =
        static_cast<double>(engine::UISystem::Get().drawListBuilds() - buildsBefore) / n;
    engine::UISystem::Get().SetDrawSink(nullptr);
    GameContext::Reset();
}
BENCHMARK(BM_PaintRoundScreenFrames)->Unit(benchmark::kMillisecond);

}  // namespace
