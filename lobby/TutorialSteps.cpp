/*
 * Runs the tutorial's steps: a step's Execute waits for the moment its popup makes sense, such as
 * a lobby, an open popup or a game event, and then calls ShowPopupForCurrentStep. The waits on
 * events are subscriptions held in members, dropped when they fire and again in OnComplete, so a
 * finished step cannot be woken late. Several steps switch input off while they wait and on just
 * before their popup shows, so those calls must stay paired. Steps 4 and 9 also change the running
 * game (its card provider, its ball pause) and undo that in OnComplete. The two Create functions
 * at the end fix which steps run and in what order.
 */
#include "lobby/TutorialSteps.h"

#include <algorithm>

#include "game/GameController.h"
#include "lobby/InputHelper.h"
#include "lobby/LobbyController.h"
#include "round_ui/InfoPopups.h"
#include "round_ui/LetsPlayPopupController.h"
#include "round_ui/RoundRewardsPopup.h"
#include "ui/PopupsManager.h"
#include "ui/SettingsPopup.h"

// Null when there is no game or the current one is of another type, so callers test the result
// before using it.
GameController* TutorialSteps::ClassicGameController() {
    return dynamic_cast<GameController*>(GameControllerBase::Instance());
}

// ----- steps 1 and 13: the lobby -----

void TutorialLobbyStep::Execute() {
    if (LobbyController::Instance()) {
        ShowPopupForCurrentStep();
        return;
    }
    // The step can begin before the lobby exists, so the popup is held back until there is an
    // instance to point into.
    WaitFor([] { return LobbyController::Instance() != nullptr; }, [this] { ShowPopupForCurrentStep(); });
}

// ----- step 3: the round setup (and step 11's wait) -----

void TutorialLetsPlayStep::Execute() {
    AfterGame([this] {
        InputHelper::SwitchOff();
        ShowWhenSetupIsOpen();
    });
}

// Looks for an open setup popup before subscribing: PopupShown reports popups as they show, so one
// that is already up would otherwise be waited for in vain.
void TutorialLetsPlayStep::ShowWhenSetupIsOpen() {
    PopupsManager* popups = popupsManager.Get();
    if (!popups) return;
    if (popups->FindPopup<LetsPlayPopupController>()) {
        OnSetupShown();
        return;
    }
    popupShown = popups->PopupShown.Add([this](PopupController& popup) {
        // Other popups may show first; they are ignored and the subscription stays until the round
        // setup arrives.
        if (dynamic_cast<LetsPlayPopupController*>(&popup)) OnSetupShown();
    });
}

void TutorialLetsPlayStep::OnSetupShown() {
    popupShown.Reset();
    // Steps 5 to 7 need the player to tap the called number, which automatic daubing would take
    // away from them.
    if (GameController* game = TutorialSteps::ClassicGameController()) game->DisableAutoDaub();
    InputHelper::SwitchOn();
    ShowPopupForCurrentStep();
}

void TutorialLetsPlayStep::OnComplete() {
    TutorialStep::OnComplete();
    popupShown.Reset();
    // Input goes off again between steps; step 4 turns it back on once its round has started.
    InputHelper::SwitchOff();
}

// ----- step 11: the menu -----

void TutorialMenuStep::Execute() {
    // Shares step 3's wait for the round setup, but turns input on as soon as the base call
    // returns instead of leaving that to OnSetupShown alone.
    TutorialLetsPlayStep::Execute();
    InputHelper::SwitchOn();
}

// ----- step 4: the winning lines, and the tutorial's round -----

std::vector<std::uint8_t> TutorialCombinationsStep::TutorialSequenceProvider::GetSequence() {
    // The card is drawn here and kept, because the sequence is built from its numbers.
    card = BasicCardProvider::GetCard();
    std::vector<std::uint8_t> sequence = BasicBallsSequenceProvider::ShuffleNumbers(75);
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint8_t number = card->Cells[i][i].number;
        // The diagonal's first four numbers are taken out of the shuffle first, so that putting
        // them in front below does not make them occur twice.
        sequence.erase(std::remove(sequence.begin(), sequence.end(), number), sequence.end());
    }
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint8_t number = card->Cells[i][i].number;
        // Each insert goes to the front, so the order is reversed, and a cell holding 0 has no
        // number to call. A diagonal of 5, 20, 0, 50 makes the sequence start 50, 20, 5.
        // Cells[4][4] is not moved forward, which leaves that end of the diagonal open for the
        // power-up.
        if (number != 0) sequence.insert(sequence.begin(), number);
    }
    return sequence;
}

