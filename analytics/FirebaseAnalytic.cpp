/*
 * Sends the game's events and user properties to Firebase and keeps in a persisted queue what
 * cannot go out yet. Two things must happen before Firebase starts, in either order: the
 * dependency check succeeds, and Start is called. Whichever comes second runs StartFirebase.
 * Sending further needs a user id, which comes from Start or Login and sets the queue going
 * through TakeUserId. Events travel as records that write themselves to JSON, are rebuilt by
 * Event::Read and log themselves. The check's result is static and reaches the adapter through the
 * current pointer.
 */
#include "analytics/FirebaseAnalytic.h"

#include "analytics/Analytic.h"
#include "analytics/AnalyticRecords.h"
#include "core/Dispatcher.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/RemoteConfigReadiness.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/runtime/Format.h"
#include "player/Player.h"

using namespace AnalyticRecords;
using services::ServiceJson;

namespace {

// The configuration's updates wait until Firebase's dependencies have been checked.
[[maybe_unused]] const bool configurationWaitsHere =
    (RemoteConfigReadiness::Register(&FirebaseAnalytic::IsDependenciesChecked), true);

// Applied when an event is logged, not when it is queued, so stored records keep the full name.
std::string Name40(const std::string& name) { return Cut(name, FirebaseAnalytic::MAX_EVENT_LENGTH); }
}  // namespace

// ---- records ------------------------------------------------------------------------------------

Json FirebaseAnalytic::StringParameter::Write() const {
    return Json{{"$type", TypeName()}, {"Name", Name}, {"Value", Value}};
}
Json FirebaseAnalytic::DoubleParameter::Write() const {
    return Json{{"$type", TypeName()}, {"Name", Name}, {"Value", Value}};
}
Json FirebaseAnalytic::IntParameter::Write() const {
    return Json{{"$type", TypeName()}, {"Name", Name}, {"Value", Value}};
}

Json FirebaseAnalytic::Event::Write() const { return Json{{"$type", TypeName()}, {"Name", Name}}; }

void FirebaseAnalytic::Event::Log(services::AnalyticsService& service) const {
    service.Call("logEvent", {{"name", Name40(Name)}});
}

Json FirebaseAnalytic::EventWithStringParameter::Write() const {
    // The base writes the tag and the name, and only this type's own fields are added. Read
    // expects exactly these key names.
    Json json = Event::Write();
    json["ParameterName"] = ParameterName;
    json["ParameterValue"] = ParameterValue;
    return json;
}
void FirebaseAnalytic::EventWithStringParameter::Log(services::AnalyticsService& service) const {
    service.Call("logEvent", {{"name", Name40(Name)}, {"parameters", {{ParameterName, ParameterValue}}}});
}

Json FirebaseAnalytic::EventWithIntParameter::Write() const {
    Json json = Event::Write();
    json["ParameterName"] = ParameterName;
    json["ParameterValue"] = ParameterValue;
    return json;
}
void FirebaseAnalytic::EventWithIntParameter::Log(services::AnalyticsService& service) const {
    service.Call("logEvent", {{"name", Name40(Name)}, {"parameters", {{ParameterName, ParameterValue}}}});
}

Json FirebaseAnalytic::EventWithParameters::Write() const {
    Json json = Event::Write();
    Json values = Json::array();
    // Each parameter writes its own type tag, which lets Read restore text, fractions and whole
    // numbers as what they were.
    for (const auto& parameter : Parameters) values.push_back(parameter->Write());
    json["Parameters"] = Json{{"$type", "FirebaseAnalytic.AnalyticParameter[]"}, {"$values", values}};
    return json;
}
void FirebaseAnalytic::EventWithParameters::Log(services::AnalyticsService& service) const {
    ServiceJson parameters = ServiceJson::object();
    for (const auto& parameter : Parameters) parameter->Convert(parameters);
    service.Call("logEvent", {{"name", Name40(Name)}, {"parameters", parameters}});
}

