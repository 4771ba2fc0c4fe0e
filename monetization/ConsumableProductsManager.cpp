/*
 * Turns a consumable purchase that no other listener processed into a reward. The event handler
 * filters the purchase, AddProduct looks for its reward in the two shop layouts and then among the
 * promoted products, grants it, and only then shows the popup. Initialize has to run first,
 * because it sets the configuration and subscribes to the event. The Processed flag carries the
 * outcome back to the event's sender.
 */
#include "monetization/ConsumableProductsManager.h"

#include "core/GameContext.h"
#include "core/Logger.h"
#include "core/config/BingoConfig.h"
#include "core/config/ShopConfig.h"
#include "monetization/GameLogicAdapter.h"
#include "monetization/PaymentManager.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"

namespace Purchases {

namespace {

// The item's first "Purchase" action, with the product's own settings, as on the shop's buttons.
std::optional<ActionData> PurchaseActionOf(const ShopItemData& item) {
    for (const ActionData& action : item.uiData.actionsData)
        if (action.name == "Purchase") {
            // A copy, since the item belongs to the shared configuration. On a clash the product's
            // key wins: an action with Reward A and a product with Reward B give Reward B, and the
            // action's other keys stay.
            ActionData merged = action;
            if (item.product.Context.is_object()) {
                if (!merged.context.is_object()) merged.context = Json::object();
                for (auto it = item.product.Context.begin(); it != item.product.Context.end(); ++it)
                    merged.context[it.key()] = it.value();
            }
            return merged;
        }
    return std::nullopt;
}

}  // namespace

void ConsumableProductsManager::Initialize() {
    const auto& config = GameContext::BingoConfig();
    // Without a game configuration the shop is null, both lookups come back empty and no purchase
    // is granted.
    Initialize(Purchases::PaymentManager::Instance(), Player::Instance(), config ? config->ShopConfig() : nullptr);
}

void ConsumableProductsManager::Initialize(Purchases::PaymentManager* payment, Player* playerValue,
                                           std::shared_ptr<const ShopConfig> shop) {
    paymentManager = payment;
    player = playerValue;
    shopConfig = std::move(shop);
    if (payment)
        unhandled = payment->UnhandledPurchase().Add(
            [this](Purchases::IPaymentManager&, Purchases::PurchaseArgs& e) { PaymentManager_UnhandledPurchase(e); });
}

void ConsumableProductsManager::PaymentManager_UnhandledPurchase(Purchases::PurchaseArgs& e) {
    // A purchase that an earlier listener has processed is skipped, so its reward is not given
    // twice.
    if (e.Processed || e.productCategory != Purchases::ProductCategory::Consumable) return;
    // Marked processed only when granted: an ungranted purchase stays open with the store.
    if (AddProduct(e.ProductId)) e.Processed = true;
}

const ShopItemData* ConsumableProductsManager::GetShopItem(const ShopItems& layout, const std::string& productId) {
    // The product's Price field is what gets compared with the store's product id. The returned
    // pointer leads into the layout and is good only while the layout lives.
    for (const ShopItemData& item : layout.All())
        if (item.product.Price == productId) return &item;
    return nullptr;
}

std::optional<ActionData> ConsumableProductsManager::GetData(const std::string& productId) const {
    if (!shopConfig) return std::nullopt;
    Player* p = player.Get();
    // A missing player, or one whose data is not there yet, counts as having no purchases, so the
    // layout for that state is searched first.
    bool noPurchases = !p || !p->HasData() || p->Statistic().PurchaseCount() < 1;
    const ShopItems& first = noPurchases ? shopConfig->ShopBeforePurchase : shopConfig->Shop;
    const ShopItems& second = noPurchases ? shopConfig->Shop : shopConfig->ShopBeforePurchase;
    for (const ShopItems* layout : {&first, &second})
        if (const ShopItemData* item = GetShopItem(*layout, productId))
            if (auto data = PurchaseActionOf(*item)) return data;
    return std::nullopt;
}

std::optional<ActionData> ConsumableProductsManager::GetIOSPromotedProduct(const std::string& productId) const {
    if (!shopConfig) return std::nullopt;
    auto it = shopConfig->IOSPromotingPurchases.find(productId);
    if (it == shopConfig->IOSPromotingPurchases.end()) return std::nullopt;
    return it->second;
}

bool ConsumableProductsManager::AddProduct(const std::string& productId) {
    std::optional<ActionData> data = GetData(productId);
    // Yields a reward only from an object context with an object under "Reward"; any other shape
    // counts as no reward.
    auto rewardOf = [](const std::optional<ActionData>& action) -> std::optional<RewardDictionary> {
        if (!action || !action->context.is_object()) return std::nullopt;
        auto it = action->context.find("Reward");
        if (it == action->context.end() || !it->is_object()) return std::nullopt;
        return *it;
    };
    std::optional<RewardDictionary> reward = rewardOf(data);
    if (!reward) {
        // Reached also when a shop item was found but holds no usable reward. The action is
        // replaced along with the reward, so the popup gets the context of the action that
        // supplied it.
        data = GetIOSPromotedProduct(productId);
        reward = rewardOf(data);
    }
    if (!reward) {
        Logger::LogError("FAILURE: AddProduct " + productId + ": no shop item or configured reward sells it",
                         LoggerGroups::BILLING);
        return false;
    }
    // A refused grant leaves before the popup, and the purchase stays unprocessed.
    if (!GameLogicAdapter::AddReward(*reward, "PromotedProduct", true, true, 1)) return false;
    // The reward is already given here, so a missing popup manager does not change the result.
    if (PopupsManager* popups = PopupsManager::Instance())
        popups->ShowPurchaseSuccessfulPopup(*reward, productId, data->context);
    return true;
}

}  // namespace Purchases
