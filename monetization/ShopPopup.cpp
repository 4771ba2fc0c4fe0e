/*
 * Builds the shop popup from its configured layout, reports finished purchases and keeps the tabs
 * in step with the scrolling strip. The controller's Setup picks the layout and the view fills a
 * grid per section, then waits a frame before the toggles align the strip. An item whose template
 * comes in a content bundle gets a loader, which calls back into the view's CreateItem when the
 * bundle is open. The view owns the actions made on the items and passes their rewards to the
 * controller through Purchase. Initialize must come before CreateItems, as it supplies the factory
 * and the template lookup.
 */
#include "monetization/ShopPopup.h"

#include <cmath>
#include <stdexcept>

#include "backend/PlayFabManager.h"
#include "backend/TimeManager.h"
#include "content/LoadersQueues.h"
#include "core/ApplicationModes.h"
#include "core/LoadingScreen.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "core/ScenesManager.h"
#include "core/config/BingoConfig.h"
#include "core/config/GameFlow.h"
#include "core/config/RewardUtility.h"
#include "engine/runtime/TextLimits.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UIToggle.h"
#include "game/GameControllerBase.h"
#include "monetization/ActionsFactory.h"
#include "monetization/OffersManager.h"
#include "monetization/PaymentManager.h"
#include "monetization/VIPManager.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"

namespace {

// One matching action is enough to make the whole item a friend item. CreateLoader and CreateItem
// both ask here, so a bundled item and a local one are dropped by the same rule.
bool HasFriendAction(const ShopItemData& item) {
    for (const ActionData& action : item.uiData.actionsData)
        if (action.name == "InviteFriends" || action.name == "RequestButton") return true;
    return false;
}

// Halves go to the even neighbour, as the strip's positions are rounded.
float RoundToEven(float value) { return std::nearbyint(value); }

}  // namespace

// ----- ShopItemsPopupView -----

void ShopItemsPopupView::Initialize(std::unique_ptr<ActionsFactory> factory) {
    allActions.clear();
    localPrefabsByName.clear();
    // Empty slots are passed over, so a template found by name is never null. Of two templates
    // with the same name the later one wins.
    for (const auto& prefab : localPrefabs)
        if (prefab) localPrefabsByName[prefab->name()] = prefab;
    actionsFactory = std::move(factory);
}

void ShopItemsPopupView::CreateItems(const std::vector<ShopItemData>& items, engine::GameObject* parent,
                                     FriendsMode mode) {
    // An item that can't be made is skipped and the rest of the list goes on. A bundle url decides
    // the path: with one the item waits in a loader, without one its template must be among the
    // local ones.
    for (const ShopItemData& item : items) {
        if (!item.uiData.prefabData) continue;
        const PrefabData& prefab = *item.uiData.prefabData;
        if (!prefab.assetBundleUrl.empty()) {
            CreateLoader(item, parent, mode);
            continue;
        }
        auto found = localPrefabsByName.find(prefab.prefabName);
        if (found == localPrefabsByName.end()) {
            Logger::LogError("Failed to find local shop item " + prefab.prefabName, LoggerGroups::UNGROUPED);
            continue;
        }
        CreateItem(item, found->second, parent, mode);
    }
    // The grid is laid out once, after the whole list, so loaders take their cells together with
    // the finished items.
    if (parent)
        if (auto* grid = parent->GetComponent<engine::UIGrid>()) grid->Reposition();
}

// A queue given through SetBundlesQueue comes first, then the one bound from the template, and
// only then is a new component added. The result is null when the view is already destroyed and
// had no queue, so callers must check it.
IAssetBundlesLoadersQueue* ShopItemsPopupView::BundlesQueue() {
    if (queueOverride) return queueOverride;
    if (!queue && !IsDestroyed()) queue = gameObject().AddComponent<AssetBundlesLoadersQueue>();
    return queue.Get();
}

void ShopItemsPopupView::CreateLoader(const ShopItemData& item, engine::GameObject* parent, FriendsMode mode) {
    // An item the strip would drop once loaded takes no place while it loads either.
    if (mode == FriendsMode::Disabled && HasFriendAction(item)) return;
    IAssetBundlesLoadersQueue* bundles = BundlesQueue();
    if (!bundles) {
        Logger::LogError("The shop item " + item.uiData.prefabData->prefabName + " has no bundle queue to load from",
                         LoggerGroups::UNGROUPED);
        return;
    }
    engine::GameObject* slot = loaderPrefab ? engine::Instantiate(loaderPrefab, parent)
                                            : engine::GameObject::Create("ShopItemLoader", parent);
    if (!slot) return;
    // The loader template may already carry the component with its indicator bound. A second one
    // is added only when there is none, as on the bare object made without a template.
    ShopItemLoader* loader = slot->GetComponent<ShopItemLoader>();
    if (!loader) loader = slot->AddComponent<ShopItemLoader>();
    loader->Initialize(item, bundles, this, mode);
}

