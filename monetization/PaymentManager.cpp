/*
 * Runs in-app purchases from store start-up to confirmed delivery. Purchase opens a single context
 * and hands the product to the store; the answer comes back through ProcessPurchase,
 * OnPurchaseFailed or OnPurchaseDeferred. Deliveries wait in pendingProducts and are granted one
 * at a time, by listeners, by the saved transaction record or by the unhandled-purchase event. A
 * list of granted transaction ids, saved together with the rewards, lets a redelivered purchase be
 * confirmed without paying it again. The order is therefore fixed: mark, grant, save, confirm, and
 * unmark once the store has confirmed.
 */
#include "monetization/PaymentManager.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "analytics/Analytic.h"
#include "backend/PlayFabManager.h"
#include "core/LoadingScreen.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "core/ScenesManager.h"
#include "core/config/GameFlowData.h"
#include "engine/Application.h"
#include "engine/runtime/Format.h"
#include "monetization/GameLogicAdapter.h"
#include "monetization/TransactionData.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"

namespace Purchases {

namespace {

std::string ReachabilityText() {
    switch (engine::Application::internetReachability()) {
        case engine::NetworkReachability::NotReachable: return "NotReachable";
        case engine::NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
        case engine::NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
    }
    return "Unknown";
}

// A source without a registered enum name is reported as its number, so an event still carries a
// distinguishable value.
std::string SourceName(PurchaseSource source) {
    auto name = JsonIO::EnumName(source);
    return name ? std::string(*name) : std::to_string(static_cast<int>(source));
}

}  // namespace

// Throws for a value outside the three known types. GrantProduct calls it before it marks the
// transaction, so such a product fails before anything is recorded or granted.
ProductCategory ToProductCategory(services::ProductType type) {
    switch (type) {
        case services::ProductType::Consumable: return ProductCategory::Consumable;
        case services::ProductType::NonConsumable: return ProductCategory::NonConsumable;
        case services::ProductType::Subscription: return ProductCategory::Subscription;
    }
    throw std::out_of_range("productType");
}

// ----- BreakingConsumableTransactionHandler -----

BreakingConsumableTransactionHandler::BreakingConsumableTransactionHandler(PopupsManager* popups)
    : popupsManager(popups) {}

// Pays a purchase from the record saved earlier and returns a context rebuilt from it, which the
// caller uses for analytics. The record is matched through product.Price, the field compared with
// the product id here. An empty result means that nothing was paid: there was no record, it
// belonged to another product, or its reward was refused.
std::optional<ProcessingPurchase> BreakingConsumableTransactionHandler::RestoreTransaction(const std::string& id) {
    std::optional<TransactionData> saved = TransactionData::GetLastTransactionData();
    if (!saved || saved->product.Price != id) return std::nullopt;
    ProcessingPurchase context{saved->content.value_or(""), saved->source, saved->offerName, saved->offerState, id};
    RewardDictionary reward = saved->reward.value_or(Json());
    // A reward that cannot be granted leaves the purchase to the other handlers.
    if (!GameLogicAdapter::AddReward(reward, "RestoreTransaction", true, true, 1)) return std::nullopt;
    if (PopupsManager* popups = popupsManager.Get())
        popups->ShowPurchaseSuccessfulPopup(reward, id, saved->context.value_or(Json()));
    return context;
}

// ----- life -----

PaymentManager::~PaymentManager() {
    // The store was handed this object in StartStore, so it has to let go of the pointer before
    // the object dies. OnDestroy detaches as well, for the case where the component is destroyed
    // first.
    services::Purchasing::Detach(this);
}

void PaymentManager::OnDestroy() {
    services::Purchasing::Detach(this);
    Singleton<PaymentManager>::OnDestroy();
}

// Wires up the collaborators and leaves the store itself to a coroutine, so the payment system is
// not yet usable when this returns. A null playFab means no connection event is subscribed, and in
// Enabled mode IsPaymentSystemAvailable then stays false.
void PaymentManager::Initialize(PlayFabManager* playFab, PopupsManager* popups, std::vector<std::string> promoted,
                                PlayfabMode mode) {
    applicationMode = mode;
    playFabManager = playFab;
    if (playFab) connected = playFab->Connected.Add([this] { PlayFabManager_Connected(); });
    popupsManager = popups;
    breakingConsumableTransactionHandler.emplace(popups);
    iosPromotingInApps = std::move(promoted);
    StartCoroutine(InitializeRoutine());
}

engine::Routine PaymentManager::InitializeRoutine() {
    // The engine's own services finish starting first.
    co_await engine::NextFrame{};
    CreateBuilder();
    StartStore();
}

// Fills the builder from the default catalog. Both are kept as members: a later retry through Init
// reuses the builder, and GetAppleTierByProductId reads the catalog.
void PaymentManager::CreateBuilder() {
    catalog = services::ProductCatalog::LoadDefaultCatalog();
    builder = services::ConfigurationBuilder::Instance();
    for (const services::ProductCatalogItem& item : catalog.allProducts) {
        // An item without store-specific ids is registered under its own id alone; otherwise the
        // per-store ids go along with it.
        if (item.storeIDs.empty())
            builder->AddProduct(item.id, item.type);
        else
            builder->AddProduct(item.id, item.type, item.storeIDs);
    }
}

void PaymentManager::StartStore() {
    // Before CreateBuilder has run there is nothing to start, so an early Init call does nothing.
    if (!builder) return;
    services::Purchasing::Initialize(this, *builder);
}

void PaymentManager::Init() {
    StartStore();
}

// Keeps the store's objects first and tells listeners later, once analytics has called back. By
// the time initialized fires, the product queries can already answer.
void PaymentManager::OnInitialized(services::StoreController* controller, services::StoreExtensions* extensionProvider) {
    isInitialized = true;
    storeController = controller;
    extensions = extensionProvider;
    // The analytics callback may run after this object is gone. The weak token expires together
    // with alive, so the callback checks it before it touches this.
    std::weak_ptr<bool> token = alive;
    Analytic::SetStoreController(controller, extensionProvider, [this, token] {
        if (!token.expired()) InitializationFinish();
    });
}

void PaymentManager::InitializationFinish() {
    isInitialized = true;
    initialized.Invoke();
}

void PaymentManager::OnInitializeFailed(services::InitializationFailureReason error, const std::optional<std::string>&) {
    Logger::LogError(engine::Format("Failed to Initialize Store  error {0} internetReachability {1}",
                                    services::ToString(error), ReachabilityText()),
                     LoggerGroups::UNGROUPED);
    // A repeated failure replaces the waiting retry, so there is at most one retry routine and its
    // delay starts afresh.
    if (reinitializeRoutine) StopCoroutine(reinitializeRoutine);
    reinitializeRoutine = StartCoroutine(ReinitializeRoutine());
}

// Retries the store start after a delay, and only with a network. If the network was reachable at
// the time of the failure, exactly one delay passes before Init; otherwise reachability is tested
// again after each delay until it returns.
engine::Routine PaymentManager::ReinitializeRoutine() {
    bool reachable = engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
    co_await engine::WaitForSecondsRealtime{REINITIALIZATION_DELAY};
    while (!reachable) {
        reachable = engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
        if (!reachable) co_await engine::WaitForSecondsRealtime{REINITIALIZATION_DELAY};
    }
    // Cleared before Init: should the new attempt fail at once, OnInitializeFailed would otherwise
    // stop the very routine that is still running.
    reinitializeRoutine = {};
    Init();
}

void PaymentManager::PlayFabManager_Connected() {
    // Purchases delivered while the backend was offline stay queued; this connection event is what
    // gets them moving again.
    if (isInitialized) CheckPendingProducts();
}

// ----- questions -----

bool PaymentManager::IsPaymentSystemAvailable() const {
    // Purchases need an initialized store in either mode; Enabled additionally needs a live
    // backend connection. Both the buying path and the delivery loop ask here, so a lost
    // connection blocks new purchases and pauses grants alike.
    if (!isInitialized) return false;
    switch (applicationMode) {
        case PlayfabMode::Disabled: return true;
        case PlayfabMode::Enabled: {
            PlayFabManager* playFab = playFabManager.Get();
            return playFab && playFab->IsConnected();
        }
    }
    throw std::out_of_range("applicationMode");
}

// The common lookup behind the product queries. Null stands both for an unknown sku and for a
// store that is not ready, and callers treat the two alike.
services::StoreProduct* PaymentManager::Find(const std::string& sku) const {
    return isInitialized && storeController ? storeController->WithID(sku) : nullptr;
}

std::string PaymentManager::GetProductPriceById(const std::string& sku) const {
    services::StoreProduct* product = Find(sku);
    if (!product) return "";
    const services::ProductMetadata& metadata = product->metadata();
    const std::string& text = metadata.localizedPriceString;
    // A price text that contains the currency code is rebuilt as amount, then code: for "USD 4.99"
    // the parts are 4.99 and USD, in that order. A text such as "$4.99" does not contain the code
    // and is returned as the store wrote it.
    if (!metadata.isoCurrencyCode.empty() && text.find(metadata.isoCurrencyCode) != std::string::npos)
        return engine::Format("{0} {1}", metadata.localizedPrice, metadata.isoCurrencyCode);
    return text;
}

std::string PaymentManager::GetProductCurrencyById(const std::string& sku) const {
    services::StoreProduct* product = Find(sku);
    return product ? product->metadata().isoCurrencyCode : "";
}

// Reads the tier from the local catalog rather than from the store's product, yet still gives no
// value until the store is initialized.
std::optional<std::int32_t> PaymentManager::GetAppleTierByProductId(const std::string& sku) const {
    if (!isInitialized) return std::nullopt;
    for (const auto& item : catalog.allProducts)
        if (item.id == sku) return item.applePriceTier;
    return std::nullopt;
}

// No value means the product could not be looked up, which callers must keep apart from false, a
// known product of another type.
std::optional<bool> PaymentManager::IsSubscription(const std::string& productId) const {
    services::StoreProduct* product = Find(productId);
    if (!product) return std::nullopt;
    return product->definition().type == services::ProductType::Subscription;
}

// Ownership is judged by the receipt: a non-consumable without one is in the catalog but not
// bought. The list is empty while the store is not ready, so empty does not prove that nothing is
// owned.
std::vector<std::string> PaymentManager::GetAllNonConsumableProducts() const {
    std::vector<std::string> ids;
    if (!isInitialized || !storeController) return ids;
    for (const auto& product : storeController->products())
        if (product->definition().type == services::ProductType::NonConsumable && product->hasReceipt())
            ids.push_back(product->definition().id);
    return ids;
}

Purchases::Purchase PaymentManager::Convert(const services::StoreProduct& product) {
    Purchases::Purchase record{product.definition().id, product.definition().storeSpecificId, ""};
    // The receipt's purchase token; a receipt that does not read leaves it empty.
    if (product.hasReceipt() && !engine::JsonNestsTooDeep(product.receipt())) {
        try {
            Json receipt = Json::parse(product.receipt());
            // Payload may be JSON wrapped in a string or a plain object. Both
            // {"Payload":"{\"purchaseToken\":\"abc\"}"} and {"Payload":{"purchaseToken":"abc"}}
            // give "abc". A missing Payload or a body that is not an object throws and ends in the
            // log below; a missing token just gives an empty Receipt.
            const Json& payload = receipt.at("Payload");
            Json body = payload.is_string() ? Json::parse(payload.get<std::string>()) : payload;
            record.Receipt = body.value("purchaseToken", "");
        } catch (const std::exception& e) {
            Logger::LogError("Unreadable receipt of " + product.definition().id + ": " + e.what(), LoggerGroups::BILLING);
        }
    }
    return record;
}

std::vector<Purchases::Purchase> PaymentManager::GetAllSubscriptions() const {
    std::vector<Purchases::Purchase> subscriptions;
    if (!isInitialized || !storeController) return subscriptions;
    for (const auto& product : storeController->products())
        if (product->definition().type == services::ProductType::Subscription && product->hasReceipt())
            subscriptions.push_back(Convert(*product));
    return subscriptions;
}

// Unlike GetAllSubscriptions, this checks neither the product type nor the receipt. A known
// product that was never bought therefore gives a record with an empty Receipt, not an empty
// result.
std::optional<Purchases::Purchase> PaymentManager::GetSubscription(const std::string& id) const {
    services::StoreProduct* product = Find(id);
    if (!product) return std::nullopt;
    return Convert(*product);
}

std::optional<services::SubscriptionInfo> PaymentManager::GetSubscriptionInfo(const std::string& id) const {
    services::StoreProduct* product = Find(id);
    if (!product || !extensions) return std::nullopt;
    return extensions->GetSubscriptionInfo(*product);
}

// Without loaded player data the count reads as 0 and SetPurchaseCount drops its value, so neither
// needs a check by the caller.
std::int32_t PaymentManager::PurchaseCount() const {
    Player* player = Player::Instance();
    return player && player->HasData() ? player->Statistic().PurchaseCount() : 0;
}

void PaymentManager::SetPurchaseCount(std::int32_t value) {
    Player* player = Player::Instance();
    if (player && player->HasData()) player->Statistic().SetPurchaseCount(value);
}

// Derives a rank from the digits in an id, joined in order wherever they stand: "pack20" gives 20,
// but "pack2_x10" gives 210. An id containing "frame" is always 1, whatever its digits. No digits,
// or a number above the 32-bit maximum, gives 0, which AddPurchaseStatistics can never take for a
// new maximum.
std::int32_t PaymentManager::GetTierNumber(const std::string& productId) {
    if (productId.find("frame") != std::string::npos) return 1;
    std::string digits;
    for (char c : productId)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    if (digits.empty()) return 0;
    try {
        std::size_t used = 0;
        // stoll itself throws when the digits exceed 64 bits; the range test after it handles
        // values that fit in 64 bits but not in 32.
        long long value = std::stoll(digits, &used);
        if (used != digits.size() || value > 2147483647LL) return 0;
        return static_cast<std::int32_t>(value);
    } catch (const std::exception&) {
        return 0;
    }
}

// ----- buying -----

void PaymentManager::Purchase(const std::string& productId, PurchaseSource source, const std::string& content,
                              std::int32_t count, const std::optional<std::string>& offerName,
                              const std::optional<std::string>& offerState) {
    // The checks run from cheapest to most specific: a purchase already open, then availability,
    // then the product. The context is created only after all of them pass, so a refused call
    // leaves nothing open that would block the next attempt.
    PopupsManager* popups = popupsManager.Get();
    if (processingPurchaseContext) {
        // One purchase at a time, and the open one goes on untouched: its buy button's record stays,
        // and a refusal named after its own product would read to its listeners as its failure.
        if (popups) popups->ShowStorePurchaseErrorPopup();
        if (processingPurchaseContext->ProductId != productId) purchaseError.Invoke(*this, PurchaseErrorArgs{productId});
        return;
    }
    if (!IsPaymentSystemAvailable()) {
        if (popups) popups->TryShowCheckInternetConnectionPopup(true);
        // No delivery will follow this refusal, so the record saved for it must go; left behind,
        // it could pay for some later delivery of the same product.
        ForgetTransactionRecord(productId);
        purchaseError.Invoke(*this, PurchaseErrorArgs{productId});
        return;
    }
    services::StoreProduct* product = Find(productId);
    if (!product) {
        if (popups) popups->ShowStorePurchaseErrorPopup();
        ForgetTransactionRecord(productId);
        purchaseError.Invoke(*this, PurchaseErrorArgs{productId});
        return;
    }
    if (LoadingScreen* loading = LoadingScreen::Instance()) loading->ShowWaitView("Purchase");
    bool subscription = product->definition().type == services::ProductType::Subscription;
    // Set before the store is called, because the store's answer is matched to this context by
    // product id. For a subscription the given content is replaced by the fixed word
    // "Subscription", which is what analytics then reports.
    processingPurchaseContext = ProcessingPurchase{subscription ? "Subscription" : content, source, offerName, offerState,
                                                   productId};
    // Analytics is a side matter here: an exception is logged and the purchase still goes to the
    // store.
    try {
        Analytic::InitiatedCheckout(productId, processingPurchaseContext->Content, count,
                                    product->metadata().isoCurrencyCode,
                                    static_cast<float>(product->metadata().localizedPrice));
    } catch (const std::exception& e) {
        Logger::LogError(engine::Format("Failed to SendCheckoutEvent {0} {1}", e.what(), ""), LoggerGroups::BILLING);
    }
    // The pointer is set at this point, since Find returned a product. The wait view and the
    // context stay until a delivery, failure or deferral for this product arrives.
    storeController->InitiatePurchase(product);
}

void PaymentManager::RestorePurchases() {
    // Without extensions the store has not started, which the player is shown as a connection
    // problem. The outcome passed to the callback is ignored.
    if (!extensions) {
        if (PopupsManager* popups = popupsManager.Get()) popups->TryShowCheckInternetConnectionPopup(true);
        return;
    }
    extensions->RestoreTransactions([](bool, const std::string&) {});
}

// ----- deliveries -----

services::PurchaseProcessingResult PaymentManager::ProcessPurchase(services::StoreProduct& e) {
    // Queued even if nothing can be granted yet, for example while the backend is offline. The
    // transaction id is copied with the product id, as both are needed to recognise the entry
    // later.
    pendingProducts.push_back({e.definition().id, e.transactionID()});
    if (waitInterruptedTransactionRoutine) {
        StopCoroutine(waitInterruptedTransactionRoutine);
        waitInterruptedTransactionRoutine = {};
    }
    // A size of 1 means that the queue was empty, so work has to be started here. With more
    // entries, either the running loop reaches this one or the queue is waiting for the backend
    // connection.
    if (pendingProducts.size() == 1) CheckPendingProducts();
    // Open until confirmed: a purchase never granted comes again at the next start.
    return services::PurchaseProcessingResult::Pending;
}

// Drains the queue one entry at a time and asks for availability again before each. The flag keeps
// a listener that leads back here during a grant from starting the same head twice; FinishGrant
// clears it and removes the entry, which lets the loop advance.
void PaymentManager::CheckPendingProducts() {
    while (IsPaymentSystemAvailable() && !pendingProducts.empty() && !handlingInProgress) {
        handlingInProgress = true;
        GrantHead();
    }
}

void PaymentManager::GrantHead() {
    // A copy, not a reference: FinishGrant pops the head while this entry is still in use.
    PendingProduct entry = pendingProducts.front();
    services::StoreProduct* product = Find(entry.id);
    try {
        // A queued id the store cannot find takes the same path as a failed grant: unmarked,
        // removed from the queue and not confirmed.
        if (!product) throw std::runtime_error("the store does not know the product");
        if (IsGranted(entry.transactionId)) {
            // Granted before the game last ended, never confirmed: only the confirmation is owed.
            TransactionData::Forget(entry.id);
            FinishGrant(entry, product, true);
            return;
        }
        if (product->definition().type == services::ProductType::Subscription)
            GrantSubscription(entry, *product);
        else
            GrantProduct(entry, *product);
    } catch (const std::exception& e) {
        Logger::LogError(engine::Format("Failed to ProcessPurchase {0} {1}", entry.id, e.what()), LoggerGroups::BILLING);
        // Left unconfirmed: the store delivers it again at the next start and nothing was granted twice.
        SetGranted(entry.transactionId, false);
        FinishGrant(entry, nullptr, false);
    }
}

// Hands the open context over only if it belongs to this product, and closes it in the same step.
// A delivery left over from an earlier session therefore cannot use up the purchase the player is
// making now.
std::optional<ProcessingPurchase> PaymentManager::TakeContextFor(const std::string& productId) {
    if (!processingPurchaseContext || processingPurchaseContext->ProductId != productId) return std::nullopt;
    std::optional<ProcessingPurchase> context = std::move(processingPurchaseContext);
    // Moving from an optional leaves it engaged, so without the reset the purchase would still
    // count as open and Purchase would refuse every new one.
    processingPurchaseContext.reset();
    return context;
}

// Tries the sources of a grant in turn. A consumable without a context is first paid from the
// saved record; otherwise the listeners get it, then the record if the purchase was started here,
// then the unhandled-purchase event. If a consumable finds no taker, its mark is withdrawn and it
// stays unconfirmed. A non-consumable counts as granted in any case.
void PaymentManager::GrantProduct(const PendingProduct& entry, services::StoreProduct& product) {
    ProductCategory category = ToProductCategory(product.definition().type);
    // Written with the grant's own save, so a grant on the disk always knows its transaction.
    SetGranted(entry.transactionId, true);
    std::optional<ProcessingPurchase> context = TakeContextFor(entry.id);
    const bool startedHere = context.has_value();
    bool restoredFromRecord = false;
    if (category == ProductCategory::Consumable && !context && breakingConsumableTransactionHandler) {
        context = breakingConsumableTransactionHandler->RestoreTransaction(entry.id);
        restoredFromRecord = context.has_value();
    }
    // A non-consumable delivered without a context, as after a restore, is not a new sale, so it
    // is neither reported nor counted. Consumables always are.
    if (category == ProductCategory::Consumable || context) {
        SendPurchaseEvent(product, context);
        AddPurchaseStatistics(entry.id);
    }
    // The purchase this game started whose buy button went away meanwhile (its screen closed by a
    // reload) is paid from the record that button saved, as the player bought it, not as the shop's
    // pack of the product.
    std::function<bool()> fromRecord;
    // Capturing entry by reference holds because FirePurchaseEvents calls the function before it
    // returns and does not store it.
    if (startedHere && category == ProductCategory::Consumable && breakingConsumableTransactionHandler)
        fromRecord = [this, &entry] { return breakingConsumableTransactionHandler->RestoreTransaction(entry.id).has_value(); };
    PurchaseArgs args = FirePurchaseEvents(entry.id, category, restoredFromRecord, fromRecord);
    // For a consumable one of the first two must be true. Example: the buy button is gone, so
    // listeners leave Processed false; the record then pays, Processed becomes true and the
    // purchase is confirmed.
    bool granted = restoredFromRecord || args.Processed || category != ProductCategory::Consumable;
    if (granted) {
        // Gone with the grant's own save: a later delivery of the product nobody started is not paid
        // from it again.
        TransactionData::Forget(entry.id);
    } else {
        Logger::LogError("FAILURE: ProcessPurchase " + entry.id +
                             ": nothing could grant the purchase; it stays unconfirmed and is delivered again",
                         LoggerGroups::BILLING);
        SetGranted(entry.transactionId, false);
    }
    FinishGrant(entry, &product, granted);
}

// A simpler path than GrantProduct: the events announce the subscription, but their Processed
// result is not consulted, so it is confirmed even if no listener reacted. The event goes to
// analytics only for a purchase started here, and the purchase statistics are left alone.
void PaymentManager::GrantSubscription(const PendingProduct& entry, services::StoreProduct& product) {
    SetGranted(entry.transactionId, true);
    if (std::optional<ProcessingPurchase> context = TakeContextFor(entry.id)) SendSubscriptionEvent(product, *context);
    FirePurchaseEvents(entry.id, ProductCategory::Subscription, false);
    TransactionData::Forget(entry.id);
    FinishGrant(entry, &product, true);
}

// Closes one queue entry for every outcome: release the loop, remove the entry, save, and only
// then confirm. Callers must have set or withdrawn the granted mark before, since the save here is
// what writes it.
void PaymentManager::FinishGrant(const PendingProduct& entry, services::StoreProduct* product, bool confirm) {
    handlingInProgress = false;
    // The head is compared first, because the catch in GrantHead can bring the same entry here a
    // second time; by then the head may be the next purchase, which must stay.
    if (!pendingProducts.empty() && pendingProducts.front().transactionId == entry.transactionId &&
        pendingProducts.front().id == entry.id)
        pendingProducts.pop_front();
    // The grant and the granted transactions reach the disk before the store hears of it; an ungranted
    // purchase's mark is taken back on the disk too, or the next start would take it for granted.
    bool saved = true;
    try {
        PersistenceManager::Save();
    } catch (const PersistenceException& e) {
        saved = false;
        Logger::LogError(engine::Format("Failed to ProcessPurchase {0} {1}", entry.id, e.what()), LoggerGroups::BILLING);
    }
    // Unsaved, the grant would be lost with the process: the store must keep the purchase open.
    if (confirm && product && saved && storeController) storeController->ConfirmPendingPurchase(product);
    if (PlayFabManager* playFab = playFabManager.Get()) playFab->TrySendChanges();
    HideWaitView();
}

// Offers the purchase to three takers in order and stops at the first that processes it: the
// listeners, the saved record, then the unhandled-purchase event. Listeners report back by setting
// Processed on the shared args.
PurchaseArgs PaymentManager::FirePurchaseEvents(const std::string& productId, ProductCategory category, bool skipUnhandled,
                                               const std::function<bool()>& grantFromRecord) {
    // A purchase granted from its saved record comes already processed, so a buy button still
    // listening for its product does not grant it a second time.
    PurchaseArgs args{productId, category, skipUnhandled};
    purchaseSucceeded.Invoke(*this, args);
    // The order of the conditions matters: the record is paid out as a side effect of the call, so
    // it must not run once a listener has already granted the purchase.
    if (!args.Processed && grantFromRecord && grantFromRecord()) args.Processed = true;
    if (!args.Processed && !skipUnhandled) OnUnhandledPurchase(args);
    return args;
}

// The last chance for a grant: a handler that sets Processed here still gets the purchase
// confirmed.
void PaymentManager::OnUnhandledPurchase(PurchaseArgs& e) {
    unhandledPurchase.Invoke(*this, e);
}

// Counts the purchase and keeps the one with the highest tier. A tie keeps the earlier record:
// with a maximum of 20, another 20 changes nothing and 50 replaces it. Without an earlier maximum,
// any tier above 0 is stored.
void PaymentManager::AddPurchaseStatistics(const std::string& productId) {
    Player* player = Player::Instance();
    if (!player || !player->HasData()) return;
    player->Statistic().AddPurchase();
    std::int32_t tier = GetTierNumber(productId);
    const auto& max = player->Purchases().MaxPurchase();
    if (tier > (max ? max->TierNumber : 0)) player->Purchases().SetMaxPurchase(MaxPurchaseData{productId, tier});
}

void PaymentManager::HideWaitView() {
    // A purchase still open keeps the player's taps away from the game.
    if (processingPurchaseContext) return;
    if (LoadingScreen* loading = LoadingScreen::Instance()) loading->HideWaitView();
}

// ----- analytics -----

AnalyticParameters PaymentManager::GetRichEventParameters(const services::StoreProduct& product,
                                                           const std::optional<ProcessingPurchase>& context,
                                                           double revenue, const std::string& currency) const {
    // Describes the player as of this call. GrantProduct sends the event before it updates the
    // statistics, so purchase_count does not yet include this purchase. Coins are likewise read
    // before listeners grant anything, though a reward paid by RestoreTransaction is already in
    // them.
    AnalyticParameters p;
    p.emplace_back("transaction_context", context ? SourceName(context->purchaseSource) : std::string("Unknown"));
    p.emplace_back("product_id", product.definition().id);
    p.emplace_back("product_type", context ? context->Content : std::string("Unknown"));
    p.emplace_back("revenue", revenue);
    p.emplace_back("localized_price", product.metadata().localizedPrice);
    p.emplace_back("currency_code", currency);
    p.emplace_back("transaction_id", product.transactionID());
    Player* player = Player::Instance();
    // Without player data these fields are left out altogether, rather than sent as zeros that
    // would look like a real player's values.
    if (player && player->HasData()) {
        p.emplace_back("coins", player->Coins());
        p.emplace_back("bingo_chips", player->Bingo());
        p.emplace_back("power_ups", std::int64_t{player->PowerupsCount()});
        p.emplace_back("level", std::int64_t{player->Experience().Level()});
        p.emplace_back("level_vip", std::int64_t{player->Experience().LevelVIP()});
        PlayerStatistic& statistic = player->Statistic();
        p.emplace_back("launch_day", statistic.LaunchDay().value_or(""));
        p.emplace_back("purchase_count", std::int64_t{statistic.PurchaseCount()});
        p.emplace_back("prev_date_time_utc", statistic.LastPurchaseTime().value_or(""));
        // The game being played now wins; the last one from the statistics is the fallback when no
        // game is open.
        std::string game = statistic.LastGame().value_or("");
        if (ScenesManager* scenes = ScenesManager::Instance())
            if (auto current = scenes->GetCurrentGame()) game = current->Name;
        p.emplace_back("game", game);
        p.emplace_back("tag_config_description", player->PersonalData().TagConfigDescription().value_or(""));
        p.emplace_back("tag_config_url", player->PersonalData().TagConfigUrl().value_or(""));
    }
    if (context && context->OfferName && !context->OfferName->empty()) p.emplace_back("offer", *context->OfferName);
    if (context && context->OfferState && !context->OfferState->empty()) p.emplace_back("offer_state", *context->OfferState);
    return p;
}

void PaymentManager::SendPurchaseEvent(const services::StoreProduct& product, const std::optional<ProcessingPurchase>& context) {
    // Exceptions stop here because this runs in the middle of a grant. One that escaped would
    // reach the catch in GrantHead, which withdraws the granted mark and leaves the purchase
    // unconfirmed.
    try {
        double revenue = product.metadata().localizedPrice;
        const std::string& currency = product.metadata().isoCurrencyCode;
        Analytic::Purchase(revenue, product.definition().id, context ? context->Content : "Unknown",
                           product.transactionID(), currency);
        Analytic::SendEvent("purchase_rich", GetRichEventParameters(product, context, revenue, currency));
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Failed to Send Purchase Event ") + e.what(), LoggerGroups::BILLING);
    }
}

void PaymentManager::SendSubscriptionEvent(const services::StoreProduct& product, const ProcessingPurchase& context) {
    // Caught for the same reason as in SendPurchaseEvent: GrantSubscription has already marked the
    // transaction when it calls this.
    try {
        double revenue = product.metadata().localizedPrice;
        const std::string& currency = product.metadata().isoCurrencyCode;
        Analytic::Subscription(revenue, product.definition().id, context.Content, currency, &product);
        Analytic::SendEvent("subscription_rich", GetRichEventParameters(product, context, revenue, currency));
    } catch (const std::exception& e) {
        Logger::LogError(engine::Format("Failed to send Subscription event {0} {1}", e.what(), ""), LoggerGroups::BILLING);
    }
}

// ----- failures -----

void PaymentManager::OnPurchaseFailed(services::StoreProduct* product, const services::PurchaseFailureDescription& failure) {
    if (!isInitialized) return;
    // The store may report a failure without a product; the id then comes from the failure
    // description, so listeners and the context can still be matched.
    std::string id = product ? product->definition().id : failure.productId;
    try {
        // A cancellation is the player's choice and gets its own event; other reasons are sent as
        // errors together with the network state, which helps to tell connection trouble from
        // store trouble.
        if (failure.reason != services::PurchaseFailureReason::UserCancelled) {
            AnalyticParameters parameters{{"id", id}, {"error", services::ToString(failure.reason)}, {"internet", ReachabilityText()}};
            if (!failure.message.empty()) parameters.emplace_back("message", failure.message);
            Analytic::SendEvent("purchase_error", parameters);
        } else {
            // The cancel event needs the content of the open purchase. Without one, this throw
            // merely skips the event: it is logged below and the failure is still processed.
            if (!processingPurchaseContext) throw std::runtime_error("no purchase was open");
            Analytic::PurchaseCancelled(id, processingPurchaseContext->Content, 1,
                                        product ? product->metadata().isoCurrencyCode : "",
                                        product ? static_cast<float>(product->metadata().localizedPrice) : 0.0f);
        }
    } catch (const std::exception& e) {
        Logger::LogError(engine::Format("Failed to PurchaseFailed event {0} {1}", e.what(), ""), LoggerGroups::BILLING);
    }
    // Comes after the events, since it closes the context that the cancel event reads.
    ProcessFailedPurchase(id);
}

// Cleans up after a purchase that will not arrive: drops its record, tells listeners, closes its
// context and frees the screen. A failure of some other product leaves the open purchase in place,
// and with it the wait view.
void PaymentManager::ProcessFailedPurchase(const std::string& productId) {
    ForgetTransactionRecord(productId);
    try {
        // Listeners run while the context is still open, so a purchase of the same product started
        // from inside one is refused as a second purchase.
        purchaseError.Invoke(*this, PurchaseErrorArgs{productId});
        // The popup appears only if the failure belonged to the purchase the player is waiting
        // for.
        if (TakeContextFor(productId))
            if (PopupsManager* popups = popupsManager.Get()) popups->ShowStorePurchaseErrorPopup();
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Error on OnPurchaseFailed ") + e.what(), LoggerGroups::UNGROUPED);
    }
    HideWaitView();
}

// Saves at once, because a record removed only in memory would be back after a restart and could
// pay for a later delivery. A failed save is logged and does not interrupt the caller.
void PaymentManager::ForgetTransactionRecord(const std::string& productId) {
    TransactionData::Forget(productId);
    try {
        PersistenceManager::Save();
    } catch (const PersistenceException& e) {
        Logger::LogError("Failed to forget the purchase record of " + productId + ": " + e.what(), LoggerGroups::BILLING);
    }
}

engine::Routine PaymentManager::WaitInterruptedTransaction(std::string productId) {
    co_await engine::WaitForSeconds{InterruptedTransactionTimeOut};
    waitInterruptedTransactionRoutine = {};
    ProcessFailedPurchase(productId);
}

void PaymentManager::OnPurchaseDeferred(services::StoreProduct& product) {
    // The payment is made outside the game; the purchase arrives once it is paid, granted from the
    // record its buy button saved. Nothing stays blocked meanwhile.
    TakeContextFor(product.definition().id);
    HideWaitView();
    if (PopupsManager* popups = popupsManager.Get())
        popups->ShowNotificationMessage("Your payment is pending.\nYour purchase arrives once it is paid.");
}

void PaymentManager::OnPurchaseConfirmed(const std::string&, const std::string& transactionId) {
    // The mark exists to recognise a redelivery of an unconfirmed purchase. Once the store has
    // confirmed, it is no longer needed and would only take up room in the limited list.
    SetGranted(transactionId, false);
    try {
        PersistenceManager::Save();
    } catch (const PersistenceException& e) {
        Logger::LogError(std::string("Failed to forget a confirmed purchase: ") + e.what(), LoggerGroups::BILLING);
    }
}

// ----- granted transactions -----

std::vector<std::string> PaymentManager::GrantedTransactions() const {
    // Read from persistence on each call, so there is no second copy in memory to keep in step.
    // Missing or unreadable text counts as an empty list, meaning that no transaction is
    // recognised as granted.
    std::string text = PersistenceManager::GetString(GRANTED_TRANSACTIONS_KEY, "");
    if (text.empty()) return {};
    try {
        return JSONDataSerializer::FromJson<std::vector<std::string>>(text);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Unreadable granted purchases: ") + e.what(), LoggerGroups::BILLING);
        return {};
    }
}

// An empty transaction id never matches. SetGranted refuses to store one too, since purchases
// without an id would otherwise be taken for one another.
bool PaymentManager::IsGranted(const std::string& transactionId) const {
    if (transactionId.empty()) return false;
    auto granted = GrantedTransactions();
    return std::find(granted.begin(), granted.end(), transactionId) != granted.end();
}

// Adds or removes a mark in the persisted list without saving. The change reaches the disk with
// the caller's next Save, which is how a mark and its reward are written together.
void PaymentManager::SetGranted(const std::string& transactionId, bool granted) {
    if (transactionId.empty()) return;
    std::vector<std::string> list = GrantedTransactions();
    auto it = std::find(list.begin(), list.end(), transactionId);
    // Already in the wanted state, so nothing is written. This also keeps an id from being listed
    // twice and guarantees that the erase below has a valid position.
    if (granted == (it != list.end())) return;
    if (granted) {
        list.push_back(transactionId);
        // New ids go to the back, so the front is the oldest. At the limit, adding one drops that
        // oldest mark, and its transaction would no longer be recognised if delivered again.
        if (list.size() > MAX_GRANTED_TRANSACTIONS) list.erase(list.begin());
    } else {
        list.erase(it);
    }
    if (list.empty())
        PersistenceManager::DeleteKey(GRANTED_TRANSACTIONS_KEY);
    else
        PersistenceManager::SetString(GRANTED_TRANSACTIONS_KEY, JSONDataSerializer::ToJson(list));
}

}  // namespace Purchases
