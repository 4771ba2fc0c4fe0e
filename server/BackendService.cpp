/*
 * Answers a game client's calls from a SQLite database. A request is checked and parsed, then goes
 * to the one writing thread or to a read-only connection, and both paths meet in Dispatch.
 * Changing calls are queued, run in batches inside one transaction with a savepoint each, and
 * answered after the commit. Refusals travel as exceptions: ApiError becomes the HTTP answer,
 * ScriptError an error inside a cloud-script answer. The database helpers use a thread-local
 * current connection, so a UseConnection must be in place before they run. Another thread copies
 * the write-ahead log into the file.
 */
#include "server/BackendService.h"

#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <stdexcept>
#include <vector>

namespace backendserver {

namespace {

using Json = nlohmann::json;

// A refused call: its HTTP status and the backend's error name, code and text.
struct ApiError {
    // The type does not derive from std::exception, so a handler for std::exception lets it pass.
    // Read and RunQueued therefore catch it separately, and turn it into its own status instead of
    // a 500. `status` is the HTTP number, while `code` is the backend's error number inside the
    // body.
    int status;
    std::string name;
    int code;
    std::string message;
};

// Leaves the call by throwing, so code after it may rely on the condition it tested. On the
// writing thread the throw also undoes what the call has changed so far, since RunQueued rolls
// back to the call's savepoint.
[[noreturn]] void Fail(int code, const std::string& name, const std::string& message, int status = 400) {
    throw ApiError{status, name, code, message};
}

[[noreturn]] void InvalidParams(const std::string& message) {
    Fail(ErrorCode::InvalidParams, "InvalidParams", message);
}

// A function that refuses its input ends with a script error, as a cloud function that throws does.
struct ScriptError {
    // Only ExecuteCloudScript catches this type. Thrown from a call that is not below it, it would
    // match neither handler in Read or RunQueued and would end the thread it ran on.
    std::string message;
};

// Writes two lower-case digits per byte, the high half first: the byte 0xAF gives 10 and 15, so
// "af". The output is therefore twice as long as the input.
std::string Hex(const unsigned char* data, std::size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

// Changes the ASCII letters a to z alone and does not depend on the locale. It is used on
// hexadecimal ids, where digits pass through unchanged.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Counts the bytes that are not UTF-8 continuation bytes (those of the form 10xxxxxx). A two-byte
// letter such as C3 A9 counts once, because A9 & C0 is 80. The text is not checked for being valid
// UTF-8.
std::size_t CodePoints(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// A text member of the request: absent or null gives none; any other kind is refused.
std::optional<std::string> OptText(const Json& object, const char* name, std::size_t maxBytes = 256) {
    // A value that is not an object has no members, so it reads as "absent" instead of being
    // refused. The limit below counts bytes, not characters, and a text of exactly maxBytes
    // passes.
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) InvalidParams(std::string(name) + " must be a text");
    const std::string& value = it->get_ref<const std::string&>();
    if (value.size() > maxBytes) InvalidParams(std::string(name) + " is too long");
    return value;
}

// An object member of the request: absent or null gives an empty object; any other kind is refused.
const Json& ObjectMember(const Json& object, const char* name) {
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call. In the other case the reference points into `object`, which the caller must keep alive
    // while using it.
    static const Json empty = Json::object();
    if (!object.is_object()) return empty;
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return empty;
    if (!it->is_object()) InvalidParams(std::string(name) + " must be an object");
    return *it;
}

// A whole-number member: absent or null gives none; a text, a fraction or a flag is refused.
std::optional<std::int64_t> OptInteger(const Json& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return std::nullopt;
    // The test looks at how the number was written: 5 passes, while 5.0 is parsed as a
    // floating-point number and is refused although its value is whole.
    if (!it->is_number_integer()) InvalidParams(std::string(name) + " must be a whole number");
    return it->get<std::int64_t>();
}

// The required form of OptText: an absent, null or empty text is refused with the same message, so
// callers never receive an empty string from it.
std::string Text(const Json& object, const char* name, std::size_t maxBytes = 256) {
    auto value = OptText(object, name, maxBytes);
    if (!value || value->empty()) InvalidParams(std::string(name) + " is required");
    return *value;
}

// An absent flag counts as false, so options such as CreateAccount and ForceLink have to be asked
// for. The numbers 0 and 1 are refused, not converted.
bool Flag(const Json& object, const char* name) {
    if (!object.is_object()) return false;
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return false;
    if (!it->is_boolean()) InvalidParams(std::string(name) + " must be true or false");
    return it->get<bool>();
}

// Names the game stores things under: user-data keys, statistics, item ids, tags.
bool IsName(const std::string& text, std::size_t maxLength = 64) {
    // An empty text is not a name. The length is in bytes, which equals characters here because
    // just ASCII letters, digits and three signs pass below.
    if (text.empty() || text.size() > maxLength) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.';
    });
}

// A list of texts: absent or null gives none; another kind, or an item that is not a short text, is
// refused.
std::optional<std::vector<std::string>> OptTextList(const Json& object, const char* name, std::size_t maxCount,
                                                    std::size_t maxBytes = 64) {
    // The result keeps "no list given" apart from "an empty list": GetUserData returns all keys
    // for the first and none for the second. Use TextList where that difference does not matter.
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_array() || it->size() > maxCount) InvalidParams(std::string(name) + " must be a short list");
    std::vector<std::string> out;
    for (const Json& item : *it) {
        if (!item.is_string() || item.get_ref<const std::string&>().size() > maxBytes)
            InvalidParams(std::string(name) + " must hold texts");
        out.push_back(item.get<std::string>());
    }
    return out;
}

// Treats an absent list as an empty one. The limits on the count and on the length of each text
// are those of OptTextList, and a breach still throws.
std::vector<std::string> TextList(const Json& object, const char* name, std::size_t maxCount,
                                  std::size_t maxBytes = 64) {
    return OptTextList(object, name, maxCount, maxBytes).value_or(std::vector<std::string>{});
}

// The calls the service answers. Only these are dispatched and counted: a table keyed by whatever
// name a caller sends would grow without bound.
constexpr const char* kCalls[] = {
    "LoginWithAndroidDeviceID", "LoginWithCustomID",   "LoginWithFacebook",          "LoginWithApple",
    "LinkAndroidDeviceID",      "LinkCustomID",        "LinkFacebookAccount",        "LinkApple",
    "GetTime",                  "UpdateUserTitleDisplayName", "UpdateAvatarUrl",     "GetPlayerProfile",
    "SetFriendTags",            "GetUserData",         "GetUserInventory",           "GetFriendsList",
    "GetLeaderboardAroundPlayer", "ExecuteCloudScript"};

// A linear search with exact, case-sensitive comparison. Handle uses it as the gate before
// counting and parsing, and Dispatch repeats it before choosing a branch. A new call must be added
// to kCalls as well as to Dispatch, or it is answered 404.
bool IsKnownCall(const std::string& api) {
    return std::any_of(std::begin(kCalls), std::end(kCalls), [&](const char* call) { return api == call; });
}

// The friend-entry tags that keep an entry off the player's friends: an invitation he has not
// accepted, a friend he removed.
constexpr const char* kInvitationTag = "requester";
// Both tags are matched literally in IsFriend. The invitation tag also stands inside the SQL text
// of AddFriend, so a change of its value has to be made in both places.
constexpr const char* kRemovedTag = "removed";

// Formats milliseconds since 1970 as UTC with three decimals: 1500 splits into 1 second and 500 ms
// and gives "1970-01-01T00:00:01.500Z". gmtime_r fills a local structure, which matters because
// reading calls may format times on several threads at once.
std::string IsoTime(std::int64_t ms) {
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
    return buffer;
}

// A status without a case here is named InternalServerError, so a refusal that uses a new status
// also needs a line in this switch.
const char* StatusName(int status) {
    switch (status) {
        case 400: return "BadRequest";
        case 401: return "Unauthorized";
        case 404: return "NotFound";
        case 503: return "ServiceUnavailable";
        default: return "InternalServerError";
    }
}

// Builds the error form of the envelope. "code" repeats the HTTP status, and "errorCode" carries
// the backend's own number, so the two differ for the same refusal.
Json ErrorBody(int status, const std::string& name, int code, const std::string& message) {
    return Json{{"code", status}, {"status", StatusName(status)}, {"error", name}, {"errorCode", code},
                {"errorMessage", message}};
}

Reply Refusal(const ApiError& error) {
    return {error.status, ErrorBody(error.status, error.name, error.code, error.message).dump()};
}

// The exception's text goes to stderr alone. The client gets a fixed sentence with status 500, so
// database messages and paths do not reach it.
Reply Failure(const std::string& api, const std::exception& error) {
    std::fprintf(stderr, "bingo-backend: %s failed: %s\n", api.c_str(), error.what());
    return {500, ErrorBody(500, "InternalServerError", ErrorCode::InternalServerError,
                           "The backend failed to handle the call")
                     .dump()};
}

// Calls the writing thread runs in one transaction at most.
constexpr std::size_t kMaxBatch = 64;

// Used for requests turned away in Handle before any call runs. Nothing is thrown there, so the
// reply is built directly instead of through ApiError.
Reply Refused(const std::string& message) {
    return {400, ErrorBody(400, "InvalidParams", ErrorCode::InvalidParams, message).dump()};
}

}  // namespace

std::string ErrorEnvelope(int status, const std::string& name, int code, const std::string& message) {
    return ErrorBody(status, name, code, message).dump();
}

