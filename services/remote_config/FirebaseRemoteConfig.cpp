/*
 * Serves configuration values in two steps: a fetch puts the server's values aside, and an
 * activation makes that set the one Keys and GetValue read. Both calls take their script, number
 * and ticket under the lock on the caller's thread, then finish on a detached worker that logs,
 * completes the task and calls Done. The object and its workers share one block of state, so a
 * worker can outlive the object. The lock is released before a task is completed, since
 * continuations may call back in.
 */
#include "services/remote_config/FirebaseRemoteConfig.h"

#include "services/ScriptedCalls.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/runtime/DateTime.h"
#include "engine/runtime/TextLimits.h"
#include "engine/storage/FileSystem.h"

namespace services {

using Values = std::map<std::string, std::string>;

// Kept alive by whichever lasts longest, the object or a worker. The mutex comes from
// ScriptedCalls; appName is read without it because it is set once in the constructor, before a
// worker can exist.
struct FirebaseRemoteConfig::Shared : ScriptedCalls {
    std::string appName;

    // Without a value the file is read; an empty map is a value and means a server that holds no
    // keys.
    std::optional<Values> serverValues;
    std::deque<OperationScript> fetchScripts;
    std::deque<OperationScript> activateScripts;
    std::map<std::string, std::string> failingValues;

    Values fetched;
    // True from a successful fetch until the next successful activation, even when the fetched
    // values equal the active ones.
    bool fetchedPending = false;
    std::optional<std::chrono::steady_clock::time_point> lastFetch;
    Values active;

    std::size_t fetches = 0;
    std::size_t activations = 0;

    void Log(const std::filesystem::path& folder, const std::string& line) {
        ScriptedCalls::Log(folder, LOG_FILE, "[" + appName + "] " + line);
    }
    void Wait(const OperationScript& script, std::uint64_t ticket) {
        ScriptedCalls::Wait(script.delaySeconds, script.hold, ticket);
    }
};

namespace {

// Lists the keys without their values: keys a and b give "a, b".
std::string Join(const Values& values) {
    std::string out;
    for (const auto& [key, value] : values) out += (out.empty() ? "" : ", ") + key;
    return out;
}

// The server file: one JSON object, texts as they are, anything else as its JSON text.
Values ReadServerFile(const std::filesystem::path& path) {
    // No file is no server values; one that cannot be read is logged and counts the same.
    if (!engine::FileSystem::Exists(path)) return {};
    auto read = engine::FileSystem::ReadAllText(path);
    if (!read) return {};
    const std::string text = std::move(*read);
    nlohmann::json json;
    // Checked on the raw text before parsing, so a file nested too deeply ends as an ordinary
    // failed fetch.
    if (engine::JsonNestsTooDeep(text))
        throw std::runtime_error(std::string(FirebaseRemoteConfig::SERVER_FILE) + ": nests deeper than " +
                                 std::to_string(engine::MaxJsonNesting) + " levels");
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // The file's name goes in front of the parser's text; the fetch worker catches this and
        // faults the task with it.
        throw std::runtime_error(std::string(FirebaseRemoteConfig::SERVER_FILE) + ": " + e.what());
    }
    if (!json.is_object())
        throw std::runtime_error(std::string(FirebaseRemoteConfig::SERVER_FILE) + ": not a JSON object");
    // The members "a": 5, "b": "x" and "c": [1,2] become the texts 5, x and [1,2]; an empty object
    // gives no values.
    Values values;
    for (auto it = json.begin(); it != json.end(); ++it)
        values[it.key()] = it->is_string() ? it->get<std::string>() : it->dump();
    return values;
}

}  // namespace

std::shared_ptr<FirebaseRemoteConfig> FirebaseRemoteConfig::GetInstance(
    const std::shared_ptr<FirebaseApp>& app) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<FirebaseRemoteConfig>> instances;
    std::string name = app ? app->Name() : FirebaseApp::DefaultInstance()->Name();
    // The lock covers both lookup and creation, so two threads asking for the same name get one
    // instance. The static map keeps it until the process ends.
    std::lock_guard lock(mutex);
    auto& instance = instances[name];
    if (!instance) instance.reset(new FirebaseRemoteConfig(name));
    return instance;
}

