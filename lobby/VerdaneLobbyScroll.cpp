/*
 * Pages a room list by centring it on a target: a portal on three-card pages, an inactive marker
 * between two portals on four-card pages. CalculateFactor picks the mode from the screen's shape,
 * and CenteringPortals then supplies the matching targets to the arrows, the page limits and the
 * centring code. Arrow clicks and the centre-on-child callback both move the list through
 * CenterThroughChild. Markers are made and destroyed along with the portals, because a marker's
 * index has to match its portal's cell.
 */
#include "lobby/VerdaneLobbyScroll.h"

#include <cmath>
#include <limits>

#include "content/DownloadManager.h"
#include "core/GameLoader.h"
#include "core/ScenesManager.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIScrollView.h"
#include "lobby/VerdanePortal.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"
#include "ui/WidgetKitHelper.h"

using engine::GameObject;

namespace {
std::unique_ptr<GameLoader> MakeVerdaneGameLoader(PopupsManager* popups, Player* player, ScenesManager* scenes,
                                                  std::shared_ptr<GameFlow> flow, DownloadManager* downloads) {
    return std::make_unique<VerdaneGameLoader>(popups, player, scenes, std::move(flow), GamePreviewMode::Standard,
                                               downloads, OffersManager::Instance());
}

// A locked room does not open: its tooltip offers the unlock with keys.
void ShowLockedTooltip(SimplePortal& portal) {
    // A portal of another type has no such tooltip, so a click on it does nothing while it is
    // locked.
    if (auto* verdane = dynamic_cast<VerdanePortal*>(&portal)) verdane->ShowTooltip();
}
}  // namespace

// ----- creation and markers -----

void VerdaneLobbyScrollController::Awake() {
    BingoLobbyScrollController::Awake();
    if (PressingScrollButton* left = leftScrollButton.Get()) leftClicked = left->Clicked.Add([this] { ScrollLeft(); });
    if (PressingScrollButton* right = rightScrollButton.Get())
        rightClicked = right->Clicked.Add([this] { ScrollRight(); });
    if (engine::UICenterOnChild* center = centerOnChild.Get())
        center->onCenter = [self = engine::Ref<VerdaneLobbyScrollController>(this)](GameObject* centered) {
            if (VerdaneLobbyScrollController* list = self.Get()) list->CenterOnChild_Center(centered);
        };
}

// The arrows show only where there is a page to go to: none on a single page, no left one on the first
// page, no right one on the last.
void VerdaneLobbyScrollController::Update() {
    BingoLobbyScrollController::Update();
    const auto& targets = CenteringPortals();
    const auto count = static_cast<std::int32_t>(targets.size());
    // With no target found the index is 0, which is below the first page and keeps the left arrow
    // hidden.
    const std::int32_t index = IndexOfPortal(CalculateCenteringObject());
    // Both tests matter: four targets make two pages in three-card mode, where the last index is
    // 2, but a single page in four-card mode, where it is 1.
    const bool paged = count > 3 && LastPortalIndex() > FirstCenteringIndex();
    if (PressingScrollButton* left = leftScrollButton.Get()) {
        const bool shown = paged && index > FirstCenteringIndex();
        // This runs on every update, so the button is touched only when its state has to change.
        if (left->gameObject().activeSelf() != shown) left->gameObject().SetActive(shown);
    }
    if (PressingScrollButton* right = rightScrollButton.Get()) {
        const bool shown = paged && index < LastPortalIndex();
        if (right->gameObject().activeSelf() != shown) right->gameObject().SetActive(shown);
    }
}

void VerdaneLobbyScrollController::OnDestroy() {
    leftClicked.Reset();
    rightClicked.Reset();
    if (engine::UICenterOnChild* center = centerOnChild.Get()) center->onCenter = nullptr;
    BingoLobbyScrollController::OnDestroy();
}

void VerdaneLobbyScrollController::CreatePortals(const GameList& games, const UnlockKeysConfig& unlockKeysConfig) {
    // Emptied before the base class builds the list, since the creation overrides append markers
    // as it goes. This drops the references only; DestroyPortals is what destroys the objects.
    emptyPortals.clear();
    BingoLobbyScrollController::CreatePortals(games, unlockKeysConfig);
}

