/*
 * Opens further classic and VIP rooms to the player as time passes, and keeps the room catalogue
 * in step with the counts in the player's data. Initialize fills the catalogue from the tags and
 * estimates both countdowns with the device clock. Update runs them down, and near zero
 * ProcessGames has the time confirmed, by a server request unless PlayFab is disabled.
 * CheckAllGames and CheckGame then either open a room or correct the countdown. The two tracks
 * share the code through a vip flag but keep their own release times, periods and countdowns.
 */
#include "core/config/GameFlowManager.h"

#include "core/config/ConfigChecks.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/DeviceClock.h"
#include "backend/PlayFabManager.h"
#include "backend/TimeManager.h"
#include "core/config/BingoConfig.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/Configuration.h"
#include "core/GameContext.h"
#include "core/config/GameFlow.h"
#include "core/config/ITagConfigProvider.h"
#include "core/Logger.h"
#include "core/config/RoomsConfig.h"
#include "engine/Time.h"
#include "player/Player.h"

namespace {

// A required room list; a missing one is logged and read as empty, so the game still starts.
template <class List>
List RequiredList(const ITagConfigProvider& tags, const std::string& tag) {
    // Only a missing tag is forgiven; another exception from the read goes on to the caller.
    try {
        return tags.GetRequiredObjectByTag<List>(tag);
    } catch (const TagNotFoundException& e) {
        Logger::LogError(e.what(), LoggerGroups::TAG_CONFIG);
        return {};
    }
}

}  // namespace

// The resources manager serves twice here, as the source of the tags and as the loader of the
// catalogue, whose absence throws.
std::shared_ptr<GameFlow> GameFlowManager::Initialize(const BingoConfig& config, Player* playerData,
                                                      BingoResourcesManager* resources,
                                                      PlayFabManager* playFab, PlayfabMode playfabMode) {
    if (!resources) throw std::invalid_argument("GameFlowManager needs the resources manager");
    return Initialize(config, playerData, resources, resources->LoadGlobalGameFlow(), playFab, playfabMode);
}

// The fields are filled before SetGamesToGameFlow and SetLocalCountdowns, which read the tags, the
// player, the rooms configuration and the catalogue from them.
std::shared_ptr<GameFlow> GameFlowManager::Initialize(const BingoConfig& config, Player* playerData,
                                                      const ITagConfigProvider* tags,
                                                      std::shared_ptr<::GameFlow> catalogue,
                                                      PlayFabManager* playFab, PlayfabMode playfabMode) {
    if (!playerData || !tags || !catalogue)
        throw std::invalid_argument("GameFlowManager needs the player, the tags and the catalogue");
    usePlayfabTime = playfabMode;
    roomsConfig = config.RoomsConfig();
    player = playerData;
    resourcesManager = tags;

    gameFlow = std::move(catalogue);
    GameContext::SetGameFlow(gameFlow);
    SetGamesToGameFlow(config, playerData->GamesData());
    SetLocalCountdowns();

    if (usePlayfabTime == PlayfabMode::Disabled) {
        CheckAllGames();
    } else {
        playFabManager = playFab;
        if (playFab) {
            // A connection made before this point is handled directly, as the subscription below
            // only hears of later ones.
            if (playFab->IsConnected()) OnConnected();
            connected = playFab->Connected.Add([this] { OnConnected(); });
        }
    }
    // Set last, so Update leaves the countdowns alone until they hold real values.
    initialized = true;
    return gameFlow;
}

// Rebuilds the catalogue from the current tags, at start and on every tag update. The classic and
// exotic lists are required and logged when missing, whereas a missing VIP list is normal and
// stays empty. The full lists go to the catalogue together with the player's counts, the same
// counts OnConnected later compares with the catalogue's current lists.
void GameFlowManager::SetGamesToGameFlow(const BingoConfig& config, ::GamesData& gamesData) {
    const ITagConfigProvider& tags = *resourcesManager;
    const std::string& bundleId = Configuration::Instance().bundleIdentifier;
    std::string server;
    tags.TryGetObjectByTag("games_server", server);
    server = ConfigCheck::AddressOr("games_server", std::move(server), "");

    GameList classic = RequiredList<GameList>(tags, "games_" + bundleId);
    for (auto& game : classic)
        if (game) game->SetServer(server);
    GameList vip;
    if (tags.TryGetObjectByTag("vip_games_" + bundleId, vip))
        for (auto& game : vip)
            if (game) game->SetServer(server);
    ExoticGameList exotic = RequiredList<ExoticGameList>(tags, "games_exotic_bingo");
    for (auto& game : exotic)
        if (game) game->SetServer(server);

    gameFlow->SetGames(std::move(classic), gamesData.GamesCount(), std::move(vip), gamesData.GamesCountVIP(),
                       std::move(exotic), config.RoomsConfig());
    // Every exotic game plays with the configuration of the player's highest unlocked classic room.
    if (Player* owner = player.Get())
        gameFlow->SetExoticRoomConfig(gameFlow->GetRoomConfigByLevel(owner->Experience().Level()));
}

