/*
 * Turns named calls with JSON values into lines and appends them to a log file per service, with a
 * copy in memory. Call checks and completes a line, then Take uploads it at once or, when offline
 * or behind waiting lines, puts it in a buffer and a cache file. A worker thread empties that
 * buffer in order once uploads may go on. Calls made before Start are either refused or kept, and
 * Start sends the kept ones after its own line. One mutex guards the state, and one condition
 * variable wakes both the worker and WaitForIdle.
 */
#include "services/analytics/AnalyticsService.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <utility>

#include "engine/World.h"
#include "engine/runtime/DateTime.h"
#include "engine/storage/FileSystem.h"

namespace services {

AnalyticsService::AnalyticsService(std::string name, bool keepsCallsBeforeStart)
    : name_(std::move(name)), keepsCallsBeforeStart_(keepsCallsBeforeStart) {
    // Started in the body, when all members exist, since Run uses the mutex and the buffer at
    // once.
    worker_ = std::thread([this] { Run(); });
}

// The worker stops without sending what is still buffered; lines that have a data folder remain in
// its cache file for the next Start.
AnalyticsService::~AnalyticsService() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // falling asleep.
        stop_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

AnalyticsService& AnalyticsService::Firebase() {
    static AnalyticsService service("firebase");
    return service;
}
AnalyticsService& AnalyticsService::DevToDev() {
    static AnalyticsService service("devtodev");
    return service;
}
AnalyticsService& AnalyticsService::AppsFlyer() {
    // The true makes calls before Start be kept instead of refused with code 1.
    static AnalyticsService service("appsflyer", true);
    return service;
}
AnalyticsService& AnalyticsService::Facebook() {
    static AnalyticsService service("facebook");
    return service;
}

// The kept calls must be taken first: offline, Take writes the start line to the same cache file,
// which would then be read back and sent twice.
void AnalyticsService::Start(const ServiceJson& settings, const std::filesystem::path& dataFolder) {
    // What was kept for the start, or by an earlier run that ended offline, goes out after its line.
    std::vector<ServiceJson> kept = TakeKeptCalls(dataFolder);
    {
        std::lock_guard lock(mutex_);
        started_ = true;
        dataFolder_ = dataFolder;
        // A missing userId, or one that is not a string, leaves the earlier id in place.
        if (auto it = settings.find("userId"); it != settings.end() && it->is_string()) userId_ = *it;
    }
    ServiceJson line = {{"call", "start"}};
    for (const auto& [key, value] : settings.items()) line[key] = value;
    Take({std::move(line), dataFolder});
    for (ServiceJson& call : kept) Take({std::move(call), dataFolder});
}

namespace {

// Empty when there is no world yet; callers then do without the disk.
std::filesystem::path CurrentDataFolder() {
    engine::World* world = engine::World::CurrentOrNull();
    return world ? std::filesystem::path(world->App().persistentDataPath) : std::filesystem::path();
}

}  // namespace

// Prefers the disk, so the call survives the end of the process; memory is the fallback when there
// is no folder or the append fails.
void AnalyticsService::KeepUntilStart(ServiceJson line) {
    const std::filesystem::path folder = CurrentDataFolder();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const std::filesystem::path file = folder / (name_ + ".cache");
        // Compact output escapes line breaks inside strings, so one call is exactly one line. The
        // replace handler swaps invalid UTF-8 for a substitute character where dump would
        // otherwise throw.
        std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        // A line cut short by a killed process must not swallow this one.
        if (engine::FileSystem::FileExists(file))
            if (auto kept = engine::FileSystem::ReadAllText(file); kept && !kept->empty() && kept->back() != '\n')
                text.insert(0, "\n");
        // Something other than a file in the cache's place is refused (logged): the call stays in memory.
        if (engine::FileSystem::AppendText(file, text)) return;
    }
    std::lock_guard lock(mutex_);
    keptBeforeStart_.push_back(std::move(line));
}

