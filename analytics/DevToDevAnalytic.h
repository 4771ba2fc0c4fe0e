/*
 * Declares an adapter that turns the game's analytics calls into small record objects and keeps a
 * persisted queue of them. A record carries the values of one call, can write itself as JSON under
 * a type tag, and logs itself to whatever service it is handed, so a record read back from storage
 * needs nothing from the adapter that created it. Static state tells other subsystems that the
 * service has started, while the user, store and player data belong to the instance. The class
 * derives from enable_shared_from_this, so an instance has to be held by a shared_ptr before code
 * asks it for one.
 */
#pragma once

#include <memory>
#include <string>

#include "analytics/AnalyticUserProperties.h"
#include "analytics/IBingoAnalytic.h"
#include "analytics/PersistedEventsQueue.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "services/analytics/AnalyticsService.h"
#include "services/store/Store.h"

// The adapter of devtodev, the product-analytics service: custom events and the dedicated economy,
// tutorial, round and payment calls. It starts devtodev once the backend player id is known; what it
// cannot send yet waits in its persisted queue (the last 40).
class DevToDevAnalytic : public IBingoAnalytic,
                         public IBingoAnalyticAdvanced,
                         public std::enable_shared_from_this<DevToDevAnalytic> {
public:
    static constexpr const char* EVENTS_QUEUE_PERSISTENCE_KEY = "DevToDevEventsQueue";
    static constexpr std::size_t MAX_EVENT_LENGTH = 72;
    static constexpr std::size_t MAX_PARAM_LENGTH = 255;
    static constexpr std::size_t MAX_ITEMS_IN_QUEUE = 40;
    // Taken from the queue's base class rather than repeated as a number, so the two cannot drift
    // apart.
    static constexpr float EVENTS_QUEUE_TIME_OUT = PersistedQueueBase::EVENTS_QUEUE_TIME_OUT;

    // One queued devtodev call.
    struct Event {
        // Records are owned and destroyed through pointers to this base, so the strings and
        // balances of a derived record are released only because the destructor is virtual.
        virtual ~Event() = default;
        // This text is written into the stored JSON as "$type", so it is part of a saved format:
        // records kept from an earlier run still carry the old text after a rename.
        virtual const char* TypeName() const = 0;
        // Writes the tag alone, which is enough for a record without fields. A record with fields
        // has to override this, or its values are missing from what is written.
        virtual Json Write() const { return Json{{"$type", TypeName()}}; }
        // The service is passed in, not stored in the record, so the same record can be logged at
        // once or after a reload.
        virtual void Log(services::AnalyticsService& service) const = 0;
        // Falls back to the type tag. EventWithName overrides it, because its records share one
        // tag and differ only in Name.
        virtual std::string EventName() const { return TypeName(); }
        // Static, because the concrete type is known only from the JSON. The caller owns the
        // result.
        static std::unique_ptr<Event> Read(const Json& json);
    };
    struct EventWithName : Event {
        std::string Name;
        const char* TypeName() const override { return "DevToDevAnalytic.EventWithName"; }
        Json Write() const override;
        void Log(services::AnalyticsService& service) const override;
        std::string EventName() const override { return Name; }
    };
    // Needs its own TypeName although it inherits the rest of the naming: with the parent's tag, a
    // stored record could not be told from one without parameters.
    struct EventWithParameters : EventWithName {
        AnalyticParameters Parameters;
        const char* TypeName() const override { return "DevToDevAnalytic.EventWithParameters"; }
        Json Write() const override;
        void Log(services::AnalyticsService& service) const override;
    };
    // Keeps its own copy of the previous game's name, so a waiting record does not change when the
    // adapter's prevBingoGame moves on to a later round.
    struct StartProgressionEvent : Event {
        std::int32_t GameSpeed = 0;
        std::string BingoGame;
        std::string PrevBingoGame;
        const char* TypeName() const override { return "DevToDevAnalytic.StartProgressionEvent"; }
        Json Write() const override;
        void Log(services::AnalyticsService& service) const override;
    };
    // Both balances are held by value, so the record still describes the finished round if it is
    // logged later, when the player's balance is different.
    struct FinishProgressionEvent : Event {
        std::string BingoGame;
        std::int32_t DurationSeconds = 0;
        bool SuccessfulCompletion = false;
        AnalyticBalance Spent;
        AnalyticBalance RoundRewards;
        const char* TypeName() const override { return "DevToDevAnalytic.FinishProgressionEvent"; }
        Json Write() const override;
        void Log(services::AnalyticsService& service) const override;
    };
    struct LevelUpEvent : Event {
        std::int32_t Level = 0;
        AnalyticBalance Balance;
        const char* TypeName() const override { return "DevToDevAnalytic.LevelUpEvent"; }
        Json Write() const override;
        void Log(services::AnalyticsService& service) const override;
    };
    struct CurrentBalanceEvent : Event {
        AnalyticBalance Balance;
        const char* TypeName() const override { return "DevToDevAnalytic.CurrentBalanceEvent"; }
        Json Write() const override;
        void Log(services::AnalyticsService& service) const override;
    };
    struct CurrencyAccrualEvent : Event {
        std::string CurrencyName;
        std::int32_t CurrencyAmount = 0;
        std::string Source;
        bool RealMoney = false;
        const char* TypeName() const override { return "DevToDevAnalytic.CurrencyAccrualEvent"; }
        Json Write() const override;
        void Log(services::AnalyticsService& service) const override;
    };
    // Has no fields and therefore no Write of its own: the base version yields just {"$type":
    // "DevToDevAnalytic.FacebookConnectEvent"}.
    struct FacebookConnectEvent : Event {
        const char* TypeName() const override { return "DevToDevAnalytic.FacebookConnectEvent"; }
        void Log(services::AnalyticsService& service) const override;
    };
    struct VirtualCurrencyPaymentEvent : Event {
        std::string PurchaseId;
        std::string PurchaseType;
        std::int32_t PurchaseAmount = 0;
        std::int32_t PurchasePrice = 0;
        std::string PurchaseCurrency;
        const char* TypeName() const override { return "DevToDevAnalytic.VirtualCurrencyPaymentEvent"; }
        Json Write() const override;
        void Log(services::AnalyticsService& service) const override;
    };
    struct Tutorial : Event {
        std::int32_t Value = 0;
        const char* TypeName() const override { return "DevToDevAnalytic.Tutorial"; }
        Json Write() const override;
        void Log(services::AnalyticsService& service) const override;
    };
    struct RealCurrencyPayment : Event {
        std::string OrderId;
        double Price = 0;
        std::string ProductId;
        std::string CurrencyCode;
        const char* TypeName() const override { return "DevToDevAnalytic.RealCurrencyPayment"; }
        Json Write() const override;
        void Log(services::AnalyticsService& service) const override;
    };
    using Queue = PersistedEventsQueue<Event>;

    // Reads the stored queue.
    explicit DevToDevAnalytic(services::AnalyticsService& service = services::AnalyticsService::DevToDev());

    // devtodev started (for the subsystems that wait for it).
    static bool IsInitialized() { return isInitialized; }
    // Static like the flag above, so a subsystem can subscribe without having an adapter at hand.
    // One that arrives late should test IsInitialized as well, as an event by itself says nothing
    // about the past.
    static engine::Event<>& Initialized();
    // Static state survives the adapter that set it, so without a reset one test's start would be
    // visible to the next.
    static void ResetForTests();

    std::string Name() const override { return "DevToDevAnalytic"; }
    void Start(Player* player, const std::string& userId, AnrManager* anrManager, ApplicationMode mode,
               IFriendsCounts* friendsList) override;
    void SendEvent(const std::string& eventName, const AnalyticParameters* parameters) override;
    void SendError(const std::string& eventName, std::exception_ptr exception) override;
    void SendUniqueEvent(const std::string& eventId) override;
    void Login(const std::string& userId, bool userIdChanged, const AnalyticParameters& parameters) override;
    void LevelStart(const std::string& levelName, const std::string& type, std::int64_t balanceCoins) override;
    void LevelQuit(const std::string& levelName, const std::string& type, std::int64_t balanceCoins) override;
    void FirstInteraction() override;
    void FlushEvents() override;
    void InitiatedCheckout(const std::string& itemId, const std::string& itemType, std::int32_t numItems,
                           const std::string& currency, float price) override;
    void PurchaseCancelled(const std::string& itemId, const std::string& itemType, std::int32_t numItems,
                           const std::string& currency, float price) override;
    void AdTimeOut(bool rewarded, const std::string& advertisingNetwork) override;
    void Purchase(double price, const std::string& itemId, const std::string& itemType,
                  const std::string& transactionId, const std::string& currency, std::int32_t numItems) override;
    void FacebookConnect() override;
    // Reported at once once devtodev has started; before, the product waits (a later one replaces it).
    void Subscription(double price, const std::string& itemId, const std::string& itemType,
                      const std::string& currency, const services::StoreProduct* product) override;
    void WithdrawConsent() override;

    // Keeps the store for devtodev's subscription tracking; once devtodev has started and answered
    // whether the store's history must be sent, onInitialized runs (on the main loop).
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

    // A reference to the live field: it shows later changes of user and ends with the adapter, so
    // copy the text to keep it.
    const std::string& CurrentUserId() const { return currentUserId; }
    // Dereferences the pointer without a check, so the queue must exist by the time this is
    // called.
    Queue& EventsQueue() { return *eventsQueue; }

private:
    bool CanSendNow() const;
    // Takes ownership: the caller's pointer is empty after the call, whether the record is sent or
    // kept.
    void SendOrQueue(std::unique_ptr<Event> event);
    void Custom(const std::string& name, const AnalyticParameters* parameters);
    void StartDevToDev();
    void TakeUserId(const std::string& userId, bool userWasChanged);
    void ReportSubscription(const services::StoreProduct& product);
    AnalyticUserProperties::Sources PropertySources() const;

    // The user card: whole numbers, flags and texts in their own fields; an empty text removes the key.
    struct PropertySink : AnalyticUserProperties::Sink {
        // Only binds the reference. The sink is a member of its owner, so the two live equally
        // long, but the sink of a copied adapter would still refer to the original.
        explicit PropertySink(DevToDevAnalytic& owner) : owner(owner) {}
        void SetProperty(const std::string& name, const AnalyticUserProperties::Value& value) override;
        void SetCurrentLevel(std::int32_t level) override;
        // Asks this adapter's own flag, not the static one, which may have been set through
        // another instance.
        bool ServiceInitialized() const override { return owner.started; }
        DevToDevAnalytic& owner;
    };

    // One flag for the whole program, shared by all instances. Being inline, it needs no separate
    // definition in a source file.
    static inline bool isInitialized = false;
    // Not owned: the service has to outlive the adapter.
    services::AnalyticsService& service;
    std::shared_ptr<Queue> eventsQueue;
    engine::Ref<engine::Component> host;
    std::string currentUserId;
    std::string prevBingoGame;
    // Belongs to this instance, unlike isInitialized, and is what the property sink reports.
    bool started = false;
    // The store pointers are not owned and stay null until a store is handed over, so test them
    // before use.
    services::StoreController* controller = nullptr;
    services::StoreExtensions* extensions = nullptr;
    // Empty until a callback is given. Calling an empty std::function throws
    // std::bad_function_call, so test it first.
    std::function<void()> onStoreInitialized;
    // Holds the product by value, since the caller's object behind the pointer may be gone by the
    // time it is reported. An empty optional means that nothing waits.
    std::optional<services::StoreProduct> pendingSubscriptionProduct;
    engine::Ref<Player> player;
    AnrManager* anrManager = nullptr;
    IFriendsCounts* friendsList = nullptr;
    ApplicationMode applicationMode = ApplicationMode::Full;
    // Handing out *this during construction works here because the sink merely stores the
    // reference. It must not read the owner's fields in its constructor, as later members do not
    // exist yet.
    PropertySink propertySink{*this};
    // Declared last and therefore destroyed first, while the sink and the fields above still
    // exist. Keep it below them.
    AnalyticUserProperties::Follower properties;
};
