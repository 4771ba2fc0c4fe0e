/*
 * Turns experience into levels on two independent tracks, classic and VIP, that share one counting
 * loop. New points are added to the stored value, and CountLevels then spends that value level by
 * level against the requirements in LevelsConfig. The stored value is therefore progress inside
 * the current level, not a lifetime total.
 */
#include "player/Experience.h"

#include <limits>

#include "core/config/LevelsConfig.h"
#include "core/Logger.h"
#include "engine/runtime/Convert.h"
#include "engine/runtime/Format.h"

namespace {

// Takes every level the experience completes on one track. A requirement of 0 or less would never
// end the count: it is a configuration error, logged, and no level is counted past it.
bool CountLevels(std::int32_t& level, std::int64_t& value, XPMode mode, const LevelsConfig& levelsData) {
    bool levelGained = false;
    std::int64_t required = levelsData.GetConfigForLevel(mode, level).XPRequiredToCompleteLevel;
    // With 250 points at level 1 and requirements of 100 and then 120, the loop leaves level 3
    // with 30 points, provided level 3 asks for more than 30.
    while (value >= required) {
        if (required <= 0) {
            Logger::LogError(
                engine::Format("The {0} level table asks {1} experience for level {2}; no level is "
                               "counted past it",
                               mode == XPMode::VIP ? "VIP" : "classic", required, level),
                LoggerGroups::PLAYER);
            break;
        }
        // Raising the level past the largest int32 would be signed overflow, so counting stops and
        // the remaining points stay unspent.
        if (level == std::numeric_limits<std::int32_t>::max()) break;
        ++level;
        value -= required;
        levelGained = true;
        // The requirement belongs to the level just reached, so it must be looked up after the
        // increment.
        required = levelsData.GetConfigForLevel(mode, level).XPRequiredToCompleteLevel;
    }
    return levelGained;
}

}  // namespace

void Experience::SetLevel(std::int32_t newLevel) {
    // The replacement comes before the comparison, so writing 0 at level 1 changes nothing and
    // raises nothing.
    if (newLevel == 0) newLevel = 1;
    if (level == newLevel) return;
    level = newLevel;
    OnChanged();
}

void Experience::SetValue(std::int64_t newValue) {
    if (value == newValue) return;
    value = newValue;
    OnChanged();
}

void Experience::SetLevelVIP(std::int32_t newLevel) {
    if (newLevel == 0) newLevel = 1;
    if (levelVIP == newLevel) return;
    levelVIP = newLevel;
    OnChanged();
}

void Experience::SetValueVIP(std::int64_t newValue) {
    if (valueVIP == newValue) return;
    valueVIP = newValue;
    OnChanged();
}

bool Experience::AddExp(std::int64_t valueToAdd, const LevelsConfig& levelsData) {
    // Writing the field directly, not through SetValue, keeps listeners from seeing the new sum
    // before its levels are taken. A negative amount never takes a level back.
    value = engine::UncheckedAdd(value, valueToAdd);
    bool levelGained = CountLevels(level, value, XPMode::Classic, levelsData);
    OnChanged();
    return levelGained;
}

bool Experience::AddExpVIP(std::int64_t valueToAdd, const LevelsConfig& levelsData) {
    valueVIP = engine::UncheckedAdd(valueVIP, valueToAdd);
    bool levelGained = CountLevels(levelVIP, valueVIP, XPMode::VIP, levelsData);
    OnChanged();
    return levelGained;
}

void Experience::SetValues(const Experience& source) {
    level = source.level;
    value = source.value;
    levelVIP = source.levelVIP;
    valueVIP = source.valueVIP;
    OnChanged();
}

void to_json(Json& json, const Experience& experience) {
    json = Json::object();
    JsonIO::WriteMember(json, "Level", experience.Level());
    JsonIO::WriteMember(json, "Value", experience.Value());
    JsonIO::WriteMember(json, "LevelVIP", experience.LevelVIP());
    JsonIO::WriteMember(json, "ValueVIP", experience.ValueVIP());
}

void from_json(const Json& json, Experience& experience) {
    if (!JsonIO::BeginRecord(json, "Experience")) return;
    // No levels are counted while reading: a stored value above its level's requirement waits for
    // the next AddExp or AddExpVIP.
    std::int32_t level = experience.Level();
    JsonIO::ReadMember(json, "Level", level);
    experience.SetLevel(level);
    std::int64_t value = experience.Value();
    JsonIO::ReadMember(json, "Value", value);
    experience.SetValue(value);
    std::int32_t levelVIP = experience.LevelVIP();
    JsonIO::ReadMember(json, "LevelVIP", levelVIP);
    experience.SetLevelVIP(levelVIP);
    std::int64_t valueVIP = experience.ValueVIP();
    JsonIO::ReadMember(json, "ValueVIP", valueVIP);
    experience.SetValueVIP(valueVIP);
    JsonIO::CheckMembers(json, "Experience", {"Level", "Value", "LevelVIP", "ValueVIP"});
}
