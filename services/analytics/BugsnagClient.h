#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/MainThreadQueue.h"
#include "services/analytics/AnalyticsService.h"

namespace services {

// One frame of a reported stack, with the reporter's twelve values.
struct BugsnagStackframe {
    std::string FrameAddress;
    std::optional<bool> IsLr;
    std::optional<bool> IsPc;
    std::string MachoFile;
    std::string MachoLoadAddress;
    std::string MachoUuid;
    std::string MachoVmAddress;
    std::string Method;
    std::string SymbolAddress;
    std::string File;
    std::optional<bool> InProject;
    std::optional<std::int32_t> LineNumber;
};

struct BugsnagError {
    std::string ErrorClass;
    std::string ErrorMessage;
    std::vector<BugsnagStackframe> Stacktrace;
};

// The device facts of a report; sizes in bytes, absent when unknown.
struct BugsnagDevice {
    std::optional<std::int64_t> FreeDisk;
    std::optional<std::int64_t> FreeMemory;
    std::optional<std::int64_t> TotalMemory;
    std::string OsName;
    std::string OsVersion;
    std::string Model;
    std::string Manufacturer;
};

// One error report about to be sent.
struct BugsnagEvent {
    std::vector<BugsnagError> Errors;
    BugsnagDevice Device;
};

struct BugsnagConfiguration {
    std::string ApiKey;
    // The reporter watches the main loop and reports an "ANR" when it has not turned for this long.
    bool AutoDetectAnrs = true;
    double AnrThresholdSeconds = 5;
    // Called for every report about to be sent (the game's own, and the ANRs it finds, which arrive on
    // the reporter's watchdog thread); false keeps the report back.
    std::function<bool(BugsnagEvent&)> OnSendError;
};

// The stand-in of the crash and error reporter's client: breadcrumbs, error reports, the user and
// metadata go to "bugsnag.log" like the other analytics services; once started it also runs a real
// watchdog thread that posts a beat to the main loop of the world current at Start and reports an
// "ANR" error when the beat has not been taken within the threshold (once per freeze).
class BugsnagClient : public AnalyticsService {
public:
    static BugsnagClient& Instance();
    BugsnagClient();
    ~BugsnagClient() override;

    // Main thread, inside a world. An empty API key is refused (code 2).
    void Start(BugsnagConfiguration configuration);
    void LeaveBreadcrumb(const std::string& name, const ServiceJson& metadata);
    void Notify(const std::string& errorClass, const std::string& message, const std::string& stackTrace);
    void SetUser(const std::string& id, const std::string& email, const std::string& name);
    void AddMetadata(const std::string& section, const std::string& key, const ServiceJson& value);

    // ---- the stand-in's controls ----
    std::size_t AnrsDetected() const { return anrs_.load(); }
    // Stops the watchdog and goes back to a fresh, stopped reporter.
    void Reset() override;
    // Stops watching the main loop and keeps everything else (a test that has seen its freeze, on a
    // machine too busy to promise the next beat within the threshold).
    void StopWatchdog();

private:
    void Watch(engine::MainThreadPoster poster, double threshold, BugsnagDevice device);
    void Deliver(BugsnagEvent& event);

    struct Beat {
        std::mutex mutex;
        std::condition_variable changed;
        std::uint64_t taken = 0;
        bool stop = false;
    };
    std::shared_ptr<Beat> beat_;
    std::thread watchdog_;
    std::mutex callbackMutex_;
    std::function<bool(BugsnagEvent&)> onSendError_;
    std::atomic<std::size_t> anrs_{0};
};

// A report in the reporter's JSON form (the log and the tests read it).
ServiceJson ToJson(const BugsnagEvent& event);

}  // namespace services
