/*
 * Fills a popup's power-up label on request and gives its close and OK buttons the same job,
 * hiding the popup.
 */
#include "monetization/WelcomeToVIPClubController.h"

#include <string>

#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"

void WelcomeToVIPClubController::Setup(std::int32_t powerups) {
    if (engine::UILabel* label = powerUpsLabel.Get()) label->SetText(std::to_string(powerups));
}

void WelcomeToVIPClubController::Start() {
    AnimatedPopupController::Start();
    // Either reference may be empty, so null buttons are skipped and the one that is present still
    // closes the popup.
    for (engine::UIButton* button : {closeButton.Get(), oKButton.Get()})
        if (button) engine::EventDelegate::Add(button->onClick, [this] { HideInternal(true); }, false, this);
}

void WelcomeToVIPClubController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Ref("closeButton", closeButton);
    f.Ref("oKButton", oKButton);
    f.Ref("powerUpsLabel", powerUpsLabel);
}
