#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/ScenarioLocation.h"
#include "core/config/ShopConfig.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/template/Template.h"
#include "monetization/IPaymentManager.h"
#include "monetization/OfferPopupAction.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"
#include "ui/ShopTab.h"

namespace engine {
class Fields;
class UILabel;
class UIToggle;
class UIScrollView;
class UITable;
}  // namespace engine

class ActionsFactory;
class AssetBundlesLoadersQueue;
class BingoConfig;
class IAssetBundlesLoadersQueue;
struct BundleLoadedEventArgs;
class GameControllerBase;
class OffersManager;
class Player;
class PopupsManager;
class ScenesManager;
class VIPManager;
enum class FriendsMode : std::int32_t;

// The look of a popup of shop items: the item templates and the actions made on the item copies. A
// successful action with a reward raises Purchase.
class ShopItemsPopupView : public PopupView {
public:
    engine::Event<const OfferActionEventArgs&> Purchase;

    void Initialize(std::unique_ptr<ActionsFactory> factory);
    void CreateItems(const std::vector<ShopItemData>& items, engine::GameObject* parent, FriendsMode mode);
    // The item made from a template under parent; null when skipped.
    engine::GameObject* CreateItem(const ShopItemData& item, const engine::TemplatePtr& prefab,
                                   engine::GameObject* parent, FriendsMode mode);
    // Makes the actions of an item on an object that already exists (no template copy).
    void CreateActions(const ShopItemData& item, engine::GameObject* target);
    void DisposeActions();
    const std::vector<OfferPopupActionPtr>& Actions() const { return allActions; }
    ActionsFactory* Factory() const { return actionsFactory.get(); }
    // The queue that opens the content bundles of items; the view's own, made when first needed.
    IAssetBundlesLoadersQueue* BundlesQueue();
    void SetBundlesQueue(IAssetBundlesLoadersQueue* value) { queueOverride = value; }

    void Reflect(engine::Fields& f);

    std::vector<engine::TemplatePtr> localPrefabs;
    // Stands in for an item whose template is in a content bundle until the bundle is open.
    engine::TemplatePtr loaderPrefab;
    engine::Ref<AssetBundlesLoadersQueue> queue;

private:
    void Action_Processed(const OfferActionEventArgs& e);
    void CreateLoader(const ShopItemData& item, engine::GameObject* parent, FriendsMode mode);

    IAssetBundlesLoadersQueue* queueOverride = nullptr;

    std::unique_ptr<ActionsFactory> actionsFactory;
    std::vector<OfferPopupActionPtr> allActions;
    std::map<std::string, engine::TemplatePtr> localPrefabsByName;
};

// The place of a shop item whose template comes in a content bundle: shows its loading indicator until
// the bundle is open, then makes the item under itself.
class ShopItemLoader : public engine::Component {
public:
    void Initialize(const ShopItemData& item, IAssetBundlesLoadersQueue* loadersQueue, ShopItemsPopupView* view,
                    FriendsMode mode);
    // The item made from the bundle; null while it waits.
    engine::GameObject* Item() const { return item.Get(); }
    const std::string& Url() const { return url; }

    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> loading;

private:
    void Queue_Loaded(const BundleLoadedEventArgs& args);
    void CreateItem();

    IAssetBundlesLoadersQueue* loadersQueue = nullptr;
    std::optional<ShopItemData> shopItem;
    std::string url;
    engine::Ref<ShopItemsPopupView> popupView;
    FriendsMode friendsMode{};
    engine::Ref<engine::GameObject> item;
    engine::Subscription loaded;
};

// A popup that shows shop items and hands their purchases to the purchase-successful popup.
class ShopItemsPopupController : public AnimatedPopupController {
public:
    void Initialize(Player* player, PopupsManager* popupsManager, OffersManager* offersManager, PurchaseSource source);
    void Hide(bool animate) override;
    ShopItemsPopupView* ItemsView() const { return view.Get(); }

protected:
    virtual void View_Purchase(const OfferActionEventArgs& e);

    engine::Ref<Player> player;
    OffersManager* offersManager = nullptr;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<ShopItemsPopupView> view;
    engine::Subscription purchase;
};

// The tab toggles over the shop's strip of sections: a toggle scrolls the strip to its section, and
// the strip's position switches the toggle of the section under it.
class ShopToggles : public engine::Component {
public:
    engine::Event<> AnimationFinished;

