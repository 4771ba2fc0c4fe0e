#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/ApplicationModes.h"
#include "core/Singleton.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/runtime/DateTime.h"

class BingoConfig;
class BingoResourcesManager;
class Game;
class GameFlow;
class GamesData;
class ITagConfigProvider;
class PlayFabManager;
class Player;
class RoomsConfig;

// Fills the room catalogue from the tag configuration and releases one more room on each track every
// configured number of days, counted in real time from the previous release and confirmed against the
// server's clock when the backend is enabled. Also names the room a level-up unlocked and clears the
// puzzle progress of rooms above the player's level.
class GameFlowManager : public Singleton<GameFlowManager> {
public:
    // How early a release may happen, and the countdown below which a check is asked for.
    static constexpr float MAX_TIME_ERROR_SECONDS = 60.0f;
    static constexpr std::int32_t DAYS_TO_SECONDS = 86400;
    // Real seconds between two server-time requests after one failed.
    static constexpr float SERVER_TIME_RETRY_SECONDS = 10.0f;

    // Once at start-up: the catalogue of the built-in game-flow document, filled from the tags.
    std::shared_ptr<GameFlow> Initialize(const BingoConfig& config, Player* playerData,
                                         BingoResourcesManager* resources, PlayFabManager* playFab,
                                         PlayfabMode playfabMode);
    // The same with the tag configuration and the catalogue given; tags must outlive the manager.
    std::shared_ptr<GameFlow> Initialize(const BingoConfig& config, Player* playerData,
                                         const ITagConfigProvider* tags, std::shared_ptr<GameFlow> gameFlow,
                                         PlayFabManager* playFab, PlayfabMode playfabMode);
    // After a new tag configuration was loaded: the room lists again, then a release check.
    void UpdateTags(const BingoConfig& config);
    // Clears the puzzle progress of classic rooms above the player's classic level.
    void ClearProgressForUnavailableGames();
    // The first released room of the active track that a level from oldLevel + 1 up to the player's
    // level opens; null when none. Any track but Classic and VIP throws std::out_of_range.
    std::shared_ptr<Game> CheckUnlockedGame(std::int32_t oldLevel);

    const std::shared_ptr<::GameFlow>& GetGameFlow() const { return gameFlow; }
    bool IsGettingServerTime() const { return gettingServerTime; }
    bool IsInitialized() const { return initialized; }

protected:
    void Update() override;

private:
    void SetGamesToGameFlow(const BingoConfig& config, ::GamesData& gamesData);
    void SetLocalCountdowns();
    void ProcessGames();
    void CheckAllGames();
    void CheckGame(engine::DateTime now, bool vip);
    void OnConnected();
    void OnTimeUpdated();
    void OnTimeError();
    // The track's last release; none when it was never set or its text does not read (logged).
    std::optional<engine::DateTime> LastRelease(bool vip) const;

    std::shared_ptr<::GameFlow> gameFlow;
    engine::Ref<Player> player;
    engine::Ref<PlayFabManager> playFabManager;
    std::shared_ptr<RoomsConfig> roomsConfig;
    bool gettingServerTime = false;
    const ITagConfigProvider* resourcesManager = nullptr;
    bool initialized = false;
    PlayfabMode usePlayfabTime = PlayfabMode::Enabled;
    // Unscaled time before which no new server-time request goes out after a failed one.
    double retryServerTimeAt = 0;
    engine::Subscription connected;
    engine::Subscription timeUpdated;
    engine::Subscription timeError;
};
