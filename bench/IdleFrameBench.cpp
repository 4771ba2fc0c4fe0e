// The cost of an idle frame of the main loop with the dispatcher in it: no pending work, so the
// dispatcher reads one flag and the frame must not allocate or lock. And an idle frame of the whole
// game in its lobby, offline (no backend server), where it must not allocate either.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "AllocationCounter.h"
#include "Smoke.h"
#include "app/StartScene.h"
#include "core/Dispatcher.h"
#include "core/LoadingScreen.h"
#include "core/ScenesManager.h"
#include "engine/Debug.h"
#include "engine/World.h"

static void BM_IdleFrameWithDispatcher(benchmark::State& state) {
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    engine::World world(std::move(options));
    Dispatcher::Initialize();
    // Warm up: the first frames start components and size the reused lists.
    Dispatcher::ExecuteInUpdate([] {}, 0);
    world.StepFrames(3);

    long long before = AllocationCount();
    for (auto _ : state) world.Step(1.0 / 60.0);
    long long made = AllocationCount() - before;
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_IdleFrameWithDispatcher);

// The same frame with one action handed over per frame, for comparison.
static void BM_FrameWithOneDispatchedAction(benchmark::State& state) {
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    engine::World world(std::move(options));
    Dispatcher::Initialize();
    world.StepFrames(3);
    int ran = 0;
    for (auto _ : state) {
        Dispatcher::ExecuteInUpdate([&ran] { ++ran; }, 0);
        world.Step(1.0 / 60.0);
    }
    benchmark::DoNotOptimize(ran);
}
BENCHMARK(BM_FrameWithOneDispatchedAction);

namespace {

// Runs the launch until the first scene is up with the overlay gone; false when it never is.
bool RunToFirstScene(engine::World& world) {
    for (int frame = 0; frame < 3000; ++frame) {
        world.Step(1.0 / 60.0);
        ScenesManager* scenes = ScenesManager::Instance();
        LoadingScreen* overlay = LoadingScreen::Instance();
        if (scenes && !scenes->IsStartScene() && !scenes->IsLoading() && overlay && !overlay->IsShowing()) return true;
    }
    return false;
}

}  // namespace

// A returning player's lobby, offline: the game tries the login again every few seconds. The frames
// are counted over whole minutes of game time, so the retries are inside the figure.
static void BM_LobbyIdleFrame(benchmark::State& state) {
    engine::Debug::SetEcho(false);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bingo-bench-lobby-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    {
        // The first start answers the launch's questions and plays the tutorial's start once.
        engine::WorldOptions options;
        options.clock = std::make_unique<engine::ManualClock>();
        engine::World first(std::move(options));
        first.SetDataPath(folder.string());
        RegisterStartScene(first, {.headless = true});
        first.LoadSceneAsync(StartSceneName);
        RunToFirstScene(first);
        first.SendApplicationQuit();
    }
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    engine::World world(std::move(options));
    world.SetDataPath(folder.string());
    RegisterStartScene(world, {.headless = true});
    world.LoadSceneAsync(StartSceneName);
    if (!RunToFirstScene(world)) state.SkipWithError("the lobby never opened");
    // Warm up: the lobby's start-up chain, its popups' waits and the first retries.
    world.StepFrames(FullOrSmoke(60 * 60, 60));
    const int frames = FullOrSmoke(60 * 60, 60);
    long long made = 0;
    long long counted = 0;
    for (auto _ : state) {
        const long long before = AllocationCount();
        for (int i = 0; i < frames; ++i) world.Step(1.0 / 60.0);
        made += AllocationCount() - before;
        counted += frames;
    }
    state.counters["allocations_per_frame"] =
        benchmark::Counter(counted ? static_cast<double>(made) / static_cast<double>(counted) : 0);
    state.counters["frames_per_iteration"] = frames;
    world.SendApplicationQuit();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LobbyIdleFrame)->Unit(benchmark::kMillisecond)->Apply(RunTimes<3>);

BENCHMARK_MAIN();
