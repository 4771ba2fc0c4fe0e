/*
 * Turns loosely typed reward JSON into numbers, lists and texts. Reading has two layers: the
 * TryRead methods return false with a reason for a value they cannot convert, and the matching Get
 * methods log that reason and fall back to 0 or nothing. Both layers go through Entry, which makes
 * a dictionary that is not an object, an absent key and a null value look alike. The prize, text
 * and statistic methods build on the Get methods, so one bad value can be logged again by each of
 * them. ApplyMultiplier alone changes the reward it is given.
 */
#include "core/config/RewardUtility.h"

#include <cmath>
#include <limits>

#include "core/FormatUtility.h"
#include "core/Logger.h"
#include "engine/runtime/Convert.h"

namespace {

// The result points into dict, so it must not be kept after dict is changed or destroyed.
const Json* Entry(const RewardDictionary& dict, const char* key) {
    if (!dict.is_object()) return nullptr;
    auto it = dict.find(key);
    if (it == dict.end() || it->is_null()) return nullptr;
    return &*it;
}

// The platform's general number conversion: whole numbers in range, fractions rounded half to even,
// numeric text, booleans as 1/0.
bool ToInt32(const Json& value, std::int32_t& out) {
    if (value.is_boolean()) {
        out = value.get<bool>() ? 1 : 0;
        return true;
    }
    // This test has to come before is_number_integer, which is also true for unsigned values. Read
    // as a signed 64-bit number, 18446744073709551615 would turn into -1 and pass the range check
    // below; here it is refused.
    if (value.is_number_unsigned()) {
        auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
        out = static_cast<std::int32_t>(v);
        return true;
    }
    if (value.is_number_integer()) {
        auto v = value.get<std::int64_t>();
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            return false;
        out = static_cast<std::int32_t>(v);
        return true;
    }
    if (value.is_number_float()) {
        // An exception from the conversion becomes a plain false, so callers handle one form of
        // failure for every JSON type.
        try {
            out = engine::ConvertToInt32(value.get<double>());
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    if (value.is_string()) {
        auto parsed = engine::TryParseInt32(value.get<std::string>());
        if (!parsed) return false;
        out = *parsed;
        return true;
    }
    return false;
}

void LogUnreadable(const std::string& error) {
    Logger::LogError("FAILURE: read reward: " + error, RewardUtility::LOG_GROUP);
}

// The lenient form of TryReadInt, shared by the six numeric getters and ApplyMultiplier.
std::int32_t ReadIntOrZero(const RewardDictionary& dict, const char* key) {
    std::int32_t value = 0;
    std::string error;
    if (!RewardUtility::TryReadInt(dict, key, value, error)) {
        LogUnreadable(error);
        return 0;
    }
    return value;
}

// Adds in 64 bits and clamps at the end: two entries of 2000000000 make 4000000000 and come back
// as 2147483647, where a 32-bit sum would overflow. Negative counts lower the sum.
std::int32_t SaturatedSum(const std::vector<Powerups>& powerups) {
    std::int64_t sum = 0;
    for (const auto& entry : powerups) sum += entry.Count;
    if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since an empty one is found at every
// position and the loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

// True with 0 means the key is absent, null or really 0; false means a value is there but does not
// convert. The text "12" gives 12, while the number 3000000000 gives false.
bool RewardUtility::TryReadInt(const RewardDictionary& dict, const char* key, std::int32_t& value,
                               std::string& error) {
    value = 0;
    const Json* entry = Entry(dict, key);
    if (!entry) return true;
    if (ToInt32(*entry, value)) return true;
    value = 0;
    error = std::string("\"") + key + "\" is not a 32-bit number: " + entry->dump();
    return false;
}

// On success the value is empty when the key is absent, null or not an array, and a list, possibly
// an empty one, when it is an array. One bad entry fails the whole read, and the list is handed
// over only at the end, so callers never get part of it.
bool RewardUtility::TryReadPowerups(const RewardDictionary& dict, std::optional<std::vector<Powerups>>& value,
                                    std::string& error) {
    value.reset();
    const Json* entry = Entry(dict, POWERUPS);
    if (!entry || !entry->is_array()) return true;
    std::vector<Powerups> result;
    result.reserve(entry->size());
    for (std::size_t i = 0; i < entry->size(); ++i) {
        const Json& item = (*entry)[i];
        Powerups powerups;
        try {
            // Exceptions thrown here are caught a few lines below, which gives every kind of
            // failure the same message with the entry's position.
            if (!item.is_object()) throw JsonException("an entry is not an object");
            JsonIO::Read(item, powerups);
            // An unknown kind would be stored in the profile as a kind no screen or round knows.
            if (!JsonIO::EnumName(powerups.Type)) throw JsonException("unknown power-up kind");
        } catch (const std::exception& e) {
            error = std::string("\"Powerups\" entry ") + std::to_string(i) + " cannot be read: " + e.what();
            return false;
        }
        result.push_back(powerups);
    }
    value = std::move(result);
    return true;
}

// An empty text still counts as a frame, and a number is an error rather than being turned into
// text.
bool RewardUtility::TryReadFrame(const RewardDictionary& dict, std::optional<std::string>& value,
                                 std::string& error) {
    value.reset();
    const Json* entry = Entry(dict, FRAME);
    if (!entry) return true;
    if (!entry->is_string()) {
        error = "\"Frame\" is not a text: " + entry->dump();
        return false;
    }
    value = entry->get<std::string>();
    return true;
}

// Stricter than the power-up reader: a value of the wrong JSON type is an error here, while there
// anything but an array counts as absent.
bool RewardUtility::TryReadVIP(const RewardDictionary& dict, std::optional<VIPReward>& value, std::string& error) {
    value.reset();
    const Json* entry = Entry(dict, VIP);
    if (!entry) return true;
    try {
        if (!entry->is_object()) throw JsonException("not an object");
        VIPReward reward;
        JsonIO::Read(*entry, reward);
        value = reward;
        return true;
    } catch (const std::exception& e) {
        error = std::string("\"VIP\" cannot be read: ") + e.what();
        return false;
    }
}

std::int32_t RewardUtility::GetCoins(const RewardDictionary& dict) { return ReadIntOrZero(dict, COINS); }
std::int32_t RewardUtility::GetBingoChips(const RewardDictionary& dict) { return ReadIntOrZero(dict, BINGOS); }
std::int32_t RewardUtility::GetKeys(const RewardDictionary& dict) { return ReadIntOrZero(dict, KEYS); }
std::int32_t RewardUtility::GetExtraTime(const RewardDictionary& dict) { return ReadIntOrZero(dict, TIMES); }
std::int32_t RewardUtility::GetDaubHints(const RewardDictionary& dict) { return ReadIntOrZero(dict, DAUB_HINTS); }
std::int32_t RewardUtility::GetAutoDaubs(const RewardDictionary& dict) { return ReadIntOrZero(dict, AUTO_DAUBS); }

// An empty result covers both no entry and an unreadable one; a caller that must tell them apart
// uses TryReadPowerups.
std::optional<std::vector<Powerups>> RewardUtility::GetPowerups(const RewardDictionary& dict) {
    std::optional<std::vector<Powerups>> value;
    std::string error;
    if (!TryReadPowerups(dict, value, error)) {
        LogUnreadable(error);
        return std::nullopt;
    }
    return value;
}

std::int32_t RewardUtility::GetPowerupsCount(const RewardDictionary& dict) {
    auto powerups = GetPowerups(dict);
    return powerups ? SaturatedSum(*powerups) : 0;
}

std::optional<std::string> RewardUtility::GetFrame(const RewardDictionary& dict) {
    std::optional<std::string> value;
    std::string error;
    if (!TryReadFrame(dict, value, error)) {
        LogUnreadable(error);
        return std::nullopt;
    }
    return value;
}

std::optional<VIPReward> RewardUtility::GetVIP(const RewardDictionary& dict) {
    std::optional<VIPReward> value;
    std::string error;
    if (!TryReadVIP(dict, value, error)) {
        LogUnreadable(error);
        return std::nullopt;
    }
    return value;
}

// Only 0 passes the turn to the next kind. Coins of -5 are returned as they are, even when there
// are bingo chips.
std::int32_t RewardUtility::GetPrize(const RewardDictionary& dict) {
    if (std::int32_t coins = GetCoins(dict); coins != 0) return coins;
    if (std::int32_t bingos = GetBingoChips(dict); bingos != 0) return bingos;
    return GetPowerupsCount(dict);
}

std::string RewardUtility::GetPrizeText(const RewardDictionary& reward, const Json& context) {
    struct Kind {
        std::int32_t amount;
        const char* textKey;
        const char* suffix;
    };
    // The row order is the priority. All seven amounts are read before the loop starts, so an
    // unreadable entry is logged even when an earlier kind decides the text.
    const Kind kinds[] = {
        {GetCoins(reward), "CoinsLabelText", ""},
        {GetBingoChips(reward), "BingosLabelText", ""},
        {GetKeys(reward), "KeysLabelText", " keys"},
        {GetExtraTime(reward), "TimesLabelText", " extra times"},
        {GetPowerupsCount(reward), "PowerupsLabelText", ""},
        {GetDaubHints(reward), "DaubHintsLabelText", ""},
        {GetAutoDaubs(reward), "AutoDaubsLabelText", ""},
    };
    for (const Kind& kind : kinds) {
        if (kind.amount <= 0) continue;
        if (context.is_object()) {
            auto it = context.find(kind.textKey);
            if (it != context.end() && !it->is_null()) {
                // A label that is not text is shown as its JSON form, so the number 5 reads "5".
                // The suffix belongs to labels only: a label "3" for keys gives "3 keys", but
                // without a label the plain amount is returned.
                std::string text = it->is_string() ? it->get<std::string>() : it->dump();
                return text + kind.suffix;
            }
        }
        return FormatUtility::FormatWithThousandsSeparator(kind.amount);
    }
    return {};
}

void RewardUtility::ApplyMultiplier(RewardDictionary& reward, double multiplier) {
    if (!reward.is_object()) return;
    for (const char* key : {COINS, BINGOS}) {
        std::int32_t amount = ReadIntOrZero(reward, key);
        // Adding 0.5 before the cast rounds to the nearest whole number: 15 at 1.5 is 22.5, plus
        // 0.5 is 23. Missing, zero, negative and unreadable amounts are skipped, which keeps their
        // entries as they were and adds no new key.
        if (amount > 0) reward[key] = engine::CastToInt32(amount * multiplier + 0.5);
    }
}

// Amounts go in without thousands separators, so 1500 stays "1500". An inserted number cannot form
// a new placeholder, so the order of the three steps does not matter.
std::string RewardUtility::ReplaceReward(const std::string& text, const RewardDictionary& reward) {
    std::string result = text;
    ReplaceAll(result, "{@Coins}", std::to_string(GetCoins(reward)));
    ReplaceAll(result, "{@Bingos}", std::to_string(GetBingoChips(reward)));
    ReplaceAll(result, "{@Powerups}", std::to_string(GetPowerupsCount(reward)));
    return result;
}

// Looks at keys, not amounts: a reward whose only entry is 0 coins is not empty.
bool RewardUtility::IsEmpty(const RewardDictionary& dict) {
    return !dict.is_object() || dict.empty();
}

std::string RewardUtility::ConvertPowerupsToStatistic(const std::vector<Powerups>& powerups) {
    std::string text;
    for (std::size_t i = 0; i < powerups.size(); ++i) {
        if (i > 0) text += ", ";
        auto name = JsonIO::EnumName(powerups[i].Type);
        // A kind without a name is written as its number, so the entry still appears in the text.
        text += name ? std::string(*name) : std::to_string(static_cast<std::int32_t>(powerups[i].Type));
        text += " - " + std::to_string(powerups[i].Count);
    }
    return text;
}

std::string RewardUtility::GetPowerupsStatistic(const RewardDictionary& dict) {
    auto powerups = GetPowerups(dict);
    return powerups ? ConvertPowerupsToStatistic(*powerups) : std::string();
}
