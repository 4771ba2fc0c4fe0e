#include "engine/ui/UIAnchor.h"

#include "engine/ui/UISystem.h"

namespace engine {

void UIAnchor::Start() { Apply(); }

void UIAnchor::Update() {
    if (!runOnlyOnce || !applied_) Apply();
}

void UIAnchor::Apply() {
    UISystem& system = UISystem::Get();
    Vector2 size = system.ScreenSize();
    // Screen pixels run from the top left, y down; the pivot's fractions run from the bottom left, y up.
    Vector2 fraction = PivotOffset(side);
    Vector2 screen{size.x * (fraction.x + relativeOffset.x) + pixelOffset.x,
                   size.y * (1 - fraction.y - relativeOffset.y) - pixelOffset.y};
    Vector3 world = system.ScreenToWorld(screen);
    world.z = gameObject().position().z;
    gameObject().SetPosition(world);
    applied_ = true;
}

}  // namespace engine
