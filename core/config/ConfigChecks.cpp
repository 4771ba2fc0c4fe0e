/*
 * Judges single configuration values and decides what a bad one costs. Fail throws, while the
 * functions ending in Or report through Replaced and carry on with a fallback, or drop the entry
 * when the reward is JSON. Messages start from the caller's where text, extended by a member or
 * index for values inside a record. IsSecureAddress and IsInsideFolder only answer yes or no;
 * AddressOr and BundleOr turn a no into a logged replacement.
 */
#include "core/config/ConfigChecks.h"

#include <cctype>
#include <initializer_list>

#include "core/Logger.h"
#include "core/config/RewardUtility.h"
#include "engine/runtime/Format.h"
#include "engine/runtime/TextLimits.h"
#include "engine/storage/FileSystem.h"

namespace ConfigCheck {

void Fail(std::string_view where, const std::string& problem) {
    throw ConfigValueException("The tag configuration's \"" + std::string(where) + "\": " + problem);
}

std::string Text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return engine::Format("{0}", value);
}

// Only logs; the caller makes the replacement itself. The fallback is passed as text so that a
// caller can also report "nothing" when it removes a value.
void Replaced(std::string_view where, const std::string& problem, const std::string& fallback) {
    Logger::LogError("The tag configuration's \"" + std::string(where) + "\": " + problem + "; " + fallback +
                         " is used",
                     LoggerGroups::TAG_CONFIG);
}

// The limit comes to 5256000 minutes or 3650 days.
double MaxDuration(TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Seconds: return MAX_DURATION_SECONDS;
        case TimeUnit::Minutes: return MAX_DURATION_SECONDS / 60;
        case TimeUnit::Days: return MAX_DURATION_SECONDS / (24 * 60 * 60);
    }
    return MAX_DURATION_SECONDS;
}

std::string LongestText(TimeUnit unit) {
    const char* name = unit == TimeUnit::Days ? "days" : unit == TimeUnit::Minutes ? "minutes" : "seconds";
    return "ten years (" + Text(MaxDuration(unit)) + " " + name + ")";
}

float RateOr(std::string_view where, float value, float fallback) {
    // NaN needs its own test because both comparisons are false for it; the infinities are caught
    // by the comparisons. Exactly 0 and 1 pass.
    if (std::isnan(value) || value < 0 || value > 1) {
        Replaced(where, Text(value) + " is not a rate (0 to 1)", Text(fallback));
        return fallback;
    }
    return value;
}

void AmountsOr(std::string_view where, RewardItems& items) {
    const std::string at(where);
    // Each pair holds a pointer to the field, so writing through value changes items even though
    // the pair is a copy. Coins of -5 becomes 0 and is logged under where plus ".Coins". A new
    // amount field is checked only once it is listed here.
    for (auto [member, value] : std::initializer_list<std::pair<const char*, std::int32_t*>>{
             {"Xp", &items.Xp},
             {"Coins", &items.Coins},
             {"Bingos", &items.Bingos},
             {"Powerups", &items.Powerups},
             {"DaubHints", &items.DaubHints},
             {"AutoDaubs", &items.AutoDaubs},
             {"ExtraTime", &items.ExtraTime},
             {"Keys", &items.Keys}})
        *value = AmountOr(at + "." + member, *value, 0);
}

void AmountsOr(std::string_view where, Json& reward) {
    if (!reward.is_object()) return;
    const std::string at(where);
    using R = RewardUtility;
    for (const char* kind : {R::COINS, R::BINGOS, R::KEYS, R::TIMES, R::DAUB_HINTS, R::AUTO_DAUBS}) {
        auto it = reward.find(kind);
        // A missing kind, a value that is not a number and a zero are left as they are.
        if (it == reward.end() || !it->is_number() || it->get<double>() >= 0) continue;
        Replaced(at + "." + kind, Text(it->get<double>()) + " is negative", "nothing");
        reward.erase(it);
    }
    auto powerups = reward.find(R::POWERUPS);
    if (powerups == reward.end() || !powerups->is_array()) return;
    // Walking from the back means an erase shifts only entries already checked, and the index in
    // the log is still the entry's original one. The decrement inside the condition ends the loop
    // at 0 without the unsigned index wrapping into the body.
    for (std::size_t i = powerups->size(); i-- > 0;) {
        const Json& entry = (*powerups)[i];
        if (!entry.is_object()) continue;
        auto count = entry.find("Count");
        if (count == entry.end() || !count->is_number() || count->get<double>() >= 0) continue;
        // The log comes before the erase because count points into the entry being removed.
        Replaced(at + "." + R::POWERUPS + "[" + std::to_string(i) + "].Count", Text(count->get<double>()) + " is negative",
                 "nothing");
        powerups->erase(i);
    }
}

bool IsSecureAddress(std::string_view url) {
    if (url.empty() || url.size() > 2048) return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return false;
    const std::string scheme = lower(url.substr(0, schemeEnd));
    if (scheme != "https" && scheme != "http") return false;
    std::string_view authority = url.substr(schemeEnd + 3);
    // The authority ends at the first path, query or fragment mark, so an '@' or ':' further on
    // does not affect the host. With no such mark the whole rest is kept.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return false;
    std::string host;
    // A bracketed IPv6 host contains colons itself, so it is cut at the closing bracket; other
    // hosts are cut at the first colon, which turns "localhost:8080" into "localhost".
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = lower(authority.substr(0, close + 1));
    } else {
        host = lower(authority.substr(0, authority.find(':')));
    }
    if (host.empty()) return false;
    if (scheme == "https") return true;
    return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

// The fallback is returned without being tested, so the caller must pass an acceptable address or
// an empty one.
std::string AddressOr(std::string_view where, std::string value, std::string fallback) {
    if (value.empty() || IsSecureAddress(value)) return value;
    Replaced(where, "the address \"" + engine::Excerpt(value) + "\" is refused: only https:// (http:// to this machine)",
             fallback.empty() ? std::string("no address") : "\"" + fallback + "\"");
    return fallback;
}

bool IsInsideFolder(std::string_view path) {
    if (path.empty() || path.size() > 2048) return false;
    std::size_t start = 0;
    // The <= lets a trailing slash produce one last empty segment, which is tested too. For "a/b"
    // the segments start at 0 and 2, then start becomes 4, past the size of 3, and the loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        if (!engine::FileSystem::IsSinglePathSegment(segment)) return false;
        // Escapes and queries could spell a way out once the address reaches a server.
        if (segment.find_first_of("%?#") != std::string_view::npos) return false;
        start = end + 1;
    }
    return true;
}

std::string BundleOr(std::string_view where, std::string value, std::string fallback) {
    // Either form is enough: a relative path is accepted by the first test, a complete address by
    // the second. As in AddressOr, the fallback itself is not tested.
    if (value.empty() || IsInsideFolder(value) || IsSecureAddress(value)) return value;
    Replaced(where, "\"" + engine::Excerpt(value) + "\" is neither below the content server nor an https address",
             fallback.empty() ? std::string("nothing") : "\"" + fallback + "\"");
    return fallback;
}

}  // namespace ConfigCheck