// Finds the deepest nesting by scanning the text once, without parsing it. {"a":[1]} gives 2, and
// brackets inside strings are skipped. The scan stops as soon as the limit is passed, so a result
// above `limit` means "too deep" and need not be the full depth. Malformed text is not reported
// here; that is left to the parser.
std::size_t JsonNestingDepth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0, deepest = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '"') {
            // Walks to the closing quote. A backslash skips the character after it, so an escaped
            // quote does not end the string. An unfinished string runs to the end of the text,
            // which ends the outer loop too.
            for (++i; i < n && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit) return deepest;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// Returns 64 lower-case hexadecimal digits. The sessions table stores this form of a ticket, so a
// ticket must be hashed the same way before it is looked up.
std::string Sha256Hex(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return Hex(digest, sizeof digest);
}

// `count` is in bytes, so the text is twice as long: 32 gives 64 digits. When the library's
// generator reports failure, the bytes are taken from std::random_device instead, and the function
// still returns a value.
std::string RandomHex(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
        std::random_device device;
        for (auto& b : bytes) b = static_cast<unsigned char>(device());
    }
    return Hex(bytes.data(), bytes.size());
}

// A prepared statement of the cache, reset and unbound when the call is done with it.
struct BackendService::Statement {
    // Neither pointer is owned. The statement belongs to the connection's cache, so the connection
    // must outlive this object and nothing here finalizes it.
    sqlite3* db;
    sqlite3_stmt* stmt;

    Statement(sqlite3* db, sqlite3_stmt* stmt) : db(db), stmt(stmt) {}
    // Copying is forbidden because two objects would reset the same statement. Prepare can still
    // return one by value, since C++17 builds the returned object directly in its place.
    Statement(const Statement&) = delete;
    ~Statement() {
        // The reset ends the statement's read or write, without which a later commit could find it
        // still active. sqlite3_reset keeps the bound values, so they are cleared separately;
        // otherwise the next user of the cached statement could inherit an old parameter.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    Statement& Bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so temporaries such as a fresh
        // RandomHex result may be bound. Parameters are counted from 1, whereas the columns in
        // TextAt and IntAt are counted from 0.
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        sqlite3_bind_int64(stmt, index, value);
        return *this;
    }
    // True while a row is there.
    bool Step() {
        // A result other than a row or the end is thrown as a std::runtime_error. While the
        // exception travels, the destructor resets the statement, so it can be used again after a
        // failure.
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db));
    }
    // Steps to the end and drops any rows. In a chain such as Prepare(...).Bind(...).Run() the
    // temporary lives until the end of the full expression, so the statement is reset right after
    // it ran.
    void Run() {
        while (Step()) {
        }
    }
    std::string TextAt(int column) const {
        // A database NULL comes back as a null pointer and is returned as an empty text. The byte
        // count is asked for after the text, since sqlite3_column_text may convert the value
        // first, and it keeps zero bytes inside the text.
        const unsigned char* text = sqlite3_column_text(stmt, column);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                    : std::string();
    }
    std::int64_t IntAt(int column) const { return sqlite3_column_int64(stmt, column); }
};

// A changing call waiting for the writing thread, which owns it from then on and answers it.
struct BackendService::QueuedCall {
    // The name and the ticket are copied because the call outlives Handle, which returns as soon
    // as it has queued it. The request and the callback are moved in.
    QueuedCall(const std::string& api, const std::string& ticket, Json request, Done done)
        : api(api), ticket(ticket), request(std::move(request)), done(std::move(done)) {}
    std::string api;
    std::string ticket;
    Json request;
    Done done;
    // Dispatch's result is held back here until the commit. A refusal set later, for example
    // because the commit failed, takes precedence over it in CallResult::TakeReply.
    Json data;
    std::optional<Reply> refusal;
};

// A database connection and its prepared statements.
struct BackendService::Connection {
    sqlite3* db = nullptr;
    // Keyed by the SQL text and filled by Prepare. The statements belong to this one connection
    // and cannot be run on another, which is why each connection has a map of its own.
    std::map<std::string, sqlite3_stmt*> statements;

    ~Connection() {
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones. After a failed open the map is empty and `db` may be null, which
        // sqlite3_close accepts.
        for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
};

// One pointer per thread, so readers on several threads and the writer each see their own
// connection without a lock or an extra parameter on every helper.
thread_local BackendService::Connection* BackendService::current_ = nullptr;

// Makes a connection the current one of this thread for the length of a call.
class BackendService::UseConnection {
public:
    // Remembers the connection that was current before and puts it back at the end, so uses may
    // nest. The guard owns nothing: the connection must live longer than the guard.
    explicit UseConnection(Connection* connection) : previous_(current_) { current_ = connection; }
    ~UseConnection() { current_ = previous_; }
    UseConnection(const UseConnection&) = delete;
    UseConnection& operator=(const UseConnection&) = delete;

private:
    Connection* previous_;
};

BackendService::Connection& BackendService::Current() {
    // Reached when a database helper runs on a thread without a UseConnection. It is a mistake in
    // the calling code, not in the request, and a call under way would be answered with 500.
    if (!current_) throw std::logic_error("no database connection for this call");
    return *current_;
}

// Throws when the file cannot be opened. A read-only connection does not create a missing file, so
// the writing connection has to be opened first, as the constructor does. The connection is
// wrapped before opening, so a handle left by a failed open is closed as the exception leaves.
std::unique_ptr<BackendService::Connection> BackendService::OpenConnection(bool readOnly) {
    auto connection = std::make_unique<Connection>();
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(options_.databasePath.c_str(), &connection->db, flags, nullptr) != SQLITE_OK) {
        std::string error = connection->db ? sqlite3_errmsg(connection->db) : "out of memory";
        throw std::runtime_error("cannot open the database " + options_.databasePath + ": " + error);
    }
    // When another connection holds a lock, SQLite keeps trying for up to 5000 ms before it
    // reports the database as busy.
    sqlite3_busy_timeout(connection->db, 5000);
    return connection;
}

// The order matters: the writing connection creates the file and the tables, then readers and the
// checkpoint connection become possible, and the threads start last, when the members they use are
// set. A failure before that throws with no thread running.
BackendService::BackendService(ServiceOptions options) : options_(std::move(options)) {
    writer_ = OpenConnection(false);
    UseConnection use(writer_.get());
    // With an empty path or ":memory:" a second connection would open a different, empty database.
    // Such a service therefore has no readers and no checkpoint thread. For a file, the
    // permissions are narrowed before the log is switched on, because SQLite gives the log files
    // those of the database.
    const bool inMemory = options_.databasePath.empty() || options_.databasePath == ":memory:" ||
                          options_.databasePath.starts_with("file::memory:");
    // Session digests and players' data: readable by the server's user alone.
    if (!inMemory) ::chmod(options_.databasePath.c_str(), 0600);
    // WAL with NORMAL sync: a commit survives the server being killed; only a power cut may lose the
    // last commits.
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    // The tables are created only when missing, so an existing file keeps its data. A column added
    // to one of these texts does not reach a table that already exists.
    Exec("CREATE TABLE IF NOT EXISTS accounts(playfab_id TEXT PRIMARY KEY, entity_id TEXT NOT NULL, "
         "created INTEGER NOT NULL, display_name TEXT NOT NULL DEFAULT '', avatar_url TEXT NOT NULL DEFAULT '')");
    // The primary key lets one external identity lead to one account. It does not limit how many
    // identities of a kind an account has; Link sees to that by deleting first.
    Exec("CREATE TABLE IF NOT EXISTS identities(kind TEXT NOT NULL, external_id TEXT NOT NULL, "
         "playfab_id TEXT NOT NULL, PRIMARY KEY(kind, external_id))");
    // The digest of a ticket is stored, never the ticket itself. `expires` is in milliseconds, on
    // the clock of NowMs.
    Exec("CREATE TABLE IF NOT EXISTS sessions(ticket_hash TEXT PRIMARY KEY, playfab_id TEXT NOT NULL, "
         "expires INTEGER NOT NULL)");
    Exec("CREATE TABLE IF NOT EXISTS user_data(playfab_id TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL, "
         "permission TEXT NOT NULL, updated INTEGER NOT NULL, PRIMARY KEY(playfab_id, key))");
    Exec("CREATE TABLE IF NOT EXISTS statistics(playfab_id TEXT NOT NULL, name TEXT NOT NULL, "
         "value INTEGER NOT NULL, PRIMARY KEY(playfab_id, name))");
    Exec("CREATE TABLE IF NOT EXISTS friends(playfab_id TEXT NOT NULL, friend_id TEXT NOT NULL, "
         "tags TEXT NOT NULL, PRIMARY KEY(playfab_id, friend_id))");
    Exec("CREATE TABLE IF NOT EXISTS inventory(instance_id TEXT PRIMARY KEY, playfab_id TEXT NOT NULL, "
         "item_id TEXT NOT NULL, sender_id TEXT NOT NULL, sender_name TEXT NOT NULL, created INTEGER NOT NULL)");
    Exec("CREATE INDEX IF NOT EXISTS inventory_owner ON inventory(playfab_id)");
    // The last gift of each item from one player to another, for the gift cooldown.
    Exec("CREATE TABLE IF NOT EXISTS gifts_sent(sender_id TEXT NOT NULL, receiver_id TEXT NOT NULL, "
         "item_id TEXT NOT NULL, sent INTEGER NOT NULL, PRIMARY KEY(sender_id, receiver_id, item_id))");
    // One row per account, so at most one session holds it. `token` names this grant of the lock,
    // and `session_hash` says which session may call the guarded cloud functions.
    Exec("CREATE TABLE IF NOT EXISTS locks(playfab_id TEXT PRIMARY KEY, token TEXT NOT NULL, "
         "device_id TEXT NOT NULL, platform TEXT NOT NULL, model TEXT NOT NULL, session_hash TEXT NOT NULL)");
    // Expired sessions are deleted here, at start. While the service runs they stay in the table
    // and Authenticate refuses them by their time. The number is written into the text, which is
    // why this goes through Exec and not into the statement cache.
    std::string expired = "DELETE FROM sessions WHERE expires < " + std::to_string(NowMs());
    Exec(expired.c_str());
    if (!inMemory) {
        // Reads run on connections of their own, beside the writing one.
        separateReaders_ = true;
        // The log is folded into the file by a thread of its own instead of inside the commit that
        // crosses the threshold, which held every other call for the checkpoint's flushes.
        checkpointer_ = OpenConnection(false);
        // Installing this hook replaces SQLite's automatic checkpoint on the writing connection,
        // so from here on the log is folded back through the checkpoint thread. The hook runs
        // inside the commit on the writing thread and must stay short, so it merely compares two
        // numbers and wakes the other thread.
        sqlite3_wal_hook(
            writer_->db,
            [](void* self, sqlite3*, const char*, int frames) {
                auto* service = static_cast<BackendService*>(self);
                // `frames` is the length of the log now, and `done` how much of it was already
                // copied. If 900 frames were copied and the log now has 40, it has begun anew: the
                // count is set to 0 and the difference is 40, not -860, which would put off the
                // next checkpoint.
                int done = service->checkpointedFrames_.load();
                // A smaller log was started again from its beginning.
                if (frames < done) service->checkpointedFrames_.store(done = 0);
                if (frames - done >= checkpointPages) {
                    {
                        std::lock_guard lock(service->checkpointMutex_);
                        service->checkpointRequested_ = true;
                    }
                    service->checkpointWanted_.notify_one();
                }
                // The value becomes part of the commit's result. Anything but SQLITE_OK would be
                // reported as an error of a transaction that has already been committed.
                return SQLITE_OK;
            },
            this);
    }
    writerThread_ = std::thread([this] { WriteCalls(); });
    if (checkpointer_) checkpointThread_ = std::thread([this] { Checkpoints(); });
}

