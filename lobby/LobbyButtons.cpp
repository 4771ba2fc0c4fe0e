/*
 * Drives the lobby's column of additional buttons: the sale offer, friends, gifts, quest and daily
 * task entries. LobbyAdditionalButtons::Initialize hands the buttons their managers, listens for
 * state changes of the sale and quest buttons and lays the column out through the virtual
 * Reposition. The sale button polls the offers manager until it has an offer, requests the icon's
 * bundle and turns itself on once the loaded icon has been instantiated. The friends and gifts
 * buttons wait for their lists to connect, then ask the server for fresh data and redraw their
 * badges on each change.
 */
#include "lobby/LobbyButtons.h"

#include "backend/TimeManager.h"
#include "content/LoadersQueues.h"
#include "core/Logger.h"
#include "core/config/OffersConfiguration.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/template/Template.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIGrid.h"
#include "monetization/OffersManager.h"
#include "monetization/VIPManager.h"
#include "progression/DailyTaskViews.h"
#include "progression/DailyTasksManager.h"
#include "social/FriendsList.h"
#include "social/GiftsList.h"
#include "ui/DepthUtility.h"
#include "ui/GiftPopupMode.h"
#include "ui/PopupsManager.h"
#include "ui/TimerController.h"

// ----- a button that is on or off -----

void LobbyAdditionalButtonController::SetState(bool value) {
    // Setting the same value again raises no event, so the column is not laid out again for
    // nothing. The field is written before the event because listeners read State() from inside
    // it, as ScalableLobbyAdditionalButtons::Reposition does.
    if (state == value) return;
    state = value;
    StateChanged.Invoke();
}

void LobbyAdditionalButtonController::Reflect(engine::Fields& f) { f.Value("state", state); }

// ----- the sale button -----

void SaleButton::Initialize(OffersManager* offers, const OffersConfiguration& offersConfiguration) {
    offersManager = offers;
    interval = offersConfiguration.SaleButtonOfferCheckTimeout;
    // Both subscriptions are made before polling starts, so a bundle or a finished offer that
    // follows from the first check finds its handler in place.
    if (AssetBundlesLoadersQueue* queue = assetBundlesLoadersQueue.Get())
        loaded = queue->Loaded().Add(
            [this](IAssetBundlesLoadersQueue&, const BundleLoadedEventArgs& args) { IconLoaded(args.Url); });
    if (offers)
        offerFinished = offers->OfferFinished.Add(
            [this](OffersManager&, const OffersManager::OfferFinishedEventArgs&) { CheckButton(); });
    // An inactive button starts no poll here; UpdateTags can start one later.
    if (gameObject().activeInHierarchy()) StartCoroutine(Poll(interval));
}

// Checks at once and then after each wait until CheckButton returns true. With a wait of 5 seconds
// and an offer that appears after 12, the checks fall at about 0, 5, 10 and 15 seconds, and the
// last one ends the loop.
engine::Routine SaleButton::Poll(float seconds) {
    engine::WaitForSeconds wait{seconds};
    while (!CheckButton()) co_await wait;
}

engine::Routine SaleButton::CheckAfter(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    CheckButton();
}

// True means that an offer exists, not that a button is visible: the icon may still be loading, or
// the offer may have no lobby icon at all. Either way Poll stops.
bool SaleButton::CheckButton() {
    OffersManager* offers = offersManager.Get();
    std::optional<OfferItem> offer;
    if (!offers || !offers->CanShowOffer(ScenarioLocation::SaleLobbyButton, offer) || !offer) {
        DestroyButton();
        return false;
    }
    lastOffer = offer;
    const std::optional<PrefabData>& lobbyIcon = offer->Data.lobby_icon;
    if (!lobbyIcon) {
        icon.reset();
        DestroyButton();
        return true;
    }
    // The same icon needs no second request. Only the expiry timer is set again, from the offer
    // just received, because its time may differ.
    if (icon && *icon == *lobbyIcon) {
        CheckOfferExpirationTime(*offer);
        return true;
    }
    // The icon is remembered before the request because IconLoaded compares the arriving address
    // with it. A button already showing another icon stays up until the new art is ready.
    icon = lobbyIcon;
    if (AssetBundlesLoadersQueue* queue = assetBundlesLoadersQueue.Get()) queue->AddUrl(icon->assetBundleUrl);
    return true;
}

