/*
 * Describes one reward as a count and a kind, with a power-up type or a game name where the kind
 * needs one, and maps kinds to icon names. The constructors differ in which of the two optional
 * parts they take; a part not given stays Undefined or empty. Equality compares all four fields,
 * so two money rewards with different game names are not equal.
 */
#pragma once

#include <cstdint>
#include <string>

#include "core/JSONDataSerializer.h"
#include "core/config/PowerUpType.h"

// The kind of a reward or a currency.
enum class EntityType : std::int32_t {
    undefined = 0,
    money = 1,
    xp = 2,
    powerup = 3,
    partPuzzle = 4,
    chest = 5,
    bingo = 6,
    roulette = 7,
    partPattern = 8,
};
// The names are listed by hand a second time, so a new kind has to be added here as well as in the
// enum.
BINGO_JSON_ENUM(EntityType, undefined, money, xp, powerup, partPuzzle, chest, bingo, roulette, partPattern)

// One reward item; also the reward a power-up carries.
class Reward {
public:
    ::PowerUpType PowerUpType = ::PowerUpType::Undefined;
    std::string GameName;
    // A default-built reward holds -1, so it is not equal to one built with a count of 0.
    std::int32_t Count = -1;
    EntityType Type = EntityType::undefined;

    Reward() = default;
    Reward(std::int32_t count, EntityType type) : Count(count), Type(type) {}
    // The leading colons are needed because inside the class the plain name PowerUpType means the
    // field.
    Reward(std::int32_t count, ::PowerUpType powerUp, std::string gameName, EntityType type)
        : PowerUpType(powerUp), GameName(std::move(gameName)), Count(count), Type(type) {}
    Reward(std::int32_t count, ::PowerUpType powerUp, EntityType type)
        : PowerUpType(powerUp), Count(count), Type(type) {}
    Reward(std::int32_t count, std::string gameName, EntityType type)
        : GameName(std::move(gameName)), Count(count), Type(type) {}

    Reward GetClone() const { return *this; }
    std::string GetSpriteName() const { return GetSpriteName(Type); }
    // The icon of a kind: "icon_money", "icon_xp", "icon_powerup", "icon_puzzle", "icon_bingo",
    // "icon_pattern"; empty for the other kinds.
    static std::string GetSpriteName(EntityType entityType);

    friend bool operator==(const Reward&, const Reward&) = default;
};

inline std::string Reward::GetSpriteName(EntityType entityType) {
    switch (entityType) {
        case EntityType::money:
            return "icon_money";
        case EntityType::xp:
            return "icon_xp";
        case EntityType::powerup:
            return "icon_powerup";
        case EntityType::partPuzzle:
            return "icon_puzzle";
        case EntityType::bingo:
            return "icon_bingo";
        case EntityType::partPattern:
            return "icon_pattern";
        // undefined, chest and roulette end here, and so does a new kind until it gets its own
        // case.
        default:
            return "";
    }
}