void VerdaneLobbyScrollController::CreateGamePortal(const GameList& games, std::size_t index,
                                                    std::int32_t keysCountToUnlock) {
    std::size_t before = portals.size();
    BingoLobbyScrollController::CreateGamePortal(games, index, keysCountToUnlock);
    // The marker follows the portal's cell, so a room whose portal could not be made leaves no gap.
    if (portals.size() > before) CreateEmptyPortal(static_cast<std::int32_t>(portals.size() - 1));
}

bool VerdaneLobbyScrollController::TryToCreateApplicationPortal() {
    if (!BingoLobbyScrollController::TryToCreateApplicationPortal()) return false;
    // The marker takes the next free place, which is the new portal's cell as long as each earlier
    // portal has received its marker.
    CreateEmptyPortal(static_cast<std::int32_t>(emptyPortals.size()));
    return true;
}

bool VerdaneLobbyScrollController::TryToCreateComingSoonPortal(const GameList& games) {
    if (!BingoLobbyScrollController::TryToCreateComingSoonPortal(games)) return false;
    CreateEmptyPortal(static_cast<std::int32_t>(emptyPortals.size()));
    return true;
}

bool VerdaneLobbyScrollController::TryToCreateVIPPortal() {
    if (!BingoLobbyScrollController::TryToCreateVIPPortal()) return false;
    CreateEmptyPortal(static_cast<std::int32_t>(emptyPortals.size()));
    return true;
}

void VerdaneLobbyScrollController::CreateEmptyPortal(std::int32_t index) {
    engine::UIGrid* grid = portalsGrid.Get();
    if (!emptyPortal || !grid) return;
    GameObject* marker = engine::Instantiate(emptyPortal, &grid->gameObject(), engine::Placement::Reset);
    if (!marker) return;
    marker->SetLayerRecursively(grid->gameObject().layer());
    // Inactive, so neither the grid's layout nor the centre-on-child's own pick counts it.
    marker->SetActive(false);
    // Half a cell past the portal's own position: with cells 300 wide, marker 0 sits at 150 and
    // marker 1 at 450.
    marker->SetLocalPosition({grid->cellWidth * 0.5f * static_cast<float>(2 * index + 1), 0, 0});
    emptyPortals.emplace_back(marker);
}

void VerdaneLobbyScrollController::DestroyPortals() {
    BingoLobbyScrollController::DestroyPortals();
    for (auto& marker : emptyPortals)
        if (GameObject* m = marker.Get()) engine::Destroy(m);
    emptyPortals.clear();
}

// ----- pages -----

void VerdaneLobbyScrollController::CalculateFactor() {
    float factor = WidgetKitHelper::GetAspectRatioFactor();
    float border = WidgetKitHelper::ToFactor(borderAspectRatio.x, borderAspectRatio.y);
    // The tolerance is the smallest positive float, so practically any change counts. The stored
    // factor starts at 0, which lets the first call through.
    if (std::fabs(factor - currentFactor) <= std::numeric_limits<float>::denorm_min()) return;
    currentFactor = factor;
    // A screen exactly at the border shape keeps three cards.
    scrollMode = factor > border ? ScrollMode::FourCards : ScrollMode::ThreeCards;
    FitBandToPage();
}

// The list shows a page's portals whole and nothing of the next ones: its clipping is as wide as the
// page's cells, and the arrows keep their distance to its edges.
void VerdaneLobbyScrollController::FitBandToPage() {
    engine::UIScrollView* sv = lobbyScrollView.Get();
    engine::UIPanel* panel = sv ? sv->panel() : nullptr;
    engine::UIGrid* grid = portalsGrid.Get();
    if (!panel || !grid || grid->cellWidth <= 0) return;
    engine::Vector4 clip = panel->baseClipRegion();
    const float cells = scrollMode == ScrollMode::FourCards ? 4.0f : 3.0f;
    const float width = grid->cellWidth * grid->gameObject().localScale().x * cells;
    // The gap is measured once, while the clip still has the template's width. With the right
    // arrow at 500 and a clip 900 wide it is 50; four cells of 300 then make the clip 1200 wide
    // and put the arrows at -650 and 650. Without a right arrow the gap stays 0.
    if (!arrowGapKnown) {
        arrowGapKnown = true;
        if (PressingScrollButton* right = rightScrollButton.Get())
            arrowGap = std::fabs(right->gameObject().localPosition().x) - clip.z / 2;
    }
    clip.z = width;
    panel->SetBaseClipRegion(clip);
    for (PressingScrollButton* arrow : {leftScrollButton.Get(), rightScrollButton.Get()}) {
        if (!arrow) continue;
        engine::Vector3 at = arrow->gameObject().localPosition();
        // The sign of the current position keeps each arrow on its own side.
        at.x = (at.x < 0 ? -1.0f : 1.0f) * (width / 2 + arrowGap);
        arrow->gameObject().SetLocalPosition(at);
    }
}

