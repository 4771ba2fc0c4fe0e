// The launch in-process, from the start scene to the first scene being active with the overlay gone:
// the work of the start-up itself, without the frame pacing of the executable (a frame here costs
// what it computes). The frames it takes are reported; at the game's 30 frames per second before the
// mode is chosen and 60 after, they add their pacing to a real start.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/StartScene.h"
#include "core/LoadingScreen.h"
#include "core/ScenesManager.h"
#include "engine/Debug.h"
#include "engine/World.h"

namespace {

int LaunchToFirstScene(const std::filesystem::path& folder) {
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    engine::World world(std::move(options));
    world.SetDataPath(folder.string());
    RegisterStartScene(world, {.headless = true});
    world.LoadSceneAsync(StartSceneName);
    for (int frame = 1; frame <= 2000; ++frame) {
        world.Step(1.0 / 60.0);
        ScenesManager* scenes = ScenesManager::Instance();
        LoadingScreen* overlay = LoadingScreen::Instance();
        if (scenes && !scenes->IsStartScene() && !scenes->IsLoading() && overlay && !overlay->IsShowing()) {
            world.SendApplicationQuit();
            return frame;
        }
    }
    return -1;
}

std::filesystem::path Folder(const char* name) {
    return std::filesystem::temp_directory_path() / (std::string("bingo-bench-") + name + "-" + std::to_string(::getpid()));
}

}  // namespace

// A returning player: no question is asked, the backend has no server and goes offline at once.
static void BM_StartUpReturningPlayer(benchmark::State& state) {
    engine::Debug::SetEcho(false);
    auto folder = Folder("returning");
    std::filesystem::remove_all(folder);
    LaunchToFirstScene(folder);  // the first start answers the questions once
    int frames = 0;
    for (auto _ : state) frames = LaunchToFirstScene(folder);
    state.counters["frames"] = frames;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StartUpReturningPlayer)->Unit(benchmark::kMillisecond);

// A first start: the launch's questions are answered as they appear (their animations take frames).
static void BM_StartUpFirstRun(benchmark::State& state) {
    engine::Debug::SetEcho(false);
    auto folder = Folder("first");
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
        frames = LaunchToFirstScene(folder);
    }
    state.counters["frames"] = frames;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StartUpFirstRun)->Unit(benchmark::kMillisecond);