// Gives no value without a player, for an empty time and for a time that does not parse. Callers
// therefore treat an unreadable time like a track never released, and CheckAllGames writes a fresh
// one over it.
std::optional<engine::DateTime> GameFlowManager::LastRelease(bool vip) const {
    Player* owner = player.Get();
    if (!owner) return std::nullopt;
    ::GamesData& gamesData = owner->GamesData();
    const std::string text = vip ? gamesData.LastGameUtcTimeVIP() : gamesData.LastGameUtcTime();
    if (text.empty()) return std::nullopt;
    try {
        return vip ? gamesData.GetLastGameUtcDateTimeVIP() : gamesData.GetLastGameUtcDateTime();
    } catch (const std::exception& e) {
        Logger::LogError("The last room release time \"" + text + "\" does not read: " + e.what(),
                         LoggerGroups::PLAYER);
        return std::nullopt;
    }
}

// Only an estimate from the device clock, corrected by CheckGame once the time is confirmed. With
// a period of 2 days, 172800 seconds, and a release 12 hours ago, 172800 - 43200 = 129600 seconds
// remain. An overdue track gets a negative value, which makes Update ask for a check on its next
// run if the track still waits for a room.
void GameFlowManager::SetLocalCountdowns() {
    const double period = roomsConfig ? double{roomsConfig->NewGameTimeDays} * DAYS_TO_SECONDS : 0;
    const double periodVIP = roomsConfig ? double{roomsConfig->NewGameTimeDaysVIP} * DAYS_TO_SECONDS : 0;
    const engine::DateTime now = DeviceClock::UtcNow();
    // Each track counts from its own last release; a track never released waits a full period.
    auto last = LastRelease(false);
    gameFlow->RemainingSeconds = last ? period - (now - *last).TotalSeconds() : period;
    auto lastVIP = LastRelease(true);
    gameFlow->RemainingSecondsVIP =
        lastVIP ? periodVIP - (now - *lastVIP).TotalSeconds() : periodVIP;
}

// Uses unscaled time, so a paused or slowed game does not hold the countdown. Below the tolerance
// ProcessGames is called on every frame until a check raises the countdown again, so ProcessGames
// has to limit its own requests.
void GameFlowManager::Update() {
    if (!initialized || !gameFlow) return;
    const double dt = engine::Time::unscaledDeltaTime();
    if (gameFlow->IsNeedToWaitGame()) {
        gameFlow->RemainingSeconds -= dt;
        if (gameFlow->RemainingSeconds < MAX_TIME_ERROR_SECONDS) ProcessGames();
    }
    if (gameFlow->IsNeedToWaitGameVIP()) {
        gameFlow->RemainingSecondsVIP -= dt;
        if (gameFlow->RemainingSecondsVIP < MAX_TIME_ERROR_SECONDS) ProcessGames();
    }
}

// With PlayFab disabled the tracks are checked at once. Otherwise a request goes out only when
// none is running, PlayFab is connected and the retry delay has passed; the check itself follows
// in OnTimeUpdated.
void GameFlowManager::ProcessGames() {
    if (usePlayfabTime == PlayfabMode::Disabled) {
        CheckAllGames();
        return;
    }
    PlayFabManager* playFab = playFabManager.Get();
    if (gettingServerTime || !playFab || !playFab->IsConnected()) return;
    if (engine::Time::unscaledTime() < retryServerTimeAt) return;
    TimeManager* timeManager = TimeManager::Instance();
    if (!timeManager) {
        Logger::LogError("No time manager to confirm the room release with", LoggerGroups::UNGROUPED);
        retryServerTimeAt = engine::Time::unscaledTime() + SERVER_TIME_RETRY_SECONDS;
        return;
    }
    // Set before the request: if an answer arrived while UpdateTime was still running, setting the
    // flag afterwards would leave it on and block later requests.
    gettingServerTime = true;
    // Subscribed once; every later time update, whoever asked for it, checks the tracks again.
    if (!timeUpdated) timeUpdated = TimeManager::Updated().Add([this] { OnTimeUpdated(); });
    // A failed request ends the wait too, so the next check can ask again.
    if (!timeError) timeError = TimeManager::Error().Add([this] { OnTimeError(); });
    timeManager->UpdateTime();
}

void GameFlowManager::OnTimeUpdated() {
    gettingServerTime = false;
    CheckAllGames();
}

// The error event is shared, so a failure that arrives while nothing is awaited here is ignored.
// The delay keeps Update from sending a new request on the next frame.
void GameFlowManager::OnTimeError() {
    if (!gettingServerTime) return;
    gettingServerTime = false;
    retryServerTimeAt = engine::Time::unscaledTime() + SERVER_TIME_RETRY_SECONDS;
}

void GameFlowManager::CheckAllGames() {
    Player* owner = player.Get();
    if (!owner || !gameFlow) return;
    const engine::DateTime now = TimeManager::UtcTime();
    // Both answers are taken before anything is written, so a track stamped below is not also
    // checked in this pass.
    const bool classicKnown = LastRelease(false).has_value();
    const bool vipKnown = LastRelease(true).has_value();
    // A track without a release time starts its first period now; the other track keeps its own.
    if (!classicKnown) owner->GamesData().SetLastGameUtcDateTime(now);
    if (!vipKnown) owner->GamesData().SetLastGameUtcDateTimeVIP(now);
    if (classicKnown) CheckGame(now, false);
    if (vipKnown) CheckGame(now, true);
}

