#pragma once

#include "engine/GameObject.h"

// Shows the toolkit at work until the game's own screens replace it: a card, a list that scrolls, a
// ball that flies in, toggles, and the popups (a message, a short notice, a gift box, the quit
// confirmation); the back key closes the top popup, or asks whether to quit.
void RegisterSampleScreen();
engine::GameObject* CreateSampleScreen();
