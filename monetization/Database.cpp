/*
 * Keeps an SQLite history of sessions, shown offers and purchases, and answers the configuration's
 * condition queries from it. Writes go through one connection with cached statements; conditions
 * run on a second, read-only connection to the same file, behind an authorizer and a time limit.
 * RecordStartSession has to come before offers and purchases are recorded, because their rows
 * carry its session id, and a purchase refers to the offer recorded last. A failure while the
 * session starts sets initSessionError, which stops the recording of both. SQL failures are logged
 * and sent to analytics, not thrown to the caller.
 */
#include "monetization/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <exception>
#include <limits>
#include <map>
#include <regex>
#include <stdexcept>

#include "analytics/Analytic.h"
#include "backend/ITimeProvider.h"
#include "core/Logger.h"
#include "engine/runtime/TextLimits.h"
#include "engine/storage/BackgroundFlush.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SqliteFiles.h"
#include "monetization/OfferItem.h"
#include "monetization/OffersUtils.h"

namespace {

// Derives from a standard exception so that the catch blocks of the public methods handle it like
// any other failure.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Adds the connection's latest error text, so it has to be called before another SQLite call on
// that connection replaces it. The text is copied into the exception before unwinding resets the
// statement.
[[noreturn]] void Throw(sqlite3* db, const std::string& what) {
    std::string message = what;
    if (db) message += ": " + engine::Excerpt(sqlite3_errmsg(db), 200);
    throw DatabaseError(message);
}

// For failures noticed without an exception: the message is wrapped in one, so analytics receives
// the same kind of argument as from ReportException.
void Report(const std::string& logText, const std::string& errorName, const std::string& message) {
    Logger::LogError(logText + message, LoggerGroups::DATABASE);
    Analytic::SendError(errorName, std::make_exception_ptr(DatabaseError(message)));
}

// Works only inside a catch block: elsewhere std::current_exception is null and the analytics
// event would lose its cause.
void ReportException(const std::string& logText, const std::string& errorName, const std::exception& e) {
    Logger::LogError(logText + e.what(), LoggerGroups::DATABASE);
    Analytic::SendError(errorName, std::current_exception());
}

// Resets a kept statement when its use ends, so it holds no read lock and no old bindings.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement) : statement(statement) {}
    ~StatementUse() {
        // sqlite3_reset returns the last step's error once more; it is dropped because the callers
        // have already checked the step itself.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* statement;
};

// An exact match wins over one that ignores case: with columns "Result" and "result", asking for
// "result" gives index 1. The second pass lets a lone "RESULT" serve as well; -1 means no such
// column.
int ColumnIndex(sqlite3_stmt* statement, std::string_view name) {
    int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i)
        if (const char* column = sqlite3_column_name(statement, i); column && column == name) return i;
    for (int i = 0; i < count; ++i)
        if (const char* column = sqlite3_column_name(statement, i); column && JsonIO::EqualsIgnoreCase(column, name))
            return i;
    return -1;
}

// Clamps instead of wrapping: 3000000000 becomes 2147483647, where a plain cast would turn a large
// count negative and flip a comparison.
std::int32_t ToInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Functions a condition query may call: aggregates, dates and plain value functions. Anything that
// reaches outside the query (extensions, the schema, large allocations) is not on it.
bool IsAllowedFunction(const char* name) {
    static const char* const allowed[] = {
        "count", "sum", "total", "avg", "min", "max", "group_concat", "abs", "coalesce", "ifnull", "iif",
        "nullif", "length", "lower", "upper", "substr", "substring", "instr", "trim", "ltrim", "rtrim", "replace",
        "round", "sign", "typeof", "like", "glob", "date", "time", "datetime", "julianday", "strftime",
        "unixepoch", "cast"};
    if (!name) return false;
    for (const char* entry : allowed)
        if (JsonIO::EqualsIgnoreCase(entry, name)) return true;
    return false;
}

// Works by prefix and ignores case, so "SQLite_Master" is refused and "Offers" passes. A query's
// own table expression is refused too when its name begins with one of these, such as "ftsOffers".
bool IsAllowedTable(const char* name) {
    if (!name) return false;
    std::string_view table(name);
    for (std::string_view prefix : {"sqlite_", "pragma_", "json_", "fts", "dbstat", "generate_series", "zipfile",
                                    "carray", "sqlar"})
        if (table.size() >= prefix.size() && JsonIO::EqualsIgnoreCase(table.substr(0, prefix.size()), prefix))
            return false;
    return true;
}

int ConditionAuthorizer(void*, int action, const char* argument1, const char* argument2, const char* database,
                        const char*) {
    switch (action) {
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        // A null database name goes on to the table check; a given one has to be "main", which
        // also shuts out temporary tables.
        case SQLITE_READ:
            // The history's tables and the query's own common table expressions; not the schema,
            // not other databases, not the table-valued functions.
            return database && std::string_view(database) != "main" ? SQLITE_DENY
                   : IsAllowedTable(argument1)                       ? SQLITE_OK
                                                                     : SQLITE_DENY;
        // For this action SQLite passes null as the first argument and the function's name as the
        // second.
        case SQLITE_FUNCTION:
            return IsAllowedFunction(argument2) ? SQLITE_OK : SQLITE_DENY;
        default:
            return SQLITE_DENY;
    }
}

