#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace backendserver {

// The backend's error codes the game knows by number.
namespace ErrorCode {
inline constexpr int InvalidParams = 1000;
inline constexpr int AccountNotFound = 1001;
inline constexpr int AccountAlreadyLinked = 1011;
inline constexpr int InvalidFacebookToken = 1013;
inline constexpr int PlayerNotInGame = 1033;
inline constexpr int NotAuthenticated = 1074;
inline constexpr int NotAuthorized = 1089;
inline constexpr int InternalServerError = 1110;
inline constexpr int CloudScriptNotFound = 1117;
inline constexpr int ServiceUnavailable = 1123;
inline constexpr int UsersAlreadyFriends = 1183;
inline constexpr int TokenSigningKeyNotFound = 1568;
}  // namespace ErrorCode

// The largest request body taken; the HTTP layer refuses larger ones before reading them.
inline constexpr std::size_t MaxRequestBytes = 1024 * 1024;
// The deepest nesting of objects and lists a request may have: every call needs at most four levels.
// Deeper bodies are refused before they are parsed, as the copies of a parsed tree recurse.
inline constexpr std::size_t MaxRequestNesting = 16;

struct ServiceOptions {
    // The SQLite file that keeps everything; ":memory:" keeps nothing past the process.
    std::string databasePath = ":memory:";
    // Logins naming another title are refused.
    std::string titleId = "bingo";
    // What the lock answer reports as the player's country (a real backend looks the address up).
    std::string countryCode = "US";
    // How long a session ticket stays valid.
    std::int64_t sessionSeconds = 24 * 3600;
    // A player sends one gift of a kind to a friend per this many seconds (the game's built-in
    // "gifts_send_cooldown").
    std::int64_t giftCooldownSeconds = 24 * 3600;
    // The item ids of the gifts the game sends (its built-in "gifts_bingos_item_id" and
    // "gifts_powerups_item_id"): one kind each. A gift of any other id is refused, so the cooldown,
    // kept per item, holds per kind.
    std::vector<std::string> giftItemIds = {"gift_bingos", "gift_powerups"};
    // Unix milliseconds; the system clock unless a test gives its own.
    std::function<std::int64_t()> clockMs;
};

// An HTTP answer: status and JSON body.
struct Reply {
    int status = 200;
    std::string body;
};

// How a call ended: refused (its answer ready), or done with the data of its answer's envelope.
struct CallResult {
    std::optional<Reply> refusal;
    nlohmann::json data;
    // The answer: the refusal, or the envelope around the data.
    Reply TakeReply();
};

// The backend's logic, independent of HTTP: accounts and their linked identities (device, Facebook,
// Apple, custom id), session tickets, the account lock that keeps one device at a time on an account,
// user data with permissions, statistics and the level leaderboard, friends with tags, gifts as
// inventory items, and the game's cloud functions. Everything is kept in SQLite.
//
// Every call other than the logins needs a valid session ticket, and acts only on the ticket's own
// account: other players' data is reachable only where the call is meant to show it (public user
// data, profiles, the leaderboard). Tickets are kept as SHA-256 digests, never in the clear.
// Thread-safe. Calls that change something run on one writing thread, in the order they came: the
// calls waiting when it is free run one after another in one transaction, each inside a savepoint of
// its own (a refused or failed call is undone alone), and every answer goes out once that transaction
// is committed. Calls that only read run beside it, each on a read-only connection of its own in a
// transaction that sees every commit made before it began. The log is folded into the database file
// on a thread of its own, so no call waits for that. A call of a name the service does not answer is
// refused before anything else and only counted, in one counter for all such names.
class BackendService {
public:
    explicit BackendService(ServiceOptions options = {});
    ~BackendService();
    BackendService(const BackendService&) = delete;
    BackendService& operator=(const BackendService&) = delete;

    // One client call: api is its name ("LoginWithAndroidDeviceID"), ticket the caller's session
    // ticket (empty for none), body the JSON request. Waits for the answer.
    Reply Handle(const std::string& api, const std::string& ticket, const std::string& body);
    // The same without waiting: `done` runs exactly once, before Handle returns for a refused call,
    // on the writing thread once the transaction is committed for a changing call (there it should
    // only hand the result on; CallResult::TakeReply makes the answer's text), and for a reading call
    // wherever `runRead` runs the task it is given (at once on this thread when there is none).
    using Done = std::function<void(CallResult)>;
    using Task = std::function<void()>;
    void Handle(const std::string& api, const std::string& ticket, const std::string& body, Done done,
                const std::function<void(Task)>& runRead = {});

    // A Facebook access token the backend accepts as the given Facebook user (a real backend asks
    // Facebook; this one knows only the test users it is given).
    void AddFacebookTestUser(const std::string& accessToken, const std::string& facebookId,
                             const std::string& name);