const std::vector<engine::Ref<GameObject>>& VerdaneLobbyScrollController::CenteringPortals() const {
    return scrollMode == ScrollMode::FourCards ? emptyPortals : BingoLobbyScrollController::CenteringPortals();
}

std::int32_t VerdaneLobbyScrollController::LastPortalIndex() const {
    auto count = static_cast<std::int32_t>(CenteringPortals().size());
    // The last page must end on the last portal. With six portals, three-card mode centres on
    // portal 4 and shows 3 to 5; four-card mode centres on marker 3, between portals 3 and 4, and
    // shows 2 to 5. Short lists can give a negative result, so callers check the count or the sign
    // before indexing.
    return scrollMode == ScrollMode::FourCards ? count - 3 : count - 2;
}

void VerdaneLobbyScrollController::SetupScrollView() {
    // The mode is settled first, because the first target and the list of targets both depend on
    // it.
    CalculateFactor();
    BingoLobbyScrollController::SetupScrollView();
}

GameObject* VerdaneLobbyScrollController::GetFirstPortalTransform() const {
    // Index 1 is the first page in both modes: marker 1 shows portals 0 to 3, portal 1 shows 0 to
    // 2.
    if (scrollMode == ScrollMode::FourCards) return emptyPortals.size() > 1 ? emptyPortals[1].Get() : nullptr;
    ImagePortal* portal = portals.size() > 1 ? portals[1].Get() : nullptr;
    return portal ? &portal->gameObject() : nullptr;
}

void VerdaneLobbyScrollController::CenterOnPortal(GameObject* portalTransform) {
    BingoLobbyScrollController::CenterOnPortal(portalTransform);
    // Three targets or fewer stay where the base class put them.
    if (CenteringPortals().size() > 3)
        if (engine::UICenterOnChild* center = centerOnChild.Get()) center->CenterOn(portalTransform);
}

GameObject* VerdaneLobbyScrollController::CalculateCenteringObject() const {
    const auto& targets = CenteringPortals();
    engine::UIScrollView* sv = lobbyScrollView.Get();
    engine::UIPanel* panel = sv ? sv->panel() : nullptr;
    if (targets.empty() || !panel) return nullptr;
    auto corners = panel->worldCorners();
    // Corners 0 and 2 are diagonally opposite, so their midpoint is the panel's centre.
    engine::Vector3 centre = (corners[0] + corners[2]) * 0.5f;
    // Where the momentum would carry the list once it settles.
    engine::Vector3 offset = sv->currentMomentum() * sv->momentumAmount;
    engine::Vector3 move = engine::SpringDampen(offset, 9, 2);
    // Subtracted because the targets travel with the list: the one that will arrive at the centre
    // now lies the same distance behind it.
    engine::Vector3 picking = centre - move * 0.01f;

    // The list's size stands for nothing found yet, so empty references can be skipped without a
    // separate flag.
    std::size_t nearest = targets.size();
    float best = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        GameObject* target = targets[i].Get();
        if (!target) continue;
        engine::Vector3 d = target->position() - picking;
        float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        // At equal distances the earlier target wins. Squared distances are enough for comparing.
        if (nearest == targets.size() || distance < best) {
            nearest = i;
            best = distance;
        }
    }
    if (nearest == targets.size()) return nullptr;
    // A page never starts before the first portal nor runs past the last.
    if (nearest == 0)
        nearest = 1;
    else if (nearest == targets.size() - 1 && LastPortalIndex() >= 0)
        nearest = static_cast<std::size_t>(LastPortalIndex());
    // A single target was moved from index 0 to 1, which is past the end, so the result is null.
    return nearest < targets.size() ? targets[nearest].Get() : nullptr;
}

std::int32_t VerdaneLobbyScrollController::IndexOfPortal(const GameObject* target) const {
    const auto& targets = CenteringPortals();
    if (!target) return 0;
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i].Get() == target) return static_cast<std::int32_t>(i);
    // An unknown target gives the same 0 as the first one, so callers cannot tell the two apart.
    return 0;
}

