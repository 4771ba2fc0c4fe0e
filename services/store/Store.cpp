/*
 * Runs a store inside the process, with purchases, confirmations and an account kept as a JSON
 * file. Calls start on the main thread, take their settings under the mutex and go through
 * OnWorker to a detached thread, which changes the account and posts the outcome back to the
 * listener through OnMain. The mutex guards scripts, counters and account; listener, controller,
 * catalogue and payment sheet belong to the main thread. Initialization must succeed before a
 * purchase is accepted, and a paid purchase that is not confirmed is offered again at the next
 * initialization.
 */
#include "services/store/Store.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/World.h"
#include "engine/runtime/TextLimits.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/TextResources.h"
#include "engine/ui/Collider.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISprite.h"
#include "services/ScriptedCalls.h"

namespace services {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kDaySeconds = 24 * 60 * 60;

std::string Fixed2(double value) {
    char text[64];
    // Two decimals are always written, so 4.5 gives 4.50; a text longer than the buffer is cut,
    // not written past its end.
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The store's price text in the storefront's currency.
std::string PriceText(double price, const std::string& currency) {
    // A price of 4.99 reads $4.99 for USD and 4,99 with the euro sign behind it for EUR; a
    // currency without its own form puts its code in front, as in JPY 4.99.
    if (currency == "USD") return "$" + Fixed2(price);
    if (currency == "GBP") return "\u00a3" + Fixed2(price);
    if (currency == "EUR") {
        std::string t = Fixed2(price);
        std::replace(t.begin(), t.end(), '.', ',');
        return t + " \u20ac";
    }
    return currency + " " + Fixed2(price);
}

// The store's payment sheet over the game while a purchase is open. It takes no taps: the game's
// wait view is up behind it, and the test card approves by itself.
class PaymentSheet : public engine::Component {
public:
    static PaymentSheet* Present(const std::string& title, const std::string& price) {
        using namespace engine;
        // The whole sheet hangs under this one root, so Close removes it by destroying a single
        // object. The root is kept across scene loads because a purchase can outlast the scene it
        // began in.
        GameObject* root = GameObject::Create("StorePaymentSheet");
        root->SetLayer(Layers::LoadingScreen);
        root->DontDestroyOnLoad();
        root->AddComponent<UIRoot>()->manualHeight = 720;
        auto* panel = root->AddComponent<UIPanel>();
        panel->SetUseSortingOrder(true);
        panel->SetSortingOrder(31000);
        panel->SetDepth(31000);
        auto atlas = UIAtlas::Load("Atlases/UI");
        auto sprite = [&](GameObject* parent, const char* name, const char* spriteName, int w, int h, Color c, int depth,
                          Vector3 at) {
            GameObject* o = GameObject::Create(name, parent);
            o->SetLayer(Layers::LoadingScreen);
            o->SetLocalPosition(at);
            auto* s = o->AddComponent<UISprite>();
            s->SetAtlas(atlas);
            s->SetSpriteName(spriteName);
            // The plain white sprite can be stretched as it is; the others are sliced so their
            // borders keep their shape at sizes such as 760 by 250.
            if (std::string(spriteName) != "white") s->SetType(UISprite::Type::Sliced);
            s->SetDimensions(w, h);
            s->SetColor(c);
            s->SetDepth(depth);
            return s;
        };
        auto label = [&](GameObject* parent, const char* name, const std::string& text, int size, bool bold, Color c,
                         Vector3 at) {
            GameObject* o = GameObject::Create(name, parent);
            o->SetLayer(Layers::LoadingScreen);
            o->SetLocalPosition(at);
            auto* l = o->AddComponent<UILabel>();
            l->SetOverflowMethod(UILabel::Overflow::ResizeFreely);
            l->SetFontSize(size);
            l->SetBold(bold);
            l->SetColor(c);
            l->SetDepth(3);
            l->SetText(text);
            return l;
        };
        // The dimmer is far larger than the 720 unit view height, so wide screens are covered to
        // their edges.
        sprite(root, "Dim", "white", 4000, 2400, Color{0, 0, 0, 0.45f}, 0, {})->gameObject().AddComponent<BoxCollider>();
        GameObject* sheet = &sprite(root, "Sheet", "panel", 760, 250, Color{0.97f, 0.97f, 0.98f, 1}, 1, {0, -230, 0})->gameObject();
        Color ink = ColorFromBytes(32, 33, 36);
        label(sheet, "Store", "Google Play", 22, true, ColorFromBytes(1, 135, 95), {-270, 90, 0});
        label(sheet, "Title", title, 30, true, ink, {0, 40, 0});
        label(sheet, "Price", price, 30, true, ink, {0, -2, 0});
        label(sheet, "Card", "Test card, always approves", 20, false, ColorFromBytes(95, 99, 104), {0, -45, 0});
        auto* status = label(sheet, "Status", "Processing payment...", 22, false, ColorFromBytes(26, 115, 232), {0, -90, 0});
        auto* made = root->AddComponent<PaymentSheet>();
        made->status = status;
        return made;
    }
    void Close() {
        // The check makes a second Close harmless.
        if (!IsDestroyed()) engine::Destroy(&gameObject());
    }
    engine::Ref<engine::UILabel> status;
};

}  // namespace

// Everything of the store, shared by the game's main thread and the store's worker threads.
struct StoreState {
    // Not recursive. Methods ending in Locked expect the caller to hold it; OnWorker, Confirm and
    // DeliverOpenPurchases take it themselves and would deadlock if called with it held.
    std::mutex mutex;
    // Signalled when a worker starts to hold, when holds are released and when a worker ends. Held
    // workers, Settle and AbandonInFlight wait on it for different conditions, so each signal has
    // to wake all of them.
    std::condition_variable changed;

