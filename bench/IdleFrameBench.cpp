// The cost of an idle frame of the main loop with the dispatcher in it: no pending work, so the
// dispatcher reads one flag and the frame must not allocate or lock.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "core/Dispatcher.h"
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

BENCHMARK_MAIN();
