#include "services/analytics/AnalyticsService.h"

#include "engine/runtime/DateTime.h"
#include "engine/storage/FileSystem.h"

namespace services {

AnalyticsService::AnalyticsService(std::string name) : name_(std::move(name)) {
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
    static AnalyticsService service("appsflyer");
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
    if (!started_) throw AnalyticsServiceError(1, name_ + " is not started");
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
