#pragma once

#include <cstdint>

// The ball allowance of a round's extra time.
struct ExtraTime {
    std::int32_t ballsCount = 0;
    std::int32_t maxBallsCount = 0;

    explicit ExtraTime(std::int32_t maxBalls) : maxBallsCount(maxBalls) {}

    // Counts one more ball; false once the allowance is used up.
    bool AddBall() {
        ++ballsCount;
        return ballsCount <= maxBallsCount;
    }
};
