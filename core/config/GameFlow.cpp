/*
 * Converts rooms to and from JSON and manages the catalogue from which they are released. Reading
 * fills a new room, checks its addresses, scene name, colour and amounts, and only then hands it
 * to the caller. SetGames stores the full classic and VIP tracks and releases the first rooms of
 * each; AddGame and AddGameVIP then extend the released part by one room in track order. Lookups
 * by name, scene and level search the released rooms, and the first two also search the exotic
 * ones.
 */
#include "core/config/GameFlow.h"

#include "core/config/ConfigChecks.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "core/HexConverter.h"
#include "core/Logger.h"
#include "engine/runtime/TextLimits.h"

// ---- Rooms ---------------------------------------------------------------------------------------

void Game::SetServer(const std::string& server) {
    // The entries point to optionals: *bundle asks whether the room has that bundle, and absent
    // ones are skipped.
    for (auto* bundle : {&Splash, &Puzzle, &Logo}) {
        if (*bundle) (*bundle)->SetServer(server);
    }
    if (Scene) Scene->SetServer(server);
    for (auto* bundle : {&Portal, &PortalQuest}) {
        if (*bundle) (*bundle)->SetServer(server);
    }
}

void ExoticGame::SetServer(const std::string& server) {
    // Covers the bundles that exotic rooms share with plain ones; the loop below adds the three
    // they have on top.
    Game::SetServer(server);
    for (auto* bundle : {&Portal2, &Portal4, &LobbyPortal}) {
        if (*bundle) (*bundle)->SetServer(server);
    }
}

// Keeps the list in order of first insertion, without empty texts or duplicates: "a", "b", "a"
// leaves "a", "b".
void Game::TryAddItem(std::vector<std::string>& list, const std::string& item) {
    if (item.empty() || std::find(list.begin(), list.end(), item) != list.end()) return;
    list.push_back(item);
}

// Collects into a member and returns a reference to it, valid while the room lives. Calling it
// again with unchanged addresses adds nothing, because TryAddItem drops what is already there.
// Portal bundles are not collected.
const std::vector<std::string>& Game::GetAllAssetBundles() {
    if (Puzzle) TryAddItem(bundles, Puzzle->Url);
    if (Scene) TryAddItem(bundles, Scene->Url);
    if (Splash) TryAddItem(bundles, Splash->Url);
    if (Logo) TryAddItem(bundles, Logo->Url);
    return bundles;
}

// Both an empty and an unreadable colour give nullopt, but only the unreadable one is logged.
// ReadGame also calls this to test a colour while loading.
std::optional<engine::Color> Game::GetPortalColor() const {
    if (PortalColor.empty()) return std::nullopt;
    try {
        return HexConverter::HexToColor(PortalColor);
    } catch (const std::invalid_argument& e) {
        Logger::LogError("Room " + Name + " has an invalid portal colour: " + e.what(),
                         LoggerGroups::UNGROUPED);
        return std::nullopt;
    }
}

// ---- Room records --------------------------------------------------------------------------------

void to_json(Json& json, const Scene& scene) {
    json = Json::object();
    JsonIO::WriteMember(json, "Id", scene.Id);
    JsonIO::WriteMember(json, "Name", scene.Name);
    JsonIO::WriteMember(json, "Url", scene.Url);
    JsonIO::WriteMember(json, "Crc", scene.Crc);
}

void from_json(const Json& json, Scene& scene) {
    if (!JsonIO::BeginRecord(json, "Scene")) return;
    JsonIO::ReadMember(json, "Id", scene.Id);
    JsonIO::ReadMember(json, "Name", scene.Name);
    JsonIO::ReadMember(json, "Url", scene.Url);
    JsonIO::ReadMember(json, "Crc", scene.Crc);
}