// Shared by TryGetDB_Value, which sets it before a step, and the progress handler, which reads it
// during the step. The steady clock keeps the limit right when the device's time is changed.
struct Deadline {
    std::chrono::steady_clock::time_point until;
    bool expired = false;
};

int ConditionProgress(void* data) {
    auto* deadline = static_cast<Deadline*>(data);
    if (std::chrono::steady_clock::now() < deadline->until) return 0;
    // Remembered because the step itself reports only an interruption; the flag lets the error
    // message name the time limit. Returning nonzero makes SQLite stop the statement.
    deadline->expired = true;
    return 1;
}

// The configuration's commonest condition, how often an offer was ever shown, answered from the
// counts kept beside the history (one row read) instead of counting its rows: the same literal, the
// same answer. Any other query runs as written.
std::optional<std::string> ServedByOfferCounts(const std::string& query) {
    // Static, so the pattern is compiled once. The captured literal keeps its quotes and can hold
    // no quote inside, so it can be pasted into the new query as it stands; a literal with a
    // doubled quote does not match.
    static const std::regex shape(
        R"(^\s*SELECT\s+Count\s*\(\s*\*\s*\)\s+AS\s+result\s+FROM\s+Offers\s+WHERE\s+config_id\s*=\s*('[^']*')\s*;?\s*$)",
        std::regex::icase | std::regex::ECMAScript);
    std::smatch match;
    if (!std::regex_match(query, match, shape)) return std::nullopt;
    // An offer never shown has no row in OfferCounts; the inner select is then NULL and coalesce
    // makes it 0, as counting would. The column has to be called "result", because
    // PrepareCondition looks for that name.
    return "SELECT coalesce((SELECT shown FROM OfferCounts WHERE config_id = " + match[1].str() + "), 0) AS result";
}

// Empty text passes, and extra semicolons count as blank. The characters are taken as unsigned
// because std::isspace is undefined for negative values.
bool OnlyWhiteSpace(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) || c == ';'; });
}

}  // namespace

// One SQLite handle with the things that depend on it, used for both connections. The handles are
// opened without SQLite's own mutex, so a connection must not be used by two threads at once.
struct Database::Connection {
    sqlite3* db = nullptr;
    // Fixed statements of the game, by their text.
    std::map<std::string, sqlite3_stmt*, std::less<>> statements;
    // SQLite holds a pointer to this field as the progress handler's data, so the connection
    // object must not move while its handle is open.
    Deadline deadline;
    // Flushes the log after a commit made without waiting for the disk (the session's start).
    std::unique_ptr<engine::BackgroundFlush> logFlush;

    ~Connection() {
        if (logFlush) {
            // Waits first, so that errors of a flush still running are among those reported, and
            // closes the handle last.
            logFlush->Wait();
            ReportFlushErrors();
        }
        Close();
    }

    void ReportFlushErrors() {
        if (!logFlush) return;
        for (const std::string& error : logFlush->TakeErrors()) Logger::LogError(error, LoggerGroups::DATABASE);
    }

    int Close() {
        // Statements go before the handle: sqlite3_close refuses with SQLITE_BUSY while a
        // statement is alive. A second call finds no statements and a null handle and returns
        // SQLITE_OK.
        for (auto& [sql, statement] : statements) sqlite3_finalize(statement);
        statements.clear();
        int result = SQLITE_OK;
        if (db) result = sqlite3_close(db);
        db = nullptr;
        return result;
    }

    // The statement belongs to the cache, and callers do not finalize it. The same text gives the
    // same statement, so one use has to end before the next use of that text begins.
    sqlite3_stmt* Prepare(std::string_view sql) {
        if (!db) throw DatabaseError("the database is not open");
        if (auto found = statements.find(sql); found != statements.end()) return found->second;
        sqlite3_stmt* statement = nullptr;
        // The length is passed because a string_view need not end in a zero. The persistent flag
        // tells SQLite that the statement will be kept for long.
        if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK)
            Throw(db, "prepare failed");
        statements.emplace(std::string(sql), statement);
        return statement;
    }

    // Steps a statement that yields no rows (or whose rows are not wanted).
    void Run(std::string_view sql) {
        sqlite3_stmt* statement = Prepare(sql);
        StatementUse use(statement);
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        if (step != SQLITE_DONE) Throw(db, "statement failed");
    }

    // The integer column of the first row; nullopt when there is no row.
    std::optional<std::int64_t> ReadInt(sqlite3_stmt* statement, std::string_view column) {
        // No row gives nullopt, while an error or a missing column throws. A NULL in the column
        // reads as 0, since SQLite converts it so. The value is read before the guard resets the
        // statement.
        StatementUse use(statement);
        int step = sqlite3_step(statement);
        if (step == SQLITE_DONE) return std::nullopt;
        if (step != SQLITE_ROW) Throw(db, "statement failed");
        int index = ColumnIndex(statement, column);
        if (index < 0) throw DatabaseError("no column " + std::string(column));
        return sqlite3_column_int64(statement, index);
    }

    std::optional<std::int64_t> ReadInt(std::string_view sql, std::string_view column) {
        return ReadInt(Prepare(sql), column);
    }

    // Parameters are counted from 1. The values last until the StatementUse of the following
    // Execute or ReadInt clears them, so each use has to bind all of its parameters again.
    void Bind(sqlite3_stmt* statement, int index, std::int64_t value) {
        if (sqlite3_bind_int64(statement, index, value) != SQLITE_OK) Throw(db, "bind failed");
    }
    void Bind(sqlite3_stmt* statement, int index, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary string, such as the
        // product id in SetStatus, may end right after the call.
        if (sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK)
            Throw(db, "bind failed");
    }

    // For a statement already bound by the caller. One step completes an insert, update or delete;
    // a returned row counts as a failure, unlike in Run.
    void Execute(sqlite3_stmt* statement) {
        StatementUse use(statement);
        if (sqlite3_step(statement) != SQLITE_DONE) Throw(db, "statement failed");
    }
};

