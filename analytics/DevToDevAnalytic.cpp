/*
 * Turns the game's analytics calls into devtodev records, and sends each record at once or puts it
 * in a persisted queue while that is not possible. A public call fills a record and passes it to
 * SendOrQueue; the record's Log makes the service call, while its Write and Event::Read carry it
 * through storage. Start or Login with a non-empty user id leads to StartDevToDev, which opens the
 * service, settles the user id, starts the queue's sending and then replays the store controller
 * and subscription that arrived too early. The started flag, the current user id and the queue are
 * shared by these paths and together decide whether a record may go straight out.
 */
#include "analytics/DevToDevAnalytic.h"

#include "analytics/Analytic.h"
#include "analytics/AnalyticRecords.h"
#include "core/Dispatcher.h"
#include "core/Logger.h"
#include "core/config/Configuration.h"
#include "engine/Application.h"
#include "player/Player.h"

using namespace AnalyticRecords;
using services::ServiceJson;

namespace {

// Parameters as devtodev takes them: integers, bools, doubles, non-empty texts cut to 255.
ServiceJson CustomParameters(const AnalyticParameters& parameters) {
    // An explicit object, so that the result is still an object when there are no parameters or
    // all of them are skipped.
    ServiceJson json = ServiceJson::object();
    for (const auto& [name, value] : parameters) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            // An empty text drops the whole parameter: {"a", ""} and {"b", 5} together give an
            // object with b alone.
            if (text->empty()) continue;
            json[name] = Cut(*text, DevToDevAnalytic::MAX_PARAM_LENGTH);
        } else {
            // Each alternative is stored with its own type, so a bool stays a bool and an integer
            // stays a number. The name is captured by an initializer because C++17 does not let a
            // lambda capture a structured binding directly.
            std::visit([&, &name = name](const auto& v) { json[name] = v; }, value);
        }
    }
    return json;
}

// Applied when Custom builds a record and again when the record is logged, so a name that was read
// back from storage is held to the limit as well.
std::string Name72(const std::string& name) { return Cut(name, DevToDevAnalytic::MAX_EVENT_LENGTH); }

}  // namespace

// ---- records ------------------------------------------------------------------------------------

Json DevToDevAnalytic::EventWithName::Write() const {
    // The base part comes first, then the record's own members. The member names in these Write
    // methods must match the ones Event::Read asks for, or a stored record comes back without its
    // data.
    Json json = Event::Write();
    json["Name"] = Name;
    return json;
}
void DevToDevAnalytic::EventWithName::Log(services::AnalyticsService& service) const {
    service.Call("customEvent", {{"name", Name72(Name)}});
}

Json DevToDevAnalytic::EventWithParameters::Write() const {
    Json json = EventWithName::Write();
    // Stored in full: empty and overlong texts stay in the record and are dealt with only when Log
    // builds the service call.
    json["Parameters"] = ParametersToJson(Parameters);
    return json;
}
void DevToDevAnalytic::EventWithParameters::Log(services::AnalyticsService& service) const {
    service.Call("customEvent", {{"name", Name72(Name)}, {"parameters", CustomParameters(Parameters)}});
}

Json DevToDevAnalytic::StartProgressionEvent::Write() const {
    Json json = Event::Write();
    json["GameSpeed"] = GameSpeed;
    json["BingoGame"] = BingoGame;
    // The previous game is part of the record, since by the time a queued record is sent the
    // adapter may already be several rounds further on.
    json["PrevBingoGame"] = PrevBingoGame;
    return json;
}
void DevToDevAnalytic::StartProgressionEvent::Log(services::AnalyticsService& service) const {
    service.Call("startProgressionEvent",
                 {{"name", BingoGame}, {"difficulty", GameSpeed}, {"source", PrevBingoGame}});
}