    // ---- scripts and counters (under the mutex) ----
    std::deque<StorePurchaseScript> purchaseScripts;
    std::deque<StoreInitializeScript> initializeScripts;
    // How many coming confirmations are to be held; each confirmation that starts uses up one.
    int holdConfirmations = 0;
    double purchaseSeconds = 1.0;
    std::function<engine::DateTime()> clock;
    // A worker notes this count when it is started and may pass its hold once the count is higher:
    // started at 3, it waits for 4. A release therefore also frees work that has not reached its
    // hold yet, but not work started afterwards.
    std::uint64_t releases = 0;
    // Raised when the game's process is taken to have ended; workers started under an older number
    // drop their work.
    std::uint64_t generation = 0;
    // Workers started and not yet ended, held and sleeping ones included.
    int pending = 0;
    // A multiset, because several workers can be started between two releases and then hold the
    // same ticket.
    std::multiset<std::uint64_t> heldTickets;
    int purchasesStarted = 0;

    // ---- the account (under the mutex) ----
    std::filesystem::path folder;
    // Consumed purchases stay in the list and are told apart by their flag.
    std::vector<StoreService::AccountPurchase> account;
    std::string storefront = "USD";
    double storefrontRate = 1;

    // ---- the game's side (main thread) ----
    IStoreListener* listener = nullptr;
    // Raised when a listener is set or removed, so that a result posted for an earlier one is
    // recognized and dropped, even if the same object registers again.
    std::uint64_t listenerGeneration = 0;
    engine::MainThreadPoster poster;
    StoreController controller;
    StoreExtensions extensions;
    bool initialized = false;
    // The game's ID of the one purchase that may be open; set when it starts and cleared by
    // EndPurchase on the main thread.
    std::optional<std::string> purchaseInFlight;
    engine::Ref<PaymentSheet> sheet;
    std::vector<ProductCatalogItem> catalog;

    static StoreState& Get() {
        static StoreState state;
        return state;
    }

    // The clock function runs with the mutex held, so it must not call back into the store.
    engine::DateTime NowLocked() const { return clock ? clock() : engine::DateTime::UtcNow(); }
    // Ten million ticks make one second; the division drops the fraction.
    std::int64_t UnixNowLocked() const {
        return (NowLocked().Ticks() - engine::DateTime::UnixEpochTicks) / 10000000;
    }

    void Log(const std::string& line) {
        static ScriptedCalls writer;
        writer.Log(folder, StoreService::LOG_FILE, line);
    }

    // ---- the account file ----
    void LoadAccountLocked() {
        // The list in memory is replaced by the file's content. Without a folder or a file the
        // account is simply empty, which is not an error.
        account.clear();
        if (folder.empty()) return;
        std::filesystem::path file = folder / StoreService::ACCOUNT_FILE;
        if (!engine::FileSystem::FileExists(file)) return;
        auto text = engine::FileSystem::ReadAllText(file);
        if (!text || engine::JsonNestsTooDeep(*text)) {
            engine::Debug::LogError("store: the account file cannot be read; the store starts with an empty account");
            return;
        }
        try {
            Json json = Json::parse(*text);
            // A missing member takes the default given here, but one of the wrong kind throws and
            // costs the whole account, not just its entry.
            for (const Json& p : json.value("purchases", Json::array())) {
                StoreService::AccountPurchase a;
                a.orderId = p.value("orderId", "");
                a.productId = p.value("productId", "");
                a.purchaseToken = p.value("purchaseToken", "");
                a.state = p.value("state", "purchased");
                a.acknowledged = p.value("acknowledged", false);
                a.consumed = p.value("consumed", false);
                a.purchaseTime = p.value("purchaseTime", std::int64_t{0});
                a.expiryTime = p.value("expiryTime", std::int64_t{0});
                a.autoRenewing = p.value("autoRenewing", false);
                // Confirm finds a purchase by its order ID, so an entry without one could not be
                // closed and is left out.
                if (!a.orderId.empty()) account.push_back(std::move(a));
            }
        } catch (const std::exception& e) {
            engine::Debug::LogError(std::string("store: the account file is broken: ") + e.what());
            // Entries read before the error go too: the account is either the whole file or empty.
            account.clear();
        }
    }

    // Writes the complete account each time. If writing fails, the change still holds in memory
    // and the error is logged.
    void SaveAccountLocked() {
        if (folder.empty()) return;
        Json purchases = Json::array();
        for (const auto& a : account)
            purchases.push_back({{"orderId", a.orderId},
                                 {"productId", a.productId},
                                 {"purchaseToken", a.purchaseToken},
                                 {"state", a.state},
                                 {"acknowledged", a.acknowledged},
                                 {"consumed", a.consumed},
                                 {"purchaseTime", a.purchaseTime},
                                 {"expiryTime", a.expiryTime},
                                 {"autoRenewing", a.autoRenewing}});
        engine::FileSystem::CreateDirectory(folder);
        if (!engine::FileSystem::WriteAllText(folder / StoreService::ACCOUNT_FILE, Json{{"purchases", purchases}}.dump(2)))
            engine::Debug::LogError("store: the account file could not be written");
    }

