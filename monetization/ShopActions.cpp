/*
 * Turns the configuration of an offer popup into working buttons that sell for store money or
 * coins, or that lead to subscription management or a restore of purchases. The pieces read texts,
 * object ids and prices from the action's context, look up the matching UI elements and report
 * their outcome through OnProcessed. A coin exchange finishes inside the click, while a store
 * purchase spans several steps: the click subscribes, saves a record and calls the payment
 * manager, and a later event with the same product id grants the reward or reports the error.
 * Handlers and the countdown hold a plain this, so a purchase action has to drop them in Dispose
 * before it goes away.
 */
#include "monetization/ShopActions.h"

#include <cmath>
#include <stdexcept>

#include "analytics/Analytic.h"
#include "backend/TimeManager.h"
#include "core/Constants.h"
#include "core/FormatUtility.h"
#include "core/config/Configuration.h"
#include "core/config/Price.h"
#include "core/config/RewardUtility.h"
#include "engine/Application.h"
#include "engine/runtime/TextLimits.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "monetization/GameLogicAdapter.h"
#include "monetization/PaymentManager.h"
#include "monetization/TransactionData.h"
#include "player/Player.h"
#include "ui/AvatarViews.h"
#include "ui/PopupsManager.h"
#include "ui/RewardView.h"

using Keys = Constants::ContextKeys;

