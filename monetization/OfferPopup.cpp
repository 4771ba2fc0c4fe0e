/*
 * Runs the life of an offer screen, from showing through hiding to the final switch-off, and holds
 * the button action that leads to another location's offers. Show activates the view and starts
 * its animation; Hide starts a routine that ends in Hided, which deactivates the view and clears
 * isShowing. With an Animation the routine itself waits for the clip, while with an Animator the
 * end arrives as an event from the observer on the animator's object. A time-out started by the
 * same routine covers the case where neither comes. The wrapper action keeps its enabled and
 * disabled views in step with the offers manager by polling and by listening for finished offers.
 */
#include "monetization/OfferPopup.h"

#include "core/AudioManager.h"
#include "core/Constants.h"
#include "core/Logger.h"
#include "engine/Time.h"
#include "engine/animation/Animation.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "monetization/ActionsFactory.h"
#include "monetization/OffersManager.h"
#include "monetization/TimeOffer.h"
#include "ui/PopupsManager.h"

// ----- OfferPopup -----

int OfferPopup::ShowBool() {
    // The name is hashed on the first call and the result is reused from then on.
    static const int hash = engine::Animator::StringToHash("show");
    return hash;
}

int OfferPopup::NoVoiceBool() {
    static const int hash = engine::Animator::StringToHash("noVoice");
    return hash;
}

void OfferPopup::Awake() { PopupView::Awake(); }

void OfferPopup::Start() {
    PopupView::Start();
    // The close button hides the screen; the screen's own actions report the result.
    if (engine::UIButton* button = CloseButton())
        engine::EventDelegate::Add(button->onClick, [this] { Hide(); }, false, this);
}

void OfferPopup::SetAnimatedComponent(engine::Animation* value) {
    animatedComponent = value;
    // Cleared before the null check, so removing the component also drops the player that belonged
    // to the previous one.
    ignoreTimeScaleAnimation = nullptr;
    if (!value) return;
    // The real-time player plays the clips of the object it sits on: the screen's.
    IgnoreTimeScaleAnimation* player = value->gameObject().GetComponent<IgnoreTimeScaleAnimation>();
    ignoreTimeScaleAnimation = player ? player : value->gameObject().AddComponent<IgnoreTimeScaleAnimation>();
}

void OfferPopup::SetAnimatorComponent(engine::Animator* value) {
    // The old subscription goes first; otherwise the end of a replaced animator's hide would still
    // close the current screen.
    hidedSubscription.Reset();
    animatorComponent = value;
    if (!value) return;
    value->updateInRealTime = true;
    auto* observer = value->gameObject().GetComponent<OfferPopupAnimationHideObserver>();
    // An observer already on the object is reused, so setting the same animator twice does not
    // stack up observers.
    if (!observer) observer = value->gameObject().AddComponent<OfferPopupAnimationHideObserver>();
    hidedSubscription = observer->Hided.Add([this] { Hided(); });
}

// The common end of the hide paths. It may run again for the same hide, for example when the
// animation reports its end twice, and then just sets the same state.
void OfferPopup::Hided() {
    if (engine::GameObject* shown = view.Get()) shown->SetActive(false);
    isShowing = false;
}

void OfferPopup::Show() {
    isShowing = true;
    if (engine::GameObject* shown = view.Get()) shown->SetActive(true);
    // Stops a hide still in progress together with its time-out, which would otherwise close the
    // screen that has just been shown again.
    StopAllCoroutines();
    if (!soundKeyForShowing.empty()) AudioManager::PlaySound(soundKeyForShowing, 1.0f);
    if (engine::Animation* animation = animatedComponent.Get()) {
        // An Animation takes precedence over an Animator when both are set. With pauseTime the
        // clip is driven in real time, since normal playback would stand still while game time is
        // stopped.
        if (pauseTime && ignoreTimeScaleAnimation) {
            animation->Stop();
            StartCoroutine(ignoreTimeScaleAnimation->PlayAnimationIgnoreTimeScale(showAnimationName));
        } else {
            animation->Play(showAnimationName);
        }
    } else if (engine::Animator* animator = animatorComponent.Get()) {
        // An empty name or the default "Show Fall" leaves the noVoice flag as it was. Another name
        // sets it: true for "VIPClubOffer-No-Voice", false for the rest.
        if (!showAnimationName.empty() && showAnimationName != DefaultShowAnimationName)
            animator->SetBool(NoVoiceBool(), showAnimationName == "VIPClubOffer-No-Voice");
        animator->SetBool(ShowBool(), true);
    }
}

