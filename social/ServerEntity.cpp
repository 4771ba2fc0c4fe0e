/*
 * Throttles refreshes of backend data for derived lists. UpdateFromServer either calls the derived
 * MakeRequest or reports success at once; the derived class must then pass the outcome to
 * ProcessResponse, since isUpdating blocks further requests until it does. Start must be called
 * for reconnections to be noticed.
 */
#include "social/ServerEntity.h"

#include "backend/ITimeProvider.h"
#include "backend/PlayFabManager.h"

ServerEntity::ServerEntity(PlayFabManager& playFabManager, ITimeProvider& timeProvider,
                           std::int64_t minUpdateInterval)
    : playFabManager(&playFabManager), timeProvider(&timeProvider), minUpdateInterval(minUpdateInterval) {}

ServerEntity::~ServerEntity() = default;

void ServerEntity::Start() { SubscribeOnPlayfab(); }

bool ServerEntity::IsConnected() const { return playFabManager->IsConnected(); }

void ServerEntity::UpdateFromServer() {
    // The caller hears the answer of the request already in flight.
    if (isUpdating) return;
    std::int64_t now = timeProvider->GetUtcTime();
    if (now - lastUpdateTime >= minUpdateInterval) {
        isUpdating = true;
        MakeRequest();
    } else {
        OnUpdated(true);
    }
}

void ServerEntity::SubscribeOnPlayfab() {
    connectedSubscription = playFabManager->Connected.Add([this] { PlayFabManager_Connected(); });
}

void ServerEntity::ProcessResponse(bool result) {
    isUpdating = false;
    // A failure leaves lastUpdateTime alone, so a failed attempt does not start a new waiting
    // interval.
    if (!result) {
        OnUpdated(false);
        return;
    }
    // State is stored before the events, so listeners already see the new stamp.
    wasUpdatedFromServer = true;
    lastUpdateTime = timeProvider->GetUtcTime();
    OnUpdated(true);
    OnChanged();
}

void ServerEntity::Invalidate() {
    lastUpdateTime = 0;
    wasUpdatedFromServer = false;
}

void ServerEntity::PlayFabManager_Connected() {
    lastUpdateTime = 0;
    wasUpdatedFromServer = false;
    OnConnected();
}
