/*
 * Passes analytics reports from the game to a list of services, so that one failing service cannot
 * stop the next or the caller. A typical report method wraps one adapter call in a lambda and
 * hands it to FanOut through a small helper; the helpers differ in which list they walk and in
 * whether a failure is logged or dropped. The two lists and the Bugsnag adapter live in one shared
 * State, which Create or SetServices fills and StartApplication may empty. Until it is filled, a
 * report finds no list and ends there. SendError and SendEvent are also registered with Reporting
 * while static objects are being built, so the base can report too.
 */
#include "analytics/Analytic.h"

#include <regex>

#include "analytics/AppsflyerAnalytic.h"
#include "analytics/BugSnagAnalytic.h"
#include "analytics/DevToDevAnalytic.h"
#include "analytics/FacebookAnalytic.h"
#include "analytics/FirebaseAnalytic.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "core/Reporting.h"
#include "engine/Debug.h"
#include "engine/runtime/Format.h"

namespace {

using ServiceList = std::vector<std::shared_ptr<IBingoAnalytic>>;
using AdvancedList = std::vector<std::shared_ptr<IBingoAnalyticAdvanced>>;

// The lists are optional so that "never created" (no value) differs from "emptied because there is
// no consent" (an empty list). Reports go nowhere in both cases, but HasServices tells them apart.
// bugSnag points to the same object as the list entry, and so keeps the adapter reachable when the
// lists are emptied.
struct State {
    std::optional<ServiceList> analytics;
    std::optional<AdvancedList> advanced;
    std::shared_ptr<BugSnagAnalytic> bugSnag;
};

// A function-local static is built on first use. That matters because the facade is registered
// with Reporting during static initialisation, when a namespace-scope State might not have been
// constructed yet.
State& Lists() {
    static State state;
    return state;
}

// Each service in turn, over a snapshot: a service added or dropped by another one's report must
// not disturb the walk. onError gets the service and the failure; it may do nothing.
template <class List, class Call, class OnError>
void FanOut(const std::optional<List>& list, Call call, OnError onError) {
    // No list yet, before Create or after ClearServices: the report is dropped without an error.
    if (!list) return;
    // The copied shared pointers also keep each service alive until the walk ends, even if a call
    // replaces the lists.
    List services = *list;
    for (auto& service : services) {
        // SetServices stores its vector as given, so an entry may be null.
        if (!service) continue;
        // The try sits inside the loop: a throw ends only this service's call, and the next
        // service still gets the report. Around the loop it would cut off the services behind the
        // failing one.
        try {
            call(*service);
        } catch (...) {
            onError(*service, std::current_exception());
        }
    }
}

// Drops failures silently. Use EveryLogged where a lost report should leave a trace.
template <class Call>
void Every(Call call) {
    FanOut(Lists().analytics, call, [](IBingoAnalytic&, std::exception_ptr) {});
}

// format is filled with the service's name as {0} and the error text as {1}; the formats of
// AdvancedLogged have the error as {0}, so the two kinds can't be swapped.
template <class Call>
void EveryLogged(Call call, const char* format) {
    FanOut(Lists().analytics, call, [format](IBingoAnalytic& service, std::exception_ptr error) {
        Logger::LogError(engine::Format(format, service.Name(), ExceptionText(error)), LoggerGroups::ANALYTIC);
    });
}

// The silent walk over the advanced list, the counterpart of Every.
template <class Call>
void Advanced(Call call) {
    FanOut(Lists().advanced, call, [](IBingoAnalyticAdvanced&, std::exception_ptr) {});
}

// Only the error text goes into format, as {0}, so the log line does not say which advanced
// service failed.
template <class Call>
void AdvancedLogged(Call call, const char* format) {
    FanOut(Lists().advanced, call, [format](IBingoAnalyticAdvanced&, std::exception_ptr error) {
        Logger::LogError(engine::Format(format, ExceptionText(error)), LoggerGroups::ANALYTIC);
    });
}

// Common path of both SendEvent overloads; null parameters mean an event without any. It calls
// FanOut directly because its log line names the event, which the shared format helpers have no
// place for.
void Send(const std::string& eventName, const AnalyticParameters* parameters) {
    FanOut(
        Lists().analytics, [&](IBingoAnalytic& service) { service.SendEvent(eventName, parameters); },
        [&](IBingoAnalytic&, std::exception_ptr error) {
            Logger::LogError(engine::Format("Failed to send event {0} {1}", eventName, ExceptionText(error)),
                             LoggerGroups::ANALYTIC);
        });
}

// Picks the services that also implement the advanced interface, in their original order. The cast
// pointers share ownership with the originals, so both lists reach the same objects. A null entry
// casts to null and is left out.
AdvancedList AdvancedOf(const ServiceList& services) {
    AdvancedList advanced;
    for (const auto& service : services)
        if (auto cast = std::dynamic_pointer_cast<IBingoAnalyticAdvanced>(service)) advanced.push_back(cast);
    return advanced;
}

}  // namespace

