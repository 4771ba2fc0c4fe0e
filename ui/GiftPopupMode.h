#pragma once

#include <cstdint>

// The tab the gifts popup opens on.
enum class GiftPopupMode : std::int32_t {
    Claim = 0,
    Send = 1,
    Request = 2,
};
