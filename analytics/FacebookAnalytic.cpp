/*
 * Translates the game's analytics calls into Facebook app events and purchases with Facebook's own
 * parameter names. Apart from ad revenue, an event first passes CanSend, and what fails that test
 * is dropped, not queued. Events with parameters share the eventData member, which has to be
 * emptied before it is filled. Purchases and subscriptions end in SendPurchase, which adds to the
 * data its caller has begun.
 */
#include "analytics/FacebookAnalytic.h"

#include "backend/FacebookAccess.h"

// None of the arguments is needed. The call itself is the signal that sending may begin.
void FacebookAnalytic::Start(Player*, const std::string&, AnrManager*, ApplicationMode, IFriendsCounts*) {
    started = true;
}

// Evaluated anew for each event, because Facebook may become ready only after Start. Until both
// hold, events are lost.
bool FacebookAnalytic::CanSend() const { return started && FacebookAccess::IsInitialized(); }

void FacebookAnalytic::SendUniqueEvent(const std::string& eventId) {
    if (!CanSend()) return;
    // The missing value is passed as nullopt, so the event counts as an occurrence without an
    // amount.
    FacebookAccess::LogAppEvent(eventId, std::nullopt, services::ServiceJson::object());
}

void FacebookAnalytic::InitiatedCheckout(const std::string& itemId, const std::string& itemType,
                                         std::int32_t numItems, const std::string& currency, float price) {
    if (!CanSend()) return;
    // Without this reset, keys of the previous event would stay in: fb_payment_info_available from
    // a checkout would also go out with a later cancellation, which never sets that key itself.
    eventData = services::ServiceJson::object();
    eventData["fb_content_id"] = itemId;
    eventData["fb_content_type"] = itemType;
    eventData["fb_num_items"] = numItems;
    eventData["fb_payment_info_available"] = 1;
    eventData["fb_currency"] = currency;
    FacebookAccess::LogAppEvent("fb_mobile_initiated_checkout", price, eventData);
}

void FacebookAnalytic::PurchaseCancelled(const std::string& itemId, const std::string& itemType,
                                         std::int32_t numItems, const std::string& currency, float price) {
    if (!CanSend()) return;
    eventData = services::ServiceJson::object();
    eventData["fb_num_items"] = numItems;
    eventData["fb_content_type"] = itemType;
    eventData["fb_content_id"] = itemId;
    eventData["fb_currency"] = currency;
    FacebookAccess::LogAppEvent("fb_mobile_purchase_cancelled", price, eventData);
}

void FacebookAnalytic::FacebookConnect() {
    if (!CanSend()) return;
    eventData = services::ServiceJson::object();
    eventData["fb_registration_method"] = "Facebook";
    // The value 1 makes the sum over these events equal to their number.
    FacebookAccess::LogAppEvent("fb_mobile_complete_registration", 1.0f, eventData);
}

void FacebookAnalytic::Purchase(double price, const std::string& itemId, const std::string& itemType,
                                const std::string&, const std::string& currency, std::int32_t numItems) {
    // A purchase is an amount in a currency, so one without a currency is skipped.
    if (!CanSend() || currency.empty()) return;
    eventData = services::ServiceJson::object();
    eventData["fb_num_items"] = numItems;
    SendPurchase(price, itemId, itemType, currency);
}

void FacebookAnalytic::Subscription(double price, const std::string& itemId, const std::string& itemType,
                                    const std::string& currency, const services::StoreProduct*) {
    if (!CanSend() || currency.empty()) return;
    eventData = services::ServiceJson::object();
    // A subscription carries no item count, so it is reported as one item.
    eventData["fb_num_items"] = 1;
    SendPurchase(price, itemId, itemType, currency);
}

// Does not clear eventData: the caller must have reset it and set the item count first.
void FacebookAnalytic::SendPurchase(double price, const std::string& itemId, const std::string& itemType,
                                    const std::string& currency) {
    // Empty texts are left out, so the key is absent instead of present with an empty value.
    if (!itemType.empty()) eventData["fb_content_type"] = itemType;
    if (!itemId.empty()) eventData["fb_content_id"] = itemId;
    eventData["fb_currency"] = currency;
    // The price narrows to float, which keeps about seven significant digits.
    FacebookAccess::LogPurchase(static_cast<float>(price), currency, eventData);
}

void FacebookAnalytic::LogAdRevenue(const std::string& monetizationNetwork, AdvertisingNetwork mediationNetwork,
                                    double eventRevenue, const std::string& revenueCurrency) {
    if (!started) return;
    services::ServiceJson revenue = {{"monetization_network", monetizationNetwork},
                                     {"mediation_network", ToString(mediationNetwork)},
                                     {"event_revenue", eventRevenue},
                                     {"revenue_currency", revenueCurrency}};
    // Reported twice: first as a custom event with the network details, then as a purchase, so
    // that the amount also counts as revenue.
    FacebookAccess::LogAppEvent("ad_revenue", std::nullopt, revenue);
    eventData = services::ServiceJson::object();
    eventData["fb_num_items"] = 1;
    eventData["fb_content_id"] = ToString(mediationNetwork);
    eventData["fb_currency"] = revenueCurrency;
    FacebookAccess::LogPurchase(static_cast<float>(eventRevenue), revenueCurrency, eventData);
}