engine::GameObject* ShopItemsPopupView::CreateItem(const ShopItemData& item, const engine::TemplatePtr& prefab,
                                                   engine::GameObject* parent, FriendsMode mode) {
    // This test is repeated here because items with a local template never pass through
    // CreateLoader. Null therefore means either a dropped friend item or a copy that could not be
    // made.
    if (mode == FriendsMode::Disabled && HasFriendAction(item)) return nullptr;
    engine::GameObject* copy = engine::Instantiate(prefab, parent);
    if (!copy) return nullptr;
    CreateActions(item, copy);
    return copy;
}

void ShopItemsPopupView::CreateActions(const ShopItemData& item, engine::GameObject* target) {
    if (!actionsFactory || item.uiData.actionsData.empty()) return;
    // The actions are gathered in a list of their own first. If the factory throws halfway,
    // allActions gains nothing from this item and its copy stays in the strip without actions,
    // while the other items are still made.
    std::vector<OfferPopupActionPtr> made;
    try {
        made = actionsFactory->CreateActions(target, item.uiData, &item.product, -1);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("FAILURE: shop item ") + item.product.Price + ": " + e.what(),
                         LoggerGroups::UNGROUPED);
        return;
    }
    for (auto& action : made) {
        // The subscription lives as long as the action: the action's event goes with it.
        action->Processed.AddToken([this](OfferPopupAction&, const OfferActionEventArgs& e) { Action_Processed(e); }, this);
        allActions.push_back(std::move(action));
    }
}

void ShopItemsPopupView::Action_Processed(const OfferActionEventArgs& e) {
    // Failed actions end here, and so do successful ones with an empty reward, since there would
    // be nothing to show in the purchase-successful popup.
    if (e.Successful() && !RewardUtility::IsEmpty(e.Reward)) Purchase.Invoke(e);
}

// Each action is disposed before its pointer is dropped. The list is empty afterwards, so a second
// call does nothing.
void ShopItemsPopupView::DisposeActions() {
    for (auto& action : allActions) action->Dispose();
    allActions.clear();
}

void ShopItemsPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Assets("localPrefabs", localPrefabs);
    f.Asset("loaderPrefab", loaderPrefab);
    f.Ref("queue", queue);
}

// ----- ShopItemLoader -----

void ShopItemLoader::Initialize(const ShopItemData& itemData, IAssetBundlesLoadersQueue* bundles,
                                ShopItemsPopupView* view, FriendsMode mode) {
    // The item is copied because the bundle may open long after the list that the caller passed by
    // reference is gone.
    shopItem = itemData;
    loadersQueue = bundles;
    popupView = view;
    friendsMode = mode;
    url = itemData.uiData.prefabData ? itemData.uiData.prefabData->assetBundleUrl : std::string();
    if (engine::GameObject* indicator = loading.Get()) indicator->SetActive(true);
    if (!loadersQueue || url.empty()) return;
    // A bundle that is already open needs no waiting: the item is made within this call and no
    // subscription is taken.
    if (loadersQueue->IsAssetBundlesLoaded(url)) {
        CreateItem();
        return;
    }
    // Subscribed before the url is queued, so that a queue which answers during AddUrl is still
    // heard.
    loaded = loadersQueue->Loaded().Add(
        [this](IAssetBundlesLoadersQueue&, const BundleLoadedEventArgs& args) { Queue_Loaded(args); });
    loadersQueue->AddUrl(url);
}

void ShopItemLoader::Queue_Loaded(const BundleLoadedEventArgs& args) {
    // The queue's event also reports bundles that other loaders wait for, so a different url is
    // ignored. The subscription is dropped before the item is made, and a repeated report of the
    // same url can't make a second copy.
    if (args.Url != url) return;
    loaded.Reset();
    CreateItem();
}

void ShopItemLoader::CreateItem() {
    ShopItemsPopupView* view = popupView.Get();
    // The bundle can arrive after the popup has gone. The view is held by a weak reference for
    // that reason, and nothing is made once it or this loader is destroyed.
    if (!view || !shopItem || IsDestroyed()) return;
    // prefabData needs no check here: an item without it leaves url empty, and Initialize returns
    // before this method can be reached.
    const std::string& name = shopItem->uiData.prefabData->prefabName;
    engine::TemplatePtr prefab = loadersQueue->LoadAssetFromAssetBundle(name, url);
    if (!prefab) {
        // The bundle is open but lacks the item: its place keeps the loading indicator.
        Logger::LogError("Failed to find shop item " + name + " in " + engine::Excerpt(url), LoggerGroups::UNGROUPED);
        return;
    }
    // The copy becomes a child of this loader, so it takes over the place the loader already has
    // in the grid.
    item = view->CreateItem(*shopItem, prefab, &gameObject(), friendsMode);
    if (engine::GameObject* indicator = loading.Get()) indicator->SetActive(false);
}

