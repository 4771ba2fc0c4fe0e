#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "player/IPlayerField.h"

// How many special patterns the player collected in each room. Stored one preference key per room, it
// has no JSON form of its own.
class SpecialPatterns : public IPlayerField<SpecialPatterns> {
public:
    // Room name -> count.
    std::map<std::string, std::int32_t> Values;

    // Adds to the room's count (0 when absent) and raises Changed.
    void AddSpecialPattern(const std::string& game, std::int32_t count);
    // 0 for an unknown room.
    std::int32_t GetSpecialPatterns(const std::string& game) const;

    void SetValues(const SpecialPatterns& source) override;
};