// Shuts down in dependency order. The writing thread first empties its queue, so calls already
// accepted are still answered; its commits may yet ask for a checkpoint, so that thread is stopped
// second. The connections are closed once no thread of the service uses them. Reading calls given
// to runRead must have ended by then.
BackendService::~BackendService() {
    {
        // The flag is set under the queue's lock. Otherwise it could change between the writer's
        // test and its going to sleep, and the wake-up would be lost.
        std::lock_guard lock(queueMutex_);
        stopWriting_ = true;
    }
    queueWake_.notify_one();
    if (writerThread_.joinable()) writerThread_.join();
    {
        std::lock_guard lock(checkpointMutex_);
        stopping_ = true;
    }
    checkpointWanted_.notify_one();
    if (checkpointThread_.joinable()) checkpointThread_.join();
    checkpointer_.reset();
    idleReaders_.clear();
    // The writing connection closes last and folds what is left of the log into the file.
    writer_.reset();
}

// Sleeps until the hook asks for a checkpoint. Several requests made meanwhile merge into one run.
// The stop flag is looked at first, so a request still pending at shutdown is dropped and left to
// the closing of the writing connection.
void BackendService::Checkpoints() {
    for (;;) {
        {
            std::unique_lock lock(checkpointMutex_);
            checkpointWanted_.wait(lock, [&] { return checkpointRequested_ || stopping_; });
            if (stopping_) return;
            // Cleared before the work starts and under the lock, so a request that arrives during
            // the checkpoint is kept and causes another round.
            checkpointRequested_ = false;
        }
        // Passive: it copies what no reader still needs and never waits for, or holds up, a call.
        int logFrames = 0, copied = 0;
        // `copied` is the total number of frames of the current log already in the file, not just
        // those of this round, so it replaces the old count. On SQLITE_BUSY the count stays as it
        // was and a later commit asks again.
        int rc = sqlite3_wal_checkpoint_v2(checkpointer_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
        if (rc == SQLITE_OK)
            checkpointedFrames_.store(copied);
        else if (rc != SQLITE_BUSY)
            std::fprintf(stderr, "bingo-backend: checkpoint failed: %s\n", sqlite3_errmsg(checkpointer_->db));
    }
}

// Milliseconds since 1970, for sessions, gifts and stored data alike. A clock given in the options
// replaces the system's everywhere, which lets a test move time past an expiry or a cooldown.
std::int64_t BackendService::NowMs() const {
    if (options_.clockMs) return options_.clockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void BackendService::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(Current().db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string text = error ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error("database: " + text);
    }
}

// Compiles a text once per connection and reuses it afterwards. Two live Statement objects with
// the same text on one connection would share one statement, and the second would disturb the
// first, so let one go before preparing the same text again. Keep values out of the text: each
// different text stays in the cache until the connection closes.
BackendService::Statement BackendService::Prepare(const char* sql) {
    Connection& connection = Current();
    auto it = connection.statements.find(sql);
    if (it == connection.statements.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(connection.db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(connection.db));
        it = connection.statements.emplace(sql, stmt).first;
    }
    return Statement(connection.db, it->second);
}

// Hands out an idle reader or opens another, so the pool grows to the largest number of reads that
// ran at once and keeps them. The file is opened outside the lock, so other readers are not held
// up meanwhile. Null means that the database has no separate readers.
std::unique_ptr<BackendService::Connection> BackendService::TakeReader() {
    if (!separateReaders_) return nullptr;
    {
        std::lock_guard lock(readersMutex_);
        if (!idleReaders_.empty()) {
            auto reader = std::move(idleReaders_.back());
            idleReaders_.pop_back();
            return reader;
        }
    }
    auto reader = OpenConnection(true);
    sqlite3_exec(reader->db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    return reader;
}

// The reader must have no open transaction and no live Statement, since the next call that takes
// it starts with BEGIN. Read makes sure of both before calling this.
void BackendService::ReturnReader(std::unique_ptr<Connection> reader) {
    std::lock_guard lock(readersMutex_);
    idleReaders_.push_back(std::move(reader));
}

// Decides which path a call takes. A reading call left out of the list still works, it just queues
// with the changes; a changing call put in it would fail on the read-only connection. For cloud
// scripts the function's name decides, and one with a missing or non-text name goes to the writer,
// where it is refused.
bool BackendService::IsReadOnlyCall(const std::string& api, const Json& request) {
    static const char* const reads[] = {"GetTime", "GetPlayerProfile", "GetUserData", "GetUserInventory",
                                        "GetFriendsList", "GetLeaderboardAroundPlayer"};
    if (std::any_of(std::begin(reads), std::end(reads), [&](const char* call) { return api == call; })) return true;
    if (api != "ExecuteCloudScript") return false;
    auto name = request.find("FunctionName");
    return name != request.end() && name->is_string() && *name == "GetUserData";
}

// Takes the same lock as a batch under way, because logins on the writing thread look tokens up in
// this map. A token added twice keeps the later user.
void BackendService::AddFacebookTestUser(const std::string& accessToken, const std::string& facebookId,
                                         const std::string& name) {
    std::lock_guard lock(mutex_);
    facebookUsers_[accessToken] = {facebookId, name};
}

// The counters have a lock of their own, so asking for them does not wait for a batch. Calls
// refused after the name check, for example for bad JSON, are counted too; a name never called
// gives 0.
std::uint64_t BackendService::CallCount(const std::string& api) const {
    std::lock_guard lock(countsMutex_);
    auto it = callCounts_.find(api);
    return it == callCounts_.end() ? 0 : it->second;
}

std::size_t BackendService::CountedNames() const {
    std::lock_guard lock(countsMutex_);
    return callCounts_.size();
}

// Moves the content out, so it can be taken once. A refusal wins over data, which matters when a
// call succeeded but its transaction was then lost.
Reply CallResult::TakeReply() {
    if (refusal) return std::move(*refusal);
    return {200, Json{{"code", 200}, {"status", "OK"}, {"data", std::move(data)}}.dump()};
}

// The blocking form. It must not run on the writing thread, for example from a callback: a
// changing call would then wait for the very thread that has to answer it.
Reply BackendService::Handle(const std::string& api, const std::string& ticket, const std::string& body) {
    std::mutex mutex;
    std::condition_variable finished;
    std::optional<CallResult> result;
    Handle(api, ticket, body, [&](CallResult done) {
        // The notification is sent while the lock is held. The waiting thread cannot return, and
        // so destroy these local objects, until the callback has finished using them.
        std::lock_guard lock(mutex);
        result = std::move(done);
        finished.notify_one();
    });
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return result.has_value(); });
    // The answer is written out on the caller's thread, after the database is free for the next call.
    return result->TakeReply();
}

