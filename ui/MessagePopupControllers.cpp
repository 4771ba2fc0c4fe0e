/*
 * Turns clicks in popup views into a stored result followed by a hide, and passes the texts,
 * figures and rewards given by an opener on to the view. Each typed accessor casts PopupView(), so
 * a popup with another kind of view yields null and the set-up skips that view. The message boxes
 * subscribe in Start; their handlers write dialogResult first and then call HideInternal. The
 * self-closing popups run a coroutine that waits duration seconds and then hides: one starts it in
 * Show, the other in Setup.
 */
#include "ui/MessagePopupControllers.h"

#include "engine/World.h"
#include "engine/template/Fields.h"
#include "ui/DepthUtility.h"
#include "ui/GameCharacterProvider.h"
#include "ui/MessagePopupViews.h"

namespace {
// 32-bit arithmetic that wraps as the game's integers do.
int Wrap(std::int64_t v) {
    // The callers add in 64 bits, where the sum cannot overflow, and the cast to unsigned keeps
    // the low 32 bits: 2147483647 + 100 comes out as -2147483549.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}
}  // namespace

// ----- MessagePopupController -----

::MessagePopupView* MessagePopupController::MessagePopupView() {
    // The leading :: picks the view class; inside this class the plain name means this method.
    return dynamic_cast<::MessagePopupView*>(PopupView());
}

void MessagePopupController::Start() {
    Subscribe();
}

void MessagePopupController::Subscribe() {
    ::PopupView* view = PopupView();
    // OK needs a message view, while close is taken from whatever view there is. Both lambdas call
    // virtual handlers, so a subclass can change the reaction without subscribing again.
    if (auto* message = dynamic_cast<::MessagePopupView*>(view))
        okClickedSubscription = message->OkClicked.Add([this] { MessagePopupView_OkClicked(); });
    if (view) closeClickedSubscription = view->CloseClicked.Add([this] { MessageAlertView_CloseClicked(); });
}

void MessagePopupController::MessagePopupView_OkClicked() {
    // Set before the hide, because the opener reads the result once the popup is hidden.
    dialogResult = Result::Ok;
    HideInternal(true);
}

void MessagePopupController::MessageAlertView_CloseClicked() {
    dialogResult = Result::Cancel;
    HideInternal(true);
}

void MessagePopupController::Setup(const std::optional<std::string>& message,
                                   const std::optional<std::string>& button,
                                   const std::optional<std::string>& title) {
    if (::MessagePopupView* view = MessagePopupView()) view->Setup(message, button, title);
}

void MessagePopupController::OnClosedWithEscapeButton() {
    ::MessagePopupView* view = MessagePopupView();
    // Only the result is written here, no hide is started. Without a visible cancel button
    // dialogResult keeps its value, which is Ok unless something has set it.
    if (view && view->HasCancelButton()) dialogResult = Result::Cancel;
}

// ----- VerdaneConfirmationPopupController -----

::VerdaneConfirmationPopupView* VerdaneConfirmationPopupController::VerdaneConfirmationPopupView() {
    return dynamic_cast<::VerdaneConfirmationPopupView*>(PopupView());
}

void VerdaneConfirmationPopupController::Setup(const std::optional<std::string>& message,
                                               const std::optional<std::string>& button,
                                               const std::optional<std::string>& title,
                                               std::int32_t coinsReward) {
    MessagePopupController::Setup(message, button, title);
    // The reward needs its own cast: a plain message view still gets the three texts above and
    // just shows no coins.
    if (::VerdaneConfirmationPopupView* view = VerdaneConfirmationPopupView())
        view->SetCoinsReward(coinsReward);
}

// ----- CharacterMessagePopupController -----

::CharacterMessagePopupView* CharacterMessagePopupController::CharacterMessagePopupView() {
    return dynamic_cast<::CharacterMessagePopupView*>(PopupView());
}

void CharacterMessagePopupController::Awake() {
    MessagePopupController::Awake();
    // With the flag off no figure is requested here, and the box stays without one until a set-up
    // supplies it.
    if (!createCharacterOnCreation) return;
    if (::CharacterMessagePopupView* view = CharacterMessagePopupView())
        view->Setup(GameCharacterProvider::GetCharacter(GameCharacterProvider::CharacterType::FullSize));
}

void CharacterMessagePopupController::Reflect(engine::Fields& f) {
    MessagePopupController::Reflect(f);
    f.Value("createCharacterOnCreation", createCharacterOnCreation);
}

// ----- NotificationPopupController -----

::NotificationPopupView* NotificationPopupController::NotificationPopupView() {
    return dynamic_cast<::NotificationPopupView*>(PopupView());
}

void NotificationPopupController::Setup(const engine::TemplatePtr& character, const std::string& messageText,
                                        const std::string& buttonText, const std::string& titleText,
                                        const RewardDictionary& reward) {
    if (::NotificationPopupView* view = NotificationPopupView())
        view->Setup(character, messageText, buttonText, titleText, reward);
}

int NotificationPopupController::SetDepth(int depth) {
    // Drawn 100 units higher, while the next popup starts where it would without the lift.
    int next =
        DepthUtility::SetDepth(&gameObject(), Wrap(static_cast<std::int64_t>(depth) + 100), 2, false, false);
    // Takes the lift off again: for depth 40 the box starts at 140, and if the helper returns 145
    // the caller gets 45.
    return Wrap(static_cast<std::int64_t>(next) - 100);
}

// ----- AutoHidedMessagePopupController -----

void AutoHidedMessagePopupController::Show() {
    AnimatedPopupController::Show();
    // Every showing starts its own countdown; the first to end closes the popup.
    StartCoroutine(HideAfterDuration());
}

engine::Routine AutoHidedMessagePopupController::HideAfterDuration() {
    // The duration is read as the wait begins, so a later Initialize does not change a countdown
    // already running.
    co_await engine::WaitForSeconds{duration};
    HideInternal(true);
}

void AutoHidedMessagePopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Value("duration", duration);
}

// ----- NotificationMessagePopupController -----

::NotificationMessagePopupView* NotificationMessagePopupController::NotificationMessagePopupView() {
    return dynamic_cast<::NotificationMessagePopupView*>(PopupView());
}

void NotificationMessagePopupController::Setup(const engine::TemplatePtr& character,
                                               const std::string& text) {
    if (::NotificationMessagePopupView* view = NotificationMessagePopupView()) view->Setup(character, text);
    // A new set-up restarts the countdown: with 2.5 seconds, set-ups at 0 and 2 close a shown
    // notice at 4.5, not at 2.5.
    if (hideRoutine) StopCoroutine(hideRoutine);
    hideRoutine = StartCoroutine(HideAfterDuration());
}

engine::Routine NotificationMessagePopupController::HideAfterDuration() {
    co_await engine::WaitForSeconds{duration};
    // The time counts from set-up; a notice still waiting (behind the loading overlay, in the queue)
    // closes once it has been shown, instead of staying up for good.
    if (!IsShowing()) co_await engine::WaitUntil{[this] { return IsShowing(); }};
    // Cleared before hiding, so that if the hide reaches Hide below, it finds no handle and does
    // not stop the very routine it is running in.
    hideRoutine = {};
    HideInternal(true);
}

void NotificationMessagePopupController::Hide(bool animate) {
    AnimatedPopupController::Hide(animate);
    // A notice hidden early drops its countdown, which could otherwise close a later showing.
    // Clearing the handle also makes HideRoutineRunning report false.
    if (hideRoutine) {
        StopCoroutine(hideRoutine);
        hideRoutine = {};
    }
}

void NotificationMessagePopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Value("duration", duration);
}
