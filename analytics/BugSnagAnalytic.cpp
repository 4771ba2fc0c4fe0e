/*
 * Turns game events into Bugsnag breadcrumbs and errors into Bugsnag reports. The event methods
 * build a record and pass it to SendOrQueue, which logs it at once or puts it in a persistent
 * queue until the client is ready and the user is known. Write and Read give the records their
 * stored form, and Log sends them. Start configures the client, and TakeUserId then sets the user,
 * releases the queue and sends the player's properties. In the other direction, errors found by
 * the client are passed to the game's update and raised as ErrorRegistered.
 */
#include "analytics/BugSnagAnalytic.h"

#include <algorithm>

#include "analytics/Analytic.h"
#include "analytics/AnalyticRecords.h"
#include "core/Dispatcher.h"
#include "engine/Debug.h"
#include "engine/runtime/TextLimits.h"
#include "engine/storage/TextResources.h"
#include "player/Player.h"

using namespace AnalyticRecords;

namespace {

// Applied again in the Log methods although SendOrQueue has already cut the name, which covers
// records read back from storage.
std::string Name512(const std::string& name) { return Cut(name, BugSnagAnalytic::MAX_EVENT_LENGTH); }

services::ServiceJson Metadata(const Json& parameters) { return services::ServiceJson(parameters); }

}  // namespace

// ---- records ------------------------------------------------------------------------------------

Json BugSnagAnalytic::Event::Write() const { return Json{{"$type", TypeName()}, {"Name", Name}}; }

// A plain event has no details, so the breadcrumb gets an empty object.
void BugSnagAnalytic::Event::Log(services::BugsnagClient& client) const {
    client.LeaveBreadcrumb(Name512(Name), services::ServiceJson::object());
}

// Adds to the base record, so the type and name are written in one place; Read expects the nested
// "Exception" object in this form.
Json BugSnagAnalytic::Error::Write() const {
    Json json = Event::Write();
    json["Exception"] = Json{{"Message", Message}, {"StackTrace", StackTrace}};
    return json;
}

// The one kind of record that becomes a report of its own; the others leave breadcrumbs.
void BugSnagAnalytic::Error::Log(services::BugsnagClient& client) const {
    client.Notify(Name512(Name), Message, StackTrace);
}

Json BugSnagAnalytic::EventWithStringParameter::Write() const {
    Json json = Event::Write();
    json["ParameterName"] = ParameterName;
    json["ParameterValue"] = ParameterValue;
    return json;
}

void BugSnagAnalytic::EventWithStringParameter::Log(services::BugsnagClient& client) const {
    // The inner pair becomes one member of an object, with the parameter's name as its key.
    client.LeaveBreadcrumb(Name512(Name), services::ServiceJson{{ParameterName, ParameterValue}});
}

Json BugSnagAnalytic::EventWithParameters::Write() const {
    Json json = Event::Write();
    json["Parameters"] = ParametersToJson(Parameters);
    return json;
}

void BugSnagAnalytic::EventWithParameters::Log(services::BugsnagClient& client) const {
    client.LeaveBreadcrumb(Name512(Name), Metadata(ParametersToJson(Parameters)));
}

