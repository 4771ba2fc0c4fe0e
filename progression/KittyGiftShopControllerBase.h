#pragma once

#include <cstdint>

#include "engine/GameObject.h"

// The controller of the gift-shop scene, as far as the scene loader reaches it: the scene's one
// instance, and the player's level before the level-up that opened the shop (set by the loader once
// the scene has loaded). The shop itself arrives with the progression features.
class KittyGiftShopControllerBase : public engine::Component {
public:
    static KittyGiftShopControllerBase* Instance() { return instance.Get(); }

    std::int32_t oldPlayerLevel = 0;

protected:
    void Awake() override { instance = this; }

private:
    static inline engine::Ref<KittyGiftShopControllerBase> instance;
};
