#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/template/Template.h"
#include "lobby/LobbyScrollController.h"

namespace engine {
class Fields;
class UICenterOnChild;
}  // namespace engine

// The second skin's room list. It pages with two arrow buttons: a page shows three portals centred
// on a portal or, on screens wider than borderAspectRatio, four centred on the boundary between two
// (an invisible page marker sits on every boundary). Rooms start through the second skin's loader,
// without the room-info popup; a click on a locked room shows its tooltip.
class VerdaneLobbyScrollController : public BingoLobbyScrollController {
public:
    enum class ScrollMode : std::int32_t { ThreeCards = 0, FourCards = 1 };
    // The page step of the arrows, in centring targets.
    static constexpr std::int32_t SCROLL_PORTAL_COUNT = 3;

    engine::Ref<engine::UICenterOnChild> centerOnChild;
    engine::Ref<PressingScrollButton> leftScrollButton;
    engine::Ref<PressingScrollButton> rightScrollButton;
    engine::TemplatePtr emptyPortal;
    // The screen shape (width, height) above which a page holds four portals.
    engine::Vector2 borderAspectRatio{2, 1};

    ScrollMode CurrentScrollMode() const { return scrollMode; }
    float CurrentFactor() const { return currentFactor; }
    const std::vector<engine::Ref<engine::GameObject>>& EmptyPortals() const { return emptyPortals; }
    const std::vector<engine::Ref<engine::GameObject>>& CenteringPortals() const override;
    std::int32_t FirstCenteringIndex() const override { return 1; }
    std::int32_t LastPortalIndex() const override;

    // Takes the screen's shape; a change of it picks three- or four-portal pages.
    void CalculateFactor();
    // The centring target nearest the point the list's momentum is carrying the panel's centre to,
    // kept off the first and the last target.
    engine::GameObject* CalculateCenteringObject() const;
    // The target's index among the centring targets; 0 for anything else.
    std::int32_t IndexOfPortal(const engine::GameObject* target) const;
    // The arrows: one page back or on from the target nearest the centre.
    void ScrollLeft();
    void ScrollRight();
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void SetupScrollView() override;
    engine::GameObject* GetFirstPortalTransform() const override;
    void CreateGamePortal(const GameList& games, std::size_t index, std::int32_t keysCountToUnlock) override;
    void CreatePortals(const GameList& games, const UnlockKeysConfig& unlockKeysConfig) override;
    bool TryToCreateApplicationPortal() override;
    bool TryToCreateComingSoonPortal(const GameList& games) override;
    bool TryToCreateVIPPortal() override;
    void DestroyPortals() override;
    void CenterOnPortal(engine::GameObject* portalTransform) override;
    void ProcessPortalClick(SimplePortal& portal, bool isOpened) override;
    std::unique_ptr<GameLoader> CreateGameLoader() override;

    // The page marker of the portal at index: on the boundary between it and the next one.
    void CreateEmptyPortal(std::int32_t index);
    void CenterOnChild_Center(engine::GameObject* centered);

private:
    void PageTo(std::int32_t step);
    void CenterThroughChild(engine::GameObject* target);
    void FitBandToPage();

    std::vector<engine::Ref<engine::GameObject>> emptyPortals;
    float currentFactor = 0;
    ScrollMode scrollMode = ScrollMode::ThreeCards;
    // The arrows' distance to the list's clipping, as the screen template sets it.
    float arrowGap = 0;
    bool arrowGapKnown = false;
    engine::Subscription leftClicked;
    engine::Subscription rightClicked;
};

// The second skin's strip of slot rooms. The lobby keeps it but neither fills nor initialises it:
// what it lists is set in the screen.
class VerdaneLobbySlotScrollController : public VerdaneLobbyScrollController {};

// The second skin's VIP list: the VIP list whose rooms start through the second skin's loader; outside
// the club nothing opens, and a locked room shows its tooltip.
class VerdaneBingoVipLobbyScrollController : public BingoVipLobbyScrollController {
protected:
    void ProcessPortalClick(SimplePortal& portal, bool isOpened) override;
    std::unique_ptr<GameLoader> CreateGameLoader() override;
};

void RegisterVerdaneLobbyScrollComponents();
