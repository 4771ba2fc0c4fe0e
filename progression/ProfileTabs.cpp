/*
 * Builds the dauber and frame lists of the profile popup, tracks which entry is chosen, and
 * handles buying and saving that choice. Setup turns the configuration and the player's level,
 * purchases and saved choice into models in items, then MakeListItems creates one list item per
 * model at the same index. Update lends pooled views to the items inside the visible band. Clicks
 * come back as an index to TryThis or Buy, which change the tab's models first and then push them
 * to the list items through Refresh. Choosing only moves currentItem; the player's data changes
 * when StoreChoice is called.
 */
#include "progression/ProfileTabs.h"

#include <algorithm>
#include <stdexcept>

#include "analytics/Analytic.h"
#include "content/LoadersQueues.h"
#include "core/GameContext.h"
#include "core/config/BingoConfig.h"
#include "core/config/Price.h"
#include "engine/Debug.h"
#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIToggle.h"
#include "monetization/IPaymentManager.h"
#include "monetization/PaymentManager.h"
#include "player/Player.h"
#include "progression/ProfileItemViews.h"
#include "ui/Pool.h"
#include "ui/PopupsManager.h"
#include "ui/ShopTab.h"

using Purchases::IPaymentManager;
using Purchases::PurchaseArgs;

namespace ProfilePopup {

namespace {

// Drops the fraction, so 99.9 shows as "99". Pay converts the cost in the same way, which keeps
// the price shown equal to the price charged.
std::string Cost(float cost) { return std::to_string(static_cast<std::int32_t>(cost)); }

ItemState Locked(std::int32_t level) { return {ItemViewState::Locked, "Level " + std::to_string(level)}; }

// Shop and message when the player cannot pay; true when paid.
bool Pay(Player& player, PopupsManager* popups, EntityType type, float cost, const char* product,
         const char* coinsId, const char* chipsId) {
    const Price price(type, static_cast<std::int32_t>(cost));
    // The balance is checked before anything is charged. On failure nothing is deducted, and the
    // shop opens on the tab of the missing currency, followed by the message.
    if (!player.CheckUserEntitiesCount(price)) {
        if (popups) {
            popups->ShowShopPopup(type == EntityType::money ? ShopTab::Coins : ShopTab::Bingos, false);
            popups->ShowNotEnoughMoneyPopup(type == EntityType::money ? "coins" : "bingos");
        }
        return false;
    }
    player.ConfirmPrice(price, std::string(product), 1, type == EntityType::money ? coinsId : chipsId);
    return true;
}

// Items inside the band (strictly between its heights) hold a view; the others give theirs back.
template <class Item>
void UpdateVisibility(const std::vector<engine::Ref<Item>>& listItems, float minY, float maxY) {
    for (const auto& ref : listItems) {
        Item* item = ref.Get();
        // List items can be gone or already destroyed while their entry remains in the list, so
        // both cases are skipped.
        if (!item || item->IsDestroyed()) continue;
        const float y = item->CachedTransform().position().y;
        // Both bounds are strict: with a band from -2 to 2, an item at 1.9 holds a view and one at
        // exactly 2 does not. Positions are read afresh on each call, so scrolling needs no notice
        // of its own.
        item->UpdateVisibility(minY < y && y < maxY);
    }
}

// A fresh item of the template under the grid, or null (logged) when the template has no item.
template <class Item>
Item* MakeItem(const engine::TemplatePtr& itemPrefab, engine::UIGrid& grid) {
    engine::GameObject* made = engine::Instantiate(itemPrefab, &grid.gameObject(), engine::Placement::Reset);
    Item* item = made ? made->GetComponent<Item>() : nullptr;
    if (!item) {
        engine::Debug::LogError("The item template '" + itemPrefab->path + "' has no item of the profile's list");
        // An object without the expected component is removed at once, so it does not take up a
        // cell when the grid is laid out.
        if (made) engine::DestroyImmediate(made);
    }
    return item;
}

template <class Item>
void DestroyItems(std::vector<engine::Ref<Item>>& listItems) {
    for (auto& ref : listItems)
        if (Item* item = ref.Get()) {
            // The view is given up before the item's object is destroyed, so it goes back for
            // reuse instead of being left attached to a dying item.
            item->FreeView();
            engine::Destroy(&item->gameObject());
        }
    listItems.clear();
}

void ReadBand(const engine::Ref<engine::GameObject>& maxAnchor, const engine::Ref<engine::GameObject>& minAnchor,
              float& maxY, float& minY) {
    // A missing anchor leaves its bound at the value it already had.
    if (engine::GameObject* a = maxAnchor.Get()) maxY = a->position().y;
    if (engine::GameObject* a = minAnchor.Get()) minY = a->position().y;
}

}  // namespace

// The order of the tests decides the result. A lock wins over everything, so even the current
// dauber shows "Level 12" to a player at level 10. Active comes next, then the price of an
// unbought entry. Bought and free daubers both end as TryThis.
ItemState GetDauberState(const DauberModel& model, bool isActive) {
    if (model.IsLocked) return Locked(model.DauberConfig.Level);
    if (isActive) return {ItemViewState::Active, ""};
    if (!model.IsBought) {
        switch (model.DauberConfig.Mode) {
            case DauberMode::Bingo: return {ItemViewState::BuyByBingo, Cost(model.DauberConfig.Cost)};
            case DauberMode::Coins: return {ItemViewState::BuyByCoins, Cost(model.DauberConfig.Cost)};
            case DauberMode::Free: break;
            default: throw std::out_of_range("Mode");
        }
    }
    return {ItemViewState::TryThis, ""};
}

// Follows the same order as GetDauberState and adds real money. Coin and bingo prices come from
// the configuration, while a real-money price comes from the store.
ItemState GetFrameState(const FrameModel& model, bool isActive, const IPaymentManager* paymentManager) {
    if (model.IsLocked) return Locked(model.FrameConfig.Level);
    if (isActive) return {ItemViewState::Active, ""};
    if (!model.IsBought) {
        switch (model.FrameConfig.Mode) {
            case FrameMode::RealMoney:
                return {ItemViewState::BuyByRealMoney,
                        paymentManager && paymentManager->IsInitialized()
                            ? paymentManager->GetProductPriceById(model.FrameConfig.ProductId)
                            : "$ " + engine::Format("{0}", model.FrameConfig.Cost)};
            case FrameMode::Coins: return {ItemViewState::BuyByCoins, Cost(model.FrameConfig.Cost)};
            case FrameMode::Bingo: return {ItemViewState::BuyByBingo, Cost(model.FrameConfig.Cost)};
            case FrameMode::Free: break;
            default: throw std::out_of_range("Mode");
        }
    }
    return {ItemViewState::TryThis, ""};
}

// ---- the choice tabs ----

template <class TModel, class TItem, class TItemView>
ChoiceTab<TModel, TItem, TItemView>::ChoiceTab()
    : viewsPool(std::make_shared<::Pool<TItemView>>(VISIBLE_ITEMS_COUNT)) {}

template <class TModel, class TItem, class TItemView>
ChoiceTab<TModel, TItem, TItemView>::~ChoiceTab() = default;

// Rebuilds the whole list from items. The index ties the two together: listItems[i] shows
// items[i], and the click handlers find their entry through the sender's Index.
template <class TModel, class TItem, class TItemView>
void ChoiceTab<TModel, TItem, TItemView>::MakeListItems() {
    DestroyItems(listItems);
    itemEvents.clear();
    engine::UIGrid* g = grid.Get();
    if (!g || !itemPrefab || !viewPrefab) return;
    for (std::size_t i = 0; i < items.size(); ++i) {
        TItem* item = MakeItem<TItem>(itemPrefab, *g);
        // Stopping, not skipping, keeps the indexes aligned: the list may be shorter than items,
        // but it never has a gap.
        if (!item) break;
        item->Initialize(viewPrefab, viewsPool, items[i]);
        // Gives a tab the chance to hand over what its items need for their views, as FramesTab
        // does with the image queue. It must run before Update can attach a view.
        PrepareItem(*item);
        item->SetIndex(i);
        // With nothing chosen, currentItem is empty and compares unequal to every index, so no
        // item is selected.
        item->SetSelected(currentItem == i);
        itemEvents.push_back(item->SelectedByUser.Add([this](TItem& sender) { TryThis(sender.Index()); }));
        itemEvents.push_back(item->BuyClicked.Add([this](TItem& sender) { Buy(sender.Index()); }));
        listItems.emplace_back(item);
    }
    // Cells are laid out once, after all items exist; their positions decide which of them get
    // views.
    g->Reposition();
}

template <class TModel, class TItem, class TItemView>
void ChoiceTab<TModel, TItem, TItemView>::Update() {
    UpdateVisibility(listItems, minYPosition, maxYPosition);
}

// Copies the tab's model and selection into the list item. The check is against listItems, as it
// can be shorter than items when the template failed.
template <class TModel, class TItem, class TItemView>
void ChoiceTab<TModel, TItem, TItemView>::Refresh(std::size_t index) {
    if (index >= listItems.size()) return;
    if (TItem* item = listItems[index].Get()) item->UpdateState(items[index], currentItem == index);
}

// currentItem changes before the refreshes because Refresh compares against it. Moving from 2 to
// 5, Refresh(2) passes false and Refresh(5) passes true, so one entry goes inactive and the other
// active.
template <class TModel, class TItem, class TItemView>
void ChoiceTab<TModel, TItem, TItemView>::SetCurrentItem(std::optional<std::size_t> index) {
    const std::optional<std::size_t> previous = currentItem;
    currentItem = index;
    if (previous) Refresh(*previous);
    if (index) Refresh(*index);
}

template <class TModel, class TItem, class TItemView>
void ChoiceTab<TModel, TItem, TItemView>::TryThis(std::size_t index) {
    if (index >= items.size()) return;
    // A locked item cannot be worn: its view goes back to what it showed.
    if (items[index].IsLocked) {
        // The item selected itself before raising the event, so Refresh sends it the unchanged
        // selection and undoes that.
        Refresh(index);
        return;
    }
    SetCurrentItem(index);
}

template <class TModel, class TItem, class TItemView>
void ChoiceTab<TModel, TItem, TItemView>::ReflectList(engine::Fields& f) {
    f.Ref("grid", grid);
    f.Ref("maxYAnchor", maxYAnchor);
    f.Ref("minYAnchor", minYAnchor);
    f.Asset("viewPrefab", viewPrefab);
    f.Asset("itemPrefab", itemPrefab);
}

// The template bodies are in this source file, so each pairing in use has to be instantiated here.
// A further kind of tab needs a line of its own.
template class ChoiceTab<DauberModel, DauberItem, DauberItemView>;
template class ChoiceTab<FrameModel, FrameItem, FrameItemView>;

// ---- daubers ----

void DaubersTab::Start() {
    // The band is measured once at start and then used by every Update, so the anchors are
    // expected to stay where they are.
    ReadBand(maxYAnchor, minYAnchor, maxYPosition, minYPosition);
    engine::Ref<DaubersTab> self(this);
    for (auto& ref : colorToggles)
        if (engine::UIToggle* toggle = ref.Get())
            engine::EventDelegate::Add(toggle->onChange, [self] {
                if (DaubersTab* tab = self.Get()) tab->OnColorToggleChanged();
            });
    // Setup sets this flag, so a tab already given its data by a caller is not overwritten with
    // the global player and configuration.
    if (!setUp) {
        const auto& bingo = GameContext::BingoConfig();
        Setup(Player::Instance(), bingo ? bingo->DaubersConfig() : nullptr, PopupsManager::Instance());
    }
}

void DaubersTab::Setup(Player* owner, std::shared_ptr<const DaubersConfig> daubers, PopupsManager* popups) {
    setUp = true;
    player = owner;
    config = std::move(daubers);
    popupsManager = popups;
    items.clear();
    currentItem.reset();
    // The old entries and choice are already gone at this point, so a failed setup leaves an empty
    // tab with no item still pointing at a former entry.
    if (!owner || !config) {
        engine::Debug::LogError("The daubers tab has no player or no daubers configuration");
        DestroyItems(listItems);
        return;
    }
    // The higher of the two levels counts: at level 10 with VIP level 12, an entry for level 12 is
    // open, since 12 > 12 is false.
    const std::int32_t level = std::max(owner->Experience().Level(), owner->Experience().LevelVIP());
    const ::Dauber saved = owner->PersonalData().Dauber();
    // A stored colour of 0 counts as colour 1. Colours start at 1 and toggles at 0, so colour 3
    // belongs to toggle 2. A negative colour becomes a huge index in the conversion and fails the
    // size check, as does one with no toggle.
    currentColor = saved.Color == 0 ? 1 : saved.Color;
    const auto index = static_cast<std::size_t>(currentColor - 1);
    if (index < colorToggles.size())
        if (engine::UIToggle* toggle = colorToggles[index].Get()) toggle->Set(true, false);
    const auto& bought = owner->Purchases().Daubers;
    for (const DauberConfig& entry : config->Daubers) {
        DauberModel model;
        model.IsLocked = entry.Level > level;
        model.DauberConfig = entry;
        // Every entry takes the current colour, not only the saved one, since the colour applies
        // to the whole tab.
        model.Dauber = ::Dauber{entry.Number, currentColor};
        model.IsBought = std::find(bought.begin(), bought.end(), entry.Number) != bought.end();
        items.push_back(model);
        // The first entry with the saved number wins. If none matches, currentItem stays empty and
        // StoreChoice has nothing to save.
        if (!currentItem && entry.Number == saved.Number) currentItem = items.size() - 1;
    }
    MakeListItems();
}

// Works out the state from the tab's own models, so it answers even for entries that have no view.
// An index past the end throws std::out_of_range from at().
ItemState DaubersTab::StateOf(std::size_t index) const {
    return GetDauberState(items.at(index), currentItem == index);
}

void DaubersTab::Buy(std::size_t index) {
    Player* p = player.Get();
    // An owned entry is never charged again, even if a click arrives after the purchase.
    if (!p || index >= items.size() || items[index].IsBought) return;
    const DauberConfig& entry = items[index].DauberConfig;
    if (entry.Mode == DauberMode::Free) return;
    const EntityType type = entry.Mode == DauberMode::Coins ? EntityType::money : EntityType::bingo;
    if (Pay(*p, popupsManager.Get(), type, entry.Cost, "dauber", "dauber_by_coins", "dauber_by_bingo_chips")) Bought(index);
}

// The model is marked bought before SetCurrentItem, because Refresh copies it into the list item;
// in the opposite order the item would keep a copy still marked as unbought. Buying also selects.
void DaubersTab::Bought(std::size_t index) {
    if (Player* p = player.Get()) p->Purchases().AddDauber(items[index].DauberConfig.Number);
    items[index].IsBought = true;
    SetCurrentItem(index);
}

void DaubersTab::OnColorToggleChanged() {
    std::vector<bool> on;
    on.reserve(colorToggles.size());
    // A missing toggle counts as off but still takes its place, so positions continue to match
    // colours.
    for (const auto& ref : colorToggles) on.push_back(ref.Get() && ref->value());
    ChangeColor(on);
}

// The first toggle that is on decides: {false, false, true} gives colour 3, and with none on the
// colour is 1. An unchanged colour returns early without redrawing the list.
void DaubersTab::ChangeColor(const std::vector<bool>& toggles) {
    std::int32_t color = 1;
    for (std::size_t i = 0; i < toggles.size(); ++i)
        if (toggles[i]) {
            color = static_cast<std::int32_t>(i) + 1;
            break;
        }
    if (color == currentColor) return;
    currentColor = color;
    // Both copies are updated. The tab's models feed later refreshes and StoreChoice, the list
    // items' models feed the views; changing only the items would let the next Refresh bring the
    // old colour back.
    for (auto& item : items) item.Dauber.Color = color;
    for (auto& ref : listItems)
        if (DauberItem* item = ref.Get()) item->ChangeColor(color);
}

void DaubersTab::StoreChoice() {
    Player* p = player.Get();
    if (!p || !currentItem) return;
    const DauberModel& model = items[*currentItem];
    // Style and colour are compared together, so a new colour on the same style is saved and
    // reported too, while an unchanged choice sends no event.
    if (model.Dauber == p->PersonalData().Dauber()) return;
    AnalyticParameters parameters{{"color", static_cast<std::int64_t>(model.Dauber.Color)},
                                  {"number", static_cast<std::int64_t>(model.Dauber.Number)}};
    // The price is attached under the name of its currency; a free dauber sends only colour and
    // number.
    if (model.DauberConfig.Mode == DauberMode::Bingo)
        parameters.emplace_back("bingo_chips", static_cast<double>(model.DauberConfig.Cost));
    else if (model.DauberConfig.Mode == DauberMode::Coins)
        parameters.emplace_back("coins", static_cast<double>(model.DauberConfig.Cost));
    Analytic::SendEvent("dauber_change", parameters);
    p->PersonalData().SetDauber(model.Dauber);
}

void DaubersTab::Reflect(engine::Fields& f) {
    ReflectList(f);
    f.Refs("colorToggles", colorToggles);
}

// ---- frames ----

void FramesTab::Start() {
    ReadBand(maxYAnchor, minYAnchor, maxYPosition, minYPosition);
    // The queue has to exist before Setup, which builds the list and passes the queue to each item
    // through PrepareItem.
    if (!imageLoadersQueue) imageLoadersQueue = gameObject().AddComponent<ImageLoadersQueue>();
    if (!setUp) {
        const auto& bingo = GameContext::BingoConfig();
        Setup(Player::Instance(), bingo ? bingo->FramesConfig() : nullptr, PopupsManager::Instance(),
              Purchases::PaymentManager::Instance());
    }
}

void FramesTab::Setup(Player* owner, std::shared_ptr<const FramesConfig> frames, PopupsManager* popups,
                      IPaymentManager* payments) {
    setUp = true;
    player = owner;
    config = std::move(frames);
    popupsManager = popups;
    paymentManager = payments;
    items.clear();
    currentItem.reset();
    // Dropped even when the new manager is null, so a repeated Setup cannot leave the tab
    // listening to the former one.
    purchaseSucceeded.Reset();
    if (payments)
        purchaseSucceeded = payments->PurchaseSucceeded().Add([this](IPaymentManager&, PurchaseArgs& args) {
            OnPurchaseSucceeded(args);
        });
    if (!owner || !config) {
        engine::Debug::LogError("The frames tab has no player or no frames configuration");
        DestroyItems(listItems);
        return;
    }
    const std::int32_t level = std::max(owner->Experience().Level(), owner->Experience().LevelVIP());
    const std::string saved = owner->PersonalData().Frame();
    const auto& bought = owner->Purchases().Frames;
    for (const FrameConfig& entry : config->Frames) {
        FrameModel model;
        model.IsLocked = entry.Level > level;
        model.FrameConfig = entry;
        // An entry with an empty file name still gets the server prefix as its URL, so code that
        // asks whether there is a frame must test FileName.
        model.FrameUrl = config->Server + entry.FileName;
        model.IsBought = std::find(bought.begin(), bought.end(), entry.FileName) != bought.end();
        items.push_back(model);
        // With a saved name the first match is kept. With no saved name, each entry without a file
        // name takes the choice in turn, so the last such entry holds it.
        if ((!currentItem && entry.FileName == saved) || (saved.empty() && entry.FileName.empty()))
            currentItem = items.size() - 1;
    }
    MakeListItems();
}

void FramesTab::PrepareItem(FrameItem& item) { item.SetData(imageLoadersQueue.Get(), paymentManager); }

ItemState FramesTab::StateOf(std::size_t index) const {
    return GetFrameState(items.at(index), currentItem == index, paymentManager);
}

void FramesTab::Buy(std::size_t index) {
    Player* p = player.Get();
    if (!p || index >= items.size() || items[index].IsBought) return;
    const FrameConfig& entry = items[index].FrameConfig;
    switch (entry.Mode) {
        case FrameMode::Free: return;
        case FrameMode::RealMoney:
            // Only starts the purchase. The frame is granted later in OnPurchaseSucceeded, so
            // nothing is marked as bought here. Without an initialized manager the player sees a
            // connection error instead.
            if (paymentManager && paymentManager->IsInitialized())
                paymentManager->Purchase(entry.ProductId, PurchaseSource::Inventory, "Frame", 1, std::nullopt, std::nullopt);
            else if (PopupsManager* popups = popupsManager.Get())
                popups->ShowStoreConnectionErrorPopup();
            return;
        case FrameMode::Coins:
        case FrameMode::Bingo: {
            const EntityType type = entry.Mode == FrameMode::Coins ? EntityType::money : EntityType::bingo;
            if (Pay(*p, popupsManager.Get(), type, entry.Cost, "frame", "frame_by_coins", "frame_by_bingo_chips"))
                Bought(index, false);
            return;
        }
    }
    // Reached only by a mode outside the cases above, as each of them returns.
    throw std::out_of_range("Mode");
}

// Shared by both ways of paying; realMoney is passed on so that the player's record can tell them
// apart. As with daubers, the model is marked before the refresh and the frame becomes the chosen
// one.
void FramesTab::Bought(std::size_t index, bool realMoney) {
    if (Player* p = player.Get()) p->Purchases().AddFrame(items[index].FrameConfig.FileName, "frames_tab", false, realMoney);
    items[index].IsBought = true;
    SetCurrentItem(index);
}

void FramesTab::OnPurchaseSucceeded(PurchaseArgs& args) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Frames sold for coins or bingo may have no product id, so an empty id must never match;
        // otherwise an event without an id would grant the first of them.
        if (items[i].FrameConfig.ProductId != args.ProductId || args.ProductId.empty()) continue;
        Bought(i, true);
        if (PopupsManager* popups = popupsManager.Get())
            popups->ShowPurchaseSuccessfulPopup(Json{{"Frame", items[i].FrameConfig.FileName}}, args.ProductId,
                                                Json{{"FrameLabelText", "FRAME"}});
        // Set only after the frame has been granted. A product that belongs to no frame leaves
        // args untouched for other listeners.
        args.Processed = true;
        return;
    }
}

