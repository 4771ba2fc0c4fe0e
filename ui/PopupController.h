#pragma once

#include <memory>
#include <string>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "ui/EventArgs.h"

namespace engine {
class Animator;
class Fields;
}  // namespace engine

class PopupView;
class PopupsManager;

// The logic half of a popup, on the root of the popup's object tree; its view (a PopupView) sits on
// the same object. A popup is made and stacked by PopupsManager, set up by the operation that opened
// it, shown, and destroyed when it hides; Hidden then tells the opener, who reads the result from the
// sender.
class PopupController : public engine::Component {
public:
    using HiddenEvent = engine::Event<PopupController&, const EventArgs&>;

    // Raised once the popup has been hidden (its object is destroyed at the end of the frame).
    HiddenEvent Hidden;
    // The template path the popup was made from and the render layer of that template (both recorded
    // by the manager).
    std::string Path;
    int Layer = 0;

    bool IgnoreEscapeButton() const { return ignoreEscapeButton; }
    // The view on the same object, found on first use.
    ::PopupView* PopupView();

    virtual void Show();
    // Destroys the popup and reports it hidden; animate is for the kinds that animate.
    virtual void Hide(bool animate);
    // Lays the popup's draw-order containers out from depth; returns where the next popup begins.
    virtual int SetDepth(int depth);
    // Closes the popup through the manager, which also takes it off the popup stack.
    void HideInternal(bool animate);
    // The back key is about to close this popup; kinds with a result record how it was closed.
    virtual void OnClosedWithEscapeButton() {}
    // Whether a screen's back-key rule leaves this popup open and runs the screen's own reaction
    // instead (the round's set-up popup).
    virtual bool StaysOnBackKey() const { return false; }

    void Reflect(engine::Fields& f);

    bool ignoreEscapeButton = false;

protected:
    void Start() override;
    virtual void PopupView_CloseClicked();
    virtual void OnHidden();
    virtual std::shared_ptr<const EventArgs> GetHiddenArguments() const { return EventArgs::Empty(); }

    engine::Subscription closeClickedSubscription;

private:
    friend class PopupsManager;
    engine::Ref<::PopupView> popupView;
    // The manager's handlers on Hidden, so each is attached once.
    int managerHiddenToken = 0;
    int queueHiddenToken = 0;
};

// A popup with an appear and a disappear animation driven by the animator's boolean "show". A
// full-screen one switches the scene cameras off once it has appeared and on again when it hides.
class AnimatedPopupController : public PopupController {
public:
    // Raised when the popup starts to hide.
    HiddenEvent StartHiding;
    bool fullScreen = false;

    static int ShowHash();

    bool IsShowing() const { return isShowing; }
    // The animator on the same object, found on first use; null when the popup has none.
    engine::Animator* Animator();

    void Show() override;
    void Hide(bool animate) override;
    // Called by the appear animation at its end.
    virtual void OnAppearAnimationFinished() {}
    // Called by the disappear animation at its end: the popup is destroyed and reported hidden.
    virtual void OnDisappearAnimationFinished();

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    engine::Routine ShowFullScreen();

    engine::Ref<engine::Animator> animator;
    bool animatorLooked = false;
    bool isShowing = false;
    engine::RoutineHandle showRoutine;
};
