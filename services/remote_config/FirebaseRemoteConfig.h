#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/TimeSpan.h"
#include "services/remote_config/FirebaseApp.h"
#include "services/remote_config/Task.h"

namespace services {

// Where a value of the remote configuration came from.
enum class ValueSource { StaticValue, DefaultValue, RemoteValue };

// One value of the remote configuration, as text.
class ConfigValue {
public:
    ConfigValue() = default;
    ConfigValue(std::string text, ValueSource source) : text_(std::move(text)), source_(source) {}
    const std::string& StringValue() const { return text_; }
    ValueSource Source() const { return source_; }

private:
    std::string text_;
    ValueSource source_ = ValueSource::StaticValue;
};

// How the stand-in answers the next fetch or activation: a failure with its text, a delay on the
// worker thread, or held back until ReleaseHeld (so a test decides when it completes).
struct OperationScript {
    bool fail = false;
    std::string error = "The operation failed";
    double delaySeconds = 0;
    bool hold = false;
};

// The stand-in of Firebase Remote Config: fetch, activate and values by key.
//
// The "server" is either the values a test gave (SetServerValues) or the JSON file
// "remote_config.json" in the data folder, read at each fetch: one object whose members are the keys;
// a text member is the value as it stands, any other member its JSON text. A missing file is a server
// without values; a file that does not read is a failed fetch.
//
// A fetch stores what the server holds; an activation makes the last fetched values the active ones
// (answering whether anything was new). Keys and GetValue read the active values. Fetches and
// activations complete on worker threads, each on its own, so a later call may complete first.
// Every call received is written to "remote_config.log" in the data folder.
class FirebaseRemoteConfig {
public:
    static constexpr const char* SERVER_FILE = "remote_config.json";
    static constexpr const char* LOG_FILE = "remote_config.log";

    // One instance per app.
    static std::shared_ptr<FirebaseRemoteConfig> GetInstance(const std::shared_ptr<FirebaseApp>& app);
    static std::shared_ptr<FirebaseRemoteConfig> DefaultInstance();
    ~FirebaseRemoteConfig();

    // Values fetched less than cacheExpiration ago are kept without asking the server.
    TaskPtr<> FetchAsync(engine::TimeSpan cacheExpiration);
    TaskPtr<bool> ActivateAsync();
    // The keys of the active values, in order.
    std::vector<std::string> Keys() const;
    // An absent key gives an empty static value. A value scripted to fail throws std::runtime_error.
    ConfigValue GetValue(const std::string& key) const;

    // ---- the stand-in's controls (tests, tools) ----
    // The server's values from now on; nullopt goes back to the data folder's file.
    void SetServerValues(std::optional<std::map<std::string, std::string>> values);
    // The next fetch / activation follows the script; later ones follow the next scripts, then succeed.
    void ScriptNextFetch(OperationScript script);
    void ScriptNextActivate(OperationScript script);
    // Reading this key's value fails with the text.
    void FailValue(const std::string& key, std::string error);
    // Lets every held operation complete.
    void ReleaseHeld();
    // Blocks until no operation is in flight (held ones are released first).
    void WaitForIdle();
    // Back to a fresh service: nothing fetched or active, no scripts, values from the file.
    void Reset();
    std::size_t FetchCount() const;
    std::size_t ActivateCount() const;

private:
    explicit FirebaseRemoteConfig(std::string appName);
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace services