// Calls `done` once: on the calling thread for an early refusal, on the writing thread for a
// queued call, and for a read wherever runRead puts it, or here when none is given. The checks go
// from cheap to costly, so size and nesting are tested before a JSON tree is built.
void BackendService::Handle(const std::string& api, const std::string& ticket, const std::string& body, Done done,
                            const std::function<void(Task)>& runRead) {
    ++calls_;
    auto refuse = [&](Reply reply) { done(CallResult{std::move(reply), Json()}); };
    if (!IsKnownCall(api)) {
        // Counted in one counter and answered before any other work: a table of made-up names, or
        // their calls queued for the database, would grow with what callers send.
        ++unknownCalls_;
        // The name is repeated only when it is short and made of plain name characters, so an
        // overlong or odd text is not sent back.
        const std::string message = IsName(api) ? "Unknown call " + api : std::string("Unknown call");
        return refuse({404, ErrorBody(404, "APINotFound", ErrorCode::InvalidParams, message).dump()});
    }
    {
        std::lock_guard lock(countsMutex_);
        ++callCounts_[api];
    }
    if (body.size() > MaxRequestBytes)
        return refuse(Refused("The request is larger than " + std::to_string(MaxRequestBytes) + " bytes"));
    if (JsonNestingDepth(body) > MaxRequestNesting)
        return refuse(Refused("The request nests deeper than " + std::to_string(MaxRequestNesting) + " levels"));
    Json request;
    try {
        // An empty body counts as an empty object, so a call without parameters, such as GetTime,
        // needs none.
        request = body.empty() ? Json::object() : Json::parse(body);
    } catch (const std::exception&) {
        return refuse(Refused("The request is not JSON"));
    }
    if (!request.is_object()) return refuse(Refused("The request is not an object"));
    if (!IsReadOnlyCall(api, request)) {
        // A changing call is answered by the writing thread once its transaction is committed.
        {
            std::lock_guard lock(queueMutex_);
            // The bare pointer carries ownership: from here the writing thread must answer and
            // delete the call. `api` and `ticket` are copied into it, and `done` is moved away, so
            // `refuse` must not be used after this point.
            queue_.push_back(new QueuedCall(api, ticket, std::move(request), std::move(done)));
        }
        queueWake_.notify_one();
        return;
    }
    // A reading call runs on a read-only connection without waiting for the writing thread; an
    // in-memory database has none, and its reads queue with the writes.
    if (!separateReaders_) {
        {
            std::lock_guard lock(queueMutex_);
            queue_.push_back(new QueuedCall(api, ticket, std::move(request), std::move(done)));
        }
        queueWake_.notify_one();
        return;
    }
    if (runRead) {
        // Name and ticket are captured by value because the task may run after Handle has returned
        // and its references have ended. The lambda is mutable so that it can pass the callback on
        // by moving it, which means the task may run once.
        runRead([this, api, ticket, request = std::move(request), done = std::move(done)]() mutable {
            Read(api, ticket, request, std::move(done));
        });
        return;
    }
    Read(api, ticket, request, std::move(done));
}

// Runs one reading call from start to answer on the current thread. Errors become refusals here,
// so `done` is called both on success and on failure, and after the reader is back in the pool.
void BackendService::Read(const std::string& api, const std::string& ticket, const Json& request, Done done) {
    std::unique_ptr<Connection> reader;
    try {
        reader = TakeReader();
    } catch (const std::exception& error) {
        return done(CallResult{Failure(api, error), Json()});
    }
    CallResult result;
    {
        // Limited to this block so that the thread no longer points at the reader when another
        // call may already be using it.
        UseConnection use(reader.get());
        try {
            // One transaction around the call gives its queries the same snapshot. Without it a
            // commit between two SELECTs could make a friends list and the profiles in it come
            // from different states.
            Exec("BEGIN");
            result.data = Dispatch(api, ticket, request);
            Exec("COMMIT");
        } catch (const ApiError& error) {
            result.refusal = Refusal(error);
        } catch (const std::exception& error) {
            result.refusal = Failure(api, error);
        }
    }
    // Autocommit is off while a transaction is open, which is the case after a refusal jumped over
    // the COMMIT. Left open, it would hold the old snapshot, and the next BEGIN on this reader
    // would fail.
    if (!sqlite3_get_autocommit(reader->db)) sqlite3_exec(reader->db, "ROLLBACK", nullptr, nullptr, nullptr);
    ReturnReader(std::move(reader));
    done(std::move(result));
}

void BackendService::WriteCalls() {
    // The connection stays current for the thread's whole life. Other threads may use it as well,
    // but only while holding mutex_, as the inspection methods at the end do.
    UseConnection use(writer_.get());
    std::vector<QueuedCall*> batch;
    for (;;) {
        {
            std::unique_lock lock(queueMutex_);
            queueWake_.wait(lock, [&] { return !queue_.empty() || stopWriting_; });
            // Waking with an empty queue means that a stop was asked for. With calls still waiting
            // the loop goes on, so they are carried out and answered before the thread ends.
            if (queue_.empty()) return;
            // A bounded batch, so the first of a long queue is answered soon.
            while (!queue_.empty() && batch.size() < kMaxBatch) {
                batch.push_back(queue_.front());
                queue_.pop_front();
            }
        }
        {
            // Held for the whole transaction, so inspection methods see the state before or after
            // a batch, never in between. The queue's lock is already free, so new calls can be
            // added while the batch runs.
            std::lock_guard lock(mutex_);
            RunQueued(batch);
        }
        // Every answer of the transaction goes out once it is committed.
        for (QueuedCall* call : batch) {
            // Takes the ownership that Handle passed through the queue. The callback runs without
            // either lock, yet on this thread, so a slow one delays the answers behind it and the
            // next batch.
            std::unique_ptr<QueuedCall> owned(call);
            owned->done(CallResult{std::move(owned->refusal), std::move(owned->data)});
        }
        batch.clear();
    }
}

// Runs a batch in one transaction, so many calls share one commit, while a savepoint for each
// keeps a refused one from harming the others. With three calls where the second is refused, its
// changes are undone and the first and third are committed. Afterwards a call without a refusal is
// committed.
void BackendService::RunQueued(std::vector<QueuedCall*>& batch) {
    sqlite3* db = writer_->db;
    // Marks the calls before `end` as failed but leaves existing refusals alone: those calls
    // changed nothing, and their own answer remains true even when the transaction is lost.
    auto failAll = [&](std::size_t end, const std::exception& error) {
        for (std::size_t i = 0; i < end; ++i)
            if (!batch[i]->refusal) batch[i]->refusal = Failure(batch[i]->api, error);
    };
    // The calls of this transaction so far: all of them fail if it is lost.
    std::size_t first = 0;
    try {
        // IMMEDIATE takes the write lock at the start. A plain BEGIN would take it at the first
        // change, and a busy database could then fail a call halfway through.
        Exec("BEGIN IMMEDIATE");
    } catch (const std::exception& error) {
        failAll(batch.size(), error);
        return;
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
        QueuedCall& call = *batch[i];
        try {
            Prepare("SAVEPOINT call").Run();
            call.data = Dispatch(call.api, call.ticket, call.request);
            Prepare("RELEASE call").Run();
            continue;
        } catch (const ApiError& error) {
            call.refusal = Refusal(error);
        } catch (const std::exception& error) {
            call.refusal = Failure(call.api, error);
        }
        // Autocommit is still off when the transaction survived the error. Some errors, such as a
        // full disk, make SQLite roll back everything itself, and then there is no savepoint left
        // to return to.
        if (!sqlite3_get_autocommit(db)) {
            // Only this call's changes are undone.
            sqlite3_exec(db, "ROLLBACK TO call", nullptr, nullptr, nullptr);
            // ROLLBACK TO undoes the changes but leaves the savepoint in place, so it has to be
            // released as well or they would pile up, one inside the other.
            sqlite3_exec(db, "RELEASE call", nullptr, nullptr, nullptr);
            continue;
        }
        // The error ended the whole transaction: the calls before this one in it are lost too.
        failAll(i, std::runtime_error("the transaction was rolled back"));
        // With a batch of four that loses its transaction at index 2, the calls 0 and 1 are marked
        // failed, `first` becomes 3, and the last call runs in a new transaction. If the commit
        // then fails, only index 3 is marked by that error.
        first = i + 1;
        try {
            Exec("BEGIN IMMEDIATE");
        } catch (const std::exception& error) {
            for (std::size_t j = first; j < batch.size(); ++j) batch[j]->refusal = Failure(batch[j]->api, error);
            return;
        }
    }
    try {
        Exec("COMMIT");
    } catch (const std::exception& error) {
        // A failed COMMIT can leave the transaction open, for example when the database is busy.
        // It is closed here, since the next batch could not begin otherwise.
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        for (std::size_t i = first; i < batch.size(); ++i)
            if (!batch[i]->refusal) batch[i]->refusal = Failure(batch[i]->api, error);
    }
}

// Returns the player and the ticket's digest, which the account lock compares later. An unknown
// ticket and an expired one get the same answer. A ticket is still valid in the very millisecond
// it expires, as the test is "less than".
BackendService::Session BackendService::Authenticate(const std::string& ticket) {
    if (ticket.empty())
        Fail(ErrorCode::NotAuthenticated, "NotAuthenticated", "This call needs a session ticket", 401);
    std::string hash = Sha256Hex(ticket);
    auto statement = Prepare("SELECT playfab_id, expires FROM sessions WHERE ticket_hash = ?");
    statement.Bind(1, hash);
    if (!statement.Step() || statement.IntAt(1) < NowMs())
        Fail(ErrorCode::NotAuthenticated, "NotAuthenticated", "The session ticket is not valid", 401);
    return {statement.TextAt(0), hash};
}