// The inverse of Write: "$type" picks the class, each branch fills what is special to it, and the
// name shared by them is read last. A new kind of record needs a branch here, or its stored form
// is refused with an exception.
std::unique_ptr<BugSnagAnalytic::Event> BugSnagAnalytic::Event::Read(const Json& json) {
    if (!json.is_object()) throw JsonException("a record is not an object");
    const std::string type = Text(json, "$type");
    std::unique_ptr<Event> event;
    if (type == "BugSnagAnalytic.Event") {
        event = std::make_unique<Event>();
    } else if (type == "BugSnagAnalytic.Error") {
        auto error = std::make_unique<Error>();
        // A missing or malformed "Exception" leaves the message and stack at their defaults, so
        // the error still keeps its name.
        if (auto it = json.find("Exception"); it != json.end() && it->is_object()) {
            error->Message = Text(*it, "Message");
            error->StackTrace = Text(*it, "StackTrace");
        }
        event = std::move(error);
    } else if (type == "BugSnagAnalytic.EventWithStringParameter") {
        auto one = std::make_unique<EventWithStringParameter>();
        one->ParameterName = Text(json, "ParameterName");
        one->ParameterValue = Text(json, "ParameterValue");
        event = std::move(one);
    } else if (type == "BugSnagAnalytic.EventWithParameters") {
        auto many = std::make_unique<EventWithParameters>();
        if (auto it = json.find("Parameters"); it != json.end()) many->Parameters = ParametersFromJson(*it);
        event = std::move(many);
    } else {
        throw JsonException("unknown record type \"" + type + "\"");
    }
    event->Name = Text(json, "Name");
    return event;
}

// ---- the adapter --------------------------------------------------------------------------------

BugSnagAnalytic::BugSnagAnalytic(services::BugsnagClient& client) : client(client) {
    eventsQueue = std::make_shared<Queue>(PersistedQueueBase::Options{
        EVENTS_QUEUE_PERSISTENCE_KEY, "Queue<BugSnagAnalytic.Event>", MAX_ITEMS_IN_QUEUE, "Bugsnag"});
    // Loaded during construction, so records left by an earlier run stand ahead of those added in
    // this one.
    eventsQueue->Load();
}

// The queue must be empty too, or a new record would overtake those still waiting: with two in the
// queue, a third joins behind them even when the client is ready.
bool BugSnagAnalytic::CanSendNow() const { return initialized && !currentUserId.empty() && eventsQueue->Empty(); }

void BugSnagAnalytic::SendOrQueue(std::unique_ptr<Event> event) {
    // Cut before the choice below, so the stored form is limited as well as the sent one.
    event->Name = Name512(event->Name);
    if (CanSendNow())
        event->Log(client);
    else
        eventsQueue->Add(std::move(event));
}

void BugSnagAnalytic::Breadcrumb(const std::string& name, AnalyticParameters parameters) {
    // Without parameters the simpler record is used, which is stored without a "Parameters"
    // member.
    if (parameters.empty()) {
        auto event = std::make_unique<Event>();
        event->Name = name;
        SendOrQueue(std::move(event));
        return;
    }
    auto event = std::make_unique<EventWithParameters>();
    event->Name = name;
    event->Parameters = std::move(parameters);
    SendOrQueue(std::move(event));
}

