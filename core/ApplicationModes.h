#pragma once

#include <cstdint>

#include "core/JSONDataSerializer.h"

// The switches the application's launch chooses; each subsystem reads the one that concerns it.
enum class ApplicationMode : std::int32_t { Light = 0, Full = 1, WithoutConsent = 2 };
BINGO_JSON_ENUM(ApplicationMode, Light, Full, WithoutConsent)

// The backend on or off (also selects server time for the clock and the room release).
enum class PlayfabMode : std::int32_t { Enabled = 0, Disabled = 1 };
BINGO_JSON_ENUM(PlayfabMode, Enabled, Disabled)

enum class NotificationsMode : std::int32_t { Enabled = 0, Disabled = 1 };
BINGO_JSON_ENUM(NotificationsMode, Enabled, Disabled)

enum class FriendsMode : std::int32_t { Enabled = 0, Disabled = 1 };
BINGO_JSON_ENUM(FriendsMode, Enabled, Disabled)

// Full: offers, ads and the offers history database; Light: offers and ads without the database,
// and offer screens from downloaded bundles are dropped; Disabled: no offers and no ads.
enum class OffersMode : std::int32_t { Full = 0, Light = 1, Disabled = 2 };
BINGO_JSON_ENUM(OffersMode, Full, Light, Disabled)
