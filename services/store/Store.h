#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/DateTime.h"

// The stand-in of the phone's app store with its in-app purchasing package (the Google Play store).
//
// The game starts the package with a listener and the products it sells; the store answers with its
// controller (the products with their localised prices, the purchase and confirmation operations) and
// its extensions (restoring, subscription state), or with a failure. A purchase shows the store's
// payment sheet over the game and ends in a delivery (ProcessPurchase), a failure with its reason, or a
// deferred payment that is delivered once it has been paid. A delivered purchase stays open on the
// store's side until the game confirms it: the store delivers it again at the next start, as real
// stores do. The store account (what was bought, delivered, confirmed) lives in
// "store_account.json" in the data folder, written atomically before anything is reported, so it
// survives the game being killed at any point; every call is written to "store.log".
//
// The listener's methods are called on the main loop of the world that started the package; answers
// that arrive after that world has gone are dropped.
namespace services {

enum class ProductType : std::int32_t { Consumable = 0, NonConsumable = 1, Subscription = 2 };

struct ProductDefinition {
    std::string id;
    std::string storeSpecificId;
    ProductType type = ProductType::Consumable;
};

struct ProductMetadata {
    std::string localizedPriceString;
    std::string localizedTitle;
    std::string localizedDescription;
    std::string isoCurrencyCode;
    double localizedPrice = 0;
};

// One product of the store: its definition, the store's texts and price, and the receipt of the
// purchase being delivered (or owned, for products that stay owned).
class StoreProduct {
public:
    const ProductDefinition& definition() const { return definition_; }
    const ProductMetadata& metadata() const { return metadata_; }
    bool availableToPurchase() const { return availableToPurchase_; }
    bool hasReceipt() const { return !receipt_.empty(); }
    // {"Store": "GooglePlay", "TransactionID": ..., "Payload": {"orderId", "productId", "purchaseToken", ...}}
    const std::string& receipt() const { return receipt_; }
    const std::string& transactionID() const { return transactionID_; }

private:
    friend class StoreController;
    friend struct StoreState;
    ProductDefinition definition_;
    ProductMetadata metadata_;
    bool availableToPurchase_ = false;
    std::string receipt_;
    std::string transactionID_;
};

class StoreController {
public:
    // Every product the game registered, in the order registered.
    const std::vector<std::shared_ptr<StoreProduct>>& products() const { return products_; }
    StoreProduct* WithID(const std::string& id) const;
    // Opens the store's payment sheet for the product (main thread).
    void InitiatePurchase(StoreProduct* product);
    void InitiatePurchase(const std::string& productId);
    // The game has granted the delivered purchase: the store closes it (consumables can be bought again).
    void ConfirmPendingPurchase(StoreProduct* product);

private:
    friend struct StoreState;
    std::vector<std::shared_ptr<StoreProduct>> products_;
};

struct SubscriptionInfo {
    std::string productId;
    bool isSubscribed = false;
    bool isExpired = false;
    bool isCancelled = false;
    bool isAutoRenewing = false;
    engine::DateTime purchaseDate;
    engine::DateTime expireDate;
};

class StoreExtensions {
public:
    // Google Play: delivers again every owned non-consumable and subscription (through ProcessPurchase),
    // then calls back on the main loop.
    void RestoreTransactions(std::function<void(bool success, const std::string& error)> callback);
    // The store's state of a subscription product the account bought; none when it never bought it.
    std::optional<SubscriptionInfo> GetSubscriptionInfo(const StoreProduct& product) const;
};

enum class InitializationFailureReason : std::int32_t { PurchasingUnavailable = 0, NoProductsAvailable = 1, AppNotKnown = 2 };
enum class PurchaseFailureReason : std::int32_t {
    PurchasingUnavailable = 0,
    ExistingPurchasePending = 1,
    ProductUnavailable = 2,
    SignatureInvalid = 3,
    UserCancelled = 4,
    PaymentDeclined = 5,
    DuplicateTransaction = 6,
    Unknown = 7,
};
std::string ToString(PurchaseFailureReason reason);
std::string ToString(InitializationFailureReason reason);

struct PurchaseFailureDescription {
    std::string productId;
    PurchaseFailureReason reason = PurchaseFailureReason::Unknown;
    std::string message;
};

enum class PurchaseProcessingResult : std::int32_t { Complete = 0, Pending = 1 };

class IStoreListener {
public:
    virtual ~IStoreListener() = default;
    virtual void OnInitialized(StoreController* controller, StoreExtensions* extensions) = 0;
    virtual void OnInitializeFailed(InitializationFailureReason error, const std::optional<std::string>& message) = 0;
    // A purchase to grant. Pending keeps it open until ConfirmPendingPurchase; Complete closes it now.
    virtual PurchaseProcessingResult ProcessPurchase(StoreProduct& product) = 0;
    virtual void OnPurchaseFailed(StoreProduct* product, const PurchaseFailureDescription& failure) = 0;
    // The purchase waits for a payment made outside the game; it is delivered once paid.
    virtual void OnPurchaseDeferred(StoreProduct& /*product*/) {}
    // The store has recorded the confirmation of a delivered purchase.
    virtual void OnPurchaseConfirmed(const std::string& /*productId*/, const std::string& /*transactionId*/) {}
};

// One entry of the package's product catalogue file (resource "Store/IAPProductCatalog").
struct ProductCatalogItem {
    std::string id;
    ProductType type = ProductType::Consumable;
    std::string title;
    std::string description;
    double price = 0;
    std::string currency = "USD";
    std::optional<std::int32_t> applePriceTier;
    // (store-specific id, store name)
    std::vector<std::pair<std::string, std::string>> storeIDs;
    std::int32_t subscriptionPeriodDays = 0;
};

class ProductCatalog {
public:
    static constexpr const char* RESOURCE = "Store/IAPProductCatalog";
    // The catalogue shipped with the game; empty (logged) when the file is missing or unreadable.
    static ProductCatalog LoadDefaultCatalog();
    std::vector<ProductCatalogItem> allProducts;
};

class ConfigurationBuilder {
public:
    // On the package's standard purchasing module.
    static ConfigurationBuilder Instance();
    ConfigurationBuilder& AddProduct(const std::string& id, ProductType type);
    // ids: (store-specific id, store name); the Google Play one is used.
    ConfigurationBuilder& AddProduct(const std::string& id, ProductType type,
                                     const std::vector<std::pair<std::string, std::string>>& ids);
    const std::vector<ProductDefinition>& products() const { return products_; }

private:
    std::vector<ProductDefinition> products_;
};

class Purchasing {
public:
    static constexpr const char* STORE_NAME = "GooglePlay";
    // Starts the package (main thread, inside a world). The listener must call Detach before it goes.
    static void Initialize(IStoreListener* listener, const ConfigurationBuilder& builder);
    // Nothing more reaches this listener.
    static void Detach(IStoreListener* listener);
};

// How the store answers the next purchase.
struct StorePurchaseScript {
    enum class Outcome { Approve, Cancel, Fail, Pending };
    Outcome outcome = Outcome::Approve;
    PurchaseFailureReason reason = PurchaseFailureReason::PaymentDeclined;
    std::string message = "The payment was declined";
    // Real seconds the payment sheet stays up (at most 60); a hold lasts until ReleaseHeld.
    std::optional<double> delaySeconds;
    bool hold = false;
};

// How the store answers the next start of the package.
struct StoreInitializeScript {
    bool fail = false;
    InitializationFailureReason reason = InitializationFailureReason::PurchasingUnavailable;
    bool hold = false;
};

// The store's own side, for tests and tools.
class StoreService {
public:
    static constexpr const char* ACCOUNT_FILE = "store_account.json";
    static constexpr const char* LOG_FILE = "store.log";

