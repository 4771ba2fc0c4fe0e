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
#include "player/PersonalData.h"

namespace Purchases {
class IPaymentManager;
struct PurchaseArgs;
}  // namespace Purchases
class Player;
class PopupsManager;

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
// choice reaches the player when the tab is hidden.
class DaubersTab : public engine::Component {
public:
    static constexpr int VISIBLE_ITEMS_COUNT = 12;

    // Builds the items from the configuration; the saved choice becomes current.
    void Setup(Player* player, std::shared_ptr<const DaubersConfig> config, PopupsManager* popupsManager);
    const std::vector<DauberModel>& Items() const { return items; }
    std::optional<std::size_t> CurrentItem() const { return currentItem; }
    std::int32_t CurrentColor() const { return currentColor; }
    ItemState StateOf(std::size_t index) const;

    void TryThis(std::size_t index);
    void Buy(std::size_t index);
    // The colour toggles: the first one on (from 0) gives colour index + 1; none on gives 1.
    void ChangeColor(const std::vector<bool>& toggles);
    // Stores the choice (also when the tab is hidden).
    void StoreChoice();

protected:
    void OnDisable() override { StoreChoice(); }

private:
    void Bought(std::size_t index);

    engine::Ref<Player> player;
    engine::Ref<PopupsManager> popupsManager;
    std::shared_ptr<const DaubersConfig> config;
    std::vector<DauberModel> items;
    std::optional<std::size_t> currentItem;
    std::int32_t currentColor = 1;
};

// The profile tab where the player picks the avatar frame.
class FramesTab : public engine::Component {
public:
    static constexpr int VISIBLE_ITEMS_COUNT = 12;

    void Setup(Player* player, std::shared_ptr<const FramesConfig> config, PopupsManager* popupsManager,
               Purchases::IPaymentManager* paymentManager);
    const std::vector<FrameModel>& Items() const { return items; }
    std::optional<std::size_t> CurrentItem() const { return currentItem; }
    ItemState StateOf(std::size_t index) const;

    void TryThis(std::size_t index);
    void Buy(std::size_t index);
    void StoreChoice();

protected:
    void OnDisable() override { StoreChoice(); }

private:
    void Bought(std::size_t index, bool realMoney);
    void OnPurchaseSucceeded(Purchases::PurchaseArgs& args);

    engine::Ref<Player> player;
    engine::Ref<PopupsManager> popupsManager;
    Purchases::IPaymentManager* paymentManager = nullptr;
    std::shared_ptr<const FramesConfig> config;
    std::vector<FrameModel> items;
    std::optional<std::size_t> currentItem;
    engine::Subscription purchaseSucceeded;
};
