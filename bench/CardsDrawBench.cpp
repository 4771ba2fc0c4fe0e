// The cost of drawing a classic round's four cards from their templates at 1280x720: building the
// draw list from the widget tree (100 cells with numbers, daubs and the free centres).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/World.h"
#include "engine/template/Template.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISystem.h"
#include "game/CardViews.h"
#include "round_ui/RoundPopups.h"

namespace {

void BuildCards() {
    using namespace engine;
    RegisterRoundComponents();
    GameObject* root = GameObject::Create("UI Root");
    root->AddComponent<UIRoot>()->manualHeight = 720;
    root->AddComponent<UIPanel>();
    GameObject* row = GameObject::Create("Cards", root);
    auto* grid = row->AddComponent<UIGrid>();
    grid->maxPerLine = 4;
    grid->cellWidth = 320;
    grid->cellHeight = 430;
    grid->pivot = Pivot::Center;
    auto cardTemplate = Template::Load("Cards/BingoCard");
    for (int i = 0; i < 4; ++i) {
        GameObject* object = Instantiate(cardTemplate, row);
        auto* card = object ? object->GetComponent<BingoCardUIController>() : nullptr;
        if (!card) continue;
        auto data = std::make_shared<CardData>();
        for (int c = 0; c < CardData::SIZE; ++c)
            for (int r = 0; r < CardData::SIZE; ++r)
                data->Cells[c][r].number = static_cast<std::uint8_t>(15 * c + r + 1 + i);
        data->Cells[2][2] = CellData{0, true, true, nullptr, nullptr};
        card->BeginGame(data);
        // Every other cell daubed: both looks of a cell are drawn.
        for (int c = 0; c < CardData::SIZE; ++c)
            for (int r = 0; r < CardData::SIZE; ++r)
                if ((c + r) % 2 == 0)
                    if (BingoCardCellUIController* cell = card->GetCell(c, r)) cell->SwitchToDaubState(false);
    }
    grid->Reposition();
}

void BM_BuildDrawListFourCards(benchmark::State& state) {
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    engine::World world(std::move(options));
    world.Device().screenWidth = 1280;
    world.Device().screenHeight = 720;
    BuildCards();
    world.StepFrames(2);
    std::size_t commands = 0;
    for (auto _ : state) commands = engine::UISystem::Get().BuildDrawList().commands.size();
    state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_BuildDrawListFourCards)->Unit(benchmark::kMicrosecond);

}  // namespace
