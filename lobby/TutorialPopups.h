#pragma once

#include <cstdint>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/template/Template.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIWidget.h"
#include "ui/MessagePopupViews.h"
#include "ui/PopupController.h"

namespace engine {
class Fields;
class BoxCollider;
}
class LobbyController;
class PortalInfoPopupController;
class SimplePortal;
class TutorialStep;

// Where the tutorial's speech bubble sits beside its target.
enum class PopupDirection : std::int32_t { None = 0, Left = 1, Right = 2, Top = 3, Bottom = 4 };

// A frame that absorbs every touch but those on the opening over the tutorial's target; it follows
// the target when it moves.
class TutorialWidgetBlocker : public engine::Component {
public:
    // The opening over the target.
    engine::Ref<engine::UIWidget> blockedWidget;
    // The frame around it: four widgets with colliders (left, right, top, bottom).
    std::vector<engine::Ref<engine::UIWidget>> frame;

    void Init(engine::GameObject* parentPopup, engine::GameObject* target, bool blockInput, PopupDirection direction);
    // Measures the target again.
    void Init();
    engine::UIPanel* CachedPanel() const { return cachedPanel.Get(); }
    engine::Vector2 TargetSize() const;
    engine::Vector3 TargetPosition() const;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Update() override;

private:
    void PlaceFrame();

    engine::Ref<engine::UIPanel> cachedPanel;
    engine::Ref<engine::GameObject> popupRoot;
    engine::Ref<engine::GameObject> tutorialTarget;
    engine::Vector3 position{};
    bool nonBlocking = false;
    PopupDirection popupDirection = PopupDirection::None;
};

class TutorialPopupView : public CharacterPopupView {
public:
    engine::Ref<engine::GameObject> alertRootObject;
    engine::Ref<engine::UIPanel> cursorPanel;
    PopupDirection pointerDirection = PopupDirection::None;

    void Setup(TutorialWidgetBlocker* blocker, const engine::TemplatePtr& characterPrefab, int popupDepth);
    void SetupTutorial(engine::GameObject* target);
    void SetupDepth(int depth);
    TutorialWidgetBlocker* WidgetBlocker() const { return widgetBlocker.Get(); }
    void Reflect(engine::Fields& f);

private:
    engine::Ref<TutorialWidgetBlocker> widgetBlocker;
};

// The base of the tutorial's step popups: a character, a bubble, and the blocker around the target.
class TutorialPopup : public AnimatedPopupController {
public:
    TutorialStep* step = nullptr;

    void Setup(TutorialWidgetBlocker* blocker, const engine::TemplatePtr& characterPrefab);
    // Finds the step's target and listens for the move that completes the step.
    virtual void InitStage() {}
    void Show() override;
    // The popup's own panels, then one depth for the blocker and one for the pointer above them.
    int SetDepth(int depth) override;
    TutorialPopupView* View();
    engine::GameObject* Target() const { return target.Get(); }

protected:
    void SetupTarget(engine::GameObject* targetObject);
    // Completes the tutorial's current step.
    static void Complete();

    int popupDepth = 0;
    engine::Ref<engine::GameObject> target;
};

// Step 1: the lobby's first room portal.
class TutorialPortalPopup : public TutorialPopup {
public:
    void InitStage() override;

protected:
    void OnDestroy() override;

private:
    void SetupPortal();
    engine::Ref<LobbyController> lobby;
    engine::Ref<SimplePortal> portal;
    engine::Subscription portalsRecreated;
    engine::Subscription portalClick;
};

// Step 2: Play in the room-info popup.
class TutorialPortalPlayPopup : public TutorialPopup {
public:
    void InitStage() override;

protected:
    void OnDestroy() override;

private:
    engine::Subscription playClicked;
};

void RegisterTutorialPopupComponents();
