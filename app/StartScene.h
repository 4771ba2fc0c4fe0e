#pragma once

#include "engine/World.h"

inline constexpr const char* StartSceneName = "Start";

struct StartOptions {
    // No one is there to answer: the run answers the launch's questions itself, and the consent
    // platform finds no form to ask (as outside the EEA).
    bool headless = false;
};

// Registers the start scene (it creates the manager objects; the privacy manager's start runs the
// launch) and the scenes the first launch may reach.
void RegisterStartScene(engine::World& world, StartOptions options = {});
