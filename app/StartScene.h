#pragma once

#include "engine/World.h"

inline constexpr const char* StartSceneName = "Start";

// Registers the start scene: it creates the managers the game has.
void RegisterStartScene(engine::World& world);
