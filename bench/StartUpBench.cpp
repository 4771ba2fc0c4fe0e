// The launch in-process, from the start scene to the first scene being active with the overlay gone:
// the work of the start-up itself, without the frame pacing of the executable (a frame here costs
// what it computes). The frames it takes are reported; at the game's 30 frames per second before the
// mode is chosen and 60 after, they add their pacing to a real start. "disk_to_tmpfs" compares the
// launch on the disk with the same launch in memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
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

std::filesystem::path Folder(const std::filesystem::path& base, const char* name) {
    return base / (std::string("bingo-bench-") + name + "-" + std::to_string(::getpid()));
}

// The same launches with the data folder in memory (tmpfs), where a flush costs nothing: the ratio of
// the disk's launch to it is what the disk adds.
std::filesystem::path MemoryBase() {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path();
}

double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A launch per iteration on the disk's temporary folder (timed), and one with the folder in memory
// beside it (untimed), for the ratio.
void Measure(benchmark::State& state, bool firstRun) {
    engine::Debug::SetEcho(false);
    const char* name = firstRun ? "first" : "returning";
    const auto disk = Folder(std::filesystem::temp_directory_path(), name);
    const auto memory = Folder(MemoryBase(), name);
    std::filesystem::remove_all(disk);
    std::filesystem::remove_all(memory);
    if (!firstRun) {
        // the first start answers the questions once
        LaunchToFirstScene(disk);
        LaunchToFirstScene(memory);
    }
    int frames = 0;
    double diskSeconds = 0, memorySeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (firstRun) std::filesystem::remove_all(disk);
        state.ResumeTiming();
        diskSeconds += Seconds([&] { frames = LaunchToFirstScene(disk); });
        state.PauseTiming();
        if (firstRun) std::filesystem::remove_all(memory);
        memorySeconds += Seconds([&] { LaunchToFirstScene(memory); });
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["disk_to_tmpfs"] = memorySeconds > 0 ? diskSeconds / memorySeconds : 0;
    std::filesystem::remove_all(disk);
    std::filesystem::remove_all(memory);
}

}  // namespace

// A returning player: no question is asked, the backend has no server and goes offline at once.
static void BM_StartUpReturningPlayer(benchmark::State& state) { Measure(state, false); }
BENCHMARK(BM_StartUpReturningPlayer)->Unit(benchmark::kMillisecond);

// A first start: the launch's questions are answered as they appear (their animations take frames).
static void BM_StartUpFirstRun(benchmark::State& state) { Measure(state, true); }
BENCHMARK(BM_StartUpFirstRun)->Unit(benchmark::kMillisecond);