// A bundle other than the awaited one is ignored, for example that of an earlier offer whose icon
// was replaced while it was still loading.
void SaleButton::IconLoaded(const std::string& url) {
    if (!icon || url != icon->assetBundleUrl) return;
    AssetBundlesLoadersQueue* queue = assetBundlesLoadersQueue.Get();
    engine::TemplatePtr art = queue ? queue->LoadAssetFromAssetBundle(icon->prefabName, url) : nullptr;
    // An icon that cannot be loaded leaves the button as it was.
    if (!art) return;
    // The old icon goes only now that its replacement is in hand. If the button was on, listeners
    // see it go off here and on again below.
    DestroyButton();
    engine::GameObject* parent = offerButtonAnchor ? offerButtonAnchor.Get() : &gameObject();
    engine::GameObject* object = engine::Instantiate(art, parent, engine::Placement::Reset);
    if (!object) return;
    iconObject = object;
    DepthUtility::SetDepth(object, depth, 1, false, false);
    if (auto* clickable = object->GetComponentInChildren<engine::UIButton>(true))
        engine::EventDelegate::Add(clickable->onClick, [this] { Clicked(); });
    SetState(true);
    if (lastOffer) CheckOfferExpirationTime(*lastOffer);
}

// Arranges a check for the moment the offer ends; a time of zero or less sets no timer. With an
// expiration time of 1000 and a clock at 940, CheckAfter waits 60 seconds.
void SaleButton::CheckOfferExpirationTime(const OfferItem& offer) {
    if (offer.ProductExpirationTime <= 0) return;
    // Ends the poll and an earlier expiry timer, so that one offer's timer does not run beside
    // another's.
    StopAllCoroutines();
    std::int64_t remaining = offer.ProductExpirationTime - TimeManager::UnixTime();
    if (remaining <= 0) {
        CheckButton();
        return;
    }
    if (gameObject().activeInHierarchy()) StartCoroutine(CheckAfter(static_cast<float>(remaining)));
}

// Without an icon object there is nothing to take down and the state is left alone, so a second
// call does nothing.
void SaleButton::DestroyButton() {
    engine::GameObject* object = iconObject.Get();
    if (!object) return;
    engine::Destroy(object);
    iconObject = {};
    if (State()) SetState(false);
}

void SaleButton::Clicked() {
    OffersManager* offers = offersManager.Get();
    // The offer may have gone meanwhile.
    if (!offers || !offers->EnterToOfferLocation(ScenarioLocation::SaleLobbyButton)) CheckButton();
}

// While an icon is showing, the new interval is not taken over. Otherwise the running poll is
// stopped first, so that two polls with different intervals do not run side by side.
void SaleButton::UpdateTags(const OffersConfiguration& offersConfiguration) {
    if (iconObject) return;
    StopAllCoroutines();
    interval = offersConfiguration.SaleButtonOfferCheckTimeout;
    if (gameObject().activeInHierarchy()) StartCoroutine(Poll(interval));
}

void SaleButton::OnDestroy() {
    offerFinished.Reset();
    loaded.Reset();
}

void SaleButton::Reflect(engine::Fields& f) {
    LobbyAdditionalButtonController::Reflect(f);
    f.Ref("assetBundlesLoadersQueue", assetBundlesLoadersQueue);
    f.Ref("offerButtonAnchor", offerButtonAnchor);
    f.Value("depth", depth);
}

// ----- the friends button -----

void FriendsButton::Start() {
    // The handler reads popupsManager and friendsList at the click, so it does not matter whether
    // Start or Initialize runs first.
    if (engine::UIButton* b = friendsButton.Get())
        engine::EventDelegate::Add(b->onClick, [this] {
            if (PopupsManager* popups = popupsManager.Get()) popups->ShowFriendsPopup(friendsList);
        });
}

void FriendsButton::Initialize(PopupsManager* popups, FriendsList* friends, FriendsMode friendsMode) {
    popupsManager = popups;
    friendsList = friends;
    // The entry is hidden through view when that is set and through this object otherwise, and
    // nothing is subscribed.
    if (friendsMode == FriendsMode::Disabled || !friends) {
        if (engine::GameObject* v = view ? view.Get() : &gameObject()) v->SetActive(false);
        return;
    }
    UpdateBadge();
    // Changed is subscribed before the update is requested, so a change raised during the request
    // still reaches the badge.
    auto listen = [this] {
        changed = friendsList->Changed.Add([this] { UpdateBadge(); });
        friendsList->UpdateFromServer();
    };
    if (friends->IsConnected()) {
        listen();
        return;
    }
    // The subscription is dropped at the first connection, so a later reconnect does not run
    // listen a second time.
    connected = friends->Connected.Add([this, listen] {
        connected.Reset();
        listen();
    });
}