    // The pointer leads into the catalogue and ends with it at the next Initialize; null means the
    // ID is not listed.
    const ProductCatalogItem* CatalogItem(const std::string& id) const {
        for (const auto& item : catalog)
            if (item.id == id) return &item;
        return nullptr;
    }

    // A subscription's end, renewals counted while it renews.
    std::int64_t EffectiveExpiryLocked(const StoreService::AccountPurchase& a, std::int32_t periodDays) const {
        std::int64_t expiry = a.expiryTime;
        std::int64_t now = UnixNowLocked();
        // At least one day, so a missing period of 0 cannot lead to a division by zero below.
        std::int64_t period = std::max<std::int64_t>(1, periodDays) * kDaySeconds;
        // Moves the end forward by whole periods until it lies after now. With a 30 day period and
        // an end 45 days ago, 45 / 30 + 1 = 2 periods are added and the end is 15 days ahead; an
        // end exactly now gains one period. The stored purchase is not changed.
        if (a.autoRenewing && expiry <= now) expiry += ((now - expiry) / period + 1) * period;
        return expiry;
    }

    // ---- threads ----
    // Runs work on a store thread after the delay or a hold; work learns whether the game's process
    // ended meanwhile (then the call never reached the store).
    void OnWorker(bool hold, double delaySeconds, std::function<void(bool abandoned)> work) {
        std::uint64_t ticket, gen;
        {
            // Ticket, generation and pending are settled on the caller's thread, before the worker
            // exists. A release or an abandonment right after the call thus applies to this work,
            // and Settle cannot miss it.
            std::lock_guard lock(mutex);
            ticket = releases;
            gen = generation;
            ++pending;
        }
        std::thread([this, hold, delaySeconds, ticket, gen, work = std::move(work)] {
            // The sleep is capped at 60 seconds and takes place without the lock. A release does
            // not cut it short, so AbandonInFlight may have to wait for the rest of it.
            if (delaySeconds > 0)
                std::this_thread::sleep_for(std::chrono::duration<double>(std::min(delaySeconds, 60.0)));
            bool abandoned;
            {
                std::unique_lock lock(mutex);
                if (hold) {
                    heldTickets.insert(ticket);
                    // Wakes Settle, which counts a worker as settled once it holds.
                    changed.notify_all();
                    // Returns at once if the release came during the delay.
                    changed.wait(lock, [&] { return releases > ticket; });
                    // Erasing by iterator removes one entry; erasing by value would also remove
                    // those of other workers with the same ticket.
                    heldTickets.erase(heldTickets.find(ticket));
                }
                // Compared after the hold, so a process end during the delay or the hold is
                // noticed.
                abandoned = gen != generation;
            }
            // An exception leaving a thread would end the program, and the count below would not
            // go down.
            try {
                work(abandoned);
            } catch (const std::exception& e) {
                engine::Debug::LogError(std::string("store: ") + e.what());
            }
            {
                std::lock_guard lock(mutex);
                // Lowered after the work has returned, so once Settle sees it the results are
                // posted, though the main loop may not have run them yet.
                --pending;
            }
            changed.notify_all();
        }).detach();
    }

    // Runs on the main loop of the world that started the package, for the listener that was current.
    void OnMain(std::function<void()> work, bool needsListener = true) {
        // The number is noted when the work is posted and compared when it runs; if the listener
        // changed in between, the work is dropped. This check also lets the posted work use the
        // listener without testing it for null.
        std::uint64_t forListener = listenerGeneration;
        engine::PostToMain(poster, [this, forListener, needsListener, work = std::move(work)] {
            if (needsListener && (forListener != listenerGeneration || !listener)) return;
            work();
        });
    }

    StoreProduct* ProductFor(const std::string& storeId) {
        // Account entries carry the store's ID, which may differ from the game's, so either one
        // matches. The pointer is valid until BuildProducts replaces the list.
        for (auto& p : controller.products_)
            if (p->definition_.storeSpecificId == storeId || p->definition_.id == storeId) return p.get();
        return nullptr;
    }

    static std::string Receipt(const StoreService::AccountPurchase& a) {
        // The purchase state is written as a number here: 4 for a pending payment and 0 for any
        // other.
        Json payload = {{"orderId", a.orderId},
                        {"productId", a.productId},
                        {"purchaseTime", a.purchaseTime},
                        {"purchaseState", a.state == "pending" ? 4 : 0},
                        {"purchaseToken", a.purchaseToken},
                        {"acknowledged", a.acknowledged}};
        return Json{{"Store", Purchasing::STORE_NAME}, {"TransactionID", a.orderId}, {"Payload", payload}}.dump();
    }

