#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/template/Template.h"

class InputManager;
class OffersManager;
class PopupController;
class PopupsManager;
class TutorialController;

// One step of the first-run tutorial: it waits until the game reaches the point it is about, shows
// its popup, and ends when the controller completes it.
class TutorialStep {
public:
    static constexpr const char* PathRoot = "Popups/Tutorial/";
    // A step whose awaited screen never comes (or whose popup finds nothing to point at) is skipped
    // after this many seconds of real time, so the player gets input and the back key back.
    static constexpr float WAIT_TIMEOUT_SECONDS = 30;

    TutorialStep(std::int32_t stepIndex, engine::TemplatePtr widgetBlockerPrefab, engine::Component* routineHost,
                 PopupsManager* popupsManager);
    virtual ~TutorialStep();
    TutorialStep(const TutorialStep&) = delete;
    TutorialStep& operator=(const TutorialStep&) = delete;

    virtual std::string PopupName() const = 0;
    virtual std::string StepNameForAnalytic() const = 0;
    virtual void Execute();
    virtual void OnComplete();

    std::string PopupPath() const { return PathRoot + PopupName(); }
    std::int32_t StepIndex() const { return stepIndex; }
    PopupController* TutorialPopup() const;
    void ShowPopupForCurrentStep();
    // Starts the count towards the time-out; a popup with a target stops it.
    void ArmTimeout();
    // Shown, and pointing at the control that completes the step.
    bool IsPointing() const;

protected:
    // Runs next once the condition holds, looking once a frame from the next frame on.
    void WaitFor(std::function<bool()> condition, std::function<void()> next);
    // The classic round controller, then next (in the frame after it first exists).
    void WaitGame(std::function<void()> next);
    // At once when the classic round controller exists, else as WaitGame.
    void AfterGame(std::function<void()> next);

    std::int32_t stepIndex;
    engine::TemplatePtr widgetBlockerPrefab;
    engine::Ref<engine::Component> routineHost;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<PopupController> tutorialPopup;
    engine::RoutineHandle waitRoutine;
    engine::RoutineHandle timeoutRoutine;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// The first-run tutorial: one guided classic round, from the lobby's first portal back to the lobby.
class TutorialController : public Singleton<TutorialController> {
public:
    static constexpr std::int32_t COMPLETE_DIALOG_INDEX = 13;
    static constexpr const char* WIDGET_BLOCKER_PATH = "Popups/Tutorial/TutorialWidgetBlocker";

    engine::Event<> Completed;

    void Initialize(OffersManager* offersManager, InputManager* inputManager, PopupsManager* popupsManager);
    void StartTutorial();
    void SkipTutorial();
    void CompleteCurrent();
    void EnableInput();
    // A step that waited too long is skipped (logged); input and the back key come back.
    void SkipCurrent(TutorialStep& step);
    TutorialStep* CurrentTutorial() const;
    void StartNext();

    bool IsActive() const { return isActive; }
    bool IsCompleted() const { return isCompleted; }
    bool IsSkipped() const { return isSkipped; }
    std::int32_t CurrentStage() const { return currentStage; }
    const std::vector<std::unique_ptr<TutorialStep>>& Stages() const { return stages; }

protected:
    virtual void CreateStages(engine::Component* routineHost, const engine::TemplatePtr& widgetBlockerPrefab);

    std::vector<std::unique_ptr<TutorialStep>> stages;
    std::int32_t currentStage = -1;
    engine::Ref<OffersManager> offersManager;
    engine::Ref<InputManager> inputManager;
    engine::Ref<PopupsManager> popupsManager;
    bool isActive = false;
    bool isCompleted = false;
    bool isSkipped = false;
};

// The second skin's tutorial: the classic round without the room-info step (the second skin's lobby
// opens a room without it), and a last step in the new lobby that shows its slots strip.
class VerdaneTutorialController : public TutorialController {
protected:
    void CreateStages(engine::Component* routineHost, const engine::TemplatePtr& widgetBlockerPrefab) override;
};

void RegisterTutorialComponents();
