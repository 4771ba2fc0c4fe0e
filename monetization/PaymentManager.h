#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analytics/IBingoAnalytic.h"
#include "core/ApplicationModes.h"
#include "core/Singleton.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "monetization/IPaymentManager.h"
#include "player/Subscription.h"
#include "services/store/Store.h"

class PlayFabManager;
class PopupsManager;

namespace Purchases {

// The purchase this game started and the store has not answered yet.
struct ProcessingPurchase {
    // What is bought, for analytics ("Subscription" for subscription products).
    std::string Content;
    PurchaseSource purchaseSource = PurchaseSource::Unknown;
    std::optional<std::string> OfferName;
    std::optional<std::string> OfferState;
    // The store product it was opened for: a delivery of another product never takes this context.
    std::string ProductId;
};

// Restores the purchase of an offer or a shop item that the store delivered after the game was
// interrupted, from the record the buy button saved ("TransactionData").
class BreakingConsumableTransactionHandler {
public:
    explicit BreakingConsumableTransactionHandler(PopupsManager* popupsManager);
    // None without a saved record, or when the record is for another product. Otherwise its reward is
    // granted ("RestoreTransaction"), the purchase-successful popup shown, and its context answered.
    std::optional<ProcessingPurchase> RestoreTransaction(const std::string& id);

private:
    engine::Ref<PopupsManager> popupsManager;
};

// The game's one door to the app store: it starts the store's purchasing package with itself as the
// listener, answers prices and product kinds, starts one purchase at a time behind the wait view, and
// grants what the store delivers, one product at a time while the backend is reachable.
//
// A delivered purchase is granted (the events below let the rest of the game give the player what was
// bought), the grant saved, and only then confirmed to the store: a game killed before the
// confirmation gets the purchase delivered again, and the transaction ids granted but not yet
// confirmed (preference "PaymentGrantedTransactions") keep such a delivery from being granted twice.
class PaymentManager : public Singleton<PaymentManager>, public IPaymentManager, public services::IStoreListener {
public:
    static constexpr const char* GRANTED_TRANSACTIONS_KEY = "PaymentGrantedTransactions";
    // Granted transactions waiting for their confirmation beyond this many drop the oldest.
    static constexpr std::size_t MAX_GRANTED_TRANSACTIONS = 100;
    static constexpr float REINITIALIZATION_DELAY = 10.0f;

    ~PaymentManager() override;

    // ----- IPaymentManager -----
    engine::Event<IPaymentManager&, const PurchaseErrorArgs&>& PurchaseError() override { return purchaseError; }
    engine::Event<IPaymentManager&, PurchaseArgs&>& PurchaseSucceeded() override { return purchaseSucceeded; }
    engine::Event<IPaymentManager&, PurchaseArgs&>& UnhandledPurchase() override { return unhandledPurchase; }
    engine::Event<>& Initialized() override { return initialized; }
    // True once the store answered its start (Initialized follows when the analytics took the store).
    bool IsInitialized() const override { return isInitialized; }
    bool IsPurchaseInProgress() const override { return processingPurchaseContext.has_value(); }
    void Purchase(const std::string& productId, PurchaseSource source, const std::string& content, std::int32_t count,
                  const std::optional<std::string>& offerName, const std::optional<std::string>& offerState) override;
    // The store's localised price; "" before the start or for an unknown id. A text with the currency
    // code in it becomes "<price> <code>".
    std::string GetProductPriceById(const std::string& sku) const override;
    std::optional<bool> IsSubscription(const std::string& productId) const override;

    // ----- the manager -----
    // Starts the store package one frame later (when the engine's services are up).
    void Initialize(PlayFabManager* playFabManager, PopupsManager* popupsManager,
                    std::vector<std::string> iosPromotingInApps, PlayfabMode mode);
    // False before the start; with the backend enabled only while it is connected.
    bool IsPaymentSystemAvailable() const;
    std::string GetProductCurrencyById(const std::string& sku) const;
    std::optional<std::int32_t> GetAppleTierByProductId(const std::string& sku) const;
    // Non-consumables the store holds a receipt for.
    std::vector<std::string> GetAllNonConsumableProducts() const;
    std::vector<Purchases::Purchase> GetAllSubscriptions() const;
    std::optional<Purchases::Purchase> GetSubscription(const std::string& id) const;
    static Purchases::Purchase Convert(const services::StoreProduct& product);
    // The store's state of a subscription product the account bought; none otherwise.
    std::optional<services::SubscriptionInfo> GetSubscriptionInfo(const std::string& id) const;
    void RestorePurchases();
    std::int32_t PurchaseCount() const;
    void SetPurchaseCount(std::int32_t value);
    // Starts the store package again with the same products.
    void Init();
    // 1 for a frame; else the id's digits as one number (0 without digits or when they do not parse).
    static std::int32_t GetTierNumber(const std::string& productId);

