#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/World.h"

// A fresh world on a manual clock for every test; frames are run with Step.
class WorldTest : public ::testing::Test {
protected:
    WorldTest() : world(MakeOptions()) {}

    static engine::WorldOptions MakeOptions() {
        engine::WorldOptions options;
        options.clock = std::make_unique<engine::ManualClock>();
        return options;
    }

    void Frame(double seconds = 1.0 / 60.0) { world.Step(seconds); }
    void Frames(int n, double seconds = 1.0 / 60.0) { world.StepFrames(n, seconds); }

    engine::World world;
};