// Runs on the current connection, inside a transaction opened by Read or RunQueued, and returns
// the "data" member of the answer. The login calls come before Authenticate because they have no
// ticket yet; the branches after it can rely on a valid session. A new call needs a branch here,
// an entry in kCalls and, when it changes nothing, one in IsReadOnlyCall.
Json BackendService::Dispatch(const std::string& api, const std::string& ticket, const Json& request) {
    if (!IsKnownCall(api)) Fail(ErrorCode::InvalidParams, "APINotFound", "Unknown call " + api, 404);
    if (api == "LoginWithAndroidDeviceID")
        return Login("AndroidDevice", Text(request, "AndroidDeviceId", 128), Flag(request, "CreateAccount"), request);
    if (api == "LoginWithCustomID")
        return Login("CustomId", Text(request, "CustomId", 128), Flag(request, "CreateAccount"), request);
    if (api == "LoginWithFacebook")
        return Login("Facebook", FacebookUser(Text(request, "AccessToken", 4096)), Flag(request, "CreateAccount"),
                     request);
    if (api == "LoginWithApple")
        Fail(ErrorCode::TokenSigningKeyNotFound, "TokenSigningKeyNotFound",
             "The Apple identity token cannot be verified");

    Session session = Authenticate(ticket);
    if (api == "LinkAndroidDeviceID") {
        Link(session, "AndroidDevice", Text(request, "AndroidDeviceId", 128), Flag(request, "ForceLink"));
        return Json::object();
    }
    if (api == "LinkCustomID") {
        Link(session, "CustomId", Text(request, "CustomId", 128), Flag(request, "ForceLink"));
        return Json::object();
    }
    if (api == "LinkFacebookAccount") {
        Link(session, "Facebook", FacebookUser(Text(request, "AccessToken", 4096)), Flag(request, "ForceLink"));
        return Json::object();
    }
    if (api == "LinkApple")
        Fail(ErrorCode::TokenSigningKeyNotFound, "TokenSigningKeyNotFound",
             "The Apple identity token cannot be verified");
    if (api == "GetTime") return Json{{"Time", IsoTime(NowMs())}};
    if (api == "UpdateUserTitleDisplayName") {
        std::string name = Text(request, "DisplayName", 200);
        // The limit is in characters, so a four-letter name written in seven bytes passes. The 200
        // bytes allowed above leave room for 25 characters of four bytes each, which take 100.
        std::size_t length = CodePoints(name);
        if (length < 3 || length > 25) InvalidParams("DisplayName must have 3 to 25 characters");
        Prepare("UPDATE accounts SET display_name = ? WHERE playfab_id = ?").Bind(1, name).Bind(2, session.playFabId).Run();
        return Json{{"DisplayName", name}};
    }
    if (api == "UpdateAvatarUrl") {
        // A missing address is stored as an empty text, which clears the avatar: PlayerProfile
        // leaves the member out when it is empty.
        std::string url = OptText(request, "ImageUrl", 2048).value_or("");
        Prepare("UPDATE accounts SET avatar_url = ? WHERE playfab_id = ?").Bind(1, url).Bind(2, session.playFabId).Run();
        return Json::object();
    }
    if (api == "GetPlayerProfile") {
        // Without an id the caller's own profile is meant. An empty id is refused by the name
        // check, unlike in GetUserData, where it falls back to the caller.
        std::string id = OptText(request, "PlayFabId", 64).value_or(session.playFabId);
        if (!IsName(id)) InvalidParams("PlayFabId is not a player id");
        ProfileView view = ReadProfileView(request, "ProfileConstraints");
        if (!AccountExists(id)) Fail(ErrorCode::PlayerNotInGame, "PlayerNotInGame", "No such player in this title");
        return Json{{"PlayerProfile", PlayerProfile(id, view)}};
    }
    if (api == "SetFriendTags") {
        std::string friendId = Text(request, "FriendPlayFabId", 64);
        std::vector<std::string> tags = TextList(request, "Tags", 20);
        for (const auto& tag : tags)
            if (!IsName(tag)) InvalidParams("A tag must be a short name");
        auto statement = Prepare("UPDATE friends SET tags = ? WHERE playfab_id = ? AND friend_id = ?");
        statement.Bind(1, Json(tags).dump()).Bind(2, session.playFabId).Bind(3, friendId).Run();
        // SQLite counts the rows the UPDATE matched, even when the tags were the same before. Zero
        // therefore means that there is no entry for this player, not that nothing was different.
        if (sqlite3_changes(Current().db) == 0) InvalidParams("The player is not on the friends list");
        return Json::object();
    }
    if (api == "GetUserData") {
        std::string id = OptText(request, "PlayFabId", 64).value_or(session.playFabId);
        if (id.empty()) id = session.playFabId;
        if (!AccountExists(id)) Fail(ErrorCode::AccountNotFound, "AccountNotFound", "No such player");
        std::optional<std::vector<std::string>> keys = OptTextList(request, "Keys", 100);
        Json keyList = keys ? Json(*keys) : Json();
        // A null key list means every key, an empty list means none. For another player's data the
        // last argument is true, and entries that are not Public are left out without an error.
        return Json{{"Data", ReadUserData(id, keys ? &keyList : nullptr, id != session.playFabId)}, {"DataVersion", 0}};
    }
    if (api == "GetUserInventory") {
        Json items = Json::array();
        // The instance id breaks ties between gifts made in the same millisecond, so the order is
        // the same on each request.
        auto statement = Prepare(
            "SELECT instance_id, item_id, sender_id, sender_name, created FROM inventory WHERE playfab_id = ? "
            "ORDER BY created, instance_id");
        statement.Bind(1, session.playFabId);
        while (statement.Step())
            items.push_back(Json{{"ItemInstanceId", statement.TextAt(0)},
                                 {"ItemId", statement.TextAt(1)},
                                 {"PurchaseDate", IsoTime(statement.IntAt(4))},
                                 {"CustomData",
                                  {{"SenderId", statement.TextAt(2)}, {"SenderName", statement.TextAt(3)}}}});
        return Json{{"Inventory", items}, {"VirtualCurrency", Json::object()}};
    }
    if (api == "GetFriendsList") {
        ProfileView view = ReadProfileView(request, "ProfileConstraints");
        // The rows are read out first, so the list's statement is finished before the queries for
        // each friend begin. Ordering by rowid gives the order in which the entries were added.
        std::vector<std::pair<std::string, std::string>> rows;
        {
            auto statement = Prepare("SELECT friend_id, tags FROM friends WHERE playfab_id = ? ORDER BY rowid");
            statement.Bind(1, session.playFabId);
            while (statement.Step()) rows.emplace_back(statement.TextAt(0), statement.TextAt(1));
        }
        Json friends = Json::array();
        for (const auto& [friendId, tags] : rows) {
            Json entry{{"FriendPlayFabId", friendId}, {"Tags", Json::parse(tags)}};
            // An entry whose account does not exist is still listed, just without a profile.
            if (AccountExists(friendId)) entry["Profile"] = PlayerProfile(friendId, view);
            if (auto facebook = [&]() -> std::optional<std::string> {
                    auto statement = Prepare("SELECT external_id FROM identities WHERE kind = 'Facebook' AND playfab_id = ?");
                    statement.Bind(1, friendId);
                    if (statement.Step()) return statement.TextAt(0);
                    return std::nullopt;
                }())
                entry["FacebookInfo"] = Json{{"FacebookId", *facebook}};
            friends.push_back(entry);
        }
        return Json{{"Friends", friends}};
    }
    if (api == "GetLeaderboardAroundPlayer") {
        std::string statistic = Text(request, "StatisticName", 64);
        std::string center = OptText(request, "PlayFabId", 64).value_or(session.playFabId);
        std::int64_t max = OptInteger(request, "MaxResultsCount").value_or(10);
        if (max < 1 || max > 100) InvalidParams("MaxResultsCount must be 1 to 100");
        ProfileView view = ReadProfileView(request, "ProfileConstraints");
        std::vector<std::pair<std::string, std::int64_t>> board;
        {
            auto statement = Prepare("SELECT playfab_id, value FROM statistics WHERE name = ? ORDER BY value DESC, playfab_id");
            statement.Bind(1, statistic);
            while (statement.Step()) board.emplace_back(statement.TextAt(0), statement.IntAt(1));
        }
        // The index of the player in the middle. A player without this statistic leaves it at 0,
        // so the answer then shows the top of the board.
        std::size_t at = 0;
        for (std::size_t i = 0; i < board.size(); ++i)
            if (board[i].first == center) at = i;
        std::size_t count = static_cast<std::size_t>(max);
        // Puts the player in the middle and then keeps the window on the board. With 10 results
        // from 20 players, index 7 starts at 2 and covers 2 to 11. Index 18 starts at 13, but 13 +
        // 10 passes 20, so it moves back to 10. The comparison comes before the subtraction
        // because these numbers are unsigned and would wrap below zero.
        std::size_t first = at > count / 2 ? at - count / 2 : 0;
        if (board.size() > count && first + count > board.size()) first = board.size() - count;
        Json entries = Json::array();
        for (std::size_t i = first; i < board.size() && i < first + count; ++i)
            entries.push_back(Json{{"PlayFabId", board[i].first},
                                   {"StatValue", board[i].second},
                                   {"Position", i},
                                   {"Profile", PlayerProfile(board[i].first, view)}});
        return Json{{"Leaderboard", entries}, {"Version", 0}};
    }
    if (api == "ExecuteCloudScript") return ExecuteCloudScript(session, ticket, request);
    // Reached only when a name is in kCalls but has no branch above. It also ends a function that
    // must return a value.
    Fail(ErrorCode::InvalidParams, "APINotFound", "Unknown call " + api, 404);
}