// Owns its statement, outside the connection's cache. These objects therefore have to be destroyed
// before the conditions connection closes. Finalizing null does nothing, so a query refused
// halfway can simply be dropped.
struct Database::ConditionQuery {
    sqlite3_stmt* statement = nullptr;
    int resultColumn = -1;
    ~ConditionQuery() { sqlite3_finalize(statement); }
};

Database::Database(ITimeProvider* timeProvider)
    : Database(timeProvider, engine::FileSystem::PersistentDataPath() / FILE_NAME) {}

Database::Database(ITimeProvider* timeProvider, std::filesystem::path file)
    : timeProvider(timeProvider),
      queryInitDBArr{
          "PRAGMA foreign_keys = off;",
          "CREATE TABLE IF NOT EXISTS Purchases (id INTEGER PRIMARY KEY AUTOINCREMENT, session_id INTEGER "
          "REFERENCES Sessions (id), offer_id INTEGER REFERENCES Offers (id), product_id TEXT, status INTEGER "
          "DEFAULT (-1), inserted_at INTEGER DEFAULT (strftime('%s', 'now')));",
          "CREATE TABLE IF NOT EXISTS Sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, started_at INTEGER, "
          "ended_at INTEGER DEFAULT (0), duration INTEGER DEFAULT (0), passed_since_previous INTEGER, launch_day "
          "INTEGER, launch_num INTEGER);",
          "CREATE TABLE IF NOT EXISTS Offers (id INTEGER PRIMARY KEY AUTOINCREMENT, session_id INTEGER REFERENCES "
          "Sessions (id), config_id TEXT, sequence_id TEXT, category_id TEXT, location_id INTEGER, type INTEGER, "
          "price_tier INTEGER, game_balance INTEGER, user_action INTEGER DEFAULT (0), converted INTEGER DEFAULT "
          "(0), appeared_at INTEGER DEFAULT (strftime('%s', 'now')));"},
      file(std::move(file)) {
    // Throws nothing for a failed open: the object then exists without a database, and later calls
    // report their failures one by one.
    Initialize();
}

// Defined here because the unique pointers need the complete Connection and ConditionQuery types
// to destroy them.
Database::~Database() = default;

void Database::Initialize() {
    try {
        Open();
        CreateTablesQuery();
    } catch (const std::exception& e) {
        ReportException("Failed to create tables with error ", "db_error_init", e);
    }
    // Comes last, because a read-only open cannot create the file. It is tried even when the steps
    // above failed.
    OpenConditionsConnection();
}