Json DevToDevAnalytic::FinishProgressionEvent::Write() const {
    Json json = Event::Write();
    json["BingoGame"] = BingoGame;
    json["DurationSeconds"] = DurationSeconds;
    json["SuccessfulCompletion"] = SuccessfulCompletion;
    json["Spent"] = BalanceToJson(Spent);
    json["RoundRewards"] = BalanceToJson(RoundRewards);
    return json;
}
void DevToDevAnalytic::FinishProgressionEvent::Log(services::AnalyticsService& service) const {
    // BalanceToJson gives the storage form, and the ServiceJson conversion turns it into the type
    // the service takes; storage and service thus share one layout of a balance.
    service.Call("finishProgressionEvent", {{"name", BingoGame},
                                            {"duration", DurationSeconds},
                                            {"success", SuccessfulCompletion},
                                            {"spent", ServiceJson(BalanceToJson(Spent))},
                                            {"earned", ServiceJson(BalanceToJson(RoundRewards))}});
}

Json DevToDevAnalytic::LevelUpEvent::Write() const {
    Json json = Event::Write();
    json["Level"] = Level;
    json["Balance"] = BalanceToJson(Balance);
    return json;
}
void DevToDevAnalytic::LevelUpEvent::Log(services::AnalyticsService& service) const {
    service.Call("levelUp", {{"level", Level}, {"balance", ServiceJson(BalanceToJson(Balance))}});
}

Json DevToDevAnalytic::CurrentBalanceEvent::Write() const {
    Json json = Event::Write();
    json["Balance"] = BalanceToJson(Balance);
    return json;
}
void DevToDevAnalytic::CurrentBalanceEvent::Log(services::AnalyticsService& service) const {
    service.Call("currentBalance", {{"balance", ServiceJson(BalanceToJson(Balance))}});
}

Json DevToDevAnalytic::CurrencyAccrualEvent::Write() const {
    Json json = Event::Write();
    json["CurrencyName"] = CurrencyName;
    json["CurrencyAmount"] = CurrencyAmount;
    json["Source"] = Source;
    json["RealMoney"] = RealMoney;
    return json;
}
void DevToDevAnalytic::CurrencyAccrualEvent::Log(services::AnalyticsService& service) const {
    // The flag is stored as a bool and becomes a word only here: true is sent as "Bought", false
    // as "Earned".
    service.Call("currencyAccrual", {{"currencyName", CurrencyName},
                                     {"currencyAmount", CurrencyAmount},
                                     {"source", Source},
                                     {"accrualType", RealMoney ? "Bought" : "Earned"}});
}

// The record carries no data, so Event::Read can rebuild it from its type tag alone.
void DevToDevAnalytic::FacebookConnectEvent::Log(services::AnalyticsService& service) const {
    service.Call("socialNetworkConnect", {{"network", "Facebook"}});
}

Json DevToDevAnalytic::VirtualCurrencyPaymentEvent::Write() const {
    Json json = Event::Write();
    json["PurchaseId"] = PurchaseId;
    json["PurchaseType"] = PurchaseType;
    json["PurchaseAmount"] = PurchaseAmount;
    json["PurchasePrice"] = PurchasePrice;
    json["PurchaseCurrency"] = PurchaseCurrency;
    return json;
}
void DevToDevAnalytic::VirtualCurrencyPaymentEvent::Log(services::AnalyticsService& service) const {
    service.Call("virtualCurrencyPayment", {{"purchaseId", PurchaseId},
                                            {"purchaseType", PurchaseType},
                                            {"purchaseAmount", PurchaseAmount},
                                            {"purchasePrice", PurchasePrice},
                                            {"purchaseCurrency", PurchaseCurrency}});
}

Json DevToDevAnalytic::Tutorial::Write() const {
    Json json = Event::Write();
    json["Value"] = Value;
    return json;
}
void DevToDevAnalytic::Tutorial::Log(services::AnalyticsService& service) const {
    // One number covers the whole tutorial: a step index, or one of the marks that TutorialStart,
    // TutorialComplete and TutorialSkip pass to Step.
    service.Call("tutorial", {{"step", Value}});
}

