/*
 * Turns the game's analytics calls into records: polymorphic objects that can write themselves as
 * JSON and log themselves to the crash reporter's client. Event::Read goes the other way and
 * rebuilds a record from stored JSON, so the queue can handle records through the base type alone.
 * Start hands over the player, the user id, the mode and the friends list, and the adapter keeps
 * them as the sources of the user properties. Those properties leave by a separate route, a sink
 * that writes report metadata and consults the same initialized flag as the rest of the adapter.
 */
#pragma once

#include <memory>
#include <string>

#include "analytics/AnalyticUserProperties.h"
#include "analytics/IBingoAnalytic.h"
#include "analytics/PersistedEventsQueue.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "services/analytics/BugsnagClient.h"

// The adapter of the crash and error reporter: events become breadcrumbs, errors become error
// reports, and every report the reporter is about to send (its own ANRs included) is relayed to the
// game through ErrorRegistered, on the main thread. What it cannot send yet waits in its persisted
// queue (the last 40).
class BugSnagAnalytic : public IBingoAnalytic,
                        public IBingoAnalyticAdvanced,
                        public std::enable_shared_from_this<BugSnagAnalytic> {
public:
    static constexpr const char* EVENTS_QUEUE_PERSISTENCE_KEY = "BugSnagEventsQueue";
    // Taken from the queue's base class, so a change of the time-out there reaches this adapter
    // without an edit here.
    static constexpr float EVENTS_QUEUE_TIME_OUT = PersistedQueueBase::EVENTS_QUEUE_TIME_OUT;
    static constexpr std::size_t MAX_EVENT_LENGTH = 512;
    static constexpr std::size_t MAX_ITEMS_IN_QUEUE = 40;
    // The reporter's settings (API key and options), a built-in resource.
    static constexpr const char* SETTINGS_RESOURCE = "Bugsnag/BugsnagSettingsObject";

    // A queued breadcrumb.
    struct Event {
        std::string Name;
        // Records are owned and destroyed through a pointer to Event; without a virtual
        // destructor, deleting a derived record that way would be undefined behaviour.
        virtual ~Event() = default;
        // The tag that tells the kinds apart. A new kind has to override it, or it would present
        // itself as a plain Event.
        virtual const char* TypeName() const { return "BugSnagAnalytic.Event"; }
        virtual Json Write() const;
        virtual void Log(services::BugsnagClient& client) const;
        // Not virtual, because the derived kinds inherit Name: a caller can ask for it without
        // knowing the kind of record.
        std::string EventName() const { return Name; }
        static std::unique_ptr<Event> Read(const Json& json);
    };
    // A queued error report; the failure is kept as its message and stack text.
    struct Error : Event {
        // Plain text, because an exception_ptr refers to an exception object living in this
        // process and cannot be written to JSON.
        std::string Message;
        std::string StackTrace;
        const char* TypeName() const override { return "BugSnagAnalytic.Error"; }
        Json Write() const override;
        void Log(services::BugsnagClient& client) const override;
    };
    struct EventWithStringParameter : Event {
        std::string ParameterName;
        std::string ParameterValue;
        const char* TypeName() const override { return "BugSnagAnalytic.EventWithStringParameter"; }
        Json Write() const override;
        void Log(services::BugsnagClient& client) const override;
    };
    struct EventWithParameters : Event {
        AnalyticParameters Parameters;
        const char* TypeName() const override { return "BugSnagAnalytic.EventWithParameters"; }
        Json Write() const override;
        void Log(services::BugsnagClient& client) const override;
    };
    using Queue = PersistedEventsQueue<Event>;

    // Reads the stored queue.
    explicit BugSnagAnalytic(services::BugsnagClient& client = services::BugsnagClient::Instance());

    // Raised on the main thread for each report the reporter is about to send.
    engine::Event<const services::BugsnagEvent&> ErrorRegistered;

    std::string Name() const override { return "BugSnagAnalytic"; }
    // Anything that calls shared_from_this needs a shared_ptr that already owns the adapter, so
    // the constructor is too early for it. The class has no field for anrManager, unlike the
    // player and the friends list.
    void Start(Player* player, const std::string& userId, AnrManager* anrManager, ApplicationMode mode,
               IFriendsCounts* friendsList) override;
    void SendEvent(const std::string& eventName, const AnalyticParameters* parameters) override;
    void SendError(const std::string& eventName, std::exception_ptr exception) override;
    void SendUniqueEvent(const std::string& eventId) override;
    void Login(const std::string& userId, bool userIdChanged, const AnalyticParameters& parameters) override;
    void FirstInteraction() override;
    void FacebookConnect() override;
    void LevelStart(const std::string& levelName, const std::string& type, std::int64_t balanceCoins) override;
    void LevelQuit(const std::string& levelName, const std::string& type, std::int64_t balanceCoins) override;
    void LogAdRevenue(const std::string& monetizationNetwork, AdvertisingNetwork mediationNetwork, double eventRevenue,
                      const std::string& revenueCurrency) override;
    void InitiatedCheckout(const std::string& itemId, const std::string& itemType, std::int32_t numItems,
                           const std::string& currency, float price) override;
    void PurchaseCancelled(const std::string& itemId, const std::string& itemType, std::int32_t numItems,
                           const std::string& currency, float price) override;
    void AdTimeOut(bool rewarded, const std::string& advertisingNetwork) override;

    void SetStoreController(services::StoreController* storeController, services::StoreExtensions* extensionProvider,
                            std::function<void()> onInitialized) override;
    void LevelUp(std::int32_t level, const AnalyticBalance& balance) override;
    void CurrentBalance(const AnalyticBalance& balance) override;
    void TutorialStart() override;
    void TutorialComplete() override;
    void TutorialStep(std::int32_t stepIndex) override;
    void TutorialSkip() override;
    void VirtualCurrencyPayment(const std::string& purchaseId, const std::string& product,
                                std::int32_t amountOfProducts, std::int32_t price,
                                const std::string& currency) override;
    void ItemAcquired(const std::string& transactionContext, std::int32_t amount, const std::string& itemId,
                      std::int64_t balance, bool realMoney, const std::optional<std::string>& itemType) override;
    void StartBingoRound(std::int32_t gameSpeed, const std::string& bingoGame) override;
    void EndBingoRound(const std::string& bingoGame, std::int32_t durationSeconds, bool successfulCompletion,
                       const AnalyticBalance& spent, const AnalyticBalance& roundRewards) override;

    bool Initialized() const { return initialized; }
    // A reference to the live member: it shows a later change of user, and it must not be kept
    // beyond the adapter's life.
    const std::string& CurrentUserId() const { return currentUserId; }
    // Dereferences the shared pointer, so the queue has to exist already.
    Queue& EventsQueue() { return *eventsQueue; }

private:
    bool CanSendNow() const;
    void SendOrQueue(std::unique_ptr<Event> event);
    void Breadcrumb(const std::string& name, AnalyticParameters parameters = {});
    void TakeUserId(const std::string& userId);
    AnalyticUserProperties::Sources PropertySources() const;

    // Report metadata: section and key are the property's name, the value keeps its type.
    struct PropertySink : AnalyticUserProperties::Sink {
        explicit PropertySink(BugSnagAnalytic& owner) : owner(owner) {}
        void SetProperty(const std::string& name, const AnalyticUserProperties::Value& value) override;
        // Asks the adapter at the moment of the call, so the answer changes together with the
        // initialized flag.
        bool ServiceInitialized() const override { return owner.initialized; }
        BugSnagAnalytic& owner;
    };

    // Held by reference: the client has to outlive the adapter, and it cannot be exchanged after
    // construction.
    services::BugsnagClient& client;
    std::shared_ptr<Queue> eventsQueue;
    engine::Ref<engine::Component> host;
    std::string currentUserId;
    bool initialized = false;
    ApplicationMode applicationMode = ApplicationMode::Full;
    engine::Ref<Player> player;
    IFriendsCounts* friendsList = nullptr;
    // Passing *this before the adapter is fully built is fine here, because the sink's constructor
    // does no more than store the reference.
    PropertySink propertySink{*this};
    // Declared after propertySink on purpose of lifetime: members are destroyed in reverse order,
    // so the follower goes before the sink it writes to. Keep this order.
    AnalyticUserProperties::Follower properties;
};
