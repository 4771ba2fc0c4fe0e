#pragma once

#include <cstdint>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/template/Template.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIWidget.h"
#include "ui/MessagePopupViews.h"
#include "ui/PopupController.h"

namespace engine {
class Animator;
class Fields;
class BoxCollider;
class UITweener;
}
class AnimatedSizeVerdanePanel;
class CombinationsPopupView;
class GameController;
class ISettingsPopupView;
class LetsPlayPopupController;
class LetsPlayPopupView;
class LobbyController;
class PortalInfoPopupController;
class SimplePortal;
class TutorialStep;

// A frame that absorbs every touch but those on the opening over the tutorial's target; it follows
// the target when it moves. The frame's pieces meet on whole pixels (no seam where two would overlap),
// a rounded target keeps its rounded look through a hole of its shape laid over the opening, a
// pointer rings the target, and the speech bubble goes beside the target where it hides neither the
// target nor what the step keeps clear for the player to read.
class TutorialWidgetBlocker : public engine::Component {
public:
    // Where the tutorial's speech bubble sits beside its target.
    enum class Direction : std::int32_t { Left = 0, Right = 1, Top = 2, Bottom = 3, None = 4 };
    // A rectangle in world units.
    struct Box {
        float left = 0, bottom = 0, right = 0, top = 0;
        bool Overlaps(const Box& o) const {
            return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
        }
        float Width() const { return right - left; }
        float Height() const { return top - bottom; }
    };
    // Distance between the bubble and what it keeps clear of, in the UI's units.
    static constexpr float BUBBLE_GAP = 24;
    // How far the pointer's ring stands off the target, in the UI's units.
    static constexpr int POINTER_MARGIN = 6;

    // The opening over the target.
    engine::Ref<engine::UIWidget> blockedWidget;
    // The frame around it: four widgets with colliders (left, right, top, bottom).
    std::vector<engine::Ref<engine::UIWidget>> frame;
    // Laid over the opening in the shape of a rounded target (optional; "hole_" + the target's sprite).
    engine::Ref<engine::UISprite> hole;
    // The ring around the target, placed by the blocker (the view hands it over; optional).
    engine::Ref<engine::UIWidget> pointer;

    void Init(engine::GameObject* parentPopup, engine::GameObject* target, bool blockInput, Direction direction);
    // Measures the target again.
    void Init();
    // What the bubble must not cover besides the target (what the step asks the player to read).
    void SetKeepClear(const std::vector<engine::GameObject*>& objects);
    const std::vector<engine::Ref<engine::GameObject>>& KeepClear() const { return keepClear; }
    engine::UIPanel* CachedPanel() const { return cachedPanel.Get(); }
    engine::Vector2 TargetSize() const;
    engine::Vector3 TargetPosition() const;
    // The target as it is drawn and touched, in world units.
    Box TargetBox() const;
    static Box BoxOf(const engine::GameObject& object);
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Update() override;

private:
    void PlaceFrame(const Box& target);
    void ShapeHole();
    void PlacePointer(const Box& target);
    void PlaceBubble(engine::GameObject& bubble, const Box& target);
    // Makes the widget cover the whole screen pixels [x, x + width) x [y, y + height).
    void CoverPixels(engine::UIWidget& widget, float x, float y, float width, float height);
    // Moves the bubble back inside the screen where it would reach past an edge.
    void KeepOnScreen(engine::GameObject& bubble, engine::Vector3 target);

    engine::Ref<engine::UIPanel> cachedPanel;
    engine::Ref<engine::GameObject> popupRoot;
    engine::Ref<engine::GameObject> tutorialTarget;
    std::vector<engine::Ref<engine::GameObject>> keepClear;
    engine::Vector3 position{};
    Box measured{};
    engine::Vector2 screenSize{};
    bool nonBlocking = false;
    Direction popupDirection = Direction::None;
};

class TutorialPopupView : public CharacterPopupView {
public:
    engine::Ref<engine::GameObject> alertRootObject;
    engine::Ref<engine::UIPanel> cursorPanel;
    TutorialWidgetBlocker::Direction pointerDirection = TutorialWidgetBlocker::Direction::None;

    void Setup(TutorialWidgetBlocker* blocker, const engine::TemplatePtr& characterPrefab, int popupDepth);
    virtual void SetupTutorial(engine::GameObject* target);
    // The blocker above the popup's own panels, the bubble above the blocker, the pointer on top.
    void SetupDepth(int depth);
    TutorialWidgetBlocker* WidgetBlocker() const { return widgetBlocker.Get(); }
    void Reflect(engine::Fields& f);

private:
    engine::Ref<TutorialWidgetBlocker> widgetBlocker;
};

// The settings step's view: a highlight that moves to the target button and grows to its size.
class TutorialSettingsPopupView : public TutorialPopupView {
public:
    engine::Ref<AnimatedSizeVerdanePanel> animatedSize;

