/*
 * Checks the store service from the game's side: what a listener hears, in which order, and what
 * the store still remembers after the game's process has died. Each test gets a fresh temporary
 * data folder, a world on a manual clock and a recording listener. Start registers the products,
 * Buy sends a purchase, and Pump lets the answers through before the test compares the recorded
 * strings. StoreService keeps static state that outlives a world, so it is reset around each test,
 * while Kill leaves it unreset to show what is delivered again after a restart.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"
#include "services/store/Store.h"

namespace {

using namespace services;

const std::string kCoins = "com.tarnvell.gloamfestbingo.coins_199";
const std::string kFrame = "com.tarnvell.gloamfestbingo.frame_royal";
const std::string kVip = "com.tarnvell.gloamfestbingo.vip_week";

// Sets only the outcome; the script's other fields, such as hold, keep their defaults.
StorePurchaseScript Outcome(StorePurchaseScript::Outcome outcome) {
    StorePurchaseScript script;
    script.outcome = outcome;
    return script;
}

// What the game would hear from the store, in order.
class Listener : public IStoreListener {
public:
    // One line per callback, a verb followed by the product id or reason. The tests compare these
    // texts exactly, so changing a callback's wording means changing the expectations too.
    std::vector<std::string> calls;
    StoreController* controller = nullptr;
    StoreExtensions* extensions = nullptr;
    // Pending leaves a purchase open until ConfirmPendingPurchase is called. Tests that want it
    // finished on delivery set Complete, and a Kill brings the default back with the new listener.
    PurchaseProcessingResult answer = PurchaseProcessingResult::Pending;
    // Holds transaction ids, not receipt texts. Take does not empty it, so back() still gives the
    // latest order after the calls were taken.
    std::vector<std::string> receipts;

    // Purchasing was handed a raw pointer to this object, so it has to let go before the memory
    // does.
    ~Listener() override { Purchasing::Detach(this); }
    void OnInitialized(StoreController* c, StoreExtensions* e) override {
        controller = c;
        extensions = e;
        calls.push_back("initialized");
    }
    void OnInitializeFailed(InitializationFailureReason reason, const std::optional<std::string>&) override {
        calls.push_back("initialize failed " + ToString(reason));
    }
    PurchaseProcessingResult ProcessPurchase(StoreProduct& product) override {
        calls.push_back("process " + product.definition().id);
        receipts.push_back(product.transactionID());
        return answer;
    }
    // The product pointer is ignored because the failure carries the id itself.
    void OnPurchaseFailed(StoreProduct*, const PurchaseFailureDescription& failure) override {
        calls.push_back("failed " + failure.productId + " " + ToString(failure.reason));
    }
    void OnPurchaseDeferred(StoreProduct& product) override { calls.push_back("deferred " + product.definition().id); }
    void OnPurchaseConfirmed(const std::string& id, const std::string&) override { calls.push_back("confirmed " + id); }
    // Empties the record while returning it, so each check sees only what happened since the last
    // one.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        StoreService::Reset();
        // With no purchase delay, the few short frames of Pump are enough for an answer to arrive.
        StoreService::SetPurchaseSeconds(0);
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/bingo-store-XXXXXX";
        folder = mkdtemp(pattern);
        StartWorld();
    }
    void TearDown() override {
        // The listener detaches first, and the world goes before the folder it uses as its data
        // path.
        listener.reset();
        StoreService::Reset();
        world.reset();
        std::filesystem::remove_all(folder);
    }

    // Also used by Kill, which keeps the folder: the new world starts on the data the old one
    // left. The new listener has no controller until Start succeeds.
    void StartWorld() {
        engine::WorldOptions options;
        options.clock = std::make_unique<engine::ManualClock>();
        world = std::make_unique<engine::World>(std::move(options));
        world->SetDataPath(folder.string());
        world->Device().screenWidth = 1280;
        world->Device().screenHeight = 720;
        listener = std::make_unique<Listener>();
    }
    // The game's process ends at once: nothing on its way reaches anyone.
    void Kill() {
        listener.reset();
        StoreService::AbandonInFlight();
        world.reset();
        StartWorld();
    }
    void Pump() {
        // Settling and stepping alternate so that work begun in one frame can still finish in a
        // later round. Four rounds move the game by only 0.064 s.
        for (int i = 0; i < 4; ++i) {
            StoreService::Settle();
            world->Step(0.016);
        }
    }
    void Start() {
        ConfigurationBuilder builder = ConfigurationBuilder::Instance();
        builder.AddProduct(kCoins, ProductType::Consumable);
        builder.AddProduct(kFrame, ProductType::NonConsumable);
        builder.AddProduct(kVip, ProductType::Subscription);
        // This id is registered like the others but is expected to come back as not available to
        // purchase.
        builder.AddProduct("com.tarnvell.gloamfestbingo.unknown", ProductType::Consumable);
        Purchasing::Initialize(listener.get(), builder);
        Pump();
    }
    // Needs a successful Start before it, as the controller is null until then.
    void Buy(const std::string& id) {
        listener->controller->InitiatePurchase(id);
        Pump();
    }
    StoreProduct* Product(const std::string& id) { return listener->controller->WithID(id); }

    std::filesystem::path folder;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<Listener> listener;
};

TEST_F(StoreTest, StartsWithTheCatalogueAndItsLocalisedPrices) {
    Start();
    ASSERT_EQ(listener->Take(), std::vector<std::string>{"initialized"});
    ASSERT_EQ(listener->controller->products().size(), 4u);
    StoreProduct* coins = Product(kCoins);
    EXPECT_TRUE(coins->availableToPurchase());
    EXPECT_EQ(coins->metadata().localizedPriceString, "$1.99");
    EXPECT_EQ(coins->metadata().isoCurrencyCode, "USD");
    EXPECT_DOUBLE_EQ(coins->metadata().localizedPrice, 1.99);
    EXPECT_EQ(coins->metadata().localizedTitle, "10,000 Coins");
    EXPECT_FALSE(coins->hasReceipt());
    EXPECT_FALSE(Product("com.tarnvell.gloamfestbingo.unknown")->availableToPurchase());

    // A storefront takes a currency and a rate: 1.99 * 0.9 = 1.791, shown as CHF 1.79. The second
    // Start fetches the prices again.
    StoreService::SetStorefront("CHF", 0.9);
    Start();
    EXPECT_EQ(Product(kCoins)->metadata().localizedPriceString, "CHF 1.79");
}

TEST_F(StoreTest, AStartFailsOfflineOrAsScripted) {
    engine::Application::State().internetReachability = engine::NetworkReachability::NotReachable;
    Start();
    EXPECT_EQ(listener->Take(), std::vector<std::string>{"initialize failed PurchasingUnavailable"});
    // The network must be back, or the scripted reason below could not be told apart from the
    // offline one.
    engine::Application::State().internetReachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    StoreService::ScriptNextInitialize({true, InitializationFailureReason::NoProductsAvailable, false});
    Start();
    EXPECT_EQ(listener->Take(), std::vector<std::string>{"initialize failed NoProductsAvailable"});
    EXPECT_EQ(StoreService::Controller(), nullptr);
}

TEST_F(StoreTest, AnUnconfirmedPurchaseIsDeliveredAgainAtEveryStartUntilConfirmed) {
    Start();
    listener->Take();
    Buy(kCoins);
    EXPECT_EQ(listener->Take(), std::vector<std::string>{"process " + kCoins});
    std::string order = listener->receipts.back();
    // Searching backwards from position 0 can match only there, so this tests for a prefix.
    EXPECT_EQ(order.rfind("GPA.", 0), 0u);
    EXPECT_TRUE(Product(kCoins)->hasReceipt());
    EXPECT_NE(Product(kCoins)->receipt().find(order), std::string::npos);
    // Owned until confirmed: the same product cannot be bought again.
    Buy(kCoins);
    EXPECT_EQ(listener->Take(), std::vector<std::string>{"failed " + kCoins + " DuplicateTransaction"});

    Kill();
    Start();
    EXPECT_EQ(listener->Take(), (std::vector<std::string>{"initialized", "process " + kCoins}));
    // The same transaction id shows that this is the old purchase delivered again, not a new one.
    EXPECT_EQ(listener->receipts.back(), order);
    listener->controller->ConfirmPendingPurchase(Product(kCoins));
    Pump();
    EXPECT_EQ(listener->Take(), std::vector<std::string>{"confirmed " + kCoins});
    EXPECT_FALSE(Product(kCoins)->hasReceipt());
    // Confirming a consumable keeps its record in the account and marks it consumed, which is what
    // lets it be bought again below.
    ASSERT_EQ(StoreService::Account().size(), 1u);
    EXPECT_TRUE(StoreService::Account()[0].consumed);

    Kill();
    Start();
    EXPECT_EQ(listener->Take(), std::vector<std::string>{"initialized"});
    Buy(kCoins);
    EXPECT_EQ(listener->Take(), std::vector<std::string>{"process " + kCoins});
}

TEST_F(StoreTest, AConfirmationLostWithTheProcessLeavesThePurchaseOpen) {
    Start();
    Buy(kCoins);
    // The confirmation is held back, so Kill drops it on its way and the next start delivers the
    // purchase again.
    StoreService::HoldNextConfirmation();
    listener->controller->ConfirmPendingPurchase(Product(kCoins));
    Pump();
    Kill();
    Start();
    EXPECT_EQ(listener->Take(), (std::vector<std::string>{"initialized", "process " + kCoins}));
}

TEST_F(StoreTest, PurchasesFailWithTheirReasons) {
    Start();
    listener->Take();

    StoreService::ScriptNextPurchase(Outcome(StorePurchaseScript::Outcome::Cancel));
    Buy(kCoins);
    StorePurchaseScript declined;
    // No reason is set here; the script's default one is reported as PaymentDeclined.
    declined.outcome = StorePurchaseScript::Outcome::Fail;
    StoreService::ScriptNextPurchase(declined);
    Buy(kCoins);
    StorePurchaseScript held;
    held.hold = true;
    StoreService::ScriptNextPurchase(held);
    // Not through Buy, as the held purchase gives no answer yet. That is why four purchases yield
    // only three lines below.
    listener->controller->InitiatePurchase(kCoins);
    Buy(kFrame);  // the first sheet is still open
    EXPECT_EQ(listener->Take(), (std::vector<std::string>{"failed " + kCoins + " UserCancelled",
                                                          "failed " + kCoins + " PaymentDeclined",
                                                          "failed " + kFrame + " ExistingPurchasePending"}));
    StoreService::ReleaseHeld();
    Pump();
    EXPECT_EQ(listener->Take(), std::vector<std::string>{"process " + kCoins});
    listener->controller->InitiatePurchase(nullptr);
    Pump();
    // The failure has an empty product id, hence the two spaces in a row.
    EXPECT_EQ(listener->Take(), std::vector<std::string>{"failed  ProductUnavailable"});
}

TEST_F(StoreTest, ThePaymentSheetStaysUpWhileThePurchaseIsOpen) {
    Start();
    StorePurchaseScript held;
    held.hold = true;
    StoreService::ScriptNextPurchase(held);
    listener->controller->InitiatePurchase(kCoins);
    Pump();
    engine::GameObject* sheet = nullptr;
    for (auto& root : world->Roots())
        if (root->name() == "StorePaymentSheet" && !root->IsDestroyed()) sheet = root.get();
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->Find("Sheet/Price"), nullptr);
    StoreService::ReleaseHeld();
    Pump();
    // Even a destroyed sheet still listed among the roots would fail here, so the frames in Pump
    // must have removed it.
    for (auto& root : world->Roots()) EXPECT_NE(root->name(), "StorePaymentSheet");
}

TEST_F(StoreTest, ADeferredPaymentIsDeliveredOncePaidAlsoAfterARestart) {
    Start();
    listener->Take();
    StoreService::ScriptNextPurchase(Outcome(StorePurchaseScript::Outcome::Pending));
    Buy(kCoins);
    EXPECT_EQ(listener->Take(), std::vector<std::string>{"deferred " + kCoins});
    EXPECT_EQ(StoreService::CompletePendingPayments(), 1);
    Pump();
    EXPECT_EQ(listener->Take(), std::vector<std::string>{"process " + kCoins});

    // Without this the coins would still be owned, and the next purchase would fail as a
    // duplicate.
    listener->controller->ConfirmPendingPurchase(Product(kCoins));
    Pump();
    StoreService::ScriptNextPurchase(Outcome(StorePurchaseScript::Outcome::Pending));
    Buy(kCoins);
    Kill();
    EXPECT_EQ(StoreService::CompletePendingPayments(), 1);  // paid while the game was closed
    Start();
    auto calls = listener->Take();
    // Only the last call is checked, so other notices may come before the delivery.
    EXPECT_EQ(calls.back(), "process " + kCoins);
}

TEST_F(StoreTest, RestoringDeliversOwnedProductsButNotConsumables) {
    listener->answer = PurchaseProcessingResult::Complete;
    Start();
    Buy(kFrame);
    Buy(kVip);
    Buy(kCoins);
    Pump();
    listener->Take();
    bool restored = false;
    listener->extensions->RestoreTransactions([&](bool ok, const std::string&) { restored = ok; });
    Pump();
    EXPECT_TRUE(restored);
    auto calls = listener->Take();
    // Counting leaves the order of the restored products open.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "process " + kFrame), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "process " + kVip), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "process " + kCoins), 0);
    // A frame bought once stays owned.
    Buy(kFrame);
    EXPECT_EQ(listener->Take(), std::vector<std::string>{"failed " + kFrame + " DuplicateTransaction"});
}

TEST_F(StoreTest, ASubscriptionRenewsUntilCancelled) {
    engine::DateTime now(2024, 7, 3, 12, 0, 0, engine::DateTimeKind::Utc);
    // The lambda reads now by reference, so assigning to now moves the store's time.
    StoreService::SetClock([&] { return now; });
    listener->answer = PurchaseProcessingResult::Complete;
    Start();
    Buy(kVip);
    auto info = listener->extensions->GetSubscriptionInfo(*Product(kVip));
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isSubscribed);
    EXPECT_EQ(info->expireDate, now.AddSeconds(7 * 86400));
    // Now 13 July, past the first expiry on 10 July: one renewal of seven days gives 17 July.
    now = now.AddSeconds(10 * 86400);
    info = listener->extensions->GetSubscriptionInfo(*Product(kVip));
    EXPECT_TRUE(info->isSubscribed);
    EXPECT_EQ(info->expireDate, engine::DateTime(2024, 7, 17, 12, 0, 0, engine::DateTimeKind::Utc));
    // Passing true ends the subscription at once, although the renewed week runs until 17 July.
    StoreService::CancelSubscription(kVip, true);
    info = listener->extensions->GetSubscriptionInfo(*Product(kVip));
    EXPECT_FALSE(info->isSubscribed);
    EXPECT_TRUE(info->isExpired);
    EXPECT_TRUE(info->isCancelled);
    // A product that is not a subscription yields an empty optional.
    EXPECT_FALSE(listener->extensions->GetSubscriptionInfo(*Product(kCoins)).has_value());
}

}  // namespace