std::shared_ptr<FirebaseRemoteConfig> FirebaseRemoteConfig::DefaultInstance() {
    return GetInstance(FirebaseApp::DefaultInstance());
}

FirebaseRemoteConfig::FirebaseRemoteConfig(std::string appName) : shared_(std::make_shared<Shared>()) {
    shared_->appName = std::move(appName);
}

FirebaseRemoteConfig::~FirebaseRemoteConfig() {
    // Workers keep the shared state alive; let held ones finish instead of waiting forever.
    shared_->ReleaseHeld();
}

TaskPtr<> FirebaseRemoteConfig::FetchAsync(engine::TimeSpan cacheExpiration) {
    auto task = Task<>::Create();
    auto shared = shared_;
    auto folder = engine::FileSystem::PersistentDataPath();
    OperationScript script;
    std::uint64_t id;
    std::uint64_t ticket;
    {
        // The script is taken at the call, not when the worker runs, so scripts follow the order
        // of calls even if workers finish in another. The counter rises for failed and cached
        // fetches as well.
        std::lock_guard lock(shared->mutex);
        ticket = shared->BeginLocked();
        if (!shared->fetchScripts.empty()) {
            script = shared->fetchScripts.front();
            shared->fetchScripts.pop_front();
        }
        id = shared->nextId++;
        ++shared->fetches;
    }
    shared->Log(folder, "fetch #" + std::to_string(id) + " requested (cache expiration " +
                            std::to_string(cacheExpiration.TotalSeconds()) + " s)");
    std::thread([shared, task, folder, script, id, ticket, cacheExpiration] {
        shared->Wait(script, ticket);
        std::string label = "fetch #" + std::to_string(id);
        if (script.fail) {
            shared->Log(folder, label + " failed: " + script.error);
            task->SetFaulted(script.error);
            shared->Done();
            return;
        }
        bool cached = false;
        {
            std::lock_guard lock(shared->mutex);
            auto now = std::chrono::steady_clock::now();
            // An expiration of zero or less asks the server again. With 3600 seconds, a fetch 600
            // seconds after the last success is served from the cache and leaves fetchedPending as
            // it was. Failures do not set lastFetch, and the steady clock ignores changes of the
            // system time.
            cached = cacheExpiration.Ticks() > 0 && shared->lastFetch &&
                     now - *shared->lastFetch < std::chrono::duration<double>(cacheExpiration.TotalSeconds());
        }
        if (cached) {
            shared->Log(folder, label + " served from the cache");
            task->SetResult();
            shared->Done();
            return;
        }
        Values values;
        try {
            // The seeded values are copied under the lock, but the file is read outside it so that
            // slow storage does not block other calls.
            std::optional<Values> seeded;
            {
                std::lock_guard lock(shared->mutex);
                seeded = shared->serverValues;
            }
            values = seeded ? *seeded : ReadServerFile(folder / SERVER_FILE);
        } catch (const std::exception& e) {
            shared->Log(folder, label + " failed: " + e.what());
            task->SetFaulted(e.what());
            shared->Done();
            return;
        }
        {
            std::lock_guard lock(shared->mutex);
            // The new set replaces the old one whole; of two overlapping fetches, the one that
            // gets here last wins.
            shared->fetched = values;
            shared->fetchedPending = true;
            shared->lastFetch = std::chrono::steady_clock::now();
        }
        shared->Log(folder, label + " completed: " + std::to_string(values.size()) + " values (" +
                                Join(values) + ")");
        // Continuations run inside SetResult, so they have returned before Done reports the
        // operation finished.
        task->SetResult();
        shared->Done();
    }).detach();
    return task;
}

