#pragma once

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/animation/Animation.h"
#include "engine/ui/UIButton.h"

namespace engine {
class Fields;
}
class LoadingScreen;

// The second skin's animated introduction to the slot rooms, played once on the lobby screen. The
// animation waits while the loading overlay is up, so it is never played unseen.
class LobbyBingoSlotsTutorial : public engine::Component {
public:
    static constexpr const char* SHOW = "Show";
    static int ShowTrigger();

    engine::Ref<engine::Animator> animator;
    engine::Event<> Finished;

    LobbyBingoSlotsTutorial();
    void Show();
    bool IsShowing() const { return isShowing; }
    // The animation's events: the end of the animation, and a plain finish.
    void Animation_Finish();
    void OnFinished();
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void SetAnimatorSpeed(float speed);

    bool isShowing = false;
    engine::Ref<LoadingScreen> loadingScreen;
    engine::Subscription overlayShown, overlayHidden;
};

// The notice after an update from a version without slot rooms: it lifts the lobby's slots strip above
// the dimmed screen, untouchable and still, until either button hides it.
class LobbySlotsUpgradeTutorial : public engine::Component {
public:
    static constexpr const char* LAYER_OVERRIDE = "LoadingScreen";
    static int ShowTrigger();

    engine::Ref<engine::UIButton> _closeButton;
    engine::Ref<engine::UIButton> _mainButton;
    engine::Ref<engine::Animator> animator;
    engine::Event<> Finished;

    // Needs the Verdane lobby (its slots strip); without it only the notice shows.
    void ShowTutorial();
    void HideTutorial();
    bool IsVisibleTutorial() const { return isVisibleTutorial; }
    // The animation's events: the end of the hide animation, and a plain finish.
    void OnDisappearAnimationFinished();
    void OnFinished();
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    // Colliders, centring and scroll views of the strip and everything below it.
    void SetSlotsScrollInteractive(bool interactive);

    bool isVisibleTutorial = false;
    engine::Ref<engine::GameObject> slotsScrollGameObject;
    int previosLayer = 0;
};

void RegisterLobbySlotsTutorialComponents();
