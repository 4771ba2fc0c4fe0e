#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/config/AssetBundleObject.h"
#include "core/config/PowerUpType.h"
#include "core/config/RoomsConfig.h"
#include "core/config/SpecialPattern.h"
#include "core/config/XPMode.h"
#include "engine/Event.h"
#include "engine/Math.h"

// A scene the game can enter, with its own content bundle.
class Scene : public AssetBundleObject {
public:
    // The system scenes, found by these names.
    static constexpr const char* Lobby = "BingoLobby";
    static constexpr const char* LobbyVIP = "LobbyVIP";
    static constexpr const char* BonusWheel = "BonusWheel";
    static constexpr const char* KittyGiftShop = "KittyGiftShop";
    static constexpr const char* Ad = "Ad";

    std::string Id;
    // The engine scene name.
    std::string Name;

    Scene() = default;
    Scene(std::string id, std::string name) : Id(std::move(id)), Name(std::move(name)) {}
};
void to_json(Json& json, const Scene& scene);
void from_json(const Json& json, Scene& scene);

struct Lobby {
    std::string Name;
    std::shared_ptr<::Scene> Scene;
};

// A named bundle reference.
class PromoInfo : public AssetBundleObject {
public:
    std::string Name;
};

// One playable room.
class Game {
public:
    engine::Event<> GameUnlockedChanged;

    // The room's key (puzzle progress, daily tasks, analytics and lookups use it).
    std::string Name;
    // The display name.
    std::string Title;
    std::shared_ptr<::Scene> Scene;
    // The room's art; any may be absent.
    std::optional<AssetBundleObject> Splash;
    std::optional<AssetBundleObject> Portal;
    std::optional<AssetBundleObject> PortalQuest;
    std::optional<AssetBundleObject> Puzzle;
    std::optional<AssetBundleObject> Logo;
    // Background of the room's VIP portal as "#rrggbb"; empty for the template's colour.
    std::string PortalColor;
    std::shared_ptr<::SpecialPattern> SpecialPattern;
    // Assigned by position when the room lists are set.
    std::shared_ptr<::RoomConfig> RoomConfig;

    Game() = default;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    virtual ~Game() = default;

    // Puts the content server in front of the room's bundle addresses (each once).
    virtual void SetServer(const std::string& server);
    // The addresses of the puzzle, scene, splash and logo bundles, each once; the list is kept and
    // only grows.
    const std::vector<std::string>& GetAllAssetBundles();
    // Adds item unless it is empty or already listed.
    static void TryAddItem(std::vector<std::string>& list, const std::string& item);
    void OnGameUnlockedChanged() { GameUnlockedChanged.Invoke(); }

    // The level that unlocks the room on its track; 1 without a configuration.
    std::int32_t Level() const { return RoomConfig ? RoomConfig->LevelRequiredToUnlockRoom : 1; }
    // The portal colour; nullopt for the template's colour and for text that is not a colour (logged).
    std::optional<engine::Color> GetPortalColor() const;

protected:
    std::vector<std::string> bundles;
};

// A room of an exotic bingo variant.
class ExoticGame : public Game {
public:
    // 2 selects the lobby asset "Portal2", 4 "Portal4", anything else "Portal".
    std::uint8_t PortalSize = 0;
    std::optional<AssetBundleObject> Portal2;
    std::optional<AssetBundleObject> Portal4;
    std::optional<AssetBundleObject> LobbyPortal;
    // Sort key in the exotic-games lobby entry.
    std::int32_t Weight = 0;
    // The bots' miss rate in this game's rounds.
    float BotsErrorRate = 0;
    // The bots' power-ups: 6 of each kind unless the configuration says otherwise per kind.
    std::map<PowerUpType, std::int32_t> BotsPowerups = {
        {PowerUpType::ChestCell, 6},      {PowerUpType::DoubleMoney, 6}, {PowerUpType::DoubleXp, 6},
        {PowerUpType::InstantBingo, 6},   {PowerUpType::MoneyCell, 6},   {PowerUpType::WildCell, 6},
        {PowerUpType::DoubleWildCell, 6},
    };

    void SetServer(const std::string& server) override;
};

// The room records of the tag configuration ("games_" + bundle id, "vip_games_" + bundle id,
// "games_exotic_bingo"), read with the typed lookups:
//     provider.GetRequiredObjectByTag<GameList>("games_" + bundleId)
// A portal colour that is not a colour, a bots' power-up of an unknown kind, a bundle address that
// leaves the content server and a scene name that is not one plain name are logged and left out, a
// negative special-pattern reward is logged and read as 0; anything else of the wrong shape, a null
// room included, throws the JSON reader's error.
using GameList = std::vector<std::shared_ptr<Game>>;
using ExoticGameList = std::vector<std::shared_ptr<ExoticGame>>;