// Until the server has answered, an empty list does not yet mean that there are no invitations, so
// the badge is left as it is. Afterwards 3 invitations show the badge with a 3, and 0 hides it
// without touching the label.
void FriendsButton::UpdateBadge() {
    if (!friendsList || !friendsList->WasUpdatedFromServer()) return;
    std::size_t n = friendsList->Invitations.size();
    if (engine::GameObject* b = badge.Get()) b->SetActive(n > 0);
    if (engine::UILabel* label = badgeLabel.Get(); label && n > 0) label->SetText(std::to_string(n));
}

void FriendsButton::OnDestroy() {
    changed.Reset();
    connected.Reset();
}

void FriendsButton::Reflect(engine::Fields& f) {
    f.Ref("friendsButton", friendsButton);
    f.Ref("badgeLabel", badgeLabel);
    f.Ref("badge", badge);
    f.Ref("view", view);
}

// ----- the gifts button -----

GiftsButton::GiftsButton() = default;
// Defined here, where TimerController is a complete type: the header only declares it, and its
// unique_ptr needs the full definition to delete it.
GiftsButton::~GiftsButton() = default;

void GiftsButton::Start() {
    if (engine::UIButton* b = button.Get())
        engine::EventDelegate::Add(b->onClick, [this] {
            if (PopupsManager* popups = popupsManager.Get())
                popups->ShowGiftsPopup(friendsList, giftsList, GiftPopupMode::Claim);
        });
}

void GiftsButton::Initialize(PopupsManager* popups, FriendsList* friends, GiftsList* gifts,
                             std::shared_ptr<ITimeProvider> clock, VIPManager* vip, FriendsMode friendsMode) {
    popupsManager = popups;
    friendsList = friends;
    giftsList = gifts;
    timeProvider = std::move(clock);
    vipManager = vip;
    if (friendsMode == FriendsMode::Disabled || !gifts) {
        if (engine::GameObject* v = view ? view.Get() : &gameObject()) v->SetActive(false);
        return;
    }
    // From here on OnDisable and OnEnable pause and resume the listening. If the object is
    // inactive now, pendingStart leaves the work to the next OnEnable.
    initialized = true;
    if (gameObject().activeInHierarchy())
        InitializeTimer();
    else
        pendingStart = true;
}

void GiftsButton::InitializeTimer() {
    pendingStart = false;
    UpdateBadge();
    if (!giftsList) return;
    auto listen = [this] {
        changed = giftsList->Changed.Add([this] { UpdateBadge(); });
        giftsList->UpdateFromServer();
    };
    if (giftsList->IsConnected()) {
        listen();
        return;
    }
    connected = giftsList->Connected.Add([this, listen] {
        connected.Reset();
        listen();
    });
}

void GiftsButton::OnEnable() {
    if (pendingStart) InitializeTimer();
}

void GiftsButton::OnDisable() {
    // A button that was never initialized, or was hidden by its mode, has nothing to resume, so
    // pendingStart stays unset.
    if (!initialized) return;
    pendingStart = true;
    changed.Reset();
    connected.Reset();
}

// Shows either the number of claimable gifts or a countdown to the next one. With 2 gifts the
// badge reads 2; with none the badge stays hidden and the timer gets the next gift's time. When
// the countdown stops this runs again, as a gift may have become claimable.
void GiftsButton::UpdateBadge() {
    if (engine::GameObject* b = badge.Get()) b->SetActive(false);
    if (!giftsList || !giftsList->WasUpdatedFromServer()) return;
    VIPManager* vip = vipManager.Get();
    bool inVip = vip && vip->InVIPClub();
    int n = giftsList->GetGiftsCount(inVip);
    if (n > 0) {
        if (engine::GameObject* b = badge.Get()) b->SetActive(true);
        if (engine::UILabel* label = badgeLabel.Get()) label->SetText(std::to_string(n));
        return;
    }
    if (!timerController) {
        engine::UILabel* label = timer.Get();
        timerController = std::make_unique<TimerController>(label ? &label->gameObject() : nullptr, nullptr, label,
                                                            this, timeProvider);
        timerStopped = timerController->Stopped.Add([this] { UpdateBadge(); });
    }
    timerController->SetTime(giftsList->GetNextMinGiftTime(inVip));
}

void GiftsButton::OnDestroy() {
    changed.Reset();
    connected.Reset();
    // The subscription goes before the controller whose event it belongs to.
    timerStopped.Reset();
    timerController.reset();
}