    // Main thread: hands a purchase to the listener; Complete closes it at once.
    void Deliver(const StoreService::AccountPurchase& a) {
        StoreProduct* product = ProductFor(a.productId);
        // An unmatched purchase stays unacknowledged on the account, so it is tried again when a
        // later initialization succeeds.
        if (!product || !listener) return;
        // Receipt and order ID are set before the listener is asked, because it receives only the
        // product and Confirm reads the order ID from it. Any answer but Complete leaves the
        // purchase open until ConfirmPendingPurchase.
        product->receipt_ = Receipt(a);
        product->transactionID_ = a.orderId;
        Log("deliver " + a.productId + " " + a.orderId);
        if (listener->ProcessPurchase(*product) == PurchaseProcessingResult::Complete) Confirm(product);
    }

    void DeliverOpenPurchases() {
        // The open purchases are copied under the lock and delivered after it is released: the
        // listener's answer can lead to Confirm, which takes the same mutex.
        std::vector<StoreService::AccountPurchase> open;
        {
            std::lock_guard lock(mutex);
            for (const auto& a : account)
                if (a.state == "purchased" && !a.acknowledged) open.push_back(a);
        }
        for (const auto& a : open) Deliver(a);
    }

    void Confirm(StoreProduct* product) {
        // A product without an order has nothing to close, for example a consumable whose
        // confirmation has already gone through.
        if (!product || product->transactionID_.empty()) return;
        // The worker gets copies of the IDs rather than the product, since another Initialize can
        // rebuild the products before it runs.
        std::string orderId = product->transactionID_;
        std::string id = product->definition_.id;
        bool consumable = product->definition_.type == ProductType::Consumable;
        bool hold;
        {
            std::lock_guard lock(mutex);
            hold = holdConfirmations > 0;
            if (hold) --holdConfirmations;
        }
        Log("confirm " + id + " " + orderId);
        OnWorker(hold, 0, [this, orderId, id, consumable](bool abandoned) {
            // The purchase then stays unacknowledged on the account and is delivered again at the
            // next start.
            if (abandoned) return;
            {
                std::lock_guard lock(mutex);
                for (auto& a : account)
                    if (a.orderId == orderId) {
                        a.acknowledged = true;
                        // A consumed item can be bought again; other products stay owned after the
                        // acknowledgement.
                        if (consumable) a.consumed = true;
                    }
                // Saved before the listener hears of it, so a confirmation it was told about is
                // not lost with the process when the write succeeds.
                SaveAccountLocked();
            }
            OnMain([this, orderId, id, consumable] {
                StoreProduct* p = controller.WithID(id);
                // The product is looked up again and cleared only if it still carries this order;
                // a newer delivery may have put its own receipt there. Products that are not
                // consumable keep receipt and order ID.
                if (p && consumable && p->transactionID_ == orderId) {
                    p->receipt_.clear();
                    p->transactionID_.clear();
                }
                listener->OnPurchaseConfirmed(id, orderId);
            });
        });
    }

    void Fail(StoreProduct* product, const std::string& id, PurchaseFailureReason reason, const std::string& message) {
        // Takes no lock of the store, so callers may hold the mutex. The listener hears of the
        // failure from the main loop, with a null product when the ID was unknown; without a
        // listener it is dropped.
        Log("purchase " + id + " failed: " + ToString(reason) + " " + message);
        OnMain([this, product, id, reason, message] { listener->OnPurchaseFailed(product, {id, reason, message}); });
    }

    void BuildProducts(const std::vector<ProductDefinition>& definitions, const std::string& storefront, double rate) {
        // Frees the old products, so pointers from WithID or ProductFor must not be kept across
        // this call.
        controller.products_.clear();
        for (const ProductDefinition& d : definitions) {
            auto product = std::make_shared<StoreProduct>();
            product->definition_ = d;
            // A product missing from the catalogue is still listed but not marked as available,
            // and InitiatePurchase refuses it.
            if (const ProductCatalogItem* item = CatalogItem(d.id)) {
                // Rounded to cents before the text is made, so text and number agree: 4.99 at a
                // rate of 0.9 is 4.491 and becomes 4.49.
                double price = std::round(item->price * rate * 100.0) / 100.0;
                std::string currency = item->currency == "USD" ? storefront : item->currency;
                product->metadata_ = {PriceText(price, currency), item->title, item->description, currency, price};
                product->availableToPurchase_ = true;
            }
            controller.products_.push_back(std::move(product));
        }
    }

