/*
 * Feeds presses of the close button and of buttons bound by name in templates into CloseClicked,
 * which the controller listens to.
 */
#include "ui/PopupView.h"

#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"

void PopupView::Awake() {
    // Templates bind buttons to these by name.
    RegisterMessage("OnCloseClick", [this](const std::optional<std::string>&) { OnCloseClick(); });
    RegisterMessage("OnCloseClicked", [this](const std::optional<std::string>&) { OnCloseClicked(); });
}

void PopupView::Start() {
    if (engine::UIButton* button = closeButton.Get()) {
        // The handler holds a reference, not the bare pointer, so a press after the view is gone
        // does nothing.
        engine::Ref<PopupView> self(this);
        engine::EventDelegate::Add(button->onClick, [self] {
            if (PopupView* view = self.Get()) view->OnCloseClicked();
        });
    }
}

void PopupView::Reflect(engine::Fields& f) {
    f.Ref("closeButton", closeButton);
}
