/*
 * Forwards a small part of the analytics calls to the AppsFlyer library. The library is started
 * with a user id, so start-up has two paths: Start does it when the id is known, and otherwise the
 * first Login after Start does. Purchases, ad revenue and the withdrawal of consent are ignored
 * until then, while milestones go straight to the library.
 */
#include "analytics/AppsflyerAnalytic.h"

#include <stdexcept>

#include "core/config/Configuration.h"
#include "engine/Application.h"
#include "engine/runtime/Format.h"

void AppsflyerAnalytic::Start(Player*, const std::string& userId, AnrManager*, ApplicationMode, IFriendsCounts*) {
    if (!userId.empty()) StartService(userId);
    // Set even without an id, which tells Login that it may start the service itself.
    started = true;
}

void AppsflyerAnalytic::StartService(const std::string& userId) {
    const Configuration& settings = Configuration::Instance();
    service.Start({{"devKey", settings.appsFlyerDevKey},
                   {"appId", settings.bundleIdentifier},
                   {"customerUserId", userId},
                   {"collectDeviceId", false},
                   {"anonymizeUser", false},
                   {"adRevenue", true}},
                  engine::Application::persistentDataPath());
    // Set after the call returns; if Start throws, the flag stays false and a later Login tries
    // again.
    initialized = true;
}

void AppsflyerAnalytic::Login(const std::string& userId, bool, const AnalyticParameters&) {
    // A running service just changes its user. Before Start has run, neither branch applies and
    // the id isn't kept here.
    if (initialized)
        service.Call("setCustomerUserId", {{"customerUserId", userId}});
    else if (started)
        StartService(userId);
}

// Sent whether or not the service has started: a milestone is offered once per installation, and the
// library keeps what it gets before its start (across runs) and sends it once started.
void AppsflyerAnalytic::SendUniqueEvent(const std::string& eventId) {
    // The name must match exactly: "rounds_played_10" passes, "rounds_played_5" is ignored.
    if (!availableEvents.count(eventId)) return;
    service.Call("sendEvent", {{"name", eventId}});
}

void AppsflyerAnalytic::Purchase(double price, const std::string& itemId, const std::string&,
                                 const std::string& transactionId, const std::string& currency, std::int32_t) {
    if (!initialized) return;
    // The price is passed as text, as are the other purchase parameters; the item type and the
    // number of items aren't sent.
    service.Call("sendEvent", {{"name", "af_purchase"},
                               {"parameters",
                                {{"af_revenue", engine::Format("{0}", price)},
                                 {"af_currency", currency},
                                 {"af_content_id", itemId},
                                 {"af_receipt_id", transactionId},
                                 {"af_validated", "true"}}}});
}

void AppsflyerAnalytic::LogAdRevenue(const std::string& monetizationNetwork, AdvertisingNetwork mediationNetwork,
                                     double eventRevenue, const std::string& revenueCurrency) {
    // Checked before the network, so an unsupported network throws only once the service is
    // running.
    if (!initialized) return;
    int type;
    switch (mediationNetwork) {
        case AdvertisingNetwork::AdMob:
            type = 1;
            break;
        case AdvertisingNetwork::Chartboost:
            type = 10;
            break;
        default:
            // Thrown before the call, so no revenue is logged under a wrong network number.
            throw std::out_of_range("mediationNetwork");
    }
    service.Call("logAdRevenue", {{"monetizationNetwork", monetizationNetwork},
                                  {"mediationNetwork", type},
                                  {"revenue", eventRevenue},
                                  {"currency", revenueCurrency}});
}

void AppsflyerAnalytic::WithdrawConsent() {
    // Turns on the anonymising that StartService passes as off.
    if (initialized) service.Call("anonymizeUser", {{"anonymize", true}});
}
