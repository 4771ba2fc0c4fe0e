#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace services {

using ServiceJson = nlohmann::ordered_json;

// A call an analytics service refused, with the service's code and text.
class AnalyticsServiceError : public std::runtime_error {
public:
    AnalyticsServiceError(int code, const std::string& message)
        : std::runtime_error(message + " (code " + std::to_string(code) + ")"), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

// The stand-in of an outside analytics service's client library (Firebase Analytics, devtodev,
// AppsFlyer, Facebook app events; Bugsnag builds on it). Like the real ones it refuses calls before it
// was started, and a call it takes is safe from then on, so the game may forget it: online it is
// uploaded before Call returns, and what it uploads is written to "<name>.log" in the data folder given
// at the start, one JSON line per call, so a person can see what the game reports. While offline it
// keeps the calls (the oldest dropped beyond its buffer) in "<name>.cache" in that folder as well as in
// memory, and a thread of its own uploads them once online again; calls a killed process kept there are
// uploaded after the next start.
// The attribution library (AppsFlyer) also keeps the calls it gets before its start, as the real one
// does, in "<name>.cache" in the current world's data folder (in memory without one), and uploads them
// right after its start, also when that start comes in a later run.
class AnalyticsService {
public:
    static constexpr std::size_t OFFLINE_BUFFER = 1000;

    explicit AnalyticsService(std::string name, bool keepsCallsBeforeStart = false);
    virtual ~AnalyticsService();
    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;

    // The process-wide clients of the four services.
    static AnalyticsService& Firebase();
    static AnalyticsService& DevToDev();
    static AnalyticsService& AppsFlyer();
    static AnalyticsService& Facebook();

    const std::string& Name() const { return name_; }

    // Starting the service; calls before it are refused (code 1).
    void Start(const ServiceJson& settings, const std::filesystem::path& dataFolder);
    bool IsStarted() const;
    // One call of the service: its kind ("logEvent", "customEvent" ...) and its values. Throws
    // AnalyticsServiceError when the service is not started (unless it keeps such calls) or a test
    // scripted a refusal.
    void Call(const std::string& call, ServiceJson values);

    // The user the service tracks: the "userId" of its start, then that of the calls "setUserId"
    // ("userId") and "replaceUserId" ("toUserId"). The stand-in answers at once, on the calling thread.
    void GetUserId(const std::function<void(const std::string&)>& answer) const;
    // Subscription tracking's answer: whether the store's transaction history must be sent.
    bool IsRestoreTransactionHistoryRequired() const;
    // After "setTrackingAvailability" with "enabled" false the service takes calls and sends none.
    bool IsTrackingEnabled() const;

    // ---- the stand-in's controls (tests, tools) ----
    void SetRestoreTransactionHistoryRequired(bool required);
    // Offline: calls are kept and uploaded once online again.
    void SetOffline(bool offline);
    // The service's own thread is held (a busy device): kept calls wait for ReleaseUploads.
    void HoldUploads();
    void ReleaseUploads();
    // The game's process ended: what the library held only in memory is gone, its thread uploads
    // nothing more of it, and the next start begins from what the disk keeps.
    void AbandonInFlight();
    // The next `count` calls (of that kind only, when one is named) are refused with that code and text.
    void RefuseNext(int count, int code = 400, std::string message = "The request was rejected",
                    std::string onlyCall = "");
    // Blocks until everything taken is uploaded (returns at once while offline or held).
    void WaitForIdle();
    // Every uploaded call, in order: {"call": ..., values...}.
    std::vector<ServiceJson> Uploaded() const;
    std::size_t Pending() const;
    std::size_t DroppedWhileOffline() const;
    // Back to a fresh, stopped service.
    virtual void Reset();

protected:
    struct Item {
        ServiceJson line;
        std::filesystem::path folder;
    };
    void Take(Item item);
    // Throws as Call does for a call the service would refuse now.
    void CheckCall(const std::string& call = "");
    std::filesystem::path DataFolder() const;

private:
    void Run();
    // Uploads the lines (the log, the uploaded list); the mutex is held.
    void UploadLocked(const std::filesystem::path& folder, std::vector<ServiceJson> lines);
    // Appends a kept line to the cache of the folder; false when it could not be written.
    bool KeepOnDisk(const std::filesystem::path& folder, const ServiceJson& line);
    // A call before the start, kept for it.
    void KeepUntilStart(ServiceJson line);
    // What was kept before the start, in order; the file is gone afterwards.
    std::vector<ServiceJson> TakeKeptCalls(const std::filesystem::path& dataFolder);

    std::string name_;
    const bool keepsCallsBeforeStart_;
    // Calls kept before the start while no data folder was known.
    std::vector<ServiceJson> keptBeforeStart_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> buffer_;
    std::vector<ServiceJson> uploaded_;
    std::filesystem::path dataFolder_;
    bool started_ = false;
    bool tracking_ = true;
    bool restoreRequired_ = false;
    std::string userId_;
    bool offline_ = false;
    bool held_ = false;
    bool uploading_ = false;
    bool workerWaiting_ = false;
    bool stop_ = false;
    int refusals_ = 0;
    int refusalCode_ = 400;
    std::string refusalMessage_;
    std::string refusalCall_;
    std::size_t dropped_ = 0;
    // Folders made for the log already.
    std::vector<std::filesystem::path> madeFolders_;
    std::thread worker_;
};

}  // namespace services
