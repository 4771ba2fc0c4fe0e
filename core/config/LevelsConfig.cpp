#include "core/config/LevelsConfig.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/config/ConfigChecks.h"
#include "core/config/ConfigRowLookup.h"
#include "core/config/ITagConfigProvider.h"

namespace {

const LevelConfig kNoRow{};

std::vector<LevelConfig> ReadTable(const ITagConfigProvider& provider, const char* tag) {
    auto rows = provider.GetRequiredObjectByTag<std::vector<LevelConfig>>(tag);
    if (rows.empty()) throw std::runtime_error(std::string(tag) + " has no rows");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        LevelConfig& row = rows[i];
        if (row.XPRequiredToCompleteLevel <= 0) {
            throw std::runtime_error(std::string(tag) + ": XPRequiredToCompleteLevel of level " +
                                     std::to_string(row.Level) + " must be greater than 0");
        }
        // A level-up pays, it never takes: a bad reward pays nothing, a bad miss rate leaves the bots exact.
        const std::string at = std::string(tag) + "[" + std::to_string(i) + "].";
        const LevelConfig defaults;
        row.BotsErrorRate = ConfigCheck::RateOr(at + "BotsErrorRate", row.BotsErrorRate, defaults.BotsErrorRate);
        row.Level = ConfigCheck::AmountOr(at + "Level", row.Level, defaults.Level);
        row.LevelUpRewardBingoChips =
            ConfigCheck::AmountOr(at + "LevelUpRewardBingoChips", row.LevelUpRewardBingoChips, defaults.LevelUpRewardBingoChips);
        row.LevelUpRewardCoins =
            ConfigCheck::AmountOr(at + "LevelUpRewardCoins", row.LevelUpRewardCoins, defaults.LevelUpRewardCoins);
    }
    return rows;
}

const LevelConfig& Row(const std::vector<LevelConfig>& table, std::int64_t level) {
    if (table.empty()) return kNoRow;
    return table[ConfigRowLookup::FindIndex<LevelConfig>(table, level,
                                                         [](const LevelConfig& r) { return r.Level; })];
}

// Levels from `level` on that share one row: `level` alone when a row starts there, else up to the
// level before the next row's (the largest level when no row follows).
std::int64_t SegmentEnd(const std::vector<LevelConfig>& table, std::int64_t level) {
    std::int64_t next = std::numeric_limits<std::int32_t>::max() + std::int64_t{1};
    for (const auto& row : table) {
        if (row.Level == level) return level;
        if (row.Level > level) next = std::min<std::int64_t>(next, row.Level);
    }
    return next - 1;
}

}  // namespace

void LevelsConfig::Initialize(const ITagConfigProvider& provider) {
    auto classic = ReadTable(provider, "levels_config");
    auto vip = ReadTable(provider, "vip_levels_config");
    configsClassic = std::move(classic);
    configsVIP = std::move(vip);
}

const LevelConfig& LevelsConfig::GetConfigForLevel(XPMode mode, std::int32_t level) const {
    return Row(ConfigRowLookup::Choose(mode, configsClassic, configsVIP), level);
}

std::int32_t LevelsConfig::GetRequestExpForLevelUp(XPMode mode, std::int32_t level) const {
    return GetConfigForLevel(mode, level).XPRequiredToCompleteLevel;
}

float LevelsConfig::GetLevelProgress(std::int64_t value, std::int32_t level, XPMode mode) const {
    return static_cast<float>(value) / static_cast<float>(GetRequestExpForLevelUp(mode, level));
}

std::int64_t LevelsConfig::GetAbsoluteXpCount(XPMode mode, std::int32_t level) const {
    const auto& table = ConfigRowLookup::Choose(mode, configsClassic, configsVIP);
    std::int64_t sum = 0;
    // Whole runs of levels that share a row at once; at most 2^31 levels of at most 2^31 each fit.
    for (std::int64_t l = 1; l < level;) {
        const std::int64_t end = std::min<std::int64_t>(SegmentEnd(table, l), level - 1);
        sum += (end - l + 1) * Row(table, l).XPRequiredToCompleteLevel;
        l = end + 1;
    }
    return sum;
}

std::int32_t LevelsConfig::GetLevelByExpCount(XPMode mode, std::int64_t absoluteExpCount) const {
    const auto& table = ConfigRowLookup::Choose(mode, configsClassic, configsVIP);
    constexpr std::int64_t maxLevel = std::numeric_limits<std::int32_t>::max();
    // Level by level: while the experience reached so far does not pass the count, one more level.
    std::int64_t level = 0;
    std::int64_t sum = 0;
    while (sum <= absoluteExpCount && level < maxLevel) {
        const std::int64_t first = level + 1;
        const std::int64_t xp = Row(table, first).XPRequiredToCompleteLevel;
        // A row that costs nothing would never let the count be passed.
        if (xp <= 0) return static_cast<std::int32_t>(first);
        const std::int64_t end = SegmentEnd(table, first);
        // Levels first..end cost xp each; the count is passed at the level `more` after first.
        const std::int64_t more = (absoluteExpCount - sum) / xp;
        if (more <= end - first) return static_cast<std::int32_t>(first + more);
        sum += (end - first + 1) * xp;
        level = end;
    }
    return static_cast<std::int32_t>(std::min(level, maxLevel));
}
