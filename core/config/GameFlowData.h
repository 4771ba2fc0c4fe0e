#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/GameFlow.h"

// The game-flow document: the rooms, lobbies and system scenes the game knows, as XML:
//     <GameFlowData assetBundles="...">
//       <Game name="..."><Scene ID="..." name="..."/></Game>
//       <Lobby name="..."><Scene ID="..." name="..."/></Lobby>
//       <Scene ID="..." name="..."/>
//     </GameFlowData>
// Element and attribute names are case-sensitive; other elements and attributes are ignored.
class GameFlowData {
public:
    struct Scene {
        std::string ID;
        std::string Name;
        std::shared_ptr<::Scene> ToEntity() const;
    };
    struct Game {
        std::string Name;
        std::optional<GameFlowData::Scene> Scene;
    };
    struct Lobby {
        std::string Name;
        GameFlowData::Scene Scene;
    };

    std::string AssetBundles;
    std::vector<Game> Games;
    std::vector<Lobby> Lobbies;
    std::vector<Scene> SystemScenes;

    // Reads the document. Malformed XML, another root element, a scene without its ID or name, or a
    // lobby without a scene throw std::runtime_error.
    static GameFlowData Read(std::string_view xml);

    // The catalogue of the document's rooms, lobbies and system scenes. A document without a lobby
    // throws std::runtime_error.
    std::shared_ptr<GameFlow> ToGlobalGameFlow() const;
};

// Conversions from the document's records to the catalogue's.
struct Mapper {
    static std::shared_ptr<::Game> ToEntity(const GameFlowData::Game& game);
    static Lobby ToEntity(const GameFlowData::Lobby& lobby);
};
