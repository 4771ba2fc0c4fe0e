/*
 * Carries a locked room from a click on its portal to being unlocked with keys. ShowTooltip puts a
 * bubble over the locked face, and a press on its button travels outwards as an event: tooltip to
 * locked view, locked view to portal. The portal compares the player's keys with the price, asks
 * for confirmation and then spends the keys, switches its look and tells the backend. The links
 * are subscriptions kept in members, so Setup has to run before a click can reach the portal.
 */
#include "lobby/VerdanePortal.h"

#include "backend/PlayFabManager.h"
#include "core/config/GameFlow.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/runtime/Format.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UISprite.h"
#include "lobby/LobbyPopups.h"
#include "player/Player.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PopupsManager.h"

// ----- the tooltip -----

void TooltipView::Setup(std::int32_t requiredLevel, std::int32_t price) {
    // Each control is optional, so a template may leave out the price or the button. With
    // requiredLevel 12 the first line reads "Reach Level 12".
    if (engine::UILabel* l = tooltipLabel.Get()) l->SetText(engine::Format(TOOLTIP_TEMPLATE, requiredLevel));
    if (engine::UILabel* l = tooltipUnlockKeyLabel.Get()) l->SetText(engine::Format("Unlock with {0}x", price));
    if (engine::UIButton* b = unlockKeyButton.Get()) {
        // Clearing first keeps one handler on the button. Without it a second Setup would add
        // another, and one click would raise UnlockClick twice.
        b->onClick.clear();
        engine::EventDelegate::Add(b->onClick, [this] { UnlockClick.Invoke(); });
    }
    // Counted in the frame step rather than a routine, so a tooltip switched off with its portal
    // still goes once it is back on screen.
    shownAt = engine::Time::time();
    counting = true;
}

void TooltipView::Update() {
    // The flag holds the countdown back until Setup has set shownAt. With shownAt 100 and duration
    // 5, the tooltip goes in the first frame whose time is 105 or more.
    if (!counting || engine::Time::time() - shownAt < duration) return;
    counting = false;
    engine::Destroy(&gameObject());
}

void TooltipView::Reflect(engine::Fields& f) {
    f.Ref("tooltipLabel", tooltipLabel);
    f.Ref("tooltipUnlockKeyLabel", tooltipUnlockKeyLabel);
    f.Ref("unlockKeyButton", unlockKeyButton);
    // Exposed by name, so a template can replace the default of 5 seconds.
    f.Value("duration", duration);
}

// ----- the locked face -----

void VerdanePortalLockedView::Awake() {
    // The string has to match the message name used in the template. The optional text that comes
    // with the message is ignored.
    RegisterMessage("OnUnlockClick", [this](const std::optional<std::string>&) { OnUnlockClick(); });
}

void VerdanePortalLockedView::ShowTooltip(std::int32_t requiredLevel, std::int32_t price) {
    // A reference can still be alive while its object is already marked destroyed, so both are
    // tested. A tooltip on its way out does not block a new one.
    if (tooltip.IsAlive() && !tooltip->gameObject().IsDestroyed()) return;
    if (!tooltipPrefab) return;
    // Without an anchor the tooltip hangs under the view's own object.
    TooltipView* made = engine::InstantiateAs<TooltipView>(
        tooltipPrefab, tooltipAnchor ? tooltipAnchor.Get() : &gameObject(), engine::Placement::Reset);
    if (!made) return;
    tooltip = made;
    made->Setup(requiredLevel, price);
    // Passes the tooltip's click on as the view's own event, so listeners need not know about
    // tooltips, which come and go. The member holds the link to the newest one.
    tooltipUnlock = made->UnlockClick.Add([this] { UnlockClick.Invoke(); });
}

void VerdanePortalLockedView::Reflect(engine::Fields& f) {
    PortalLockedView::Reflect(f);
    f.Asset("tooltipPrefab", tooltipPrefab);
    f.Ref("tooltipAnchor", tooltipAnchor);
}

// ----- the art's size -----

void VerdanePortalAnchor::SetPortalSize(engine::GameObject* art) const {
    if (!art) return;
    if (auto* sprite = art->GetComponentInChildren<engine::UISprite>())
        sprite->SetDimensions(portalWidth, portalHeight);
    else if (auto* texture = art->GetComponentInChildren<engine::UITexture>())
        texture->SetDimensions(portalWidth, portalHeight);
}

void VerdanePortalAnchor::Reflect(engine::Fields& f) {
    f.Value("portalWidth", portalWidth);
    f.Value("portalHeight", portalHeight);
}

// ----- the portal -----