void BugSnagAnalytic::Start(Player* player, const std::string& userId, AnrManager*, ApplicationMode mode,
                            IFriendsCounts* friendsList) {
    // These members are filled before anything below runs, because TakeUserId and PropertySources
    // read them.
    applicationMode = mode;
    this->friendsList = friendsList;
    this->player = player;
    host = player;
    currentUserId = userId;
    if (auto settingsText = engine::TextResources::Load(SETTINGS_RESOURCE)) {
        // A settings file nested past the limit would overflow the parser's stack: read as broken.
        Json settings = engine::JsonNestsTooDeep(*settingsText) ? Json(Json::value_t::discarded)
                                                                : Json::parse(*settingsText, nullptr, false);
        // Broken JSON isn't an object, so it ends up with an empty key and takes the same exit as
        // a file that has none.
        std::string apiKey = settings.is_object() ? Text(settings, "apiKey") : std::string();
        if (apiKey.empty()) {
            engine::Debug::LogError(
                "Bugsnag not auto started as the API key is not set in the Bugsnag Settings window.");
            // Leaves initialized false, so records keep going to the queue and a later Login
            // doesn't touch the client.
            return;
        }
        services::BugsnagConfiguration configuration;
        configuration.ApiKey = apiKey;
        // A setting that is missing or of the wrong type leaves the configuration's own default in
        // place.
        if (auto it = settings.find("autoDetectAnrs"); it != settings.end() && it->is_boolean())
            configuration.AutoDetectAnrs = it->get<bool>();
        // Accepts whole numbers too, so 5 is read as 5.0.
        if (auto it = settings.find("anrThresholdSeconds"); it != settings.end() && it->is_number())
            configuration.AnrThresholdSeconds = it->get<double>();
        // The callback can outlast the adapter, so it holds a weak pointer. This needs the adapter
        // to be owned by a shared_ptr; otherwise the pointer is empty and no error reaches
        // ErrorRegistered.
        std::weak_ptr<BugSnagAnalytic> self = weak_from_this();
        // The reporter calls this on whatever thread found the error; the game hears of it on its own.
        configuration.OnSendError = [self](services::BugsnagEvent& event) {
            // The event is copied into the task because the task runs after this callback has
            // returned, when the reference may no longer be valid.
            Dispatcher::ExecuteInUpdate(
                [self, event] {
                    if (auto adapter = self.lock()) adapter->ErrorRegistered.Invoke(event);
                },
                0);
            // Tells the client to go on and deliver the report.
            return true;
        };
        client.Start(std::move(configuration));
    }
    // Has to be set before TakeUserId, whose property pass leaves out the VIP group while the
    // service isn't initialised.
    initialized = true;
    if (!currentUserId.empty()) TakeUserId(currentUserId);
    // Subscribed after the full set has gone out. The second function is asked at each notice, so
    // if the user id is still empty here, a later Login brings the handlers to life without
    // another Listen.
    properties.Listen(
        AnalyticUserProperties::Service::Bugsnag, propertySink, [this] { return PropertySources(); },
        [this] { return initialized && !currentUserId.empty(); });
}

// Runs once the client is ready and again at each login. The user is set first, so that records
// leaving the queue are sent under the new id.
void BugSnagAnalytic::TakeUserId(const std::string& userId) {
    // The reporter's user is the backend id alone: no e-mail, no name.
    if (!userId.empty()) client.SetUser(userId, "", "");
    // Each record sends itself through its own Log, so the queue needn't know the kinds.
    eventsQueue->StartSending(host.Get(), [this](Event& event) { event.Log(client); });
    AnalyticUserProperties::SetAll(AnalyticUserProperties::Service::Bugsnag, propertySink, PropertySources());
}

AnalyticUserProperties::Sources BugSnagAnalytic::PropertySources() const {
    // The watchdog is left null: the properties read from it are asked for by devtodev alone. The
    // player may be gone by now, in which case its groups are skipped.
    return {player.Get(), friendsList, nullptr, applicationMode, currentUserId};
}

void BugSnagAnalytic::PropertySink::SetProperty(const std::string& name, const AnalyticUserProperties::Value& value) {
    try {
        services::ServiceJson json;
        // Handled apart from the other types so that an absent text becomes an empty one.
        if (const auto* text = std::get_if<std::optional<std::string>>(&value))
            json = text->value_or("");
        else
            std::visit(
                [&json](const auto& v) {
                    // The visitor is compiled for each alternative, including the optional text
                    // already dealt with above; this check leaves that one out.
                    if constexpr (!std::is_same_v<std::decay_t<decltype(v)>, std::optional<std::string>>) json = v;
                },
                value);
        // The name serves as both section and key, so "coins" ends up as a section of its own with
        // one entry.
        owner.client.AddMetadata(name, name, json);
    } catch (...) {
        // Caught here so that one refused property doesn't break off the rest of SetAll.
        AnalyticUserProperties::LogFailure(owner.Name(), name, std::current_exception());
    }
}

void BugSnagAnalytic::Login(const std::string& userId, bool, const AnalyticParameters& parameters) {
    // Stored before the branch, because the property sources and CanSendNow read the member and
    // not the argument.
    currentUserId = userId;
    if (initialized) TakeUserId(userId);
    // Comes after the user has been set, so a login breadcrumb sent at once belongs to the new
    // user; it joins the queue if older records are still waiting.
    Breadcrumb("login", parameters);
}