std::string ToString(AdvertisingNetwork network) {
    // Indexed by the enum's numeric value, so the order here must follow the enum: 1 gives
    // "AdMob", 9 gives "EngineAds".
    static const char* const names[] = {"None",   "AdMob",    "AppLovin", "Chartboost", "Vungle",
                                        "Tapjoy", "Facebook", "AdColony", "Pangle",     "EngineAds"};
    auto index = static_cast<std::int32_t>(network);
    // A value outside the table becomes its number as text, for example 12 gives "12", instead of
    // reading past the end.
    if (index < 0 || index >= static_cast<std::int32_t>(std::size(names))) return std::to_string(index);
    return names[index];
}

// ---- life cycle ---------------------------------------------------------------------------------

void Analytic::Create(engine::Component* host) {
    State& state = Lists();
    // The leading :: is needed: inside Analytic the plain name BugSnagAnalytic means the accessor
    // method, which hides the class.
    state.bugSnag = std::make_shared<::BugSnagAnalytic>();
    auto devToDev = std::make_shared<DevToDevAnalytic>();
    // This order is the order in which services receive each report. devToDev and bugSnag are made
    // beforehand so that the same two objects can go into the advanced list; a second instance
    // there would have state of its own.
    state.analytics = ServiceList{std::make_shared<AppsflyerAnalytic>(), std::make_shared<FirebaseAnalytic>(host),
                                  std::make_shared<FacebookAnalytic>(), devToDev, state.bugSnag};
    state.advanced = AdvancedList{devToDev, state.bugSnag};
}

void Analytic::StartApplication(Player* player, const std::string& playfabId, AnrManager* anrManager,
                                ApplicationMode mode, FriendsList* friendsList) {
    State& state = Lists();
    // Replaces the lists with empty ones, so later reports reach no service through them. The
    // early return also skips the stored backend answer, which stays in the preferences for a
    // later start with consent.
    if (mode == ApplicationMode::WithoutConsent) {
        state.analytics = ServiceList{};
        state.advanced = AdvancedList{};
        return;
    }
    // A service that fails to start is logged but stays in the list, so it still receives later
    // reports.
    FanOut(
        state.analytics,
        [&](IBingoAnalytic& service) { service.Start(player, playfabId, anrManager, mode, friendsList); },
        [](IBingoAnalytic&, std::exception_ptr error) {
            Logger::LogError(engine::Format("Failed to Start analytic {0}", ExceptionText(error)),
                             LoggerGroups::ANALYTIC);
        });
    // Comes after the walk above so that the services have been started before the event reaches
    // them.
    std::string stored = PersistenceManager::GetString(PLAYFAB_JSON_ERROR_KEY, "");
    if (!stored.empty()) {
        // The answer may hold the session ticket and other secrets; only a redacted copy leaves.
        SendEvent(PLAYFAB_JSON_ERROR_KEY, AnalyticParameters{{"response", RedactSecrets(stored)}});
        // The key is removed once the event has been offered, even if services failed, because
        // Send swallows their errors. Without this the same answer would be sent again at each
        // start.
        PersistenceManager::DeleteKey(PLAYFAB_JSON_ERROR_KEY);
        PersistenceManager::Save();
    }
}

// ---- every service ------------------------------------------------------------------------------

void Analytic::SendEvent(const std::string& name) { Send(name, nullptr); }

// The address is that of the caller's own parameters, so it must not be relied on after this call
// returns.
void Analytic::SendEvent(const std::string& eventName, const AnalyticParameters& parameters) {
    Send(eventName, &parameters);
}

// Two failures meet here: exception is the one being reported, error is what a service threw while
// reporting it. Only the second is written to the diagnostic line.
void Analytic::SendError(const std::string& eventName, std::exception_ptr exception) {
    FanOut(
        Lists().analytics, [&](IBingoAnalytic& service) { service.SendError(eventName, exception); },
        [&](IBingoAnalytic&, std::exception_ptr error) {
            // A plain diagnostic line: the game's error log would feed the error reporter again.
            engine::Debug::Log(engine::Format("Failed to send event {0} {1}", eventName, ExceptionText(error)));
        });
}

namespace {

// The base (dispatcher, device queries, configuration, loading screen) reports through the facade
// from the start of the program.
[[maybe_unused]] const bool baseReportsHere =
    (Reporting::Register(&Analytic::SendError, &Analytic::SendEvent), true);

}  // namespace

void Analytic::SendUniqueEvent(const std::string& name) {
    // The event name is also the preference key, so a renamed event counts as new and goes out
    // again, and an event must not share its name with another stored preference.
    if (PersistenceManager::GetBool(name, false)) return;
    Every([&](IBingoAnalytic& service) { service.SendUniqueEvent(name); });
    // Spent once offered, whether or not a service took it.
    PersistenceManager::SetBool(name, true);
}

