#pragma once

#include "engine/World.h"

// The scenes the first launch reaches before their own subsystems arrive: the lobbies ("BingoLobby",
// "LobbyVIP") as a screen with a card, the catalogue's rooms, the popups and the quit confirmation
// on the back key, and the bonus wheel ("BonusWheel") as a note that leads to the lobby. A name
// already registered keeps its scene; a scene registered later under one of these names replaces the
// stand-in, so a subsystem's own screen takes over in either order.
void RegisterPlaceholderScenes(engine::World& world);