Json DevToDevAnalytic::RealCurrencyPayment::Write() const {
    Json json = Event::Write();
    json["OrderId"] = OrderId;
    json["Price"] = Price;
    json["ProductId"] = ProductId;
    json["CurrencyCode"] = CurrencyCode;
    return json;
}
void DevToDevAnalytic::RealCurrencyPayment::Log(services::AnalyticsService& service) const {
    service.Call("realCurrencyPayment",
                 {{"orderId", OrderId}, {"price", Price}, {"productId", ProductId}, {"currencyCode", CurrencyCode}});
}

// Picks the record's class by its "$type" text and fills it member by member. It throws
// JsonException for a value that is not an object or for an unknown type, so it does not return
// null. A new kind of record needs a branch here, otherwise its stored form can be written but not
// read back.
std::unique_ptr<DevToDevAnalytic::Event> DevToDevAnalytic::Event::Read(const Json& json) {
    if (!json.is_object()) throw JsonException("a record is not an object");
    const std::string type = Text(json, "$type");
    // A missing balance is not an error: a stored LevelUpEvent that has "Level" but no "Balance"
    // is read with its level and a default AnalyticBalance.
    auto balance = [&](const char* member) {
        auto it = json.find(member);
        return it == json.end() ? AnalyticBalance{} : BalanceFromJson(*it);
    };
    if (type == "DevToDevAnalytic.EventWithName") {
        auto e = std::make_unique<EventWithName>();
        e->Name = Text(json, "Name");
        return e;
    }
    if (type == "DevToDevAnalytic.EventWithParameters") {
        auto e = std::make_unique<EventWithParameters>();
        e->Name = Text(json, "Name");
        // Without the member the record keeps its default Parameters and is still sent as an
        // EventWithParameters.
        if (auto it = json.find("Parameters"); it != json.end()) e->Parameters = ParametersFromJson(*it);
        return e;
    }
    if (type == "DevToDevAnalytic.StartProgressionEvent") {
        auto e = std::make_unique<StartProgressionEvent>();
        // Narrowing to 32 bits loses nothing for records written here, since the values came from
        // 32-bit arguments in the first place.
        e->GameSpeed = static_cast<std::int32_t>(Integer(json, "GameSpeed"));
        e->BingoGame = Text(json, "BingoGame");
        e->PrevBingoGame = Text(json, "PrevBingoGame");
        return e;
    }
    if (type == "DevToDevAnalytic.FinishProgressionEvent") {
        auto e = std::make_unique<FinishProgressionEvent>();
        e->BingoGame = Text(json, "BingoGame");
        e->DurationSeconds = static_cast<std::int32_t>(Integer(json, "DurationSeconds"));
        e->SuccessfulCompletion = Flag(json, "SuccessfulCompletion");
        e->Spent = balance("Spent");
        e->RoundRewards = balance("RoundRewards");
        return e;
    }
    if (type == "DevToDevAnalytic.LevelUpEvent") {
        auto e = std::make_unique<LevelUpEvent>();
        e->Level = static_cast<std::int32_t>(Integer(json, "Level"));
        e->Balance = balance("Balance");
        return e;
    }
    if (type == "DevToDevAnalytic.CurrentBalanceEvent") {
        auto e = std::make_unique<CurrentBalanceEvent>();
        e->Balance = balance("Balance");
        return e;
    }
    if (type == "DevToDevAnalytic.CurrencyAccrualEvent") {
        auto e = std::make_unique<CurrencyAccrualEvent>();
        e->CurrencyName = Text(json, "CurrencyName");
        e->CurrencyAmount = static_cast<std::int32_t>(Integer(json, "CurrencyAmount"));
        e->Source = Text(json, "Source");
        e->RealMoney = Flag(json, "RealMoney");
        return e;
    }
    if (type == "DevToDevAnalytic.FacebookConnectEvent") return std::make_unique<FacebookConnectEvent>();
    if (type == "DevToDevAnalytic.VirtualCurrencyPaymentEvent") {
        auto e = std::make_unique<VirtualCurrencyPaymentEvent>();
        e->PurchaseId = Text(json, "PurchaseId");
        e->PurchaseType = Text(json, "PurchaseType");
        e->PurchaseAmount = static_cast<std::int32_t>(Integer(json, "PurchaseAmount"));
        e->PurchasePrice = static_cast<std::int32_t>(Integer(json, "PurchasePrice"));
        e->PurchaseCurrency = Text(json, "PurchaseCurrency");
        return e;
    }
    if (type == "DevToDevAnalytic.Tutorial") {
        auto e = std::make_unique<Tutorial>();
        e->Value = static_cast<std::int32_t>(Integer(json, "Value"));
        return e;
    }
    if (type == "DevToDevAnalytic.RealCurrencyPayment") {
        auto e = std::make_unique<RealCurrencyPayment>();
        e->OrderId = Text(json, "OrderId");
        e->Price = Number(json, "Price");
        e->ProductId = Text(json, "ProductId");
        e->CurrencyCode = Text(json, "CurrencyCode");
        return e;
    }
    throw JsonException("unknown record type \"" + type + "\"");
}