// Finds or creates the account behind an identity and opens a new session. Earlier sessions are
// untouched, so several devices can be logged in at once; the account lock decides which of them
// may play. The account, the identity and the session are written in the same savepoint, so a
// failure leaves none of them behind.
Json BackendService::Login(const std::string& kind, const std::string& externalId, bool createAccount,
                           const Json& request) {
    // A request without a title, or with an empty one, is accepted. Only a different title is
    // refused.
    if (auto title = OptText(request, "TitleId", 64); title && !title->empty() && *title != options_.titleId)
        InvalidParams("Unknown title");
    const Json& info = ObjectMember(request, "InfoRequestParameters");
    bool withProfile = Flag(info, "GetPlayerProfile");
    ProfileView view = ReadProfileView(info, "ProfileConstraints");
    std::optional<std::string> account = FindIdentity(kind, externalId);
    bool created = false;
    if (!account) {
        if (!createAccount) Fail(ErrorCode::AccountNotFound, "AccountNotFound", "User not found");
        // Eight random bytes give an id of 16 upper-case digits. The primary key would reject a
        // repeated one, and the login would then fail instead of entering someone else's account.
        account = Upper(RandomHex(8));
        Prepare("INSERT INTO accounts(playfab_id, entity_id, created) VALUES(?, ?, ?)")
            .Bind(1, *account)
            .Bind(2, Upper(RandomHex(8)))
            .Bind(3, NowMs())
            .Run();
        Prepare("INSERT INTO identities(kind, external_id, playfab_id) VALUES(?, ?, ?)")
            .Bind(1, kind)
            .Bind(2, externalId)
            .Bind(3, *account)
            .Run();
        created = true;
    }
    // The ticket exists in clear only in this answer, because the table receives its digest. The
    // lifetime is in seconds and the clock in milliseconds, hence the factor: 3600 seconds become
    // 3600000.
    std::string ticket = RandomHex(32);
    Prepare("INSERT INTO sessions(ticket_hash, playfab_id, expires) VALUES(?, ?, ?)")
        .Bind(1, Sha256Hex(ticket))
        .Bind(2, *account)
        .Bind(3, NowMs() + options_.sessionSeconds * 1000)
        .Run();
    std::string entityId;
    {
        auto statement = Prepare("SELECT entity_id FROM accounts WHERE playfab_id = ?");
        statement.Bind(1, *account);
        if (statement.Step()) entityId = statement.TextAt(0);
    }
    Json result{{"PlayFabId", *account},
                {"SessionTicket", ticket},
                {"NewlyCreated", created},
                {"EntityToken",
                 {{"Entity", {{"Id", entityId}, {"Type", "title_player_account"}}}, {"EntityToken", RandomHex(16)}}}};
    if (withProfile) result["InfoResultPayload"] = Json{{"PlayerProfile", PlayerProfile(*account, view)}};
    return result;
}

// Attaches an identity to the session's account. An identity that belongs to another account is
// moved only with forceLink, and that account can then no longer be reached through it. Linking
// what is already linked does nothing.
void BackendService::Link(const Session& session, const std::string& kind, const std::string& externalId,
                          bool forceLink) {
    // An empty optional never equals a text, so the early return applies only when the identity is
    // already the caller's own.
    std::optional<std::string> owner = FindIdentity(kind, externalId);
    if (owner == session.playFabId) return;
    if (owner && !forceLink)
        Fail(ErrorCode::AccountAlreadyLinked, "AccountAlreadyLinked", "The identity is linked to another account");
    // One identity of a kind per account: a new one replaces the old.
    Prepare("DELETE FROM identities WHERE kind = ? AND (external_id = ? OR playfab_id = ?)")
        .Bind(1, kind)
        .Bind(2, externalId)
        .Bind(3, session.playFabId)
        .Run();
    // Works without a conflict clause because the DELETE has removed any row with this kind and
    // identity, whoever owned it.
    Prepare("INSERT INTO identities(kind, external_id, playfab_id) VALUES(?, ?, ?)")
        .Bind(1, kind)
        .Bind(2, externalId)
        .Bind(3, session.playFabId)
        .Run();
}

// Turns a token into the user's id by looking it up in the map filled by AddFacebookTestUser; any
// other token is refused. The map is read without locking here, as the writing thread already
// holds mutex_ when a login or a link runs.
std::string BackendService::FacebookUser(const std::string& accessToken) {
    auto it = facebookUsers_.find(accessToken);
    if (it == facebookUsers_.end())
        Fail(ErrorCode::InvalidFacebookToken, "InvalidFacebookToken", "The Facebook access token is not valid");
    return it->second.first;
}

std::optional<std::string> BackendService::FindIdentity(const std::string& kind, const std::string& externalId) {
    auto statement = Prepare("SELECT playfab_id FROM identities WHERE kind = ? AND external_id = ?");
    statement.Bind(1, kind).Bind(2, externalId);
    if (statement.Step()) return statement.TextAt(0);
    return std::nullopt;
}

bool BackendService::AccountExists(const std::string& playFabId) {
    auto statement = Prepare("SELECT 1 FROM accounts WHERE playfab_id = ?");
    statement.Bind(1, playFabId);
    return statement.Step();
}

// Absent constraints switch all four parts off, so the profile then carries the player's id alone.
BackendService::ProfileView BackendService::ReadProfileView(const Json& request, const char* name) {
    const Json& constraints = ObjectMember(request, name);
    return {Flag(constraints, "ShowDisplayName"), Flag(constraints, "ShowAvatarUrl"), Flag(constraints, "ShowStatistics"),
            Flag(constraints, "ShowLinkedAccounts")};
}

// Members are left out, not sent empty, when they were not asked for or when the name or avatar is
// empty. An id without an account gives a profile with just the id, so callers that must tell the
// two apart check AccountExists first.
Json BackendService::PlayerProfile(const std::string& playFabId, const ProfileView& view) {
    Json profile{{"PlayerId", playFabId}};
    auto statement = Prepare("SELECT display_name, avatar_url FROM accounts WHERE playfab_id = ?");
    statement.Bind(1, playFabId);
    if (statement.Step()) {
        if (view.displayName && !statement.TextAt(0).empty()) profile["DisplayName"] = statement.TextAt(0);
        if (view.avatarUrl && !statement.TextAt(1).empty()) profile["AvatarUrl"] = statement.TextAt(1);
    }
    if (view.statistics) {
        Json statistics = Json::array();
        auto rows = Prepare("SELECT name, value FROM statistics WHERE playfab_id = ? ORDER BY name");
        rows.Bind(1, playFabId);
        while (rows.Step()) statistics.push_back(Json{{"Name", rows.TextAt(0)}, {"Value", rows.IntAt(1)}});
        profile["Statistics"] = statistics;
    }
    if (view.linkedAccounts) {
        // Only the social identities are shown to others; device ids stay private.
        Json linked = Json::array();
        auto rows = Prepare("SELECT external_id FROM identities WHERE kind = 'Facebook' AND playfab_id = ?");
        rows.Bind(1, playFabId);
        while (rows.Step()) linked.push_back(Json{{"Platform", "Facebook"}, {"PlatformUserId", rows.TextAt(0)}});
        profile["LinkedAccounts"] = linked;
    }
    return profile;
}

// Both filters work silently: a key that does not exist, was not asked for or may not be seen is
// simply missing from the result. `keys` may be null for all keys, and otherwise must point to a
// list.
Json BackendService::ReadUserData(const std::string& playFabId, const Json* keys, bool publicOnly) {
    Json data = Json::object();
    auto statement = Prepare("SELECT key, value, permission, updated FROM user_data WHERE playfab_id = ? ORDER BY key");
    statement.Bind(1, playFabId);
    while (statement.Step()) {
        std::string key = statement.TextAt(0);
        std::string permission = statement.TextAt(2);
        if (publicOnly && permission != "Public") continue;
        if (keys && std::find(keys->begin(), keys->end(), Json(key)) == keys->end()) continue;
        data[key] = Json{{"Value", statement.TextAt(1)},
                         {"LastUpdated", IsoTime(statement.IntAt(3))},
                         {"Permission", permission}};
    }
    return data;
}

