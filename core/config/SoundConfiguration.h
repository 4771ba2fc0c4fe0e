#pragma once

#include <cstdint>
#include <vector>

#include "core/JSONDataSerializer.h"

// How called balls are announced with their rhymes.
struct SoundConfiguration {
    // From this call on a ball may be announced with its rhyme.
    std::int32_t FirstBingoBallWithText = 0;
    // The chance of the rhyme, one entry per game speed level.
    std::vector<float> BallWithTextProbability;
};
BINGO_JSON_RECORD(SoundConfiguration, FirstBingoBallWithText, BallWithTextProbability)
