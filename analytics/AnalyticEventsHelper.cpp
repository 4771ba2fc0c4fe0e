/*
 * Turns plain counters (launches, finished rounds, active days) into named events and passes them
 * to the Analytic facade. Launch events go out on every call, while round and day milestones go
 * through SendUniqueEvent, which remembers what was sent, so callers may repeat them freely.
 */
#include "analytics/AnalyticEventsHelper.h"

#include <stdexcept>

#include "analytics/Analytic.h"

std::string AnalyticItem::GetGameModeValue(ApplicationMode mode) {
    switch (mode) {
        case ApplicationMode::Light:
            return "light";
        case ApplicationMode::Full:
            return "full";
        default:
            // Includes WithoutConsent, so check the mode before asking for its name.
            throw std::out_of_range("mode");
    }
}

std::string AnalyticEventsHelper::GetLaunchNumberEvent(std::int32_t launchNumber) {
    switch (launchNumber) {
        case 1:
            return "app_open";
        case 2:
            return "2_times_play";
        case 3:
            return "3_times_play";
        case 4:
            return "4_times_play";
        default:
            break;
    }
    if (launchNumber >= 10 && launchNumber <= 19) return "total_time_10_plus";
    if (launchNumber >= 20 && launchNumber <= 29) return "total_time_20_plus";
    // 5 to 9 share the event of 30 and above.
    return "total_time_30_plus";
}

void AnalyticEventsHelper::SendLaunchNumberAnalytic(std::int32_t launchNumber) {
    Analytic::SendEvent(GetLaunchNumberEvent(launchNumber));
}

void AnalyticEventsHelper::SendRoundsOverAnalytic(std::int32_t roundsOver) {
    // Compares for equality, so a count that jumps from 9 to 11 does not send the 10 milestone.
    if (roundsOver == 1 || roundsOver == 10 || roundsOver == 30)
        Analytic::SendUniqueEvent("rounds_played_" + std::to_string(roundsOver));
}

void AnalyticEventsHelper::SendActiveOnDayAnalytic(std::int32_t day) {
    if (day <= 0) return;
    // The per-day event stops after day 7, while the thresholds below add up. Day 8 offers
    // "active_more_than_1_day" and "active_more_than_7_days" but no event of its own.
    if (day <= 7) Analytic::SendUniqueEvent("one_round_played_on_day_" + std::to_string(day));
    Analytic::SendUniqueEvent("active_more_than_1_day");
    if (day >= 7) Analytic::SendUniqueEvent("active_more_than_7_days");
    if (day >= 30) Analytic::SendUniqueEvent("active_more_than_30_days");
}
