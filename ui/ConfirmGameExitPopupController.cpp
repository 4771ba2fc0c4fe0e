/*
 * Asks whether to leave and keeps the answer. Clicks travel from the buttons to the view's events,
 * and from there to the controller, which stores a result and hides the popup. The controller's
 * Setup fills in the texts and needs a view of the matching type.
 */
#include "ui/ConfirmGameExitPopupController.h"

#include "core/RoutineUtility.h"
#include "core/config/Localisation.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"

namespace {
void SetText(const engine::Ref<engine::UILabel>& label, const std::string& text) {
    // A label that is not set is passed over.
    if (engine::UILabel* l = label.Get()) l->SetText(text);
}
}  // namespace

void ConfirmGameExitPopupView::Awake() {
    PopupView::Awake();
    // The click handlers check this reference before using the view, so a click after the view is
    // gone does nothing.
    engine::Ref<ConfirmGameExitPopupView> self(this);
    EngineObjectUtility::SetClickHandler(resumeButton.Get(), [self] {
        if (auto* view = self.Get()) view->OnResumeClicked();
    });
    EngineObjectUtility::SetClickHandler(quitButton.Get(), [self] {
        if (auto* view = self.Get()) view->OnQuitClicked();
    });
}

void ConfirmGameExitPopupView::Setup(const std::string& title, const std::string& description,
                                     const std::string& resume, const std::string& quit) {
    SetText(titleLabel, title);
    SetText(descriptionLabel, description);
    SetText(resumeLabel, resume);
    SetText(quitLabel, quit);
}

void ConfirmGameExitPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("titleLabel", titleLabel);
    f.Ref("descriptionLabel", descriptionLabel);
    f.Ref("resumeLabel", resumeLabel);
    f.Ref("quitLabel", quitLabel);
    f.Ref("resumeButton", resumeButton);
    f.Ref("quitButton", quitButton);
}

void ConfirmGameExitPopupController::Setup(const std::string& description) {
    // The cast gives null for any other kind of view, and the texts then stay as they are.
    if (auto* view = dynamic_cast<ConfirmGameExitPopupView*>(PopupView()))
        view->Setup(Localisation::GetString("ConfirmGameExit_Title"), description,
                    Localisation::GetString("ConfirmGameExit_ResumeBtnTitle"),
                    Localisation::GetString("ConfirmGameExit_QuitBtnTitle"));
}

void ConfirmGameExitPopupController::Start() {
    AnimatedPopupController::Start();
    auto* view = dynamic_cast<ConfirmGameExitPopupView*>(PopupView());
    if (!view) return;
    resumeClicked = view->ResumeClicked.Add([this] {
        // Stored before hiding starts, so code that reads the result as the popup closes sees the
        // button's choice.
        dialogResult = Result::Resume;
        HideInternal(true);
    });
    // Subscribed like the resume button; of the two handlers this is the one that changes the
    // initial result.
    quitClicked = view->QuitClicked.Add([this] {
        dialogResult = Result::Quit;
        HideInternal(true);
    });
}

// Each type is registered under its own class name, the view as well as the controller.
void RegisterConfirmGameExitComponents() {
    engine::ComponentRegistry::Register<ConfirmGameExitPopupController>("ConfirmGameExitPopupController");
    engine::ComponentRegistry::Register<ConfirmGameExitPopupView>("ConfirmGameExitPopupView");
}
