/*
 * Runs two animated lobby introductions. Each starts from a show call that drives an animator,
 * then waits for the animation to send a message back by name, and that message raises Finished
 * for the listeners. The bingo-slots one freezes its animation while the loading overlay is up.
 * The slots-upgrade one also borrows the lobby's slots strip, moving it to another layer and
 * switching off its input, and gives it back when the hide animation ends rather than when a
 * button is pressed.
 */
#include "lobby/LobbySlotsTutorials.h"

#include "core/LoadingScreen.h"
#include "core/Logger.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIScrollView.h"
#include "lobby/LobbyController.h"
#include "lobby/VerdaneLobby.h"
#include "ui/WidgetKitHelper.h"

// ----- the bingo-slots introduction -----

int LobbyBingoSlotsTutorial::ShowTrigger() {
    // Hashed once, on the first call, and reused after that.
    static const int hash = engine::Animator::StringToHash(SHOW);
    return hash;
}

// The animation's events are taken from the start: the lobby may show it before this wakes, and an
// animation that ends at once would end unheard.
LobbyBingoSlotsTutorial::LobbyBingoSlotsTutorial() {
    RegisterMessage("Animation_Finish", [this](const std::optional<std::string>&) { Animation_Finish(); });
    RegisterMessage("OnFinished", [this](const std::optional<std::string>&) { OnFinished(); });
}

void LobbyBingoSlotsTutorial::Awake() {
    loadingScreen = LoadingScreen::Instance();
    if (LoadingScreen* overlay = loadingScreen.Get()) {
        // Overlay changes outside a showing leave the animator alone. Speed 0 holds the animation
        // at its current frame, and 1 lets it go on from there.
        overlayShown = overlay->Shown.Add([this] {
            if (isShowing) SetAnimatorSpeed(0);
        });
        overlayHidden = overlay->Hidden.Add([this] {
            if (isShowing) SetAnimatorSpeed(1);
        });
    }
}

void LobbyBingoSlotsTutorial::OnDestroy() {
    // Both handlers capture this, so they must not stay subscribed once the component is gone.
    overlayShown.Reset();
    overlayHidden.Reset();
}

void LobbyBingoSlotsTutorial::Show() {
    // Before the trigger: an animation that ends at once (nothing is drawn) ends the showing inside it.
    isShowing = true;
    if (engine::Animator* a = animator.Get()) a->SetTrigger(ShowTrigger());
}

void LobbyBingoSlotsTutorial::Animation_Finish() {
    // Cleared before the event, so a listener that asks IsShowing gets false.
    isShowing = false;
    Finished.Invoke();
}

void LobbyBingoSlotsTutorial::OnFinished() { Finished.Invoke(); }

void LobbyBingoSlotsTutorial::SetAnimatorSpeed(float speed) {
    if (engine::Animator* a = animator.Get()) a->speed = speed;
}

void LobbyBingoSlotsTutorial::Reflect(engine::Fields& f) { f.Ref("animator", animator); }

// ----- the slots-upgrade notice -----

int LobbySlotsUpgradeTutorial::ShowTrigger() {
    static const int hash = engine::Animator::StringToHash("show");
    return hash;
}

void LobbySlotsUpgradeTutorial::Awake() {
    RegisterMessage("OnDisappearAnimationFinished",
                    [this](const std::optional<std::string>&) { OnDisappearAnimationFinished(); });
    RegisterMessage("OnFinished", [this](const std::optional<std::string>&) { OnFinished(); });
}

void LobbySlotsUpgradeTutorial::Start() {
    for (engine::UIButton* button : {_closeButton.Get(), _mainButton.Get()})
        if (button) engine::EventDelegate::Add(button->onClick, [this] { HideTutorial(); });
}

void LobbySlotsUpgradeTutorial::ShowTutorial() {
    isVisibleTutorial = true;
    if (engine::Animator* a = animator.Get()) a->SetBool(ShowTrigger(), true);
    // The cast gives null for another kind of lobby as well as for no lobby. The notice is already
    // on its way in by now, so even on the error path it still has to be closed through
    // HideTutorial.
    auto* lobby = dynamic_cast<VerdaneLobbyController*>(LobbyController::Instance());
    VerdaneLobbySlotScrollController* scroll = lobby ? lobby->SlotsScroll() : nullptr;
    if (!scroll) {
        Logger::LogError("The slots-upgrade notice needs the second skin's lobby with its slots strip",
                         LoggerGroups::UNGROUPED);
        return;
    }
    engine::GameObject& object = scroll->gameObject();
    // Shown twice in a row, the strip already sits on the override layer: keep its own layer.
    if (!slotsScrollGameObject) previosLayer = object.layer();
    slotsScrollGameObject = &object;
    object.SetLayerRecursively(engine::Layers::NameToLayer(LAYER_OVERRIDE));
    // Works through slotsScrollGameObject, so it has to come after that reference is set.
    SetSlotsScrollInteractive(false);
}

void LobbySlotsUpgradeTutorial::Update() {
    // Portals the strip creates meanwhile come with their colliders on.
    if (!isVisibleTutorial) return;
    if (engine::GameObject* object = slotsScrollGameObject.Get()) WidgetKitHelper::SetCollidersState(object, false);
}

// Only starts the hide animation. The strip stays lifted and untouchable until
// OnDisappearAnimationFinished.
void LobbySlotsUpgradeTutorial::HideTutorial() {
    isVisibleTutorial = false;
    if (engine::Animator* a = animator.Get()) a->SetBool(ShowTrigger(), false);
}

void LobbySlotsUpgradeTutorial::OnDisappearAnimationFinished() {
    if (engine::GameObject* object = slotsScrollGameObject.Get()) {
        // Only the strip's own layer was saved, so everything below it is put on that same layer.
        object->SetLayerRecursively(previosLayer);
        SetSlotsScrollInteractive(true);
    }
    // Forgotten only after both restoring calls, which need it. An empty reference also tells the
    // next ShowTutorial to save the layer afresh.
    slotsScrollGameObject = {};
    Finished.Invoke();
}

void LobbySlotsUpgradeTutorial::OnFinished() { Finished.Invoke(); }

void LobbySlotsUpgradeTutorial::SetSlotsScrollInteractive(bool interactive) {
    engine::GameObject* object = slotsScrollGameObject.Get();
    if (!object) return;
    // Colliders off stop the touches. The centring and scroll components are switched as well, so
    // that the strip does not move by itself.
    WidgetKitHelper::SetCollidersState(object, interactive);
    for (auto* centre : object->GetComponentsInChildren<engine::UICenterOnChild>(true)) centre->SetEnabled(interactive);
    for (auto* view : object->GetComponentsInChildren<engine::UIScrollView>(true)) view->SetEnabled(interactive);
}

void LobbySlotsUpgradeTutorial::Reflect(engine::Fields& f) {
    f.Ref("_closeButton", _closeButton);
    f.Ref("_mainButton", _mainButton);
    f.Ref("animator", animator);
}

void RegisterLobbySlotsTutorialComponents() {
    using R = engine::ComponentRegistry;
    R::Register<LobbyBingoSlotsTutorial>("LobbyBingoSlotsTutorial");
    R::Register<LobbySlotsUpgradeTutorial>("LobbySlotsUpgradeTutorial");
}