void Database::Open() {
    sqLiteDb = std::make_unique<Connection>();
    // SQLite creates a missing file but not a missing folder.
    engine::FileSystem::CreateDirectory(file.parent_path());
    // Asked before the open, which itself creates the file when it is missing.
    const bool fresh = engine::IsFreshDatabaseFile(file);
    int result = sqlite3_open_v2(file.string().c_str(), &sqLiteDb->db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        // A failed open usually still leaves a handle, which holds the error text and has to be
        // closed; it is null only when memory ran out. The text is copied before Close frees it.
        std::string message = sqLiteDb->db ? sqlite3_errmsg(sqLiteDb->db) : sqlite3_errstr(result);
        sqLiteDb->Close();
        throw DatabaseError("cannot open " + file.filename().string() + ": " + message);
    }
    // Errors then come back with their detail, such as which disk operation failed. The checks
    // here compare with OK, ROW and DONE, which stay the same.
    sqlite3_extended_result_codes(sqLiteDb->db, 1);
    // The log stays when the history closes, as the preference store's does: the next start appends
    // to it without flushing the folder and a new header, and the quit pays no checkpoint.
    sqlite3_db_config(sqLiteDb->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // A new file holds no history yet: it switches to the log unsynced and is flushed once.
    if (fresh) {
        sqLiteDb->Run("PRAGMA synchronous=OFF;");
        sqLiteDb->Run("PRAGMA journal_mode=WAL;");
        if (engine::SyncDatabaseFile(sqLiteDb->db) != SQLITE_OK) Throw(sqLiteDb->db, "cannot flush the new file");
    }
    // A write-ahead log synced at every commit: as durable as the rollback journal, at one flush a
    // commit; the conditions connection reads beside it without waiting.
    sqLiteDb->Run("PRAGMA journal_mode=WAL;");
    // The normal level of this connection. PushStartSessionRecord lowers it for a single insert
    // and restores it.
    sqLiteDb->Run("PRAGMA synchronous=FULL;");
}

// Runs at every start: the tables and indexes are created only if absent, so an existing history
// is left as it is.
void Database::CreateTablesQuery() {
    // The tables and indexes are made in one transaction: one commit (one flush) instead of one each.
    // The foreign-keys setting is read only outside a transaction.
    for (const std::string& query : queryInitDBArr)
        if (query.starts_with("PRAGMA")) sqLiteDb->Run(query);
    // Takes the write lock at once, so a busy database fails here and not halfway through the
    // tables.
    sqLiteDb->Run("BEGIN IMMEDIATE;");
    try {
        for (const std::string& query : queryInitDBArr)
            if (!query.starts_with("PRAGMA")) sqLiteDb->Run(query);
        // The condition queries of the configuration look offers up by id and time, and purchases by
        // status; these keep them quick as the history grows.
        sqLiteDb->Run("CREATE INDEX IF NOT EXISTS Offers_config_id ON Offers (config_id, appeared_at);");
        sqLiteDb->Run("CREATE INDEX IF NOT EXISTS Offers_location_id ON Offers (location_id, appeared_at);");
        sqLiteDb->Run("CREATE INDEX IF NOT EXISTS Purchases_status ON Purchases (status);");
        sqLiteDb->Run("COMMIT;");
    } catch (...) {
        // Some errors make SQLite roll back by itself; autocommit is then on again and another
        // ROLLBACK would fail. sqlite3_exec is used because it cannot throw over the exception
        // being passed on to Initialize.
        if (!sqlite3_get_autocommit(sqLiteDb->db)) sqlite3_exec(sqLiteDb->db, "ROLLBACK;", nullptr, nullptr, nullptr);
        throw;
    }
    // Opens its own transaction, so it has to come after the commit, and before the loop below,
    // which drops its statements too. It catches its own failures, so the tables stay usable
    // without the counts.
    KeepOfferCounts();
    // The created statements are not run again; only the rows' statements stay prepared.
    for (auto it = sqLiteDb->statements.begin(); it != sqLiteDb->statements.end();) {
        sqlite3_finalize(it->second);
        it = sqLiteDb->statements.erase(it);
    }
}

void Database::KeepOfferCounts() {
    // How often each offer was shown, kept by triggers as rows are written (and removed by the
    // clean-up), so a count of an offer's displays reads one row however long the history. A history
    // made before the counts existed is counted once, in the same transaction that adds them.
    offerCountsKept = false;
    try {
        sqLiteDb->Run("BEGIN IMMEDIATE;");
        // Asked before the table is created, because only a new table may be filled: filling it
        // again would break the primary key, and skipping the fill would miss the older rows.
        const bool existed =
            sqLiteDb->ReadInt("SELECT Count(*) AS found FROM sqlite_master WHERE type = 'table' AND name = 'OfferCounts';",
                              "found")
                .value_or(0) > 0;
        if (!existed) {
            sqLiteDb->Run("CREATE TABLE OfferCounts (config_id TEXT PRIMARY KEY, shown INTEGER NOT NULL);");
            // Rows with ids a, a, b and NULL give (a, 2) and (b, 1). NULL ids are left out, as a
            // condition comparing config_id with a literal never matches them.
            sqLiteDb->Run(
                "INSERT INTO OfferCounts (config_id, shown) SELECT config_id, Count(*) FROM Offers "
                "WHERE config_id IS NOT NULL GROUP BY config_id;");
        }
        // The first show of an offer inserts a row with 1, and the next one meets the conflict and
        // makes it 2. The trigger runs inside the insert's transaction, so the history and the
        // count cannot drift apart.
        sqLiteDb->Run(
            "CREATE TRIGGER IF NOT EXISTS OfferCounts_insert AFTER INSERT ON Offers WHEN NEW.config_id IS NOT NULL "
            "BEGIN INSERT INTO OfferCounts (config_id, shown) VALUES (NEW.config_id, 1) "
            "ON CONFLICT (config_id) DO UPDATE SET shown = shown + 1; END;");
        // Fires once for each deleted row, so CleanUpTable has no counts to correct. A count that
        // reaches 0 keeps its row and answers as a missing one would.
        sqLiteDb->Run(
            "CREATE TRIGGER IF NOT EXISTS OfferCounts_delete AFTER DELETE ON Offers WHEN OLD.config_id IS NOT NULL "
            "BEGIN UPDATE OfferCounts SET shown = shown - 1 WHERE config_id = OLD.config_id; END;");
        // IS NOT compares NULL as a value. From NULL to 'a' the first statement matches nothing
        // and the second adds one; from 'a' to NULL only the first takes effect.
        sqLiteDb->Run(
            "CREATE TRIGGER IF NOT EXISTS OfferCounts_update AFTER UPDATE OF config_id ON Offers "
            "WHEN OLD.config_id IS NOT NEW.config_id BEGIN "
            "UPDATE OfferCounts SET shown = shown - 1 WHERE config_id = OLD.config_id; "
            "INSERT INTO OfferCounts (config_id, shown) SELECT NEW.config_id, 1 WHERE NEW.config_id IS NOT NULL "
            "ON CONFLICT (config_id) DO UPDATE SET shown = shown + 1; END;");
        sqLiteDb->Run("COMMIT;");
        // Set only after the commit; while it is false, PrepareCondition runs the count queries as
        // written.
        offerCountsKept = true;
    } catch (const std::exception& e) {
        if (sqLiteDb->db && !sqlite3_get_autocommit(sqLiteDb->db)) sqlite3_exec(sqLiteDb->db, "ROLLBACK;", nullptr, nullptr, nullptr);
        // The conditions still hold, counted from the rows.
        ReportException("FAILURE: KeepOfferCounts ", "db_error_KeepOfferCounts", e);
    }
}

void Database::OpenConditionsConnection() {
    // The kept queries hold statements of the old connection, so they have to go before it is
    // replaced.
    conditionQueries.clear();
    conditionsDb = std::make_unique<Connection>();
    int result = sqlite3_open_v2(file.string().c_str(), &conditionsDb->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
    sqlite3* db = conditionsDb->db;
    if (result != SQLITE_OK) {
        Logger::LogError("FAILURE: cannot open the conditions connection " +
                             std::string(db ? sqlite3_errmsg(db) : sqlite3_errstr(result)),
                         LoggerGroups::DATABASE);
        // Leaves a null handle behind, which PrepareCondition reports; conditions that have a
        // query then do not hold.
        conditionsDb->Close();
        return;
    }
    // These settings narrow what a configuration's query can reach: no extension loading, no
    // writes to SQLite's internal tables, and no functions with side effects called from the
    // schema.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_exec(db, "PRAGMA query_only = 1;", nullptr, nullptr, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    // A query text over 16 KiB is refused, and a string or row over 1 MiB ends the query with an
    // error, so a growing replace or group_concat cannot fill the memory.
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 16 * 1024);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1024 * 1024);
    sqlite3_set_authorizer(db, ConditionAuthorizer, nullptr);
    // Checks the clock about every 1000 steps of SQLite's virtual machine, so a long scan is
    // stopped while it runs.
    sqlite3_progress_handler(db, 1000, ConditionProgress, &conditionsDb->deadline);
}

