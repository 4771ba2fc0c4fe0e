#pragma once

#include <benchmark/benchmark.h>

// A smoke run (BINGO_BENCH_SMOKE=1 in the environment, as the tests start it) plays every benchmark
// once and briefly, so a change that breaks one fails the tests; its figures mean nothing.
bool SmokeRun();

// The full figure, or the smoke run's.
int FullOrSmoke(int full, int smoke);

// For a registration's Apply: measured for at least that many seconds, or one iteration in a smoke
// run.
template <int Seconds>
void MeasureFor(benchmark::internal::Benchmark* benchmark) {
    if (SmokeRun())
        benchmark->Iterations(1);
    else
        benchmark->MinTime(Seconds);
}

// For a registration's Apply: run that many times, or once in a smoke run.
template <int Times>
void RunTimes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Iterations(SmokeRun() ? 1 : Times);
}
