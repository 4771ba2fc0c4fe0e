// The cost of drawing the classic round screen at 1280x720: building the draw list of four drawn
// cards, the called-ball strip with its balls, the table of numbers with its lit numbers, the
// counters and the winners strip, all from their templates.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "core/GameContext.h"
#include "core/config/BingoConfig.h"
#include "core/config/LocalTagConfigProvider.h"
#include "engine/World.h"
#include "engine/storage/TextResources.h"
#include "engine/template/Template.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"
#include "game/CardViews.h"
#include "round_ui/BallsView.h"
#include "round_ui/RoundPopups.h"
#include "round_ui/TableOfNumbers.h"
#include "ui/PopupComponents.h"
#include "ui/UIComponents.h"

namespace {

void BuildScreen() {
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
    BuildScreen();
    world.StepFrames(2);
    std::size_t commands = 0;
    for (auto _ : state) commands = engine::UISystem::Get().BuildDrawList().commands.size();
    state.counters["commands"] = static_cast<double>(commands);
    GameContext::Reset();
}
BENCHMARK(BM_BuildDrawListRoundScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
