#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analytics/Analytic.h"
#include "backend/ManualTimeProvider.h"
#include "engine/Debug.h"
#include "monetization/Database.h"
#include "monetization/OfferItem.h"
#include "monetization/OffersUtils.h"
#include "support/RecordingAnalytic.h"
#include "support/SqliteSyncCounter.h"

namespace {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bingo-offers-db-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A history database in a scratch folder on a manual clock (1 March 2024, 12:00 UTC), with the
// reports it sends recorded and a second, independent connection to look at the rows.
class DatabaseTest : public ::testing::Test {
protected:
    DatabaseTest() : clock(engine::DateTime(2024, 3, 1, 12, 0, 0, engine::DateTimeKind::Utc)) {
        analytic = std::make_shared<testsupport::RecordingAnalytic>();
        Analytic::SetServices({analytic});
        Open();
    }
    ~DatabaseTest() override {
        database.reset();
        Analytic::ClearServices();
    }

    void Open() {
        database.reset();
        database = std::make_unique<Database>(&clock, folder.path() / Database::FILE_NAME);
    }

    // The first column of the first row of a query, read outside the game's connections.
    std::int64_t Scalar(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open_v2((folder.path() / Database::FILE_NAME).string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        std::int64_t value = -999;
        if (statement && sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return value;
    }

    static OfferItem Offer(const std::string& id) {
        OfferItem item;
        item.Id = id;
        item.Sequence = id + " + next";
        item.Category = "group_" + id;
        item.CategoryType = OfferCategory::monetization;
        return item;
    }

    void ShowOffer(const std::string& id, const OfferProduct* product = nullptr) {
        database->RecordOfferShow(Offer(id), ScenarioLocation::GameRoundOver, product, 5000, 1, 0);
    }

    static ConditionItem Condition(std::string query, std::string op, std::int32_t value) {
        ConditionItem item;
        item.query = std::move(query);
        item.op = std::move(op);
        item.value = value;
        return item;
    }

    bool Allowed(std::vector<ConditionItem> conditions, std::int32_t md = 301) {
        return database->IsQueriesListAllowed(conditions, md);
    }

    int Errors(const std::string& name) const {
        int count = 0;
        for (const auto& error : analytic->errors) count += error == name;
        return count;
    }

    ScratchFolder folder;
    ManualTimeProvider clock;
    std::shared_ptr<testsupport::RecordingAnalytic> analytic;
    std::unique_ptr<Database> database;
    engine::LogCapture log;
};

TEST_F(DatabaseTest, SessionsChainAcrossRuns) {
    database->RecordStartSession(1, 1);
    EXPECT_EQ(database->CurrentSessionId(), 1);
    EXPECT_EQ(Scalar("SELECT passed_since_previous FROM Sessions WHERE id = 1"), 0);
    EXPECT_EQ(Scalar("SELECT ended_at FROM Sessions WHERE id = 1"), 0);
    // Fewer than two sessions: no previous activity.
    EXPECT_EQ(database->GetDaysFromLastActivity(), -1);
    clock.StepSeconds(600);
    database->RecordEndSession();
    EXPECT_EQ(Scalar("SELECT duration FROM Sessions WHERE id = 1"), 600);
    EXPECT_EQ(Scalar("SELECT ended_at FROM Sessions WHERE id = 1"), clock.GetUtcTime());

    // The next start measures from the previous session's start, not its end.
    clock.StepSeconds(3000);
    Open();
    database->RecordStartSession(2, 5);
    EXPECT_EQ(database->CurrentSessionId(), 2);
    EXPECT_EQ(Scalar("SELECT passed_since_previous FROM Sessions WHERE id = 2"), 3600);
    EXPECT_EQ(Scalar("SELECT launch_day * 100 + launch_num FROM Sessions WHERE id = 2"), 205);
    EXPECT_GE(database->GetDaysFromLastActivity(), 0);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(DatabaseTest, PurchasesFollowTheLastOfferOfTheRun) {
    database->RecordStartSession(1, 1);
    // No offer row yet in this run: not recorded.
    database->RecordPurchase("com.game.coins_199", 1);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Purchases"), 0);

    OfferProduct product;
    product.Price = "com.game.coins_7";
    ShowOffer("first");
    ShowOffer("second", &product);
    EXPECT_EQ(database->LastShowedOfferId(), 2);
    EXPECT_EQ(Scalar("SELECT price_tier FROM Offers WHERE id = 2"), 7);
    EXPECT_EQ(Scalar("SELECT price_tier FROM Offers WHERE id = 1"), -1);
    EXPECT_EQ(Scalar("SELECT game_balance FROM Offers WHERE id = 2"), 5000);
    EXPECT_EQ(Scalar("SELECT location_id FROM Offers WHERE id = 2"), 11);
    database->RecordPurchase("com.game.coins_199", 1);
    database->RecordPurchase("com.game.coins_199", 0);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Purchases WHERE offer_id = 2 AND session_id = 1"), 2);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Purchases WHERE status = 0"), 1);

    // The VIP status row keeps its id and its first offer id; only the status changes.
    database->MarkSubscription(1);
    ShowOffer("third");
    database->MarkSubscription(2);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Purchases WHERE id = 10000"), 1);
    EXPECT_EQ(Scalar("SELECT status FROM Purchases WHERE id = 10000"), 2);
    EXPECT_EQ(Scalar("SELECT offer_id FROM Purchases WHERE id = 10000"), 2);
}

// The session's start costs the start no flush: its row is in the log at once (a process killed
// right after keeps it) and the log is flushed on a thread of its own; later commits flush as before.
TEST_F(DatabaseTest, ASessionStartWaitsOnNoFlushAndSurvivesAKill) {
    database->RecordStartSession(1, 1);
    database.reset();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        testsupport::SqliteSyncCounter flushes(folder.path());
        Database history(&clock, folder.path() / Database::FILE_NAME);
        history.RecordStartSession(1, 2);
        if (history.CurrentSessionId() != 2) ::_exit(3);
        if (flushes.Count() != 0) ::_exit(5);
        ::kill(::getpid(), SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(Scalar("SELECT launch_num FROM Sessions WHERE id = 2"), 2);

    testsupport::SqliteSyncCounter flushes(folder.path());
    Open();
    database->RecordStartSession(1, 3);
    EXPECT_EQ(flushes.Count(), 0);
    ShowOffer("first");
    EXPECT_EQ(flushes.Count(), 1);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Sessions"), 3);
    EXPECT_TRUE(log.Errors().empty());
}

// Every start marks the VIP status it finds: marking the status the row holds writes nothing and
// costs no flush, a new status is written (and flushed) as before, also after a reopening.
TEST_F(DatabaseTest, MarkingTheStoredStatusAgainWritesNothing) {
    database->RecordStartSession(1, 1);
    ShowOffer("first");
    database->MarkSubscription(1);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // Counts the flushes of files opened while it lives: the history is opened again under it.
        testsupport::SqliteSyncCounter flushes(folder.path());
        Open();
        database->MarkSubscription(1);
        EXPECT_EQ(flushes.Count(), 0);
        database->MarkSubscription(2);
        EXPECT_EQ(flushes.Count(), 1);
        EXPECT_EQ(Scalar("SELECT status FROM Purchases WHERE id = 10000"), 2);
        database->MarkSubscription(1);
        EXPECT_EQ(flushes.Count(), 2);
        EXPECT_EQ(Scalar("SELECT status FROM Purchases WHERE id = 10000"), 1);
    }
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Purchases WHERE id = 10000"), 1);
    EXPECT_EQ(Scalar("SELECT offer_id FROM Purchases WHERE id = 10000"), 1);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(DatabaseTest, ConfigurationTextsAreBoundNeverSpliced) {
    database->RecordStartSession(1, 1);
    std::string hostile = "x'); DROP TABLE Offers; --";
    ShowOffer(hostile);
    database->RecordPurchase("p'); DELETE FROM Purchases; --", 1);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Offers"), 1);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Purchases"), 1);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Offers WHERE config_id = 'x''); DROP TABLE Offers; --'"), 1);
}

TEST_F(DatabaseTest, ConditionsAgainstTheHistory) {
    database->RecordStartSession(1, 1);
    const std::string shown = "SELECT Count(*) AS result FROM Offers WHERE config_id = 'welcome'";
    // A count that is 0, then 1.
    EXPECT_TRUE(Allowed({Condition(shown, "=", 0)}));
    EXPECT_FALSE(Allowed({Condition(shown, ">", 0)}));
    ShowOffer("welcome");
    EXPECT_FALSE(Allowed({Condition(shown, "=", 0)}));
    EXPECT_TRUE(Allowed({Condition(shown, ">=", 1), Condition(shown, "<", 2)}));

    struct Case {
        std::string op;
        std::int32_t value;
        bool expected;
    };
    for (const Case& c : std::vector<Case>{{">=", 1, true}, {"=", 1, true}, {"==", 1, true}, {"<", 1, false},
                                           {">", 0, true}, {"!=", 1, false}, {"<=", 0, false}}) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(Allowed({Condition(shown, c.op, c.value)}), c.expected);
    }
    // The first false condition ends the list.
    EXPECT_FALSE(Allowed({Condition(shown, "=", 0), Condition(shown, "=", 1)}));
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(DatabaseTest, DateWindowsAndPureDateConditions) {
    ConditionItem christmas;
    christmas.time_periods = std::vector<TimePeriod>{{1220, 1231}};
    EXPECT_TRUE(Allowed({christmas}, 1225));
    EXPECT_TRUE(Allowed({christmas}, 1220));
    EXPECT_TRUE(Allowed({christmas}, 1231));
    EXPECT_FALSE(Allowed({christmas}, 101));
    ConditionItem never;
    never.time_periods = std::vector<TimePeriod>{};
    EXPECT_FALSE(Allowed({never}, 1225));
    ConditionItem always;
    EXPECT_TRUE(Allowed({always}, 1225));
    // A window is checked before its query runs.
    ConditionItem windowed = Condition("SELECT 1 AS result", "=", 1);
    windowed.time_periods = std::vector<TimePeriod>{{601, 831}};
    EXPECT_FALSE(Allowed({windowed}, 301));
    EXPECT_TRUE(Allowed({windowed}, 704));
}

TEST_F(DatabaseTest, AnEmptyListOrAnUnknownOperatorIsFalseWithOneReport) {
    EXPECT_FALSE(Allowed({}));
    EXPECT_TRUE(log.ContainsError("[DATABASE] FAILURE: IsQueriesListAllowed 0 == conditionItems.Length"));
    EXPECT_EQ(Errors("db_error_IsQueriesListAllowed"), 1);

    analytic->errors.clear();
    EXPECT_FALSE(Allowed({Condition("SELECT 1 AS result", "=", 1), Condition("SELECT 1 AS result", "~", 1)}));
    EXPECT_EQ(Errors("db_error_IsQueriesListAllowed"), 1);
    EXPECT_TRUE(log.ContainsError("FAILURE: IsQueriesListAllowed Invalid comparison operator: ~"));
}

// Condition queries come from a downloaded configuration: whatever they try, they only read.
TEST_F(DatabaseTest, ConditionQueriesCannotChangeOrLeaveTheHistory) {
    database->RecordStartSession(1, 1);
    ShowOffer("welcome");
    std::string other = (folder.path() / "other.db").string();
    const std::vector<std::string> refused = {
        "DELETE FROM Offers",
        "INSERT INTO Offers (config_id) VALUES ('x')",
        "UPDATE Offers SET converted = 1",
        "DROP TABLE Offers",
        "CREATE TABLE Evil (result INTEGER)",
        "SELECT 0 AS result; DELETE FROM Offers",
        "SELECT 0 AS result; SELECT 1 AS result",
        "ATTACH DATABASE '" + other + "' AS other",
        "PRAGMA journal_mode = WAL",
        "PRAGMA user_version = 7",
        "SELECT load_extension('libevil') AS result",
        "SELECT length(zeroblob(100000000)) AS result",
        "SELECT Count(*) AS result FROM sqlite_master",
        "SELECT Count(*) AS result FROM pragma_table_info('Offers')",
        "BEGIN IMMEDIATE",
        "VACUUM INTO '" + other + "'",
        "SELECT 1 AS other_name",
        "SELECT * FROM Missing",
        "this is not sql",
        "-- nothing but a comment",
    };
    for (const std::string& query : refused) {
        SCOPED_TRACE(query);
        analytic->errors.clear();
        // Compared with 0 by "=", a refused query that counted as 0 would pass.
        EXPECT_FALSE(Allowed({Condition(query, "=", 0)}));
        EXPECT_FALSE(Allowed({Condition(query, "!=", 0)}));
        EXPECT_EQ(Errors("db_error_GetDB_Value"), 2);
    }
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Offers"), 1);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Offers WHERE converted = 1"), 0);
    EXPECT_EQ(Scalar("PRAGMA user_version"), 0);
    EXPECT_FALSE(std::filesystem::exists(other));
    // The connection the game writes with still works.
    ShowOffer("after");
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Offers"), 2);
    // And reading still does, with comments and a trailing semicolon allowed.
    EXPECT_TRUE(Allowed({Condition("SELECT Count(*) AS result FROM Offers; -- two rows", "=", 2)}));
}

