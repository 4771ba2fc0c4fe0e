#pragma once

#include <string>

#include "core/config/ScenarioLocation.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/animation/Animation.h"
#include "monetization/OfferPopupAction.h"
#include "ui/PopupView.h"
#include "ui/RealtimePlayback.h"

namespace engine {
class Fields;
}  // namespace engine
class OffersManager;
class PopupsManager;

// The one popup into which the offers manager puts each offer screen: it plays the screen's show and
// hide animations and sounds (in real time when the game's time is stopped) and tells when the hide
// has finished. A hide whose end never comes (a broken animation) ends after hideTimeOutSeconds of
// real time, so the game is never left frozen behind an invisible screen.
class OfferPopup : public PopupView {
public:
    static constexpr const char* DefaultShowAnimationName = "Show Fall";
    static int ShowBool();
    static int NoVoiceBool();

    std::string hideAnimationName = "Hide Fall";
    std::string showAnimationName = "Show Fall";
    std::string soundKeyForHiding;
    std::string soundKeyForShowing;
    bool pauseTime = true;
    float hideTimeOutSeconds = 5;

    engine::GameObject* View() const { return view.Get(); }
    void SetView(engine::GameObject* value) { view = value; }
    engine::Animation* AnimatedComponent() const { return animatedComponent.Get(); }
    // Also hands the component to the real-time player.
    void SetAnimatedComponent(engine::Animation* value);
    engine::Animator* AnimatorComponent() const { return animatorComponent.Get(); }
    // Runs the animator in real time and listens for the end of its hide animation.
    void SetAnimatorComponent(engine::Animator* value);
    bool IsShowing() const { return isShowing; }

    virtual void Show();
    void Hide() override;

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Routine HideRoutine();
    engine::Routine HideTimeOut();
    void Hided();

    engine::Ref<engine::GameObject> view;
    engine::Ref<IgnoreTimeScaleAnimation> ignoreTimeScaleAnimation;
    engine::Ref<engine::Animation> animatedComponent;
    engine::Ref<engine::Animator> animatorComponent;
    engine::Subscription hidedSubscription;
    bool isShowing = false;
};

// Added to a screen's animator object; the screen's hide animation calls one of the two at its end.
class OfferPopupAnimationHideObserver : public engine::Component {
public:
    engine::Event<> Hided;
    virtual void OnDisappearAnimationFinished() { Hided.Invoke(); }
    void OnHided() { Hided.Invoke(); }

protected:
    void Awake() override;
};

// The action "Offer": a button on one screen that opens the offers of another location, enabled or
// disabled by whether that location has an offer now (checked every 5 seconds of game time and after
// each of its offers ended).
class OfferWrapperAction : public OfferPopupAction {
public:
    OfferWrapperAction(ActionData data, ElementMapPtr elements, OffersManager* offersManager,
                       engine::Component* contextBehaviour, PopupsManager* popupsManager);
    ~OfferWrapperAction() override;

    void Dispose() override;
    ScenarioLocation Location() const { return location; }

private:
    void CheckState(bool force);
    void Click();
    static engine::Routine CheckRoutine(OfferWrapperAction* self);

    OffersManager* offersManager;
    engine::Ref<engine::Component> contextBehaviour;
    engine::RoutineHandle checkRoutine;
    ScenarioLocation location = ScenarioLocation::ReturnToLobby;
    engine::Ref<engine::GameObject> disabledState;
    engine::Ref<engine::GameObject> enabledState;
    bool lastState = false;
    engine::Subscription offerFinished;
    bool disposed = false;
};

// Makes the offer components known to templates ("UIElement", "OfferPopup" ...).
void RegisterOfferComponents();
// Registers the action kinds built into the offers engine ("Offer").
void RegisterOfferActions();
