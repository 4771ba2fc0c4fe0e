#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/config/OfferData.h"

// The small rules that go with the offers history: the condition comparison, the date windows and
// the price tier of a product id.
class OffersUtils {
public:
    // The last "_"-separated piece of the id as a decimal number; -1 when it is not one (reported).
    static std::int32_t GetTierNum(const std::string& usedTier);
    // True without a list; otherwise when some period holds timeNowMD (month * 100 + day), both ends
    // included. An empty list gives false; a period does not wrap over the new year.
    static bool CheckOfferTimePeriods(const std::optional<std::vector<TimePeriod>>& timePeriods,
                                      std::int32_t timeNowMD);
    // left op right for ">=", "=", "<", ">", "!=", "==", "<=" ("=" and "==" both test equality).
    // Throws std::invalid_argument("Invalid comparison operator: " + op) for anything else.
    static bool Compare(const std::string& op, std::int32_t left, std::int32_t right);
};
