#pragma once

#include <cstdint>

#include "core/JSONDataSerializer.h"

namespace PlayerEntities {

// The status of a VIP subscription; the states above Unknown count as being in the VIP club.
enum class AdvancedSubscriptionState : std::int32_t {
    Invalid = 0,
    CanceledAndInvalid = 1,
    Hold = 2,
    Unknown = 3,
    Grace = 4,
    CanceledAndValid = 5,
    Valid = 6,
};
BINGO_JSON_ENUM(AdvancedSubscriptionState, Invalid, CanceledAndInvalid, Hold, Unknown, Grace, CanceledAndValid, Valid)

}  // namespace PlayerEntities