namespace {

// A null pointer writes no member, which ReadShared takes as absent, so null survives a round trip
// into a new room.
template <class T>
void WriteShared(Json& json, std::string_view name, const std::shared_ptr<T>& value) {
    if (value) JsonIO::WriteMember(json, name, *value);
}

// A member holding a record kept by reference; null or absent leaves it as it is.
template <class T>
void ReadShared(const Json& json, std::string_view name, std::shared_ptr<T>& value) {
    const Json* member = JsonIO::FindMember(json, name);
    if (member == nullptr || member->is_null()) return;
    // Read into a new object and stored last: a throw leaves value as it was, and other holders of
    // the old object see no change.
    auto item = std::make_shared<T>();
    JsonIO::ReadMember(json, name, *item);
    value = std::move(item);
}

void WriteGame(Json& json, const Game& game) {
    json = Json::object();
    JsonIO::WriteMember(json, "Name", game.Name);
    JsonIO::WriteMember(json, "Title", game.Title);
    WriteShared(json, "Scene", game.Scene);
    JsonIO::WriteMember(json, "Splash", game.Splash);
    JsonIO::WriteMember(json, "Portal", game.Portal);
    JsonIO::WriteMember(json, "PortalQuest", game.PortalQuest);
    JsonIO::WriteMember(json, "Puzzle", game.Puzzle);
    JsonIO::WriteMember(json, "Logo", game.Logo);
    JsonIO::WriteMember(json, "PortalColor", game.PortalColor);
    WriteShared(json, "SpecialPattern", game.SpecialPattern);
}

// A bundle's address lies below the content server (or is a complete https one): one that leaves it
// (a "..", an absolute path, another scheme such as file://) is logged and the room goes without that
// bundle.
void CheckBundle(const Game& game, const char* member, std::optional<AssetBundleObject>& bundle) {
    if (!bundle) return;
    const std::string at = "room " + game.Name + "." + member + ".Url";
    // An empty result for a Url that had text means it was refused, and the whole bundle goes. A
    // bundle that came without a Url is kept.
    if (ConfigCheck::BundleOr(at, bundle->Url, "").empty() && !bundle->Url.empty()) bundle.reset();
}

// Unlike a bundle, a scene stays in the room when its address or name is refused; only the text is
// replaced. The room is const here, but that does not extend to the scene behind its shared
// pointer.
void CheckScene(const Game& game) {
    if (!game.Scene) return;
    const std::string at = "room " + game.Name + ".Scene.";
    game.Scene->Url = ConfigCheck::BundleOr(at + "Url", std::move(game.Scene->Url), "");
    // The engine's scene name is one plain name.
    if (!game.Scene->Name.empty() && (!ConfigCheck::IsInsideFolder(game.Scene->Name) ||
                                      game.Scene->Name.find('/') != std::string::npos)) {
        // A name such as "hall/main" is refused for its slash alone. The message quotes the name,
        // so it is built before the name is cleared.
        ConfigCheck::Replaced(at + "Name", "\"" + engine::Excerpt(game.Scene->Name) + "\" is not a scene name", "no scene");
        game.Scene->Name.clear();
    }
}

// Reads the members common to both kinds of room. Name comes first because the colour test and the
// checks further down put it into their messages.
void ReadGame(const Json& json, Game& game) {
    JsonIO::ReadMember(json, "Name", game.Name);
    JsonIO::ReadMember(json, "Title", game.Title);
    ReadShared(json, "Scene", game.Scene);
    JsonIO::ReadMember(json, "Splash", game.Splash);
    JsonIO::ReadMember(json, "Portal", game.Portal);
    JsonIO::ReadMember(json, "PortalQuest", game.PortalQuest);
    JsonIO::ReadMember(json, "Puzzle", game.Puzzle);
    JsonIO::ReadMember(json, "Logo", game.Logo);
    JsonIO::ReadMember(json, "PortalColor", game.PortalColor);
    // A colour that would fail every portal later falls back to the template's colour now.
    if (!game.PortalColor.empty() && !game.GetPortalColor()) game.PortalColor.clear();
    ReadShared(json, "SpecialPattern", game.SpecialPattern);
    CheckScene(game);
    CheckBundle(game, "Splash", game.Splash);
    CheckBundle(game, "Portal", game.Portal);
    CheckBundle(game, "PortalQuest", game.PortalQuest);
    CheckBundle(game, "Puzzle", game.Puzzle);
    CheckBundle(game, "Logo", game.Logo);
    if (game.SpecialPattern) ConfigCheck::AmountsOr("room " + game.Name + ".SpecialPattern.Reward", game.SpecialPattern->Reward);
}

// Entries replace the defaults per kind; an unknown kind is logged and skipped.
void ReadBotsPowerups(const Json& json, ExoticGame& game) {
    const Json* member = JsonIO::FindMember(json, "BotsPowerups");
    // Without the member the room keeps the power-ups it was created with.
    if (member == nullptr || member->is_null()) return;
    if (!member->is_object()) {
        try {
            JsonIO::ThrowConversion(*member, "object");
        } catch (const JsonException& e) {
            throw e.InMember("BotsPowerups");
        }
    }
    for (const auto& [kind, count] : member->items()) {
        // The count is read before the kind is looked up, so a malformed count fails the room even
        // under an unknown kind. The test for a negative count comes after the lookup, so an
        // unknown kind is skipped whatever its number.
        std::int32_t value = 0;
        try {
            JsonIO::Read(count, value);
        } catch (const JsonException& e) {
            throw e.InMember(kind).InMember("BotsPowerups");
        }
        PowerUpType type{};
        try {
            type = JsonIO::KeyText<PowerUpType>::Read(kind);
        } catch (const std::exception&) {
            Logger::LogError("Room " + game.Name + " gives its bots an unknown power-up " + kind,
                             LoggerGroups::UNGROUPED);
            continue;
        }
        // Catches a key that was read without a throw but gives a value no enumerator names; it is
        // skipped like one that throws.
        if (!JsonIO::EnumName(type)) {
            Logger::LogError("Room " + game.Name + " gives its bots an unknown power-up " + kind,
                             LoggerGroups::UNGROUPED);
            continue;
        }
        if (value < 0)
            throw JsonException("The bots' power-up count " + std::to_string(value) + " is negative.",
                                std::string(kind) + ".BotsPowerups");
        // Zero passes the check and is stored, so a record can switch off a default; kinds it does
        // not list keep theirs.
        game.BotsPowerups[type] = value;
    }
}

}  // namespace