void ShopItemLoader::Reflect(engine::Fields& f) { f.Ref("loading", loading); }

// ----- ShopItemsPopupController -----

void ShopItemsPopupController::Initialize(Player* playerValue, PopupsManager* popups, OffersManager* offers,
                                          PurchaseSource source) {
    player = playerValue;
    popupsManager = popups;
    offersManager = offers;
    // A view of another type leaves this reference null. No factory is built then, and Hide finds
    // nothing to dispose.
    view = dynamic_cast<ShopItemsPopupView*>(PopupView());
    ShopItemsPopupView* itemsView = view.Get();
    if (!itemsView) return;
    // These defaults hold when there is no offers manager or it has no factory yet; otherwise the
    // shop's ads wait as long as the ads in offers do.
    float interstitial = OffersManager::DEFAULT_AD_TIME_OUT_SECONDS_INTERSTITIAL;
    float rewarded = OffersManager::DEFAULT_AD_TIME_OUT_SECONDS_REWARDED;
    // The items' invitation and request buttons share the offers' social settings and lists.
    const SocialConfig* socialConfig = nullptr;
    FriendsList* friendsList = nullptr;
    GiftsList* giftsList = nullptr;
    if (offers && offers->Factory()) {
        interstitial = offers->Factory()->AdInterstitialTimeOutSeconds();
        rewarded = offers->Factory()->AdRewardedTimeOutSeconds();
        socialConfig = offers->Factory()->GetSocialConfig();
        friendsList = offers->Factory()->GetFriendsList();
        giftsList = offers->Factory()->GetGiftsList();
    }
    auto factory = std::make_unique<ActionsFactory>(offers, interstitial, rewarded, Purchases::PaymentManager::Instance(),
                                                    this, playerValue, popups, source, PlayFabManager::Instance(),
                                                    TimeManager::Instance(), LoadingScreen::Instance(), socialConfig,
                                                    friendsList, giftsList);
    // The view owns the factory from here on. Until it has one, CreateActions returns at once and
    // items are copied without actions.
    itemsView->Initialize(std::move(factory));
    purchase = itemsView->Purchase.Add([this](const OfferActionEventArgs& e) { View_Purchase(e); });
}

void ShopItemsPopupController::View_Purchase(const OfferActionEventArgs& e) {
    PopupsManager* popups = popupsManager.Get();
    if (!popups) return;
    std::optional<std::string> productId;
    // The product's Price field is what identifies it here: the popup receives it as the product
    // id, and CreateActions logs it the same way. A reward without a product passes no id and
    // leaves the shop open, whereas a bought product also hides the shop.
    if (e.Product) productId = e.Product->Price;
    popups->ShowPurchaseSuccessfulPopup(e.Reward, productId, e.Context);
    if (e.Product) popups->HidePopup(this, false);
}

void ShopItemsPopupController::Hide(bool animate) {
    AnimatedPopupController::Hide(animate);
    // The actions are disposed as part of hiding, so a hidden shop no longer holds them and raises
    // no further purchases from them.
    if (ShopItemsPopupView* v = view.Get()) v->DisposeActions();
}

// ----- ShopToggles -----

float ShopToggles::X(engine::GameObject* anchor) { return anchor ? anchor->localPosition().x : 0.0f; }

// Anchors give local positions under a scaled parent, while the panel's width and the scroll
// position are unscaled. Anchor positions are multiplied by this factor before the two are
// compared; without a parent it is 1.
float ShopToggles::Scale() const {
    engine::GameObject* parent = scaledParent.Get();
    return parent ? parent->localScale().x : 1.0f;
}

float ShopToggles::PanelWidth() const {
    if (engine::UIScrollView* scroll = scrollView.Get())
        if (auto* panel = scroll->GetComponent<engine::UIPanel>()) {
            float width = panel->GetViewSize().x;
            // A panel that reports no width counts as missing, because a zero here would make
            // AlignTarget treat each section as too wide and put its left edge at the centre.
            if (width > 0) return width;
        }
    return panelWidth;
}

