#pragma once

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/ui/UIAnchor.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIWidget.h"
#include "lobby/LobbyButtons.h"

namespace engine {
class Fields;
}

// The second skin's bottom bar of additional buttons, on a background as wide as its buttons.
class VerdaneVIPBottomButtons : public LobbyAdditionalButtons {
public:
    engine::Ref<engine::UIGrid> grid;
    engine::Ref<engine::UIWidget> background;
    int additionalBackgroundWidth = 650;
    engine::Ref<engine::GameObject> saleButtonParent;

    void Reposition() override;
    void Reflect(engine::Fields& f);

private:
    engine::GameObject* GridTransform();
    // The background's width from the buttons as the grid has laid them out.
    void ResizeBackground();

    engine::Ref<engine::GameObject> gridTransform;
};

// Moves the lobby's bottom UI down into the quest button's room while that button is off.
class BottomUIAnchor : public engine::Component {
public:
    engine::Ref<engine::UIAnchor> anchor;
    engine::Ref<LobbyAdditionalButtonController> questButton;
    engine::Vector2 questDisabledOffset;

    void SetOffset();
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Subscription questChanged;
};

void RegisterVerdaneLobbyButtonComponents();