// Collects the calls kept in memory, then those in the cache files, and empties both, so each is
// handed out once.
std::vector<ServiceJson> AnalyticsService::TakeKeptCalls(const std::filesystem::path& dataFolder) {
    std::vector<ServiceJson> calls;
    {
        std::lock_guard lock(mutex_);
        calls = std::move(keptBeforeStart_);
        // A moved-from vector has no guaranteed content, so it is emptied explicitly.
        keptBeforeStart_.clear();
    }
    // Calls made before Start went to the current world's folder, which may differ from the one
    // given to Start. If both are the same, the second round finds the file already removed.
    for (const std::filesystem::path& folder : {dataFolder, CurrentDataFolder()}) {
        if (folder.empty()) continue;
        const std::filesystem::path file = folder / (name_ + ".cache");
        if (!engine::FileSystem::Exists(file)) continue;
        const std::optional<std::string> kept = engine::FileSystem::ReadAllText(file);
        // An unreadable file is left in place for a later start.
        if (!kept) continue;
        std::istringstream in(*kept);
        std::string text;
        while (std::getline(in, text)) {
            // A line cut short by a killed process is dropped.
            ServiceJson line = ServiceJson::parse(text, nullptr, false);
            // Parsing without exceptions gives a discarded value for broken or blank text, which
            // is not an object. The blank lines that KeepOnDisk's leading line breaks can produce
            // drop out here too.
            if (line.is_object() && line.contains("call")) calls.push_back(std::move(line));
        }
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
    return calls;
}

bool AnalyticsService::IsStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::filesystem::path AnalyticsService::DataFolder() const {
    std::lock_guard lock(mutex_);
    return dataFolder_;
}

// Throws before Call has changed anything, so a refused call leaves no trace but the used-up
// refusal.
void AnalyticsService::CheckCall(const std::string& call) {
    std::lock_guard lock(mutex_);
    if (!started_ && !keepsCallsBeforeStart_) throw AnalyticsServiceError(1, name_ + " is not started");
    // An empty refusalCall_ matches any call. With a name set, other calls pass and do not lower
    // the count.
    if (refusals_ > 0 && (refusalCall_.empty() || refusalCall_ == call)) {
        --refusals_;
        throw AnalyticsServiceError(refusalCode_, refusalMessage_);
    }
}

// With tracking off, calls are dropped silently, without a line or a change of user id. The check
// comes first, so even such a call can throw.
void AnalyticsService::Call(const std::string& call, ServiceJson values) {
    CheckCall(call);
    {
        std::lock_guard lock(mutex_);
        // Let through in both directions, so switching tracking off is itself recorded and it can
        // be switched on again. Without "enabled" it counts as on.
        if (call == "setTrackingAvailability") {
            tracking_ = values.value("enabled", true);
        } else if (!tracking_) {
            return;
        }
        if (call == "setUserId") userId_ = values.value("userId", "");
        if (call == "replaceUserId") userId_ = values.value("toUserId", "");
    }
    ServiceJson line = {{"call", call}};
    for (auto& [key, value] : values.items()) line[key] = std::move(value);
    // IsStarted locks the mutex itself, so the block above has to end first.
    if (!IsStarted()) {
        KeepUntilStart(std::move(line));
        return;
    }
    Take({std::move(line), DataFolder()});
}

void AnalyticsService::Take(Item item) {
    // Stamped when the line is taken, not when it is uploaded. A line read back from the offline
    // cache already has its time and keeps it.
    if (!item.line.contains("time")) item.line["time"] = engine::DateTime::UtcNow().ToString("o");
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        // The buffer must be empty as well: just after coming back online older lines may still
        // wait for the worker, and this one must not overtake them.
        if (!offline_ && buffer_.empty()) {
            // Uploaded before the caller hears that it was taken: the game may forget it at once.
            std::vector<ServiceJson> lines;
            lines.push_back(std::move(item.line));
            UploadLocked(item.folder, std::move(lines));
            return;
        }
        // Kept until the service is online again, on the disk as well, so a process that ends meanwhile
        // loses nothing it was told was taken.
        KeepOnDisk(item.folder, item.line);
        buffer_.push_back(std::move(item));
        // A full buffer gives up its oldest line for the new one. The cache file is not trimmed
        // along with it.
        while (buffer_.size() > OFFLINE_BUFFER) {
            buffer_.pop_front();
            ++dropped_;
        }
        // Read under the lock. A worker that is not waiting tests the buffer again before it
        // sleeps, so it needs no wake-up.
        wake = workerWaiting_;
    }
    // The caller is the game's main thread: wake the uploader only when it sleeps.
    if (wake) changed_.notify_all();
}

// The caller must hold mutex_, which keeps the order of the log and of uploaded_ the same. Without
// a folder the lines go to uploaded_ alone.
void AnalyticsService::UploadLocked(const std::filesystem::path& folder, std::vector<ServiceJson> lines) {
    if (!folder.empty()) {
        std::string text;
        for (const ServiceJson& line : lines)
            text += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        engine::FileSystem::AppendText(folder / (name_ + ".log"), text);
    }
    for (ServiceJson& line : lines) uploaded_.push_back(std::move(line));
}

