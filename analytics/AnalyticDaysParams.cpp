// The day counters read the player and the backend's login, above the milestones that the player
// itself sends.
#include "analytics/AnalyticEventsHelper.h"
#include "backend/PlayFabManager.h"
#include "backend/PlayFabState.h"
#include "backend/TimeManager.h"
#include "player/Player.h"

namespace {
// Overwrites the first entry of that name in place and appends only when there is none. The
// parameters are a plain sequence that would accept duplicates, so this keeps a repeated
// AddDaysParams from adding its names twice.
void Set(AnalyticParameters& parameters, const std::string& name, std::int64_t value) {
    for (auto& entry : parameters)
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    parameters.emplace_back(name, value);
}
}  // namespace

void AnalyticEventsHelper::AddDaysParams(AnalyticParameters& parameters, Player* player,
                                         std::int32_t daysFromActivityDb, PlayFabManager* playFabManager) {
    // A missing player, or one whose data is not loaded, counts as unknown.
    Set(parameters, "days", player && player->HasData() ? player->Statistic().GetDays() : -1);
    Set(parameters, "days_from_activity_db", daysFromActivityDb);
    // Stays -1 unless the manager exists, is connected and holds login data.
    std::int32_t daysFromActivity = -1;
    if (playFabManager && playFabManager->IsConnected())
        if (const PlayFabLoginData* login = playFabManager->GetLoginData())
            daysFromActivity = (TimeManager::UtcTime() - login->LastActivityDateUtc).Days();
    Set(parameters, "days_from_activity", daysFromActivity);
}
