#pragma once

#include <cstdint>

#include "game/CardData.h"

// The called-ball strip as the round controller drives it.
class IBallsView {
public:
    virtual ~IBallsView() = default;
    // Every frame while a round is in play.
    virtual void UpdateView() = 0;
    // Shows the called ball and answers its display data.
    virtual BallData CallNextNumber(std::uint8_t currentNumber) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};
