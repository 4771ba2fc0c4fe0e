#pragma once

#include <string>
#include <vector>

#include "engine/World.h"

// The developer test scenes: each is one template under Screens/Test, opened by its name (for
// example `bingo --scene TestLog`); none is reached from the game's own flow.
const std::vector<std::string>& DeveloperSceneNames();
void RegisterDeveloperScenes(engine::World& world);