void to_json(Json& json, const std::shared_ptr<Game>& game) {
    if (!game) {
        json = nullptr;
        return;
    }
    // Chooses by the object's real type, so an exotic room held through a Game pointer still
    // writes its extra members.
    if (auto exotic = std::dynamic_pointer_cast<ExoticGame>(game)) return to_json(json, exotic);
    WriteGame(json, *game);
}

// A null room would be released as a hole in the catalogue: it is a shape error like any other.
void from_json(const Json& json, std::shared_ptr<Game>& game) {
    if (!JsonIO::BeginRecord(json, "Game")) throw JsonException("A room of the catalogue is null.");
    // Built aside and assigned last, so the caller's pointer keeps its old room when a member
    // fails to read.
    auto read = std::make_shared<Game>();
    ReadGame(json, *read);
    game = std::move(read);
}

void to_json(Json& json, const std::shared_ptr<ExoticGame>& game) {
    if (!game) {
        json = nullptr;
        return;
    }
    // Must come first: it resets json to an empty object and would discard members written before
    // it.
    WriteGame(json, *game);
    JsonIO::WriteMember(json, "PortalSize", game->PortalSize);
    JsonIO::WriteMember(json, "Portal2", game->Portal2);
    JsonIO::WriteMember(json, "Portal4", game->Portal4);
    JsonIO::WriteMember(json, "LobbyPortal", game->LobbyPortal);
    JsonIO::WriteMember(json, "Weight", game->Weight);
    JsonIO::WriteMember(json, "BotsErrorRate", game->BotsErrorRate);
    JsonIO::WriteMember(json, "BotsPowerups", game->BotsPowerups);
}