// Two stages of one round: the initialization handler installs the prepared card and numbers, and
// the round-start handler then shows the popup.
void TutorialCombinationsStep::Execute() {
    AfterGame([this] {
        GameController* game = TutorialSteps::ClassicGameController();
        if (!game) return;
        gameController = game;
        gameInitialization = game->GameInitialization.Add([this] { OnGameInitialization(); });
        roundStarted = game->RoundStarted.Add([this] { OnRoundStarted(); });
    });
}

void TutorialCombinationsStep::OnGameInitialization() {
    gameInitialization.Reset();
    GameController* game = gameController.Get();
    if (!game) return;
    auto provider = std::make_shared<TutorialSequenceProvider>();
    // One object serves as both sequence and card provider, so the numbers called match the card
    // they were taken from.
    game->BallsSequenceProvider = provider;
    // Must be saved before the next line overwrites it; OnComplete puts it back.
    cardProvider = game->CardProvider;
    game->CardProvider = provider;
    game->SetUsersCount(0);
    // The collection may not exist yet, and the lines below dereference it. It is filled with the
    // one wild cell that step 8 uses before being marked read-only.
    if (!game->PowerUps) game->PowerUps = std::make_shared<PowerupsGameCollection>();
    game->PowerUps->UpdateData({{PowerUpType::WildCell, 1}});
    game->PowerUps->ReadOnly = true;
}

void TutorialCombinationsStep::OnRoundStarted() {
    roundStarted.Reset();
    GameController* game = gameController.Get();
    if (!game) return;
    game->TimeTillNextCall = 0;
    // Holds the calls while the player reads the winning lines; OnComplete releases them.
    game->PausedBingoBalls = true;
    // Opened before the step's own popup, whose target is the OK button inside it.
    if (PopupsManager* popups = popupsManager.Get()) popups->ShowCombinationsPopup(BingoLine::GetClassicLines());
    ShowPopupForCurrentStep();
    InputHelper::SwitchOn();
}

void TutorialCombinationsStep::OnComplete() {
    TutorialStep::OnComplete();
    gameInitialization.Reset();
    roundStarted.Reset();
    if (GameController* game = gameController.Get()) {
        // The saved provider is empty if the step ends before initialization ran, and then the
        // game's provider was never replaced.
        if (cardProvider) game->CardProvider = cardProvider;
        game->PausedBingoBalls = false;
    }
}

// ----- steps 5 to 7: the called numbers -----

void TutorialNumber1Step::Execute() {
    AfterGame([this] {
        GameController* game = TutorialSteps::ClassicGameController();
        if (!game) return;
        gameController = game;
        InputHelper::SwitchOff();
        numberWasCalled = game->NumberWasCalled.Add([this](std::uint8_t number) {
            // Dropping the subscription first keeps a later call from changing CurrentNumber while
            // the player is still looking for this one. The number is stored before the popup
            // shows, since the popup points at its cell.
            numberWasCalled.Reset();
            CurrentNumber = number;
            if (GameController* g = gameController.Get()) g->TimeTillNextCall = 0.5f;
            InputHelper::SwitchOn();
            ShowPopupForCurrentStep();
        });
    });
}

void TutorialNumber1Step::OnComplete() {
    numberWasCalled.Reset();
    TutorialStep::OnComplete();
}

// ----- step 9: the bingo claim -----

void TutorialBingoStep::Execute() {
    GameController* game = TutorialSteps::ClassicGameController();
    gameController = game;
    InputHelper::SwitchOff();
    if (!game) return;
    // No further numbers are called between the power-up's daub and the player's bingo claim.
    game->PausedBingoBalls = true;
    // Which cell was daubed does not matter here; the first daub by a power-up is the signal.
    cellDaubed = game->CellDaubedByPowerup.Add([this](std::uint8_t, std::uint8_t) {
        cellDaubed.Reset();
        InputHelper::SwitchOn();
        ShowPopupForCurrentStep();
    });
}

void TutorialBingoStep::OnComplete() {
    TutorialStep::OnComplete();
    if (GameController* game = gameController.Get()) game->PausedBingoBalls = false;
    cellDaubed.Reset();
}

// ----- step 10: the round rewards -----

