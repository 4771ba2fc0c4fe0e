#pragma once

#include <cstdint>
#include <string>

#include "engine/Event.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class Fields;
}

// The leave-the-round / quit-the-game confirmation: a title, a description, resume and quit.
class ConfirmGameExitPopupView : public PopupView {
public:
    engine::Event<> ResumeClicked;
    engine::Event<> QuitClicked;

    engine::Ref<engine::UILabel> titleLabel;
    engine::Ref<engine::UILabel> descriptionLabel;
    engine::Ref<engine::UILabel> resumeLabel;
    engine::Ref<engine::UILabel> quitLabel;
    engine::Ref<engine::UIButton> resumeButton;
    engine::Ref<engine::UIButton> quitButton;

    void Setup(const std::string& title, const std::string& description, const std::string& resume,
               const std::string& quit);
    // The buttons' handlers.
    void OnResumeClicked() { ResumeClicked.Invoke(); }
    void OnQuitClicked() { QuitClicked.Invoke(); }
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};

class ConfirmGameExitPopupController : public AnimatedPopupController {
public:
    enum class Result : std::int32_t { Resume = 0, Quit = 1 };

    // Resume until a button says otherwise; any other close leaves it.
    Result DialogResult() const { return dialogResult; }
    // The texts of "ConfirmGameExit_Title", "ConfirmGameExit_ResumeBtnTitle" and
    // "ConfirmGameExit_QuitBtnTitle" with the given description.
    void Setup(const std::string& description);

protected:
    void Start() override;

private:
    Result dialogResult = Result::Resume;
    engine::Subscription resumeClicked, quitClicked;
};

void RegisterConfirmGameExitComponents();
