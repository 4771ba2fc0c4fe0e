#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backend/IBackendSession.h"
#include "core/ApplicationModes.h"
#include "core/Singleton.h"
#include "engine/Event.h"
#include "engine/runtime/DateTime.h"

class BingoConfig;
class Player;
namespace services {
class PlayFabClient;
}

// The game's one entry point to its backend. This first cut carries the backend's modes, the
// connection flag and event, and the server-time request; the login states, the player
// synchronisation and the request pipeline arrive with the backend client.
//
// Until the login states exist the facade reaches no logged-in state by itself: in the enabled mode it
// stays not connected (the game plays offline) unless a session state reports a login through
// SetSessionConnected. In the disabled mode it is never connected.
class PlayFabManager : public Singleton<PlayFabManager>, public IBackendSession {
public:
    static constexpr const char* PLAYFAB_ID_KEY = "PlayFabIdKey";

    // Raised when a logged-in state is reached while the facade was not connected.
    engine::Event<> Connected;

    // The popups manager and the loading overlay join these arguments with the user interface.
    void Initialize(float timeOut, Player* player, std::shared_ptr<BingoConfig> config, PlayfabMode mode);
    void SetConfig(std::shared_ptr<BingoConfig> config) { this->config = std::move(config); }
    const std::shared_ptr<BingoConfig>& Config() const { return config; }

    PlayfabMode ApplicationMode() const { return applicationMode; }
    float InitializationTimeout() const { return initializationTimeout; }
    // True while the current state is a logged-in state.
    bool IsConnected() const { return isConnected; }

    // Sends the pending player update when the listening state is current; false (nothing sent) in
    // any other state. No state listens yet, so it is always false for now.
    bool TrySendChanges() override;
    // Needs an initialised state: nothing is sent until the login states exist.
    void UpdateStatistic(const PlayerStatistic& statistic) override;
    const std::optional<std::vector<User>>& LastUsers() const override { return lastUsers; }
    // Replaced only by a non-empty list.
    void SetLastUsers(std::vector<User> users);
    bool CanPauseGame() const { return canPauseGame; }
    void SetCanPauseGame(bool value) override { canPauseGame = value; }

    // The backend id stored under "PlayFabIdKey" (empty when none); in the disabled mode an empty value
    // is replaced by the device id.
    std::string PlayFabId() const;

    // The backend's current UTC time. Logged in: the client call "GetTime", answered on the main loop
    // with the time, or with no value when the call fails. Not logged in: no value, at once.
    void GetTime(std::function<void(std::optional<engine::DateTime>)> callback);

    // The session states' hand-over: a logged-in state was reached (true) or left (false). Raises
    // Connected on every change from not connected to connected.
    void SetSessionConnected(bool connected);

    // The backend client the facade talks to; the stand-in's default instance unless set.
    void SetClient(std::shared_ptr<services::PlayFabClient> client);
    std::shared_ptr<services::PlayFabClient> Client() const;

private:
    Player* player = nullptr;
    std::shared_ptr<BingoConfig> config;
    std::shared_ptr<services::PlayFabClient> client;
    PlayfabMode applicationMode = PlayfabMode::Enabled;
    float initializationTimeout = 15;
    bool isConnected = false;
    bool canPauseGame = true;
    std::optional<std::vector<User>> lastUsers;
};