    void SetupTutorial(engine::GameObject* target) override;
    void Reflect(engine::Fields& f);

protected:
    // The highlight follows its target as the blocker does: the settings popup is still appearing
    // (growing) when the step points at its button.
    void LateUpdate() override;

private:
    engine::Ref<engine::GameObject> highlighted;
    engine::Vector3 highlightedAt{};
};

// The base of the tutorial's step popups: a character, a bubble, and the blocker around the target.
class TutorialPopup : public AnimatedPopupController {
public:
    TutorialStep* step = nullptr;

    void Setup(TutorialWidgetBlocker* blocker, const engine::TemplatePtr& characterPrefab);
    // Finds the step's target and listens for the move that completes the step.
    virtual void InitStage() {}
    void Show() override;
    // The popup's own panels, then one depth each for the blocker, the bubble and the pointer above them.
    int SetDepth(int depth) override;
    TutorialPopupView* View();
    engine::GameObject* Target() const { return target.Get(); }

protected:
    void SetupTarget(engine::GameObject* targetObject);
    // What the bubble keeps clear of (call before SetupTarget); missing objects are left out.
    void KeepClear(const std::vector<engine::GameObject*>& objects);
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

// Step 3: the round setup's first card count.
class TutorialLetsPlayPopup : public TutorialPopup {
public:
    void InitStage() override;

protected:
    void OnDestroy() override;

private:
    engine::Ref<LetsPlayPopupController> letsPlayPopupController;
    engine::Ref<LetsPlayPopupView> letsPlayPopupView;
    engine::Subscription cardsSelected;
};

// Step 4: OK in the winning lines.
class TutorialCombinationsPopup : public TutorialPopup {
public:
    void InitStage() override;

protected:
    void OnDestroy() override;

private:
    engine::Ref<CombinationsPopupView> combinationsPopup;
    engine::Subscription okClicked;
};

// Steps 5 to 7: the card cell of the number just called.
class TutorialNumber1Popup : public TutorialPopup {
public:
    void InitStage() override;

protected:
    void OnDestroy() override;

private:
    engine::Subscription cellClicked;
};

// Step 8: the power-up button; the power-up lands on the diagonal's open cell.
class TutorialPowerUpPopup : public TutorialPopup {
public:
    void InitStage() override;

protected:
    void OnDestroy() override;

private:
    engine::Ref<GameController> game;
    engine::Subscription buttonClicked;
    engine::Subscription calculatedCells;
};

// Step 9: the first card's BINGO button.
class TutorialBingoPopup : public TutorialPopup {
public:
    void InitStage() override;

protected:
    void OnDestroy() override;

private:
    engine::Ref<engine::Animator> cardAnimator;
    engine::Ref<engine::UIButton> bingoButton;
    engine::Ref<engine::UITweener> pulse;
    int handler = 0;
};

// Step 10: the round rewards' close button.
class TutorialWinPopup : public TutorialPopup {
public:
    void InitStage() override;

protected:
    void OnDestroy() override;

private:
    engine::Subscription hidden;
};

// Step 11: the top bar's menu button.
class TutorialMenuPopup : public TutorialPopup {
public:
    void InitStage() override;

protected:
    void OnDestroy() override;

private:
    int handler = 0;
    engine::Ref<engine::UIButton> menuButton;
};

// Step 12: return-to-lobby in the settings popup.
class TutorialSettingsPopup : public TutorialPopup {
public:
    void InitStage() override;
    virtual void Setup(engine::GameObject* lobbyButton);

protected:
    void OnDestroy() override;

private:
    ISettingsPopupView* view = nullptr;
    engine::Ref<engine::Component> viewComponent;
    engine::Subscription returnToLobby;
};

// Step 13 (second skin): the lobby's slots strip is lifted onto the loading overlay's layer, above the
// tutorial's frame, where it is seen but cannot be touched, until the popup's own close button.
class TutorialSlotsPopup : public TutorialPopup {
public:
    static constexpr const char* LAYER_OVERRIDE = "LoadingScreen";

    void InitStage() override;
    engine::GameObject* SlotsScrollGameObject() const { return slotsScrollGameObject.Get(); }
    int PreviousLayer() const { return previousLayer; }

protected:
    // Puts the strip back, then completes the step (which hides the popup).
    void PopupView_CloseClicked() override;
    void OnDestroy() override;

private:
    void RestoreSlotsScroll();

    engine::Ref<engine::GameObject> slotsScrollGameObject;
    int previousLayer = 0;
};

// The round setup's standard-patterns button.
class TutorialStandardPatternsController : public TutorialPopup {
public:
    void InitStage() override;

protected:
    void OnDestroy() override;

private:
    engine::Ref<LetsPlayPopupView> letsPlayPopup;
    engine::Subscription standardPatternsClicked;
};

void RegisterTutorialPopupComponents();