void ShopToggles::Set(ShopTab activeTab, bool includeSubscriptions) {
    useSubscriptions = includeSubscriptions;
    if (!includeSubscriptions) {
        if (engine::GameObject* title = subscriptionsTitle.Get()) title->SetActive(false);
        if (engine::UIToggle* toggle = subscriptionsToggle.Get()) toggle->gameObject().SetActive(false);
    }
    if (engine::UIScrollView* scroll = scrollView.Get()) {
        scrollViewNode = &scroll->gameObject();
        scroll->ResetPosition();
    }
    const std::pair<engine::UIToggle*, ShopTab> toggles[] = {
        {coinsToggle.Get(), ShopTab::Coins},         {bingosToggle.Get(), ShopTab::Bingos},
        {boostersToggle.Get(), ShopTab::Boosters},   {daubsToggle.Get(), ShopTab::DaubHints},
        {subscriptionsToggle.Get(), ShopTab::Subscriptions},
    };
    // The listeners go on before ActivateTab runs, because for coins, bingos, boosters and
    // subscriptions it is Toggle_Changed that scrolls the strip. The daubs toggle stands for four
    // sections and is listed once, as DaubHints.
    for (const auto& [toggle, tab] : toggles) {
        if (!toggle) continue;
        engine::UIToggle* t = toggle;
        ShopTab section = tab;
        engine::EventDelegate::Add(t->onChange, [this, section, t] { Toggle_Changed(section, t); }, false, this);
    }
    started = true;
    ActivateTab(activeTab);
}

void ShopToggles::ActivateTab(ShopTab tab) {
    auto on = [](engine::UIToggle* toggle, bool notify) {
        if (toggle) toggle->Set(true, notify);
    };
    switch (tab) {
        case ShopTab::Coins: on(coinsToggle.Get(), true); break;
        case ShopTab::Bingos: on(bingosToggle.Get(), true); break;
        case ShopTab::Boosters: on(boostersToggle.Get(), true); break;
        case ShopTab::Subscriptions: on(subscriptionsToggle.Get(), true); break;
        case ShopTab::DaubHints:
        case ShopTab::AutoDaub:
        case ShopTab::Keys:
        case ShopTab::ExtraTime: {
            // The toggle is switched on with its listener muted. Otherwise Toggle_Changed would
            // align the strip to the whole range from daub hints to extra time, and the section
            // asked for would be aligned on top of that.
            ignoreToggleChanges = true;
            on(daubsToggle.Get(), true);
            ignoreToggleChanges = false;
            // All four sections are recorded as DaubHints, the tab of their shared toggle.
            // CurrentTab therefore never returns AutoDaub, Keys or ExtraTime.
            currentTab = ShopTab::DaubHints;
            engine::GameObject* start = daubHintsStart.Get();
            engine::GameObject* end = daubHintsEnd.Get();
            // The comma joins both assignments under the one condition, so start and end are
            // always replaced as a pair.
            if (tab == ShopTab::AutoDaub) start = autoDaubsStart.Get(), end = autoDaubsEnd.Get();
            if (tab == ShopTab::Keys) start = keysStart.Get(), end = keysEnd.Get();
            if (tab == ShopTab::ExtraTime) start = extraTimeStart.Get(), end = extraTimeEnd.Get();
            Align(start, end);
            break;
        }
        default: throw std::out_of_range("activeTab");
    }
}

void ShopToggles::Toggle_Changed(ShopTab tab, engine::UIToggle* toggle) {
    // A toggle also reports being switched off, and that must not scroll the strip. The flag is
    // set while ActivateTab or Update switches a toggle and takes care of the position itself.
    if (ignoreToggleChanges || !toggle->value()) return;
    currentTab = tab;
    switch (tab) {
        case ShopTab::Coins: Align(coinsStart.Get(), coinsEnd.Get()); break;
        case ShopTab::Bingos: Align(bingosStart.Get(), bingosEnd.Get()); break;
        case ShopTab::Boosters: Align(boostersStart.Get(), boostersEnd.Get()); break;
        case ShopTab::Subscriptions: Align(subscriptionsStart.Get(), subscriptionsEnd.Get()); break;
        // A tap on the daubs toggle aims at the whole range of its four sections, unlike
        // ActivateTab, which can pick out one of them.
        default: Align(daubHintsStart.Get(), extraTimeEnd.Get()); break;
    }
}

float ShopToggles::AlignTarget(engine::Vector3 left, engine::Vector3 right) const {
    float s = Scale();
    float l = s * left.x;
    float r = s * right.x;
    float width = PanelWidth();
    // The result is the strip position to put at the panel's centre. With a scale of 1 and a panel
    // of 1280, a section from 1000 to 1800 fits and is centred at 1400. One from 1000 to 3000
    // doesn't fit, so its left edge meets the panel's left edge: 1000 + 640 = 1640.
    if (width >= r - l) return (l + r) / 2;
    return l + width / 2;
}