void Analytic::LogAdRevenue(const std::string& monetizationNetwork, AdvertisingNetwork mediationNetwork,
                            double eventRevenue, const std::string& revenueCurrency) {
    Every([&](IBingoAnalytic& s) { s.LogAdRevenue(monetizationNetwork, mediationNetwork, eventRevenue, revenueCurrency); });
}

void Analytic::FacebookConnect() { Every([](IBingoAnalytic& s) { s.FacebookConnect(); }); }
void Analytic::WithdrawConsent() { Every([](IBingoAnalytic& s) { s.WithdrawConsent(); }); }

void Analytic::LevelQuit(const std::string& levelName, const std::string& type, std::int64_t balanceCoins) {
    Every([&](IBingoAnalytic& s) { s.LevelQuit(levelName, type, balanceCoins); });
}

void Analytic::LevelStart(const std::string& levelName, const std::string& type, std::int64_t balanceCoins) {
    Every([&](IBingoAnalytic& s) { s.LevelStart(levelName, type, balanceCoins); });
}

void Analytic::FirstInteraction() { Every([](IBingoAnalytic& s) { s.FirstInteraction(); }); }
void Analytic::FlushEvents() { Every([](IBingoAnalytic& s) { s.FlushEvents(); }); }

void Analytic::InitiatedCheckout(const std::string& itemId, const std::string& itemType, std::int32_t numItems,
                                 const std::string& currency, float price) {
    Every([&](IBingoAnalytic& s) { s.InitiatedCheckout(itemId, itemType, numItems, currency, price); });
}

void Analytic::Purchase(double price, const std::string& itemId, const std::string& itemType,
                        const std::string& transactionId, const std::string& currency) {
    // Logged, unlike the checkout reports around it: the line names the service that missed the
    // purchase.
    EveryLogged([&](IBingoAnalytic& s) { s.Purchase(price, itemId, itemType, transactionId, currency, 1); },
                "Failed to Send Purchase analytic {0}  {1}");
}

void Analytic::Subscription(double price, const std::string& itemId, const std::string& itemType,
                            const std::string& currency, const services::StoreProduct* product) {
    EveryLogged([&](IBingoAnalytic& s) { s.Subscription(price, itemId, itemType, currency, product); },
                "Failed to Send Subscription analytic {0}  {1}");
}

void Analytic::PurchaseCancelled(const std::string& itemId, const std::string& itemType, std::int32_t numItems,
                                 const std::string& currency, float price) {
    Every([&](IBingoAnalytic& s) { s.PurchaseCancelled(itemId, itemType, numItems, currency, price); });
}

void Analytic::AdTimeOut(bool rewarded, const std::string& advertisingNetwork) {
    Every([&](IBingoAnalytic& s) { s.AdTimeOut(rewarded, advertisingNetwork); });
}

void Analytic::Login(const std::string& playFabId, bool playFabIdChanged, const AnalyticParameters& parameters) {
    Every([&](IBingoAnalytic& s) { s.Login(playFabId, playFabIdChanged, parameters); });
}

// ---- advanced -----------------------------------------------------------------------------------

void Analytic::SetStoreController(services::StoreController* storeController,
                                  services::StoreExtensions* extensionProvider, std::function<void()> onInitialized) {
    // Each advanced service is handed the same onInitialized, and nothing here limits it to one
    // call.
    AdvancedLogged([&](IBingoAnalyticAdvanced& s) { s.SetStoreController(storeController, extensionProvider, onInitialized); },
                   "Failed to Set StoreController {0}");
}

void Analytic::LevelUp(std::int32_t level, const AnalyticBalance& balance) {
    AdvancedLogged([&](IBingoAnalyticAdvanced& s) { s.LevelUp(level, balance); }, "Failed to send LevelUp event {0}");
}

void Analytic::CurrentBalance(const AnalyticBalance& balance) {
    AdvancedLogged([&](IBingoAnalyticAdvanced& s) { s.CurrentBalance(balance); },
                   "Failed to send CurrentBalance event {0}");
}

void Analytic::VirtualCurrencyPayment(const std::string& purchaseId, const std::string& product,
                                      std::int32_t amountOfProducts, std::int32_t price, const std::string& currency) {
    AdvancedLogged(
        [&](IBingoAnalyticAdvanced& s) { s.VirtualCurrencyPayment(purchaseId, product, amountOfProducts, price, currency); },
        "Failed to send VirtualCurrencyPayment event {0}");
}

void Analytic::StartBingoRound(std::int32_t gameSpeed, const std::string& bingoGame) {
    AdvancedLogged([&](IBingoAnalyticAdvanced& s) { s.StartBingoRound(gameSpeed, bingoGame); },
                   "Failed to send StartBingoRound event {0}");
}

