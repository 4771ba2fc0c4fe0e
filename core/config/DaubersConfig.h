#pragma once

#include <cstdint>
#include <vector>

#include "core/config/IBingoConfig.h"
#include "core/JSONDataSerializer.h"

// How a dauber is obtained.
enum class DauberMode : std::int32_t { Free = 0, Coins = 1, Bingo = 2 };
BINGO_JSON_ENUM(DauberMode, Free, Coins, Bingo)

// One dauber.
struct DauberConfig {
    std::int32_t Number = 0;
    DauberMode Mode = DauberMode::Free;
    float Cost = 0;
    std::int32_t Level = 0;
};
BINGO_JSON_RECORD(DauberConfig, Number, Mode, Cost, Level)

// The catalogue of daubers, copied from the record of tag "daubers".
class DaubersConfig : public IBingoConfig {
public:
    std::vector<DauberConfig> Daubers;

    void Initialize(const ITagConfigProvider& provider) override;
};