// Opens at most one room per call, however many periods have passed. The catalogue and the
// player's data are raised together; if only one were, the comparison in OnConnected would find
// them different and rebuild the lists.
void GameFlowManager::CheckGame(engine::DateTime now, bool vip) {
    if (!(vip ? gameFlow->IsNeedToWaitGameVIP() : gameFlow->IsNeedToWaitGame())) return;
    auto last = LastRelease(vip);
    if (!last) return;
    const double days =
        roomsConfig ? (vip ? roomsConfig->NewGameTimeDaysVIP : roomsConfig->NewGameTimeDays) : 0;
    const double period = days * DAYS_TO_SECONDS;
    const double elapsed = (now - *last).TotalSeconds();
    double& remaining = vip ? gameFlow->RemainingSecondsVIP : gameFlow->RemainingSeconds;
    // The tolerance lets a release through slightly early. With a period of 172800 seconds and
    // 172000 elapsed, the room opens only if the tolerance is above 800; otherwise 800 seconds
    // become the new countdown.
    if (period - MAX_TIME_ERROR_SECONDS < elapsed) {
        remaining = period;
        ::GamesData& gamesData = player->GamesData();
        if (vip) {
            gamesData.AddGamesVIPCount(1, now);
            gameFlow->AddGameVIP();
        } else {
            gamesData.AddGamesCount(1, now);
            gameFlow->AddGame();
        }
    } else {
        remaining = period - elapsed;
    }
}

void GameFlowManager::OnConnected() {
    Player* owner = player.Get();
    if (!owner || !gameFlow) return;
    // One track without a readable release time is enough to have the games data worked out again
    // from the experience, which can change the counts compared below.
    if (!LastRelease(false) || !LastRelease(true)) owner->CalculateGamesDataFromExperience();
    ::GamesData& gamesData = owner->GamesData();
    const bool same = gamesData.GamesCount() == static_cast<std::int32_t>(gameFlow->Games().size()) &&
                      gamesData.GamesCountVIP() == static_cast<std::int32_t>(gameFlow->GamesVIP().size());
    // Hands the catalogue its own full lists back with the new counts, so the tags need not be
    // read again.
    if (!same)
        gameFlow->SetGames(gameFlow->AllGames(), gamesData.GamesCount(), gameFlow->AllGamesVIP(),
                           gamesData.GamesCountVIP(), gameFlow->ExoticGames(), roomsConfig);
    ProcessGames();
}

// Does nothing before Initialize. The rooms configuration is replaced first because the catalogue
// is rebuilt with it. The countdowns are not recalculated here; a changed period reaches them when
// CheckGame next runs.
void GameFlowManager::UpdateTags(const BingoConfig& config) {
    Player* owner = player.Get();
    if (!owner || !gameFlow || !resourcesManager) return;
    roomsConfig = config.RoomsConfig();
    SetGamesToGameFlow(config, owner->GamesData());
    ProcessGames();
}

// Looks through the levels gained since oldLevel, lowest first, and returns the first room found,
// or null if there is none. Going from level 4 to 7 checks 5, 6 and 7; with rooms at 6 and 7, the
// one at 6 is returned. The track follows the player's experience mode, and a mode other than
// classic or VIP throws.
std::shared_ptr<Game> GameFlowManager::CheckUnlockedGame(std::int32_t oldLevel) {
    Player* owner = player.Get();
    if (!owner || !gameFlow) return nullptr;
    const XPMode mode = owner->ExperienceMode;
    if (mode != XPMode::Classic && mode != XPMode::VIP)
        throw std::out_of_range(
            "Specified argument was out of the range of valid values. (Parameter 'ExperienceMode')");
    const std::int32_t level = owner->Level();
    // Counted in 64 bits, so neither oldLevel + 1 nor the last step overflows at the largest
    // 32-bit level.
    for (std::int64_t l = std::int64_t{oldLevel} + 1; l <= level; ++l) {
        const auto at = static_cast<std::int32_t>(l);
        GameList games =
            mode == XPMode::Classic ? gameFlow->GetGamesWithLevel(at) : gameFlow->GetGamesWithLevelVIP(at);
        if (!games.empty()) return games.front();
    }
    return nullptr;
}

// Covers the classic list only. A room counts as unavailable when its level is above the player's,
// and it is named only if it has puzzles to clear; the names go to the player in one call.
void GameFlowManager::ClearProgressForUnavailableGames() {
    Player* owner = player.Get();
    if (!owner || !gameFlow) return;
    const std::int32_t level = owner->Experience().Level();
    std::vector<std::string> names;
    for (const auto& game : gameFlow->AllGames())
        if (game && game->Level() > level && owner->GetPuzzlesCount(game->Name) > 0)
            names.push_back(game->Name);
    if (!names.empty()) owner->ClearProgressForGames(names);
}
