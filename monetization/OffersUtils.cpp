/*
 * Holds three stateless rules for offers: reading a number off the end of an id, testing a
 * month-and-day value against windows, and applying a comparison given as text. The first turns a
 * failure into -1, the last throws it to the caller.
 */
#include "monetization/OffersUtils.h"

#include <exception>
#include <stdexcept>

#include "analytics/Analytic.h"
#include "core/Logger.h"
#include "engine/runtime/Convert.h"
#include "engine/runtime/TextLimits.h"

std::int32_t OffersUtils::GetTierNum(const std::string& usedTier) {
    try {
        // Just the text after the last underscore counts: "pack_2_15" gives "15" and so 15, while
        // an id without an underscore is parsed whole.
        std::size_t cut = usedTier.rfind('_');
        std::string last = cut == std::string::npos ? usedTier : usedTier.substr(cut + 1);
        return engine::ParseInt32(last);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("FAILURE: GetTierNum error: ") + e.what(), LoggerGroups::OFFERS_PROVIDER);
        Analytic::SendError("error_offers_get_tier_num_" + engine::Excerpt(usedTier), std::current_exception());
        return -1;
    }
}

bool OffersUtils::CheckOfferTimePeriods(const std::optional<std::vector<TimePeriod>>& timePeriods,
                                        std::int32_t timeNowMD) {
    if (!timePeriods) return true;
    // One match is enough: with a period from 1220 to 1231, 1231 matches and 101 does not.
    for (const TimePeriod& period : *timePeriods)
        if (period.start <= timeNowMD && timeNowMD <= period.end) return true;
    return false;
}

bool OffersUtils::Compare(const std::string& op, std::int32_t left, std::int32_t right) {
    if (op == ">=") return left >= right;
    if (op == "=" || op == "==") return left == right;
    if (op == "<") return left < right;
    if (op == ">") return left > right;
    if (op == "!=") return left != right;
    if (op == "<=") return left <= right;
    throw std::invalid_argument("Invalid comparison operator: " + engine::Excerpt(op));
}