    static void ScriptNextPurchase(StorePurchaseScript script);
    static void ScriptNextInitialize(StoreInitializeScript script);
    // The next confirmation waits for ReleaseHeld (or is lost with AbandonInFlight).
    static void HoldNextConfirmation();
    // Real seconds the payment sheet stays up by default (1 unless set).
    static void SetPurchaseSeconds(double seconds);
    // The store's clock for purchase and expiry times (the system clock when null).
    static void SetClock(std::function<engine::DateTime()> clock);
    // Deferred payments of the account are paid now; a running game gets them delivered.
    static int CompletePendingPayments();
    // Prices in another currency: the catalogue's dollar prices times the rate (from the next start).
    static void SetStorefront(const std::string& currency, double rate);
    // The subscription stops renewing; with expireNow its time also ends now.
    static void CancelSubscription(const std::string& productId, bool expireNow);
    static void ReleaseHeld();
    // Blocks until every call that is not held has been answered.
    static void Settle();
    // The game's process ended: held calls never reach the store, answers on their way are dropped.
    static void AbandonInFlight();

    // ---- the account, read back ----
    struct AccountPurchase {
        std::string orderId;
        std::string productId;
        std::string purchaseToken;
        std::string state;  // "purchased", "pending"
        bool acknowledged = false;
        bool consumed = false;
        std::int64_t purchaseTime = 0;
        std::int64_t expiryTime = 0;
        bool autoRenewing = false;
    };
    static std::vector<AccountPurchase> Account();
    static int PurchasesStarted();
    // The controller of the last successful start, or null.
    static StoreController* Controller();
    // Back to a fresh store: no scripts, no listener, no account in memory (the file stays).
    static void Reset();
};

}  // namespace services