// Rebuilds a record from its tag. The tags must match those written above, and a new record type
// needs a branch here as well. Anything unknown throws JsonException, so the caller has to be
// ready for a record that cannot be read.
std::unique_ptr<FirebaseAnalytic::Event> FirebaseAnalytic::Event::Read(const Json& json) {
    if (!json.is_object()) throw JsonException("a record is not an object");
    const std::string type = Text(json, "$type");
    std::unique_ptr<Event> event;
    if (type == "FirebaseAnalytic.Event") {
        event = std::make_unique<Event>();
    } else if (type == "FirebaseAnalytic.EventWithStringParameter") {
        auto e = std::make_unique<EventWithStringParameter>();
        e->ParameterName = Text(json, "ParameterName");
        e->ParameterValue = Text(json, "ParameterValue");
        event = std::move(e);
    } else if (type == "FirebaseAnalytic.EventWithIntParameter") {
        auto e = std::make_unique<EventWithIntParameter>();
        e->ParameterName = Text(json, "ParameterName");
        // Narrowed to 32 bits, unlike the value of an IntParameter below, which is taken over as
        // read.
        e->ParameterValue = static_cast<std::int32_t>(Integer(json, "ParameterValue"));
        event = std::move(e);
    } else if (type == "FirebaseAnalytic.EventWithParameters") {
        auto e = std::make_unique<EventWithParameters>();
        // A missing key is no error: the record then simply has no parameters.
        if (auto it = json.find("Parameters"); it != json.end()) {
            const Json* values = &*it;
            // Accepts both forms: the wrapped one that Write produces, {"$type": ..., "$values":
            // [...]}, and a bare array.
            if (it->is_object()) values = &it->at("$values");
            for (const Json& p : *values) {
                const std::string kind = Text(p, "$type");
                std::shared_ptr<AnalyticParameter> parameter;
                if (kind == "FirebaseAnalytic.StringParameter") {
                    auto s = std::make_shared<StringParameter>();
                    s->Value = Text(p, "Value");
                    parameter = s;
                } else if (kind == "FirebaseAnalytic.DoubleParameter") {
                    auto d = std::make_shared<DoubleParameter>();
                    d->Value = Number(p, "Value");
                    parameter = d;
                } else if (kind == "FirebaseAnalytic.IntParameter") {
                    auto i = std::make_shared<IntParameter>();
                    i->Value = Integer(p, "Value");
                    parameter = i;
                } else {
                    // One unknown parameter rejects the whole record, so an event is not restored
                    // with part of its data missing.
                    throw JsonException("unknown parameter type \"" + kind + "\"");
                }
                parameter->Name = Text(p, "Name");
                e->Parameters.push_back(parameter);
            }
        }
        event = std::move(e);
    } else {
        throw JsonException("unknown record type \"" + type + "\"");
    }
    // Common to all types, and event cannot be null here because each branch above either sets it
    // or throws.
    event->Name = Text(json, "Name");
    return event;
}

// ---- the statics --------------------------------------------------------------------------------

engine::Event<>& FirebaseAnalytic::FirebaseAppStarted() {
    // Created on first use, so code that subscribes during static initialisation does not depend
    // on the order of source files.
    static engine::Event<> event;
    return event;
}

// Starts the check and returns at once. The continuation captures no adapter and goes through
// current, so the adapter that began the check may be gone when the answer arrives.
void FirebaseAnalytic::CheckDependencies() {
    services::FirebaseApp::CheckAndFixDependenciesAsync()->ContinueWith(
        [](const services::TaskPtr<services::DependencyStatus>& task) {
            // The result exists only for a task that ran to completion, so a failed or cancelled
            // check counts as UnavailableOther.
            services::DependencyStatus status = task->Status() == services::TaskStatus::RanToCompletion
                                                    ? task->Result()
                                                    : services::DependencyStatus::UnavailableOther;
            // Worker thread: only the hand-over happens here.
            Dispatcher::ExecuteInUpdate(
                [status] {
                    // On failure isDependenciesChecked stays false, so Firebase does not start and
                    // later events remain in the queue.
                    if (status != services::DependencyStatus::Available) {
                        std::string name = services::ToString(status);
                        engine::Debug::LogError(
                            engine::Format("Could not resolve all Firebase dependencies: {0}", name));
                        Analytic::SendError(engine::Format("error_fb_dep_{0}", name), nullptr);
                        return;
                    }
                    // The app is fetched before the flag is raised, so whoever sees the flag set
                    // also finds the app.
                    app = services::FirebaseApp::DefaultInstance();
                    isDependenciesChecked = true;
                    // Covers the case that Start was called before the check ended. If not, Start
                    // finds the flag and does this itself.
                    if (current && current->started && !current->initialized) current->StartFirebase();
                },
                2);
        });
}

