#pragma once

#include <optional>
#include <string>
#include <vector>

class PlayerStatistic;

// A player the backend fetched lately (the round's bots wear their faces).
struct User {
    // Image addresses and a country code.
    std::string Avatar;
    std::string Country;
    std::string Frame;
};

// What the game asks of its backend session about the player once logged in (or not): sending the
// pending changes, the play statistics, the players last seen, and whether the game may pause now.
// PlayFabManager is the real one; tests record what a round asks.
class IBackendSession {
public:
    virtual ~IBackendSession() = default;
    // Sends the pending player update when the session listens; false (nothing sent) otherwise.
    virtual bool TrySendChanges() = 0;
    // Sends the play statistics when the session is initialised; otherwise nothing.
    virtual void UpdateStatistic(const PlayerStatistic& statistic) = 0;
    // None until the first non-empty fetch.
    virtual const std::optional<std::vector<User>>& LastUsers() const = 0;
    virtual void SetCanPauseGame(bool value) = 0;
};
