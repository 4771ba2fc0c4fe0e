#include "lobby/TutorialSteps.h"

#include "game/GameController.h"
#include "lobby/LobbyController.h"

void TutorialLobbyStep::Execute() {
    if (LobbyController::Instance()) {
        ShowPopupForCurrentStep();
        return;
    }
    WaitFor([] { return LobbyController::Instance() != nullptr; }, [this] { ShowPopupForCurrentStep(); });
}

GameController* TutorialSteps::ClassicGameController() {
    return dynamic_cast<GameController*>(GameControllerBase::Instance());
}

void TutorialSteps::CreateClassicStages(std::vector<std::unique_ptr<TutorialStep>>& stages, engine::Component* host,
                                        const engine::TemplatePtr& blocker, PopupsManager* popups) {
    stages.push_back(std::make_unique<TutorialPortalStep>(1, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialPortalPlayStep>(2, blocker, host, popups));
}
