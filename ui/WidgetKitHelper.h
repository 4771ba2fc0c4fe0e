#pragma once

namespace engine {
class GameObject;
}

// Whole-tree helpers for toolkit widgets, and the screen's aspect-ratio factor every layout choice
// compares with.
class WidgetKitHelper {
public:
    // The screen's width over its height (single precision), rounded to two decimals, halves to
    // even: 1920x1080 gives 1.78.
    static float GetAspectRatioFactor();
    // A width-to-height ratio as a factor, rounded the same way.
    static float ToFactor(float width, float height);
    // The root's panel and every panel below it (inactive ones too) sort by order, the order being
    // the panel's depth.
    static void FixPanelOrders(engine::GameObject* root);
    // Enables or disables the root's collider and every collider below it (inactive ones too).
    static void SetCollidersState(engine::GameObject* root, bool isActive);
    // The root's own active flag, then every child's, all the way down.
    static void SetActiveRecursively(engine::GameObject* root, bool state);
};