    void EndPurchase() {
        // Lets the next purchase start. The sheet may already be gone, hence the test.
        purchaseInFlight.reset();
        if (PaymentSheet* s = sheet.Get()) s->Close();
        sheet = nullptr;
    }
};

namespace {
StoreState& S() {
    return StoreState::Get();
}

std::string NewOrderId() {
    // The generator is shared between workers without a lock of its own; the caller holds the
    // store's mutex.
    static std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<int> digit(0, 9);
    std::string id = "GPA.";
    for (int group : {4, 4, 4, 5}) {
        // The prefix is 4 characters long, so the first group gets no dash:
        // GPA.1234-5678-9012-34567.
        if (id.size() > 4) id += "-";
        for (int i = 0; i < group; ++i) id += static_cast<char>('0' + digit(random));
    }
    return id;
}

std::string NewToken() {
    static std::mt19937_64 random{std::random_device{}()};
    static const char* letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    // The range matches the 36 letters and digits above, first and last index included; changing
    // that text means changing the range.
    std::uniform_int_distribution<int> pick(0, 35);
    std::string token;
    for (int i = 0; i < 40; ++i) token += letters[pick(random)];
    return token;
}
}  // namespace

std::string ToString(PurchaseFailureReason reason) {
    switch (reason) {
        case PurchaseFailureReason::PurchasingUnavailable: return "PurchasingUnavailable";
        case PurchaseFailureReason::ExistingPurchasePending: return "ExistingPurchasePending";
        case PurchaseFailureReason::ProductUnavailable: return "ProductUnavailable";
        case PurchaseFailureReason::SignatureInvalid: return "SignatureInvalid";
        case PurchaseFailureReason::UserCancelled: return "UserCancelled";
        case PurchaseFailureReason::PaymentDeclined: return "PaymentDeclined";
        case PurchaseFailureReason::DuplicateTransaction: return "DuplicateTransaction";
        case PurchaseFailureReason::Unknown: return "Unknown";
    }
    // A value outside the enumerators is shown as its number.
    return std::to_string(static_cast<int>(reason));
}

std::string ToString(InitializationFailureReason reason) {
    switch (reason) {
        case InitializationFailureReason::PurchasingUnavailable: return "PurchasingUnavailable";
        case InitializationFailureReason::NoProductsAvailable: return "NoProductsAvailable";
        case InitializationFailureReason::AppNotKnown: return "AppNotKnown";
    }
    return std::to_string(static_cast<int>(reason));
}

// ----- catalogue and builder -----

ProductCatalog ProductCatalog::LoadDefaultCatalog() {
    ProductCatalog catalog;
    auto text = engine::TextResources::Load(RESOURCE);
    if (!text || engine::JsonNestsTooDeep(*text)) {
        engine::Debug::LogError("store: no product catalogue at " + std::string(RESOURCE));
        return catalog;
    }
    try {
        Json json = Json::parse(*text);
        for (const Json& p : json.value("products", Json::array())) {
            ProductCatalogItem item;
            item.id = p.value("id", "");
            int type = p.value("type", 0);
            // Tested before the cast, so the enum cannot receive a number without a meaning. The
            // exception rejects the whole catalogue.
            if (type < 0 || type > 2) throw std::out_of_range("productType");
            item.type = static_cast<ProductType>(type);
            item.title = p.value("title", item.id);
            item.description = p.value("description", "");
            // Without a price object the item keeps its default price and currency.
            if (p.contains("googlePrice") && p["googlePrice"].is_object()) {
                item.price = p["googlePrice"].value("value", 0.0);
                item.currency = p["googlePrice"].value("currency", "USD");
            }
            // A tier that is not a whole number is passed over quietly, whereas a wrong kind in
            // the members read with value() throws.
            if (p.contains("applePriceTier") && p["applePriceTier"].is_number_integer())
                item.applePriceTier = p["applePriceTier"].get<std::int32_t>();
            for (const Json& s : p.value("storeIDs", Json::array()))
                item.storeIDs.emplace_back(s.value("id", ""), s.value("store", ""));
            item.subscriptionPeriodDays = p.value("subscriptionPeriodDays", 0);
            if (!item.id.empty()) catalog.allProducts.push_back(std::move(item));
        }
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("store: the product catalogue is broken: ") + e.what());
        // Items read before the error are dropped, so callers see a full catalogue or an empty
        // one, never a part.
        catalog.allProducts.clear();
    }
    return catalog;
}

ConfigurationBuilder ConfigurationBuilder::Instance() {
    return ConfigurationBuilder();
}

ConfigurationBuilder& ConfigurationBuilder::AddProduct(const std::string& id, ProductType type) {
    // Without a list of store IDs, the game's ID serves as the store's too.
    products_.push_back({id, id, type});
    return *this;
}

ConfigurationBuilder& ConfigurationBuilder::AddProduct(const std::string& id, ProductType type,
                                                       const std::vector<std::pair<std::string, std::string>>& ids) {
    // The game's ID is the fallback. Pairs for other stores and empty IDs are ignored, and if
    // several fit, the last one counts.
    std::string storeId = id;
    for (const auto& [storeSpecific, store] : ids)
        if (store == Purchasing::STORE_NAME && !storeSpecific.empty()) storeId = storeSpecific;
    products_.push_back({id, storeId, type});
    return *this;
}

// ----- the package -----