// ----- sessions -----

bool Database::IsFirstSessionLaunch() {
    try {
        return sqLiteDb->ReadInt("SELECT Count(*) as num_rows FROM Sessions;", "num_rows").value_or(0) == 0;
    } catch (const std::exception& e) {
        ReportException("FAILURE: IsFirstSessionLaunch ", "db_error_IsFirstSessionLaunch", e);
        // The false returned here is no real answer; the flag is what makes RecordStartSession
        // stop.
        initSessionError = true;
        return false;
    }
}

std::int64_t Database::GetLastSessionEnd() {
    try {
        auto started = sqLiteDb->ReadInt("SELECT started_at FROM Sessions ORDER BY id DESC LIMIT 1;", "started_at");
        // The caller asks only when the table was not found empty, so a missing row is treated as
        // an error.
        if (!started) throw DatabaseError("no session row");
        return *started;
    } catch (const std::exception& e) {
        ReportException("FAILURE: GetLastSessionEnd ", "db_error_GetLastSessionEnd", e);
        initSessionError = true;
        return -1;
    }
}

std::int32_t Database::GetLastInsertedId() {
    try {
        // The id belongs to the connection's latest insert, so this has to follow that insert
        // directly. The triggers' inserts into OfferCounts do not disturb it, as SQLite restores
        // the value when a trigger ends.
        auto id = sqLiteDb->ReadInt("SELECT last_insert_rowid() AS id;", "id");
        if (!id) throw DatabaseError("no row id");
        return ToInt32(*id);
    } catch (const std::exception& e) {
        ReportException("FAILURE: GetLastInsertedId ", "db_error_GetLastInsertedId", e);
        // Applies after an offer's insert as well: once an id could not be read, no more offers or
        // purchases are recorded.
        initSessionError = true;
        return -1;
    }
}

void Database::RecordStartSession(std::int32_t launchDay, std::int32_t launchNum) {
    currentSessionStartedAt = timeProvider ? timeProvider->GetUtcTime() : 0;
    std::int64_t absence = 0;
    if (!IsFirstSessionLaunch()) {
        std::int64_t last = GetLastSessionEnd();
        // With a stored started_at of 1000 and a current time of 4600 the absence is 3600. The
        // first session keeps 0, and a failed read gives -1.
        absence = last < 0 ? -1 : currentSessionStartedAt - last;
    }
    // Checked after both reads, because they report a failure through this flag instead of
    // throwing.
    if (initSessionError) {
        Logger::LogError("FAILURE: RecordStarSession:GetAbsenceInterval - no session will be recorded",
                         LoggerGroups::DATABASE);
        Analytic::SendError("db_error_RecordStarSession", nullptr);
        return;
    }
    PushStartSessionRecord(launchDay, launchNum, absence);
}

