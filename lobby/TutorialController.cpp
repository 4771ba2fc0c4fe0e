/*
 * Runs a guided sequence of steps one at a time. CreateStages fills a vector, StartNext moves an
 * index along it and executes the step found there, and CompleteCurrent ends that step and moves
 * on until the index passes the end, when Completed is raised. A step can show its popup at once
 * or from a condition polled in a coroutine on the controller, while a second coroutine skips a
 * step that has no target in time. Initialize must come before StartTutorial, because the steps
 * receive the popups manager as they are created.
 */
#include "lobby/TutorialController.h"

#include "analytics/Analytic.h"
#include "core/InputManager.h"
#include "core/Logger.h"
#include "engine/Time.h"
#include "engine/template/ComponentRegistry.h"
#include "lobby/InputHelper.h"
#include "lobby/LobbyController.h"
#include "lobby/TutorialPopups.h"
#include "lobby/TutorialSteps.h"
#include "monetization/OffersManager.h"
#include "ui/GameCharacterProvider.h"
#include "ui/PopupsManager.h"

// ----- a step -----

TutorialStep::TutorialStep(std::int32_t index, engine::TemplatePtr blocker, engine::Component* host,
                           PopupsManager* popups)
    : stepIndex(index), widgetBlockerPrefab(std::move(blocker)), routineHost(host), popupsManager(popups) {}

// Both coroutines hold their own shared copy of the flag, so one that resumes after this still
// reads valid memory, sees false and ends without touching the step.
TutorialStep::~TutorialStep() {
    *alive = false;
    if (engine::Component* host = routineHost.Get()) {
        host->StopCoroutine(waitRoutine);
        host->StopCoroutine(timeoutRoutine);
    }
}

PopupController* TutorialStep::TutorialPopup() const { return tutorialPopup.Get(); }

// The cast gives null for an empty reference as well as for another popup type, so both count as
// not pointing.
bool TutorialStep::IsPointing() const {
    auto* popup = dynamic_cast<::TutorialPopup*>(tutorialPopup.Get());
    return popup && popup->Target() != nullptr;
}

void TutorialStep::Execute() { ShowPopupForCurrentStep(); }

void TutorialStep::OnComplete() {
    // A step ended before what it waited for came (skipped after its time-out) must not show its popup
    // later, over the steps after it.
    if (engine::Component* host = routineHost.Get()) {
        host->StopCoroutine(timeoutRoutine);
        host->StopCoroutine(waitRoutine);
    }
    // A timed-out step also ends through here, so it is reported with its index just like a
    // finished one.
    Analytic::TutorialStep(stepIndex);
    if (PopupController* popup = tutorialPopup.Get())
        if (PopupsManager* popups = popupsManager.Get()) popups->HidePopup(popup, true);
    tutorialPopup = {};
}

void TutorialStep::ShowPopupForCurrentStep() {
    PopupsManager* popups = popupsManager.Get();
    if (!popups) return;
    engine::GameObject* blocker = widgetBlockerPrefab ? engine::Instantiate(widgetBlockerPrefab) : nullptr;
    auto character = GameCharacterProvider::GetCharacter(GameCharacterProvider::CharacterType::SmallRounded);
    ::TutorialPopup* popup =
        popups->GetTutorialPopup(PopupPath(), blocker ? blocker->GetComponent<TutorialWidgetBlocker>() : nullptr,
                                 character);
    if (!popup) {
        // Nothing else here holds the new blocker, so without a popup it would stay behind in the
        // scene.
        if (blocker) engine::Destroy(blocker);
        return;
    }
    popup->step = this;
    popup->InitStage();
    popup->Show();
    tutorialPopup = popup;
    // A popup shown after a wait finds the count running and stops it. One shown straight from
    // Execute comes before ArmTimeout, which then sees the target and starts nothing.
    if (IsPointing())
        if (engine::Component* host = routineHost.Get()) host->StopCoroutine(timeoutRoutine);
}