void OfferPopup::Hide() {
    // A routine needs an active object to run on, so an inactive popup ends its hide at once,
    // without sounds or animation.
    if (!gameObject().activeInHierarchy()) {
        Hided();
        return;
    }
    StartCoroutine(HideRoutine());
}

engine::Routine OfferPopup::HideRoutine() {
    if (!soundKeyForShowing.empty()) AudioManager::StopSound(soundKeyForShowing);
    if (!soundKeyForHiding.empty()) AudioManager::PlaySound(soundKeyForHiding, 1.0f);
    // Whatever the animation does, the screen is gone after the time-out.
    StartCoroutine(HideTimeOut());
    engine::Animation* animation = animatedComponent.Get();
    if (animation) {
        // Without a clip of this name there is nothing to wait for, and the screen closes straight
        // away.
        if (animation->GetState(hideAnimationName)) {
            if (pauseTime && ignoreTimeScaleAnimation) {
                co_await ignoreTimeScaleAnimation->PlayAnimationIgnoreTimeScale(hideAnimationName);
            } else {
                animation->Play(hideAnimationName);
                // This wait runs in game time, like the clip played by the line above.
                if (engine::AnimationState* state = animation->GetState(hideAnimationName))
                    co_await engine::WaitForSeconds{state->length()};
            }
        }
        Hided();
        co_return;
    }
    if (engine::Animator* animator = animatorComponent.Get()) {
        // The routine ends here without calling Hided; the observer's event does that when the
        // hide animation finishes, or else the time-out does.
        animator->SetBool(ShowBool(), false);
        co_return;
    }
    Hided();
}

engine::Routine OfferPopup::HideTimeOut() {
    co_await engine::WaitForSecondsRealtime{hideTimeOutSeconds};
    // The hide finished normally in the meantime. A repeated Show cannot be mistaken for an
    // unfinished hide, because it stops this routine.
    if (!isShowing) co_return;
    Logger::LogError("The offer screen did not report its hide within " + std::to_string(hideTimeOutSeconds) +
                         " s; closing it",
                     LoggerGroups::OFFERS_MANAGER);
    Hided();
}

void OfferPopup::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    // The view and the animation components are not among these values; they are set from code
    // through their setters.
    f.Value("hideAnimationName", hideAnimationName);
    f.Value("showAnimationName", showAnimationName);
    f.Value("soundKeyForHiding", soundKeyForHiding);
    f.Value("soundKeyForShowing", soundKeyForShowing);
    f.Value("pauseTime", pauseTime);
    f.Value("hideTimeOutSeconds", hideTimeOutSeconds);
}

// ----- OfferPopupAnimationHideObserver -----

void OfferPopupAnimationHideObserver::Awake() {
    // Animations call these by name, so the strings must match the clips' events. Both lead to the
    // same Hided event, and the text argument is ignored.
    RegisterMessage("OnDisappearAnimationFinished", [this](const std::optional<std::string>&) {
        OnDisappearAnimationFinished();
    });
    RegisterMessage("OnHided", [this](const std::optional<std::string>&) { OnHided(); });
}

// ----- OfferWrapperAction -----

