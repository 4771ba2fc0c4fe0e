#pragma once

#include <memory>
#include <vector>

#include "lobby/TutorialController.h"

class GameController;

// Waits for the lobby, then shows the step's popup.
class TutorialLobbyStep : public TutorialStep {
public:
    using TutorialStep::TutorialStep;
    void Execute() override;
};

class TutorialPortalStep : public TutorialLobbyStep {
public:
    using TutorialLobbyStep::TutorialLobbyStep;
    std::string PopupName() const override { return "TutorialPortal"; }
    std::string StepNameForAnalytic() const override { return "portal"; }
};

class TutorialPortalPlayStep : public TutorialStep {
public:
    using TutorialStep::TutorialStep;
    std::string PopupName() const override { return "TutorialPortalPlay"; }
    std::string StepNameForAnalytic() const override { return "portal_play"; }
};

namespace TutorialSteps {
// The round controller of a classic room, when one is running.
GameController* ClassicGameController();
// The classic list of steps, in run order.
void CreateClassicStages(std::vector<std::unique_ptr<TutorialStep>>& stages, engine::Component* host,
                         const engine::TemplatePtr& blocker, PopupsManager* popupsManager);
}  // namespace TutorialSteps
