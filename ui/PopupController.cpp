/*
 * Carries a popup from its first frame to its destruction. Start listens to the view's close
 * event; a close goes through HideInternal to the manager, which calls Hide back and then drops
 * the popup from its stack. The base Hide destroys the object and raises Hidden. The animated kind
 * puts the animator's "show" flag in between: its Hide clears the flag, and the base Hide runs
 * when the clip's end message arrives, or at once when there is no animation to wait for.
 */
#include "ui/PopupController.h"

#include "engine/World.h"
#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"
#include "ui/DepthUtility.h"
#include "ui/PopupView.h"
#include "ui/PopupsManager.h"

// ----- PopupController -----

::PopupView* PopupController::PopupView() {
    // A search that finds no view is not remembered, so a later call searches again.
    if (!popupView) popupView = GetComponent<::PopupView>();
    return popupView.Get();
}

void PopupController::Start() {
    if (::PopupView* view = PopupView())
        closeClickedSubscription = view->CloseClicked.Add([this] { PopupView_CloseClicked(); });
}

void PopupController::PopupView_CloseClicked() {
    HideInternal(true);
}

void PopupController::HideInternal(bool animate) {
    if (PopupsManager* manager = PopupsManager::Instance())
        manager->HidePopup(this, animate);
    else
        Hide(animate);
}

void PopupController::Show() {
    if (PopupsManager* manager = PopupsManager::Instance()) manager->OnPopupShow(*this);
}

void PopupController::Hide(bool /*animate*/) {
    // The object lives until the end of the frame, so the handlers of Hidden below can still read
    // a result from the sender.
    engine::Destroy(&gameObject());
    OnHidden();
}

int PopupController::SetDepth(int depth) {
    return DepthUtility::SetDepth(&gameObject(), depth, 2, false, false);
}

void PopupController::OnHidden() {
    std::shared_ptr<const EventArgs> arguments = GetHiddenArguments();
    // An override may return null, but the handlers take a reference, so the shared empty
    // arguments stand in.
    if (!arguments) arguments = EventArgs::Empty();
    Hidden.Invoke(*this, *arguments);
}

void PopupController::Reflect(engine::Fields& f) {
    f.Value("ignoreEscapeButton", ignoreEscapeButton);
}

// ----- AnimatedPopupController -----

int AnimatedPopupController::ShowHash() {
    static const int hash = engine::Animator::StringToHash("show");
    return hash;
}

engine::Animator* AnimatedPopupController::Animator() {
    // The flag remembers a failed search too: a popup without an animator is searched once, not on
    // every call.
    if (!animatorLooked) {
        animatorLooked = true;
        animator = GetComponent<engine::Animator>();
    }
    return animator.Get();
}

void AnimatedPopupController::Awake() {
    // The animation clips call these by name at their ends.
    RegisterMessage("OnAppearAnimationFinished",
                    [this](const std::optional<std::string>&) { OnAppearAnimationFinished(); });
    RegisterMessage("OnDisappearAnimationFinished",
                    [this](const std::optional<std::string>&) { OnDisappearAnimationFinished(); });
}

void AnimatedPopupController::Show() {
    if (isShowing) return;
    isShowing = true;
    if (fullScreen) {
        if (showRoutine) StopCoroutine(showRoutine);
        showRoutine = StartCoroutine(ShowFullScreen());
    } else if (engine::Animator* a = Animator()) {
        a->SetBool(ShowHash(), true);
    }
    PopupController::Show();
}

engine::Routine AnimatedPopupController::ShowFullScreen() {
    if (!Animator()) co_return;  // without an animation the cameras stay on
    Animator()->SetBool(ShowHash(), true);
    // One frame, to its end: animators advance late in the frame, so the appear state has begun by then.
    co_await engine::EndOfFrame{};
    while (true) {
        engine::Animator* a = Animator();
        if (!a) co_return;
        // normalizedTime counts plays of the clip: 0.4 waits another frame, 1.0 or more means the
        // clip has run through once. The animator is fetched anew on each pass because it may be
        // gone after a wait.
        if (a->GetCurrentAnimatorStateInfo(0).normalizedTime >= 1) break;
        co_await engine::NextFrame{};
    }
    showRoutine = {};
    if (PopupsManager* manager = PopupsManager::Instance()) manager->EnableCameras(false);
}

void AnimatedPopupController::Hide(bool animate) {
    if (!isShowing) return;
    isShowing = false;
    if (fullScreen) {
        if (showRoutine) StopCoroutine(showRoutine);
        showRoutine = {};
        if (PopupsManager* manager = PopupsManager::Instance()) manager->EnableCameras(true);
    }
    // A handler of StartHiding may destroy this popup; the reference tells that without touching a
    // dead member.
    engine::Ref<engine::Component> self(this);
    StartHiding.Invoke(*this, *EventArgs::Empty());
    if (!self.IsAlive()) return;
    engine::Animator* a = Animator();
    if (!animate || !a) {
        PopupController::Hide(false);
        return;
    }
    // An animator that never left its first state (shown and hidden before it ran) has no disappear
    // animation to finish; waiting for one would leave an invisible popup behind that still blocks taps.
    bool appeared = true;
    if (const auto& controller = a->runtimeAnimatorController; controller && !controller->layers.empty()) {
        const auto& layer = controller->layers.front();
        std::string first = layer.defaultState;
        if (first.empty() && !layer.states.empty()) first = layer.states.front().name;
        // Example: the layer names no default state and its first state is "idle". If the animator
        // is still in "idle", appeared is false and the popup is hidden below without waiting.
        appeared = a->GetCurrentAnimatorStateInfo(0).name != first;
    }
    a->SetBool(ShowHash(), false);
    if (!appeared && self.IsAlive()) PopupController::Hide(false);
}

void AnimatedPopupController::OnDisappearAnimationFinished() {
    // The base is called directly: this class's own Hide would return at once, since isShowing is
    // already false.
    PopupController::Hide(false);
}

void AnimatedPopupController::Reflect(engine::Fields& f) {
    PopupController::Reflect(f);
    f.Value("fullScreen", fullScreen);
}