// The first call starts the configuration updates. Later ones reload only for a different user, so
// logging in again with the same id causes no new load.
void FirebaseAnalytic::SetUserId(const std::string& /*userId*/, bool wasUserIdChanged) {
    BingoResourcesManager* resources = BingoResourcesManager::Instance();
    if (!resources) return;
    if (!resources->Started())
        resources->StartConfigUpdating();
    else if (wasUserIdChanged)
        resources->LoadConfig();
}

// Clears only the static state. The current pointer is left to the destructor.
void FirebaseAnalytic::ResetForTests() {
    app.reset();
    isDependenciesChecked = false;
    isFirebaseAppStarted = false;
}

// ---- the adapter --------------------------------------------------------------------------------

FirebaseAnalytic::FirebaseAnalytic(engine::Component* host, services::AnalyticsService& service)
    : service(service), host(host) {
    eventsQueue = std::make_shared<Queue>(PersistedQueueBase::Options{
        EVENTS_QUEUE_PERSISTENCE_KEY, "Queue<FirebaseAnalytic.Event>", MAX_ITEMS_IN_QUEUE, "Firebase"});
    // Loaded before anything can be added, so events left from an earlier run stay ahead of new
    // ones.
    eventsQueue->Load();
    // Set before the check begins, because its continuation looks for the adapter here.
    current = this;
    CheckDependencies();
}

FirebaseAnalytic::~FirebaseAnalytic() {
    // A newer adapter may have taken the place already, and its pointer must survive the
    // destruction of the older one.
    if (current == this) current = nullptr;
}

// The queue must be empty too, to keep the order: with A and B still waiting, a new event C joins
// behind them instead of overtaking.
bool FirebaseAnalytic::CanSendNow() const { return initialized && !currentUserId.empty() && eventsQueue->Empty(); }

void FirebaseAnalytic::SendOrQueue(std::unique_ptr<Event> event) {
    if (CanSendNow())
        event->Log(service);
    else
        eventsQueue->Add(std::move(event));
}

void FirebaseAnalytic::Send(const std::string& name, AnalyticParameters parameters) {
    // Without parameters the plain record is enough, and no empty list is stored.
    if (parameters.empty()) {
        auto event = std::make_unique<Event>();
        event->Name = name;
        SendOrQueue(std::move(event));
        return;
    }
    auto event = std::make_unique<EventWithParameters>();
    event->Name = name;
    for (auto& [key, value] : parameters) {
        std::shared_ptr<AnalyticParameter> parameter;
        if (auto* text = std::get_if<std::string>(&value)) {
            auto s = std::make_shared<StringParameter>();
            s->Value = *text;
            parameter = s;
        } else if (auto* number = std::get_if<double>(&value)) {
            auto d = std::make_shared<DoubleParameter>();
            d->Value = *number;
            parameter = d;
        } else {
            auto i = std::make_shared<IntParameter>();
            // What is left is a bool or a 64-bit integer. A bool is stored as 1 or 0, so true
            // comes back from the queue as the number 1.
            i->Value = std::holds_alternative<bool>(value) ? std::get<bool>(value) : std::get<std::int64_t>(value);
            parameter = i;
        }
        parameter->Name = key;
        event->Parameters.push_back(parameter);
    }
    SendOrQueue(std::move(event));
}

void FirebaseAnalytic::Start(Player* player, const std::string& userId, AnrManager*, ApplicationMode mode,
                             FriendsList* friendsList) {
    this->player = player;
    this->friendsList = friendsList;
    applicationMode = mode;
    currentUserId = userId;
    started = true;
    // The counterpart of the test in CheckDependencies. The initialized flag keeps a repeated
    // Start from starting Firebase twice.
    if (isDependenciesChecked && !initialized) StartFirebase();
}

