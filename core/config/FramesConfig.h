#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/config/IBingoConfig.h"
#include "core/JSONDataSerializer.h"

// How an avatar frame is obtained.
enum class FrameMode : std::int32_t { Free = 0, RealMoney = 1, Coins = 2, Bingo = 3 };
BINGO_JSON_ENUM(FrameMode, Free, RealMoney, Coins, Bingo)

// One avatar frame.
struct FrameConfig {
    std::string FileName;
    FrameMode Mode = FrameMode::Free;
    // The price in the mode's currency.
    float Cost = 0;
    // The store product of a frame bought with real money.
    std::string ProductId;
    // The level that makes it available.
    std::int32_t Level = 0;
};
BINGO_JSON_RECORD(FrameConfig, FileName, Mode, Cost, ProductId, Level)

// The catalogue of avatar frames, copied from the record of tag "frames".
class FramesConfig : public IBingoConfig {
public:
    // The base address of the frame images.
    std::string Server;
    std::vector<FrameConfig> Frames;

    void Initialize(const ITagConfigProvider& provider) override;
};
