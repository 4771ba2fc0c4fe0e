/*
 * Fits the bottom bar's background to its buttons and shifts the bottom UI according to the quest
 * button's state. The bar works in two stages: Reposition lays out the grid, and a callback in a
 * later update measures the result. The anchor sets its offset once on waking and again at each
 * state change.
 */
#include "lobby/VerdaneLobbyButtons.h"

#include "core/Dispatcher.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"

// ----- the bottom bar -----

engine::GameObject* VerdaneVIPBottomButtons::GridTransform() {
    // Looked up on first use and kept; a reference that has become empty is looked up again.
    if (!gridTransform)
        if (engine::UIGrid* g = grid.Get()) gridTransform = &g->gameObject();
    return gridTransform.Get();
}

void VerdaneVIPBottomButtons::Reposition() {
    SaleButton* sale = saleButton.Get();
    // Switched before the grid is laid out, so the layout counts the sale button's place as it now
    // stands.
    if (engine::GameObject* parent = saleButtonParent.Get()) parent->SetActive(sale && sale->State());
    if (engine::UIGrid* g = grid.Get()) g->Reposition();
    // The widgets take their new places in the next frame.
    engine::Ref<VerdaneVIPBottomButtons> self(this);
    // The bar may be destroyed before the callback runs, so it holds a reference that is checked
    // instead of this.
    Dispatcher::ExecuteInUpdate(
        [self] {
            if (VerdaneVIPBottomButtons* bar = self.Get()) bar->ResizeBackground();
        },
        1);
}

void VerdaneVIPBottomButtons::ResizeBackground() {
    engine::UIWidget* widget = background.Get();
    engine::GameObject* content = GridTransform();
    if (!widget || !content) return;
    engine::Bounds bounds = engine::CalculateRelativeWidgetBounds(*content, *content);
    // The fraction is dropped before the margin is added: with the default 650, buttons spanning
    // 420.7 give a width of 1070.
    widget->SetWidth(additionalBackgroundWidth + static_cast<int>(bounds.size().x));
}

void VerdaneVIPBottomButtons::Reflect(engine::Fields& f) {
    LobbyAdditionalButtons::Reflect(f);
    f.Ref("grid", grid);
    f.Ref("background", background);
    f.Value("additionalBackgroundWidth", additionalBackgroundWidth);
    f.Ref("saleButtonParent", saleButtonParent);
}

// ----- the bottom anchor -----

void BottomUIAnchor::Awake() {
    if (LobbyAdditionalButtonController* quest = questButton.Get())
        questChanged = quest->StateChanged.Add([this] { SetOffset(); });
    // The event reports later changes only, so the starting state is applied here.
    SetOffset();
}

void BottomUIAnchor::OnDestroy() { questChanged.Reset(); }

void BottomUIAnchor::SetOffset() {
    engine::UIAnchor* screenAnchor = anchor.Get();
    if (!screenAnchor) return;
    LobbyAdditionalButtonController* quest = questButton.Get();
    // A missing quest button counts as one that is off.
    screenAnchor->relativeOffset = quest && quest->State() ? engine::Vector2{0, 0} : questDisabledOffset;
}

void BottomUIAnchor::Reflect(engine::Fields& f) {
    f.Ref("anchor", anchor);
    f.Ref("questButton", questButton);
    f.Value("questDisabledOffset", questDisabledOffset);
}

void RegisterVerdaneLobbyButtonComponents() {
    using R = engine::ComponentRegistry;
    R::Register<VerdaneVIPBottomButtons>("VerdaneVIPBottomButtons");
    R::Register<BottomUIAnchor>("BottomUIAnchor");
}
