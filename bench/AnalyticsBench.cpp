// The main-thread cost of sending analytics events through the facade with the five adapters, and
// how long their persisted queues take to drain once the player's id is known.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdlib.h>

#include "Smoke.h"
#include "analytics/Analytic.h"
#include "analytics/BugSnagAnalytic.h"
#include "analytics/DevToDevAnalytic.h"
#include "core/Dispatcher.h"
#include "engine/World.h"
#include "engine/storage/TextResources.h"
#include "player/Player.h"
#include "services/analytics/AnalyticsService.h"
#include "services/analytics/BugsnagClient.h"

namespace {

struct Game {
    std::filesystem::path folder;
    std::unique_ptr<engine::World> world;
    Player* player = nullptr;

    Game() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bingo-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        engine::TextResources::SetOverride("Bugsnag/BugsnagSettingsObject",
                                           R"({"apiKey": "bench", "autoDetectAnrs": false})");
        engine::WorldOptions options;
        options.clock = std::make_unique<engine::ManualClock>();
        world = std::make_unique<engine::World>(std::move(options));
        world->SetDataPath(folder.string());
        Dispatcher::Initialize();
        player = engine::GameObject::Create("Player")->AddComponent<Player>();
        Analytic::Create(player);
    }
    ~Game() {
        Analytic::ClearServices();
        world.reset();
        engine::TextResources::ClearOverrides();
        for (auto* service : {&services::AnalyticsService::Firebase(), &services::AnalyticsService::DevToDev(),
                              &services::AnalyticsService::AppsFlyer()})
            service->Reset();
        services::BugsnagClient::Instance().Reset();
        std::filesystem::remove_all(folder);
    }
};

const AnalyticParameters kParameters{{"room", std::string("Paris")}, {"cards", std::int64_t{4}}, {"price", 2.5}};

// Events while no service knows the player: every one is queued (and the queues stay at their bounds).
void BM_SendEventQueued(benchmark::State& state) {
    Game game;
    Analytic::StartApplication(game.player, "", nullptr, ApplicationMode::Full, nullptr);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) Analytic::SendEvent("round_start", kParameters);
        // The end of the frame writes the changed queues once.
        game.world->Step(0.0);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SendEventQueued)->Unit(benchmark::kMillisecond);

// Events once the services are running and know the player: sent straight to the client libraries.
void BM_SendEventDirect(benchmark::State& state) {
    Game game;
    Analytic::StartApplication(game.player, "P1", nullptr, ApplicationMode::Full, nullptr);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) Analytic::SendEvent("round_start", kParameters);
        state.PauseTiming();
        services::AnalyticsService::DevToDev().WaitForIdle();
        services::BugsnagClient::Instance().WaitForIdle();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SendEventDirect)->Unit(benchmark::kMillisecond);

// 10,000 events queued before the id, then the drain: game seconds and wall time until empty.
void BM_DrainQueues(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Game game;
        Analytic::StartApplication(game.player, "", nullptr, ApplicationMode::Full, nullptr);
        for (int i = 0; i < 10000; ++i) Analytic::SendEvent("round_start", kParameters);
        game.world->Step(0.0);
        state.ResumeTiming();
        Analytic::Login("P1", false, {});
        double gameSeconds = 0;
        int frames = 0;
        auto empty = [] {
            for (const auto& service : Analytic::Services())
                if (auto* devToDev = dynamic_cast<DevToDevAnalytic*>(service.get()))
                    if (!devToDev->EventsQueue().Empty()) return false;
            return Analytic::BugSnagAnalytic()->EventsQueue().Empty();
        };
        while (!empty() && frames < 100000) {
            game.world->Step(1.0 / 60.0);
            gameSeconds += 1.0 / 60.0;
            ++frames;
        }
        state.counters["drain_game_seconds"] = gameSeconds;
        state.counters["drain_frames"] = frames;
    }
}
BENCHMARK(BM_DrainQueues)->Unit(benchmark::kMillisecond)->Apply(RunTimes<3>);

}  // namespace