void FirebaseAnalytic::StartFirebase() {
    // Raised first, because CanSendNow and the listener's condition below both depend on it.
    initialized = true;
    service.Start({{"analyticsCollectionEnabled", true}, {"sessionTimeoutMinutes", 20}},
                  engine::Application::persistentDataPath());
    // Without an id the queue keeps waiting, and Login makes this call later. False is passed
    // because the id is not a change of user.
    if (!currentUserId.empty()) TakeUserId(currentUserId, false);
    // The sources come from a function, so an update can use the player and id of that moment
    // instead of those at the start. Both functions capture this adapter.
    properties.Listen(
        AnalyticUserProperties::Service::Firebase, propertySink, [this] { return PropertySources(); },
        [this] { return initialized && !currentUserId.empty(); });
    // Set before the event fires, so a handler that reads the flag already sees it raised.
    isFirebaseAppStarted = true;
    FirebaseAppStarted().InvokeIsolated([](std::exception_ptr) {});
}

// The order matters: the id is set first, so that waiting events are sent under this user, then
// the queue starts, and the properties and the configuration follow.
void FirebaseAnalytic::TakeUserId(const std::string& userId, bool wasUserIdChanged) {
    // An empty id is not passed on, but the steps below still run.
    if (!userId.empty()) service.Call("setUserId", {{"userId", userId}});
    eventsQueue->StartSending(host.Get(), [this](Event& event) { event.Log(service); });
    AnalyticUserProperties::SetAll(AnalyticUserProperties::Service::Firebase, propertySink, PropertySources());
    SetUserId(userId, wasUserIdChanged);
}

AnalyticUserProperties::Sources FirebaseAnalytic::PropertySources() const {
    return {player.Get(), friendsList, nullptr, applicationMode, currentUserId};
}

void FirebaseAnalytic::PropertySink::SetProperty(const std::string& name,
                                                 const AnalyticUserProperties::Value& value) {
    // Caught per property, so one failure neither stops the remaining properties nor keeps
    // TakeUserId from reaching the configuration step.
    try {
        owner.service.Call("setUserProperty",
                           {{"name", name}, {"value", AnalyticUserProperties::FirebaseText(name, value)}});
    } catch (...) {
        AnalyticUserProperties::LogFailure(owner.Name(), name, std::current_exception());
    }
}

void FirebaseAnalytic::Login(const std::string& userId, bool, const AnalyticParameters&) {
    // Compares the ids itself and ignores the caller's flag. With "a" stored, Login("a") gives
    // false and Login("b") gives true.
    bool changed = userId != currentUserId;
    if (changed) currentUserId = userId;
    // Before Firebase has started only the id is stored, and StartFirebase picks it up.
    if (initialized) TakeUserId(userId, changed);
    // Comes after the id was handed over, so a login sent at once belongs to the new user.
    // Otherwise it waits in the queue.
    Send("login");
}

void FirebaseAnalytic::SendUniqueEvent(const std::string& eventId) { Send(eventId); }

void FirebaseAnalytic::InitiatedCheckout(const std::string& itemId, const std::string& itemType, std::int32_t,
                                         const std::string& currency, float price) {
    // The price is widened to double, since Send handles no float. The float's rounding comes
    // along: 4.99 arrives as about 4.98999977. The item count is not sent.
    Send("begin_checkout", {{"item_id", itemId}, {"item_name", itemType}, {"currency", currency},
                            {"price", static_cast<double>(price)}});
}

void FirebaseAnalytic::PurchaseCancelled(const std::string& itemId, const std::string& itemType, std::int32_t,
                                         const std::string& currency, float price) {
    Send("purchase_cancelled", {{"item_id", itemId}, {"item_name", itemType}, {"currency", currency},
                                {"price", static_cast<double>(price)}});
}

void FirebaseAnalytic::LogAdRevenue(const std::string& monetizationNetwork, AdvertisingNetwork mediationNetwork,
                                    double eventRevenue, const std::string& revenueCurrency) {
    // Goes through Send like the other events, so revenue earned before the start is queued.
    Send("ad_impression", {{"ad_platform", monetizationNetwork}, {"ad_source", ToString(mediationNetwork)},
                           {"currency", revenueCurrency}, {"value", eventRevenue}});
}