    // ---- inspection (tests, tools) ----
    std::optional<std::string> UserDataValue(const std::string& playFabId, const std::string& key);
    std::optional<std::string> UserDataPermission(const std::string& playFabId, const std::string& key);
    std::optional<std::int64_t> StatisticValue(const std::string& playFabId, const std::string& name);
    std::uint64_t CallCount() const { return calls_.load(); }
    // Calls of one name; only the calls the service answers are counted.
    std::uint64_t CallCount(const std::string& api) const;
    // Calls of names the service does not answer, all in one.
    std::uint64_t UnknownCallCount() const { return unknownCalls_.load(); }
    // The names CallCount keeps a count of: never more than the calls the service answers.
    std::size_t CountedNames() const;
    // The account a device id is linked to.
    std::optional<std::string> AccountOfDevice(const std::string& deviceId);

private:
    struct Session {
        std::string playFabId;
        std::string ticketHash;
    };
    struct Statement;
    using Json = nlohmann::json;
    // What a profile shows, from the request's "ProfileConstraints".
    struct ProfileView {
        bool displayName = false;
        bool avatarUrl = false;
        bool statistics = false;
        bool linkedAccounts = false;
    };

    struct Connection;
    class UseConnection;
    // The connection of the call running on this thread.
    static thread_local Connection* current_;
    static Connection& Current();
    std::unique_ptr<Connection> OpenConnection(bool readOnly);
    // Whether a call only reads: these need not wait for the writing connection.
    static bool IsReadOnlyCall(const std::string& api, const Json& request);
    // A read-only connection, or nullptr when reads share the writing one (an in-memory database).
    std::unique_ptr<Connection> TakeReader();
    void ReturnReader(std::unique_ptr<Connection> reader);
    void Checkpoints();
    // A call handed to the writing thread, with its outcome.
    struct QueuedCall;
    void WriteCalls();
    void RunQueued(std::vector<QueuedCall*>& batch);
    // A reading call on a read-only connection of its own.
    void Read(const std::string& api, const std::string& ticket, const Json& request, Done done);

    Json Dispatch(const std::string& api, const std::string& ticket, const Json& request);
    Session Authenticate(const std::string& ticket);

    Json Login(const std::string& kind, const std::string& externalId, bool createAccount,
               const Json& request);
    void Link(const Session& session, const std::string& kind, const std::string& externalId,
              bool forceLink);
    std::string FacebookUser(const std::string& accessToken);
    std::optional<std::string> FindIdentity(const std::string& kind, const std::string& externalId);
    static ProfileView ReadProfileView(const Json& request, const char* name);
    Json PlayerProfile(const std::string& playFabId, const ProfileView& view);
    bool AccountExists(const std::string& playFabId);
    Json ReadUserData(const std::string& playFabId, const Json* keys, bool publicOnly);
    void WriteUserData(const std::string& playFabId, const Json& data, const std::string& permission);
    bool IsGiftItem(const std::string& itemId) const;
    // Gives the receiver the gift unless the sender gave him one of the same item within the gift
    // cooldown; whether it was given.
    bool AddGift(const std::string& receiver, const std::string& itemId, const std::string& senderId,
                 const std::string& senderName);
    // Whether the receiver is among the sender's friends as the game lists them: an entry of the
    // sender's that is neither an invitation nor removed.
    bool IsFriend(const std::string& playFabId, const std::string& friendId);

    Json ExecuteCloudScript(const Session& session, const std::string& ticket, const Json& request);
    Json CloudFunction(const Session& session, const std::string& name, const Json& parameter);
    // The lock check every cloud function but the two lock calls makes: none when the session holds
    // the account's lock, else the refusal naming the holder.
    std::optional<Json> LockRefusal(const Session& session);
    Json LockAnswer(const Session& session, const Json& parameter);

    std::int64_t NowMs() const;
    Statement Prepare(const char* sql);
    void Exec(const char* sql);

    ServiceOptions options_;
    std::unique_ptr<Connection> writer_;
    // Held for every use of the writing connection.
    std::mutex mutex_;
    // Calls waiting for the writing thread.
    std::mutex queueMutex_;
    std::condition_variable queueWake_;
    std::deque<QueuedCall*> queue_;
    bool stopWriting_ = false;
    std::thread writerThread_;
    // Read-only connections not in use; empty and unused for an in-memory database.
    bool separateReaders_ = false;
    std::mutex readersMutex_;
    std::vector<std::unique_ptr<Connection>> idleReaders_;
    // The checkpoint thread: woken when the log has grown by checkpointPages since it last ran.
    static constexpr int checkpointPages = 1000;
    std::unique_ptr<Connection> checkpointer_;
    std::thread checkpointThread_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWanted_;
    bool checkpointRequested_ = false;
    bool stopping_ = false;
    std::atomic<int> checkpointedFrames_{0};
    std::map<std::string, std::pair<std::string, std::string>> facebookUsers_;
    std::atomic<std::uint64_t> calls_{0};
    std::atomic<std::uint64_t> unknownCalls_{0};
    mutable std::mutex countsMutex_;
    std::map<std::string, std::uint64_t> callCounts_;
};

// The deepest nesting of objects and lists in a JSON text, skipping strings; counting stops as soon
// as it passes `limit` (the answer is then limit + 1).
std::size_t JsonNestingDepth(std::string_view text, std::size_t limit = MaxRequestNesting);

// The backend's error answer: {"code", "status", "error", "errorCode", "errorMessage"}.
std::string ErrorEnvelope(int status, const std::string& name, int code, const std::string& message);

// Lower-case hex SHA-256 of the text.
std::string Sha256Hex(const std::string& text);
// count random bytes from the system's source, as lower-case hex.
std::string RandomHex(std::size_t count);

}  // namespace backendserver