void BugSnagAnalytic::SendEvent(const std::string& eventName, const AnalyticParameters* parameters) {
    if (!parameters) {
        Breadcrumb(eventName);
        return;
    }
    // Built here and not through Breadcrumb, so a list that is given but empty still makes a
    // record with parameters.
    auto event = std::make_unique<EventWithParameters>();
    event->Name = eventName;
    event->Parameters = *parameters;
    SendOrQueue(std::move(event));
}

void BugSnagAnalytic::SendError(const std::string& eventName, std::exception_ptr exception) {
    auto error = std::make_unique<Error>();
    error->Name = eventName;
    // Turned into text right away, since a stored record can't hold a live exception.
    error->Message = ExceptionText(exception);
    error->StackTrace = StackText(exception);
    SendOrQueue(std::move(error));
}

// No check for repeats is made here: each call leaves a breadcrumb.
void BugSnagAnalytic::SendUniqueEvent(const std::string& eventId) { Breadcrumb(eventId); }
void BugSnagAnalytic::FirstInteraction() { Breadcrumb("first_interaction"); }
void BugSnagAnalytic::FacebookConnect() { Breadcrumb("facebook_connect"); }

void BugSnagAnalytic::LevelStart(const std::string& levelName, const std::string& type, std::int64_t balanceCoins) {
    Breadcrumb("level_start", {{"level_name", levelName}, {"type", type}, {"balance_coins", balanceCoins}});
}

void BugSnagAnalytic::LevelQuit(const std::string& levelName, const std::string& type, std::int64_t balanceCoins) {
    Breadcrumb("level_quit", {{"level_name", levelName}, {"type", type}, {"balance_coins", balanceCoins}});
}

void BugSnagAnalytic::LogAdRevenue(const std::string& monetizationNetwork, AdvertisingNetwork mediationNetwork,
                                   double eventRevenue, const std::string& revenueCurrency) {
    // The network goes by its text form, so one that the attribution adapter refuses can still be
    // recorded here.
    Breadcrumb("ad_revenue", {{"monetization_network", monetizationNetwork},
                              {"mediation_network", ToString(mediationNetwork)},
                              {"event_revenue", eventRevenue},
                              {"revenue_currency", revenueCurrency}});
}

// The item type travels under "item_name", as it does in PurchaseCancelled, so the two records can
// be compared key by key.
void BugSnagAnalytic::InitiatedCheckout(const std::string& itemId, const std::string& itemType,
                                        std::int32_t numItems, const std::string& currency, float price) {
    Breadcrumb("begin_checkout", {{"item_id", itemId}, {"item_name", itemType}, {"num_items", std::int64_t{numItems}},
                                  {"currency", currency}, {"price", static_cast<double>(price)}});
}

void BugSnagAnalytic::PurchaseCancelled(const std::string& itemId, const std::string& itemType,
                                        std::int32_t numItems, const std::string& currency, float price) {
    // Widening the price keeps the float's rounding: 4.99 is recorded as about 4.98999977.
    Breadcrumb("purchase_cancelled", {{"item_id", itemId}, {"item_name", itemType},
                                      {"num_items", std::int64_t{numItems}}, {"currency", currency},
                                      {"price", static_cast<double>(price)}});
}

void BugSnagAnalytic::AdTimeOut(bool rewarded, const std::string& advertisingNetwork) {
    Breadcrumb("ad_time_out", {{"network", advertisingNetwork}, {"rewarded", rewarded}});
}

void BugSnagAnalytic::SetStoreController(services::StoreController*, services::StoreExtensions*,
                                         std::function<void()>) {
    // Records just that the call happened; the controller, the extensions and the callback aren't
    // used.
    Breadcrumb("SetStoreController");
}