void from_json(const Json& json, std::shared_ptr<ExoticGame>& game) {
    if (!JsonIO::BeginRecord(json, "ExoticGame")) throw JsonException("A room of the catalogue is null.");
    auto read = std::make_shared<ExoticGame>();
    // Also supplies the name that the checks of the three extra portal bundles report.
    ReadGame(json, *read);
    JsonIO::ReadMember(json, "PortalSize", read->PortalSize);
    JsonIO::ReadMember(json, "Portal2", read->Portal2);
    JsonIO::ReadMember(json, "Portal4", read->Portal4);
    JsonIO::ReadMember(json, "LobbyPortal", read->LobbyPortal);
    CheckBundle(*read, "Portal2", read->Portal2);
    CheckBundle(*read, "Portal4", read->Portal4);
    CheckBundle(*read, "LobbyPortal", read->LobbyPortal);
    JsonIO::ReadMember(json, "Weight", read->Weight);
    JsonIO::ReadMember(json, "BotsErrorRate", read->BotsErrorRate);
    // Written as a negated range so that NaN, which fails both comparisons, is rejected as well;
    // exactly 0 and 1 pass.
    if (!(read->BotsErrorRate >= 0 && read->BotsErrorRate <= 1))
        throw JsonException("The bots' error rate " + ConfigCheck::Text(read->BotsErrorRate) +
                                " is not a probability (0 to 1).",
                            "BotsErrorRate");
    ReadBotsPowerups(json, *read);
    game = std::move(read);
}

// ---- The catalogue -------------------------------------------------------------------------------

GameFlow::GameFlow(std::vector<std::shared_ptr<::Scene>> systemScenes, GameList games,
                   std::vector<Lobby> lobbies)
    : games(std::move(games)), lobbies(std::move(lobbies)), systemScenes(std::move(systemScenes)) {
    // The this-> is needed: the parameters of the same names were moved from above and are empty
    // by now. System scenes go in first, so they win a shared key over rooms and lobbies.
    for (const auto& scene : this->systemScenes) AddScene(scene);
    for (const auto& game : this->games) {
        if (game) AddScene(game->Scene);
    }
    for (const auto& lobby : this->lobbies) AddScene(lobby.Scene);
}

void GameFlow::AddScene(const std::shared_ptr<::Scene>& scene) {
    if (!scene) return;
    // One scene is found under two keys, and emplace does not overwrite. After a scene with Id "7"
    // and Name "hall", another with Id "7" and Name "pier" is reachable only as "pier".
    allScenesMap.emplace(scene->Id, scene);
    allScenesMap.emplace(scene->Name, scene);
}

namespace {

// The first n rooms of the track (n at least 1, at most all of them), each with its configuration.
GameList Release(const GameList& all, std::int32_t count, XPMode mode, const RoomsConfig* config) {
    // The whole track gets configurations, not just the released part, so a room appended later by
    // AddGame already has its own. The position in the track is the index into the configuration.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i])
            all[i]->RoomConfig =
                config ? config->GetConfigByIndex(mode, static_cast<std::int32_t>(i)) : nullptr;
    }
    // The test for less than 1 precedes the cast, which would turn a negative count into a huge
    // one. Of 3 rooms, a count of -2 gives 1 and a count of 5 gives 3; the second min below turns
    // the 1 into 0 for an empty track.
    const std::size_t n = count < 1 ? 1 : std::min(static_cast<std::size_t>(count), all.size());
    return GameList(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size())));
}

}  // namespace

