#include "engine/storage/PreferenceStore.h"

#include <sys/stat.h>

#include <sqlite3.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <limits>
#include <system_error>

#include "engine/Debug.h"
#include "engine/storage/BackgroundFlush.h"
#include "engine/storage/SqliteFiles.h"

namespace engine {
namespace {

// Stored type codes of the "type" column.
constexpr int kInt = 0;
constexpr int kFloat = 1;
constexpr int kString = 2;

std::atomic<PreferenceStore*> mainStore{nullptr};
std::atomic<PreferenceStore*> sharedStore{nullptr};

std::string SqliteError(sqlite3* db, int rc) {
    std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text + " (code " + std::to_string(rc) + ")";
}

// The file itself is broken. Anything else (no permission, no free file descriptor, locked by
// another process, disk full, I/O errors) leaves the file alone: it may be fine the next time, and
// moving a healthy store aside would lose the player's progress.
bool IsUnusableFile(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return true;
        default:
            return false;
    }
}

// A FIFO, a device or a socket: it holds no preferences, and SQLite would block on a FIFO.
const char* SpecialFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return nullptr;
    if (S_ISFIFO(info.st_mode)) return "a FIFO";
    if (S_ISCHR(info.st_mode)) return "a character device";
    if (S_ISBLK(info.st_mode)) return "a block device";
    if (S_ISSOCK(info.st_mode)) return "a socket";
    return nullptr;
}

// "<path>.corrupt-<unix time>", with a number added when that name is taken.
std::filesystem::path AsideName(const std::filesystem::path& path) {
    std::error_code ec;
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::string base = path.string() + ".corrupt-" + std::to_string(seconds);
    std::filesystem::path target = base;
    for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(target, ec)); ++n)
        target = base + "-" + std::to_string(n);
    return target;
}

// A double read back from the file as the float it was written from; values beyond the float
// range become infinities, as a C# (float) conversion gives.
float ToFloat(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value > static_cast<double>(FLT_MAX)) return std::numeric_limits<float>::infinity();
    if (value < -static_cast<double>(FLT_MAX)) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    int PrepareResult() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* stmt, int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
    int size = sqlite3_column_bytes(stmt, index);
    return text != nullptr ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

// Floats by their bits: a save of -0 over 0 (or of another NaN) is a change.
bool SameValue(const PreferenceStore::Value& a, const PreferenceStore::Value& b) {
    if (a.index() != b.index()) return false;
    if (const auto* f = std::get_if<float>(&a)) {
        const float g = std::get<float>(b);
        return std::memcmp(f, &g, sizeof g) == 0;
    }
    return a == b;
}

// A row under the key in the file (also one that was not read: an integer out of range, an unknown
// type). True when it cannot tell.
bool HasRow(sqlite3* db, const std::string& key) {
    Statement select(db, "SELECT 1 FROM preferences WHERE key = ?1");
    if (select.PrepareResult() != SQLITE_OK) return true;
    BindText(select.get(), 1, key);
    return sqlite3_step(select.get()) != SQLITE_DONE;
}

// The log flushers of the stores that saved with their flush left for later, by store. Main thread.
std::map<const PreferenceStore*, std::unique_ptr<BackgroundFlush>>& Flushers() {
    static std::map<const PreferenceStore*, std::unique_ptr<BackgroundFlush>> flushers;
    return flushers;
}

void ReportFlushErrors(const PreferenceStore* store) {
    auto it = Flushers().find(store);
    if (it == Flushers().end()) return;
    for (const std::string& error : it->second->TakeErrors()) Debug::LogError("PreferenceStore: " + error);
}

}  // namespace

PreferenceStore::PreferenceStore() = default;

PreferenceStore::PreferenceStore(std::filesystem::path file) : file_(std::move(file)) {
    Open();
}

PreferenceStore::~PreferenceStore() {
    Close();
}