// ---- the adapter --------------------------------------------------------------------------------

engine::Event<>& DevToDevAnalytic::Initialized() {
    // Created on the first call, and that creation is thread-safe in C++. Subscribers can
    // therefore register before an adapter exists, and the one event serves every instance.
    static engine::Event<> event;
    return event;
}

// Clears this flag alone; started, the queue and the subscribers of Initialized() stay as they
// are.
void DevToDevAnalytic::ResetForTests() { isInitialized = false; }

DevToDevAnalytic::DevToDevAnalytic(services::AnalyticsService& service) : service(service) {
    eventsQueue = std::make_shared<Queue>(PersistedQueueBase::Options{
        EVENTS_QUEUE_PERSISTENCE_KEY, "Queue<DevToDevAnalytic.Event>", MAX_ITEMS_IN_QUEUE, "devtodev"});
    // Loaded before the first event can arrive. Records left from an earlier run then make the
    // queue non-empty, which sends new events to its end instead of past them.
    eventsQueue->Load();
}

// The queue must be empty too, to keep events in order: with the service started, a user id known
// and two records still waiting, a new event joins them as the third rather than overtaking them.
bool DevToDevAnalytic::CanSendNow() const { return started && !currentUserId.empty() && eventsQueue->Empty(); }

// Takes ownership. A record sent directly is destroyed on return, a queued one moves into the
// queue; an exception from Log passes on to the caller.
void DevToDevAnalytic::SendOrQueue(std::unique_ptr<Event> event) {
    if (CanSendNow())
        event->Log(service);
    else
        eventsQueue->Add(std::move(event));
}

// Null and empty parameters differ: null gives an EventWithName, whose call has no "parameters"
// entry, while an empty set gives an EventWithParameters with an empty object.
void DevToDevAnalytic::Custom(const std::string& name, const AnalyticParameters* parameters) {
    if (!parameters) {
        auto event = std::make_unique<EventWithName>();
        event->Name = Name72(name);
        SendOrQueue(std::move(event));
        return;
    }
    auto event = std::make_unique<EventWithParameters>();
    event->Name = Name72(name);
    // A copy, because many callers pass the address of a local that is gone by the time a queued
    // record is sent.
    event->Parameters = *parameters;
    SendOrQueue(std::move(event));
}