void to_json(Json& json, const std::shared_ptr<Game>& game);
void from_json(const Json& json, std::shared_ptr<Game>& game);
void to_json(Json& json, const std::shared_ptr<ExoticGame>& game);
void from_json(const Json& json, std::shared_ptr<ExoticGame>& game);

// The catalogue of everything the player can enter: classic and VIP rooms (released one by one),
// exotic games, lobbies and system scenes.
class GameFlow {
public:
    engine::Event<> Changed;

    // Seconds until the next release on each track (kept by the room release). Doubles: a float's
    // step at a period of days is as long as a frame, so frame times subtracted from it are lost.
    double RemainingSeconds = 0;
    double RemainingSecondsVIP = 0;

    // Fills the scene map: system scenes, then the rooms' scenes, then the lobbies'; the first scene
    // under a key wins.
    GameFlow(std::vector<std::shared_ptr<::Scene>> systemScenes, GameList games, std::vector<Lobby> lobbies);
    GameFlow(const GameFlow&) = delete;
    GameFlow& operator=(const GameFlow&) = delete;

    // Releases the stored number of rooms on each track (at least one classic room), gives every
    // room its configuration by position and raises Changed. An empty classic list releases nothing
    // and is logged.
    void SetGames(GameList allGames, std::int32_t gamesCount, GameList allGamesVIP,
                  std::int32_t gamesCountVIP, ExoticGameList exoticGames,
                  std::shared_ptr<const RoomsConfig> roomsConfig);
    // Stores the list; raises nothing.
    void SetExoticGames(ExoticGameList exoticGames);
    // Every exotic game plays with this configuration.
    void SetExoticRoomConfig(const std::shared_ptr<::RoomConfig>& roomConfig);
    // Releases the next room of the track, if one is waiting, and raises Changed.
    void AddGame();
    void AddGameVIP();
    void OnChanged() { Changed.Invoke(); }

    // Throws std::runtime_error "Scene with id <idOrName> was not found" for an unknown key.
    const std::shared_ptr<::Scene>& GetScene(std::string_view idOrName) const;
    bool ContainsScene(std::string_view idOrName) const;

    // The first released room of that name among Games, then GamesVIP, then ExoticGames.
    std::shared_ptr<Game> GetGameByName(std::string_view name) const;
    // The first room whose scene has that name, searched in the same order.
    std::shared_ptr<Game> GetGameByScene(std::string_view scene) const;
    static std::shared_ptr<Game> GetGameByScene(std::string_view scene, const GameList& games);

    // The released rooms a level opens (their Level equals it exactly).
    GameList GetGamesWithLevel(std::int32_t level) const;
    GameList GetGamesWithLevelVIP(std::int32_t level) const;
    // The released rooms whose Level is at most level.
    std::int32_t GetUnlockedGamesAmount(std::int32_t level) const;
    std::int32_t GetUnlockedGamesAmountVIP(std::int32_t level) const;
    // The configuration of the highest unlocked classic room; the first room's for a player below
    // every room's level; nullptr without released rooms.
    std::shared_ptr<BingoRoomConfig> GetRoomConfigByLevel(std::int32_t playerLevel) const;
    // The unlock level of the track's room at that position, released or not; 1 without one.
    std::int32_t GetGameLevelByIndex(XPMode mode, std::int32_t index) const;
    bool IsExoticGame(const std::shared_ptr<Game>& game) const;
    bool HasExoticGames() const { return !exoticGames.empty(); }

    const GameList& Games() const { return games; }
    const GameList& GamesVIP() const { return gamesVIP; }
    const GameList& AllGames() const { return allGames; }
    const GameList& AllGamesVIP() const { return allGamesVIP; }
    const ExoticGameList& ExoticGames() const { return exoticGames; }
    const std::vector<Lobby>& Lobbies() const { return lobbies; }
    const std::vector<std::shared_ptr<::Scene>>& SystemScenes() const { return systemScenes; }
    bool IsNeedToWaitGame() const { return isNeedToWaitGame; }
    bool IsNeedToWaitGameVIP() const { return isNeedToWaitGameVIP; }
    const std::shared_ptr<const RoomsConfig>& Config() const { return config; }

private:
    void AddScene(const std::shared_ptr<::Scene>& scene);

    std::map<std::string, std::shared_ptr<::Scene>, std::less<>> allScenesMap;
    GameList games;
    GameList gamesVIP;
    GameList allGames;
    GameList allGamesVIP;
    ExoticGameList exoticGames;
    std::vector<Lobby> lobbies;
    std::vector<std::shared_ptr<::Scene>> systemScenes;
    bool isNeedToWaitGame = false;
    bool isNeedToWaitGameVIP = false;
    std::shared_ptr<const RoomsConfig> config;
};