void PreferenceStore::Close() {
    if (auto it = Flushers().find(this); it != Flushers().end()) {
        // A flush still asked for is done before the store goes.
        it->second->Wait();
        ReportFlushErrors(this);
        Flushers().erase(this);
    }
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void PreferenceStore::Open() {
    // A FIFO or device in the place of the file or its journal is refused instead of blocking.
    GuardSqliteFiles();
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);

    // Something other than a file in the place of the store is moved aside like a broken store; in
    // the place of its journal, log or log index it is moved aside alone, so the store keeps its file.
    // (A folder is left alone: opening it fails like any file that cannot be opened now.)
    if (file_ != ":memory:") {
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const std::filesystem::path journal = file_.string() + suffix;
            if (const char* what = SpecialFile(journal)) {
                std::filesystem::path target = AsideName(journal);
                std::filesystem::rename(journal, target, ec);
                Debug::LogError("PreferenceStore: " + journal.string() + " is " + what + ", not a journal; " +
                                (ec ? "it could not be moved aside (" + ec.message() + ")"
                                    : "moved it to " + target.string()));
            }
        }
        if (const char* what = SpecialFile(file_)) {
            MoveAside(std::string("it is ") + what + ", not a regular file");
            return;
        }
    }
    std::string error;
    bool corrupt = false;
    if (TryOpen(error, corrupt)) return;
    if (!corrupt) {
        Debug::LogError("PreferenceStore: cannot open " + file_.string() + ": " + error +
                        "; preferences are kept in memory only");
        return;
    }
    bool exists = std::filesystem::exists(std::filesystem::symlink_status(file_, ec));
    if (!exists) {
        Debug::LogError("PreferenceStore: cannot create " + file_.string() + ": " + error +
                        "; preferences are kept in memory only");
        return;
    }
    MoveAside(error);
}

bool PreferenceStore::TryOpen(std::string& error, bool& corrupt) {
    const bool fresh = file_ != ":memory:" && IsFreshDatabaseFile(file_);
    int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code) {
        error = SqliteError(db_, code);
        corrupt = IsUnusableFile(code);
        Close();
        return false;
    };
    if (rc != SQLITE_OK) return fail(rc);
    // The store may hold login tokens: readable by its user alone (SQLite's journals copy this mode).
    if (!file_.empty() && file_ != ":memory:") ::chmod(file_.c_str(), 0600);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 1000);
    // The log stays when the store closes instead of being folded into the file and deleted: the next
    // start appends to a log whose header and folder entry are on the disk already, so its first save
    // costs one flush instead of three, and the quit none for a checkpoint. SQLite still folds the log
    // in by itself once it holds 1000 pages.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Another program's database is not written into: only an empty file or one with our table.
    {
        Statement tables(db_, "SELECT name FROM sqlite_master WHERE type = 'table'");
        if (tables.PrepareResult() != SQLITE_OK) return fail(tables.PrepareResult());
        bool ours = false;
        std::string others;
        while ((rc = sqlite3_step(tables.get())) == SQLITE_ROW) {
            std::string name = ColumnText(tables.get(), 0);
            if (name == "preferences")
                ours = true;
            else if (others.size() < 200)
                others += (others.empty() ? "" : ", ") + name;
        }
        if (rc != SQLITE_DONE) return fail(rc);
        if (ours) {
            Statement shape(db_, "SELECT key, type, value FROM preferences LIMIT 0");
            if (shape.PrepareResult() != SQLITE_OK) {
                error = "its \"preferences\" table is not ours";
                corrupt = true;
                Close();
                return false;
            }
        } else if (!others.empty()) {
            error = "another program's database (tables: " + others + ")";
            corrupt = true;
            Close();
            return false;
        }
    }
    // A new file holds nothing to protect yet: it switches to the log unsynced and is flushed once,
    // before the first commit (which flushes the log and the folder) can rely on it.
    if (fresh) {
        rc = sqlite3_exec(db_, "PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = SyncDatabaseFile(db_);
        if (rc != SQLITE_OK) return fail(rc);
    }
    // A write-ahead log synced at every commit: a save is on the disk before Save returns, also across
    // a power cut, and an interrupted one is left out on the next open; a commit costs one flush of the
    // log instead of the journal's, the file's and the folder's.
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS preferences("
        "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;";
    rc = sqlite3_exec(db_, setup, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    if (!LoadAll(error, corrupt)) {
        Close();
        return false;
    }
    return true;
}

bool PreferenceStore::LoadAll(std::string& error, bool& corrupt) {
    values_.clear();
    Statement select(db_, "SELECT key, type, value FROM preferences");
    int rc = select.PrepareResult();
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(select.get());
        if (rc != SQLITE_ROW) break;
        sqlite3_stmt* row = select.get();
        std::string key = ColumnText(row, 0);
        switch (sqlite3_column_int(row, 1)) {
            case kInt: {
                sqlite3_int64 value = sqlite3_column_int64(row, 2);
                if (value < std::numeric_limits<std::int32_t>::min() ||
                    value > std::numeric_limits<std::int32_t>::max()) {
                    Debug::LogError("PreferenceStore: " + file_.string() + ": key \"" + key +
                                    "\" holds an integer out of range; ignored");
                    continue;
                }
                values_[key] = static_cast<std::int32_t>(value);
                break;
            }
            case kFloat:
                // NaN is stored as NULL (SQLite has no NaN).
                values_[key] = sqlite3_column_type(row, 2) == SQLITE_NULL
                                   ? std::numeric_limits<float>::quiet_NaN()
                                   : ToFloat(sqlite3_column_double(row, 2));
                break;
            case kString:
                values_[key] = ColumnText(row, 2);
                break;
            default:
                Debug::LogError("PreferenceStore: " + file_.string() + ": key \"" + key +
                                "\" has an unknown type; ignored");
                break;
        }
    }
    if (rc == SQLITE_DONE) return true;
    error = SqliteError(db_, rc);
    corrupt = IsUnusableFile(rc);
    values_.clear();
    return false;
}

void PreferenceStore::MoveAside(const std::string& reason) {
    std::error_code ec;
    std::filesystem::path target = AsideName(file_);
    std::filesystem::rename(file_, target, ec);
    if (ec) {
        Debug::LogError("PreferenceStore: " + file_.string() + " is not a usable store (" + reason +
                        ") and could not be moved to " + target.string() + " (" + ec.message() +
                        "); preferences are kept in memory only");
        return;
    }
    // A journal left beside the broken file belongs to it, never to the fresh store.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::path sibling = file_.string() + suffix;
        if (std::filesystem::exists(std::filesystem::symlink_status(sibling, ec)))
            std::filesystem::rename(sibling, target.string() + suffix, ec);
    }
    Debug::LogError("PreferenceStore: " + file_.string() + " is not a usable store (" + reason +
                    "); moved it to " + target.string() + " and started an empty one");

    std::string error;
    bool corrupt = false;
    if (!TryOpen(error, corrupt))
        Debug::LogError("PreferenceStore: cannot create " + file_.string() + ": " + error +
                        "; preferences are kept in memory only");
}