void TutorialWinStep::Execute() {
    InputHelper::SwitchOff();
    PopupsManager* popups = popupsManager.Get();
    if (!popups) return;
    // Only popups shown from now on are seen, so this step has to begin before the round rewards
    // appear.
    popupShown = popups->PopupShown.Add([this](PopupController& popup) {
        if (!dynamic_cast<RoundRewardsPopupController*>(&popup)) return;
        popupShown.Reset();
        InputHelper::SwitchOn();
        ShowPopupForCurrentStep();
    });
}

void TutorialWinStep::OnComplete() {
    popupShown.Reset();
    TutorialStep::OnComplete();
}

// ----- step 12: back to the lobby from the settings -----

SettingsPopupController* TutorialSettingsStep::Settings() const { return settings.Get(); }

// Waits in two stages: first for the settings popup to exist, then, in Take, for it to have
// finished appearing.
void TutorialSettingsStep::Execute() {
    PopupsManager* popups = popupsManager.Get();
    if (!popups) return;
    if (auto* open = popups->FindPopup<SettingsPopupController>()) {
        Take(*open);
        return;
    }
    popupShown = popups->PopupShown.Add([this](PopupController& popup) {
        if (auto* shown = dynamic_cast<SettingsPopupController*>(&popup)) Take(*shown);
    });
}

void TutorialSettingsStep::Take(SettingsPopupController& popup) {
    popupShown.Reset();
    settings = &popup;
    // Used for both outcomes below. It captures only the step, not Take's parameter, because it
    // may run long after Take has returned.
    auto show = [this] {
        popupWasShown.Reset();
        InputHelper::SwitchOn();
        ShowPopupForCurrentStep();
    };
    // The menu's own handler may have opened it, and it may have appeared, before this step began.
    if (popup.WasShown()) {
        show();
        return;
    }
    popupWasShown = popup.PopupWasShown.Add(show);
}

void TutorialSettingsStep::OnComplete() {
    // The step can end during either stage of the wait, so both subscriptions are dropped.
    popupShown.Reset();
    popupWasShown.Reset();
    TutorialStep::OnComplete();
}

// ----- the standard-patterns choice -----

void TutorialStandardPatternsCondition::Execute() {
    // Follows step 3's pattern of looking for the open round setup and otherwise waiting for it,
    // but starts at once and leaves auto-daub alone.
    InputHelper::SwitchOff();
    PopupsManager* popups = popupsManager.Get();
    if (!popups) return;
    if (popups->FindPopup<LetsPlayPopupController>()) {
        Go();
        return;
    }
    popupShown = popups->PopupShown.Add([this](PopupController& popup) {
        if (dynamic_cast<LetsPlayPopupController*>(&popup)) Go();
    });
}

void TutorialStandardPatternsCondition::Go() {
    popupShown.Reset();
    InputHelper::SwitchOn();
    ShowPopupForCurrentStep();
}

void TutorialStandardPatternsCondition::OnComplete() {
    TutorialStep::OnComplete();
    popupShown.Reset();
    InputHelper::SwitchOff();
}

// ----- the list -----

void TutorialSteps::CreateClassicStages(std::vector<std::unique_ptr<TutorialStep>>& stages, engine::Component* host,
                                        const engine::TemplatePtr& blocker, PopupsManager* popups) {
    // The vector owns the steps and its order is the playing order; host and popups are passed as
    // plain pointers.
    stages.push_back(std::make_unique<TutorialPortalStep>(1, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialPortalPlayStep>(2, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialLetsPlayStep>(3, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialCombinationsStep>(4, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialNumber1Step>(5, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialNumber2Step>(6, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialNumber3Step>(7, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialPowerUpStep>(8, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialBingoStep>(9, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialWinStep>(10, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialMenuStep>(11, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialSettingsStep>(12, blocker, host, popups));
}

void TutorialSteps::CreateVerdaneStages(std::vector<std::unique_ptr<TutorialStep>>& stages, engine::Component* host,
                                        const engine::TemplatePtr& blocker, PopupsManager* popups) {
    // Leaves out step 2 and adds step 13. Steps keep their numbers from the classic list, so a
    // number is not an index: step 3 sits at index 1 and step 13 at index 11.
    stages.push_back(std::make_unique<TutorialPortalStep>(1, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialLetsPlayStep>(3, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialCombinationsStep>(4, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialNumber1Step>(5, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialNumber2Step>(6, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialNumber3Step>(7, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialPowerUpStep>(8, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialBingoStep>(9, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialWinStep>(10, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialMenuStep>(11, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialSettingsStep>(12, blocker, host, popups));
    stages.push_back(std::make_unique<TutorialSlotsStep>(13, blocker, host, popups));
}
