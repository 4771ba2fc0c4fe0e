#pragma once

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/ui/UIButton.h"

namespace engine {
class Fields;
}

// The look half of a popup: its labels and buttons. The base knows one optional close button, whose
// press raises CloseClicked; the controller closes the popup on it.
class PopupView : public engine::Component {
public:
    engine::Event<> CloseClicked;

    engine::UIButton* CloseButton() const { return closeButton.Get(); }
    // Both raise CloseClicked; the first is there to be bound to buttons in templates.
    void OnCloseClick() { OnCloseClicked(); }
    void OnCloseClicked() { CloseClicked.Invoke(); }
    virtual void Hide() {}

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIButton> closeButton;

protected:
    void Awake() override;
    // Adds the close reaction after any click handlers the template set.
    void Start() override;
};