TaskPtr<bool> FirebaseRemoteConfig::ActivateAsync() {
    auto task = Task<bool>::Create();
    auto shared = shared_;
    auto folder = engine::FileSystem::PersistentDataPath();
    OperationScript script;
    std::uint64_t id;
    std::uint64_t ticket;
    {
        std::lock_guard lock(shared->mutex);
        ticket = shared->BeginLocked();
        if (!shared->activateScripts.empty()) {
            script = shared->activateScripts.front();
            shared->activateScripts.pop_front();
        }
        id = shared->nextId++;
        ++shared->activations;
    }
    shared->Log(folder, "activate #" + std::to_string(id) + " requested");
    std::thread([shared, task, folder, script, id, ticket] {
        shared->Wait(script, ticket);
        std::string label = "activate #" + std::to_string(id);
        if (script.fail) {
            shared->Log(folder, label + " failed: " + script.error);
            task->SetFaulted(script.error);
            shared->Done();
            return;
        }
        bool activated = false;
        std::size_t count = 0;
        {
            std::lock_guard lock(shared->mutex);
            // The active set is replaced, not merged: a key missing from the last fetch
            // disappears. After one fetch of 3 values, a first activation answers true and a
            // second false, both with 3 active values.
            activated = shared->fetchedPending;
            if (activated) shared->active = shared->fetched;
            shared->fetchedPending = false;
            count = shared->active.size();
        }
        shared->Log(folder, label + " completed: " + (activated ? "activated" : "nothing new") + ", " +
                                std::to_string(count) + " active values");
        task->SetResult(activated);
        shared->Done();
    }).detach();
    return task;
}

std::vector<std::string> FirebaseRemoteConfig::Keys() const {
    std::lock_guard lock(shared_->mutex);
    std::vector<std::string> keys;
    keys.reserve(shared_->active.size());
    for (const auto& [key, value] : shared_->active) keys.push_back(key);
    return keys;
}

ConfigValue FirebaseRemoteConfig::GetValue(const std::string& key) const {
    std::lock_guard lock(shared_->mutex);
    // Checked before the active values, so a key can be made to fail even when it is absent.
    if (auto failing = shared_->failingValues.find(key); failing != shared_->failingValues.end())
        throw std::runtime_error(failing->second);
    auto it = shared_->active.find(key);
    if (it == shared_->active.end()) return ConfigValue();
    return ConfigValue(it->second, ValueSource::RemoteValue);
}

void FirebaseRemoteConfig::SetServerValues(std::optional<std::map<std::string, std::string>> values) {
    std::lock_guard lock(shared_->mutex);
    shared_->serverValues = std::move(values);
}

void FirebaseRemoteConfig::ScriptNextFetch(OperationScript script) {
    std::lock_guard lock(shared_->mutex);
    shared_->fetchScripts.push_back(std::move(script));
}

void FirebaseRemoteConfig::ScriptNextActivate(OperationScript script) {
    std::lock_guard lock(shared_->mutex);
    shared_->activateScripts.push_back(std::move(script));
}

void FirebaseRemoteConfig::FailValue(const std::string& key, std::string error) {
    std::lock_guard lock(shared_->mutex);
    shared_->failingValues[key] = std::move(error);
}

void FirebaseRemoteConfig::ReleaseHeld() {
    shared_->ReleaseHeld();
}

void FirebaseRemoteConfig::WaitForIdle() {
    shared_->WaitForIdle();
}

void FirebaseRemoteConfig::Reset() {
    // Must come before the lock: workers need the mutex to finish, and one finishing later would
    // write old values into the cleared state. The operation numbers in the log run on.
    WaitForIdle();
    std::lock_guard lock(shared_->mutex);
    shared_->serverValues.reset();
    shared_->fetchScripts.clear();
    shared_->activateScripts.clear();
    shared_->failingValues.clear();
    shared_->fetched.clear();
    shared_->fetchedPending = false;
    shared_->lastFetch.reset();
    shared_->active.clear();
    shared_->fetches = 0;
    shared_->activations = 0;
}

std::size_t FirebaseRemoteConfig::FetchCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->fetches;
}

std::size_t FirebaseRemoteConfig::ActivateCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->activations;
}

}  // namespace services
