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

// The profile tab where the player picks the dauber style and colour the cards are marked with. The
// choice reaches the player when the tab is hidden. With a grid and templates, every configured
// dauber gets an item under the grid, and the items inside the visible band borrow pooled views.
class DaubersTab : public engine::Component {
public:
    static constexpr int VISIBLE_ITEMS_COUNT = 12;

    // ----- template values -----
    engine::Ref<engine::UIGrid> grid;
    engine::Ref<engine::GameObject> maxYAnchor, minYAnchor;
    engine::TemplatePtr viewPrefab, itemPrefab;
    // Toggle i stands for colour i + 1.
    std::vector<engine::Ref<engine::UIToggle>> colorToggles;

    DaubersTab();
    ~DaubersTab() override;

    // Builds the items from the configuration; the saved choice becomes current. Starting the tab
    // does it with the game's player and configuration when nobody did before.
    void Setup(Player* player, std::shared_ptr<const DaubersConfig> config, PopupsManager* popupsManager);
    const std::vector<DauberModel>& Items() const { return items; }
    // The list items (empty without a grid or templates), in configuration order.
    const std::vector<engine::Ref<DauberItem>>& ListItems() const { return listItems; }
    std::optional<std::size_t> CurrentItem() const { return currentItem; }
    // Deselects the previous item and selects the new one.
    void SetCurrentItem(std::optional<std::size_t> index);
    std::int32_t CurrentColor() const { return currentColor; }
    ItemState StateOf(std::size_t index) const;
    float MaxYPosition() const { return maxYPosition; }
    float MinYPosition() const { return minYPosition; }

    void TryThis(std::size_t index);
    void Buy(std::size_t index);
    // The colour toggles: the first one on (from 0) gives colour index + 1; none on gives 1.
    void ChangeColor(const std::vector<bool>& toggles);
    // Stores the choice (also when the tab is hidden).
    void StoreChoice();
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void Update() override;
    void OnDisable() override { StoreChoice(); }

private:
    void Bought(std::size_t index);
    void MakeListItems();
    void OnColorToggleChanged();
    void Refresh(std::size_t index);

    engine::Ref<Player> player;
    engine::Ref<PopupsManager> popupsManager;
    std::shared_ptr<const DaubersConfig> config;
    std::vector<DauberModel> items;
    std::vector<engine::Ref<DauberItem>> listItems;
    std::vector<engine::Subscription> itemEvents;
    std::shared_ptr<::Pool<DauberItemView>> viewsPool;
    std::optional<std::size_t> currentItem;
    std::int32_t currentColor = 1;
    float maxYPosition = 0, minYPosition = 0;
    bool setUp = false;
};

// The profile tab where the player picks the avatar frame.
class FramesTab : public engine::Component {
public:
    static constexpr int VISIBLE_ITEMS_COUNT = 12;

    engine::Ref<engine::UIGrid> grid;
    engine::Ref<engine::GameObject> maxYAnchor, minYAnchor;
    engine::TemplatePtr viewPrefab, itemPrefab;
    // The frames' pictures; the tab makes its own queue when the template names none.
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;

    FramesTab();
    ~FramesTab() override;

    void Setup(Player* player, std::shared_ptr<const FramesConfig> config, PopupsManager* popupsManager,
               Purchases::IPaymentManager* paymentManager);
    const std::vector<FrameModel>& Items() const { return items; }
    const std::vector<engine::Ref<FrameItem>>& ListItems() const { return listItems; }
    std::optional<std::size_t> CurrentItem() const { return currentItem; }
    void SetCurrentItem(std::optional<std::size_t> index);
    ItemState StateOf(std::size_t index) const;
    float MaxYPosition() const { return maxYPosition; }
    float MinYPosition() const { return minYPosition; }

    void TryThis(std::size_t index);
    void Buy(std::size_t index);
    void StoreChoice();
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void Update() override;
    void OnDisable() override { StoreChoice(); }
    void OnDestroy() override { purchaseSucceeded.Reset(); }

private:
    void Bought(std::size_t index, bool realMoney);
    void OnPurchaseSucceeded(Purchases::PurchaseArgs& args);
    void MakeListItems();
    void Refresh(std::size_t index);

    engine::Ref<Player> player;
    engine::Ref<PopupsManager> popupsManager;
    Purchases::IPaymentManager* paymentManager = nullptr;
    std::shared_ptr<const FramesConfig> config;
    std::vector<FrameModel> items;
    std::vector<engine::Ref<FrameItem>> listItems;
    std::vector<engine::Subscription> itemEvents;
    std::shared_ptr<::Pool<FrameItemView>> viewsPool;
    std::optional<std::size_t> currentItem;
    engine::Subscription purchaseSucceeded;
    float maxYPosition = 0, minYPosition = 0;
    bool setUp = false;
};

}  // namespace ProfilePopup