TEST_F(DatabaseTest, AQueryThatRunsForEverIsStoppedAndFalse) {
    database->conditionTimeLimitSeconds = 0.02;
    const std::string forever =
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT Count(*) AS result FROM n";
    EXPECT_FALSE(Allowed({Condition(forever, ">", 0)}));
    EXPECT_FALSE(Allowed({Condition(forever, "=", 0)}));
    EXPECT_TRUE(log.ContainsError("[DATABASE] FAILURE: GetDB_Value the query ran too long"))
        << ::testing::PrintToString(log.Errors());
    // The stopped statement does not hold the history: rows are written and read after it.
    database->RecordStartSession(1, 1);
    ShowOffer("welcome");
    EXPECT_TRUE(Allowed({Condition("SELECT Count(*) AS result FROM Offers", "=", 1)}));
}

TEST_F(DatabaseTest, AQueryWithoutRowsCountsAsZero) {
    const std::string none = "SELECT id AS result FROM Offers WHERE config_id = 'never'";
    EXPECT_TRUE(Allowed({Condition(none, "=", 0)}));
    EXPECT_FALSE(Allowed({Condition(none, ">", 0)}));
    EXPECT_EQ(Errors("db_error_GetDB_Value"), 2);
}

TEST_F(DatabaseTest, CleanUpKeepsTheNewestRows) {
    database->RecordStartSession(1, 1);
    for (int i = 0; i < 201; ++i) ShowOffer("offer" + std::to_string(i));
    auto statistic = database->CleanUp(200, 100);
    ASSERT_TRUE(statistic);
    EXPECT_EQ(statistic->Offers, 100);
    EXPECT_EQ(statistic->Sessions, 1);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Offers"), 100);
    EXPECT_EQ(Scalar("SELECT MIN(id) FROM Offers"), 102);

    for (int i = 0; i < 100; ++i) ShowOffer("more" + std::to_string(i));
    statistic = database->CleanUp(200, 100);
    EXPECT_EQ(statistic->Offers, 200);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Offers"), 200);
    EXPECT_EQ((DatabaseStatistic{200, 0, 1}), *database->GetDatabaseStatistic());
}