void DevToDevAnalytic::Start(Player* player, const std::string& userId, AnrManager* anrManager, ApplicationMode mode,
                             IFriendsCounts* friendsList) {
    // The fields are filled before StartDevToDev, which reads the player, the id and the property
    // sources. With an empty id the service stays closed, and events collect in the queue until
    // Login brings an id.
    host = player;
    this->player = player;
    this->anrManager = anrManager;
    this->friendsList = friendsList;
    applicationMode = mode;
    currentUserId = userId;
    if (!userId.empty()) StartDevToDev();
}

void DevToDevAnalytic::StartDevToDev() {
    // The player may be absent; the start call then reports level 1.
    Player* current = player.Get();
    service.Start({{"appKey", Configuration::Instance().devToDevAppKey},
                   {"userId", currentUserId},
                   {"trackingAvailability", true},
                   {"currentLevel", current ? current->Experience().Level() : 1},
                   {"logLevel", "No"}},
                  engine::Application::persistentDataPath());
    // Set before the steps below, because SetStoreController returns early while started is false
    // and the property follower's condition tests it as well.
    started = true;
    isInitialized = true;
    // False means that the user did not change, so a differing id known to the service is replaced
    // by this one instead of being switched to.
    TakeUserId(currentUserId, false);
    // Both lambdas are evaluated when needed, so the follower sees the player and user id of that
    // moment. The condition leaves out the queue check of CanSendNow: properties are not records
    // and do not wait behind them.
    properties.Listen(
        AnalyticUserProperties::Service::DevToDev, propertySink, [this] { return PropertySources(); },
        [this] { return started && !currentUserId.empty(); });
    // Replays a call that came before the start and could only be remembered. The callback
    // parameter is taken by value, so the member is copied first and then safely moved over
    // itself.
    if (controller || onStoreInitialized) SetStoreController(controller, extensions, onStoreInitialized);
    if (pendingSubscriptionProduct) {
        services::StoreProduct product = std::move(*pendingSubscriptionProduct);
        // Emptied before reporting, so a product whose report throws is not left pending and
        // reported again by a later start.
        pendingSubscriptionProduct.reset();
        ReportSubscription(product);
    }
    // Raised last, so subscribers find the flags set and the queue's sending under way. The empty
    // handler drops their exceptions, which therefore do not reach Start or Login.
    Initialized().InvokeIsolated([](std::exception_ptr) {});
}

void DevToDevAnalytic::SetStoreController(services::StoreController* storeController,
                                          services::StoreExtensions* extensionProvider,
                                          std::function<void()> onInitialized) {
    // Remembered before the started check, because StartDevToDev passes these same three values
    // back in once the service is open.
    controller = storeController;
    extensions = extensionProvider;
    onStoreInitialized = std::move(onInitialized);
    if (!started) return;
    // The payment manager waits for this answer, so a refusal must not keep the shop closed.
    try {
        service.Call("subscriptionTracking", ServiceJson::object());
        // The history is sent only when the service asks for it; a failure in this check or in
        // either call is logged by the same handler.
        if (service.IsRestoreTransactionHistoryRequired())
            service.Call("sendSubscriptionHistory", ServiceJson::object());
    } catch (...) {
        Logger::LogError("FAILURE: SetStoreController " + ExceptionText(std::current_exception()),
                         LoggerGroups::ANALYTIC);
    }
    // Outside the try, so the callback is scheduled after a failure as well. The lambda owns its
    // own copy, and replacing onStoreInitialized before it runs does not affect it.
    Dispatcher::ExecuteInUpdate(
        [done = onStoreInitialized] {
            // The callback can be empty, since StartDevToDev replays the call when a controller
            // alone was set.
            if (done) done();
        },
        0);
}

