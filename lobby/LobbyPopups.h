#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Event.h"
#include "engine/template/Template.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "ui/MessagePopupControllers.h"
#include "ui/MessagePopupViews.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class Fields;
}
class Game;
class Player;

// Asks whether to unlock a room early with keys; the opener unlocks it when the popup hides with Ok.
// Closing it any other way (its close button, the back key) reports Cancel.
class UnlockRoomWithKeysPopupController : public MessagePopupController {
public:
    void Setup(const std::shared_ptr<Game>& game, Player* player, std::int32_t keysCountToUnlock);
    // The back key never confirms an unlock, whatever buttons the template shows.
    void OnClosedWithEscapeButton() override { SetDialogResult(Result::Cancel); }
};

class UnlockRoomWithKeysPopupView : public MessagePopupView {};

// "You've unlocked <room>", hiding itself after duration seconds.
class UnlockSuccessfulPopupController : public AutoHidedMessagePopupController {
public:
    void Initialize(const std::shared_ptr<Game>& game);
    void Reflect(engine::Fields& f);
};

class UnlockSuccessfulPopupView : public PopupView {
public:
    engine::Ref<engine::UILabel> messageLabel;
    void Reflect(engine::Fields& f);
};

// The required update: the store's update page, when the configuration gives a safe address.
class UpdatePopupController : public AnimatedPopupController {
public:
    void Setup(std::int32_t coinsReward);
    // Opens "android_update_<bundle id>" when it is an https address or the store's own scheme;
    // anything else is logged and ignored. False when nothing was opened.
    static bool OpenUpdatePage();

protected:
    void Start() override;

private:
    engine::Subscription updateClicked;
};

class UpdatePopupView : public PopupView {
public:
    engine::Event<> UpdateButtonClicked;
    engine::Ref<engine::UIButton> updateButton;
    engine::Ref<engine::UILabel> messageLabel;
    void Setup(std::int32_t coinsReward);
    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    std::string messageTemplate;
};

// The first-run tutorial's offer: OK starts it, any other close declines.
class TutorialStartPopupController : public AnimatedPopupController {
public:
    bool Result() const { return result; }
    void Setup(const engine::TemplatePtr& characterPrefab);
    void Close(bool value);

protected:
    void Start() override;

private:
    bool result = false;
    engine::Subscription okClick;
};

class TutorialStartPopupView : public CharacterPopupView {
public:
    engine::Event<> OkClick;
    engine::Ref<engine::UIButton> okButton;
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
};

// The tutorial's end: a character and a close button, which is its OK.
class TutorialCompletePopup : public AnimatedPopupController {
public:
    void Setup(const engine::TemplatePtr& characterPrefab);
};

class TutorialCompletePopupView : public CharacterPopupView {};

void RegisterLobbyPopupComponents();
