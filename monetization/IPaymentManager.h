#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/JSONDataSerializer.h"
#include "engine/Event.h"

// Where a purchase was started; analytics send the name.
enum class PurchaseSource : std::int32_t {
    Unknown = 0,
    LobbyShop = 1,
    LobbyShopVIP = 2,
    RoomShop = 3,
    RoomShopVIP = 4,
    RoomShopExotic = 5,
    RoomShopRound = 6,
    RoomShopRoundVIP = 7,
    RoomShopRoundExotic = 8,
    Inventory = 9,
    Offer = 10,
    YouNeedMoreBingoChips = 11,
    YouNeedMoreKeys = 12,
    RoomShopEquipPowerups = 13,
    RoomShopVIPEquipPowerups = 14,
    RoomShopExoticEquipPowerups = 15,
};
BINGO_JSON_ENUM(PurchaseSource, Unknown, LobbyShop, LobbyShopVIP, RoomShop, RoomShopVIP, RoomShopExotic,
                RoomShopRound, RoomShopRoundVIP, RoomShopRoundExotic, Inventory, Offer, YouNeedMoreBingoChips,
                YouNeedMoreKeys, RoomShopEquipPowerups, RoomShopVIPEquipPowerups, RoomShopExoticEquipPowerups)

namespace Purchases {

enum class ProductCategory : std::int32_t { Consumable = 0, NonConsumable = 1, Subscription = 2 };

// A store purchase was granted; a handler that gave the player the product sets Processed.
struct PurchaseArgs {
    std::string ProductId;
    ProductCategory productCategory = ProductCategory::Consumable;
    bool Processed = false;
};

struct PurchaseErrorArgs {
    std::string ProductId;
};

// The store, as offers and shop actions use it.
class IPaymentManager {
public:
    virtual ~IPaymentManager() = default;

    virtual engine::Event<IPaymentManager&, const PurchaseErrorArgs&>& PurchaseError() = 0;
    virtual engine::Event<IPaymentManager&, PurchaseArgs&>& PurchaseSucceeded() = 0;
    virtual engine::Event<IPaymentManager&, PurchaseArgs&>& UnhandledPurchase() = 0;
    virtual engine::Event<>& Initialized() = 0;
    virtual bool IsInitialized() const = 0;
    // A purchase this game started is open: the store has not answered it, or its delivery is not
    // granted yet. A buy button clicked meanwhile must leave it, its record and its listeners alone.
    virtual bool IsPurchaseInProgress() const = 0;
    virtual void Purchase(const std::string& productId, PurchaseSource source, const std::string& content,
                          std::int32_t count, const std::optional<std::string>& offerName,
                          const std::optional<std::string>& offerState) = 0;
    virtual std::string GetProductPriceById(const std::string& sku) const = 0;

    // Whether the store sells the product as a subscription; none before the store is ready or for
    // an unknown id.
    virtual std::optional<bool> IsSubscription(const std::string& /*productId*/) const { return std::nullopt; }
};

}  // namespace Purchases
