#pragma once

#include <map>
#include <string>

#include "analytics/IBingoAnalytic.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "ui/ConfirmGameExitPopupController.h"

namespace engine {
class Fields;
}
class ApplicationManager;
class InputManager;
class PopupController;
class PopupsManager;
class ScenesManager;

// The back-key rule of one screen: the key closes the popup on top of the stack; when there is none it
// may close (none at all, one that ignores the back key, or the round's set-up popup), the screen's
// own reaction runs. The exit confirmation is never closed by the key and never opened twice. A
// screen's controller makes its handler and disposes of it when it goes.
class EscapeButtonHandler {
public:
    EscapeButtonHandler(InputManager* inputManager, PopupsManager* popupsManager);
    virtual ~EscapeButtonHandler();
    EscapeButtonHandler(const EscapeButtonHandler&) = delete;
    EscapeButtonHandler& operator=(const EscapeButtonHandler&) = delete;

    // Stops listening to the key; a confirmation still open stays open, no longer answered here.
    virtual void Dispose();
    virtual void ProcessDialogResult(ConfirmGameExitPopupController::Result dialogResult) = 0;
    virtual void HandleEscapeButton() = 0;

    void ShowConfirmGameExitPopup(const std::string& description);
    static bool PopupIsConfirmGameExit(PopupController* popup);
    // Closes the popup with animation and answers true, unless it may not be closed with the key.
    bool TryHideCurrentPopup(PopupController* popup);
    ConfirmGameExitPopupController* PendingConfirmation() const { return confirmGameExitPopup.Get(); }

protected:
    engine::Ref<InputManager> inputManager;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<ConfirmGameExitPopupController> confirmGameExitPopup;

private:
    void OnEscapeButtonClicked();
    void OnConfirmationHidden();

    engine::Subscription escapeClicked;
    engine::Subscription confirmationHidden;
    bool disposed = false;
};

// The lobby's rule: the key asks whether to quit the game.
class LobbyEscapeButtonHandler : public EscapeButtonHandler {
public:
    LobbyEscapeButtonHandler(InputManager* inputManager, PopupsManager* popupsManager,
                             ApplicationManager* applicationManager);
    void HandleEscapeButton() override;
    void ProcessDialogResult(ConfirmGameExitPopupController::Result dialogResult) override;

private:
    engine::Ref<ApplicationManager> applicationManager;
};

// A slot room's rule: the key goes back to the last lobby.
class SlotEscapeButtonHandler : public EscapeButtonHandler {
public:
    SlotEscapeButtonHandler(InputManager* inputManager, ScenesManager* scenesManager, PopupsManager* popupsManager);
    void HandleEscapeButton() override;
    void ProcessDialogResult(ConfirmGameExitPopupController::Result dialogResult) override;
    void ExitToLobby() { LoadLobby(); }

private:
    void LoadLobby();
    engine::Ref<ScenesManager> scenesManager;
};

// A hint that names the back key ("Back to the lobby: Esc"): its widget is drawn only while the key
// would act, so it promises nothing while the tutorial or a load holds the key.
class EscapeButtonHint : public engine::Component {
public:
    void Reflect(engine::Fields& f);

protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    void Refresh();
};
