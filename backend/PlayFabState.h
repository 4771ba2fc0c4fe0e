#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/runtime/DateTime.h"
#include "core/config/XPMode.h"
#include "services/playfab/PlayFabModels.h"
#include "backend/FacebookFields.h"

class Player;
class PlayFabManager;
class PlayFabPlayerConverter;

// A backend state that wants a tick every frame.
class IUpdatable {
public:
    virtual ~IUpdatable() = default;
    virtual void Update() = 0;
};

// The record of one login, handed on from the login state through the lock and the synchronisation
// into the listening state.
struct PlayFabLoginData {
    std::string EntityId;
    std::string EntityType;
    std::string PlayFabId;
    bool PlayFabIdChanged = false;
    // The session ticket; every cloud-function message carries it. Never logged.
    std::string Token;
    bool LoginWithFacebook = false;
    bool FromDialog = false;
    bool PlayerWasLoadedFromServer = false;
    std::optional<::FacebookFields> FacebookFields;
    std::optional<std::string> DisplayName;
    engine::DateTime LastActivityDateUtc;
    bool LoginWithAppleId = false;
    std::optional<std::string> CountryCode;

    // From a login answer: ticket, account, entity and display name.
    static std::shared_ptr<PlayFabLoginData> FromLoginResult(const services::LoginResult& result);
};

class IPlayFabManagerState;

struct ExitPlayFabManagerStateEventArgs {
    std::shared_ptr<IPlayFabManagerState> NextState;
};

class IPlayFabManagerState {
public:
    virtual ~IPlayFabManagerState() = default;
    virtual void Enter() = 0;
    engine::Event<IPlayFabManagerState&, const ExitPlayFabManagerStateEventArgs&> Exited;
    virtual std::string GetName() const = 0;
    virtual void Interrupt() = 0;
    virtual bool CanPauseGame() const = 0;
    virtual void SetCanPauseGame(bool value) = 0;
    // Lets go of everything the state holds (its requests, its subscriptions) without a hand-over,
    // when the facade goes away.
    virtual void Dispose() {}
};

// The base of every backend state: the player, the converter, the online and pausable flags, and the
// hand-over by building the successor and raising Exited with it.
class PlayFabState : public IPlayFabManagerState, public std::enable_shared_from_this<PlayFabState> {
public:
    static constexpr const char* WAS_LOGIN_KEY = "WasLogin";

    engine::Event<> CanPauseGameChanged;

    PlayFabState(Player* player, PlayFabPlayerConverter* converter, bool isOnline, bool canPauseGame);

    bool CanPauseGame() const override { return canPauseGame; }
    void SetCanPauseGame(bool value) override;
    void Enter() override {}
    void Interrupt() override;
    virtual void OnExit(const ExitPlayFabManagerStateEventArgs& e);

    bool IsOnline() const { return isOnline; }
    Player* GetPlayer() const { return player; }
    PlayFabPlayerConverter* Converter() const { return converter; }

    void ExitToOfflineState();
    void StartGameIfNotStarted();
    // The first scene: "BonusWheel" with free spins waiting, else the lobby of the player's track.
    static void LoadDefaultScene(Player* player);
    // The player's track as the lobby choice needs it, worked out afresh; the VIP club sets it up.
    // Unset: Classic.
    static inline std::function<XPMode()> LobbyMode;
    static void StartGameIfNotStarted(Player* player);
    void ReloadGame();
    void SaveLoginFlag();
    // The error callback of every login call: logged, then offline.
    void ProcessError(const services::PlayFabError* error);
    void Log(const std::string& message) const;
    // Runs a routine on the facade's object, which outlives every state.
    void StartRoutine(engine::Routine routine);
    static const char* GetPlayfabIdKey() { return "PlayFabIdKey"; }

protected:
    template <class T>
    std::shared_ptr<T> Self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    // Hands over to the successor through OnExit.
    void ExitTo(std::shared_ptr<IPlayFabManagerState> next);
    static PlayFabManager* Manager();

    PlayFabPlayerConverter* converter;
    bool isOnline;
    Player* player;
    bool canPauseGame;
};