void VerdanePortal::Setup(std::shared_ptr<Game> game, std::shared_ptr<Game> nextGame, std::int32_t currentLevel,
                          std::int32_t countPartsPuzzle, std::int32_t maxCountPartsPuzzle, std::int32_t patternCount,
                          std::int32_t patternMaxCount, bool isLastOpenedPortal, std::int32_t keysCountToUnlock) {
    // When lockedView holds another kind of view the cast gives null and verdaneLockedView keeps
    // its earlier value.
    if (auto* verdane = dynamic_cast<VerdanePortalLockedView*>(lockedView.Get())) verdaneLockedView = verdane;
    Portal::Setup(std::move(game), std::move(nextGame), currentLevel, countPartsPuzzle, maxCountPartsPuzzle,
                  patternCount, patternMaxCount, isLastOpenedPortal, keysCountToUnlock);
    if (VerdanePortalLockedView* locked = verdaneLockedView.Get())
        lockedUnlock = locked->UnlockClick.Add([this] { LockedView_UnlockClick(); });
}

void VerdanePortal::ShowTooltip() {
    // The room supplies the level and the portal the price, so nothing is shown before a game has
    // been set.
    if (VerdanePortalLockedView* locked = verdaneLockedView.Get(); locked && PortalGame)
        locked->ShowTooltip(PortalGame->Level(), KeysCountToUnlock);
}

void VerdanePortal::SetLockedState() {
    Portal::SetLockedState();
    // The puzzle view is optional. It is switched after the base class has applied its own state,
    // so this setting comes last.
    if (puzzleView) puzzleView->gameObject().SetActive(false);
}

void VerdanePortal::SetUnlockedState() {
    Portal::SetUnlockedState();
    if (puzzleView) puzzleView->gameObject().SetActive(true);
}

// The locked face and the puzzle stay as they are while the art loads.
void VerdanePortal::SetLoadingState(bool isLoading) { ImagePortal::SetLoadingState(isLoading); }

void VerdanePortal::SetupPortal() {
    Portal::SetupPortal();
    // Sizing follows the base set-up and works on whatever Art() returns by then. An anchor
    // without the sizing component leaves the art at its own size.
    if (engine::GameObject* anchor = artAnchor.Get())
        if (auto* sizing = anchor->GetComponent<VerdanePortalAnchor>()) sizing->SetPortalSize(Art());
}

void VerdanePortal::LockedView_UnlockClick() {
    Player* p = Player::Instance();
    PopupsManager* popups = PopupsManager::Instance();
    if (!p || !popups || !PortalGame) return;
    // The price itself is enough: at a price of 3, a player with 2 keys is sent to the "need more
    // keys" popup and one with 3 goes on to confirm.
    if (p->Keys() < KeysCountToUnlock) {
        popups->ShowYouNeedMoreKeysPopup();
        return;
    }
    UnlockRoomWithKeysPopupController* confirm = popups->ShowUnlockRoomWithKeys(PortalGame, p, KeysCountToUnlock);
    if (!confirm) return;
    // Only the confirm button spends keys: the back key and cancel leave the room locked.
    unlockHidden = confirm->Hidden.Add([this](PopupController& sender, const EventArgs&) {
        unlockHidden.Reset();
        // The cast relies on the sender being the confirm popup this handler was added to.
        if (static_cast<MessagePopupController&>(sender).DialogResult() == MessagePopupController::Result::Ok)
            Unlock();
    });
}

void VerdanePortal::Unlock() {
    Player* p = Player::Instance();
    // The player and room are looked up again because time has passed while the popup was open.
    // UnlockGame has the last word: if it refuses, the portal stays locked and nothing is sent or
    // announced.
    if (!p || !PortalGame || !p->UnlockGame(PortalGame->Name, KeysCountToUnlock)) return;
    SetUnlockedState();
    if (PlayFabManager* backend = PlayFabManager::Instance()) backend->TrySendChanges();
    if (PopupsManager* popups = PopupsManager::Instance()) popups->ShowUnlockSuccessful(PortalGame);
}

// verdaneLockedView is not exposed here because Setup derives it from the base class's lockedView.
void VerdanePortal::Reflect(engine::Fields& f) { Portal::Reflect(f); }

void RegisterVerdanePortalComponents() {
    using R = engine::ComponentRegistry;
    R::Register<TooltipView>("TooltipView");
    R::Register<VerdanePortalLockedView>("VerdanePortalLockedView");
    R::Register<VerdanePortal>("VerdanePortal");
    R::Register<VerdanePortalAnchor>("VerdanePortalAnchor");
}