void BackendService::WriteUserData(const std::string& playFabId, const Json& data, const std::string& permission) {
    // All entries are checked in a first pass, before anything is written. A ScriptError becomes
    // part of a normal answer and does not roll back, so a bad fifth key found while writing would
    // leave the first four stored.
    if (!data.is_object() || data.size() > 50) throw ScriptError{"Data must be an object of at most 50 keys"};
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (!IsName(it.key())) throw ScriptError{"A user-data key must be a short name"};
        if (!it->is_string() || it->get_ref<const std::string&>().size() > 300000)
            throw ScriptError{"A user-data value must be a text of at most 300000 bytes"};
    }
    for (auto it = data.begin(); it != data.end(); ++it) {
        Prepare("INSERT INTO user_data(playfab_id, key, value, permission, updated) VALUES(?, ?, ?, ?, ?) "
                "ON CONFLICT(playfab_id, key) DO UPDATE SET value = excluded.value, permission = excluded.permission, "
                "updated = excluded.updated")
            .Bind(1, playFabId)
            .Bind(2, it.key())
            .Bind(3, it->get<std::string>())
            .Bind(4, permission)
            .Bind(5, NowMs())
            .Run();
        // The level leaderboards follow the stored experience.
        if (it.key() == "Experience") {
            // Parsed without exceptions: broken text gives a discarded value, which is not an
            // object, and the statistics stay as they are. The value itself is stored either way.
            // A value of {"Level":12} sets both Level and LevelMonthly to 12.
            Json experience = Json::parse(it->get<std::string>(), nullptr, false);
            if (experience.is_object() && experience.contains("Level") && experience["Level"].is_number_integer()) {
                std::int64_t level = experience["Level"].get<std::int64_t>();
                for (const char* name : {"Level", "LevelMonthly"})
                    Prepare("INSERT INTO statistics(playfab_id, name, value) VALUES(?, ?, ?) "
                            "ON CONFLICT(playfab_id, name) DO UPDATE SET value = excluded.value")
                        .Bind(1, playFabId)
                        .Bind(2, name)
                        .Bind(3, level)
                        .Run();
            }
        }
    }
}

// Returns false, and changes nothing, while the cooldown runs. Whether the two are friends and
// whether the item is a gift is for the caller to check. The time is kept in gifts_sent and not
// taken from the inventory, so claiming a gift, which deletes it there, does not end the cooldown.
bool BackendService::AddGift(const std::string& receiver, const std::string& itemId, const std::string& senderId,
                             const std::string& senderName) {
    // Read once, so the gift and the cooldown carry the same time. With a cooldown of 60, a gift
    // sent at 10900 ms counts as second 10: at 69999 ms the next is refused, since 69 is below 70,
    // and at 70000 ms it is accepted.
    const std::int64_t now = NowMs();
    {
        auto last = Prepare("SELECT sent FROM gifts_sent WHERE sender_id = ? AND receiver_id = ? AND item_id = ?");
        last.Bind(1, senderId).Bind(2, receiver).Bind(3, itemId);
        // In whole seconds, as the game counts the cooldown.
        if (last.Step() && now / 1000 < last.IntAt(0) / 1000 + options_.giftCooldownSeconds) return false;
    }
    Prepare("INSERT INTO inventory(instance_id, playfab_id, item_id, sender_id, sender_name, created) "
            "VALUES(?, ?, ?, ?, ?, ?)")
        .Bind(1, Upper(RandomHex(8)))
        .Bind(2, receiver)
        .Bind(3, itemId)
        .Bind(4, senderId)
        .Bind(5, senderName)
        .Bind(6, now)
        .Run();
    Prepare("INSERT INTO gifts_sent(sender_id, receiver_id, item_id, sent) VALUES(?, ?, ?, ?) "
            "ON CONFLICT(sender_id, receiver_id, item_id) DO UPDATE SET sent = excluded.sent")
        .Bind(1, senderId)
        .Bind(2, receiver)
        .Bind(3, itemId)
        .Bind(4, now)
        .Run();
    return true;
}

bool BackendService::IsGiftItem(const std::string& itemId) const {
    return std::find(options_.giftItemIds.begin(), options_.giftItemIds.end(), itemId) != options_.giftItemIds.end();
}

// Looks at the first player's own entry, so the answer can differ by direction. An entry with no
// tags counts as a friend, as neither excluding tag is there; tags that are not a list do not.
bool BackendService::IsFriend(const std::string& playFabId, const std::string& friendId) {
    auto entry = Prepare("SELECT tags FROM friends WHERE playfab_id = ? AND friend_id = ?");
    entry.Bind(1, playFabId).Bind(2, friendId);
    if (!entry.Step()) return false;
    Json tags = Json::parse(entry.TextAt(0), nullptr, false);
    if (!tags.is_array()) return false;
    return std::none_of(tags.begin(), tags.end(), [](const Json& tag) { return tag == kInvitationTag || tag == kRemovedTag; });
}

// Has two levels of failure. A wrong token or an unknown function refuses the whole call. Errors
// inside a known function are put into a successful answer as "Error" with a null result, so the
// call counts as carried out and its transaction is not undone.
Json BackendService::ExecuteCloudScript(const Session& session, const std::string& ticket, const Json& request) {
    std::string name = Text(request, "FunctionName", 64);
    const Json& parameter = ObjectMember(request, "FunctionParameter");
    // Every message carries the caller's own ticket.
    auto token = OptText(parameter, "Token", 256);
    if (!token || *token != ticket)
        Fail(ErrorCode::NotAuthenticated, "NotAuthenticated", "The message's token is not the session's", 401);
    Json answer{{"FunctionName", name}, {"Revision", 1}, {"Logs", Json::array()}, {"ExecutionTimeSeconds", 0}};
    try {
        answer["FunctionResult"] = CloudFunction(session, name, parameter);
    } catch (const ScriptError& error) {
        answer["FunctionResult"] = nullptr;
        answer["Error"] = Json{{"Error", "JavascriptException"}, {"Message", error.message}, {"StackTrace", ""}};
    } catch (const ApiError& error) {
        // Passed on so that a function that does not exist is refused at the HTTP level. The other
        // refusals, such as a parameter of the wrong kind, are reported as errors of the script.
        if (error.code == ErrorCode::CloudScriptNotFound) throw;
        answer["FunctionResult"] = nullptr;
        answer["Error"] = Json{{"Error", error.name}, {"Message", error.message}, {"StackTrace", ""}};
    }
    return answer;
}

// Returns nothing when this session holds the account, otherwise the answer to send. Without a
// lock that answer has just a false result; with one it also names the holder. The session is
// compared, not the device, so a device that logs in again has to take the lock anew before it can
// go on.
std::optional<Json> BackendService::LockRefusal(const Session& session) {
    auto statement = Prepare("SELECT token, platform, model, session_hash FROM locks WHERE playfab_id = ?");
    statement.Bind(1, session.playFabId);
    if (!statement.Step()) return Json{{"Result", false}};
    if (statement.TextAt(3) == session.ticketHash) return std::nullopt;
    return Json{{"Result", false},
                {"Token", statement.TextAt(0)},
                {"Platform", statement.TextAt(1)},
                {"Model", statement.TextAt(2)}};
}

// Grants the account to this session when it is free, when the same device asks again, or when the
// caller names the current lock token. A refused device learns that token from the answer and can
// send it back as LastToken to take over; the previous session is then refused by LockRefusal.
Json BackendService::LockAnswer(const Session& session, const Json& parameter) {
    std::string deviceId = Text(parameter, "DeviceID", 128);
    std::string platform = OptText(parameter, "Platform", 32).value_or("");
    std::string model = OptText(parameter, "Model", 128).value_or("");
    std::optional<std::string> lastToken = OptText(parameter, "LastToken", 64);
    std::vector<std::string> keys = TextList(parameter, "Keys", 20);

    auto statement = Prepare("SELECT token, device_id, platform, model FROM locks WHERE playfab_id = ?");
    statement.Bind(1, session.playFabId);
    if (statement.Step()) {
        bool sameDevice = statement.TextAt(1) == deviceId;
        // An empty LastToken does not count as one. A token that has been replaced since the
        // refusal no longer matches, so the caller is refused again and told about the new holder.
        bool takesOver = lastToken && !lastToken->empty() && *lastToken == statement.TextAt(0);
        if (!sameDevice && !takesOver)
            return Json{{"Result", false},
                        {"Token", statement.TextAt(0)},
                        {"Platform", statement.TextAt(2)},
                        {"Model", statement.TextAt(3)}};
    }
    // Each grant writes a new token, even to the same device, so tokens handed out earlier stop
    // working. The upsert replaces the single row of the account.
    Prepare("INSERT INTO locks(playfab_id, token, device_id, platform, model, session_hash) VALUES(?, ?, ?, ?, ?, ?) "
            "ON CONFLICT(playfab_id) DO UPDATE SET token = excluded.token, device_id = excluded.device_id, "
            "platform = excluded.platform, model = excluded.model, session_hash = excluded.session_hash")
        .Bind(1, session.playFabId)
        .Bind(2, RandomHex(16))
        .Bind(3, deviceId)
        .Bind(4, platform)
        .Bind(5, model)
        .Bind(6, session.ticketHash)
        .Run();
    Json keyList = keys;
    return Json{{"Result", true},
                {"Data", ReadUserData(session.playFabId, &keyList, false)},
                {"AdditionalData", {{"CountryCode", options_.countryCode}}}};
}

