/*
 * Works on whole object trees by direct calls, keeping no state between them; the tree helpers do
 * nothing for a null root.
 */
#include "ui/WidgetKitHelper.h"

#include "engine/GameObject.h"
#include "engine/runtime/Convert.h"
#include "engine/ui/Collider.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISystem.h"

float WidgetKitHelper::ToFactor(float width, float height) {
    float ratio = width / height;
    // Rounding happens in double, then narrows to float: 4:3 gives 1.3333, then 1.33. Compare with
    // float literals, since 1.33f and 1.33 differ.
    return static_cast<float>(engine::Round(static_cast<double>(ratio), 2, engine::MidpointRounding::ToEven));
}

float WidgetKitHelper::GetAspectRatioFactor() {
    engine::Vector2 screen = engine::UISystem::Get().ScreenSize();
    return ToFactor(screen.x, screen.y);
}

void WidgetKitHelper::FixPanelOrders(engine::GameObject* root) {
    if (!root) return;
    for (engine::UIPanel* panel : root->GetComponentsInChildren<engine::UIPanel>(true)) {
        panel->SetUseSortingOrder(true);
        panel->SetSortingOrder(panel->depth());
    }
}

void WidgetKitHelper::SetCollidersState(engine::GameObject* root, bool isActive) {
    if (!root) return;
    for (engine::BoxCollider* collider : root->GetComponentsInChildren<engine::BoxCollider>(true))
        collider->SetEnabled(isActive);
}

void WidgetKitHelper::SetActiveRecursively(engine::GameObject* root, bool state) {
    if (!root) return;
    // Children get the same flag whatever they had before, so a child hidden on its own is shown
    // again by a true state.
    root->SetActive(state);
    for (auto& child : root->children()) SetActiveRecursively(child.get(), state);
}
