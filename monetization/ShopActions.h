#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "monetization/IPaymentManager.h"
#include "monetization/OfferPopupAction.h"

namespace engine {
class UIButton;
class UILabel;
}  // namespace engine

class Player;
class PopupsManager;
namespace Purchases {
class PaymentManager;
}

// Every action with a price button: a label, the button, two optional badges and the additional labels.
class ShopAction : public OfferPopupAction {
public:
    ShopAction(ActionData data, ElementMapPtr elements, std::string offerName, PopupsManager* popupsManager,
               Player* player);
    virtual void Button_Click() = 0;

protected:
    std::string offerName;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<Player> player;
    engine::Ref<engine::UIButton> button;

private:
    void InitializeBadge(const std::string& badgeKey, const std::string& showKey);
};

// Sells one store product: its localised price (and an old one), an optional countdown to the offer's
// end, the saved transaction record, and the grant when the store reports this product bought.
class PurchaseAction : public ShopAction {
public:
    // A missing "AnalyticItemName" or "AnalyticItemsCount" is a configuration error (std::invalid_argument).
    PurchaseAction(ActionData data, ElementMapPtr elements, OfferProduct product, std::int64_t productExpirationTime,
                   std::string offerName, PurchaseSource purchaseSource, Purchases::IPaymentManager* paymentManager,
                   Player* player, PopupsManager* popupsManager, engine::Component* contextBehaviour);
    ~PurchaseAction() override;

    void Button_Click() override;
    void TimeOut() override;
    void Dispose() override;

    const std::string& ProductId() const { return productId; }
    bool IsSubscribed() const { return subscribed; }

private:
    void InitializeProductLabels(const OfferProduct& value);
    void SetPriceLabel(const std::string& labelKey, const std::string& sku, const std::string& templateKey);
    void UpdateReadiness();
    void InitializeTimer();
    engine::Routine Countdown(engine::UILabel* label);
    void PaymentManager_PurchaseSucceeded(Purchases::PurchaseArgs& e);
    void PaymentManager_PurchaseError(const Purchases::PurchaseErrorArgs& e);
    void Unsubscribe();

    Purchases::IPaymentManager* paymentManager;
    PurchaseSource purchaseSource;
    std::int64_t productExpirationTime;
    OfferProduct product;
    std::string productId;
    std::string analyticItemName;
    std::int32_t analyticItemsCount = 0;
    engine::Ref<engine::GameObject> loading;
    engine::Ref<engine::UILabel> timerLabel;
    engine::Ref<engine::Component> contextBehaviour;
    engine::RoutineHandle timerRoutine;
    bool subscribed = false;
    engine::Subscription succeeded;
    engine::Subscription failed;
    engine::Subscription initialized;
};

// Sends a subscriber to the store's page for managing the subscription held.
class OpenSubscriptionAction : public OfferPopupAction {
public:
    // The store's web address in front of the page's path.
    static constexpr const char* STORE_ADDRESS = "https://play.google.com";

    OpenSubscriptionAction(ActionData data, ElementMapPtr elements, Player* player);
    void Show() override;
    void OpenUrl();
    // The page's address for a product: the path, "sku" and "package".
    static std::string SubscriptionPageUrl(const std::string& productId, const std::string& package);

private:
    engine::Ref<Player> player;
    std::string product;
};

// Asks the store to deliver earlier purchases again.
class RestorePurchasesAction : public OfferPopupAction {
public:
    RestorePurchasesAction(ActionData data, ElementMapPtr elements, Purchases::PaymentManager* paymentManager);
    void Restore();

private:
    engine::Ref<Purchases::PaymentManager> paymentManager;
};

// Buys the offer's reward with coins.
class ExchangeAction : public ShopAction {
public:
    // A missing "CoinsPrice" or "AnalyticItemName" is a configuration error (std::invalid_argument).
    ExchangeAction(ActionData data, ElementMapPtr elements, std::string offerName, PopupsManager* popupsManager,
                   Player* player);
    void Button_Click() override;
    std::int32_t CoinsPrice() const { return coinsPrice; }

private:
    std::int32_t coinsPrice = 0;
    std::string analyticItemName;
};
