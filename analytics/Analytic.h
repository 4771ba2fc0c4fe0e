#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/IBingoAnalytic.h"

namespace engine {
class Component;
}
class BugSnagAnalytic;

// The static analytics facade: every report fans out to each service in a fixed order; a failing
// service is skipped and never stops the others or the caller. Before Create (or SetServices) every
// call does nothing; after a start without consent the lists are empty. Main thread only.
class Analytic {
public:
    static constexpr const char* PLAYFAB_JSON_ERROR_KEY = "playfab_json_error";

    // ---- life cycle ----
    // Builds the five adapters (AppsFlyer, Firebase, Facebook, devtodev, Bugsnag) once, at start-up,
    // before the configuration is read. host is the scene-surviving component of Firebase's routines.
    static void Create(engine::Component* host);
    // Starts every service; WithoutConsent empties both lists instead. Then sends the stored backend
    // answer the backend client could not read, with its secrets redacted.
    static void StartApplication(Player* player, const std::string& playfabId, AnrManager* anrManager,
                                 ApplicationMode mode, IFriendsCounts* friendsList);

    // ---- every service ----
    static void SendEvent(const std::string& name);
    static void SendEvent(const std::string& eventName, const AnalyticParameters& parameters);
    static void SendError(const std::string& eventName, std::exception_ptr exception);
    // At most once per installation: the boolean preference named after the event is set once offered.
    static void SendUniqueEvent(const std::string& name);
    static void LogAdRevenue(const std::string& monetizationNetwork, AdvertisingNetwork mediationNetwork,
                             double eventRevenue, const std::string& revenueCurrency);
    static void FacebookConnect();
    static void WithdrawConsent();
    static void LevelQuit(const std::string& levelName, const std::string& type, std::int64_t balanceCoins);
    static void LevelStart(const std::string& levelName, const std::string& type, std::int64_t balanceCoins);
    static void FirstInteraction();
    static void FlushEvents();
    static void InitiatedCheckout(const std::string& itemId, const std::string& itemType, std::int32_t numItems,
                                  const std::string& currency, float price);
    // One item, always.
    static void Purchase(double price, const std::string& itemId, const std::string& itemType,
                         const std::string& transactionId, const std::string& currency);
    static void Subscription(double price, const std::string& itemId, const std::string& itemType,
                             const std::string& currency, const services::StoreProduct* product);
    static void PurchaseCancelled(const std::string& itemId, const std::string& itemType, std::int32_t numItems,
                                  const std::string& currency, float price);
    static void AdTimeOut(bool rewarded, const std::string& advertisingNetwork);
    static void Login(const std::string& playFabId, bool playFabIdChanged, const AnalyticParameters& parameters);

    // ---- the advanced services (devtodev, Bugsnag) ----
    static void SetStoreController(services::StoreController* storeController,
                                   services::StoreExtensions* extensionProvider, std::function<void()> onInitialized);
    static void LevelUp(std::int32_t level, const AnalyticBalance& balance);
    static void CurrentBalance(const AnalyticBalance& balance);
    static void VirtualCurrencyPayment(const std::string& purchaseId, const std::string& product,
                                       std::int32_t amountOfProducts, std::int32_t price, const std::string& currency);
    static void StartBingoRound(std::int32_t gameSpeed, const std::string& bingoGame);
    static void EndBingoRound(const std::string& bingoGame, std::int32_t durationSeconds, bool successfulCompletion,
                              const AnalyticBalance& spent, const AnalyticBalance& roundRewards);
    static void ItemAcquired(const std::string& transactionContext, std::int32_t amount, const std::string& itemId,
                             std::int64_t balance, bool realMoney, const std::optional<std::string>& itemType);
    static void TutorialStart();
    static void TutorialStep(std::int32_t stepIndex);
    static void TutorialComplete();
    static void TutorialSkip();

    // ---- Bugsnag only ----
    // A breadcrumb with the Bugsnag adapter alone (null parameters: a plain one); nothing before Create.
    static void SendBugsnagEvent(const std::string& name, const AnalyticParameters* parameters);
    // The Bugsnag adapter; it stays set when the lists are emptied.
    static const std::shared_ptr<::BugSnagAnalytic>& BugSnagAnalytic();

    // ---- the lists ----
    // The services reports go to; the advanced list is every one of them that takes advanced reports.
    static void SetServices(std::vector<std::shared_ptr<IBingoAnalytic>> services);
    // Empty when absent.
    static const std::vector<std::shared_ptr<IBingoAnalytic>>& Services();
    static const std::vector<std::shared_ptr<IBingoAnalyticAdvanced>>& AdvancedServices();
    static bool HasServices();
    // Back to before Create: no lists, no Bugsnag adapter.
    static void ClearServices();

    // A backend answer with every token, ticket, password and secret value replaced, fit to log or
    // report. Works on broken JSON too.
    static std::string RedactSecrets(const std::string& text);

private:
    // The lists for services; a null bugSnag keeps the adapter there is. The adapters themselves are
    // made in AnalyticServices.cpp, so the facade every folder reports through knows only their interface.
    static void SetLists(std::vector<std::shared_ptr<IBingoAnalytic>> services,
                         std::shared_ptr<::BugSnagAnalytic> bugSnag, std::shared_ptr<IBingoAnalytic> bugSnagService);
};

// Forwards to Analytic.
class AnalyticHelper : public IAnalyticHelper {
public:
    void SendEvent(const std::string& eventName) override { Analytic::SendEvent(eventName); }
    void SendEvent(const std::string& eventName, const AnalyticParameters& parameters) override {
        Analytic::SendEvent(eventName, parameters);
    }
    void SendError(const std::string& eventName, std::exception_ptr exception) override {
        Analytic::SendError(eventName, exception);
    }
};

// The text of a failure for logs and reports ("" for none).
std::string ExceptionText(std::exception_ptr exception);
