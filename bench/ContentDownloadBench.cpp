// Downloads of small bundles from a loopback server through the resources queue and the disk cache:
// every bundle is fetched, opened, written into the cache and recorded, one after another on the
// network channel, as the preload does. Reports bundles per second and the process's peak memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Smoke.h"
#include "content/Cache.h"
#include "content/DownloadManager.h"
#include "content/ResourcesQueue.h"
#include "core/Dispatcher.h"
#include "engine/World.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/storage/FileSystem.h"
#include "support/BundleBuilder.h"
#include "support/LoopbackServer.h"

namespace {

// Times a batch of small bundles on their way from a loopback server, through loaders and the
// resources queue, into an empty cache folder. The server and its bundles are built once, while
// each iteration gets a fresh folder, world, queue and manager with the timer paused. Every load
// is requested first; then the world is stepped frame by frame until each loader reports done, and
// pending disk writes are waited for.
double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace

static void BM_DownloadBundlesIntoTheCache(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    testsupport::LoopbackServer server;
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        std::string name = "rooms/r" + std::to_string(i) + "/portal";
        paths.push_back("/" + name + ".bundle");
        server.ServeBytes(paths.back(), testsupport::BundleBuilder(name)
                                            .Texture("Art", 32, 32)
                                            .Template("Portal", {{"name", "Portal"}})
                                            .Build());
    }
    auto folder = std::filesystem::temp_directory_path() / ("bingo-bench-content-" + std::to_string(::getpid()));
    int downloaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Bundles left by the previous iteration could turn this one into a cache read instead of
        // a download.
        std::filesystem::remove_all(folder);
        engine::WorldOptions options;
        options.clock = std::make_unique<engine::ManualClock>();
        engine::World world(std::move(options));
        world.SetDataPath(folder.string());
        engine::FileSystem::SetFreeSpaceOverrideMB(100000);
        Dispatcher::ClearPending();
        Dispatcher::Initialize();
        ResourcesQueue queue;
        auto* manager = engine::GameObject::Create("DownloadManager")->AddComponent<DownloadManager>();
        manager->Initialize(nullptr, nullptr, {}, CacheSettings{1000, 10, 20, 15}, &queue, nullptr, ApplicationMode::Full);
        std::map<std::string, AssetBundleData> registry;
        // The registry key is the path without its leading slash: /rooms/r0/portal.bundle is
        // stored as rooms/r0/portal.bundle.
        for (const auto& path : paths) registry[path.substr(1)] = AssetBundleData(server.Url(path), path.substr(1), 0, false, false);
        manager->RegisterAllAssetBundles(registry);
        // A step of zero seconds gives the new components a frame before the timer starts, without
        // moving game time.
        world.Step(0);
        std::vector<LoaderPtr> loaders;
        state.ResumeTiming();

        for (const auto& [name, data] : registry) {
            LoaderPtr loader;
            manager->Cache()->TryGetAssetBundleLoader(data, true, loader);
            loader->Load();
            loaders.push_back(loader);
        }
        auto done = [&] {
            for (auto& loader : loaders)
                if (!loader->IsDone()) return false;
            return true;
        };
        while (!done()) world.Step(1.0 / 60.0);
        // Writes may still be running when the loaders are done; waiting here puts them inside the
        // measured time and ends them before the folder is removed.
        engine::FileSystem::WaitForPendingWrites();

        state.PauseTiming();
        for (auto& loader : loaders)
            if (!loader->Error().empty()) state.SkipWithError(loader->Error().c_str());
        downloaded += count;
        loaders.clear();
        Dispatcher::ClearPending();
        state.ResumeTiming();
    }
    // The override and the data path are static settings that would otherwise carry over into
    // later benchmarks.
    engine::FileSystem::SetFreeSpaceOverrideMB(std::nullopt);
    engine::FileSystem::SetPersistentDataPath({});
    std::filesystem::remove_all(folder);
    // Three iterations of 200 bundles give 600, which kIsRate divides by the elapsed time.
    state.counters["bundles_per_second"] = benchmark::Counter(downloaded, benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = PeakMegabytes();
}
// Wall-clock time is used because waiting on the network and disk costs the main thread little CPU
// time.
BENCHMARK(BM_DownloadBundlesIntoTheCache)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(RunTimes<3>);