void DevToDevAnalytic::TakeUserId(const std::string& userId, bool userWasChanged) {
    // An empty id also leaves the queue and the properties alone, so records keep waiting for a
    // real user.
    if (userId.empty()) return;
    // The lambda holds references to this method's arguments, so it may run only while the call is
    // in progress. With a tracked id "A" and a new id "B", a change of user sends setUserId with
    // B, otherwise replaceUserId from A to B; equal ids send nothing.
    service.GetUserId([&](const std::string& trackedId) {
        if (trackedId != userId) {
            if (userWasChanged)
                service.Call("setUserId", {{"userId", userId}});
            else
                service.Call("replaceUserId", {{"fromUserId", trackedId}, {"toUserId", userId}});
        }
    });
    // Placed after the id exchange so that waiting records follow it to the service. The queue
    // lends each record by reference and keeps ownership.
    eventsQueue->StartSending(host.Get(), [this](Event& event) { event.Log(service); });
    // A full push of the properties, so that after a login the card does not depend on a later
    // change of some property.
    AnalyticUserProperties::SetAll(AnalyticUserProperties::Service::DevToDev, propertySink, PropertySources());
}

AnalyticUserProperties::Sources DevToDevAnalytic::PropertySources() const {
    // Built anew on each request; the player pointer is null when the player is gone, and nothing
    // here should be cached by the receiver.
    return {player.Get(), friendsList, anrManager, applicationMode, currentUserId};
}

void DevToDevAnalytic::PropertySink::SetProperty(const std::string& name,
                                                 const AnalyticUserProperties::Value& value) {
    // Failures are caught per property, so one refused value does not stop the caller from setting
    // the rest.
    try {
        if (const auto* text = std::get_if<std::optional<std::string>>(&value)) {
            // Both no value and an empty text remove the key from the user card instead of storing
            // a blank. In the other branch the first star reaches the optional and the second its
            // string.
            if (!*text || (*text)->empty())
                owner.service.Call("userCardUnset", {{"key", name}});
            else
                owner.service.Call("userCardSet", {{"key", name}, {"value", **text}});
        } else if (const auto* flag = std::get_if<bool>(&value)) {
            owner.service.Call("userCardSet", {{"key", name}, {"value", *flag}});
        } else {
            // Both integer widths are sent as 64 bits. Should the variant hold some other
            // alternative, std::get throws and the handler below logs it.
            std::int64_t number = std::holds_alternative<std::int64_t>(value) ? std::get<std::int64_t>(value)
                                                                              : std::get<std::int32_t>(value);
            owner.service.Call("userCardSet", {{"key", name}, {"value", number}});
        }
    } catch (...) {
        AnalyticUserProperties::LogFailure(owner.Name(), name, std::current_exception());
    }
}

void DevToDevAnalytic::PropertySink::SetCurrentLevel(std::int32_t level) {
    try {
        // The level has a service call of its own and is not written as a user card key.
        owner.service.Call("currentLevel", {{"level", level}});
    } catch (...) {
        AnalyticUserProperties::LogFailure(owner.Name(), "level", std::current_exception());
    }
}

void DevToDevAnalytic::Subscription(double, const std::string&, const std::string&, const std::string&,
                                    const services::StoreProduct* product) {
    // The product is the one argument used here, so without it there is nothing to report.
    if (!product) return;
    if (started)
        ReportSubscription(*product);
    else
        pendingSubscriptionProduct = *product;
}

void DevToDevAnalytic::ReportSubscription(const services::StoreProduct& product) {
    // The receipt carries the store's purchase token: it stays on the phone.
    service.Call("subscriptionPayment", {{"productId", product.definition().id},
                                         {"storeSpecificId", product.definition().storeSpecificId},
                                         {"price", product.metadata().localizedPrice},
                                         {"currency", product.metadata().isoCurrencyCode},
                                         {"transactionId", product.transactionID()}});
}

void DevToDevAnalytic::WithdrawConsent() {
    if (started) service.Call("setTrackingAvailability", {{"enabled", false}});
}