// False means the line exists in memory only, because there is no folder or the append failed.
bool AnalyticsService::KeepOnDisk(const std::filesystem::path& folder, const ServiceJson& line) {
    if (folder.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Each line starts on a line of its own, so one cut short by a killed process swallows nothing.
    return engine::FileSystem::AppendText(
        folder / (name_ + ".cache"), "\n" + line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void AnalyticsService::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        workerWaiting_ = true;
        // Waiting releases the mutex; it is held again from here until the next wait. Take
        // therefore cannot see the emptied buffer and overtake the lines being sent, or add to a
        // cache file about to be removed.
        changed_.wait(lock, [&] { return stop_ || (!offline_ && !held_ && !buffer_.empty()); });
        workerWaiting_ = false;
        if (stop_) return;
        // Everything kept goes out in order, each folder's run of lines in one write, and then leaves
        // the disk. Calls taken meanwhile wait behind it, so the order holds.
        uploading_ = true;
        std::deque<Item> kept;
        kept.swap(buffer_);
        std::vector<std::filesystem::path> folders;
        std::vector<ServiceJson> lines;
        std::filesystem::path current;
        for (Item& item : kept) {
            // A change of folder ends a run: items for folders A, A, B, A make three writes, of
            // two, one and one lines. The exchange leaves lines empty for the next run.
            if (!lines.empty() && item.folder != current) UploadLocked(current, std::exchange(lines, {}));
            current = item.folder;
            lines.push_back(std::move(item.line));
            if (!item.folder.empty() && std::find(folders.begin(), folders.end(), item.folder) == folders.end())
                folders.push_back(item.folder);
        }
        if (!lines.empty()) UploadLocked(current, std::move(lines));
        // The caches go after all writes, so a process killed in between sends lines twice rather
        // than losing them.
        for (const std::filesystem::path& folder : folders) {
            std::error_code ec;
            std::filesystem::remove(folder / (name_ + ".cache"), ec);
        }
        uploading_ = false;
        // Wakes WaitForIdle, which sleeps on the same condition variable.
        changed_.notify_all();
    }
}

void AnalyticsService::GetUserId(const std::function<void(const std::string&)>& answer) const {
    std::string userId;
    {
        std::lock_guard lock(mutex_);
        userId = userId_;
    }
    // Called without the lock, so the answer may call back into the service.
    answer(userId);
}

bool AnalyticsService::IsRestoreTransactionHistoryRequired() const {
    std::lock_guard lock(mutex_);
    return restoreRequired_;
}

bool AnalyticsService::IsTrackingEnabled() const {
    std::lock_guard lock(mutex_);
    return tracking_;
}

void AnalyticsService::SetRestoreTransactionHistoryRequired(bool required) {
    std::lock_guard lock(mutex_);
    restoreRequired_ = required;
}

void AnalyticsService::SetOffline(bool offline) {
    {
        std::lock_guard lock(mutex_);
        offline_ = offline;
    }
    // Needed in both directions: online lets the worker send, offline ends a WaitForIdle.
    changed_.notify_all();
}

// Keeps the worker from sending buffered lines, even online, until ReleaseUploads.
void AnalyticsService::HoldUploads() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void AnalyticsService::ReleaseUploads() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    changed_.notify_all();
}

// Acts as if the process had been killed: log and cache files stay, and a later Start with the
// same folder picks the cached lines up again. The offline setting and uploaded_ are kept.
void AnalyticsService::AbandonInFlight() {
    {
        std::lock_guard lock(mutex_);
        // The disk's cache stays for the next start; the library's memory goes with the process.
        buffer_.clear();
        keptBeforeStart_.clear();
        held_ = false;
        started_ = false;
        tracking_ = true;
        userId_.clear();
        dataFolder_.clear();
    }
    changed_.notify_all();
}

// Replaces refusals still open from an earlier call; a count of 0 cancels them.
void AnalyticsService::RefuseNext(int count, int code, std::string message, std::string onlyCall) {
    std::lock_guard lock(mutex_);
    refusalCall_ = std::move(onlyCall);
    refusals_ = count;
    refusalCode_ = code;
    refusalMessage_ = std::move(message);
}

void AnalyticsService::WaitForIdle() {
    std::unique_lock lock(mutex_);
    // Offline or held, the buffer would not drain, so the wait ends at once even with lines
    // pending.
    changed_.wait(lock, [&] { return offline_ || held_ || (buffer_.empty() && !uploading_); });
}

std::vector<ServiceJson> AnalyticsService::Uploaded() const {
    std::lock_guard lock(mutex_);
    return uploaded_;
}

// Counts the buffer alone, not the calls kept for Start.
std::size_t AnalyticsService::Pending() const {
    std::lock_guard lock(mutex_);
    return buffer_.size();
}

std::size_t AnalyticsService::DroppedWhileOffline() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

// Going online and releasing must come first, or WaitForIdle would return with lines still
// buffered. All three lock the mutex themselves, so it is taken here only afterwards. Log files
// stay on disk.
void AnalyticsService::Reset() {
    SetOffline(false);
    ReleaseUploads();
    WaitForIdle();
    std::lock_guard lock(mutex_);
    uploaded_.clear();
    keptBeforeStart_.clear();
    started_ = false;
    tracking_ = true;
    restoreRequired_ = false;
    userId_.clear();
    refusals_ = 0;
    refusalCall_.clear();
    dropped_ = 0;
    dataFolder_.clear();
}

}  // namespace services