namespace {
engine::Routine WaitRoutine(std::shared_ptr<bool> alive, std::function<bool()> condition, std::function<void()> next) {
    co_await engine::NextFrame{};
    while (*alive) {
        if (condition()) {
            next();
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

engine::Routine TimeoutRoutine(std::shared_ptr<bool> alive, TutorialStep* step) {
    co_await engine::WaitForSecondsRealtime{TutorialStep::WAIT_TIMEOUT_SECONDS};
    // The flag is tested first because the raw step pointer may dangle once it is false.
    if (!*alive || step->IsPointing()) co_return;
    if (TutorialController* tutorial = TutorialController::Instance()) tutorial->SkipCurrent(*step);
}
}  // namespace

void TutorialStep::ArmTimeout() {
    engine::Component* host = routineHost.Get();
    if (!host || IsPointing()) return;
    host->StopCoroutine(timeoutRoutine);
    timeoutRoutine = host->StartCoroutine(TimeoutRoutine(alive, this));
}

void TutorialStep::WaitFor(std::function<bool()> condition, std::function<void()> next) {
    engine::Component* host = routineHost.Get();
    if (!host) return;
    waitRoutine = host->StartCoroutine(WaitRoutine(alive, std::move(condition), std::move(next)));
}

void TutorialStep::WaitGame(std::function<void()> next) {
    WaitFor([] { return TutorialSteps::ClassicGameController() != nullptr; }, std::move(next));
}

void TutorialStep::AfterGame(std::function<void()> next) {
    if (TutorialSteps::ClassicGameController()) {
        next();
        return;
    }
    WaitGame(std::move(next));
}

// ----- the controller -----

void TutorialController::Initialize(OffersManager* offers, InputManager* input, PopupsManager* popups) {
    offersManager = offers;
    inputManager = input;
    popupsManager = popups;
}

void TutorialController::StartTutorial() {
    if (OffersManager* offers = offersManager.Get()) offers->SetBlockOffers(true);
    if (InputManager* input = inputManager.Get()) input->SetEscapeButtonEnabled(false);
    Analytic::TutorialStart();
    isActive = true;
    isCompleted = false;
    // StartNext increments before it looks, so -1 makes the first step index 0.
    currentStage = -1;
    engine::TemplatePtr blocker = engine::Template::Load(WIDGET_BLOCKER_PATH);
    stages.clear();
    CreateStages(this, blocker);
    StartNext();
}

void TutorialController::SkipTutorial() {
    isCompleted = true;
    isSkipped = true;
    Completed.Invoke();
}

TutorialStep* TutorialController::CurrentTutorial() const {
    // With three stages, -1 (not started) and 3 (past the last) both give null, which callers read
    // as no current step.
    if (currentStage < 0 || currentStage >= static_cast<std::int32_t>(stages.size())) return nullptr;
    return stages[static_cast<std::size_t>(currentStage)].get();
}

void TutorialController::StartNext() {
    ++currentStage;
    TutorialStep* step = CurrentTutorial();
    if (!step) return;
    step->Execute();
    // Execute may complete the step at once and start later ones through a nested StartNext. The
    // comparison keeps this outer call from arming a count for a step that is no longer current.
    if (CurrentTutorial() == step) step->ArmTimeout();
}

void TutorialController::CompleteCurrent() {
    if (TutorialStep* step = CurrentTutorial()) step->OnComplete();
    StartNext();
    // Nested completions can each reach this point after the last step; setting isCompleted before
    // the event lets only the first raise it.
    if (!CurrentTutorial() && !isCompleted) {
        isCompleted = true;
        Completed.Invoke();
    }
}

void TutorialController::SkipCurrent(TutorialStep& step) {
    if (CurrentTutorial() != &step) return;
    Logger::LogError("The tutorial's step " + step.StepNameForAnalytic() + " waited too long and is skipped",
                     LoggerGroups::UNGROUPED);
    // Done before CompleteCurrent, so that input changes made by the next step's Execute are not
    // overwritten.
    EnableInput();
    CompleteCurrent();
}

void TutorialController::EnableInput() {
    if (OffersManager* offers = offersManager.Get()) offers->SetBlockOffers(false);
    InputHelper::SwitchOn();
    if (InputManager* input = inputManager.Get()) input->SetEscapeButtonEnabled(true);
}

void TutorialController::CreateStages(engine::Component* host, const engine::TemplatePtr& blocker) {
    TutorialSteps::CreateClassicStages(stages, host, blocker, popupsManager.Get());
}

void VerdaneTutorialController::CreateStages(engine::Component* host, const engine::TemplatePtr& blocker) {
    TutorialSteps::CreateVerdaneStages(stages, host, blocker, popupsManager.Get());
}

void RegisterTutorialComponents() {
    engine::ComponentRegistry::RegisterWithoutValues<TutorialController>("TutorialController");
    engine::ComponentRegistry::RegisterWithoutValues<VerdaneTutorialController>("VerdaneTutorialController");
    RegisterTutorialPopupComponents();
}