void DevToDevAnalytic::Login(const std::string& userId, bool userIdChanged, const AnalyticParameters& parameters) {
    // Stored first, because StartDevToDev reads the id from the member and not from an argument.
    currentUserId = userId;
    if (started)
        TakeUserId(userId, userIdChanged);
    else if (!userId.empty())
        StartDevToDev();
    // Recorded after the id is settled. If the service is still closed, or older records are
    // waiting, the login event takes its place in the queue.
    Custom("login", &parameters);
}

void DevToDevAnalytic::SendEvent(const std::string& eventName, const AnalyticParameters* parameters) {
    Custom(eventName, parameters);
}

void DevToDevAnalytic::SendError(const std::string& eventName, std::exception_ptr exception) {
    // Without an exception there is no text to attach, so the error goes out as a bare event name.
    if (!exception) {
        Custom(eventName, nullptr);
        return;
    }
    // Cut here already, unlike other parameters, so a long exception text does not fill the stored
    // queue either.
    AnalyticParameters parameters{{"exception", Cut(ExceptionText(exception), MAX_PARAM_LENGTH)}};
    Custom(eventName, &parameters);
}

void DevToDevAnalytic::SendUniqueEvent(const std::string& eventId) { Custom(eventId, nullptr); }

void DevToDevAnalytic::LevelStart(const std::string& levelName, const std::string& type, std::int64_t balanceCoins) {
    AnalyticParameters p{{"level_name", levelName}, {"type", type}, {"balance_coins", balanceCoins}};
    Custom("level_start", &p);
}

void DevToDevAnalytic::LevelQuit(const std::string& levelName, const std::string& type, std::int64_t balanceCoins) {
    AnalyticParameters p{{"level_name", levelName}, {"type", type}, {"balance_coins", balanceCoins}};
    Custom("level_quit", &p);
}

void DevToDevAnalytic::FirstInteraction() { Custom("first_interaction", nullptr); }

void DevToDevAnalytic::FlushEvents() {
    // Skipped while records wait in the adapter's own queue; this call concerns the events the
    // service itself has buffered.
    if (CanSendNow()) service.Call("sendBufferedEvents", ServiceJson::object());
}

void DevToDevAnalytic::InitiatedCheckout(const std::string& itemId, const std::string& itemType,
                                         std::int32_t numItems, const std::string& currency, float price) {
    // The braces widen numItems to the variant's 64-bit integer and the cast makes the price a
    // double. Widening does not restore digits: a float price of 4.99 goes out as about
    // 4.98999977. The item type is sent under "item_name".
    AnalyticParameters p{{"item_id", itemId}, {"item_name", itemType}, {"num_items", std::int64_t{numItems}},
                         {"currency", currency}, {"price", static_cast<double>(price)}};
    Custom("begin_checkout", &p);
}

void DevToDevAnalytic::PurchaseCancelled(const std::string& itemId, const std::string& itemType,
                                         std::int32_t numItems, const std::string& currency, float price) {
    AnalyticParameters p{{"item_id", itemId}, {"item_name", itemType}, {"num_items", std::int64_t{numItems}},
                         {"currency", currency}, {"price", static_cast<double>(price)}};
    Custom("purchase_cancelled", &p);
}

void DevToDevAnalytic::AdTimeOut(bool rewarded, const std::string& advertisingNetwork) {
    AnalyticParameters p{{"network", advertisingNetwork}, {"rewarded", rewarded}};
    Custom("ad_time_out", &p);
}

void DevToDevAnalytic::Purchase(double price, const std::string& itemId, const std::string&,
                                const std::string& transactionId, const std::string& currency, std::int32_t) {
    // Goes through the queue like other events, so a payment made before the start is stored and
    // sent later. The item type and the count are not part of the record.
    auto event = std::make_unique<RealCurrencyPayment>();
    event->OrderId = transactionId;
    event->Price = price;
    event->ProductId = itemId;
    event->CurrencyCode = currency;
    SendOrQueue(std::move(event));
}

void DevToDevAnalytic::FacebookConnect() { SendOrQueue(std::make_unique<FacebookConnectEvent>()); }