void PreferenceStore::Set(const std::string& key, Value value) {
    // A value set to what the file holds already is no change, so the save after it costs nothing.
    // Values in memory are the file's plus the pending changes: a key not pending holds there what the
    // file holds. (A store that could not open its file keeps every change, so its saves go on
    // reporting failure.)
    if ((db_ != nullptr || file_.empty()) && !pendingDeleteAll_ && !pending_.contains(key)) {
        auto it = values_.find(key);
        if (it != values_.end() && SameValue(it->second, value)) return;
    }
    values_[key] = value;
    pending_[key] = std::move(value);
}

void PreferenceStore::SetInt(const std::string& key, std::int32_t value) {
    Set(key, value);
}
void PreferenceStore::SetFloat(const std::string& key, float value) {
    Set(key, value);
}
void PreferenceStore::SetString(const std::string& key, std::string_view value) {
    Set(key, std::string(value));
}

std::optional<PreferenceStore::Value> PreferenceStore::Get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::int32_t PreferenceStore::GetInt(const std::string& key, std::int32_t defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const auto* value = std::get_if<std::int32_t>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

float PreferenceStore::GetFloat(const std::string& key, float defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const auto* value = std::get_if<float>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

std::string PreferenceStore::GetString(const std::string& key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (const auto* value = std::get_if<std::string>(&it->second)) return *value;
    }
    return std::string(defaultValue);
}

bool PreferenceStore::HasKey(const std::string& key) const {
    return values_.contains(key);
}

void PreferenceStore::DeleteKey(const std::string& key) {
    // Nor is a deletion of a key the file does not hold.
    if (!pendingDeleteAll_ && !pending_.contains(key) && !values_.contains(key)) {
        if (file_.empty()) return;
        if (db_ != nullptr && !HasRow(db_, key)) return;
    }
    values_.erase(key);
    pending_[key] = std::nullopt;
}

void PreferenceStore::DeleteAll() {
    values_.clear();
    pending_.clear();
    pendingDeleteAll_ = true;
}

std::size_t PreferenceStore::PendingChanges() const {
    return pending_.size() + (pendingDeleteAll_ ? 1 : 0);
}

bool PreferenceStore::Save() {
    ReportFlushErrors(this);
    if (PendingChanges() == 0) return true;
    if (db_ == nullptr) {
        pending_.clear();
        pendingDeleteAll_ = false;
        if (file_.empty()) return true;
        // The file was left alone when it could not be opened; what lives in memory now must never
        // overwrite it. Said once: every later save fails the same way.
        if (!warnedMemoryOnly_)
            Debug::LogError("PreferenceStore: cannot save to " + file_.string() +
                            ": the store is in memory only");
        warnedMemoryOnly_ = true;
        return false;
    }
    if (scriptedSaveFailures_ > 0) {
        --scriptedSaveFailures_;
        Debug::LogError("PreferenceStore: saving " + file_.string() +
                        " failed: disk I/O error (scripted); the changes stay pending");
        return false;
    }

    // Under FlushLater the commit is written into the log without waiting for the disk (once written
    // it survives a kill) and the log is flushed on a thread of its own; a later commit's own flush
    // covers it as well, the log keeping the commits in order.
    const bool flushLater =
        FlushLaterWanted() && sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) == SQLITE_OK;
    struct SyncAgain {
        sqlite3* db;
        bool on;
        ~SyncAgain() {
            if (on) sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        }
    } syncAgain{db_, flushLater};

    std::string error;
    auto run = [&]() -> bool {
        int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            error = SqliteError(db_, rc);
            return false;
        }
        if (pendingDeleteAll_) {
            rc = sqlite3_exec(db_, "DELETE FROM preferences", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                error = SqliteError(db_, rc);
                return false;
            }
        }
        Statement upsert(db_, "INSERT OR REPLACE INTO preferences(key, type, value) VALUES(?1, ?2, ?3)");
        Statement remove(db_, "DELETE FROM preferences WHERE key = ?1");
        if (upsert.PrepareResult() != SQLITE_OK || remove.PrepareResult() != SQLITE_OK) {
            error = SqliteError(
                db_, upsert.PrepareResult() != SQLITE_OK ? upsert.PrepareResult() : remove.PrepareResult());
            return false;
        }
        for (const auto& [key, change] : pending_) {
            sqlite3_stmt* stmt = change ? upsert.get() : remove.get();
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            BindText(stmt, 1, key);
            if (change) {
                if (const auto* i = std::get_if<std::int32_t>(&*change)) {
                    sqlite3_bind_int(stmt, 2, kInt);
                    sqlite3_bind_int(stmt, 3, *i);
                } else if (const auto* f = std::get_if<float>(&*change)) {
                    sqlite3_bind_int(stmt, 2, kFloat);
                    if (std::isnan(*f))
                        sqlite3_bind_null(stmt, 3);
                    else
                        sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
                } else {
                    sqlite3_bind_int(stmt, 2, kString);
                    BindText(stmt, 3, std::get<std::string>(*change));
                }
            }
            rc = sqlite3_step(stmt);
            if (rc != SQLITE_DONE) {
                error = SqliteError(db_, rc);
                return false;
            }
        }
        rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            error = SqliteError(db_, rc);
            return false;
        }
        return true;
    };

    if (!run()) {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        Debug::LogError("PreferenceStore: saving " + file_.string() + " failed: " + error +
                        "; the changes stay pending");
        return false;
    }
    pending_.clear();
    pendingDeleteAll_ = false;
    if (flushLater) {
        auto& flush = Flushers()[this];
        if (!flush) flush = std::make_unique<BackgroundFlush>(file_.string() + "-wal");
        flush->Request();
    }
    return true;
}

PreferenceStore& PreferenceStore::Main() {
    if (PreferenceStore* store = mainStore.load()) return *store;
    static PreferenceStore fallback;
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true))
        Debug::LogError("PreferenceStore: no main store set; using a memory-only store that is never saved");
    return fallback;
}

void PreferenceStore::SetMain(PreferenceStore* store) {
    mainStore.store(store);
}

PreferenceStore& PreferenceStore::SharedDefault() {
    if (PreferenceStore* store = sharedStore.load()) return *store;
    static PreferenceStore fallback;
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true))
        Debug::LogError(
            "PreferenceStore: no shared default store set; using a memory-only store that is never saved");
    return fallback;
}

void PreferenceStore::FailNextSavesForTests(int count) {
    scriptedSaveFailures_ = count;
}

void PreferenceStore::SetSharedDefault(PreferenceStore* store) {
    sharedStore.store(store);
}

}  // namespace engine