float ShopToggles::ClampTarget(float target) const {
    float s = Scale();
    float width = PanelWidth();
    // The strip begins with the boosters and ends with the subscriptions, or with extra time when
    // those are left out. For a strip from 0 to 5000 and a panel of 1280 the target stays between
    // 640 and 4360, so 400 becomes 640 and 4800 becomes 4360.
    engine::GameObject* end = useSubscriptions ? subscriptionsEnd.Get() : extraTimeEnd.Get();
    float low = width / 2 + s * X(boostersStart.Get());
    float high = s * X(end) - width / 2;
    if (target < low) return low;
    if (target > high) return high;
    return target;
}

void ShopToggles::Align(engine::GameObject* left, engine::GameObject* right) {
    // With either anchor missing there is nothing to measure, and the strip stays where it is.
    if (!left || !right) return;
    ApplyAlignment(AlignTarget(left->localPosition(), right->localPosition()));
}

void ShopToggles::ApplyAlignment(float target) {
    float strength = springStrength;
    // A shop that opens on boosters first goes to a shifted position, and OnSpringFinished then
    // aligns it again without the shift. With an offset of 300 and a target of 700, both within
    // the strip's ends, it goes to 1000 first and then settles at 700. The shift is added before
    // clamping, so it can't push the strip past its ends.
    if (isFirstTimeAlignment && currentTab == ShopTab::Boosters) {
        strength = 100;
        target += firstTimeBoostersOffset;
    }
    target = ClampTarget(target);
    engine::GameObject* node = scrollViewNode.Get();
    // Without a strip to move, the alignment counts as finished at once, so whoever waits for its
    // end isn't left waiting for a spring.
    if (!node) {
        OnSpringFinished();
        return;
    }
    engine::Vector3 current = node->localPosition();
    // The strip moves against the scroll position: a target of 640 puts the node at x = -640, and
    // Update negates it again when reading. A target of 640.5 rounds to -640 and one of 641.5 to
    // -642. Only x is aimed at; y and z are just rounded.
    engine::Vector3 goal{RoundToEven(-target), RoundToEven(current.y), RoundToEven(current.z)};
    engine::SpringPanel* spring = engine::SpringPanel::Begin(node, goal, strength);
    if (!spring) {
        node->SetLocalPosition(goal);
        OnSpringFinished();
        return;
    }
    // The spring sits on the strip's node and can outlast this component, so its callback holds a
    // weak reference and does nothing once the toggles are gone.
    engine::Ref<ShopToggles> self(this);
    spring->onFinished = [self] {
        if (ShopToggles* live = self.Get()) live->OnSpringFinished();
    };
}

void ShopToggles::OnSpringFinished() {
    if (isFirstTimeAlignment) {
        // The flag is cleared before Align, because without a node or spring Align comes straight
        // back here and would otherwise never end. The first finish doesn't raise
        // AnimationFinished: on boosters the second alignment does, on another tab the next
        // alignment to finish.
        isFirstTimeAlignment = false;
        if (currentTab == ShopTab::Boosters) Align(boostersStart.Get(), boostersEnd.Get());
        return;
    }
    AnimationFinished.Invoke();
}

// The titles are the borders, tested from left to right, and a position exactly on a title belongs
// to the section it opens. With a scale of 1 and the bingos, coins, daubs and subscriptions titles
// at 1000, 2000, 3000 and 4000, x = 1640 is Bingos. At a scale of 0.5 the borders halve and the
// same x is DaubHints. Without subscriptions everything from the daubs title on is DaubHints.
ShopTab ShopToggles::SectionAt(float x) const {
    float s = Scale();
    if (x < s * X(bingosTitle.Get())) return ShopTab::Boosters;
    if (x < s * X(coinsTitle.Get())) return ShopTab::Bingos;
    if (x < s * X(daubsTitle.Get())) return ShopTab::Coins;
    if (!useSubscriptions || x < s * X(subscriptionsTitle.Get())) return ShopTab::DaubHints;
    return ShopTab::Subscriptions;
}

void ShopToggles::Update() {
    // Nothing is read before Set has found the strip, nor during the first alignment: the strip
    // passes other sections on its way, and currentTab must still name the opening tab when
    // OnSpringFinished looks at it.
    if (!started || isFirstTimeAlignment) return;
    engine::GameObject* node = scrollViewNode.Get();
    if (!node) return;
    ShopTab section = SectionAt(-node->localPosition().x);
    engine::UIToggle* toggle = nullptr;
    switch (section) {
        case ShopTab::Boosters: toggle = boostersToggle.Get(); break;
        case ShopTab::Bingos: toggle = bingosToggle.Get(); break;
        case ShopTab::Coins: toggle = coinsToggle.Get(); break;
        case ShopTab::Subscriptions: toggle = subscriptionsToggle.Get(); break;
        default: toggle = daubsToggle.Get(); break;
    }
    currentTab = section;
    if (toggle && !toggle->value()) {
        // Setting the toggle notifies its listeners. Without the flag Toggle_Changed would align
        // the section and pull the strip away from a player who is dragging it over a border.
        ignoreToggleChanges = true;
        toggle->Set(true, true);
        ignoreToggleChanges = false;
    }
}

