/*
 * Decides whether a reward may be granted in full, without changing the player. RefusalOf reads
 * the amounts through RewardUtility, compares each with its bound, then compares the balance it
 * would leave, and returns the text of the first failure. Checked applies the same range test to a
 * single value but throws that text, which suits parsers that already work with exceptions.
 */
#include "social/GrantBounds.h"

#include <map>
#include <stdexcept>
#include <vector>

#include "player/Player.h"

namespace {

std::optional<std::string> OutOfBounds(const std::string& what, std::int64_t value, std::int64_t minimum,
                                       std::int64_t maximum) {
    if (value >= minimum && value <= maximum) return std::nullopt;
    return what + " " + std::to_string(value) + ", outside " + std::to_string(minimum) + ".." +
           std::to_string(maximum);
}

// The amount itself, then the balance it leaves.
std::optional<std::string> GrantOutOfBounds(const std::string& key, std::int64_t amount, std::int64_t held,
                                            std::int64_t maximum) {
    // The amount is tested first, so the sum below adds no more than maximum to the balance. With
    // 999,990 keys held, a grant of 20 passes this line, but 1,000,010 is refused by the next one.
    if (auto refusal = OutOfBounds(key + " grants", amount, 0, maximum)) return refusal;
    return OutOfBounds(key + " would leave", held + amount, 0, maximum);
}

}  // namespace

std::int64_t GrantBounds::Checked(const std::string& key, std::int64_t value, std::int64_t minimum,
                                  std::int64_t maximum) {
    if (auto refusal = OutOfBounds(key + " would leave", value, minimum, maximum))
        throw std::out_of_range(*refusal);
    return value;
}

std::optional<std::string> GrantBounds::RefusalOf(const RewardDictionary& reward, const Player& player) {
    using R = RewardUtility;
    struct Amount {
        const char* key;
        std::int64_t held;
        std::int64_t maximum;
    };
    // Auto-daubs and daub hints are seconds added to an end time, not a balance: their amount alone counts.
    const Amount amounts[] = {
        {R::COINS, player.Coins(), MAX_BALANCE}, {R::BINGOS, player.Bingo(), MAX_BALANCE},
        {R::KEYS, player.Keys(), MAX_COUNT},     {R::TIMES, player.ExtraTimes(), MAX_COUNT},
        {R::AUTO_DAUBS, 0, MAX_COUNT},           {R::DAUB_HINTS, 0, MAX_COUNT}};
    std::string error;
    for (const Amount& a : amounts) {
        std::int32_t value = 0;
        if (!R::TryReadInt(reward, a.key, value, error)) return error;
        if (auto refusal = GrantOutOfBounds(a.key, value, a.held, a.maximum)) return refusal;
    }
    std::optional<std::vector<Powerups>> powerups;
    if (!R::TryReadPowerups(reward, powerups, error)) return error;
    if (powerups) {
        std::map<PowerUpType, std::int64_t> byKind;
        for (const Powerups& entry : *powerups) {
            // Each entry is tested before it is summed; otherwise -5 and +10 of one kind would
            // pass as a plain 5.
            if (auto refusal = OutOfBounds(std::string(R::POWERUPS) + " grants", entry.Count, 0, MAX_COUNT))
                return refusal;
            byKind[entry.Type] += entry.Count;
        }
        // Power-ups of no kind are given as random kinds: their number alone counts.
        for (const auto& [type, count] : byKind) {
            // Entries of one kind are judged together: two of 600,000 pass singly, but their sum
            // of 1,200,000 is refused.
            std::int64_t held = type == PowerUpType::Undefined ? 0 : player.GetPowerupsCount(type);
            if (auto refusal = GrantOutOfBounds(std::string(R::POWERUPS), count, held, MAX_COUNT))
                return refusal;
        }
    }
    return std::nullopt;
}
