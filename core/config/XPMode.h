#pragma once

#include <cstdint>

#include "core/JSONDataSerializer.h"

// The active experience track; it selects level tables, room lists, popup templates and the lobby.
enum class XPMode : std::int32_t { Classic = 0, VIP = 1 };
BINGO_JSON_ENUM(XPMode, Classic, VIP)
