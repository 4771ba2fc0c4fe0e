#pragma once

namespace engine {
class World;
}

// The lobbies' scenes ("BingoLobby", "LobbyVIP"): the current product's lobby screens.
void RegisterLobbyScenes(engine::World& world);
