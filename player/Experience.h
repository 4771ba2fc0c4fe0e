#pragma once

#include <cstdint>

#include "core/JSONDataSerializer.h"
#include "player/IPlayerField.h"

class LevelsConfig;

// The level and the experience inside it, on the classic and on the VIP track.
class Experience : public IPlayerField<Experience> {
public:
    std::int32_t Level() const { return level; }
    // 0 is stored as 1; any other value (negative ones included) as given.
    void SetLevel(std::int32_t newLevel);
    std::int64_t Value() const { return value; }
    void SetValue(std::int64_t newValue);
    std::int32_t LevelVIP() const { return levelVIP; }
    void SetLevelVIP(std::int32_t newLevel);
    std::int64_t ValueVIP() const { return valueVIP; }
    void SetValueVIP(std::int64_t newValue);

    // Adds experience to the classic track and takes every level it completes; true when at least
    // one level was gained. Raises Changed once, also when no level was gained.
    bool AddExp(std::int64_t valueToAdd, const LevelsConfig& levelsData);
    bool AddExpVIP(std::int64_t valueToAdd, const LevelsConfig& levelsData);

    // Copies the four members as they are (no 0-to-1 rule).
    void SetValues(const Experience& source) override;

private:
    std::int32_t level = 1;
    std::int64_t value = 0;
    std::int32_t levelVIP = 1;
    std::int64_t valueVIP = 0;
};

void to_json(Json& json, const Experience& experience);
// Reads through the property writes, so a stored level 0 reads as 1.
void from_json(const Json& json, Experience& experience);