void DevToDevAnalytic::LevelUp(std::int32_t level, const AnalyticBalance& balance) {
    auto event = std::make_unique<LevelUpEvent>();
    event->Level = level;
    event->Balance = balance;
    SendOrQueue(std::move(event));
}

void DevToDevAnalytic::CurrentBalance(const AnalyticBalance& balance) {
    auto event = std::make_unique<CurrentBalanceEvent>();
    event->Balance = balance;
    SendOrQueue(std::move(event));
}

namespace {
// Step indexes share one number range with the marks below: start is -1, complete is -2 and skip
// is 0. An index must therefore be 1 or higher to remain distinct from them.
std::unique_ptr<DevToDevAnalytic::Tutorial> Step(std::int32_t value) {
    auto event = std::make_unique<DevToDevAnalytic::Tutorial>();
    event->Value = value;
    return event;
}
}  // namespace

void DevToDevAnalytic::TutorialStart() { SendOrQueue(Step(-1)); }
void DevToDevAnalytic::TutorialComplete() { SendOrQueue(Step(-2)); }
void DevToDevAnalytic::TutorialStep(std::int32_t stepIndex) { SendOrQueue(Step(stepIndex)); }
void DevToDevAnalytic::TutorialSkip() { SendOrQueue(Step(0)); }

void DevToDevAnalytic::VirtualCurrencyPayment(const std::string& purchaseId, const std::string& product,
                                              std::int32_t amountOfProducts, std::int32_t price,
                                              const std::string& currency) {
    auto event = std::make_unique<VirtualCurrencyPaymentEvent>();
    event->PurchaseId = purchaseId;
    // The product's name becomes the purchase type; the id stays separate in PurchaseId.
    event->PurchaseType = product;
    event->PurchaseAmount = amountOfProducts;
    event->PurchasePrice = price;
    event->PurchaseCurrency = currency;
    SendOrQueue(std::move(event));
}

void DevToDevAnalytic::ItemAcquired(const std::string& transactionContext, std::int32_t amount,
                                    const std::string& itemId, std::int64_t, bool realMoney,
                                    const std::optional<std::string>&) {
    // The item id serves as the currency name and the context as the source; the balance and item
    // type are ignored. For example 50 of "coins" with realMoney false is sent as an accrual of 50
    // coins, "Earned".
    auto event = std::make_unique<CurrencyAccrualEvent>();
    event->CurrencyName = itemId;
    event->CurrencyAmount = amount;
    event->Source = transactionContext;
    event->RealMoney = realMoney;
    SendOrQueue(std::move(event));
}

void DevToDevAnalytic::StartBingoRound(std::int32_t gameSpeed, const std::string& bingoGame) {
    auto event = std::make_unique<StartProgressionEvent>();
    event->GameSpeed = gameSpeed;
    event->BingoGame = bingoGame;
    // Read before the next line overwrites it. Starting game A and then game B gives B's record A
    // as its source; swapping the two lines would make every round its own predecessor.
    event->PrevBingoGame = prevBingoGame;
    prevBingoGame = bingoGame;
    SendOrQueue(std::move(event));
}

void DevToDevAnalytic::EndBingoRound(const std::string& bingoGame, std::int32_t durationSeconds,
                                     bool successfulCompletion, const AnalyticBalance& spent,
                                     const AnalyticBalance& roundRewards) {
    // Leaves prevBingoGame alone, since the next StartBingoRound still has to name this game. The
    // balances are copied into the record, so the caller's may change while it waits.
    auto event = std::make_unique<FinishProgressionEvent>();
    event->BingoGame = bingoGame;
    event->DurationSeconds = durationSeconds;
    event->SuccessfulCompletion = successfulCompletion;
    event->Spent = spent;
    event->RoundRewards = roundRewards;
    SendOrQueue(std::move(event));
}
