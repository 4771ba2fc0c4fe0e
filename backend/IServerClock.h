#pragma once

#include <functional>
#include <optional>

#include "engine/runtime/DateTime.h"

// The backend's clock as the game's clock asks it. PlayFabManager is the real one; the game's clock
// only knows this, so the player's records can read the time without reaching the backend client.
class IServerClock {
public:
    virtual ~IServerClock() = default;
    virtual bool IsConnected() const = 0;
    // The backend's UTC time, or none when it could not be asked.
    virtual void GetTime(std::function<void(std::optional<engine::DateTime>)> callback) = 0;
};
