#pragma once

#include <string>
#include <vector>

#include "engine/World.h"

// The developer test scenes: each is one template under Screens/Test, opened by its name (for
// example `bingo --scene TestLog`); none is reached from the game's own flow.
const std::vector<std::string>& DeveloperSceneNames();
void RegisterDeveloperScenes(engine::World& world);
// Whether the scene opens popups or scenes of the running game (the player, the popups manager, the
// rooms), so the game must start first.
bool DeveloperSceneNeedsGame(const std::string& name);
// Opens the scene once the game's start-up has reached its first lobby (popups it left open are
// closed first).
void OpenDeveloperSceneAfterStart(const std::string& name);
