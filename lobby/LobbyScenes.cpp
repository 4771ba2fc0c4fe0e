#include "lobby/LobbyScenes.h"

#include "core/config/GameFlow.h"
#include "core/config/Product.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/template/Template.h"

void RegisterLobbyScenes(engine::World& world) {
    // A scene already registered under the name (a test's or a product's own screen) keeps its place.
    if (!world.HasScene(Scene::Lobby))
        world.RegisterScene(Scene::Lobby, [](engine::World&) {
            engine::Instantiate(engine::Template::Load(Product::Current().lobbyScreen), nullptr);
        });
    if (!world.HasScene(Scene::LobbyVIP))
        world.RegisterScene(Scene::LobbyVIP, [](engine::World&) {
            engine::Instantiate(engine::Template::Load(Product::Current().vipLobbyScreen), nullptr);
        });
}