void Database::PushStartSessionRecord(std::int32_t launchDay, std::int32_t launchNum, std::int64_t absence) {
    // The session's row is written into the log without waiting for the disk, so the start does not
    // wait on a flush: once written it survives the process being killed, and the flushing thread
    // (or any later commit's flush, the log being in order) makes it survive a power cut a moment
    // later. Nothing is reported as saved on it.
    bool unsynced = false;
    try {
        sqLiteDb->Run("PRAGMA synchronous=NORMAL;");
        // Tells the catch block whether the level was really lowered and has to be put back.
        unsynced = true;
        sqlite3_stmt* insert = sqLiteDb->Prepare(
            "INSERT INTO Sessions (started_at, passed_since_previous, launch_day, launch_num) VALUES (?, ?, ?, ?);");
        sqLiteDb->Bind(insert, 1, currentSessionStartedAt);
        sqLiteDb->Bind(insert, 2, absence);
        sqLiteDb->Bind(insert, 3, launchDay);
        sqLiteDb->Bind(insert, 4, launchNum);
        sqLiteDb->Execute(insert);
        // Later commits have to wait for the disk again, so the level goes back as soon as the row
        // is in the log.
        sqLiteDb->Run("PRAGMA synchronous=FULL;");
    } catch (const std::exception& e) {
        if (unsynced && sqLiteDb && sqLiteDb->db)
            sqlite3_exec(sqLiteDb->db, "PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
        ReportException("FAILURE: PushStartSessionRecord ", "db_error_PushStartSessionRecord", e);
        // Without a session row, later offers and purchases would have no session to refer to.
        initSessionError = true;
        return;
    }
    // One flushing object serves the connection for its whole life. SQLite keeps the write-ahead
    // log beside the database, under the same name with "-wal" added. The request comes after the
    // insert has committed, so the row is in the log by then.
    if (!sqLiteDb->logFlush) sqLiteDb->logFlush = std::make_unique<engine::BackgroundFlush>(file.string() + "-wal");
    sqLiteDb->logFlush->Request();
    currentSessionId = GetLastInsertedId();
}

void Database::RecordEndSession() {
    // Errors of the background flush wait until this point, or until the connection is destroyed,
    // to be logged.
    if (sqLiteDb) sqLiteDb->ReportFlushErrors();
    try {
        std::int64_t now = timeProvider ? timeProvider->GetUtcTime() : 0;
        sqlite3_stmt* update = sqLiteDb->Prepare("UPDATE Sessions SET ended_at = ?, duration = ? WHERE id = ?;");
        sqLiteDb->Bind(update, 1, now);
        // Both times come from the same provider: a start at 1000 and an end at 1600 give 600.
        sqLiteDb->Bind(update, 2, now - currentSessionStartedAt);
        sqLiteDb->Bind(update, 3, currentSessionId);
        sqLiteDb->Execute(update);
    } catch (const std::exception& e) {
        ReportException("FAILURE: RecordEndSession ", "db_error_RecordEndSession", e);
    }
}

// ----- offers and purchases -----

void Database::RecordOfferShow(const OfferItem& offer, ScenarioLocation locationId, const OfferProduct* product,
                               std::int64_t gameBalance, std::int32_t userAction, std::int32_t converted) {
    if (initSessionError) return;
    try {
        // appeared_at is left out, so the table's default fills it with the database's own time in
        // seconds. The insert also fires the trigger that raises the offer's count.
        sqlite3_stmt* insert = sqLiteDb->Prepare(
            "INSERT INTO Offers (session_id, config_id, sequence_id, category_id, location_id, type, price_tier, "
            "game_balance, user_action, converted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
        sqLiteDb->Bind(insert, 1, currentSessionId);
        sqLiteDb->Bind(insert, 2, offer.Id);
        sqLiteDb->Bind(insert, 3, offer.Sequence);
        sqLiteDb->Bind(insert, 4, offer.Category);
        sqLiteDb->Bind(insert, 5, static_cast<std::int64_t>(locationId));
        sqLiteDb->Bind(insert, 6, static_cast<std::int64_t>(offer.CategoryType));
        // An offer shown without a product is stored with tier -1.
        sqLiteDb->Bind(insert, 7, product ? OffersUtils::GetTierNum(product->Price) : -1);
        sqLiteDb->Bind(insert, 8, gameBalance);
        sqLiteDb->Bind(insert, 9, userAction);
        sqLiteDb->Bind(insert, 10, converted);
        sqLiteDb->Execute(insert);
    } catch (const std::exception& e) {
        ReportException("FAILURE: RecordOfferShow ", "db_error_RecordOfferShow", e);
        return;
    }
    // Kept as the link for the purchases that follow; RecordPurchase and SetStatus store it as
    // their offer_id.
    lastShowedOfferId = GetLastInsertedId();
}

void Database::RecordPurchase(const std::string& productId, std::int32_t status) {
    // The value -1 stands for no known offer row, and a purchase without one is not written.
    if (initSessionError || lastShowedOfferId == -1) return;
    try {
        sqlite3_stmt* insert =
            sqLiteDb->Prepare("INSERT INTO Purchases (session_id, offer_id, product_id, status) VALUES (?, ?, ?, ?);");
        sqLiteDb->Bind(insert, 1, currentSessionId);
        sqLiteDb->Bind(insert, 2, lastShowedOfferId);
        sqLiteDb->Bind(insert, 3, productId);
        sqLiteDb->Bind(insert, 4, status);
        sqLiteDb->Execute(insert);
    } catch (const std::exception& e) {
        ReportException("FAILURE: RecordPurchase ", "db_error_RecordPurchase", e);
    }
}

// Keeps the subscription in one row with a fixed id. The insert creates it the first time and is
// ignored afterwards; the update then sets the status. With status 1 stored, calling with 1
// changes nothing, while calling with 2 only updates.
void Database::SetStatus(std::int32_t status) {
    try {
        // The row's insertion and its status commit together: one flush.
        sqLiteDb->Run("BEGIN IMMEDIATE;");
        sqlite3_stmt* insert = sqLiteDb->Prepare(
            "INSERT OR IGNORE INTO Purchases (id, session_id, offer_id, product_id, status) VALUES (?, ?, ?, ?, ?);");
        sqLiteDb->Bind(insert, 1, ACTIVE_SUBSCRIPTION_DB_ID);
        sqLiteDb->Bind(insert, 2, currentSessionId);
        sqLiteDb->Bind(insert, 3, lastShowedOfferId);
        sqLiteDb->Bind(insert, 4, std::string(ACTIVE_SUBSCRIPTION_PRODUCT_ID));
        sqLiteDb->Bind(insert, 5, status);
        sqLiteDb->Execute(insert);
        // A status the row holds already is not written again: the commit then changes nothing and
        // costs no flush (every start marks the status it finds).
        sqlite3_stmt* update =
            sqLiteDb->Prepare("UPDATE Purchases SET status = ?1 WHERE id = ?2 AND status IS NOT ?1;");
        // ?1 is bound once and used twice in the statement. Its IS NOT also replaces a stored
        // NULL, which an ordinary inequality would pass over.
        sqLiteDb->Bind(update, 1, status);
        sqLiteDb->Bind(update, 2, ACTIVE_SUBSCRIPTION_DB_ID);
        sqLiteDb->Execute(update);
        sqLiteDb->Run("COMMIT;");
    } catch (const std::exception& e) {
        // Undoes the inserted row as well when the update fails, and frees the connection for the
        // next transaction.
        if (sqLiteDb && sqLiteDb->db && !sqlite3_get_autocommit(sqLiteDb->db))
            sqlite3_exec(sqLiteDb->db, "ROLLBACK;", nullptr, nullptr, nullptr);
        ReportException("FAILURE: SetStatus ", "db_error_SetStatus", e);
    }
}

// ----- conditions -----

bool Database::IsQueriesListAllowed(const std::vector<ConditionItem>& conditionItems, std::int32_t timeNowMD) {
    // An empty list is reported and refused, not taken as a list without demands.
    if (conditionItems.empty()) {
        Logger::LogError("FAILURE: IsQueriesListAllowed 0 == conditionItems.Length", LoggerGroups::DATABASE);
        Analytic::SendError("db_error_IsQueriesListAllowed", nullptr);
        return false;
    }
    try {
        // The conditions are joined by "and": the first that fails ends the check, and the queries
        // after it are not run.
        for (const ConditionItem& condition : conditionItems)
            if (!CheckOfferCondition(condition, timeNowMD)) return false;
        return true;
    } catch (const std::exception& e) {
        ReportException("FAILURE: IsQueriesListAllowed ", "db_error_IsQueriesListAllowed", e);
        return false;
    }
}

bool Database::CheckOfferCondition(const ConditionItem& condition, std::int32_t timeNowMD) {
    // The time periods need no database access, so they are checked before the query.
    if (!OffersUtils::CheckOfferTimePeriods(condition.time_periods, timeNowMD)) return false;
    // A condition without a query depends on its time periods alone.
    if (condition.query.empty()) return true;
    auto value = TryGetDB_Value(condition.query);
    // A query that was refused or failed never lets an offer through, whatever the comparison.
    if (!value) return false;
    return OffersUtils::Compare(condition.op, ToInt32(*value), condition.value);
}

Database::ConditionQuery* Database::PrepareCondition(const std::string& query, std::string& error) {
    // Keyed by the query as configured, even when a rewritten one was prepared for it. The pointer
    // belongs to the map and is good until the map is cleared.
    if (auto found = conditionQueries.find(query); found != conditionQueries.end()) return found->second.get();
    if (!conditionsDb || !conditionsDb->db) {
        error = "the conditions connection is not open";
        return nullptr;
    }
    sqlite3* db = conditionsDb->db;
    auto prepared = std::make_unique<ConditionQuery>();
    const std::optional<std::string> counted = offerCountsKept ? ServedByOfferCounts(query) : std::nullopt;
    const std::string& sql = counted ? *counted : query;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &prepared->statement, &tail) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return nullptr;
    }
    // SQLite reports success with a null statement when the text holds only blanks or comments.
    if (!prepared->statement) {
        error = "no statement";
        return nullptr;
    }
    if (tail && !OnlyWhiteSpace(tail)) {
        // What follows must be nothing but comments: a second statement is refused.
        sqlite3_stmt* next = nullptr;
        // Compiling the rest tells comments from code: "SELECT 1 AS result; -- note" gives success
        // and no statement, so it passes, while a second SELECT gives a statement and is refused.
        bool refused = sqlite3_prepare_v2(db, tail, -1, &next, nullptr) != SQLITE_OK || next;
        sqlite3_finalize(next);
        if (refused) {
            error = "more than one statement";
            return nullptr;
        }
    }
    if (!sqlite3_stmt_readonly(prepared->statement)) {
        error = "the statement writes";
        return nullptr;
    }
    // Looked up once here, so an evaluation can read the column by its index.
    prepared->resultColumn = ColumnIndex(prepared->statement, "result");
    if (prepared->resultColumn < 0) {
        error = "no column result";
        return nullptr;
    }
    // Refused queries are not kept, so a broken configuration costs a prepare per evaluation only.
    if (conditionQueries.size() >= 512) conditionQueries.clear();
    // At 512 entries the whole cache is dropped and refilled on demand. That is possible because
    // callers use the returned pointer only within the evaluation that asked for it.
    return conditionQueries.emplace(query, std::move(prepared)).first->second.get();
}

