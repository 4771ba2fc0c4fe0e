#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/config/OfferData.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "monetization/IPaymentManager.h"

class Player;
class ShopConfig;
struct ShopItemData;
class ShopItems;

namespace Purchases {

class PaymentManager;

// Grants consumable store purchases that no screen was waiting for (delivered after the game was
// closed, or bought outside the game), from the shop item that sells the product; failing that, from
// the product's configured reward (the promoted products).
class ConsumableProductsManager {
public:
    ConsumableProductsManager() = default;
    ConsumableProductsManager(const ConsumableProductsManager&) = delete;
    ConsumableProductsManager& operator=(const ConsumableProductsManager&) = delete;

    // The collaborators from the singletons and the game configuration.
    void Initialize();
    void Initialize(Purchases::PaymentManager* paymentManager, Player* player, std::shared_ptr<const ShopConfig> shopConfig);
    // Grants the product's reward ("PromotedProduct", real money) with the purchase-successful popup;
    // true when granted. A product with no reward anywhere is logged and not granted.
    bool AddProduct(const std::string& productId);
    // The "Purchase" action of the shop item selling the product: the layout the player sees first,
    // then the other one.
    std::optional<ActionData> GetData(const std::string& productId) const;
    // The first item of a layout (its lists in the shop's order) whose product is this one; none when
    // the layout does not sell it.
    static const ShopItemData* GetShopItem(const ShopItems& layout, const std::string& productId);
    // The promoted product's action of the configuration.
    std::optional<ActionData> GetIOSPromotedProduct(const std::string& productId) const;

private:
    void PaymentManager_UnhandledPurchase(Purchases::PurchaseArgs& e);

    engine::Ref<Purchases::PaymentManager> paymentManager;
    engine::Ref<Player> player;
    std::shared_ptr<const ShopConfig> shopConfig;
    engine::Subscription unhandled;
};

}  // namespace Purchases
