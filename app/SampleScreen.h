#pragma once

#include "engine/GameObject.h"

// Shows the toolkit at work until the game's own screens replace it: a card, a list that scrolls, a
// ball that flies in, a toggle, and a quit confirmation on the back key.
void RegisterSampleScreen();
engine::GameObject* CreateSampleScreen();