OfferWrapperAction::OfferWrapperAction(ActionData data, ElementMapPtr elements, OffersManager* offersManager,
                                       engine::Component* contextBehaviour, PopupsManager* popupsManager)
    : OfferPopupAction(std::move(data), std::move(elements)),
      offersManager(offersManager),
      contextBehaviour(contextBehaviour) {
    // Without a popups manager the normal location key is used. A missing or unknown location
    // falls back to ReturnToLobby, but an entry that is not text makes ContextText throw.
    bool vip = popupsManager && popupsManager->CurrentMode() == XPMode::VIP;
    auto text = ContextText(vip ? Constants::ContextKeys::SCENARIO_LOCATION_VIP_ID
                                : Constants::ContextKeys::SCENARIO_LOCATION_ID);
    location = text ? ParseScenarioLocation(*text).value_or(ScenarioLocation::ReturnToLobby)
                    : ScenarioLocation::ReturnToLobby;
    InitializeAdditionalLabels();
    if (offersManager)
        offerFinished = offersManager->OfferFinished.Add(
            [this](OffersManager&, const OffersManager::OfferFinishedEventArgs& e) {
                if (e.Location == location) CheckState(false);
            });
    InitializeButton(Constants::ContextKeys::BUTTON_ID, [this] { Click(); });
    disabledState = GetObjectFromContext(Constants::ContextKeys::DISABLED_STATE_ID,
                                         Constants::ContextKeys::DEFAULT_DISABLED_STATE);
    enabledState = GetObjectFromContext(Constants::ContextKeys::ENABLED_STATE_ID,
                                        Constants::ContextKeys::DEFAULT_ENABLED_STATE);
    // Forced because lastState starts as false: if the first answer were also false, the views
    // would keep whatever state the template gave them.
    CheckState(true);
    engine::Component* host = this->contextBehaviour.Get();
    // Polling is started only when there is a view to switch and an active host to run it.
    if ((disabledState || enabledState) && host && host->gameObject().activeInHierarchy())
        checkRoutine = host->StartCoroutine(CheckRoutine(this));
}

OfferWrapperAction::~OfferWrapperAction() {
    if (!disposed) Dispose();
}

// The loop has no end of its own and holds a plain pointer to the action, so Dispose must stop it
// before the action is destroyed.
engine::Routine OfferWrapperAction::CheckRoutine(OfferWrapperAction* self) {
    while (true) {
        co_await engine::WaitForSeconds{5};
        self->CheckState(false);
    }
}

void OfferWrapperAction::CheckState(bool force) {
    // Without an offers manager the answer is false, which shows the disabled view.
    bool state = offersManager && offersManager->CanShowOffer(location);
    if (state == lastState && !force) return;
    if (engine::GameObject* enabled = enabledState.Get()) enabled->SetActive(state);
    if (engine::GameObject* disabled = disabledState.Get()) disabled->SetActive(!state);
    lastState = state;
}

void OfferWrapperAction::Click() {
    if (offersManager) offersManager->EnterToOfferLocation(location, nullptr);
}

void OfferWrapperAction::Dispose() {
    disposed = true;
    OfferPopupAction::Dispose();
    offerFinished.Reset();
    // The host may be gone before the action, so it is looked up again before the routine is
    // stopped on it.
    if (engine::Component* host = contextBehaviour.Get(); host && checkRoutine) host->StopCoroutine(checkRoutine);
    checkRoutine = {};
}

// ----- registration -----

void RegisterOfferComponents() {
    using R = engine::ComponentRegistry;
    R::Register<UIElement>("UIElement");
    R::RegisterWithoutValues<RewardedVideoStateView>("RewardedVideoStateView");
    R::Register<OfferPopup>("OfferPopup");
    R::RegisterWithoutValues<OfferPopupAnimationHideObserver>("OfferPopupAnimationHideObserver");
    R::Register<TimerView>("TimerView");
}

void RegisterOfferActions() {
    ActionsFactory::RegisterAction(
        Constants::Action::OFFER,
        [](ActionsFactory& factory, const ActionData& data, const ElementMapPtr& elements, const OfferProduct*,
           std::int64_t) -> OfferPopupActionPtr {
            // The managers and the host are taken from the factory when an action is created, not
            // at registration.
            return std::make_unique<OfferWrapperAction>(data, elements, factory.GetOffersManager(),
                                                        factory.ContextBehaviour(), factory.GetPopupsManager());
        });
}
