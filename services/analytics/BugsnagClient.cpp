/*
 * Turns error reports into JSON lines for the base class to upload, and runs a watchdog thread
 * that notices when the main loop has stopped turning. Reports from Notify and from the watchdog
 * meet in Deliver, where the game's callback may change them or hold them back, while breadcrumbs,
 * user and metadata go through Call. The watchdog and the main loop share only a Beat, held by
 * shared_ptr because a posted beat can run after the watchdog has ended. Start and Reset join the
 * old watchdog before they replace what it uses.
 */
#include "services/analytics/BugsnagClient.h"

#include <chrono>

#include "engine/Application.h"
#include "engine/World.h"
#include "engine/storage/FileSystem.h"

namespace services {

namespace {

// An absent value becomes JSON null, so its key still appears in the line.
template <class T>
ServiceJson Optional(const std::optional<T>& value) {
    return value ? ServiceJson(*value) : ServiceJson();
}

}  // namespace

ServiceJson ToJson(const BugsnagEvent& event) {
    // Made as an explicit array so that an event without errors gives [] and not null; the frames
    // below do the same.
    ServiceJson errors = ServiceJson::array();
    for (const auto& error : event.Errors) {
        ServiceJson frames = ServiceJson::array();
        for (const auto& f : error.Stacktrace)
            frames.push_back({{"frameAddress", f.FrameAddress}, {"isLr", Optional(f.IsLr)}, {"isPc", Optional(f.IsPc)},
                              {"method", f.Method}, {"file", f.File}, {"inProject", Optional(f.InProject)},
                              {"lineNumber", Optional(f.LineNumber)}});
        errors.push_back({{"errorClass", error.ErrorClass}, {"message", error.ErrorMessage}, {"stacktrace", frames}});
    }
    const auto& d = event.Device;
    return {{"errors", errors},
            {"device",
             {{"freeDisk", Optional(d.FreeDisk)}, {"freeMemory", Optional(d.FreeMemory)},
              {"totalMemory", Optional(d.TotalMemory)}, {"osName", d.OsName}, {"osVersion", d.OsVersion},
              {"model", d.Model}, {"manufacturer", d.Manufacturer}}}};
}

BugsnagClient& BugsnagClient::Instance() {
    static BugsnagClient client;
    return client;
}

BugsnagClient::BugsnagClient() : AnalyticsService("bugsnag") {}

// The thread works on this object, and destroying a joinable std::thread would end the process.
BugsnagClient::~BugsnagClient() { StopWatchdog(); }

void BugsnagClient::Start(BugsnagConfiguration configuration) {
    // Checked before anything changes, so a refused start leaves an earlier watchdog and callback
    // in place.
    if (configuration.ApiKey.empty()) throw AnalyticsServiceError(2, "No Bugsnag API key set");
    StopWatchdog();
    {
        std::lock_guard lock(callbackMutex_);
        onSendError_ = configuration.OnSendError;
    }
    std::filesystem::path folder = engine::Application::persistentDataPath();
    ServiceJson settings = {{"autoDetectAnrs", configuration.AutoDetectAnrs},
                            {"anrThresholdSeconds", configuration.AnrThresholdSeconds}};
    AnalyticsService::Start(settings, folder);
    // Without a world there is no main loop to watch: the service is started, but no watchdog
    // runs.
    if (!configuration.AutoDetectAnrs || !engine::World::CurrentOrNull()) return;

    // What the reporter knows of the device, read on the main thread once.
    const engine::DeviceInfo& info = engine::SystemInfo::State();
    BugsnagDevice device;
    // Widened before multiplying: 2048 MB becomes 2147483648 bytes, one more than a 32-bit int can
    // hold.
    device.TotalMemory = static_cast<std::int64_t>(info.systemMemorySize) * 1024 * 1024;
    if (!folder.empty())
        if (auto free = engine::FileSystem::FreeSpaceMB(folder)) device.FreeDisk = *free * 1024 * 1024;
    device.OsName = info.operatingSystem;
    device.OsVersion = std::to_string(info.apiLevel);
    device.Model = info.deviceModel;
    device.Manufacturer = info.processorType;

    // A new Beat for each start: a late beat from an earlier watchdog raises only the old one's
    // count.
    beat_ = std::make_shared<Beat>();
    engine::MainThreadPoster poster = engine::World::Current().Poster();
    double threshold = configuration.AnrThresholdSeconds > 0 ? configuration.AnrThresholdSeconds : 5;
    watchdog_ = std::thread([this, poster, threshold, device] { Watch(poster, threshold, device); });
}

// Posts numbered beats and waits for each to be taken. With a threshold of 5 it waits up to 5
// seconds for a beat and rests 1.25 seconds after a taken one, so a freeze is reported roughly 5
// to 6.25 seconds after it begins.
void BugsnagClient::Watch(engine::MainThreadPoster poster, double threshold, BugsnagDevice device) {
    auto beat = beat_;
    const auto limit = std::chrono::duration<double>(threshold);
    const auto pause = std::chrono::duration<double>(threshold / 4);
    std::uint64_t sent = 0;
    std::unique_lock lock(beat->mutex);
    while (!beat->stop) {
        std::uint64_t tick = ++sent;
        // Released while posting, because the beat itself needs this mutex on the main thread.
        lock.unlock();
        bool posted = engine::PostToMain(poster, [beat, tick] {
            {
                std::lock_guard taken(beat->mutex);
                beat->taken = std::max(beat->taken, tick);
            }
            beat->changed.notify_all();
        });
        lock.lock();
        if (!posted) return;  // the world is gone
        // False only when the time ran out with the beat still waiting; a stop also ends the wait,
        // without a report.
        if (!beat->changed.wait_for(lock, limit, [&] { return beat->stop || beat->taken >= tick; })) {
            // The main loop has not turned for the whole threshold.
            std::uint64_t lastTurn = beat->taken;
            // The game's callback runs inside Deliver, and a main loop that recovers meanwhile
            // must be able to record its beat.
            lock.unlock();
            BugsnagEvent event;
            BugsnagError error;
            error.ErrorClass = "ANR";
            error.ErrorMessage = "Application did not respond for at least " +
                                 std::to_string(static_cast<long long>(threshold * 1000)) + " ms";
            BugsnagStackframe frame;
            frame.Method = "engine::World::RunFrame";
            frame.File = "main loop";
            frame.FrameAddress = "beat " + std::to_string(lastTurn);
            frame.InProject = true;
            frame.LineNumber = static_cast<std::int32_t>(lastTurn);
            error.Stacktrace.push_back(frame);
            event.Errors.push_back(std::move(error));
            event.Device = device;
            // Counted once the game's callback has it, so a reader of the count also sees the report.
            Deliver(event);
            ++anrs_;
            lock.lock();
            // One report per freeze: wait for the loop to turn again.
            beat->changed.wait(lock, [&] { return beat->stop || beat->taken >= tick; });
        }
        beat->changed.wait_for(lock, pause, [&] { return beat->stop; });
    }
}

// Runs on the caller's thread for Notify and on the watchdog for an ANR. It does not check whether
// the service is started, so callers must have done so. The callback is copied and called outside
// the lock, so a slow one does not block the mutex.
void BugsnagClient::Deliver(BugsnagEvent& event) {
    std::function<bool(BugsnagEvent&)> callback;
    {
        std::lock_guard lock(callbackMutex_);
        callback = onSendError_;
    }
    if (callback && !callback(event)) return;
    ServiceJson line = ToJson(event);
    line["call"] = "notify";
    Take({std::move(line), DataFolder()});
}

void BugsnagClient::LeaveBreadcrumb(const std::string& name, const ServiceJson& metadata) {
    Call("leaveBreadcrumb", {{"name", name}, {"type", "manual"}, {"metadata", metadata}});
}

void BugsnagClient::Notify(const std::string& errorClass, const std::string& message, const std::string& stackTrace) {
    // Comes first so that a refused call throws before the game's callback sees the report.
    CheckCall("notify");
    BugsnagEvent event;
    BugsnagError error{errorClass, message, {}};
    if (!stackTrace.empty()) {
        BugsnagStackframe frame;
        // The whole trace text goes into one frame's method; it is not split into lines.
        frame.Method = stackTrace;
        frame.InProject = true;
        error.Stacktrace.push_back(frame);
    }
    event.Errors.push_back(std::move(error));
    Deliver(event);
}

void BugsnagClient::SetUser(const std::string& id, const std::string& email, const std::string& name) {
    Call("setUser", {{"id", id}, {"email", email}, {"name", name}});
}

void BugsnagClient::AddMetadata(const std::string& section, const std::string& key, const ServiceJson& value) {
    Call("addMetadata", {{"section", section}, {"key", key}, {"value", value}});
}

// Sets the flag under the mutex so the watchdog cannot miss it between testing and sleeping. The
// join also waits for a callback that is still handling an ANR. A second call finds neither beat
// nor thread and does nothing.
void BugsnagClient::StopWatchdog() {
    if (beat_) {
        {
            std::lock_guard lock(beat_->mutex);
            beat_->stop = true;
        }
        beat_->changed.notify_all();
    }
    if (watchdog_.joinable()) watchdog_.join();
    beat_.reset();
}

void BugsnagClient::Reset() {
    // Must come first: a running watchdog could still deliver a report or raise the count after
    // they are cleared.
    StopWatchdog();
    {
        std::lock_guard lock(callbackMutex_);
        onSendError_ = nullptr;
    }
    anrs_ = 0;
    AnalyticsService::Reset();
}

}  // namespace services
