#include "player/RoundStatistic.h"

namespace {

MiddleValue Mean(std::uint64_t count, double mean) {
    MiddleValue value;
    value.Count = count;
    value.SetValue(mean);
    return value;
}

}  // namespace

MiddleValue RoundStatistic::GetMarkedShare() const {
    std::uint64_t count = 0;
    std::uint64_t clicked = 0;
    for (const auto& card : cards)
        for (const auto& [number, info] : card.InfoByNumber) {
            if (info.CalledTime <= 0) continue;
            ++count;
            if (info.CalledAndClicked) ++clicked;
        }
    if (count == 0) return MiddleValue();
    return Mean(count, static_cast<float>(clicked) / static_cast<float>(count));
}

MiddleValue RoundStatistic::GetWrongMarkShare() const {
    std::uint64_t count = 0;
    std::uint64_t wrong = 0;
    for (const auto& card : cards)
        for (const auto& [number, info] : card.InfoByNumber) {
            if (info.UncalledMarkErrorState == UncalledMarkError::None) {
                if (info.CalledAndClicked) ++count;
            } else {
                ++count;
                ++wrong;
            }
        }
    if (count == 0) return MiddleValue();
    return Mean(count, static_cast<double>(wrong) / static_cast<double>(count));
}

MiddleValue RoundStatistic::GetMissedBingoRate() const {
    MiddleValue rate;
    for (const auto& card : cards)
        if (card.AvailableBingoTime > 0) rate.Add(card.BingoClaimed ? 0 : 1);
    return rate;
}

MiddleValue RoundStatistic::GetCombinationError() const {
    std::int64_t claimed = 0;
    for (const auto& card : cards)
        if (card.BingoClaimed) ++claimed;
    const std::int64_t count = claimed + badCallCount;
    if (count <= 0) return MiddleValue();
    return Mean(static_cast<std::uint64_t>(count),
                static_cast<float>(badCallCount) / static_cast<float>(count));
}
