#pragma once

#include <cstdint>

#include "engine/Event.h"
#include "engine/template/Template.h"
#include "lobby/Portals.h"

namespace engine {
class Fields;
}

// The bubble over a locked second-skin portal: the level the room needs and, where the template has
// them, its key price and an unlock button. It goes away by itself after duration seconds of game time.
class TooltipView : public engine::Component {
public:
    static constexpr const char* TOOLTIP_TEMPLATE = "Reach Level {0}\nto Unlock\nthis Room or";

    engine::Event<> UnlockClick;
    engine::Ref<engine::UILabel> tooltipLabel;
    engine::Ref<engine::UILabel> tooltipUnlockKeyLabel;
    engine::Ref<engine::UIButton> unlockKeyButton;
    float duration = 5;

    void Setup(std::int32_t requiredLevel, std::int32_t price);
    void Reflect(engine::Fields& f);

protected:
    void Update() override;

private:
    bool counting = false;
    double shownAt = 0;
};

// The locked face of a second-skin portal, which also offers the unlock with keys.
class VerdanePortalLockedView : public PortalLockedView {
public:
    // Raised by the tooltip's unlock button and by the view's own unlock control.
    engine::Event<> UnlockClick;
    engine::TemplatePtr tooltipPrefab;
    engine::Ref<engine::GameObject> tooltipAnchor;

    // Shows the tooltip unless one is still on screen.
    void ShowTooltip(std::int32_t requiredLevel, std::int32_t price);
    TooltipView* Tooltip() const { return tooltip.Get(); }
    // Bound to the view's own unlock control in the template (by name, "OnUnlockClick").
    void OnUnlockClick() { UnlockClick.Invoke(); }
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    engine::Ref<TooltipView> tooltip;
    engine::Subscription tooltipUnlock;
};

// Marks the art anchor of a second-skin portal whose art is drawn at a size of the template's choosing.
class VerdanePortalAnchor : public engine::Component {
public:
    std::int32_t portalWidth = 0;
    std::int32_t portalHeight = 0;

    // Gives the art's picture the portal's size: its first sprite, or its first texture when the art
    // has no sprite (a room's portal art is a texture).
    void SetPortalSize(engine::GameObject* art) const;
    void Reflect(engine::Fields& f);
};

// A second-skin room portal: a click on it while locked shows a tooltip from which the room can be
// unlocked with keys.
class VerdanePortal : public Portal {
public:
    engine::Ref<VerdanePortalLockedView> verdaneLockedView;

    void Setup(std::shared_ptr<Game> game, std::shared_ptr<Game> nextGame, std::int32_t currentLevel,
               std::int32_t countPartsPuzzle, std::int32_t maxCountPartsPuzzle, std::int32_t patternCount,
               std::int32_t patternMaxCount, bool isLastOpenedPortal, std::int32_t keysCountToUnlock) override;
    void ShowTooltip();
    void Reflect(engine::Fields& f);

protected:
    void SetLockedState() override;
    void SetUnlockedState() override;
    void SetLoadingState(bool isLoading) override;
    void SetupPortal() override;

private:
    void LockedView_UnlockClick();
    void Unlock();

    engine::Subscription lockedUnlock;
    engine::Subscription unlockHidden;
};

void RegisterVerdanePortalComponents();