// An offer's display count comes from counts kept as rows are written. A history made before those
// counts existed opens with its rows and is counted once; the counts follow new rows, the clean-up and
// a restart, and a count the kept counts serve answers as the rows do.
TEST_F(DatabaseTest, DisplayCountsOfAnOlderHistoryAreKeptAsRowsAreWritten) {
    database.reset();
    std::filesystem::remove(folder.path() / Database::FILE_NAME);
    {
        // The history as an earlier game left it: the tables and their indexes, no counts.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder.path() / Database::FILE_NAME).string().c_str(), &db), SQLITE_OK);
        const char* made =
            "CREATE TABLE Sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, started_at INTEGER, ended_at INTEGER "
            "DEFAULT (0), duration INTEGER DEFAULT (0), passed_since_previous INTEGER, launch_day INTEGER, launch_num "
            "INTEGER);"
            "CREATE TABLE Offers (id INTEGER PRIMARY KEY AUTOINCREMENT, session_id INTEGER REFERENCES Sessions (id), "
            "config_id TEXT, sequence_id TEXT, category_id TEXT, location_id INTEGER, type INTEGER, price_tier "
            "INTEGER, game_balance INTEGER, user_action INTEGER DEFAULT (0), converted INTEGER DEFAULT (0), "
            "appeared_at INTEGER DEFAULT (strftime('%s', 'now')));"
            "CREATE INDEX Offers_config_id ON Offers (config_id, appeared_at);"
            "INSERT INTO Sessions (started_at) VALUES (1);"
            "INSERT INTO Offers (session_id, config_id) VALUES (1, 'welcome'), (1, 'welcome'), (1, 'sale'), "
            "(1, NULL), (1, 'welcome');";
        ASSERT_EQ(sqlite3_exec(db, made, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    Open();
    database->RecordStartSession(2, 1);
    auto shown = [](const std::string& id) {
        return "SELECT Count(*) AS result FROM Offers WHERE config_id = '" + id + "'";
    };
    // Each offer's count as the configuration asks it, as the kept counts hold it, and as the rows say.
    auto expectCounts = [&](const std::vector<std::pair<std::string, int>>& expected, const char* when) {
        SCOPED_TRACE(when);
        for (const auto& [id, count] : expected) {
            SCOPED_TRACE(id);
            EXPECT_EQ(Scalar("SELECT Count(*) FROM Offers WHERE config_id = '" + id + "'"), count);
            EXPECT_EQ(Scalar("SELECT coalesce((SELECT shown FROM OfferCounts WHERE config_id = '" + id + "'), 0)"),
                      count);
            EXPECT_TRUE(Allowed({Condition(shown(id), "=", count)}));
            EXPECT_TRUE(
                Allowed({Condition("select count(*) as Result from offers where CONFIG_ID='" + id + "';", "=", count)}));
            // Another shape of the same count runs on the rows.
            EXPECT_TRUE(Allowed({Condition(shown(id) + " AND id > 0", "=", count)}));
        }
    };
    expectCounts({{"welcome", 3}, {"sale", 1}, {"never", 0}}, "opened");
    EXPECT_EQ(Scalar("SELECT Count(*) FROM Offers"), 5) << "the history is kept";

    ShowOffer("welcome");
    ShowOffer("never");
    expectCounts({{"welcome", 4}, {"sale", 1}, {"never", 1}}, "rows written");
    // The clean-up keeps the newest three rows: a welcome, the two new ones.
    ASSERT_TRUE(database->CleanUp(0, 3));
    expectCounts({{"welcome", 2}, {"sale", 0}, {"never", 1}}, "cleaned up");
    Open();
    database->RecordStartSession(3, 1);
    ShowOffer("sale");
    expectCounts({{"welcome", 2}, {"sale", 1}, {"never", 1}}, "restarted");
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(DatabaseTest, AFileThatIsNotADatabaseFailsSafely) {
    database.reset();
    std::filesystem::path file = folder.path() / Database::FILE_NAME;
    // The history's log stays beside it when it closes; a file replaced by junk has no log of its own.
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
    {
        std::FILE* f = std::fopen(file.string().c_str(), "wb");
        std::fputs("this is not a database file at all, just some text that is long enough", f);
        std::fclose(f);
    }
    Open();
    EXPECT_TRUE(log.ContainsError("[DATABASE] Failed to create tables with error "));
    EXPECT_EQ(Errors("db_error_init"), 1);
    database->RecordStartSession(1, 1);
    EXPECT_TRUE(database->InitSessionError());
    ShowOffer("welcome");
    EXPECT_FALSE(Allowed({Condition("SELECT Count(*) AS result FROM Offers", "=", 0)}));
    EXPECT_EQ(database->GetDaysFromLastActivity(), -1);
    EXPECT_FALSE(database->CleanUp(0, 0));
}

TEST(OffersUtilsTest, TierNumbers) {
    auto analytic = std::make_shared<testsupport::RecordingAnalytic>();
    Analytic::SetServices({analytic});
    engine::LogCapture log;
    EXPECT_EQ(OffersUtils::GetTierNum("com.game.coins_7"), 7);
    EXPECT_EQ(OffersUtils::GetTierNum("com.game.welcome_pack_299"), 299);
    EXPECT_EQ(OffersUtils::GetTierNum("com.game.coins"), -1);
    EXPECT_EQ(OffersUtils::GetTierNum("com.game.coins_x"), -1);
    EXPECT_EQ(OffersUtils::GetTierNum("coins_"), -1);
    EXPECT_EQ(analytic->errors.size(), 3u);
    EXPECT_EQ(analytic->errors[0], "error_offers_get_tier_num_com.game.coins");
    EXPECT_TRUE(log.ContainsError("[OFFERS_PROVIDER] FAILURE: GetTierNum error: "));
    Analytic::ClearServices();
}

TEST(OffersUtilsTest, ComparisonsAndDateWindows) {
    EXPECT_TRUE(OffersUtils::Compare("=", 3, 3));
    EXPECT_TRUE(OffersUtils::Compare("==", 3, 3));
    EXPECT_TRUE(OffersUtils::Compare("!=", 3, 4));
    EXPECT_TRUE(OffersUtils::Compare("<=", 3, 3));
    EXPECT_FALSE(OffersUtils::Compare(">", 3, 3));
    try {
        OffersUtils::Compare("=>", 1, 1);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid comparison operator: =>");
    }
    EXPECT_TRUE(OffersUtils::CheckOfferTimePeriods(std::nullopt, 1225));
    EXPECT_FALSE(OffersUtils::CheckOfferTimePeriods(std::vector<TimePeriod>{}, 1225));
    // No wrapping over the new year.
    EXPECT_FALSE(OffersUtils::CheckOfferTimePeriods(std::vector<TimePeriod>{{1220, 105}}, 1225));
    EXPECT_TRUE(OffersUtils::CheckOfferTimePeriods(std::vector<TimePeriod>{{101, 110}, {1220, 1231}}, 1225));
}

}  // namespace