void VerdaneLobbyScrollController::CenterThroughChild(GameObject* target) {
    if (!target) return;
    // The fallback names the base class version, which avoids going back through this class's own
    // CenterOnPortal.
    if (engine::UICenterOnChild* center = centerOnChild.Get())
        center->CenterOn(target);
    else
        BingoLobbyScrollController::CenterOnPortal(target);
}

void VerdaneLobbyScrollController::CenterOnChild_Center(GameObject* centered) {
    const auto& targets = CenteringPortals();
    if (targets.size() <= 3) return;
    // The size again means not found. That is the usual case in four-card mode: markers are
    // inactive, so the component's own pick is a portal, and the nearest marker replaces it. An
    // end target is swapped for the first or last page. Other listed targets are left alone, so a
    // callback for a corrected target does not start another correction.
    std::size_t index = targets.size();
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (centered && targets[i].Get() == centered) index = i;
    if (index == targets.size())
        CenterThroughChild(CalculateCenteringObject());
    else if (index == 0)
        CenterThroughChild(targets[1].Get());
    else if (index == targets.size() - 1)
        CenterThroughChild(targets[static_cast<std::size_t>(LastPortalIndex())].Get());
}

void VerdaneLobbyScrollController::PageTo(std::int32_t step) {
    const auto& targets = CenteringPortals();
    if (targets.empty()) return;
    // The step can leave the list, as in 1 - 3 = -2. The result is used as an index without a
    // further check, so CalculateCurrentGameIndex has to return a valid one.
    std::int32_t index = CalculateCurrentGameIndex(IndexOfPortal(CalculateCenteringObject()) + step);
    CenterThroughChild(targets[static_cast<std::size_t>(index)].Get());
}

void VerdaneLobbyScrollController::ScrollLeft() { PageTo(-SCROLL_PORTAL_COUNT); }

// The step is three in both modes. From index 1 to 4, three-card pages go from portals 0 to 2 to
// portals 3 to 5, while four-card pages go from 0 to 3 to 3 to 6 and keep portal 3 in view.
void VerdaneLobbyScrollController::ScrollRight() { PageTo(SCROLL_PORTAL_COUNT); }

// ----- clicks -----

void VerdaneLobbyScrollController::ProcessPortalClick(SimplePortal& portal, bool isOpened) {
    if (isOpened)
        BingoLobbyScrollController::ProcessPortalClick(portal, isOpened);
    else
        ShowLockedTooltip(portal);
}

std::unique_ptr<GameLoader> VerdaneLobbyScrollController::CreateGameLoader() {
    return MakeVerdaneGameLoader(popupsManager.Get(), player.Get(), scenesManager.Get(), gameFlow,
                                 downloadManager.Get());
}

void VerdaneLobbyScrollController::Reflect(engine::Fields& f) {
    BingoLobbyScrollController::Reflect(f);
    f.Ref("centerOnChild", centerOnChild);
    f.Ref("leftScrollButton", leftScrollButton);
    f.Ref("rightScrollButton", rightScrollButton);
    // Registered as an asset and not as a reference, because CreateEmptyPortal makes copies of it.
    f.Asset("emptyPortal", emptyPortal);
    f.Value("borderAspectRatio", borderAspectRatio);
}

// ----- the second skin's VIP list -----

void VerdaneBingoVipLobbyScrollController::ProcessPortalClick(SimplePortal& portal, bool isOpened) {
    Player* p = player.Get();
    // Membership is tested before the lock, so outside the club not even the tooltip appears; a
    // missing player counts as outside.
    if (!p || !p->InVIPClub()) return;
    // An open room goes straight to LobbyScrollController's handling, not through the direct base
    // class.
    if (isOpened)
        LobbyScrollController::ProcessPortalClick(portal, isOpened);
    else
        ShowLockedTooltip(portal);
}

std::unique_ptr<GameLoader> VerdaneBingoVipLobbyScrollController::CreateGameLoader() {
    return MakeVerdaneGameLoader(popupsManager.Get(), player.Get(), scenesManager.Get(), gameFlow,
                                 downloadManager.Get());
}

void RegisterVerdaneLobbyScrollComponents() {
    using R = engine::ComponentRegistry;
    R::Register<VerdaneLobbyScrollController>("VerdaneLobbyScrollController");
    // The slot strip adds no code of its own, but it needs its own name here so that a screen can
    // ask for that type.
    R::Register<VerdaneLobbySlotScrollController>("VerdaneLobbySlotScrollController");
    R::Register<VerdaneBingoVipLobbyScrollController>("VerdaneBingoVipLobbyScrollController");
}
