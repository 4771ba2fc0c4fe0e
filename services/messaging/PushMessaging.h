#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace services {

// A push message as the messaging service hands it over: its additional data, text keys to text
// values.
struct PushMessage {
    std::string id;
    std::map<std::string, std::string> data;
};

// What the messaging service calls back; any call may come on the service's own thread.
class IPushListener {
public:
    virtual ~IPushListener() = default;
    virtual void OnPushServiceRegistrationSuccessful(const std::string& deviceId) = 0;
    virtual void OnPushServiceRegistrationFailed(const std::string& error) = 0;
    virtual void OnPushNotificationReceived(const PushMessage* message) = 0;
    virtual void OnPushNotificationOpened(const PushMessage* message, const std::string& actionButton) = 0;
    virtual void OnInvisibleNotificationReceived(const PushMessage* message) = 0;
};

// The push messaging of the analytics service, as this machine stands in for it: no push provider is
// reached. Starting the push service registers on the service's thread with a device id (or the
// scripted failure). Messages come from a test (Receive, Open, ReceiveInvisible) or from a local
// file (Feed: a JSON array of {"data": {...}, "kind": "received" | "opened" | "invisible"}), and
// reach the listener on the service's thread, one after the other.
class PushMessaging {
public:
    static PushMessaging& Instance();
    PushMessaging();
    ~PushMessaging();
    PushMessaging(const PushMessaging&) = delete;
    PushMessaging& operator=(const PushMessaging&) = delete;

    // ---- what the game calls (main thread) ----
    void SetPushListener(IPushListener* listener);
    void Initialize();
    void StartPushService();
    bool IsInitialized() const;

    // ---- the stand-in's controls (tests, tools) ----
    void SetRegistrationFailure(std::optional<std::string> error);
    void Receive(PushMessage message);
    void ReceiveInvisible(PushMessage message);
    void Open(PushMessage message, std::string actionButton = "");
    // Messages from a file; a file that cannot be read or parsed delivers nothing and gives false.
    bool Feed(const std::filesystem::path& file);
    // Waits until every delivery so far reached the listener.
    void WaitForIdle();
    void Reset();

private:
    void Deliver(std::function<void(IPushListener&)> call);
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    IPushListener* listener_ = nullptr;
    bool initialized_ = false;
    std::optional<std::string> registrationFailure_;
    std::deque<std::function<void(IPushListener&)>> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace services
