#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/DaubersConfig.h"
#include "core/config/FramesConfig.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/template/Template.h"
#include "player/PersonalData.h"

namespace Purchases {
class IPaymentManager;
struct PurchaseArgs;
}  // namespace Purchases
namespace engine {
class Fields;
class UIGrid;
class UIToggle;
}  // namespace engine
class ImageLoadersQueue;
class Player;
class PopupsManager;
template <class T>
class Pool;

namespace ProfilePopup {

class DauberItem;
class DauberItemView;
class FrameItem;
class FrameItemView;

// What an item of the daubers or frames tab shows.
enum class ItemViewState : std::int32_t {
    Active = 0,
    TryThis = 1,
    Locked = 2,
    BuyByCoins = 3,
    BuyByBingo = 4,
    BuyByRealMoney = 5,
};

struct DauberModel {
    bool IsLocked = false;
    ::DauberConfig DauberConfig;
    ::Dauber Dauber;
    bool IsBought = false;
};

struct FrameModel {
    bool IsLocked = false;
    ::FrameConfig FrameConfig;
    std::string FrameUrl;
    bool IsBought = false;
};

// The state an item shows, and the price text for the buy states ("" for the others).
struct ItemState {
    ItemViewState State = ItemViewState::TryThis;
    std::string Label;
};
ItemState GetDauberState(const DauberModel& model, bool isActive);
ItemState GetFrameState(const FrameModel& model, bool isActive, const Purchases::IPaymentManager* paymentManager);

// What the daubers and frames tabs share: an item under the grid for every configured entry, pooled
// views for the items inside the visible band, and the current choice.
template <class TModel, class TItem, class TItemView>
class ChoiceTab : public engine::Component {
public:
    static constexpr int VISIBLE_ITEMS_COUNT = 12;

    // ----- template values -----
    engine::Ref<engine::UIGrid> grid;
    engine::Ref<engine::GameObject> maxYAnchor, minYAnchor;
    engine::TemplatePtr viewPrefab, itemPrefab;

    ChoiceTab();
    ~ChoiceTab() override;

    const std::vector<TModel>& Items() const { return items; }
    // The list items (empty without a grid or templates), in configuration order.
    const std::vector<engine::Ref<TItem>>& ListItems() const { return listItems; }
    std::optional<std::size_t> CurrentItem() const { return currentItem; }
    // Deselects the previous item and selects the new one.
    void SetCurrentItem(std::optional<std::size_t> index);
    float MaxYPosition() const { return maxYPosition; }
    float MinYPosition() const { return minYPosition; }

    void TryThis(std::size_t index);
    virtual void Buy(std::size_t index) = 0;

protected:
    void Update() override;
    void MakeListItems();
    // What an item needs beyond its model, before its selection is set.
    virtual void PrepareItem(TItem&) {}
    void Refresh(std::size_t index);
    // The template values above; a tab's own follow them.
    void ReflectList(engine::Fields& f);

    std::vector<TModel> items;
    std::vector<engine::Ref<TItem>> listItems;
    std::vector<engine::Subscription> itemEvents;
    std::shared_ptr<::Pool<TItemView>> viewsPool;
    std::optional<std::size_t> currentItem;
    float maxYPosition = 0, minYPosition = 0;
};

// The profile tab where the player picks the dauber style and colour the cards are marked with. The
// choice reaches the player when the tab is hidden. With a grid and templates, every configured
// dauber gets an item under the grid, and the items inside the visible band borrow pooled views.
class DaubersTab : public ChoiceTab<DauberModel, DauberItem, DauberItemView> {
public:
    // Toggle i stands for colour i + 1.
    std::vector<engine::Ref<engine::UIToggle>> colorToggles;

    // Builds the items from the configuration; the saved choice becomes current. Starting the tab
    // does it with the game's player and configuration when nobody did before.
    void Setup(Player* player, std::shared_ptr<const DaubersConfig> config, PopupsManager* popupsManager);
    std::int32_t CurrentColor() const { return currentColor; }
    ItemState StateOf(std::size_t index) const;

    void Buy(std::size_t index) override;
    // The colour toggles: the first one on (from 0) gives colour index + 1; none on gives 1.
    void ChangeColor(const std::vector<bool>& toggles);
    // Stores the choice (also when the tab is hidden).
    void StoreChoice();
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnDisable() override { StoreChoice(); }

private:
    void Bought(std::size_t index);
    void OnColorToggleChanged();

    engine::Ref<Player> player;
    engine::Ref<PopupsManager> popupsManager;
    std::shared_ptr<const DaubersConfig> config;
    std::int32_t currentColor = 1;
    bool setUp = false;
};

// The profile tab where the player picks the avatar frame.
class FramesTab : public ChoiceTab<FrameModel, FrameItem, FrameItemView> {
public:
    // The frames' pictures; the tab makes its own queue when the template names none.
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;

    void Setup(Player* player, std::shared_ptr<const FramesConfig> config, PopupsManager* popupsManager,
               Purchases::IPaymentManager* paymentManager);
    ItemState StateOf(std::size_t index) const;

    void Buy(std::size_t index) override;
    void StoreChoice();
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnDisable() override { StoreChoice(); }
    void OnDestroy() override { purchaseSucceeded.Reset(); }
    void PrepareItem(FrameItem& item) override;

private:
    void Bought(std::size_t index, bool realMoney);
    void OnPurchaseSucceeded(Purchases::PurchaseArgs& args);

    engine::Ref<Player> player;
    engine::Ref<PopupsManager> popupsManager;
    Purchases::IPaymentManager* paymentManager = nullptr;
    std::shared_ptr<const FramesConfig> config;
    engine::Subscription purchaseSucceeded;
    bool setUp = false;
};

}  // namespace ProfilePopup
