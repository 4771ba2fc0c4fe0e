#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/config/RewardDictionary.h"
#include "engine/template/Template.h"
#include "ui/PopupController.h"

class CharacterMessagePopupView;
class MessagePopupView;
class NotificationMessagePopupView;
class NotificationPopupView;
class VerdaneConfirmationPopupView;

// The message box: OK, and an optional cancel. The opener reads DialogResult in its Hidden handler.
class MessagePopupController : public AnimatedPopupController {
public:
    enum class Result : std::int32_t { Ok = 0, Cancel = 1 };

    Result DialogResult() const { return dialogResult; }
    void SetDialogResult(Result result) { dialogResult = result; }
    ::MessagePopupView* MessagePopupView();

    void Setup(const std::optional<std::string>& message, const std::optional<std::string>& button,
               const std::optional<std::string>& title);
    // Closed with the back key: a box the player could cancel reports Cancel, so the back key never
    // confirms; a box with OK alone still reports Ok.
    void OnClosedWithEscapeButton() override;

protected:
    // Replaces the base start: the view's OK and close both close the box, with their results.
    void Start() override;
    virtual void Subscribe();
    virtual void MessageAlertView_CloseClicked();
    virtual void MessagePopupView_OkClicked();

private:
    Result dialogResult = Result::Ok;
    engine::Subscription okClickedSubscription;
};

class ConfirmationPopupController : public MessagePopupController {};

// The confirmation box of the second skin: a message box with a coins reward.
class VerdaneConfirmationPopupController : public ConfirmationPopupController {
public:
    using MessagePopupController::Setup;
    void Setup(const std::optional<std::string>& message, const std::optional<std::string>& button,
               const std::optional<std::string>& title, std::int32_t coinsReward);
    ::VerdaneConfirmationPopupView* VerdaneConfirmationPopupView();
};

// A message box with a character figure; a template may ask for the full-size figure at creation.
class CharacterMessagePopupController : public MessagePopupController {
public:
    bool createCharacterOnCreation = false;
    ::CharacterMessagePopupView* CharacterMessagePopupView();
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};

// The notification box, drawn 100 depth units above its place in the stack.
class NotificationPopupController : public CharacterMessagePopupController {
public:
    void Setup(const engine::TemplatePtr& character, const std::string& messageText,
               const std::string& buttonText, const std::string& titleText, const RewardDictionary& reward);
    int SetDepth(int depth) override;
    ::NotificationPopupView* NotificationPopupView();
};

// The base of the popups that close themselves a set time (game time) after each showing.
class AutoHidedMessagePopupController : public AnimatedPopupController {
public:
    float duration = 0;

    void Initialize(float popupDuration) { duration = popupDuration; }
    void Show() override;
    void Reflect(engine::Fields& f);

private:
    engine::Routine HideAfterDuration();
};

// The short notification: a character and a text; it closes itself duration seconds of game time
// after its set-up.
class NotificationMessagePopupController : public AnimatedPopupController {
public:
    float duration = 2.5f;

    void Setup(const engine::TemplatePtr& character, const std::string& text);
    void Hide(bool animate) override;
    bool HideRoutineRunning() const { return static_cast<bool>(hideRoutine); }
    ::NotificationMessagePopupView* NotificationMessagePopupView();
    void Reflect(engine::Fields& f);

private:
    engine::Routine HideAfterDuration();
    engine::RoutineHandle hideRoutine;
};
