#include <gtest/gtest.h>

#include "core/startup/BaseHooks.h"
#include "engine/Debug.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests provoke errors on purpose; they read them through LogCapture instead.
    engine::Debug::SetEcho(false);
    // The base reaches the subsystems above it as in the game, with or without a launch.
    RegisterBaseHooks();
    return RUN_ALL_TESTS();
}
