#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/Event.h"

class ITimeProvider;
class PlayFabManager;

// Base of the lists that mirror backend state: a refresh goes out at most once per minimum
// interval, never twice at once, and every (re)connection of the backend makes the next one go out.
// Main thread only.
class ServerEntity {
public:
    // After the backend (re)connected and the refresh stamp was cleared.
    engine::Event<> Connected;
    // A refresh ended: true for success (also for one skipped inside the interval).
    engine::Event<bool> UpdatedFromServer;
    // The content changed.
    engine::Event<> Changed;

    ServerEntity(PlayFabManager& playFabManager, ITimeProvider& timeProvider, std::int64_t minUpdateInterval);
    virtual ~ServerEntity();
    ServerEntity(const ServerEntity&) = delete;
    ServerEntity& operator=(const ServerEntity&) = delete;

    bool WasUpdatedFromServer() const { return wasUpdatedFromServer; }
    void SetWasUpdatedFromServer(bool value) { wasUpdatedFromServer = value; }

    void Start();
    bool IsConnected() const;
    bool IsUpdating() const { return isUpdating; }
    std::int64_t LastUpdateTime() const { return lastUpdateTime; }

    virtual void UpdateFromServer();
    virtual void MakeRequest() = 0;
    virtual void SubscribeOnPlayfab();

    void ProcessResponse(bool result);
    // The next UpdateFromServer sends a request; nothing is raised.
    void Invalidate();
    void PlayFabManager_Connected();

protected:
    void OnConnected() { Connected.Invoke(); }
    void OnUpdated(bool result) { UpdatedFromServer.Invoke(result); }
    void OnChanged() { Changed.Invoke(); }

    // Backend answers capture this and do nothing once the entity is gone.
    std::weak_ptr<int> Alive() const { return lifetime; }

    PlayFabManager* playFabManager;
    ITimeProvider* timeProvider;
    std::int64_t minUpdateInterval;
    bool isUpdating = false;
    std::int64_t lastUpdateTime = 0;
    engine::Subscription connectedSubscription;

private:
    bool wasUpdatedFromServer = false;
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);
};