namespace {

// The context's boolean of a key; none when absent or not a boolean.
std::optional<bool> ContextBool(const Json& context, const std::string& key) {
    // Only a real JSON boolean counts: the text "true" or the number 1 gives none, and the caller
    // picks the default.
    if (!context.is_object()) return std::nullopt;
    const Json* entry = JsonIO::FindMember(context, key);
    if (!entry || !entry->is_boolean()) return std::nullopt;
    return entry->get<bool>();
}

// An integer entry, also one written as text; none when absent or not a whole number.
std::optional<std::int64_t> ContextInteger(const Json& context, const std::string& key) {
    if (!context.is_object()) return std::nullopt;
    const Json* entry = JsonIO::FindMember(context, key);
    if (!entry) return std::nullopt;
    // A JSON number with a fraction part, such as 12.0, is not an integer here and ends as none.
    if (entry->is_number_integer()) return entry->get<std::int64_t>();
    if (entry->is_string()) {
        const std::string& text = entry->get_ref<const std::string&>();
        std::size_t used = 0;
        try {
            std::int64_t value = std::stoll(text, &used);
            // stoll stops at the first character it can't use, so the whole text must have been
            // consumed: "250" gives 250, while "250 coins" stops after 3 of 9 characters and gives
            // none. Empty or non-numeric text and values beyond 64 bits make stoll throw, which
            // also ends as none.
            if (used == text.size()) return value;
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

std::string FormatTemplate(const std::string& pattern, const std::string& value) {
    std::string result = pattern;
    // The search resumes behind the inserted value, so a value that itself contains "{0}" is not
    // replaced again and the loop ends. "Now {0}!" with "$1.99" becomes "Now $1.99!"; a pattern
    // without the mark comes back unchanged.
    for (std::size_t at = result.find("{0}"); at != std::string::npos; at = result.find("{0}", at + value.size()))
        result.replace(at, 3, value);
    return result;
}

}  // namespace

// ----- ShopAction -----

ShopAction::ShopAction(ActionData dataValue, ElementMapPtr elementsValue, std::string offerNameValue,
                       PopupsManager* popups, Player* playerValue)
    : OfferPopupAction(std::move(dataValue), std::move(elementsValue)),
      offerName(std::move(offerNameValue)),
      popupsManager(popups),
      player(playerValue) {
    // The parameters were moved into the base class, so from here on the context has to be read
    // through the members, not through dataValue.
    if (auto text = ContextText(Keys::LABEL_TEXT)) InitializeLabel(Keys::LABEL_ID, *text);
    // Button_Click is pure virtual here, so it must not run during this constructor; the lambda
    // only calls it on a click, when the derived action is complete.
    button = InitializeButton(Keys::BUTTON_ID, [this] { Button_Click(); });
    InitializeBadge(Keys::BADGE_ID, Keys::SHOW_BADGE);
    InitializeBadge(Keys::BADGE_DISCOUNT_ID, Keys::SHOW_BADGE_DISCOUNT);
    InitializeAdditionalLabels();
}

// Without either key the badge keeps the state it has in the layout. With both, a flag that isn't
// a boolean hides it.
void ShopAction::InitializeBadge(const std::string& badgeKey, const std::string& showKey) {
    if (!HasContext(badgeKey) || !HasContext(showKey)) return;
    engine::GameObject* badge = GetObjectFromContext(badgeKey);
    if (!badge) return;
    badge->SetActive(ContextBool(data.context, showKey).value_or(false));
}

// ----- PurchaseAction -----

PurchaseAction::PurchaseAction(ActionData dataValue, ElementMapPtr elementsValue, OfferProduct productValue,
                               std::int64_t expiration, std::string offerNameValue, PurchaseSource source,
                               Purchases::IPaymentManager* payment, Player* playerValue, PopupsManager* popups,
                               engine::Component* host)
    : ShopAction(std::move(dataValue), std::move(elementsValue), std::move(offerNameValue), popups, playerValue),
      paymentManager(payment),
      purchaseSource(source),
      productExpirationTime(expiration),
      product(std::move(productValue)),
      contextBehaviour(host) {
    // Price holds the store's product id, not an amount. It is what the purchase is started with
    // and what the payment events are matched against.
    productId = product.Price;
    auto missing = [](const std::string& key) {
        return std::invalid_argument("Key " + key + " was not found in Purchase OfferAction's context");
    };
    // Both required keys are checked before anything is subscribed or started, because the
    // destructor, and with it Dispose, doesn't run for an object whose constructor throws. A count
    // of 0 is accepted; only an absent or non-integer one throws.
    auto name = ContextText(Keys::ANALYTIC_ITEM_NAME);
    if (!name) throw missing(Keys::ANALYTIC_ITEM_NAME);
    analyticItemName = *name;
    auto count = ContextInteger(data.context, Keys::ANALYTIC_ITEMS_COUNT);
    if (!count) throw missing(Keys::ANALYTIC_ITEMS_COUNT);
    analyticItemsCount = static_cast<std::int32_t>(*count);
    loading = GetObjectFromContext(Keys::LOADING_ID);

    InitializeProductLabels(product);
    // The labels were just filled with what the manager returns before it is ready, so they are
    // filled again once it reports initialization. The handler drops its own subscription as its
    // last step.
    if (paymentManager && !paymentManager->IsInitialized()) {
        initialized = paymentManager->Initialized().Add([this] {
            InitializeProductLabels(product);
            UpdateReadiness();
            initialized.Reset();
        });
    }
    UpdateReadiness();
    if (auto* view = GetUIElementFromContext<OfferRewardView>(Keys::REWARD_VIEW_ID)) view->Initialize(reward, 1);
    InitializeTimer();
}

// Repeats Dispose for an owner that didn't call it. After an earlier call timerRoutine is empty,
// so no routine is stopped twice.
PurchaseAction::~PurchaseAction() { Dispose(); }

// The template is optional: with "Only {0}" a price of "$4.99" shows as "Only $4.99", and with an
// absent or empty template the price stands alone. A layout without the label is accepted.
void PurchaseAction::SetPriceLabel(const std::string& labelKey, const std::string& sku, const std::string& templateKey) {
    auto* label = GetUIElementFromContext<engine::UILabel>(labelKey);
    if (!label || !paymentManager) return;
    std::string price = paymentManager->GetProductPriceById(sku);
    auto pattern = ContextText(templateKey);
    label->SetText(pattern && !pattern->empty() ? FormatTemplate(*pattern, price) : price);
}

// The old price is looked up under a store product id of its own, just like the current one. An
// empty id leaves its label untouched.
void PurchaseAction::InitializeProductLabels(const OfferProduct& value) {
    if (!value.Price.empty())
        SetPriceLabel(Keys::REAL_PRODUCT_IS_LABEL_ID, value.Price, Keys::REAL_PRODUCT_PRICE_TEMPLATE);
    if (!value.OldPrice.empty())
        SetPriceLabel("RealProductWasLabelId", value.OldPrice, "RealProductWasTemplate");
}

// The button and the loading object are always set to opposite states. Without a payment manager
// the button stays disabled and the loading object visible.
void PurchaseAction::UpdateReadiness() {
    bool ready = paymentManager && paymentManager->IsInitialized();
    if (engine::UIButton* b = button.Get()) b->SetIsEnabled(ready);
    if (engine::GameObject* l = loading.Get()) l->SetActive(!ready);
}

void PurchaseAction::InitializeTimer() {
    // -1 marks an offer without an end, so the timer object is hidden and no countdown starts.
    if (productExpirationTime == -1) {
        if (engine::GameObject* timer = GetObjectFromContext(Keys::TIMER_ID)) timer->SetActive(false);
        return;
    }
    engine::UILabel* label = GetUIElementFromContext<engine::UILabel>(Keys::TIMER_LABEL_ID);
    if (!label) return;
    timerLabel = label;
    engine::Component* host = contextBehaviour.Get();
    // The countdown runs as a coroutine on the host, which needs an active object. Otherwise the
    // remaining time is written once and doesn't tick.
    if (host && host->gameObject().activeInHierarchy()) {
        timerRoutine = host->StartCoroutine(Countdown(label));
    } else {
        label->SetText(FormatUtility::FormatToTime(std::max<std::int64_t>(0, productExpirationTime - TimeManager::UnixTime()),
                                                   FormatUtility::TimeFormat::HMS));
    }
}

engine::Routine PurchaseAction::Countdown(engine::UILabel* label) {
    // The label can be destroyed between two ticks, so it is looked up through the reference on
    // each pass instead of using the raw pointer.
    engine::Ref<engine::UILabel> target(label);
    while (true) {
        std::int64_t now = TimeManager::UnixTime();
        if (engine::UILabel* live = target.Get())
            live->SetText(FormatUtility::FormatToTime(std::max<std::int64_t>(0, productExpirationTime - now),
                                                      FormatUtility::TimeFormat::HMS));
        // The test comes after the text is written, so the last thing shown is zero: with an end
        // at 100 and a start at 98, the label gets 2, 1 and 0 seconds before the loop ends. Both
        // steps use the same reading of the clock.
        if (now >= productExpirationTime) break;
        co_await engine::WaitForSecondsRealtime{1.0f};
    }
    timerRoutine = {};
}

void PurchaseAction::Button_Click() {
    if (!paymentManager || !paymentManager->IsInitialized()) {
        if (PopupsManager* popups = popupsManager.Get()) popups->ShowStoreConnectionErrorPopup();
        return;
    }
    if (paymentManager->IsPurchaseInProgress()) {
        // Another purchase (or this one) is open: the record saved for it is what pays it after a
        // kill, and its button must keep listening, so this click writes and subscribes nothing. The
        // store's sheet and the wait view already show what is going on; an error would outlive the
        // purchase's success.
        return;
    }
    // The flag keeps repeated clicks from adding a second pair of handlers. They are added before
    // Purchase is called, so a result raised during that call is heard too.
    if (!subscribed) {
        subscribed = true;
        failed = paymentManager->PurchaseError().Add(
            [this](Purchases::IPaymentManager&, const Purchases::PurchaseErrorArgs& e) { PaymentManager_PurchaseError(e); });
        succeeded = paymentManager->PurchaseSucceeded().Add(
            [this](Purchases::IPaymentManager&, Purchases::PurchaseArgs& e) { PaymentManager_PurchaseSucceeded(e); });
    }
    TransactionData record;
    record.source = purchaseSource;
    record.content = analyticItemName;
    record.count = analyticItemsCount;
    record.offerName = offerName;
    record.offerState = product.State;
    if (!reward.is_null()) record.reward = reward;
    record.product = product;
    if (!data.context.is_null()) record.context = data.context;
    // The record must be saved before the store is asked, since the app can be killed while the
    // purchase is open.
    record.Save();
    paymentManager->Purchase(productId, purchaseSource, analyticItemName, analyticItemsCount, offerName, product.State);
}

void PurchaseAction::PaymentManager_PurchaseSucceeded(Purchases::PurchaseArgs& e) {
    // The event is raised for any product, so actions for other products have to ignore it.
    if (e.ProductId != productId) return;
    // Another handler of this delivery already gave the player the product: it is granted once.
    if (e.Processed) return;
    GameLogicAdapter::AddReward(reward, "Purchase", true, true, 1);
    // The arguments are passed by reference, so this mark is seen by the handlers that run after
    // this one.
    e.Processed = true;
    Unsubscribe();
    OnProcessed(OfferActionEventArgs(reward, 1, 1, false, product, data.context));
}

// Nothing is granted here. The report differs from the successful one in its third argument, 0
// instead of 1, and in carrying no context.
void PurchaseAction::PaymentManager_PurchaseError(const Purchases::PurchaseErrorArgs& e) {
    if (e.ProductId != productId) return;
    Unsubscribe();
    OnProcessed(OfferActionEventArgs(reward, 1, 0, false, product, nullptr));
}

// Clearing the flag lets the next click subscribe again. The subscription to the manager's
// initialization is separate and stays.
void PurchaseAction::Unsubscribe() {
    succeeded.Reset();
    failed.Reset();
    subscribed = false;
}

void PurchaseAction::TimeOut() {
    // A layout can bring its own object for the expired state, which then takes the place of the
    // whole button; without one the button stays visible but disabled.
    if (engine::GameObject* disabled = GetObjectFromContext(Keys::DISABLED_BUTTON_ID)) {
        disabled->SetActive(true);
        if (engine::UIButton* b = button.Get()) b->gameObject().SetActive(false);
    } else if (engine::UIButton* b = button.Get()) {
        b->SetIsEnabled(false);
    }
}

void PurchaseAction::Dispose() {
    Unsubscribe();
    initialized.Reset();
    // Countdown reads members of this action on each tick, so it must be stopped before they are
    // destroyed. If the host is already gone there is nothing to stop it on.
    if (engine::Component* host = contextBehaviour.Get(); host && timerRoutine) host->StopCoroutine(timerRoutine);
    timerRoutine = {};
}

// ----- OpenSubscriptionAction -----

OpenSubscriptionAction::OpenSubscriptionAction(ActionData dataValue, ElementMapPtr elementsValue, Player* playerValue)
    : OfferPopupAction(std::move(dataValue), std::move(elementsValue)), player(playerValue) {}

void OpenSubscriptionAction::Show() {
    OfferPopupAction::Show();
    Player* p = player.Get();
    const PlayerEntities::Subscription* current =
        p && p->HasData() ? p->Purchases().GetCurrentSubscription() : nullptr;
    // Without a player, loaded data or a subscription the action reports zeros at once and the
    // button is never wired. Past this check p can't be null, because current was taken from it.
    if (!current) {
        OnProcessed(OfferActionEventArgs(nullptr, 0, 0, false));
        return;
    }
    // A subscription without purchase details leaves the id empty, which makes OpenUrl do nothing.
    product = current->Purchase ? current->Purchase->StoreSpecificId : std::string();
    if (auto title = ContextText(Keys::TITLE_TEXT)) {
        std::string name = "Dear player";
        if (p->ConnectedToFacebook() && p->FacebookData() && !p->FacebookData()->Name.empty())
            name = p->FacebookData()->Name;
        InitializeLabel(Keys::LABEL_ID, FormatTemplate(*title, name));
    }
    if (auto* view = GetUIElementFromContext<PlayerView>(Keys::PLAYER_VIEW_ID)) view->Initialize(p);
    InitializeButton(Keys::BUTTON_ID, [this] { OpenUrl(); });
}

std::string OpenSubscriptionAction::SubscriptionPageUrl(const std::string& productId, const std::string& package) {
    // Store ids and bundle ids are plain dotted names; anything else is percent-encoded.
    auto encode = [](const std::string& text) {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        // The unsigned type matters: a signed byte above 127 would turn negative and index outside
        // hex. Each byte is split into two digits, so ':' (0x3A) becomes "%3A" and a two-byte
        // UTF-8 letter becomes two such groups.
        for (unsigned char c : text) {
            if (std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '~') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    };
    return std::string(STORE_ADDRESS) + "/store/account/subscriptions?sku=" + encode(productId) +
           "&package=" + encode(package);
}

void OpenSubscriptionAction::OpenUrl() {
    if (product.empty()) return;
    engine::Application::OpenURL(SubscriptionPageUrl(product, Configuration::Instance().androidBundleIdentifier));
    OnProcessed(OfferActionEventArgs(nullptr, 1, 1, false));
}

// ----- RestorePurchasesAction -----

RestorePurchasesAction::RestorePurchasesAction(ActionData dataValue, ElementMapPtr elementsValue,
                                               Purchases::PaymentManager* payment)
    : OfferPopupAction(std::move(dataValue), std::move(elementsValue)), paymentManager(payment) {
    InitializeButton(Keys::BUTTON_ID, [this] { Restore(); });
}

void RestorePurchasesAction::Restore() {
    Purchases::PaymentManager* payment = paymentManager.Get();
    if (!payment || !payment->IsInitialized()) return;
    // The report follows as soon as this call returns and carries no reward.
    payment->RestorePurchases();
    OnProcessed(OfferActionEventArgs(nullptr, 0, 0, false));
}

// ----- ExchangeAction -----

ExchangeAction::ExchangeAction(ActionData dataValue, ElementMapPtr elementsValue, std::string offerNameValue,
                               PopupsManager* popups, Player* playerValue)
    : ShopAction(std::move(dataValue), std::move(elementsValue), std::move(offerNameValue), popups, playerValue) {
    // ContextInteger also takes a price written as text, so 500 and "500" both work, and 0 is a
    // valid price.
    auto price = ContextInteger(data.context, Keys::COINS_PRICE);
    if (!price) throw std::invalid_argument("Key " + std::string(Keys::COINS_PRICE) + " was not found in Exchange OfferAction's context");
    coinsPrice = static_cast<std::int32_t>(*price);
    auto name = ContextText(Keys::ANALYTIC_ITEM_NAME);
    if (!name) throw std::invalid_argument("Key " + std::string(Keys::ANALYTIC_ITEM_NAME) + " was not found in Exchange OfferAction's context");
    analyticItemName = *name;
}

void ExchangeAction::Button_Click() {
    Player* p = player.Get();
    if (!p) return;
    Price price(EntityType::money, coinsPrice);
    // The price is taken before the reward is added, and both happen within this click. A player
    // who can't pay loses nothing, gets no OnProcessed report and is shown the coins shop instead.
    if (p->CheckUserEntitiesCount(price)) {
        p->ConfirmPrice(price, analyticItemName, RewardUtility::GetPrize(reward), "powerups_by_coins");
        GameLogicAdapter::AddReward(reward, "Exchange", true, false, 1);
        OnProcessed(OfferActionEventArgs(reward, 1, 1, false, std::nullopt, data.context));
        return;
    }
    if (PopupsManager* popups = popupsManager.Get()) {
        popups->ShowShopPopup(ShopTab::Coins, false);
        popups->ShowNotEnoughMoneyPopup("coins");
    }
}
