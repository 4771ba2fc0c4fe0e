#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "backend/AuthorizedState.h"
#include "player/SmartOfferState.h"

class ITagConfigProvider;
class OffersConfiguration;

// The state the game normally runs in while logged in: writes the facts of this login into the
// player, merges every change of the player into one pending update, and sends it when the game asks,
// held back while the game cannot pause and throttled to one "UpdateUserData" per interval.
class PlayerListenerState : public InitializedState, public IUpdatable {
public:
    PlayerListenerState(Player* player, PlayFabPlayerConverter* converter, std::shared_ptr<PlayFabLoginData> loginData,
                        bool canPauseGame);

    void Enter() override;
    std::string GetName() const override { return "PlayerListener"; }
    void OnExit(const ExitPlayFabManagerStateEventArgs& e) override;
    void ProcessRequest(std::shared_ptr<IRequestData> request) override;
    void Update() override;
    void Dispose() override;

    void SendChanges();
    // The game is quitting and no later frame will send what waits: the pending changes and every
    // update still queued (held by the interval between uploads or by a round) leave now, beside the
    // pipeline, after the call in flight. Waits at most `waitSeconds` of real time for the backend;
    // false when it did not answer in time.
    bool SendChangesBeforeQuit(double waitSeconds);

    // Cleans the offers database down to the given sizes and counts what is left; none without a
    // database. The offers set it up; unset: none.
    static inline std::function<std::optional<DatabaseStatistic>(std::int32_t minItemsToCleanUp,
                                                                  std::int32_t maxItemsAfterCleanUp)>
        CleanUpDatabase;
    void ProcessRequestFromQueue();
    void ExitFromUpdateTimeOut();

    const std::optional<std::map<std::string, std::string>>& PendingChanges() const { return playerChangesData; }
    bool IsHoldingUpdate() const { return waitUserUpdateTimeOut; }
    float MinimumTimeBetweenUserUpdates() const { return minimumTimeBetweenUserUpdates; }

private:
    void InitializePlayer();
    void SetFacebookData();
    void SetPrivacyConsent();
    void SetDatabaseStatistic();
    void SetTagConfig();
    void CheckPrivacyPolicyVersion();
    void Unsubscribe();
    static float Now();

    float minimumTimeBetweenUserUpdates = 3;
    float nextAllowUserUpdate = 0;
    bool waitUserUpdateTimeOut = false;
    bool playerInitialization = false;
    ITagConfigProvider* tagConfigProvider = nullptr;
    std::optional<std::map<std::string, std::string>> playerChangesData;
    std::int32_t databaseMinItemsToCleanup = 200;
    std::int32_t databaseMaxItemsAfterCleanup = 100;
    engine::Subscription entitiesChanged;
    engine::Subscription canPauseChanged;
    engine::Subscription privacyUpdated;
    engine::Subscription configChanged;
};
