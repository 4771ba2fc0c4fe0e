#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analytics/AnalyticUserProperties.h"
#include "analytics/IBingoAnalytic.h"
#include "analytics/PersistedEventsQueue.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "services/analytics/AnalyticsService.h"
#include "services/remote_config/FirebaseApp.h"

// The Firebase Analytics adapter and the place where the game starts Firebase. The dependency check
// runs once at creation and publishes its outcome (the Firebase app the remote configuration uses);
// a user id starts (or reloads) the tag configuration's refresh. Firebase takes few events of its
// own: unique events, the login, checkouts and cancellations, ad impressions. What it cannot send
// yet waits in its persisted queue.
class FirebaseAnalytic : public IBingoAnalytic, public std::enable_shared_from_this<FirebaseAnalytic> {
public:
    static constexpr const char* EVENTS_QUEUE_PERSISTENCE_KEY = "FirebaseEventsQueue";
    static constexpr float EVENTS_QUEUE_TIME_OUT = PersistedQueueBase::EVENTS_QUEUE_TIME_OUT;
    static constexpr std::size_t MAX_EVENT_LENGTH = 40;
    // Firebase keeps everything while it cannot start, but not without end.
    static constexpr std::size_t MAX_ITEMS_IN_QUEUE = 500;

    // One parameter of a queued event.
    struct AnalyticParameter {
        std::string Name;
        virtual ~AnalyticParameter() = default;
        virtual const char* TypeName() const = 0;
        virtual Json Write() const = 0;
        // The service's parameter: {name: value}.
        virtual void Convert(services::ServiceJson& parameters) const = 0;
    };
    struct StringParameter : AnalyticParameter {
        std::string Value;
        const char* TypeName() const override { return "FirebaseAnalytic.StringParameter"; }
        Json Write() const override;
        void Convert(services::ServiceJson& parameters) const override { parameters[Name] = Value; }
    };
    struct DoubleParameter : AnalyticParameter {
        double Value = 0;
        const char* TypeName() const override { return "FirebaseAnalytic.DoubleParameter"; }
        Json Write() const override;
        void Convert(services::ServiceJson& parameters) const override { parameters[Name] = Value; }
    };
    struct IntParameter : AnalyticParameter {
        std::int64_t Value = 0;
        const char* TypeName() const override { return "FirebaseAnalytic.IntParameter"; }
        Json Write() const override;
        void Convert(services::ServiceJson& parameters) const override { parameters[Name] = Value; }
    };

    // A queued event.
    struct Event {
        std::string Name;
        virtual ~Event() = default;
        virtual const char* TypeName() const { return "FirebaseAnalytic.Event"; }
        virtual Json Write() const;
        virtual void Log(services::AnalyticsService& service) const;
        std::string EventName() const { return Name; }
        static std::unique_ptr<Event> Read(const Json& json);
    };
    struct EventWithStringParameter : Event {
        std::string ParameterName;
        std::string ParameterValue;
        const char* TypeName() const override { return "FirebaseAnalytic.EventWithStringParameter"; }
        Json Write() const override;
        void Log(services::AnalyticsService& service) const override;
    };
    struct EventWithIntParameter : Event {
        std::string ParameterName;
        std::int32_t ParameterValue = 0;
        const char* TypeName() const override { return "FirebaseAnalytic.EventWithIntParameter"; }
        Json Write() const override;
        void Log(services::AnalyticsService& service) const override;
    };
    struct EventWithParameters : Event {
        std::vector<std::shared_ptr<AnalyticParameter>> Parameters;
        const char* TypeName() const override { return "FirebaseAnalytic.EventWithParameters"; }
        Json Write() const override;
        void Log(services::AnalyticsService& service) const override;
    };
    using Queue = PersistedEventsQueue<Event>;

    // Reads the stored queue and starts the dependency check. host runs the sending routine.
    explicit FirebaseAnalytic(engine::Component* host,
                              services::AnalyticsService& service = services::AnalyticsService::Firebase());
    ~FirebaseAnalytic() override;

    static bool IsFirebaseAvailable() { return true; }
    // The default Firebase app, set when the dependency check succeeded; null before.
    static const std::shared_ptr<services::FirebaseApp>& App() { return app; }
    static bool IsDependenciesChecked() { return isDependenciesChecked; }
    static bool IsFirebaseAppStarted() { return isFirebaseAppStarted; }
    // Raised once, when the adapter has started Firebase.
    static engine::Event<>& FirebaseAppStarted();

    // Starts Firebase's asynchronous dependency check. Its completion arrives on a worker thread and
    // is handed to the main thread to run two dispatcher frames later: Available sets App and
    // IsDependenciesChecked (and starts Firebase when the adapter was started already); anything
    // else writes "Could not resolve all Firebase dependencies: {0}" to the error log and reports the
    // error "error_fb_dep_{0}" (the status's name).
    static void CheckDependencies();

    // The refresh hook that ends taking a user id: starts the tag configuration's refresh routine the
    // first time, and later reloads the configuration when the id changed.
    static void SetUserId(const std::string& userId, bool wasUserIdChanged);

    // Back to "not checked" and "not started" (tests).
    static void ResetForTests();

    std::string Name() const override { return "FirebaseAnalytic"; }
    void Start(Player* player, const std::string& userId, AnrManager* anrManager, ApplicationMode mode,
               IFriendsCounts* friendsList) override;
    void SendEvent(const std::string&, const AnalyticParameters*) override {}
    void SendError(const std::string&, std::exception_ptr) override {}
    void Login(const std::string& userId, bool userIdChanged, const AnalyticParameters& parameters) override;
    void SendUniqueEvent(const std::string& eventId) override;
    void InitiatedCheckout(const std::string& itemId, const std::string& itemType, std::int32_t numItems,
                           const std::string& currency, float price) override;
    void PurchaseCancelled(const std::string& itemId, const std::string& itemType, std::int32_t numItems,
                           const std::string& currency, float price) override;
    void LogAdRevenue(const std::string& monetizationNetwork, AdvertisingNetwork mediationNetwork, double eventRevenue,
                      const std::string& revenueCurrency) override;

    bool Initialized() const { return initialized; }
    Queue& EventsQueue() { return *eventsQueue; }

private:
    bool CanSendNow() const;
    void SendOrQueue(std::unique_ptr<Event> event);
    void Send(const std::string& name, AnalyticParameters parameters = {});
    void StartFirebase();
    void TakeUserId(const std::string& userId, bool wasUserIdChanged);
    AnalyticUserProperties::Sources PropertySources() const;

    // Firebase's user properties: every value as text.
    struct PropertySink : AnalyticUserProperties::Sink {
        explicit PropertySink(FirebaseAnalytic& owner) : owner(owner) {}
        void SetProperty(const std::string& name, const AnalyticUserProperties::Value& value) override;
        bool ServiceInitialized() const override { return owner.initialized; }
        FirebaseAnalytic& owner;
    };

    static inline std::shared_ptr<services::FirebaseApp> app;
    static inline bool isDependenciesChecked = false;
    static inline bool isFirebaseAppStarted = false;
    // The adapter the dependency check reports to.
    static inline FirebaseAnalytic* current = nullptr;

    services::AnalyticsService& service;
    engine::Ref<engine::Component> host;
    std::shared_ptr<Queue> eventsQueue;
    std::string currentUserId;
    bool initialized = false;
    bool started = false;
    engine::Ref<Player> player;
    IFriendsCounts* friendsList = nullptr;
    ApplicationMode applicationMode = ApplicationMode::Full;
    PropertySink propertySink{*this};
    AnalyticUserProperties::Follower properties;
};
