// The cost of drawing a round's four cards from their templates at 1280x720: building the draw list
// from the widget tree (100 cells with numbers, daubs and the free centres), for the classic card and
// an exotic card of each family (multi-bingo, the flight with its plane and cities, the walk card
// with its sockets and character).
#include <benchmark/benchmark.h>

#include <memory>
#include <type_traits>

#include "engine/World.h"
#include "engine/template/Template.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISystem.h"
#include "game/CardViews.h"
#include "game/variants/HappyFlightData.h"
#include "game/variants/MultiBingo.h"
#include "game/variants/ProgressGames.h"
#include "game/variants/UpgradeData.h"
#include "game/variants/WalkGame.h"
#include "round_ui/RoundPopups.h"
#include "core/startup/PopupComponents.h"

namespace {

// A card's progress record, for the cards that have one.
template <class T>
void GiveProgressData(T& card) {
    if constexpr (std::is_same_v<T, HappyFlightCardView>)
        card.Initialize(std::make_shared<HappyFlightData>());
    else if constexpr (std::is_base_of_v<ProgressCardViewGeneric<typename T::CellType>, T>)
        card.Initialize(std::make_shared<UpgradeData>(3, 3, 3));
}

template <class T>
void BuildCards(const char* cardTemplatePath) {
    using namespace engine;
    RegisterPopupComponents();
    GameObject* root = GameObject::Create("UI Root");
    root->AddComponent<UIRoot>()->manualHeight = 720;
    root->AddComponent<UIPanel>();
    GameObject* row = GameObject::Create("Cards", root);
    auto* grid = row->AddComponent<UIGrid>();
    grid->maxPerLine = 4;
    grid->cellWidth = 320;
    grid->cellHeight = 430;
    grid->pivot = Pivot::Center;
    auto cardTemplate = Template::Load(cardTemplatePath);
    for (int i = 0; i < 4; ++i) {
        GameObject* object = Instantiate(cardTemplate, row);
        auto* card = object ? object->GetComponent<T>() : nullptr;
        if (!card) continue;
        GiveProgressData(*card);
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
                    if (auto* cell = card->GetCell(c, r)) cell->SwitchToDaubState(false);
    }
    grid->Reposition();
}

template <class T>
void BuildDrawListFourCards(benchmark::State& state, const char* cardTemplatePath) {
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    engine::World world(std::move(options));
    world.Device().screenWidth = 1280;
    world.Device().screenHeight = 720;
    BuildCards<T>(cardTemplatePath);
    world.StepFrames(2);
    std::size_t commands = 0;
    for (auto _ : state) commands = engine::UISystem::Get().BuildDrawList().commands.size();
    state.counters["commands"] = static_cast<double>(commands);
}
void BM_BuildDrawListFourCards(benchmark::State& state) {
    BuildDrawListFourCards<BingoCardUIController>(state, "Cards/BingoCard");
}
void BM_BuildDrawListFourMultiBingoCards(benchmark::State& state) {
    BuildDrawListFourCards<MultiBingoCardView>(state, "Cards/Exotic/MultiBingoCard");
}
void BM_BuildDrawListFourFlightCards(benchmark::State& state) {
    BuildDrawListFourCards<HappyFlightCardView>(state, "Cards/Exotic/FlightCard");
}
void BM_BuildDrawListFourWalkCards(benchmark::State& state) {
    BuildDrawListFourCards<AICardView>(state, "Cards/Exotic/WalkCard");
}
BENCHMARK(BM_BuildDrawListFourCards)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildDrawListFourMultiBingoCards)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildDrawListFourFlightCards)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildDrawListFourWalkCards)->Unit(benchmark::kMicrosecond);

}  // namespace
