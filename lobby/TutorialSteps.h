#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/CardProviders.h"
#include "lobby/TutorialController.h"

class GameController;
class SettingsPopupController;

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

// The round setup: waits for the round and its setup popup, input off meanwhile; the round's
// auto-daubers go to manual play.
class TutorialLetsPlayStep : public TutorialStep {
public:
    using TutorialStep::TutorialStep;
    std::string PopupName() const override { return "TutorialLetsPlay"; }
    std::string StepNameForAnalytic() const override { return "lets_play"; }
    void Execute() override;
    void OnComplete() override;

protected:
    void ShowWhenSetupIsOpen();

private:
    void OnSetupShown();
    engine::Subscription popupShown;
};

// The winning lines at the round's start; the tutorial's own card and balls play this round.
class TutorialCombinationsStep : public TutorialStep {
public:
    // Deals one ordinary card whose main diagonal is called first: cells (3, 3), (1, 1), (0, 0), then
    // the rest at random, so three daubs and one power-up on (4, 4) make a bingo.
    class TutorialSequenceProvider : public BasicCardProvider, public IBallsSequenceProvider {
    public:
        std::vector<std::uint8_t> GetSequence() override;
        CardDataPtr GetCard() override { return card; }

    private:
        CardDataPtr card;
    };

    using TutorialStep::TutorialStep;
    std::string PopupName() const override { return "TutorialCombinations"; }
    std::string StepNameForAnalytic() const override { return "combinations"; }
    void Execute() override;
    void OnComplete() override;

private:
    void OnGameInitialization();
    void OnRoundStarted();
    engine::Ref<GameController> gameController;
    std::shared_ptr<ICardProvider> cardProvider;
    engine::Subscription gameInitialization, roundStarted;
};

// A called number to daub: the popup points at its cell.
class TutorialNumber1Step : public TutorialStep {
public:
    using TutorialStep::TutorialStep;
    std::string PopupName() const override { return "TutorialNumber1"; }
    std::string StepNameForAnalytic() const override { return "number1"; }
    void Execute() override;
    void OnComplete() override;

    std::uint8_t CurrentNumber = 0;

protected:
    engine::Ref<GameController> gameController;

private:
    engine::Subscription numberWasCalled;
};

class TutorialNumber2Step : public TutorialNumber1Step {
public:
    using TutorialNumber1Step::TutorialNumber1Step;
    std::string PopupName() const override { return "TutorialNumber2"; }
    std::string StepNameForAnalytic() const override { return "number2"; }
};

class TutorialNumber3Step : public TutorialNumber2Step {
public:
    using TutorialNumber2Step::TutorialNumber2Step;
    std::string PopupName() const override { return "TutorialNumber3"; }
    std::string StepNameForAnalytic() const override { return "number3"; }
};

class TutorialPowerUpStep : public TutorialStep {
public:
    using TutorialStep::TutorialStep;
    std::string PopupName() const override { return "TutorialPowerUp"; }
    std::string StepNameForAnalytic() const override { return "power_up"; }
};

// The bingo claim, once the power-up has daubed its cell; the balls wait meanwhile.
class TutorialBingoStep : public TutorialStep {
public:
    using TutorialStep::TutorialStep;
    std::string PopupName() const override { return "TutorialBingo"; }
    std::string StepNameForAnalytic() const override { return "bingo"; }
    void Execute() override;
    void OnComplete() override;

private:
    engine::Ref<GameController> gameController;
    engine::Subscription cellDaubed;
};

// The round rewards.
class TutorialWinStep : public TutorialStep {
public:
    using TutorialStep::TutorialStep;
    std::string PopupName() const override { return "TutorialWin"; }
    std::string StepNameForAnalytic() const override { return "win"; }
    void Execute() override;
    void OnComplete() override;

private:
    engine::Subscription popupShown;
};

// The top bar's menu, once the next round's setup is open; input stays on while it waits.
class TutorialMenuStep : public TutorialLetsPlayStep {
public:
    using TutorialLetsPlayStep::TutorialLetsPlayStep;
    std::string PopupName() const override { return "TutorialMenu"; }
    std::string StepNameForAnalytic() const override { return "menu"; }
    void Execute() override;
};

// Return-to-lobby in the settings popup, once it has appeared.
class TutorialSettingsStep : public TutorialStep {
public:
    using TutorialStep::TutorialStep;
    std::string PopupName() const override { return "TutorialSettings"; }
    std::string StepNameForAnalytic() const override { return "settings"; }
    void Execute() override;
    void OnComplete() override;
    SettingsPopupController* Settings() const;

private:
    void Take(SettingsPopupController& popup);
    engine::Ref<SettingsPopupController> settings;
    engine::Subscription popupShown, popupWasShown;
};

// The second skin's last step: in the lobby the tutorial returns to, its slots strip.
class TutorialSlotsStep : public TutorialLobbyStep {
public:
    using TutorialLobbyStep::TutorialLobbyStep;
    std::string PopupName() const override { return "TutorialSlots"; }
    std::string StepNameForAnalytic() const override { return "slots"; }
};

// The round setup's standard-patterns choice (no list holds it).
class TutorialStandardPatternsCondition : public TutorialStep {
public:
    using TutorialStep::TutorialStep;
    std::string PopupName() const override { return "TutorialStandardPatterns"; }
    std::string StepNameForAnalytic() const override { return "standard_patterns"; }
    void Execute() override;
    void OnComplete() override;

private:
    void Go();
    engine::Subscription popupShown;
};

namespace TutorialSteps {
// The round controller of a classic room, when one is running.
GameController* ClassicGameController();
// The classic list of steps, in run order.
void CreateClassicStages(std::vector<std::unique_ptr<TutorialStep>>& stages, engine::Component* host,
                         const engine::TemplatePtr& blocker, PopupsManager* popupsManager);
// The second skin's list: no room-info step, and the slots step last.
void CreateVerdaneStages(std::vector<std::unique_ptr<TutorialStep>>& stages, engine::Component* host,
                         const engine::TemplatePtr& blocker, PopupsManager* popupsManager);
}  // namespace TutorialSteps
