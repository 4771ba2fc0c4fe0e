// The launch in-process, from the start scene to the first scene being active with the overlay gone:
// the work of the start-up itself, without the frame pacing of the executable (a frame here costs
// what it computes). The fewest frames a launch took are reported (a wait on a worker thread, such as
// a bundle's read, takes many short frames here); at the game's 30 frames per second before the mode
// is chosen and 60 after, they add their pacing to a real start. Only the start is timed: the
// quit and the world's teardown after the first scene are not. "disk_to_tmpfs" compares the launch on
// the disk with the same launch in memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "app/StartScene.h"
#include "core/LoadingScreen.h"
#include "core/ScenesManager.h"
#include "engine/Debug.h"
#include "engine/World.h"

namespace {

struct Launch {
    int frames = -1;
    // From the world's creation to the first scene.
    double seconds = 0;
};

Launch LaunchToFirstScene(const std::filesystem::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    engine::World world(std::move(options));
    world.SetDataPath(folder.string());
    RegisterStartScene(world, {.headless = true});
    world.LoadSceneAsync(StartSceneName);
    // Bounded by time, not frames: a frame that waits on a worker thread costs next to nothing here,
    // so a start waiting for one takes many short frames.
    for (int frame = 1; std::chrono::steady_clock::now() - start < std::chrono::seconds(60); ++frame) {
        world.Step(1.0 / 60.0);
        ScenesManager* scenes = ScenesManager::Instance();
        LoadingScreen* overlay = LoadingScreen::Instance();
        if (scenes && !scenes->IsStartScene() && !scenes->IsLoading() && overlay && !overlay->IsShowing()) {
            const Launch launch{frame, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
            world.SendApplicationQuit();
            return launch;
        }
    }
    return {};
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

// A launch per iteration on the disk's temporary folder (its start is the iteration's time), and one
// with the folder in memory beside it, for the ratio.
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
        if (firstRun) std::filesystem::remove_all(disk);
        const Launch onDisk = LaunchToFirstScene(disk);
        if (firstRun) std::filesystem::remove_all(memory);
        const Launch inMemory = LaunchToFirstScene(memory);
        if (onDisk.frames < 0 || inMemory.frames < 0) {
            state.SkipWithError("the first scene did not come");
            break;
        }
        frames = frames == 0 ? onDisk.frames : std::min(frames, onDisk.frames);
        diskSeconds += onDisk.seconds;
        memorySeconds += inMemory.seconds;
        state.SetIterationTime(onDisk.seconds);
    }
    state.counters["frames"] = frames;
    state.counters["disk_to_tmpfs"] = memorySeconds > 0 ? diskSeconds / memorySeconds : 0;
    std::filesystem::remove_all(disk);
    std::filesystem::remove_all(memory);
}

}  // namespace

// A returning player: no question is asked, the backend has no server and goes offline at once.
static void BM_StartUpReturningPlayer(benchmark::State& state) { Measure(state, false); }
BENCHMARK(BM_StartUpReturningPlayer)->Unit(benchmark::kMillisecond)->UseManualTime();

// A first start: the launch's questions are answered as they appear (their animations take frames).
static void BM_StartUpFirstRun(benchmark::State& state) { Measure(state, true); }
BENCHMARK(BM_StartUpFirstRun)->Unit(benchmark::kMillisecond)->UseManualTime();