void Analytic::EndBingoRound(const std::string& bingoGame, std::int32_t durationSeconds, bool successfulCompletion,
                             const AnalyticBalance& spent, const AnalyticBalance& roundRewards) {
    AdvancedLogged(
        [&](IBingoAnalyticAdvanced& s) {
            s.EndBingoRound(bingoGame, durationSeconds, successfulCompletion, spent, roundRewards);
        },
        "Failed to send EndBingoRound event {0}");
}

void Analytic::ItemAcquired(const std::string& transactionContext, std::int32_t amount, const std::string& itemId,
                            std::int64_t balance, bool realMoney, const std::optional<std::string>& itemType) {
    // Uses the silent walk, like the tutorial steps below; the other advanced reports log their
    // failures.
    Advanced([&](IBingoAnalyticAdvanced& s) {
        s.ItemAcquired(transactionContext, amount, itemId, balance, realMoney, itemType);
    });
}

void Analytic::TutorialStart() { Advanced([](IBingoAnalyticAdvanced& s) { s.TutorialStart(); }); }
void Analytic::TutorialStep(std::int32_t stepIndex) {
    Advanced([&](IBingoAnalyticAdvanced& s) { s.TutorialStep(stepIndex); });
}
void Analytic::TutorialComplete() { Advanced([](IBingoAnalyticAdvanced& s) { s.TutorialComplete(); }); }
void Analytic::TutorialSkip() { Advanced([](IBingoAnalyticAdvanced& s) { s.TutorialSkip(); }); }

// ---- Bugsnag only -------------------------------------------------------------------------------

void Analytic::SendBugsnagEvent(const std::string& name, const AnalyticParameters* parameters) {
    // Reads the separate pointer and not the lists, so it still reaches the adapter after the
    // lists were emptied. It is null before Create and after ClearServices.
    const auto& bugSnag = Lists().bugSnag;
    if (!bugSnag) return;
    try {
        bugSnag->SendEvent(name, parameters);
    } catch (...) {
    }
}

// The reference is to the shared state itself, so it shows later changes; copy the pointer to hold
// on to the current adapter.
const std::shared_ptr<BugSnagAnalytic>& Analytic::BugSnagAnalytic() { return Lists().bugSnag; }

// ---- the lists ----------------------------------------------------------------------------------

void Analytic::SetServices(std::vector<std::shared_ptr<IBingoAnalytic>> services) {
    State& state = Lists();
    // Must run before the std::move below, which leaves services without its entries.
    state.advanced = AdvancedOf(services);
    // With several Bugsnag adapters the last one wins; with none, the adapter already set is kept.
    for (const auto& service : services)
        if (auto bugSnag = std::dynamic_pointer_cast<::BugSnagAnalytic>(service)) state.bugSnag = bugSnag;
    state.analytics = std::move(services);
}

const std::vector<std::shared_ptr<IBingoAnalytic>>& Analytic::Services() {
    // Gives the returned reference something lasting to point to when there is no list. Otherwise
    // the reference is to the live list, which SetServices, StartApplication and ClearServices may
    // change or destroy, so callers should not keep it.
    static const ServiceList none;
    return Lists().analytics ? *Lists().analytics : none;
}

const std::vector<std::shared_ptr<IBingoAnalyticAdvanced>>& Analytic::AdvancedServices() {
    static const AdvancedList none;
    return Lists().advanced ? *Lists().advanced : none;
}

// True for an empty list as well, so after a start without consent this still reports true.
bool Analytic::HasServices() { return Lists().analytics.has_value(); }

void Analytic::ClearServices() {
    State& state = Lists();
    // reset removes the list itself rather than its entries, which is what turns HasServices false
    // again.
    state.analytics.reset();
    state.advanced.reset();
    state.bugSnag.reset();
}

std::string Analytic::RedactSecrets(const std::string& text) {
    // A member whose name speaks of a token, ticket, password, secret or key: its value (quoted,
    // possibly cut off at the end, or bare) becomes "[redacted]".
    static const std::regex secret(
        R"re(("[^"]*(?:token|ticket|password|passwd|secret|apikey|api_key|sessionkey|authorization)[^"]*"\s*:\s*)("(?:[^"\\]|\\.)*("|$)|[^,{}\[\]\s"]+))re",
        std::regex::icase | std::regex::ECMAScript);
    // $1 puts back the member name and colon, and the replacement brings its own quotes.
    // {"SessionTicket":"abc","Id":5} becomes {"SessionTicket":"[redacted]","Id":5}; a bare 123
    // also turns into a quoted text, and a value cut off before its closing quote gets one.
    return std::regex_replace(text, secret, "$1\"[redacted]\"");
}