    void Set(ShopTab activeTab, bool includeSubscriptions);
    // Any value outside the eight tabs is an out-of-range error ("activeTab").
    void ActivateTab(ShopTab tab);
    // The strip position that shows the section from left to right (see Align).
    float AlignTarget(engine::Vector3 left, engine::Vector3 right) const;
    // The target kept inside the strip's ends.
    float ClampTarget(float target) const;
    ShopTab CurrentTab() const { return currentTab; }
    bool IsFirstTimeAlignment() const { return isFirstTimeAlignment; }
    // The section under the strip's scroll position.
    ShopTab SectionAt(float x) const;
    float PanelWidth() const;

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIToggle> coinsToggle, bingosToggle, boostersToggle, daubsToggle, subscriptionsToggle;
    engine::Ref<engine::GameObject> boostersStart, boostersEnd, bingosTitle, bingosStart, bingosEnd, coinsStart,
        coinsTitle, coinsEnd, daubsTitle, daubHintsStart, daubHintsEnd, autoDaubsStart, autoDaubsEnd, keysStart,
        keysEnd, extraTimeStart, extraTimeEnd, subscriptionsTitle, subscriptionsStart, subscriptionsEnd;
    engine::Ref<engine::GameObject> scaledParent;
    engine::Ref<engine::UIScrollView> scrollView;
    engine::Ref<engine::GameObject> tabsTable;
    float springStrength = 8;
    float firstTimeBoostersOffset = 0;
    // Stands in for the panel's width when the strip has no clipping panel.
    float panelWidth = 1280;

protected:
    void Update() override;

private:
    void Align(engine::GameObject* left, engine::GameObject* right);
    void ApplyAlignment(float target);
    void OnSpringFinished();
    void Toggle_Changed(ShopTab tab, engine::UIToggle* toggle);
    float Scale() const;
    static float X(engine::GameObject* anchor);

    engine::Ref<engine::GameObject> scrollViewNode;
    bool useSubscriptions = true;
    bool ignoreToggleChanges = false;
    ShopTab currentTab = ShopTab::Coins;
    bool isFirstTimeAlignment = true;
    bool started = false;
};

// The one-time hand that teaches dragging the strip.
class HandTooltip : public engine::Component {
public:
    engine::Event<> Finished;

    void Show();
    void StartDragLeft();
    void StartDragRight();
    void StopDrag();
    void Finish();
    void OnFinished() { Finished.Invoke(); }

    void Reflect(engine::Fields& f);

    float springStrength = 8;
    engine::Ref<engine::GameObject> target;
    float position = 200;
};

// A crossed-out old price that shows only when the price was filled in.
class OldPriceCrossLine : public engine::Component {
public:
    void Reflect(engine::Fields& f);
    engine::Ref<engine::UILabel> label;

protected:
    void Start() override;
};

class ShopPopupView : public ShopItemsPopupView {
public:
    static constexpr const char* HAND_TOOLTIP_KEY = "ShopHandTooltipWasShown";

    void Setup(ShopTab activeTab, const ShopItems& layout, bool includeSubscriptions, FriendsMode mode);
    void ChangeTab(ShopTab tab);

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UILabel> titleLabel;
    engine::Ref<engine::GameObject> coinsGrid, bingosGrid, boostersGrid, daubHintsGrid, autoDaubsGrid, keysGrid,
        extraTimeGrid, subscriptionsGrid;
    engine::Ref<ShopToggles> shopToggles;
    engine::Ref<HandTooltip> handTooltip;

private:
    engine::Routine SetupRoutine(ShopTab activeTab, ShopItems layout, bool includeSubscriptions, FriendsMode mode);
    void ShopToggles_AnimationFinished();

    engine::Subscription animationFinished;
    engine::Subscription tooltipFinished;
};

// The shop: one strip of product sections, the tabs over it, and an offer when it closes outside a room.
class ShopPopupController : public ShopItemsPopupController {
public:
    void Setup(ShopTab activeTab, Player* player, PopupsManager* popupsManager, OffersManager* offersManager,
               const BingoConfig* bingoConfig, VIPManager* vipManager, FriendsMode mode, PurchaseSource source);
    int SetDepth(int depth) override;
    ShopPopupView* ShopView() const;
    const std::optional<ScenarioLocation>& Location() const { return location; }

protected:
    void PopupView_CloseClicked() override;
    void OnHidden() override;

private:
    std::optional<ScenarioLocation> location;
    bool isInitialized = false;
};

// Where a shop was opened, for the purchase's records.
class ShopPurchaseSourceProvider {
public:
    static PurchaseSource GetPurchaseSource(PopupsManager* popupsManager, GameControllerBase* gameController,
                                            ScenesManager* scenesManager, bool fromEquipPowerups);
    // The table itself: lobby, in a round, and whether the room is exotic.
    static PurchaseSource GetPurchaseSource(bool inLobby, bool inRound, bool exotic, bool vip, bool fromEquipPowerups);
};

void RegisterShopPopupComponents();