// Two outcomes have to be told apart: nullopt for a query that was refused or failed, which blocks
// the condition, and 0 for one that ran but found no row.
std::optional<std::int64_t> Database::TryGetDB_Value(const std::string& query) {
    if (query.empty()) {
        Logger::LogError("FAILURE: TryGetDB_Value empty_query", LoggerGroups::DATABASE);
        Analytic::SendError("db_error_empty_query", nullptr);
        return std::nullopt;
    }
    std::string error;
    ConditionQuery* prepared = PrepareCondition(query, error);
    if (!prepared) {
        Report("FAILURE: GetDB_Value ", "db_error_GetDB_Value", engine::Excerpt(error, 200));
        return std::nullopt;
    }
    sqlite3_stmt* statement = prepared->statement;
    Deadline& deadline = conditionsDb->deadline;
    // Set anew for each evaluation, since all condition queries share one deadline and an old one
    // would stop the query at once.
    deadline.expired = false;
    deadline.until = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(conditionTimeLimitSeconds));
    // The reset at the end also closes the read transaction, so the next evaluation sees what the
    // history connection has committed since.
    StatementUse use(statement);
    int step = sqlite3_step(statement);
    // Only the first row counts; any further rows are not fetched.
    if (step == SQLITE_ROW) return sqlite3_column_int64(statement, prepared->resultColumn);
    if (step == SQLITE_DONE) {
        // No row: the value counts as 0, as the configuration's queries expect.
        Report("FAILURE: GetDB_Value ", "db_error_GetDB_Value", "no row");
        return 0;
    }
    Report("FAILURE: GetDB_Value ", "db_error_GetDB_Value",
           deadline.expired ? "the query ran too long" : engine::Excerpt(sqlite3_errmsg(conditionsDb->db), 200));
    return std::nullopt;
}

