#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/config/GameFlow.h"
#include "core/config/XPMode.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/template/Template.h"
#include "engine/ui/Input.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UIScrollView.h"
#include "lobby/Portals.h"

namespace engine {
class Fields;
}
class DownloadManager;
class GameLoader;
class Player;
class PopupsManager;
class ScenesManager;
struct UnlockKeysConfig;

// Keeps a dragged list inside the bounds its portals give, springing back after a drag.
class ScrollBoundsController : public engine::Component {
public:
    engine::Ref<engine::GameObject> leftAnchor;
    engine::Ref<engine::GameObject> rightAnchor;
    float springStrength = 8;

    void Initialize(engine::UIScrollView* lobbyScrollView, engine::UIGrid* portalsGrid);
    void CalculateBounds(std::int32_t portalsCount);
    void CenterOnPortal(engine::GameObject* portalTransform);
    // The position inside the bounds nearest to position.
    engine::Vector3 Fit(engine::Vector3 position) const;
    std::optional<float> LeftScrollBound() const { return leftScrollBound; }
    std::optional<float> RightScrollBound() const { return rightScrollBound; }
    void Reflect(engine::Fields& f);

protected:
    void LateUpdate() override;

private:
    void Move(engine::Vector3 target, float strength);

    engine::Ref<engine::UIScrollView> scrollView;
    engine::Ref<engine::UIGrid> grid;
    engine::Subscription dragStarted;
    std::optional<float> leftScrollBound;
    std::optional<float> rightScrollBound;
    bool isInitialized = false;
    bool boundsCalculated = false;
};

// An arrow button that keeps clicking while it is held: each time pressDelay seconds of game time
// have gone by, and once more with the click of its release.
class PressingScrollButton : public engine::Component, public engine::IUIEventHandler {
public:
    float pressDelay = 0.1f;
    engine::Event<> Clicked;

    bool IsPressed() const { return isPressed; }
    void OnPress(bool pressed) override;
    void OnClick() override;
    void Reflect(engine::Fields& f);

protected:
    void Update() override;
    // A button hidden while held does not go on paging when it shows again.
    void OnDisable() override;

private:
    float timeGone = 0;
    bool isPressed = false;
};

// The lobby's horizontal list of portals: the rooms (priced for an early unlock with keys), then the
// cross-promotion, coming-soon and VIP-lobby portals; it opens centred on the newest open room, shows the portals'
// art only near the screen and turns a click on a room into the room's opening.
class LobbyScrollController : public engine::Component {
public:
    static constexpr const char* SCROLL_PORTALS_SOUND_NAME = "ScrollingPortals";

    engine::Event<> PortalsRecreated;
    engine::Event<SimplePortal&> PortalClicked;

    engine::Ref<engine::UIScrollView> lobbyScrollView;
    engine::TemplatePtr comingSoonPortal;
    // The portal of another of the maker's games (classic lists).
    engine::TemplatePtr applicationPortal;
    engine::Ref<engine::UIGrid> portalsGrid;
    std::vector<engine::TemplatePtr> portalTemplates;
    engine::Ref<engine::GameObject> leftAnchor;
    engine::Ref<engine::GameObject> rightAnchor;
    engine::Ref<ScrollBoundsController> boundsController;

    void Initialize(DownloadManager* downloadManager, Player* player, PopupsManager* popupsManager,
                    std::shared_ptr<GameFlow> gameFlow, ScenesManager* scenesManager, engine::UIRoot* uiRoot,
                    std::int32_t specialPatternTaskCount, const GameList& games,
                    const UnlockKeysConfig& unlockKeysConfig);
    void RecreatePortals(const GameList& games, const UnlockKeysConfig& unlockKeysConfig);
    void ScrollToFirstPortal();
    // The first portal when it is a room portal.
    SimplePortal* FirstPortal() const;
    std::int32_t PortalsCount() const { return static_cast<std::int32_t>(portals.size()); }
    const std::vector<engine::Ref<ImagePortal>>& Portals() const { return portals; }
    bool Initialized() const { return initialized; }

    virtual std::int32_t CurrentGameIndex() const = 0;
    virtual PortalMode Mode() const = 0;
    // What the list centres on: portals (not the cross-promotion one), or the second skin's page markers.
    virtual const std::vector<engine::Ref<engine::GameObject>>& CenteringPortals() const { return centeringPortals; }
    virtual std::int32_t FirstCenteringIndex() const { return 0; }
    virtual std::int32_t LastPortalIndex() const { return static_cast<std::int32_t>(CenteringPortals().size()) - 2; }
    // The index centred on for a wanted one: clamped to the centrable portals.
    std::int32_t CalculateCurrentGameIndex(std::int32_t index) const;
    // Whether a room is locked for this player (unlocked with keys, or the level of its track).
    bool IsPortalLocked(const std::shared_ptr<Game>& game) const;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Update() override;