// The two lock functions run without holding the lock, since they are how it is obtained. The
// others pass LockRefusal first, so a session that lost the account can neither read nor change
// data through them. A new function must be added to `known` and given a branch before the last
// part, which handles whatever is left as ClaimGifts.
Json BackendService::CloudFunction(const Session& session, const std::string& name, const Json& parameter) {
    if (name == "LockIfFree") {
        Json free = parameter;
        // Works on a copy without the token, so this variant can never take over from another
        // device, even when the client sends one.
        free.erase("LastToken");
        return LockAnswer(session, free);
    }
    if (name == "LockAccount") return LockAnswer(session, parameter);
    static const char* known[] = {"GetUserData", "UpdateUserData", "UpdatePlayerStatistics",
                                  "AddFriend",   "SendGifts",      "ClaimGifts"};
    if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return name == k; }) == std::end(known))
        Fail(ErrorCode::CloudScriptNotFound, "CloudScriptNotFound", "No cloud function " + name);
    if (auto refusal = LockRefusal(session)) return *refusal;

    if (name == "GetUserData") return Json{{"Result", true}, {"Data", ReadUserData(session.playFabId, nullptr, false)}};
    if (name == "UpdateUserData") {
        std::string permission = OptText(parameter, "Permission", 16).value_or("Private");
        if (permission != "Public" && permission != "Private") throw ScriptError{"Permission must be Public or Private"};
        // The permission applies to each key written by this request, including keys that had
        // another one before.
        WriteUserData(session.playFabId, parameter.value("Data", Json::object()), permission);
        return Json{{"Result", true}};
    }
    if (name == "UpdatePlayerStatistics") {
        Json statistics = parameter.value("Statistics", Json::array());
        if (!statistics.is_array() || statistics.size() > 50) throw ScriptError{"Statistics must be a short list"};
        for (const Json& statistic : statistics) {
            if (!statistic.is_object()) throw ScriptError{"A statistic must be an object"};
            std::string statisticName = OptText(statistic, "StatisticName", 64).value_or("");
            if (!IsName(statisticName) || !statistic.contains("Value") || !statistic["Value"].is_number_integer())
                throw ScriptError{"A statistic needs a name and a whole value"};
            std::int64_t value = statistic["Value"].get<std::int64_t>();
            // Both limits are allowed. The column could hold more; the check keeps stored values
            // within a signed 32-bit integer.
            if (value < INT32_MIN || value > INT32_MAX) throw ScriptError{"A statistic value must fit 32 bits"};
            Prepare("INSERT INTO statistics(playfab_id, name, value) VALUES(?, ?, ?) "
                    "ON CONFLICT(playfab_id, name) DO UPDATE SET value = excluded.value")
                .Bind(1, session.playFabId)
                .Bind(2, statisticName)
                .Bind(3, value)
                .Run();
        }
        return Json{{"Result", true}};
    }
    if (name == "AddFriend") {
        std::string playerId = OptText(parameter, "PlayerId", 64).value_or("");
        std::string friendId = OptText(parameter, "FriendId", 64).value_or("");
        // From here on, refusals are answers with an ErrorCode beside a true Result, not script
        // errors. The player named must be the session's own, so nobody can add friends on behalf
        // of another.
        if (playerId != session.playFabId) return Json{{"Result", true}, {"ErrorCode", ErrorCode::NotAuthorized}};
        if (friendId.empty() || friendId == playerId) return Json{{"Result", true}, {"ErrorCode", ErrorCode::InvalidParams}};
        if (!AccountExists(friendId)) return Json{{"Result", true}, {"ErrorCode", ErrorCode::AccountNotFound}};
        auto existing = Prepare("SELECT tags FROM friends WHERE playfab_id = ? AND friend_id = ?");
        existing.Bind(1, playerId).Bind(2, friendId);
        if (existing.Step())
            return Json{{"Result", true},
                        {"ErrorCode", ErrorCode::UsersAlreadyFriends},
                        {"FriendTags", Json::parse(existing.TextAt(0))}};
        // The adder's own entry carries a tag: an entry without tags reads as a Facebook-only friend,
        // which the game would try to add again.
        Prepare("INSERT INTO friends(playfab_id, friend_id, tags) VALUES(?, ?, '[\"added\"]')")
            .Bind(1, playerId)
            .Bind(2, friendId)
            .Run();
        // The other player sees the request as an invitation.
        Prepare("INSERT OR IGNORE INTO friends(playfab_id, friend_id, tags) VALUES(?, ?, '[\"requester\"]')")
            .Bind(1, friendId)
            .Bind(2, playerId)
            .Run();
        return Json{{"Result", true}, {"FriendTags", Json::array({"added"})}};
    }
    if (name == "SendGifts") {
        // An absent item reads as an empty text, which is then looked up in the list of gifts like
        // any other id.
        std::string itemId = OptText(parameter, "ItemId", 64).value_or("");
        // Only the gifts the game sends: made-up ids would each have a cooldown of their own.
        if (!IsGiftItem(itemId)) throw ScriptError{"ItemId is not a gift of the game"};
        std::string senderName = OptText(parameter, "SenderName", 128).value_or("");
        std::vector<std::string> sentTo;
        for (const std::string& friendId : TextList(parameter, "Friends", 100)) {
            // The game's own rules: gifts go to the sender's friends only, one of an item per friend
            // per cooldown (a friend named twice gets one). The others are skipped, as the game
            // would not have sent them.
            if (std::find(sentTo.begin(), sentTo.end(), friendId) != sentTo.end()) continue;
            // Noted before the friend check, so a repeated id is not looked up again. The result
            // of AddGift is ignored: the answer is the same whether a gift was sent or skipped.
            sentTo.push_back(friendId);
            if (IsFriend(session.playFabId, friendId)) AddGift(friendId, itemId, session.playFabId, senderName);
        }
        return Json{{"Result", true}};
    }
    // ClaimGifts
    std::string senderName = OptText(parameter, "SenderName", 128).value_or("");
    // An absent list counts as empty, and the claim then succeeds without doing anything.
    Json items = parameter.value("Items", Json::array());
    if (!items.is_array() || items.size() > 200) throw ScriptError{"Items must be a short list"};
    // The game grants what it asked for when the claim succeeds, so a claim is whole or refused: a
    // gift that is not the claimer's, or already claimed (from another phone), consumes nothing.
    struct Claim {
        std::string instance, itemId, senderId;
        bool sendBack = false;
    };
    // Filled by a first loop that reads and checks without writing. Since the refusals in it
    // return or throw before the second loop, a list of three gifts with one bad entry leaves all
    // three in the inventory.
    std::vector<Claim> claims;
    for (const Json& item : items) {
        if (!item.is_object()) throw ScriptError{"A gift must be an object"};
        Claim claim;
        claim.instance = OptText(item, "InstanceId", 64).value_or("");
        // The owner is part of the condition, so another player's gift looks the same as one that
        // does not exist. The check against `claims` below catches an id listed twice, which the
        // database would still show as present.
        auto owned = Prepare("SELECT item_id, sender_id FROM inventory WHERE instance_id = ? AND playfab_id = ?");
        owned.Bind(1, claim.instance).Bind(2, session.playFabId);
        // Refused with a code (not a script error): the game stays online and grants nothing.
        if (!owned.Step() ||
            std::any_of(claims.begin(), claims.end(), [&](const Claim& c) { return c.instance == claim.instance; }))
            return Json{{"Result", true}, {"ErrorCode", ErrorCode::InvalidParams}};
        claim.itemId = owned.TextAt(0);
        claim.senderId = owned.TextAt(1);
        claim.sendBack = Flag(item, "SendBack");
        claims.push_back(std::move(claim));
    }
    for (const Claim& claim : claims) {
        // Deleted whether or not a gift goes back. If the cooldown stops the return gift, AddGift
        // reports false and the claim stands all the same.
        Prepare("DELETE FROM inventory WHERE instance_id = ?").Bind(1, claim.instance).Run();
        // A gift sent back counts toward the cooldown as any other: the game books it so too.
        if (claim.sendBack && IsGiftItem(claim.itemId) && AccountExists(claim.senderId) &&
            claim.senderId != session.playFabId)
            AddGift(claim.senderId, claim.itemId, session.playFabId, senderName);
    }
    return Json{{"Result", true}};
}

// For inspection from outside a call, on any thread but one that already holds mutex_. Lock and
// connection are taken in that order, and the statement, declared last, is reset before the lock
// is given up. The permission or statistic lookups below follow the same pattern.
std::optional<std::string> BackendService::UserDataValue(const std::string& playFabId, const std::string& key) {
    std::lock_guard lock(mutex_);
    UseConnection use(writer_.get());
    auto statement = Prepare("SELECT value FROM user_data WHERE playfab_id = ? AND key = ?");
    statement.Bind(1, playFabId).Bind(2, key);
    if (statement.Step()) return statement.TextAt(0);
    return std::nullopt;
}

std::optional<std::string> BackendService::UserDataPermission(const std::string& playFabId, const std::string& key) {
    std::lock_guard lock(mutex_);
    UseConnection use(writer_.get());
    auto statement = Prepare("SELECT permission FROM user_data WHERE playfab_id = ? AND key = ?");
    statement.Bind(1, playFabId).Bind(2, key);
    if (statement.Step()) return statement.TextAt(0);
    return std::nullopt;
}

// Returns nothing for a statistic never written, which is different from a stored 0.
std::optional<std::int64_t> BackendService::StatisticValue(const std::string& playFabId, const std::string& name) {
    std::lock_guard lock(mutex_);
    UseConnection use(writer_.get());
    auto statement = Prepare("SELECT value FROM statistics WHERE playfab_id = ? AND name = ?");
    statement.Bind(1, playFabId).Bind(2, name);
    if (statement.Step()) return statement.IntAt(0);
    return std::nullopt;
}

// Finds the account linked to a device identity without creating one. FindIdentity needs a current
// connection, so the writing one is set for this thread while the lock is held.
std::optional<std::string> BackendService::AccountOfDevice(const std::string& deviceId) {
    std::lock_guard lock(mutex_);
    UseConnection use(writer_.get());
    return FindIdentity("AndroidDevice", deviceId);
}

}  // namespace backendserver
