#pragma once

#include <string>

#include "core/config/Product.h"
#include "engine/World.h"

inline constexpr const char* StartSceneName = "Start";

struct StartOptions {
    // No one is there to answer: the run answers the launch's questions itself, and the consent
    // platform finds no form to ask (as outside the EEA).
    bool headless = false;
    // The product the launch runs (Product::Find names; RegisterStartScene selects it).
    std::string product = Product::CLASSIC_ID;
};

// Registers the start scene (it creates the manager objects; the privacy manager's start runs the
// launch) and the scenes the first launch may reach, for the product of the options, which it selects
// first (an unknown one is logged and the classic product runs).
void RegisterStartScene(engine::World& world, StartOptions options = {});