    virtual void SetupScrollView();
    virtual engine::GameObject* GetFirstPortalTransform() const;
    virtual void CreateGamePortal(const GameList& games, std::size_t index, std::int32_t keysCountToUnlock);
    virtual bool TryToCreateComingSoonPortal(const GameList& games);
    virtual void CreatePortals(const GameList& games, const UnlockKeysConfig& unlockKeysConfig) = 0;
    virtual void DestroyPortals();
    virtual void CenterOnPortal(engine::GameObject* portalTransform);
    virtual void ProcessPortalClick(SimplePortal& portal, bool isOpened);
    virtual std::unique_ptr<GameLoader> CreateGameLoader();

    void CreateGameFlowPortals(const GameList& games, const UnlockKeysConfig& unlockKeysConfig);
    engine::GameObject* AddToGrid(const engine::TemplatePtr& portalTemplate);
    XPMode TrackOfMode() const;

    engine::Ref<DownloadManager> downloadManager;
    engine::Ref<Player> player;
    engine::Ref<PopupsManager> popupsManager;
    std::shared_ptr<GameFlow> gameFlow;
    engine::Ref<ScenesManager> scenesManager;
    engine::Ref<engine::UIRoot> uiRoot;
    std::int32_t specialPatternTaskCount = 0;
    std::vector<engine::Ref<ImagePortal>> portals;
    std::vector<engine::Ref<engine::GameObject>> centeringPortals;
    std::vector<engine::Subscription> portalClicks;
    bool initialized = false;

private:
    void Portal_Click(SimplePortal& portal, bool isOpened);
    static engine::Routine InitializeAtEndOfFrame(engine::Ref<LobbyScrollController> self);
    static engine::Routine Recreate(engine::Ref<LobbyScrollController> self, GameList games,
                                    std::shared_ptr<UnlockKeysConfig> keys);
    static engine::Routine VisibilityLoop(engine::Ref<LobbyScrollController> self);
    static engine::Routine LoadingLoop(engine::Ref<LobbyScrollController> self);
    void StopRoutines();

    engine::RoutineHandle visibilityRoutine;
    engine::RoutineHandle loadingRoutine;
    engine::RoutineHandle recreateRoutine;
    bool scrollingPortalsSoundPlayed = false;
    // The loader of the room being entered lives until the next click or the list's end.
    std::unique_ptr<GameLoader> gameLoader;
};

// The classic lobby's list: the classic rooms, the portal of another of the maker's games not on the
// phone, the coming-soon portal and the VIP-lobby portal.
class BingoLobbyScrollController : public LobbyScrollController {
public:
    static constexpr const char* CLICK_ON_ADDITIONAL_PORTAL_EVENT = "click_on_additional_portal";

    engine::TemplatePtr vipPortal;

    using LobbyScrollController::Initialize;
    void Initialize(DownloadManager* downloadManager, Player* player, PopupsManager* popupsManager,
                    std::shared_ptr<GameFlow> gameFlow, ScenesManager* scenesManager, engine::UIRoot* uiRoot,
                    std::int32_t specialPatternTaskCount, const GameList& games,
                    std::shared_ptr<const ApplicationGames> applicationsConfig,
                    const UnlockKeysConfig& unlockKeysConfig);
    // The first configured game that is not installed on the phone, when the configuration lists games.
    std::optional<ApplicationGame> GetApplicationGameForCrossPromo() const;
    std::int32_t CurrentGameIndex() const override;
    PortalMode Mode() const override { return PortalMode::Classic; }
    void Reflect(engine::Fields& f);

protected:
    void CreatePortals(const GameList& games, const UnlockKeysConfig& unlockKeysConfig) override;
    virtual bool TryToCreateApplicationPortal();
    virtual bool TryToCreateVIPPortal();

    std::shared_ptr<const ApplicationGames> applicationsConfig;

private:
    void ApplicationPortal_Click(ApplicationPortal& portal);
};

// The VIP lobby's list: the VIP rooms and the coming-soon portal; rooms open only to club members.
class BingoVipLobbyScrollController : public LobbyScrollController {
public:
    std::int32_t CurrentGameIndex() const override;
    PortalMode Mode() const override { return PortalMode::VIP; }

protected:
    void CreatePortals(const GameList& games, const UnlockKeysConfig& unlockKeysConfig) override;
    void ProcessPortalClick(SimplePortal& portal, bool isOpened) override;
};

void RegisterLobbyScrollComponents();
