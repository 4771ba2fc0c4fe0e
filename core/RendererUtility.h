#pragma once

namespace engine {
class GameObject;
}

class RendererUtility {
public:
    // Every renderer below root (inactive ones too) gets the game's shader of the same name again on
    // each of its shared materials: content made elsewhere carries shaders this build may not bind.
    static void RefreshMaterials(engine::GameObject& root);
};
