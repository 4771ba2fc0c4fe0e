// Laying out a 1 MB text in a message box's label (500 units wide, lines as tall as they need): the
// shapes an outside text can take, each of which once took minutes.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/World.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIRoot.h"

namespace {

std::string Repeated(const std::string& piece) {
    std::string text;
    while (text.size() < 1'000'000) text += piece;
    return text;
}

std::string Shape(int shape) {
    switch (shape) {
        case 0:
            return std::string(1'000'000, 'x');  // one word
        case 1:
            return Repeated("lorem ipsum dolor ");  // words
        case 2:
            return Repeated("[");  // brackets that close nothing
        default:
            return Repeated("[") + "]";  // brackets that close one far away
    }
}

void BM_LayOutAMegabyteText(benchmark::State& state) {
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    engine::World world(std::move(options));
    engine::FontMetrics::Set(nullptr);
    engine::GameObject* root = engine::GameObject::Create("UI Root");
    root->AddComponent<engine::UIRoot>()->manualHeight = 720;
    auto* label = engine::GameObject::Create("Label", root)->AddComponent<engine::UILabel>();
    label->SetOverflowMethod(engine::UILabel::Overflow::ResizeHeight);
    label->SetDimensions(500, 40);
    const std::string text = Shape(static_cast<int>(state.range(0)));
    std::size_t lines = 0;
    for (auto _ : state) {
        label->SetText("");
        label->SetText(text);
        lines = label->lines().size();
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_LayOutAMegabyteText)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
