#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "backend/AuthorizedState.h"
#include "backend/DeviceIdentity.h"
#include "engine/Object.h"

class ComparePlayersPopupController;
class IPlayerData;

// Locks the account to this device ("LockIfFree", or "LockAccount" taking the lock over with the
// token of a refused call), then hands the lock answer's data to the synchronisation.
class LockAccountState : public AuthorizedState {
public:
    LockAccountState(Player* player, PlayFabPlayerConverter* converter, std::shared_ptr<PlayFabLoginData> loginData,
                     std::string conflictToken, bool canPauseGame)
        : AuthorizedState(player, converter, std::move(loginData), canPauseGame), conflictToken(std::move(conflictToken)) {}
    void Enter() override;
    std::string GetName() const override { return "LockAccount"; }

private:
    std::string conflictToken;
    Device device;
};

// Reconciles the local player with the server's: keeps and pushes the local one, takes the server's,
// or lets the player choose, by the data versions and the device that wrote the server data last.
class SynchronizePlayerState : public AuthorizedState {
public:
    enum class ComparePlayerResult { FirstBetter = 0, SecondBetter = 1, Equal = 2, CanNotCompare = 3 };

    SynchronizePlayerState(Player* player, PlayFabPlayerConverter* converter,
                           std::map<std::string, std::string> serverSmallData,
                           std::shared_ptr<PlayFabLoginData> loginData, bool canPauseGame)
        : AuthorizedState(player, converter, std::move(loginData), canPauseGame),
          serverSmallData(std::move(serverSmallData)) {}
    void Enter() override;
    void Interrupt() override;
    void OnExit(const ExitPlayFabManagerStateEventArgs& e) override;
    void Dispose() override;
    std::string GetName() const override { return "Synchronize"; }

    static ComparePlayerResult ComparePlayers(IPlayerData& first, IPlayerData& second);
    // Every compared value of first at least second's.
    static bool IsBetterOrEqual(IPlayerData& first, IPlayerData& second);
    // Both carry Facebook data of one Facebook account (compared by its id).
    static bool IsSameFacebookUser(const PlayFabLoginData& loginData, const IPlayerData& player);

private:
    void ProcessData();
    void LoadFromServer();
    void CompareWithServer();
    void TakeServerPlayer(std::shared_ptr<IPlayerData> serverPlayer);
    void PushLocalPlayer();
    void PushDevice();
    void Finish();
    // The state is over (handed over, interrupted or dropped): no later answer of the compare popup
    // it opened acts, and the popup closes unless the game is going away.
    void End(bool closePopup = true);

    std::map<std::string, std::string> serverSmallData;
    std::optional<Device> lastDeviceFromServer;
    Device localDevice;
    engine::Subscription waitingForPause;
    engine::Ref<ComparePlayersPopupController> comparePopup;
    int compareHiddenToken = 0;
    bool ended = false;
};