void GiftsButton::Reflect(engine::Fields& f) {
    f.Ref("button", button);
    f.Ref("badgeLabel", badgeLabel);
    f.Ref("badge", badge);
    f.Ref("timer", timer);
    f.Ref("view", view);
}

// ----- the quest button -----

void QuestButtonController::Start() {
    // The reflected state may have been on; SetState then raises StateChanged and the column is
    // laid out again.
    gameObject().SetActive(false);
    SetState(false);
}

void QuestButtonController::Reflect(engine::Fields& f) {
    LobbyAdditionalButtonController::Reflect(f);
    f.Ref("imageParent", imageParent);
    f.Ref("loading", loading);
    f.Ref("loadersQueue", loadersQueue);
    f.Ref("button", button);
    f.Value("iconDepth", iconDepth);
}

// ----- the column -----

void LobbyAdditionalButtons::Initialize(OffersManager* offersManager, const OffersConfiguration& offersConfig,
                                        DailyTasksManager* dailyTasksManager, PopupsManager* popupsManager,
                                        FriendsList* friendsList, GiftsList* giftsList,
                                        std::shared_ptr<ITimeProvider> timeProvider, VIPManager* vipManager,
                                        FriendsMode mode) {
    SaleButton* sale = saleButton.Get();
    if (sale) sale->Initialize(offersManager, offersConfig);
    // A change made inside the sale button's Initialize comes too early for this handler; the
    // Reposition at the end makes up for it.
    if (sale) saleChanged = sale->StateChanged.Add([this] { Reposition(); });
    if (LobbyAdditionalButtonController* quest = questButton.Get())
        questChanged = quest->StateChanged.Add([this] { Reposition(); });
    if (DailyTaskIconController* icon = dailyTaskIcon.Get(); icon && dailyTasksManager)
        icon->Initialize(dailyTasksManager->DailyTasksController());
    if (FriendsButton* friends = friendsButton.Get()) friends->Initialize(popupsManager, friendsList, mode);
    if (GiftsButton* gifts = giftsButton.Get())
        gifts->Initialize(popupsManager, friendsList, giftsList, std::move(timeProvider), vipManager, mode);
    Reposition();
}

void LobbyAdditionalButtons::Reposition() {
    if (engine::UITable* t = table.Get()) t->Reposition();
}

void LobbyAdditionalButtons::Reflect(engine::Fields& f) {
    f.Ref("saleButton", saleButton);
    f.Ref("dailyTaskIcon", dailyTaskIcon);
    f.Ref("friendsButton", friendsButton);
    f.Ref("giftsButton", giftsButton);
    f.Ref("questButton", questButton);
    f.Ref("table", table);
}

// Sets the positions itself instead of using the table. With itemStartPosition 100, itemHeight 50
// and the sale button off, items[1] lands at 100 and items[2] at 50. With it on, items[0] takes
// 100 and items[1] moves down to 50.
void ScalableLobbyAdditionalButtons::Reposition() {
    SaleButton* sale = saleButton.Get();
    std::size_t first = sale && sale->State() ? 0 : 1;
    int k = 0;
    // k counts places and advances even past a missing item, so an empty reference leaves a gap
    // instead of pulling up the items below it.
    for (std::size_t i = first; i < items.size(); ++i, ++k)
        if (engine::GameObject* item = items[i].Get()) {
            item->SetLocalPosition({0, itemStartPosition - itemHeight * static_cast<float>(k), 0});
            item->SetLocalScale({itemsScale, itemsScale, itemsScale});
        }
}

void ScalableLobbyAdditionalButtons::Reflect(engine::Fields& f) {
    LobbyAdditionalButtons::Reflect(f);
    f.Refs("items", items);
    f.Value("itemHeight", itemHeight);
    f.Value("itemStartPosition", itemStartPosition);
    f.Value("itemsScale", itemsScale);
}

void RegisterLobbyButtonComponents() {
    using R = engine::ComponentRegistry;
    R::Register<LobbyAdditionalButtonController>("LobbyAdditionalButtonController");
    R::Register<SaleButton>("SaleButton");
    R::Register<FriendsButton>("FriendsButton");
    R::Register<GiftsButton>("GiftsButton");
    R::Register<QuestButtonController>("QuestButtonController");
    R::Register<LobbyAdditionalButtons>("LobbyAdditionalButtons");
    R::Register<ScalableLobbyAdditionalButtons>("ScalableLobbyAdditionalButtons");
}