void Purchasing::Initialize(IStoreListener* listener, const ConfigurationBuilder& builder) {
    StoreState& s = S();
    // From here on, results still under way to the previous listener are dropped, and purchases
    // are refused until the new initialization succeeds.
    s.listener = listener;
    ++s.listenerGeneration;
    // Results return to the main loop of the world current at this call.
    s.poster = engine::World::Current().Poster();
    s.initialized = false;
    s.catalog = ProductCatalog::LoadDefaultCatalog().allProducts;
    // Asked here on the main thread; the worker uses this answer even if the connection changes
    // during a hold.
    bool offline = engine::Application::internetReachability() == engine::NetworkReachability::NotReachable;
    StoreInitializeScript script;
    {
        std::lock_guard lock(s.mutex);
        s.folder = engine::Application::persistentDataPath();
        if (!s.initializeScripts.empty()) {
            script = s.initializeScripts.front();
            s.initializeScripts.pop_front();
        }
    }
    s.Log("initialize " + std::to_string(builder.products().size()) + " products");
    // Copied because the builder belongs to the caller and may be gone when the worker runs.
    std::vector<ProductDefinition> definitions = builder.products();
    s.OnWorker(script.hold, 0, [&s, script, offline, definitions](bool abandoned) {
        if (abandoned) return;
        {
            std::lock_guard lock(s.mutex);
            // The account is loaded even when the initialization then fails.
            s.LoadAccountLocked();
        }
        if (script.fail || offline) {
            // Being offline outranks a scripted reason, and only then is a message given.
            InitializationFailureReason reason = offline ? InitializationFailureReason::PurchasingUnavailable : script.reason;
            s.Log("initialize failed: " + ToString(reason));
            s.OnMain([&s, reason, offline] {
                s.listener->OnInitializeFailed(reason, offline ? std::optional<std::string>("The store cannot be reached")
                                                               : std::nullopt);
            });
            return;
        }
        std::string storefront;
        double rate;
        {
            // Read after a possible hold, so a storefront set while the initialization was held
            // still applies to its prices.
            std::lock_guard lock(s.mutex);
            storefront = s.storefront;
            rate = s.storefrontRate;
        }
        s.OnMain([&s, definitions, storefront, rate] {
            // Products and the ready flag come before OnInitialized, so the listener can use the
            // controller inside that call. Open purchases follow once it has returned.
            s.BuildProducts(definitions, storefront, rate);
            s.initialized = true;
            s.Log("initialized");
            s.listener->OnInitialized(&s.controller, &s.extensions);
            // The listener may have detached itself in the call above.
            if (s.listener) s.DeliverOpenPurchases();
        });
    });
}

void Purchasing::Detach(IStoreListener* listener) {
    StoreState& s = S();
    // An earlier listener that detaches late must not remove the one that replaced it.
    if (s.listener != listener) return;
    s.listener = nullptr;
    ++s.listenerGeneration;
}

// ----- the controller -----

StoreProduct* StoreController::WithID(const std::string& id) const {
    for (const auto& p : products_)
        if (p->definition_.id == id) return p.get();
    return nullptr;
}

void StoreController::InitiatePurchase(const std::string& productId) {
    // An unknown ID passes on null, which the other overload reports as a failure.
    InitiatePurchase(WithID(productId));
}

void StoreController::InitiatePurchase(StoreProduct* product) {
    StoreState& s = S();
    std::string id = product ? product->definition().id : std::string();
    s.Log("purchase " + id);
    if (!s.initialized || !s.listener) return s.Fail(product, id, PurchaseFailureReason::PurchasingUnavailable, "The store is not ready");
    if (!product || !product->availableToPurchase())
        return s.Fail(product, id, PurchaseFailureReason::ProductUnavailable, "The product is not sold");
    if (s.purchaseInFlight)
        return s.Fail(product, id, PurchaseFailureReason::ExistingPurchasePending, "Another purchase is open");
    const ProductDefinition& d = product->definition();
    std::int32_t periodDays = 0;
    if (const ProductCatalogItem* item = s.CatalogItem(d.id)) periodDays = item->subscriptionPeriodDays;
    StorePurchaseScript script;
    double delay;
    {
        // The lock is held while the account is searched, and the refusals below return under it.
        std::lock_guard lock(s.mutex);
        for (const auto& a : s.account) {
            // Account entries are compared by the store's ID. Consumed purchases no longer stand
            // in the way of a new one.
            if (a.productId != d.storeSpecificId || a.consumed) continue;
            if (a.state == "pending")
                return s.Fail(product, id, PurchaseFailureReason::ExistingPurchasePending, "A payment for it is still open");
            // A consumable that is paid but not yet confirmed counts as owned, so it must be
            // confirmed before it can be bought again. A subscription counts only until its end,
            // renewals included.
            bool owned = d.type != ProductType::Subscription || s.EffectiveExpiryLocked(a, periodDays) > s.UnixNowLocked();
            if (owned) return s.Fail(product, id, PurchaseFailureReason::DuplicateTransaction, "The item is already owned");
        }
        if (!s.purchaseScripts.empty()) {
            script = s.purchaseScripts.front();
            s.purchaseScripts.pop_front();
        }
        // The script's own delay wins, even when it is 0; otherwise the general one applies.
        delay = script.delaySeconds.value_or(s.purchaseSeconds);
        // Purchases refused above are not counted and do not use up a script.
        ++s.purchasesStarted;
    }
    // Set before the worker starts, so a second tap is refused at once.
    s.purchaseInFlight = id;
    s.sheet = PaymentSheet::Present(product->metadata().localizedTitle, product->metadata().localizedPriceString);
    std::string storeId = d.storeSpecificId;
    bool subscription = d.type == ProductType::Subscription;
    s.OnWorker(script.hold, delay, [&s, script, product, id, storeId, subscription, periodDays](bool abandoned) {
        if (abandoned) return;
        using Outcome = StorePurchaseScript::Outcome;
        if (script.outcome == Outcome::Cancel || script.outcome == Outcome::Fail) {
            PurchaseFailureReason reason = script.outcome == Outcome::Cancel ? PurchaseFailureReason::UserCancelled : script.reason;
            std::string message = script.outcome == Outcome::Cancel ? "The purchase was cancelled" : script.message;
            s.Log("purchase " + id + " failed: " + ToString(reason) + " " + message);
            // Posted before the listener's call, so the purchase is closed by then and the
            // listener may start another. It needs no listener: the sheet has to go even if the
            // game has detached.
            s.OnMain([&s] { s.EndPurchase(); }, false);
            s.OnMain([&s, product, id, reason, message] { s.listener->OnPurchaseFailed(product, {id, reason, message}); });
            return;
        }
        StoreService::AccountPurchase a;
        {
            std::lock_guard lock(s.mutex);
            a.orderId = NewOrderId();
            // The account keeps the store's ID; ProductFor leads back from it to the product.
            a.productId = storeId;
            a.purchaseToken = NewToken();
            a.state = script.outcome == Outcome::Pending ? "pending" : "purchased";
            a.purchaseTime = s.UnixNowLocked();
            if (subscription) {
                // A 30 day period adds 2,592,000 seconds; a missing period counts as one day, the
                // same minimum as in EffectiveExpiryLocked.
                a.expiryTime = a.purchaseTime + std::max(1, periodDays) * kDaySeconds;
                a.autoRenewing = true;
            }
            // On the account before anything is reported: a game killed now is told at its next start.
            s.account.push_back(a);
            s.SaveAccountLocked();
        }
        s.Log("purchase " + id + (a.state == "pending" ? " deferred " : " paid ") + a.orderId);
        s.OnMain([&s] { s.EndPurchase(); }, false);
        // A pending payment is only announced here; CompletePendingPayments delivers it once it is
        // paid.
        if (a.state == "pending")
            s.OnMain([&s, product] { s.listener->OnPurchaseDeferred(*product); });
        else
            s.OnMain([&s, a] { s.Deliver(a); });
    });
}