// Saves the chosen frame if it differs from the stored one. The file name identifies a frame, so
// choosing the no-frame entry stores an empty name.
void FramesTab::StoreChoice() {
    Player* p = player.Get();
    if (!p || !currentItem) return;
    const FrameModel& model = items[*currentItem];
    if (model.FrameConfig.FileName == p->PersonalData().Frame()) return;
    p->PersonalData().SetFrame(model.FrameConfig.FileName);
    AnalyticParameters parameters{{"file", model.FrameConfig.FileName}};
    // The event carries the product id for real money and the cost for coins or bingo, under the
    // currency's name; a free frame sends only its file.
    switch (model.FrameConfig.Mode) {
        case FrameMode::RealMoney: parameters.emplace_back("product", model.FrameConfig.ProductId); break;
        case FrameMode::Coins: parameters.emplace_back("coins", static_cast<double>(model.FrameConfig.Cost)); break;
        case FrameMode::Bingo: parameters.emplace_back("bingo_chips", static_cast<double>(model.FrameConfig.Cost)); break;
        case FrameMode::Free: break;
    }
    Analytic::SendEvent("frame_change", parameters);
}

void FramesTab::Reflect(engine::Fields& f) {
    ReflectList(f);
    f.Ref("imageLoadersQueue", imageLoadersQueue);
}

}  // namespace ProfilePopup