// With a balance of coins 50 and level 3, reaching level 4 gives coins 50 and level 4, in that
// order. If the balance has no level, it is added at the end.
void BugSnagAnalytic::LevelUp(std::int32_t level, const AnalyticBalance& balance) {
    AnalyticParameters parameters;
    for (const auto& [name, value] : balance) parameters.emplace_back(name, value);
    // The level replaces a balance entry of that name where it stands, as a map's assignment does.
    auto found = std::find_if(parameters.begin(), parameters.end(),
                              [](const auto& entry) { return entry.first == "level"; });
    // Without this check the list would hold two entries named "level", since adding to it doesn't
    // replace.
    if (found != parameters.end())
        found->second = std::int64_t{level};
    else
        parameters.emplace_back("level", std::int64_t{level});
    Breadcrumb("level_up", std::move(parameters));
}

// Entries keep the order of the balance; an empty balance makes a plain event without parameters.
void BugSnagAnalytic::CurrentBalance(const AnalyticBalance& balance) {
    AnalyticParameters parameters;
    for (const auto& [name, value] : balance) parameters.emplace_back(name, value);
    Breadcrumb("current_balance", std::move(parameters));
}

void BugSnagAnalytic::TutorialStart() { Breadcrumb("tutorial_begin"); }
void BugSnagAnalytic::TutorialComplete() { Breadcrumb("tutorial_complete"); }
// The step is part of the name and not a parameter, so step 3 is recorded as "tutorial_step_3".
void BugSnagAnalytic::TutorialStep(std::int32_t stepIndex) { Breadcrumb("tutorial_step_" + std::to_string(stepIndex)); }
void BugSnagAnalytic::TutorialSkip() { Breadcrumb("tutorial_skip"); }

void BugSnagAnalytic::VirtualCurrencyPayment(const std::string& purchaseId, const std::string& product,
                                             std::int32_t amountOfProducts, std::int32_t price,
                                             const std::string& currency) {
    // Counts and prices are widened to 64 bits, the whole-number form used for parameters
    // throughout this adapter.
    Breadcrumb("virtual_currency_payment",
               {{"purchase_id", purchaseId}, {"purchase_type", product},
                {"purchase_amount", std::int64_t{amountOfProducts}}, {"purchase_price", std::int64_t{price}},
                {"purchase_currency", currency}});
}

void BugSnagAnalytic::ItemAcquired(const std::string& transactionContext, std::int32_t amount,
                                   const std::string& itemId, std::int64_t balance, bool realMoney,
                                   const std::optional<std::string>& itemType) {
    AnalyticParameters parameters{{"value", std::int64_t{amount}},
                                  {"virtual_currency_name", itemId},
                                  {"transaction_context", transactionContext},
                                  {"balance", balance},
                                  {"realMoney", realMoney}};
    // An absent type and an empty one are treated alike: the key is left out instead of being sent
    // blank.
    if (itemType && !itemType->empty()) parameters.emplace_back("type", *itemType);
    Breadcrumb("earn_virtual_currency", std::move(parameters));
}

void BugSnagAnalytic::StartBingoRound(std::int32_t gameSpeed, const std::string& bingoGame) {
    // The speed goes under "source" and the game under "difficulty", so look for those keys when
    // reading the breadcrumb.
    Breadcrumb("start_progression_event", {{"source", std::int64_t{gameSpeed}}, {"difficulty", bingoGame}});
}

void BugSnagAnalytic::EndBingoRound(const std::string& bingoGame, std::int32_t durationSeconds,
                                    bool successfulCompletion, const AnalyticBalance& spent,
                                    const AnalyticBalance& roundRewards) {
    AnalyticParameters parameters{{"bingo_game", bingoGame},
                                  {"duration_seconds", std::int64_t{durationSeconds}},
                                  {"successful_completion", successfulCompletion}};
    // The prefixes keep the two lists apart when they share a name: 20 coins spent and 35 won
    // become "spent_coins" 20 and "earned_coins" 35. An empty list adds nothing.
    for (const auto& [name, value] : spent) parameters.emplace_back("spent_" + name, value);
    for (const auto& [name, value] : roundRewards) parameters.emplace_back("earned_" + name, value);
    Breadcrumb("finish_progression_event", std::move(parameters));
}