void StoreController::ConfirmPendingPurchase(StoreProduct* product) {
    S().Confirm(product);
}

// ----- extensions -----

void StoreExtensions::RestoreTransactions(std::function<void(bool, const std::string&)> callback) {
    StoreState& s = S();
    s.Log("restore");
    if (!s.initialized) {
        s.OnMain([callback] {
            if (callback) callback(false, "The store is not ready");
        });
        return;
    }
    s.OnWorker(false, 0, [&s, callback](bool abandoned) {
        if (abandoned) return;
        // Acknowledged purchases are included, unlike in DeliverOpenPurchases, since restoring is
        // about what is owned and not about what is open.
        std::vector<StoreService::AccountPurchase> owned;
        {
            std::lock_guard lock(s.mutex);
            for (const auto& a : s.account)
                if (a.state == "purchased" && !a.consumed) owned.push_back(a);
        }
        s.OnMain([&s, owned, callback] {
            for (const auto& a : owned) {
                StoreProduct* p = s.ProductFor(a.productId);
                // Consumables are not restored; an unconfirmed one is delivered by the next
                // initialization instead.
                if (!p || p->definition().type == ProductType::Consumable) continue;
                s.Deliver(a);
                // A delivery can make the listener detach; the rest is then left undelivered and
                // the callback is not called.
                if (!s.listener) return;
            }
            if (callback) callback(true, "");
        });
    });
}

std::optional<SubscriptionInfo> StoreExtensions::GetSubscriptionInfo(const StoreProduct& product) const {
    StoreState& s = S();
    std::int32_t periodDays = 0;
    if (const ProductCatalogItem* item = s.CatalogItem(product.definition().id)) periodDays = item->subscriptionPeriodDays;
    std::lock_guard lock(s.mutex);
    // Points into the account, so the lock is held until the answer is complete.
    const StoreService::AccountPurchase* latest = nullptr;
    // The latest purchase decides; at equal times the entry further back in the list wins.
    for (const auto& a : s.account)
        if (a.productId == product.definition().storeSpecificId && a.state == "purchased" &&
            (!latest || a.purchaseTime >= latest->purchaseTime))
            latest = &a;
    if (!latest) return std::nullopt;
    std::int64_t expiry = s.EffectiveExpiryLocked(*latest, periodDays);
    auto at = [](std::int64_t unix) { return engine::DateTime::FromUnixSeconds(unix); };
    SubscriptionInfo info;
    info.productId = product.definition().id;
    // The end itself is already outside the subscription: an end equal to now counts as expired.
    info.isExpired = expiry <= s.UnixNowLocked();
    info.isSubscribed = !info.isExpired;
    info.isAutoRenewing = latest->autoRenewing;
    info.isCancelled = !latest->autoRenewing;
    info.purchaseDate = at(latest->purchaseTime);
    info.expireDate = at(expiry);
    return info;
}

// ----- the store's own side -----

void StoreService::ScriptNextPurchase(StorePurchaseScript script) {
    std::lock_guard lock(S().mutex);
    S().purchaseScripts.push_back(std::move(script));
}

void StoreService::ScriptNextInitialize(StoreInitializeScript script) {
    std::lock_guard lock(S().mutex);
    S().initializeScripts.push_back(script);
}