// ----- statistics -----

std::int32_t Database::GetDaysFromLastActivity() {
    try {
        // LIMIT 1,1 skips the newest session, normally the running one, and takes the one before
        // it. Whole-number division drops part days: 200000 seconds give 2. With fewer than two
        // sessions there is no row and the result is -1.
        auto days = sqLiteDb->ReadInt(
            "SELECT ((strftime('%s', 'now')-ended_at)/60/60/24)  as days from Sessions ORDER by id DESC LIMIT 1,1",
            "days");
        return days ? ToInt32(*days) : -1;
    } catch (const std::exception& e) {
        ReportException("FAILURE: GetDaysFromLastActivity ", "db_error_GetDaysFromLastActivity", e);
        return -1;
    }
}

std::optional<DatabaseStatistic> Database::GetDatabaseStatistic() {
    try {
        DatabaseStatistic statistic;
        // Without an alias SQLite names the column after the expression as written, so the lookup
        // repeats "Count(*)".
        statistic.Offers = ToInt32(sqLiteDb->ReadInt("Select Count(*) from Offers", "Count(*)").value_or(0));
        statistic.Purchases = ToInt32(sqLiteDb->ReadInt("Select Count(*) from Purchases", "Count(*)").value_or(0));
        statistic.Sessions = ToInt32(sqLiteDb->ReadInt("Select Count(*) from Sessions", "Count(*)").value_or(0));
        return statistic;
    } catch (const std::exception& e) {
        ReportException("FAILURE: GetDatabaseStatistic ", "db_error_GetDatabaseStatistic", e);
        return std::nullopt;
    }
}

bool Database::CleanUpTable(const char* table, std::int32_t maxItemsAfterCleanUp) {
    try {
        // Table names cannot be bound as parameters, so the name is joined in; CleanUp passes
        // constants. LIMIT -1 sets no limit and OFFSET skips the newest rows: with ids 1 to 5 and
        // 2 to keep, 5 and 4 stay and 3, 2 and 1 are deleted.
        std::string sql = std::string("DELETE FROM ") + table + " WHERE id IN (SELECT id FROM " + table +
                          " ORDER BY id DESC LIMIT -1 OFFSET ?);";
        sqlite3_stmt* remove = sqLiteDb->Prepare(sql);
        sqLiteDb->Bind(remove, 1, maxItemsAfterCleanUp);
        sqLiteDb->Execute(remove);
        return true;
    } catch (const std::exception& e) {
        ReportException("FAILURE: CleanUpTable ", "db_error_CleanUpTable", e);
        return false;
    }
}

std::optional<DatabaseStatistic> Database::CleanUp(std::int32_t minItemsToCleanUp, std::int32_t maxItemsAfterCleanUp) {
    auto statistic = GetDatabaseStatistic();
    if (!statistic) return std::nullopt;
    if (maxItemsAfterCleanUp < 0) {
        // A negative count would delete the whole history, the current session included.
        Logger::LogError("FAILURE: CleanUp max items " + std::to_string(maxItemsAfterCleanUp) + " is negative",
                         LoggerGroups::DATABASE);
        return statistic;
    }
    // The trigger point and the remaining size are separate: with 1000 and 500, a table of 1001
    // rows shrinks to 500 while one of 1000 is left alone. Purchases are counted but not trimmed.
    if (statistic->Offers > minItemsToCleanUp && CleanUpTable(OFFERS_TABLE, maxItemsAfterCleanUp))
        statistic->Offers = maxItemsAfterCleanUp;
    if (statistic->Sessions > minItemsToCleanUp && CleanUpTable(SESSIONS_TABLE, maxItemsAfterCleanUp))
        statistic->Sessions = maxItemsAfterCleanUp;
    return statistic;
}

void Database::Close() {
    // The condition statements have to be finalized before their connection closes. The connection
    // objects themselves stay, so a later call finds a null handle and reports it.
    conditionQueries.clear();
    if (conditionsDb) conditionsDb->Close();
    if (!sqLiteDb) return;
    if (int result = sqLiteDb->Close(); result != SQLITE_OK) {
        Logger::LogError(std::string("FAILURE: Close ") + sqlite3_errstr(result), LoggerGroups::DATABASE);
        Analytic::SendError("db_error_close", nullptr);
    }
}