void GameFlow::SetGames(GameList allGames, std::int32_t gamesCount, GameList allGamesVIP,
                        std::int32_t gamesCountVIP, ExoticGameList exoticGames,
                        std::shared_ptr<const RoomsConfig> roomsConfig) {
    // Rooms missing from a list would have no place to be released from.
    std::erase(allGames, nullptr);
    // Holes go before the release because each room's position picks its configuration.
    std::erase(allGamesVIP, nullptr);
    std::erase(exoticGames, nullptr);
    if (allGames.empty())
        Logger::LogError("The room catalogue has no classic rooms", LoggerGroups::UNGROUPED);
    // Has to run before the next line moves the list away. The released list copies the pointers,
    // so both lists refer to the same rooms.
    games = Release(allGames, gamesCount, XPMode::Classic, roomsConfig.get());
    this->allGames = std::move(allGames);
    // True while rooms remain to be released: 2 of 5 gives true, 5 of 5 false.
    isNeedToWaitGame = games.size() < this->allGames.size();

    // An empty VIP track is accepted without a log entry and clears whatever an earlier call
    // stored.
    if (!allGamesVIP.empty()) {
        gamesVIP = Release(allGamesVIP, gamesCountVIP, XPMode::VIP, roomsConfig.get());
        this->allGamesVIP = std::move(allGamesVIP);
        isNeedToWaitGameVIP = gamesVIP.size() < this->allGamesVIP.size();
    } else {
        gamesVIP.clear();
        this->allGamesVIP.clear();
        isNeedToWaitGameVIP = false;
    }
    this->exoticGames = std::move(exoticGames);
    config = std::move(roomsConfig);
    // Called last, when the lists, flags and configuration already agree with each other.
    OnChanged();
}

void GameFlow::SetExoticGames(ExoticGameList exoticGames) {
    // SetExoticRoomConfig and the lookups dereference these entries without a test. Unlike
    // SetGames, this method does not call OnChanged.
    std::erase(exoticGames, nullptr);
    this->exoticGames = std::move(exoticGames);
}

void GameFlow::SetExoticRoomConfig(const std::shared_ptr<::RoomConfig>& roomConfig) {
    // The exotic rooms share this one object. Rooms brought in by a later SetExoticGames do not
    // receive it until this is called again.
    for (const auto& game : exoticGames) game->RoomConfig = roomConfig;
}

void GameFlow::AddGame() {
    if (!isNeedToWaitGame) return;
    // The number of released rooms is also the index of the next one: with 2 of 5 released,
    // allGames[2] becomes the third. The flag tested above keeps that index inside the track.
    games.push_back(allGames[games.size()]);
    isNeedToWaitGame = games.size() < allGames.size();
    OnChanged();
}

void GameFlow::AddGameVIP() {
    // Also false when SetGames received no VIP rooms, so the call then changes nothing and
    // OnChanged is not called.
    if (!isNeedToWaitGameVIP) return;
    gamesVIP.push_back(allGamesVIP[gamesVIP.size()]);
    isNeedToWaitGameVIP = gamesVIP.size() < allGamesVIP.size();
    OnChanged();
}

// Throws for an unknown key; ContainsScene asks the same question without throwing. The reference
// is to the map's own pointer, so copy it to hold the scene beyond the catalogue's life.
const std::shared_ptr<::Scene>& GameFlow::GetScene(std::string_view idOrName) const {
    auto it = allScenesMap.find(idOrName);
    if (it == allScenesMap.end())
        throw std::runtime_error("Scene with id " + std::string(idOrName) + " was not found");
    return it->second;
}

bool GameFlow::ContainsScene(std::string_view idOrName) const {
    return allScenesMap.find(idOrName) != allScenesMap.end();
}