void StoreService::HoldNextConfirmation() {
    std::lock_guard lock(S().mutex);
    ++S().holdConfirmations;
}

void StoreService::SetPurchaseSeconds(double seconds) {
    std::lock_guard lock(S().mutex);
    // Negative times become 0, which means no delay.
    S().purchaseSeconds = std::max(0.0, seconds);
}

void StoreService::SetClock(std::function<engine::DateTime()> clock) {
    std::lock_guard lock(S().mutex);
    S().clock = std::move(clock);
}

int StoreService::CompletePendingPayments() {
    StoreState& s = S();
    std::vector<AccountPurchase> paid;
    {
        std::lock_guard lock(s.mutex);
        // Makes the call work before any initialization, by loading the account from the data
        // folder.
        if (s.folder.empty()) s.folder = engine::Application::persistentDataPath();
        if (s.account.empty()) s.LoadAccountLocked();
        for (auto& a : s.account)
            if (a.state == "pending") {
                a.state = "purchased";
                paid.push_back(a);
            }
        if (!paid.empty()) s.SaveAccountLocked();
    }
    for (const auto& a : paid) {
        s.Log("paid " + a.productId + " " + a.orderId);
        // Before the store is initialized nothing is posted; the purchase is now paid and
        // unacknowledged, so DeliverOpenPurchases finds it later.
        if (s.initialized) s.OnMain([&s, a] { s.Deliver(a); });
    }
    return static_cast<int>(paid.size());
}

void StoreService::CancelSubscription(const std::string& productId, bool expireNow) {
    StoreState& s = S();
    std::lock_guard lock(s.mutex);
    for (auto& a : s.account) {
        // An expiry of 0 marks a purchase that is not a subscription. The ID is compared with the
        // store's ID.
        if (a.productId != productId || a.expiryTime == 0) continue;
        a.autoRenewing = false;
        // One second in the past is enough to count as expired, because renewal was switched off
        // just before and no longer moves the end.
        if (expireNow) a.expiryTime = s.UnixNowLocked() - 1;
    }
    s.SaveAccountLocked();
}

void StoreService::SetStorefront(const std::string& currency, double rate) {
    std::lock_guard lock(S().mutex);
    S().storefront = currency;
    // A rate of 0 or less counts as 1. Products already built keep their prices until the next
    // Initialize.
    S().storefrontRate = rate > 0 ? rate : 1;
}

void StoreService::ReleaseHeld() {
    {
        std::lock_guard lock(S().mutex);
        ++S().releases;
    }
    S().changed.notify_all();
}

void StoreService::Settle() {
    StoreState& s = S();
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] {
        // Counts holding workers that have not been released. With one worker holding ticket 0 and
        // no release, pending and held are both 1 and the wait ends; after a release held is 0,
        // and the wait lasts until that worker has finished.
        auto held = std::count_if(s.heldTickets.begin(), s.heldTickets.end(), [&](std::uint64_t t) { return s.releases <= t; });
        return s.pending == static_cast<int>(held);
    });
}

void StoreService::AbandonInFlight() {
    StoreState& s = S();
    {
        std::lock_guard lock(s.mutex);
        // Both counts rise under one lock, so a worker woken by the release also sees that it was
        // abandoned.
        ++s.generation;
        ++s.releases;
    }
    s.changed.notify_all();
    {
        std::unique_lock lock(s.mutex);
        // The main thread's state is cleared only after the last worker has ended, so none of them
        // can post into the new state.
        s.changed.wait(lock, [&] { return s.pending == 0; });
    }
    s.listener = nullptr;
    // Drops results that were already posted but have not run.
    ++s.listenerGeneration;
    s.initialized = false;
    s.purchaseInFlight.reset();
    s.sheet = nullptr;
    // With no definitions this just empties the product list; currency and rate play no part.
    s.BuildProducts({}, "USD", 1);
}

std::vector<StoreService::AccountPurchase> StoreService::Account() {
    StoreState& s = S();
    std::lock_guard lock(s.mutex);
    // An empty list is read from the file again, so the account can be inspected before the store
    // is initialized. The caller gets a copy.
    if (s.account.empty()) {
        if (s.folder.empty()) s.folder = engine::Application::persistentDataPath();
        s.LoadAccountLocked();
    }
    return s.account;
}

int StoreService::PurchasesStarted() {
    std::lock_guard lock(S().mutex);
    return S().purchasesStarted;
}

StoreController* StoreService::Controller() {
    return S().initialized ? &S().controller : nullptr;
}

void StoreService::Reset() {
    // Comes before the lock because it takes the mutex itself and waits for workers that need it.
    AbandonInFlight();
    StoreState& s = S();
    std::lock_guard lock(s.mutex);
    s.purchaseScripts.clear();
    s.initializeScripts.clear();
    s.holdConfirmations = 0;
    s.purchaseSeconds = 1.0;
    s.clock = nullptr;
    s.purchasesStarted = 0;
    // Clears the copy in memory only; the account file stays and is read again by the next load
    // from its folder.
    s.account.clear();
    s.folder.clear();
    s.storefront = "USD";
    s.storefrontRate = 1;
}

}  // namespace services
