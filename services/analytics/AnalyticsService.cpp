#include "services/analytics/AnalyticsService.h"

#include <optional>
#include <sstream>

#include "engine/World.h"
#include "engine/runtime/DateTime.h"
#include "engine/storage/FileSystem.h"

namespace services {

AnalyticsService::AnalyticsService(std::string name, bool keepsCallsBeforeStart)
    : name_(std::move(name)), keepsCallsBeforeStart_(keepsCallsBeforeStart) {
    worker_ = std::thread([this] { Run(); });
}

AnalyticsService::~AnalyticsService() {
    {
        std::lock_guard lock(mutex_);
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
    static AnalyticsService service("appsflyer", true);
    return service;
}
AnalyticsService& AnalyticsService::Facebook() {
    static AnalyticsService service("facebook");
    return service;
}

void AnalyticsService::Start(const ServiceJson& settings, const std::filesystem::path& dataFolder) {
    {
        std::lock_guard lock(mutex_);
        started_ = true;
        dataFolder_ = dataFolder;
        if (auto it = settings.find("userId"); it != settings.end() && it->is_string()) userId_ = *it;
    }
    ServiceJson line = {{"call", "start"}};
    for (const auto& [key, value] : settings.items()) line[key] = value;
    Take({std::move(line), dataFolder});
    if (keepsCallsBeforeStart_)
        for (ServiceJson& kept : TakeKeptCalls(dataFolder)) Take({std::move(kept), dataFolder});
}

namespace {

std::filesystem::path CurrentDataFolder() {
    engine::World* world = engine::World::CurrentOrNull();
    return world ? std::filesystem::path(world->App().persistentDataPath) : std::filesystem::path();
}

}  // namespace

void AnalyticsService::KeepUntilStart(ServiceJson line) {
    const std::filesystem::path folder = CurrentDataFolder();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const std::filesystem::path file = folder / (name_ + ".cache");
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

std::vector<ServiceJson> AnalyticsService::TakeKeptCalls(const std::filesystem::path& dataFolder) {
    std::vector<ServiceJson> calls;
    {
        std::lock_guard lock(mutex_);
        calls = std::move(keptBeforeStart_);
        keptBeforeStart_.clear();
    }
    for (const std::filesystem::path& folder : {dataFolder, CurrentDataFolder()}) {
        if (folder.empty()) continue;
        const std::filesystem::path file = folder / (name_ + ".cache");
        if (!engine::FileSystem::Exists(file)) continue;
        const std::optional<std::string> kept = engine::FileSystem::ReadAllText(file);
        if (!kept) continue;
        std::istringstream in(*kept);
        std::string text;
        while (std::getline(in, text)) {
            // A line cut short by a killed process is dropped.
            ServiceJson line = ServiceJson::parse(text, nullptr, false);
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

void AnalyticsService::CheckCall(const std::string& call) {
    std::lock_guard lock(mutex_);
    if (!started_ && !keepsCallsBeforeStart_) throw AnalyticsServiceError(1, name_ + " is not started");
    if (refusals_ > 0 && (refusalCall_.empty() || refusalCall_ == call)) {
        --refusals_;
        throw AnalyticsServiceError(refusalCode_, refusalMessage_);
    }
}

void AnalyticsService::Call(const std::string& call, ServiceJson values) {
    CheckCall(call);
    {
        std::lock_guard lock(mutex_);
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
    if (!IsStarted()) {
        KeepUntilStart(std::move(line));
        return;
    }
    Take({std::move(line), DataFolder()});
}

void AnalyticsService::Take(Item item) {
    item.takenTicks = engine::DateTime::UtcNow().Ticks();
    bool wake;
    {
        std::lock_guard lock(mutex_);
        buffer_.push_back(std::move(item));
        while (buffer_.size() > OFFLINE_BUFFER) {
            buffer_.pop_front();
            ++dropped_;
        }
        wake = workerWaiting_;
    }
    // The caller is the game's main thread: wake the uploader only when it sleeps.
    if (wake) changed_.notify_all();
}

void AnalyticsService::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        workerWaiting_ = true;
        changed_.wait(lock, [&] { return stop_ || (!offline_ && !buffer_.empty()); });
        workerWaiting_ = false;
        if (stop_) return;
        Item item = std::move(buffer_.front());
        buffer_.pop_front();
        uploading_ = true;
        lock.unlock();
        item.line["time"] = engine::DateTime(item.takenTicks, engine::DateTimeKind::Utc).ToString("o");
        if (!item.folder.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(item.folder, ec);
            engine::FileSystem::AppendText(item.folder / (name_ + ".log"),
                                           item.line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
        }
        lock.lock();
        uploaded_.push_back(std::move(item.line));
        uploading_ = false;
        changed_.notify_all();
    }
}

void AnalyticsService::GetUserId(const std::function<void(const std::string&)>& answer) const {
    std::string userId;
    {
        std::lock_guard lock(mutex_);
        userId = userId_;
    }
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
    changed_.notify_all();
}

void AnalyticsService::RefuseNext(int count, int code, std::string message, std::string onlyCall) {
    std::lock_guard lock(mutex_);
    refusalCall_ = std::move(onlyCall);
    refusals_ = count;
    refusalCode_ = code;
    refusalMessage_ = std::move(message);
}

void AnalyticsService::WaitForIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return offline_ || (buffer_.empty() && !uploading_); });
}

std::vector<ServiceJson> AnalyticsService::Uploaded() const {
    std::lock_guard lock(mutex_);
    return uploaded_;
}

std::size_t AnalyticsService::Pending() const {
    std::lock_guard lock(mutex_);
    return buffer_.size();
}

std::size_t AnalyticsService::DroppedWhileOffline() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void AnalyticsService::Reset() {
    SetOffline(false);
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