void ShopToggles::Reflect(engine::Fields& f) {
    f.Ref("coinsToggle", coinsToggle);
    f.Ref("bingosToggle", bingosToggle);
    f.Ref("boostersToggle", boostersToggle);
    f.Ref("daubsToggle", daubsToggle);
    f.Ref("subscriptionsToggle", subscriptionsToggle);
    f.Ref("boostersStart", boostersStart);
    f.Ref("boostersEnd", boostersEnd);
    f.Ref("bingosTitle", bingosTitle);
    f.Ref("bingosStart", bingosStart);
    f.Ref("bingosEnd", bingosEnd);
    f.Ref("coinsStart", coinsStart);
    f.Ref("coinsTitle", coinsTitle);
    f.Ref("coinsEnd", coinsEnd);
    f.Ref("daubsTitle", daubsTitle);
    f.Ref("daubHintsStart", daubHintsStart);
    f.Ref("daubHintsEnd", daubHintsEnd);
    f.Ref("autoDaubsStart", autoDaubsStart);
    f.Ref("autoDaubsEnd", autoDaubsEnd);
    f.Ref("keysStart", keysStart);
    f.Ref("keysEnd", keysEnd);
    f.Ref("extraTimeStart", extraTimeStart);
    f.Ref("extraTimeEnd", extraTimeEnd);
    f.Ref("subscriptionsTitle", subscriptionsTitle);
    f.Ref("subscriptionsStart", subscriptionsStart);
    f.Ref("subscriptionsEnd", subscriptionsEnd);
    f.Ref("scaledParent", scaledParent);
    f.Ref("scrollView", scrollView);
    f.Ref("tabsTable", tabsTable);
    f.Value("springStrength", springStrength);
    f.Value("firstTimeBoostersOffset", firstTimeBoostersOffset);
    f.Value("panelWidth", panelWidth);
}

// ----- HandTooltip, OldPriceCrossLine -----

void HandTooltip::Show() { gameObject().SetActive(true); }

// The move is relative to where the target is now, and position is its length. With the default of
// 200 a target at 0 springs to -200, and StartDragRight from there brings it back to 0.
void HandTooltip::StartDragLeft() {
    if (engine::GameObject* t = target.Get()) {
        engine::Vector3 p = t->localPosition();
        engine::SpringPanel::Begin(t, engine::Vector3{p.x - position, p.y, p.z}, springStrength);
    }
}

void HandTooltip::StartDragRight() {
    if (engine::GameObject* t = target.Get()) {
        engine::Vector3 p = t->localPosition();
        engine::SpringPanel::Begin(t, engine::Vector3{p.x + position, p.y, p.z}, springStrength);
    }
}

void HandTooltip::StopDrag() {
    // Disabling the spring leaves the target wherever it has got to; it isn't put back.
    if (engine::GameObject* t = target.Get())
        if (auto* spring = t->GetComponent<engine::SpringPanel>()) spring->SetEnabled(false);
}

void HandTooltip::Finish() {
    // Listeners run while the object is still active, and it is hidden only after they return. A
    // listener that throws would leave the hand on the screen.
    OnFinished();
    gameObject().SetActive(false);
}

void HandTooltip::Reflect(engine::Fields& f) {
    f.Value("springStrength", springStrength);
    f.Ref("target", target);
    f.Value("position", position);
}

void OldPriceCrossLine::Start() {
    // Decided once, when the component starts: the label must have its text by then, as a price
    // filled in later doesn't bring the line back.
    engine::UILabel* l = label.Get();
    if (!l || l->text().empty()) gameObject().SetActive(false);
}

void OldPriceCrossLine::Reflect(engine::Fields& f) { f.Ref("label", label); }

// ----- ShopPopupView -----

void ShopPopupView::Setup(ShopTab activeTab, const ShopItems& layout, bool includeSubscriptions, FriendsMode mode) {
    if (engine::UILabel* title = titleLabel.Get()) title->SetText(layout.title);
    // While the popup is inactive only its title is set, and no items are made.
    if (gameObject().activeInHierarchy()) {
        StartCoroutine(SetupRoutine(activeTab, layout, includeSubscriptions, mode));
    }
}

