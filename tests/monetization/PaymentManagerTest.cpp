/*
 * Buys products from a scripted store and checks how often the player is paid, what the store sees
 * confirmed and which records stay behind. A script shapes the next purchase, so it is set before
 * Buy; Pump then lets the answer reach the game, be granted and be confirmed. Kill ends the game
 * and starts it again, keeping what was saved and what the store knows, so a purchase that was
 * paid but not confirmed is delivered once more. What to grant then comes from the record the buy
 * button saved or, without one, from the shop's item for the product. Tests that loop over several
 * cases empty the store and restart after each round, so that no round sees the purchases of
 * another.
 */
#include <gtest/gtest.h>

#include "PaymentsFixture.h"
#include "engine/Debug.h"

namespace {

using namespace payments_test;
using services::StorePurchaseScript;
using services::StoreService;

// A script with nothing but its outcome changed. It is not held, so the answer comes without
// ReleaseHeld.
StorePurchaseScript Outcome(StorePurchaseScript::Outcome outcome) {
    StorePurchaseScript script;
    script.outcome = outcome;
    return script;
}

// The same amount as the shop's regular item for kCoins. A test that must tell a grant from the
// record from one made by the shop needs another amount, such as the 12345 used below.
const RewardDictionary kTenThousand = Json{{"Coins", 10000}};

// Walks one purchase through its whole course, with the store held halfway so that the state
// during the purchase can be checked too.
TEST_F(PaymentsTest, ABoughtProductIsGrantedThenConfirmed) {
    StartGame();
    ASSERT_TRUE(payment->IsInitialized());
    EXPECT_EQ(storeTaker->taken, 1);
    std::int64_t coins = player->Coins();
    int initialized = 0;
    // Added after the start, when the store is already up. The count must still be 0 at the end: a
    // purchase does not raise Initialized again.
    auto initializedSubscription = payment->Initialized().Add([&] { ++initialized; });

    StorePurchaseScript held;
    // The store keeps its answer back until ReleaseHeld, which leaves the purchase open for the
    // checks that follow.
    held.hold = true;
    StoreService::ScriptNextPurchase(held);
    Buy(kCoins, kTenThousand);
    EXPECT_TRUE(overlay->IsWaitViewShowing());
    ASSERT_TRUE(payment->ProcessingPurchaseContext().has_value());
    EXPECT_EQ(payment->ProcessingPurchaseContext()->ProductId, kCoins);
    StoreService::ReleaseHeld();
    Pump();

    EXPECT_EQ(player->Coins(), coins + 10000);
    EXPECT_EQ(granted, 1);
    EXPECT_TRUE(Confirmed(kCoins));
    EXPECT_FALSE(overlay->IsWaitViewShowing());
    EXPECT_FALSE(payment->ProcessingPurchaseContext().has_value());
    EXPECT_EQ(PersistenceManager::GetString(Purchases::PaymentManager::GRANTED_TRANSACTIONS_KEY, ""), "");
    EXPECT_EQ(player->Statistic().PurchaseCount(), 1);
    ASSERT_TRUE(player->Purchases().MaxPurchase().has_value());
    // The tier here is the price in cents: 1.99 gives 199. It is not the Apple tier, which is 2
    // for the same product.
    EXPECT_EQ(player->Purchases().MaxPurchase()->TierNumber, 199);

    const AnalyticParameters* rich = LastEvent("purchase_rich");
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(Text(rich, "transaction_context"), "LobbyShop");
    EXPECT_EQ(Text(rich, "product_id"), kCoins);
    EXPECT_EQ(Text(rich, "product_type"), "coins");
    EXPECT_EQ(Text(rich, "currency_code"), "USD");
    EXPECT_EQ(Text(rich, "purchase_count"), "0");  // before this purchase
    EXPECT_EQ(Text(rich, "offer"), "<absent>");
    // rfind with position 0 can match only at the start, so this checks the prefix of the store's
    // transaction id.
    EXPECT_EQ(Text(rich, "transaction_id").rfind("GPA.", 0), 0u);
    EXPECT_EQ(initialized, 0);
}

// The three moments a killed game can end at: each restart leaves exactly one grant.
TEST_F(PaymentsTest, EveryPurchaseSurvivesACrashWithExactlyOneGrant) {
    enum class Moment { BetweenPaymentAndGrant, BetweenGrantAndConfirmation, AfterConfirmation };
    for (Moment when : {Moment::BetweenPaymentAndGrant, Moment::BetweenGrantAndConfirmation, Moment::AfterConfirmation}) {
        SCOPED_TRACE(static_cast<int>(when));
        StartGame();
        std::int64_t coins = player->Coins();
        // Has to be set before the purchase, because one Pump delivers, grants and confirms in a
        // single run.
        if (when == Moment::BetweenGrantAndConfirmation) StoreService::HoldNextConfirmation();
        Buy(kCoins499, Json{{"Coins", 30000}});
        // No Pump in this branch: it would hand the delivery to the game and grant it before the
        // kill.
        if (when == Moment::BetweenPaymentAndGrant) {
            StoreService::Settle();  // paid: the delivery is on its way to the main loop
        } else {
            Pump();
            EXPECT_EQ(player->Coins(), coins + 30000);
        }
        // In the first two moments the store still counts the purchase as open, and that is what
        // makes it deliver again after the restart.
        EXPECT_EQ(Confirmed(kCoins499), when == Moment::AfterConfirmation);

        Kill();
        Pump();
        // The balance is compared with the one before the purchase. If the player was already
        // paid, the second delivery may only be confirmed: a repeated grant would show as coins +
        // 60000.
        EXPECT_EQ(player->Coins(), coins + 30000);
        EXPECT_TRUE(Confirmed(kCoins499));
        if (when == Moment::BetweenPaymentAndGrant) {
            // Granted from the record the buy button saved, with its popup.
            EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/Shop/PurchaseSuccessful"});
            // The source was known only to the process that was killed, so it must have come from
            // the saved record; without a record the event says "Unknown".
            EXPECT_EQ(Text(LastEvent("purchase_rich"), "transaction_context"), "LobbyShop");
        }
        // A further start, with the purchase now confirmed, must find nothing left to pay.
        Kill();
        Pump();
        EXPECT_EQ(player->Coins(), coins + 30000);
        EXPECT_EQ(PersistenceManager::GetString(Purchases::PaymentManager::GRANTED_TRANSACTIONS_KEY, ""), "");
        // The buy button's record went with the grant, whichever start made it.
        EXPECT_FALSE(TransactionData::GetLastTransactionData());

        frames.reset();
        consumables.reset();
        // The rounds buy the same product, so without an empty store Confirmed could answer from
        // the round before.
        StoreService::Reset();
        Restart();
    }
}

// A buy button's record pays its own purchase once: a later delivery of the same product that no
// button started is granted as any unasked-for one (the shop's amount), not from the old record.
TEST_F(PaymentsTest, ABuyButtonsRecordPaysItsPurchaseOnly) {
    enum class Moment { SameStart, AfterAKillBeforeTheConfirmation };
    for (Moment when : {Moment::SameStart, Moment::AfterAKillBeforeTheConfirmation}) {
        SCOPED_TRACE(static_cast<int>(when));
        StartGame();
        std::int64_t coins = player->Coins();
        // Makes the grant happen before the kill and the confirmation after it, so the record must
        // already be gone when the product is delivered a second time.
        if (when == Moment::AfterAKillBeforeTheConfirmation) StoreService::HoldNextConfirmation();
        // 12345 is an amount the shop does not sell, so the balance tells where a grant came from.
        // With the shop's 10000 for the later delivery the sum is 22345; a second use of the old
        // record would make it 24690.
        Buy(kCoins, Json{{"Coins", 12345}}, PurchaseSource::Offer);
        Pump();
        if (when == Moment::AfterAKillBeforeTheConfirmation) {
            Kill();
            Pump();
            EXPECT_TRUE(Confirmed(kCoins));
        }
        EXPECT_EQ(player->Coins(), coins + 12345);
        EXPECT_FALSE(TransactionData::GetLastTransactionData());
        // Takes away the button of the first purchase, so that the next delivery finds nobody
        // waiting for it.
        buyers.clear();
        popups->HideAllPopups(false);
        Pump();

        // Bought outside the game.
        StoreService::ScriptNextPurchase(Outcome(StorePurchaseScript::Outcome::Pending));
        // Asks the payment manager directly, because Buy would save a record. The pending outcome
        // ends the running purchase without a delivery, so the later payment arrives unasked for.
        payment->Purchase(kCoins, PurchaseSource::LobbyShop, "coins", 1, std::nullopt, std::nullopt);
        Pump();
        StoreService::CompletePendingPayments();
        Pump();
        EXPECT_EQ(player->Coins(), coins + 12345 + 10000);
        // The LobbyShop passed to Purchase above is not remembered: with no record and no running
        // purchase there is nothing to take the source from.
        EXPECT_EQ(Text(LastEvent("purchase_rich"), "transaction_context"), "Unknown");
        EXPECT_TRUE(Confirmed(kCoins));

        frames.reset();
        consumables.reset();
        StoreService::Reset();
        Restart();
    }
}

// A purchase that does not go through takes its record with it, on the disk too.
TEST_F(PaymentsTest, APurchaseThatFailsRemovesItsRecord) {
    enum class Way { Cancelled, Declined, BackendOffline, AnotherPurchaseOpen };
    for (Way way : {Way::Cancelled, Way::Declined, Way::BackendOffline, Way::AnotherPurchaseOpen}) {
        SCOPED_TRACE(static_cast<int>(way));
        // Only the BackendOffline round starts without a connection, so there the purchase is
        // refused before the store is asked.
        StartGame(PlayfabMode::Enabled, way != Way::BackendOffline);
        std::int64_t bingos = player->Bingo();
        if (way == Way::Cancelled) StoreService::ScriptNextPurchase(Outcome(StorePurchaseScript::Outcome::Cancel));
        if (way == Way::Declined) StoreService::ScriptNextPurchase(Outcome(StorePurchaseScript::Outcome::Fail));
        // Keeps a first purchase open, so that the one for kBingos is turned away.
        if (way == Way::AnotherPurchaseOpen) {
            StorePurchaseScript held;
            held.hold = true;
            StoreService::ScriptNextPurchase(held);
            Buy(kCoins, kTenThousand);
        }
        // 777 is not the shop's amount, and the balance must not move at all, so a grant from
        // either source would fail the check below.
        Buy(kBingos, Json{{"Bingos", 777}});
        Pump();
        // The open purchase keeps its own record; the refused one is gone.
        auto record = TransactionData::GetLastTransactionData();
        EXPECT_TRUE(!record || record->product.Price != kBingos);
        EXPECT_EQ(player->Bingo(), bingos);

        // After a restart the record can come only from the disk, so this catches one that was
        // removed from memory alone.
        Kill(PlayfabMode::Enabled);
        // Connects the round that began offline as well, so a missing connection cannot be the
        // reason that nothing is granted.
        playFab->SetSessionConnected(true);
        Pump();
        record = TransactionData::GetLastTransactionData();
        EXPECT_TRUE(!record || record->product.Price != kBingos);

        frames.reset();
        consumables.reset();
        StoreService::Reset();
        Restart();
    }
}

TEST_F(PaymentsTest, APendingPaymentIsGrantedWhenItCompletesAlsoAfterARestart) {
    StartGame();
    std::int64_t coins = player->Coins();
    StoreService::ScriptNextPurchase(Outcome(StorePurchaseScript::Outcome::Pending));
    Buy(kCoins, kTenThousand);
    Pump();
    // A pending payment pays nothing yet and also lets go of the game: the wait view closes and no
    // purchase counts as running, so the player can go on.
    EXPECT_EQ(player->Coins(), coins);
    EXPECT_FALSE(overlay->IsWaitViewShowing());
    EXPECT_FALSE(payment->ProcessingPurchaseContext().has_value());
    EXPECT_EQ(StoreService::CompletePendingPayments(), 1);
    Pump();
    EXPECT_EQ(player->Coins(), coins + 10000);
    EXPECT_TRUE(Confirmed(kCoins));

    StoreService::ScriptNextPurchase(Outcome(StorePurchaseScript::Outcome::Pending));
    Buy(kCoins, kTenThousand);
    Pump();
    // The first kill happens while the payment is still pending, the second after it has
    // completed. There is no Pump between them, so the game in the middle handles nothing and the
    // purchase has to be picked up by the last start.
    Kill();
    EXPECT_EQ(StoreService::CompletePendingPayments(), 1);  // paid while the game was closed
    Kill();
    Pump();
    // Both payments together: 10000 granted in the run and 10000 after the restarts.
    EXPECT_EQ(player->Coins(), coins + 20000);
    EXPECT_TRUE(Confirmed(kCoins));
}

TEST_F(PaymentsTest, WithTheBackendOfflineAPurchaseWaitsForTheConnection) {
    StartGame(PlayfabMode::Enabled, true);
    std::int64_t coins = player->Coins();
    StorePurchaseScript held;
    held.hold = true;
    StoreService::ScriptNextPurchase(held);
    Buy(kCoins, kTenThousand);
    // The connection goes after the purchase has started and before the store answers, so the
    // player has paid at a moment when nothing can be granted.
    playFab->SetSessionConnected(false);
    StoreService::ReleaseHeld();
    Pump();
    EXPECT_EQ(player->Coins(), coins);
    // The delivery is kept, not refused. It also stays unconfirmed, so the store would deliver it
    // again if the game ended now.
    EXPECT_EQ(payment->PendingProductsCount(), 1u);
    EXPECT_TRUE(overlay->IsWaitViewShowing());
    EXPECT_FALSE(Confirmed(kCoins));
    playFab->SetSessionConnected(true);
    // The waiting delivery is granted by the connection alone; neither the player nor the store
    // does anything more.
    Pump();
    EXPECT_EQ(player->Coins(), coins + 10000);
    EXPECT_TRUE(Confirmed(kCoins));
    EXPECT_FALSE(overlay->IsWaitViewShowing());

    // Not connected: no purchase starts.
    playFab->SetSessionConnected(false);
    int errors = 0;
    auto errorSubscription = payment->PurchaseError().Add([&](Purchases::IPaymentManager&, const Purchases::PurchaseErrorArgs& e) {
        EXPECT_EQ(e.ProductId, kCoins);
        ++errors;
    });
    Buy(kCoins, kTenThousand);
    // Checked without a Pump: the refusal is raised inside the purchase call itself.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(ErrorText(), "Check your Internet Connection");
}

TEST_F(PaymentsTest, PurchasesThatCannotStartOrFailShowTheStoreError) {
    StartGame();
    std::vector<std::string> errors;
    auto errorSubscription = payment->PurchaseError().Add(
        [&](Purchases::IPaymentManager&, const Purchases::PurchaseErrorArgs& e) { errors.push_back(e.ProductId); });

    // An id the store does not sell. The error comes at once and names that id.
    payment->Purchase("com.tarnvell.gloamfestbingo.unknown", PurchaseSource::LobbyShop, "x", 1, std::nullopt, std::nullopt);
    EXPECT_EQ(errors, std::vector<std::string>{"com.tarnvell.gloamfestbingo.unknown"});
    EXPECT_EQ(ErrorText(), "Error processing your purchase. Please try again.");
    // Closes the error popup, so that the next check of the text does not read this one.
    popups->HideAllPopups(false);
    Pump();

    StorePurchaseScript held;
    held.hold = true;
    StoreService::ScriptNextPurchase(held);
    Buy(kCoins, kTenThousand);
    Buy(kBingos, Json{{"Bingos", 100}});  // the first is still open
    // The refusal names the second product and leaves the first purchase running with its own
    // context, which is why its grant still arrives below.
    EXPECT_EQ(errors.back(), kBingos);
    EXPECT_EQ(payment->ProcessingPurchaseContext()->ProductId, kCoins);
    StoreService::ReleaseHeld();
    Pump();
    EXPECT_EQ(granted, 1);
    popups->HideAllPopups(false);
    Pump();

    StoreService::ScriptNextPurchase(Outcome(StorePurchaseScript::Outcome::Cancel));
    Buy(kBingos, Json{{"Bingos", 100}});
    Pump();
    EXPECT_EQ(errors.back(), kBingos);
    EXPECT_EQ(Events("purchase_error"), 0);  // a cancel is no error for analytics
    // The player sees the same message as for other failures; only the analytics treat a cancel
    // differently.
    EXPECT_EQ(ErrorText(), "Error processing your purchase. Please try again.");
    EXPECT_FALSE(overlay->IsWaitViewShowing());
    popups->HideAllPopups(false);
    Pump();

    StorePurchaseScript declined = Outcome(StorePurchaseScript::Outcome::Fail);
    StoreService::ScriptNextPurchase(declined);
    Buy(kBingos, Json{{"Bingos", 100}});
    Pump();
    const AnalyticParameters* error = LastEvent("purchase_error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(Text(error, "id"), kBingos);
    EXPECT_EQ(Text(error, "error"), "PaymentDeclined");
    EXPECT_EQ(Text(error, "internet"), "ReachableViaLocalAreaNetwork");
    EXPECT_EQ(Text(error, "message"), "The payment was declined");
    // Still the one grant of the coins: neither the refused, the cancelled nor the declined
    // purchase added another.
    EXPECT_EQ(granted, 1);
}

TEST_F(PaymentsTest, ADeliveryForAnotherProductNeverTakesTheOpenPurchasesContext) {
    StartGame();
    // Prepares a delivery that can be let loose later, in the middle of another purchase.
    StoreService::ScriptNextPurchase(Outcome(StorePurchaseScript::Outcome::Pending));
    Buy(kBingos, Json{{"Bingos", 100}});
    Pump();
    StorePurchaseScript held;
    held.hold = true;
    StoreService::ScriptNextPurchase(held);
    std::int64_t coins = player->Coins();
    std::int64_t bingos = player->Bingo();
    // Bought with the source Offer, so the last event shows whether this context survived the
    // other delivery.
    Buy(kCoins, kTenThousand, PurchaseSource::Offer);
    StoreService::CompletePendingPayments();  // the chips arrive while the coins are being bought
    Pump();
    ASSERT_TRUE(payment->ProcessingPurchaseContext().has_value());
    EXPECT_EQ(payment->ProcessingPurchaseContext()->ProductId, kCoins);
    EXPECT_EQ(player->Bingo(), bingos + 100);  // granted by the shop's item for that product
    // The grant of the chips must not close the wait view, since it belongs to the coins purchase
    // that is still open.
    EXPECT_TRUE(overlay->IsWaitViewShowing());
    StoreService::ReleaseHeld();
    Pump();
    EXPECT_EQ(player->Coins(), coins + 10000);
    // If the chips had used up the running context, the coins would be reported without their
    // source.
    EXPECT_EQ(Text(LastEvent("purchase_rich"), "transaction_context"), "Offer");
    EXPECT_FALSE(overlay->IsWaitViewShowing());
}

TEST_F(PaymentsTest, ConsumablesNoScreenWaitedForAreGrantedFromTheShopOrKeptOpen) {
    StartGame();
    std::int64_t bingos = player->Bingo();
    // Bought outside the game: the store delivers it with no purchase running and no record.
    StoreService::ScriptNextPurchase(Outcome(StorePurchaseScript::Outcome::Pending));
    // Goes past the buy button, so neither a record nor a waiting screen exists for this product.
    payment->Purchase(kBingos, PurchaseSource::LobbyShop, "bingos", 1, std::nullopt, std::nullopt);
    Pump();
    int unhandled = 0;
    // The handler only counts. The grant checked below is made by the game's own handling of the
    // event.
    auto unhandledSubscription = payment->UnhandledPurchase().Add([&](Purchases::IPaymentManager&, Purchases::PurchaseArgs& e) {
        EXPECT_EQ(e.productCategory, Purchases::ProductCategory::Consumable);
        ++unhandled;
    });
    StoreService::CompletePendingPayments();
    Pump();
    EXPECT_EQ(unhandled, 1);
    // Counted as a purchase before it is granted, so the regular layout's item gives it.
    EXPECT_EQ(player->Bingo(), bingos + 100);
    EXPECT_TRUE(Confirmed(kBingos));
    EXPECT_EQ(Text(LastEvent("purchase_rich"), "transaction_context"), "Unknown");
    EXPECT_EQ(Popups(), (std::vector<std::string>{"Popups/NotificationMessage", "Popups/Shop/PurchaseSuccessful"}));

    // A consumable nobody can grant stays open with the store for a retry.
    const std::string unsold = "com.tarnvell.gloamfestbingo.welcome_pack_999";
    engine::LogCapture log;
    StoreService::ScriptNextPurchase(Outcome(StorePurchaseScript::Outcome::Pending));
    // The store knows this product, but no item of the shop sells it, so there is no amount to
    // grant.
    payment->Purchase(unsold, PurchaseSource::LobbyShop, "pack", 1, std::nullopt, std::nullopt);
    Pump();
    StoreService::CompletePendingPayments();
    Pump();
    // One for the bingos and one for the pack: the event is raised even when nobody can grant the
    // product.
    EXPECT_EQ(unhandled, 2);
    // Confirming would end the purchase with the store and leave the player without what was paid
    // for.
    EXPECT_FALSE(Confirmed(unsold));
    bool logged = false;
    // Looks through all captured errors, since the expected line need not be the first.
    for (const auto& line : log.Errors()) logged |= line.find("[BILLING] FAILURE: AddProduct " + unsold) != std::string::npos;
    EXPECT_TRUE(logged);
    Kill();
    Pump();
    EXPECT_FALSE(Confirmed(unsold));  // delivered again at the next start, still waiting for a grant
}

TEST_F(PaymentsTest, ARestoredFrameIsAddedOnceWithoutAnalytics) {
    StartGame();
    // Again without a buy button, so nothing on a screen is waiting for the frame.
    payment->Purchase(kFrame, PurchaseSource::Inventory, "frame", 1, std::nullopt, std::nullopt);
    Pump();
    // Bought while the game was waiting: nothing waited for a frame, the frames manager adds it.
    auto& framesOwned = player->Purchases().Frames;
    EXPECT_EQ(std::count(framesOwned.begin(), framesOwned.end(), "frame_royal.png"), 1);
    EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/Shop/PurchaseRestored"});
    popups->HideAllPopups(false);
    Pump();
    // Taken after the purchase, so that the checks below measure the restore alone.
    int purchases = player->Statistic().PurchaseCount();
    int rich = Events("purchase_rich");

    // The store delivers the owned frame a second time. The player's list must keep a single
    // entry, and neither a popup nor a counted purchase may follow.
    payment->RestorePurchases();
    Pump();
    EXPECT_EQ(std::count(framesOwned.begin(), framesOwned.end(), "frame_royal.png"), 1);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(player->Statistic().PurchaseCount(), purchases);
    EXPECT_EQ(Events("purchase_rich"), rich);
    EXPECT_EQ(payment->GetAllNonConsumableProducts(), std::vector<std::string>{kFrame});
}

TEST_F(PaymentsTest, PricesAndProductFacts) {
    StartGame();
    EXPECT_EQ(payment->GetProductPriceById(kCoins), "$1.99");
    EXPECT_EQ(payment->GetProductPriceById("nothing"), "");
    EXPECT_EQ(payment->GetProductCurrencyById(kCoins), "USD");
    EXPECT_EQ(payment->GetAppleTierByProductId(kCoins), 2);
    EXPECT_EQ(payment->IsSubscription(kVip), true);
    EXPECT_EQ(payment->IsSubscription(kCoins), false);
    // An unknown product has no answer at all, which callers must keep apart from false.
    EXPECT_FALSE(payment->IsSubscription("nothing").has_value());
    StoreService::SetStorefront("CHF", 0.9);
    // The prices are read when the store initializes, so the new storefront shows only after
    // another Init. 1.99 at a rate of 0.9 is 1.791, shown as 1.79.
    payment->Init();
    Pump();
    EXPECT_EQ(payment->GetProductPriceById(kCoins), "1.79 CHF");

    // Digits are joined across underscores, so pack_1_9_9 and coins_199 both give 199, and an id
    // without digits gives 0. The frame_99 id is expected to give 1, not 99.
    const std::pair<const char*, int> tiers[] = {
        {"com.tarnvell.gloamfestbingo.frame_99", 1}, {"pack_1_9_9", 199}, {"coins_199", 199}, {"noDigits", 0}};
    for (auto [id, tier] : tiers) EXPECT_EQ(Purchases::PaymentManager::GetTierNumber(id), tier) << id;
}

TEST_F(PaymentsTest, WithoutAServiceTakingTheStoreInitializedIsNeverRaised) {
    // Set before the start, with the analytics service alone, so no service is there to take the
    // store when it comes up.
    Analytic::SetServices({analytic});
    int initialized = 0;
    StartGame();
    auto subscription = payment->Initialized().Add([&] { ++initialized; });
    // The subscription was added after the start, so a second Init gives the event its chance to
    // be raised. The store is ready and the count must still be 0.
    payment->Init();
    Pump();
    EXPECT_TRUE(payment->IsInitialized());
    EXPECT_EQ(initialized, 0);
}

TEST_F(PaymentsTest, AStoreThatCannotStartIsTriedAgainTenSecondsLater) {
    services::StoreInitializeScript fails;
    fails.fail = true;
    // Applies to one attempt only, so the retry finds a working store.
    StoreService::ScriptNextInitialize(fails);
    // Begins before the start, because the failure is logged while the game starts.
    engine::LogCapture log;
    StartGame();
    EXPECT_FALSE(payment->IsInitialized());
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_NE(log.Errors().front().find("[UNGROUPED] Failed to Initialize Store  error PurchasingUnavailable "
                                        "internetReachability ReachableViaLocalAreaNetwork"),
              std::string::npos);
    Pump(2);
    // One step of ten seconds covers the whole wait before the retry; the Pump after it lets the
    // second attempt finish.
    Step(10);
    Pump();
    EXPECT_TRUE(payment->IsInitialized());
}

}  // namespace
