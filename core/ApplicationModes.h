#pragma once

#include <cstdint>
#include <string>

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

struct GDPRData;

// The switches of one launch: the overall mode and the four feature switches. Made once by the
// device check, changed at most once by the consent (ApplyGDPRSettings), then only read.
struct ApplicationModes {
    ApplicationMode Main = ApplicationMode::Light;
    ::PlayfabMode PlayfabMode = ::PlayfabMode::Enabled;
    ::NotificationsMode NotificationsMode = ::NotificationsMode::Enabled;
    ::FriendsMode FriendsMode = ::FriendsMode::Enabled;
    ::OffersMode OffersMode = ::OffersMode::Full;

    ApplicationModes() = default;
    // The switches at their first values: Enabled, Enabled, Enabled, Full.
    explicit ApplicationModes(ApplicationMode main) : Main(main) {}

    // Without valid publisher consent: WithoutConsent with offers, backend, notifications and
    // friends off. Otherwise nothing changes.
    void ApplyGDPRSettings(const GDPRData& gdprData);
    bool operator==(const ApplicationModes&) const = default;
};

// "Light", "Full", "WithoutConsent"; a value outside the three gives its number.
std::string ToString(ApplicationMode mode);