// The layout is taken by value, so the routine keeps its own copy and doesn't depend on the
// caller's configuration while it is suspended.
engine::Routine ShopPopupView::SetupRoutine(ShopTab activeTab, ShopItems layout, bool includeSubscriptions,
                                            FriendsMode mode) {
    CreateItems(layout.powerups, boostersGrid.Get(), mode);
    CreateItems(layout.bingos, bingosGrid.Get(), mode);
    CreateItems(layout.coins, coinsGrid.Get(), mode);
    CreateItems(layout.daubHints, daubHintsGrid.Get(), mode);
    CreateItems(layout.autoDaubs, autoDaubsGrid.Get(), mode);
    CreateItems(layout.keys, keysGrid.Get(), mode);
    CreateItems(layout.extraTime, extraTimeGrid.Get(), mode);
    if (includeSubscriptions) CreateItems(layout.subscriptions, subscriptionsGrid.Get(), mode);
    if (engine::GameObject* grid = subscriptionsGrid.Get(); grid && !includeSubscriptions) grid->SetActive(false);
    // The new items get a frame to settle in their grids before Set reads the anchors and aligns
    // the strip.
    co_await engine::NextFrame{};
    ShopToggles* toggles = shopToggles.Get();
    if (!toggles) co_return;
    // Subscribed before Set, because an alignment without a strip or spring finishes inside that
    // call and its event would be missed.
    animationFinished = toggles->AnimationFinished.Add([this] { ShopToggles_AnimationFinished(); });
    toggles->Set(activeTab, includeSubscriptions);
}

void ShopPopupView::ShopToggles_AnimationFinished() {
    // Only the first finished alignment can bring up the hand; later tab changes must not show it
    // again.
    animationFinished.Reset();
    if (PersistenceManager::GetBool(HAND_TOOLTIP_KEY, false)) return;
    HandTooltip* tooltip = handTooltip.Get();
    if (!tooltip) return;
    tooltipFinished = tooltip->Finished.Add([this] {
        tooltipFinished.Reset();
        if (ShopToggles* toggles = shopToggles.Get()) toggles->ActivateTab(toggles->CurrentTab());
        // The flag is written when the hand has finished, not when it appears, so a shop closed
        // midway shows it again next time.
        PersistenceManager::SetInt(HAND_TOOLTIP_KEY, 1);
        // A failed save is logged and goes no further: an exception leaving this listener would
        // keep HandTooltip::Finish from hiding the hand.
        try {
            PersistenceManager::Save();
        } catch (const std::exception& e) {
            Logger::LogError(std::string("FAILURE: saving the shop's tooltip flag: ") + e.what(), LoggerGroups::UNGROUPED);
        }
    });
    tooltip->Show();
}

void ShopPopupView::ChangeTab(ShopTab tab) {
    if (ShopToggles* toggles = shopToggles.Get()) toggles->ActivateTab(tab);
}

void ShopPopupView::Reflect(engine::Fields& f) {
    ShopItemsPopupView::Reflect(f);
    f.Ref("titleLabel", titleLabel);
    f.Ref("coinsGrid", coinsGrid);
    f.Ref("bingosGrid", bingosGrid);
    f.Ref("boostersGrid", boostersGrid);
    f.Ref("daubHintsGrid", daubHintsGrid);
    f.Ref("autoDaubsGrid", autoDaubsGrid);
    f.Ref("keysGrid", keysGrid);
    f.Ref("extraTimeGrid", extraTimeGrid);
    f.Ref("subscriptionsGrid", subscriptionsGrid);
    f.Ref("shopToggles", shopToggles);
    f.Ref("handTooltip", handTooltip);
}

// ----- ShopPopupController -----

ShopPopupView* ShopPopupController::ShopView() const { return dynamic_cast<ShopPopupView*>(view.Get()); }

void ShopPopupController::Setup(ShopTab activeTab, Player* playerValue, PopupsManager* popups, OffersManager* offers,
                                const BingoConfig* bingoConfig, VIPManager* vipManager, FriendsMode mode,
                                PurchaseSource source) {
    // A shop that is already set up only changes its tab. The other arguments are ignored then,
    // and no items are made a second time.
    if (isInitialized) {
        if (ShopPopupView* v = ShopView()) v->ChangeTab(activeTab);
        return;
    }
    isInitialized = true;
    Initialize(playerValue, popups, offers, source);
    ShopPopupView* v = ShopView();
    if (!v || !bingoConfig || !bingoConfig->ShopConfig()) return;
    const ShopConfig& shop = *bingoConfig->ShopConfig();
    // A missing player or one without data counts as never having bought, and HasData is asked
    // before the statistics are touched. A count of 0 gives the ShopBeforePurchase layout, a count
    // of 1 the regular one.
    bool noPurchases = !playerValue || !playerValue->HasData() || playerValue->Statistic().PurchaseCount() <= 0;
    const ShopItems& layout = noPurchases ? shop.ShopBeforePurchase : shop.Shop;
    // Subscriptions are offered only where the game supports VIP and to players not yet in the
    // club. Without a VIP manager the player counts as outside it.
    bool includeSubscriptions = VIPManager::IsGameSupportVIP() && !(vipManager && vipManager->InVIPClub());
    v->Setup(activeTab, layout, includeSubscriptions, mode);
}

