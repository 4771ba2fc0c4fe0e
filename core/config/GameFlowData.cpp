/*
 * Turns the game-flow XML into plain records, and those records into the catalogue. Read checks
 * the document's shape and throws at the first problem, so a caller never gets half-filled data.
 * ToGlobalGameFlow then works from the records alone, converting each one through Mapper or
 * Scene::ToEntity and handing the finished lists to the GameFlow constructor.
 */
#include "core/config/GameFlowData.h"

#include <pugixml.hpp>
#include <stdexcept>

namespace {

std::string RequiredAttribute(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute attribute = node.attribute(name);
    // Tests presence, not content: ID="" passes and yields an empty string.
    if (!attribute) {
        throw std::runtime_error(std::string("The game-flow document has a <") + node.name() +
                                 "> without its " + name + " attribute");
    }
    return attribute.value();
}

GameFlowData::Scene ReadScene(const pugi::xml_node& node) {
    return GameFlowData::Scene{RequiredAttribute(node, "ID"), RequiredAttribute(node, "name")};
}

}  // namespace

// Each call makes a new object, so two records with the same ID become two separate scenes.
std::shared_ptr<Scene> GameFlowData::Scene::ToEntity() const {
    return std::make_shared<::Scene>(ID, Name);
}

std::shared_ptr<Game> Mapper::ToEntity(const GameFlowData::Game& game) {
    auto entity = std::make_shared<::Game>();
    entity->Name = game.Name;
    // A room without a scene keeps a null Scene pointer.
    if (game.Scene) entity->Scene = game.Scene->ToEntity();
    return entity;
}

Lobby Mapper::ToEntity(const GameFlowData::Lobby& lobby) {
    return Lobby{lobby.Name, lobby.Scene.ToEntity()};
}

GameFlowData GameFlowData::Read(std::string_view xml) {
    pugi::xml_document document;
    // The length is passed because a string_view need not end in a null character.
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        throw std::runtime_error(std::string("The game-flow document is not valid XML: ") +
                                 parsed.description() + " at offset " + std::to_string(parsed.offset));
    }
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "GameFlowData") {
        throw std::runtime_error(std::string("The game-flow document's root is <") + root.name() +
                                 ">, not <GameFlowData>");
    }
    GameFlowData data;
    // pugixml gives "" for a missing attribute, so this one and the room and lobby names are
    // optional.
    data.AssetBundles = root.attribute("assetBundles").value();
    // Visits direct children only, so a <Scene> inside a <Game> or <Lobby> is not also taken as a
    // system scene.
    for (const pugi::xml_node& child : root.children()) {
        const std::string_view name = child.name();
        if (name == "Game") {
            Game game{child.attribute("name").value(), std::nullopt};
            if (pugi::xml_node scene = child.child("Scene")) game.Scene = ReadScene(scene);
            data.Games.push_back(std::move(game));
        } else if (name == "Lobby") {
            pugi::xml_node scene = child.child("Scene");
            if (!scene) throw std::runtime_error("The game-flow document has a <Lobby> without a <Scene>");
            data.Lobbies.push_back(Lobby{child.attribute("name").value(), ReadScene(scene)});
        } else if (name == "Scene") {
            data.SystemScenes.push_back(ReadScene(child));
        }
    }
    return data;
}

std::shared_ptr<GameFlow> GameFlowData::ToGlobalGameFlow() const {
    // Checked here rather than in Read, which accepts a document without lobbies.
    if (Lobbies.empty()) throw std::runtime_error("The game-flow document lists no lobby");
    GameList games;
    for (const auto& game : Games) games.push_back(Mapper::ToEntity(game));
    std::vector<::Lobby> lobbies;
    for (const auto& lobby : Lobbies) lobbies.push_back(Mapper::ToEntity(lobby));
    std::vector<std::shared_ptr<::Scene>> systemScenes;
    for (const auto& scene : SystemScenes) systemScenes.push_back(scene.ToEntity());
    return std::make_shared<GameFlow>(std::move(systemScenes), std::move(games), std::move(lobbies));
}