// Classic rooms come before VIP and exotic ones, so the earliest match wins when a name occurs
// twice. A classic or VIP room still waiting for release is not found.
std::shared_ptr<Game> GameFlow::GetGameByName(std::string_view name) const {
    for (const auto* list : {&games, &gamesVIP}) {
        for (const auto& game : *list) {
            if (game->Name == name) return game;
        }
    }
    for (const auto& game : exoticGames) {
        if (game->Name == name) return game;
    }
    return nullptr;
}

std::shared_ptr<Game> GameFlow::GetGameByScene(std::string_view scene, const GameList& list) {
    for (const auto& game : list) {
        // Compares the scene's Name only, whereas GetScene also accepts an Id. Null entries and
        // rooms without a scene are passed over.
        if (game && game->Scene && game->Scene->Name == scene) return game;
    }
    return nullptr;
}

std::shared_ptr<Game> GameFlow::GetGameByScene(std::string_view scene) const {
    if (auto game = GetGameByScene(scene, games)) return game;
    if (auto game = GetGameByScene(scene, gamesVIP)) return game;
    for (const auto& game : exoticGames) {
        if (game->Scene && game->Scene->Name == scene) return game;
    }
    return nullptr;
}

namespace {

GameList WithLevel(const GameList& list, std::int32_t level) {
    GameList result;
    for (const auto& game : list) {
        // Exact match only; UnlockedAmount below also counts lower levels.
        if (game->Level() == level) result.push_back(game);
    }
    return result;
}

// Counts the rooms open at a level, that level included: rooms of levels 1, 5 and 10 give 2 at
// level 7. The order of the list does not matter here, but it does to GetRoomConfigByLevel.
std::int32_t UnlockedAmount(const GameList& list, std::int32_t level) {
    return static_cast<std::int32_t>(std::count_if(
        list.begin(), list.end(), [level](const auto& game) { return game->Level() <= level; }));
}

}  // namespace

GameList GameFlow::GetGamesWithLevel(std::int32_t level) const {
    return WithLevel(games, level);
}
GameList GameFlow::GetGamesWithLevelVIP(std::int32_t level) const {
    return WithLevel(gamesVIP, level);
}
// Counts released rooms only, so the result grows when AddGame appends a room whose level is
// already reached.
std::int32_t GameFlow::GetUnlockedGamesAmount(std::int32_t level) const {
    return UnlockedAmount(games, level);
}
std::int32_t GameFlow::GetUnlockedGamesAmountVIP(std::int32_t level) const {
    return UnlockedAmount(gamesVIP, level);
}

// Uses the count of open rooms as a position: levels 1, 5 and 10 with a player at level 7 give 2 -
// 1 = 1, the room of level 5. This needs games in ascending order of level.
std::shared_ptr<BingoRoomConfig> GameFlow::GetRoomConfigByLevel(std::int32_t playerLevel) const {
    if (games.empty()) return nullptr;
    // Below the first room's level the player still plays with the first room's settings.
    const std::int32_t position = std::max(GetUnlockedGamesAmount(playerLevel) - 1, 0);
    // Gives nullptr when the room has no configuration or one of another kind.
    return std::dynamic_pointer_cast<BingoRoomConfig>(games[static_cast<std::size_t>(position)]->RoomConfig);
}

// Asks the configuration rather than the released list, so the index may belong to a room still
// waiting. Level 1 is the answer without a configuration or an entry.
std::int32_t GameFlow::GetGameLevelByIndex(XPMode mode, std::int32_t index) const {
    if (!config) return 1;
    auto room = config->GetConfigByIndex(mode, index);
    return room ? room->LevelRequiredToUnlockRoom : 1;
}

bool GameFlow::IsExoticGame(const std::shared_ptr<Game>& game) const {
    auto exotic = std::dynamic_pointer_cast<ExoticGame>(game);
    if (!exotic) return false;
    // The exotic type alone is not enough: the room must be in the current list. Pointers are
    // compared, so a copy with the same contents, or a room from a replaced list, gives false.
    return std::find(exoticGames.begin(), exoticGames.end(), exotic) != exoticGames.end();
}
