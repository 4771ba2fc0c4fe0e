#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/config/OfferData.h"
#include "core/config/ScenarioLocation.h"
#include "player/SmartOfferState.h"

struct sqlite3;
struct sqlite3_stmt;
class ITimeProvider;
class OfferItem;

// The offers history: play sessions, offer displays and purchases in the SQLite file "data6.db" of
// the data folder. It feeds the SQL conditions of the offers configuration, the days since the last
// activity and the row counts the backend stores.
//
// Values from the configuration or the store (offer id, sequence, group, product id) are always bound
// as statement parameters. The conditions' own SQL comes from a downloaded configuration, so it runs
// on a second connection opened read-only, where an authorizer lets through nothing but reading the
// tables and a short list of functions (no ATTACH, no PRAGMA, no writes), a statement is one SELECT,
// and a progress handler stops a query that runs longer than conditionTimeLimitSeconds. A condition
// whose query cannot be prepared or run counts as false.
//
// Every failure is logged under "DATABASE" and reported; the game goes on with a safe default.
// Main thread only; statements are prepared once and kept.
class Database {
public:
    static constexpr const char* FILE_NAME = "data6.db";
    static constexpr const char* OFFERS_TABLE = "Offers";
    static constexpr const char* SESSIONS_TABLE = "Sessions";
    static constexpr const char* PURCHASES_TABLE = "Purchases";
    static constexpr std::int32_t ACTIVE_SUBSCRIPTION_DB_ID = 10000;
    static constexpr const char* ACTIVE_SUBSCRIPTION_PRODUCT_ID = "active_subscription";

    // "data6.db" in the persistent data folder.
    explicit Database(ITimeProvider* timeProvider);
    // Another file (tools and benchmarks).
    Database(ITimeProvider* timeProvider, std::filesystem::path file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the file and creates the tables; failures are logged and the object stays usable.
    void Initialize();

    void RecordStartSession(std::int32_t launchDay, std::int32_t launchNum);
    void RecordEndSession();
    // product may be null.
    void RecordOfferShow(const OfferItem& offer, ScenarioLocation locationId, const OfferProduct* product,
                         std::int64_t gameBalance, std::int32_t userAction, std::int32_t converted);
    void RecordPurchase(const std::string& productId, std::int32_t status);
    // The single VIP status row (id 10000).
    void MarkSubscription(std::int32_t subscriptionState) { SetStatus(subscriptionState); }
    void SetStatus(std::int32_t status);

    // Every condition of the list holds (date windows and queries); false for an empty list.
    bool IsQueriesListAllowed(const std::vector<ConditionItem>& conditionItems, std::int32_t timeNowMD);
    bool CheckOfferCondition(const ConditionItem& condition, std::int32_t timeNowMD);

    // Whole days from the end of the session before the current one to the device clock; -1 with
    // fewer than two sessions or on failure.
    std::int32_t GetDaysFromLastActivity();
    // Keeps the newest maxItemsAfterCleanUp rows of Offers and of Sessions once a table holds more
    // than minItemsToCleanUp; nothing on failure.
    std::optional<DatabaseStatistic> CleanUp(std::int32_t minItemsToCleanUp, std::int32_t maxItemsAfterCleanUp);
    // The row counts of Offers, Purchases and Sessions; nothing on failure.
    std::optional<DatabaseStatistic> GetDatabaseStatistic();
    void Close();

    std::int32_t CurrentSessionId() const { return currentSessionId; }
    std::int64_t CurrentSessionStartedAt() const { return currentSessionStartedAt; }
    std::int32_t LastShowedOfferId() const { return lastShowedOfferId; }
    bool InitSessionError() const { return initSessionError; }
    const std::filesystem::path& File() const { return file; }

    // Seconds a condition query may run before it is stopped (and counts as false).
    double conditionTimeLimitSeconds = 0.05;

private:
    struct Connection;
    struct ConditionQuery;

    std::int32_t currentSessionId = -1;
    std::int64_t currentSessionStartedAt = -1;
    bool initSessionError = false;
    std::int32_t lastShowedOfferId = -1;
    std::unique_ptr<Connection> sqLiteDb;
    ITimeProvider* timeProvider = nullptr;
    std::vector<std::string> queryInitDBArr;

    std::filesystem::path file;
    // The read-only connection of the configuration's condition queries.
    std::unique_ptr<Connection> conditionsDb;
    std::unordered_map<std::string, std::unique_ptr<ConditionQuery>> conditionQueries;
    // The table OfferCounts and its triggers are in place: an offer's display count reads it.
    bool offerCountsKept = false;

    void Open();
    void CreateTablesQuery();
    void KeepOfferCounts();
    void OpenConditionsConnection();
    bool IsFirstSessionLaunch();
    std::int64_t GetLastSessionEnd();
    std::int32_t GetLastInsertedId();
    void PushStartSessionRecord(std::int32_t launchDay, std::int32_t launchNum, std::int64_t absence);
    bool CleanUpTable(const char* table, std::int32_t maxItemsAfterCleanUp);
    // The first row's "result" of a condition query; nullopt when the query is refused or fails.
    std::optional<std::int64_t> TryGetDB_Value(const std::string& query);
    ConditionQuery* PrepareCondition(const std::string& query, std::string& error);
};