    float InterruptedTransactionTimeOut = 2;

    const std::optional<ProcessingPurchase>& ProcessingPurchaseContext() const { return processingPurchaseContext; }
    std::size_t PendingProductsCount() const { return pendingProducts.size(); }
    const std::vector<std::string>& IosPromotingInApps() const { return iosPromotingInApps; }

    // ----- the store's listener -----
    void OnInitialized(services::StoreController* controller, services::StoreExtensions* extensions) override;
    void OnInitializeFailed(services::InitializationFailureReason error, const std::optional<std::string>& text) override;
    services::PurchaseProcessingResult ProcessPurchase(services::StoreProduct& e) override;
    void OnPurchaseFailed(services::StoreProduct* product, const services::PurchaseFailureDescription& failure) override;
    void OnPurchaseDeferred(services::StoreProduct& product) override;
    void OnPurchaseConfirmed(const std::string& productId, const std::string& transactionId) override;

protected:
    virtual void OnUnhandledPurchase(PurchaseArgs& e);
    void OnDestroy() override;

private:
    // A delivered purchase, as the store handed it over.
    struct PendingProduct {
        std::string id;
        std::string transactionId;
    };

    engine::Routine InitializeRoutine();
    void CreateBuilder();
    void StartStore();
    void InitializationFinish();
    engine::Routine ReinitializeRoutine();
    void PlayFabManager_Connected();
    void CheckPendingProducts();
    void GrantHead();
    void GrantProduct(const PendingProduct& entry, services::StoreProduct& product);
    void GrantSubscription(const PendingProduct& entry, services::StoreProduct& product);
    // The grant's end: the queue moves on, the backend hears of it, the wait view goes.
    void FinishGrant(const PendingProduct& entry, services::StoreProduct* product, bool confirm);
    // grantFromRecord, when given, is asked before the unhandled handlers for a purchase no handler
    // processed; true when it granted the purchase.
    PurchaseArgs FirePurchaseEvents(const std::string& productId, ProductCategory category, bool skipUnhandled,
                                    const std::function<bool()>& grantFromRecord = {});
    void SendPurchaseEvent(const services::StoreProduct& product, const std::optional<ProcessingPurchase>& context);
    void SendSubscriptionEvent(const services::StoreProduct& product, const ProcessingPurchase& context);
    AnalyticParameters GetRichEventParameters(const services::StoreProduct& product,
                                              const std::optional<ProcessingPurchase>& context, double revenue,
                                              const std::string& currency) const;
    void AddPurchaseStatistics(const std::string& productId);
    std::optional<ProcessingPurchase> TakeContextFor(const std::string& productId);
    void ProcessFailedPurchase(const std::string& productId);
    // A purchase that failed takes its buy button's record with it, saved at once.
    void ForgetTransactionRecord(const std::string& productId);
    engine::Routine WaitInterruptedTransaction(std::string productId);
    void HideWaitView();
    services::StoreProduct* Find(const std::string& sku) const;

    // ----- the granted-but-unconfirmed transactions -----
    std::vector<std::string> GrantedTransactions() const;
    bool IsGranted(const std::string& transactionId) const;
    void SetGranted(const std::string& transactionId, bool granted);

    services::StoreController* storeController = nullptr;
    std::optional<services::ConfigurationBuilder> builder;
    services::StoreExtensions* extensions = nullptr;
    std::deque<PendingProduct> pendingProducts;
    std::optional<ProcessingPurchase> processingPurchaseContext;
    bool handlingInProgress = false;
    engine::Ref<PlayFabManager> playFabManager;
    engine::Ref<PopupsManager> popupsManager;
    PlayfabMode applicationMode = PlayfabMode::Enabled;
    std::optional<BreakingConsumableTransactionHandler> breakingConsumableTransactionHandler;
    engine::RoutineHandle waitInterruptedTransactionRoutine;
    engine::RoutineHandle reinitializeRoutine;
    services::ProductCatalog catalog;
    std::vector<std::string> iosPromotingInApps;
    engine::Event<IPaymentManager&, const PurchaseErrorArgs&> purchaseError;
    engine::Event<IPaymentManager&, PurchaseArgs&> purchaseSucceeded;
    engine::Event<IPaymentManager&, PurchaseArgs&> unhandledPurchase;
    engine::Event<> initialized;
    bool isInitialized = false;
    engine::Subscription connected;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// The category of a store product type; any other number is an out-of-range error ("productType").
ProductCategory ToProductCategory(services::ProductType type);

}  // namespace Purchases

using Purchases::PaymentManager;
