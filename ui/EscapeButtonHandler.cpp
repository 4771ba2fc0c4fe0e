/*
 * Decides what the back key does on a screen. A press goes to the current popup first: an open
 * exit question swallows it, a popup that allows it is hidden, and otherwise the screen's own
 * HandleEscapeButton runs. ShowConfirmGameExitPopup opens the question and, once it is hidden, its
 * result goes to ProcessDialogResult. The lobby asks before it quits, while slot rooms go to the
 * lobby without asking. EscapeButtonHint shows its widgets only while the key can be used.
 */
#include "ui/EscapeButtonHandler.h"

#include "analytics/Analytic.h"
#include "core/ApplicationManager.h"
#include "core/InputManager.h"
#include "core/ScenesManager.h"
#include "core/config/GameFlow.h"
#include "core/config/Localisation.h"
#include "engine/ui/UIWidget.h"
#include "ui/PopupsManager.h"

EscapeButtonHandler::EscapeButtonHandler(InputManager* inputManager, PopupsManager* popupsManager)
    : inputManager(inputManager), popupsManager(popupsManager) {
    // Without an input manager nothing is subscribed, and the handler does not react to the key.
    if (inputManager) escapeClicked = inputManager->EscapeButtonClicked.Add([this] { OnEscapeButtonClicked(); });
}

EscapeButtonHandler::~EscapeButtonHandler() {
    Dispose();
}

void EscapeButtonHandler::Dispose() {
    // The destructor calls this as well, so a second call has to do nothing.
    if (disposed) return;
    disposed = true;
    escapeClicked.Reset();
    confirmationHidden.Reset();
    confirmGameExitPopup = {};
}

bool EscapeButtonHandler::PopupIsConfirmGameExit(PopupController* popup) {
    return popup && dynamic_cast<ConfirmGameExitPopupController*>(popup) != nullptr;
}

bool EscapeButtonHandler::TryHideCurrentPopup(PopupController* popup) {
    // False means the press was not used up, so the screen's rule runs even while a popup that
    // ignores the key is open.
    if (!popup || popup->IgnoreEscapeButton()) return false;
    // The round's set-up popup stays; the screen's own rule runs instead.
    if (popup->StaysOnBackKey()) return false;
    PopupsManager* popups = popupsManager.Get();
    if (!popups) return false;
    popups->HidePopupWithEscapeButton(popup);
    return true;
}

void EscapeButtonHandler::OnEscapeButtonClicked() {
    PopupsManager* popups = popupsManager.Get();
    PopupController* popup = popups ? popups->GetCurrentPopup() : nullptr;
    // Keeps a second press from hiding the question or opening another one on top.
    if (PopupIsConfirmGameExit(popup)) return;
    if (TryHideCurrentPopup(popup)) return;
    HandleEscapeButton();
}

void EscapeButtonHandler::ShowConfirmGameExitPopup(const std::string& description) {
    PopupsManager* popups = popupsManager.Get();
    ConfirmGameExitPopupController* popup = popups ? popups->ShowConfirmGameExitPopup(description) : nullptr;
    // Without a popup there is no result to wait for, so the press ends here.
    if (!popup) return;
    confirmGameExitPopup = popup;
    // The answer is read when the popup hides, so whichever way it closes leads through the same
    // path.
    confirmationHidden = popup->Hidden.Add([this](PopupController&, const EventArgs&) { OnConfirmationHidden(); });
}

void EscapeButtonHandler::OnConfirmationHidden() {
    ConfirmGameExitPopupController* popup = confirmGameExitPopup.Get();
    if (!popup) return;
    // Unsubscribing and clearing the Ref come before ProcessDialogResult, so one question is
    // answered once and the screen may open a new one from there. The result is copied first,
    // while the popup is still at hand.
    confirmationHidden.Reset();
    ConfirmGameExitPopupController::Result result = popup->DialogResult();
    confirmGameExitPopup = {};
    ProcessDialogResult(result);
}

// ----- the lobby -----

LobbyEscapeButtonHandler::LobbyEscapeButtonHandler(InputManager* inputManager, PopupsManager* popupsManager,
                                                   ApplicationManager* applicationManager)
    : EscapeButtonHandler(inputManager, popupsManager), applicationManager(applicationManager) {}

void LobbyEscapeButtonHandler::HandleEscapeButton() {
    ShowConfirmGameExitPopup(Localisation::GetString("ConfirmLobbyExit_Description"));
}

void LobbyEscapeButtonHandler::ProcessDialogResult(ConfirmGameExitPopupController::Result dialogResult) {
    // Any other result leaves the player in the lobby.
    if (dialogResult != ConfirmGameExitPopupController::Result::Quit) return;
    if (ApplicationManager* manager = applicationManager.Get()) manager->QuitWithDelay();
}

// ----- slot rooms -----

SlotEscapeButtonHandler::SlotEscapeButtonHandler(InputManager* inputManager, ScenesManager* scenesManager,
                                                 PopupsManager* popupsManager)
    : EscapeButtonHandler(inputManager, popupsManager), scenesManager(scenesManager) {}

void SlotEscapeButtonHandler::HandleEscapeButton() {
    LoadLobby();
}

void SlotEscapeButtonHandler::ProcessDialogResult(ConfirmGameExitPopupController::Result dialogResult) {
    // In a slot room Quit means leaving for the lobby, not ending the game.
    if (dialogResult == ConfirmGameExitPopupController::Result::Quit) LoadLobby();
}

void SlotEscapeButtonHandler::LoadLobby() {
    if (ScenesManager* scenes = scenesManager.Get()) scenes->LoadLastLobby(false);
}

// ----- the back key's hint -----

void EscapeButtonHint::Reflect(engine::Fields&) {}

void EscapeButtonHint::OnEnable() { Refresh(); }

// Checked again each frame, so the hint follows a change in CanUseEscapeButton without needing an
// event.
void EscapeButtonHint::LateUpdate() { Refresh(); }

void EscapeButtonHint::Refresh() {
    InputManager* input = InputManager::Instance();
    // A missing input manager counts as an unusable key, so the hint is hidden.
    const bool shown = input && input->CanUseEscapeButton();
    // Widgets already in the right state are skipped, since this runs every frame.
    for (engine::UIWidget* widget : gameObject().GetComponents<engine::UIWidget>())
        if (widget->enabled() != shown) widget->SetEnabled(shown);
}
