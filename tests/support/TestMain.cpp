#include <gtest/gtest.h>

#include "engine/Debug.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests provoke errors on purpose; they read them through LogCapture instead.
    engine::Debug::SetEcho(false);
    return RUN_ALL_TESTS();
}