int ShopPopupController::SetDepth(int depth) { return ShopItemsPopupController::SetDepth(depth) + 5; }

void ShopPopupController::PopupView_CloseClicked() {
    ScenesManager* scenes = ScenesManager::Instance();
    // The location marks that an offer may follow the close, and it must be settled before the
    // base call begins closing. In a game it is cleared, so no offer interrupts the room; without
    // a scenes manager the player counts as outside one. View_Purchase doesn't set it when it
    // hides the shop.
    if (scenes && scenes->IsGame())
        location.reset();
    else
        location = ScenarioLocation::CloseShop;
    ShopItemsPopupController::PopupView_CloseClicked();
}

void ShopPopupController::OnHidden() {
    if (location && offersManager) {
        VIPManager* vip = VIPManager::Instance();
        // The stored value only says that an offer is due. Which location is entered depends on
        // the mode at this moment, so a stored CloseShop becomes CloseShopVIP in VIP mode. It is
        // reset before entering, so that one close leads to one offer.
        ScenarioLocation at = vip && vip->XpMode() == XPMode::VIP ? ScenarioLocation::CloseShopVIP : ScenarioLocation::CloseShop;
        location.reset();
        offersManager->EnterToOfferLocation(at);
    }
    ShopItemsPopupController::OnHidden();
}

// ----- ShopPurchaseSourceProvider -----

PurchaseSource ShopPurchaseSourceProvider::GetPurchaseSource(bool inLobby, bool inRound, bool exotic, bool vip,
                                                             bool fromEquipPowerups) {
    // The order of the tests is the rule: the lobby outranks everything else, and a running round
    // outranks fromEquipPowerups. Exotic outranks VIP, so an exotic room in VIP mode gives
    // RoomShopRoundExotic during a round and RoomShopExotic outside it.
    if (inLobby) return vip ? PurchaseSource::LobbyShopVIP : PurchaseSource::LobbyShop;
    if (inRound) {
        if (exotic) return PurchaseSource::RoomShopRoundExotic;
        return vip ? PurchaseSource::RoomShopRoundVIP : PurchaseSource::RoomShopRound;
    }
    if (exotic) return fromEquipPowerups ? PurchaseSource::RoomShopExoticEquipPowerups : PurchaseSource::RoomShopExotic;
    if (fromEquipPowerups) return vip ? PurchaseSource::RoomShopVIPEquipPowerups : PurchaseSource::RoomShopEquipPowerups;
    return vip ? PurchaseSource::RoomShopVIP : PurchaseSource::RoomShop;
}

PurchaseSource ShopPurchaseSourceProvider::GetPurchaseSource(PopupsManager* popupsManager,
                                                             GameControllerBase* gameController,
                                                             ScenesManager* scenesManager, bool fromEquipPowerups) {
    // A null manager or controller reads as false instead of failing. With all three null and
    // fromEquipPowerups false the result is RoomShop.
    bool vip = popupsManager && popupsManager->CurrentMode() == XPMode::VIP;
    bool inLobby = scenesManager && scenesManager->IsLobby();
    std::shared_ptr<Game> game = scenesManager ? scenesManager->GetCurrentGame() : nullptr;
    // The room is exotic by the type of its game, so classes derived from ExoticGame count too.
    bool exotic = game && std::dynamic_pointer_cast<ExoticGame>(game) != nullptr;
    bool inRound = gameController && gameController->InPlay;
    return GetPurchaseSource(inLobby, inRound, exotic, vip, fromEquipPowerups);
}

void RegisterShopPopupComponents() {
    using R = engine::ComponentRegistry;
    R::Register<ShopItemsPopupView>("ShopItemsPopupView");
    R::Register<ShopPopupView>("ShopPopupView");
    R::Register<ShopPopupController>("ShopPopupController");
    R::Register<ShopToggles>("ShopToggles");
    R::Register<HandTooltip>("HandTooltip");
    R::Register<OldPriceCrossLine>("OldPriceCrossLine");
    R::Register<ShopItemLoader>("ShopItemLoader");
}
