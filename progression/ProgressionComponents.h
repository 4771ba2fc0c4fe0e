#pragma once

namespace engine {
class World;
}

// The component kinds of the daily tasks, the reward and level-up popups, the bonus wheel and the
// kitty gift shop, for their templates.
void RegisterProgressionComponents();
// The bonus wheel's and the gift shop's scenes ("BonusWheel", "KittyGiftShop").
void RegisterProgressionScenes(engine::World& world);
