/*
 * Queues push events and hands them to one listener on a single worker thread. Registration
 * results, received, opened and invisible messages each become a callable that Deliver appends to
 * the queue, and Run takes them off in order. One mutex guards the queue, the listener and the
 * flags, and one condition variable announces new work, finished work and stopping. The listener
 * is looked up when a delivery runs, so one set later still gets the events already waiting.
 */
#include "services/messaging/PushMessaging.h"

#include <nlohmann/json.hpp>

#include "engine/storage/FileSystem.h"

namespace services {

PushMessaging& PushMessaging::Instance() {
    static PushMessaging instance;
    return instance;
}

PushMessaging::PushMessaging() = default;

// Deliveries still queued go out before the join returns, because Run leaves its loop only on an
// empty queue. A listener that is set must therefore outlive this object.
PushMessaging::~PushMessaging() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
}

void PushMessaging::SetPushListener(IPushListener* listener) {
    std::lock_guard lock(mutex_);
    listener_ = listener;
}

void PushMessaging::Initialize() {
    std::lock_guard lock(mutex_);
    initialized_ = true;
}

bool PushMessaging::IsInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

// The failure is copied now, so a SetRegistrationFailure made after this call does not change the
// result already queued.
void PushMessaging::StartPushService() {
    std::optional<std::string> failure;
    {
        std::lock_guard lock(mutex_);
        failure = registrationFailure_;
    }
    Deliver([failure](IPushListener& listener) {
        if (failure)
            listener.OnPushServiceRegistrationFailed(*failure);
        else
            listener.OnPushServiceRegistrationSuccessful("local-push-device");
    });
}

void PushMessaging::SetRegistrationFailure(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    registrationFailure_ = std::move(error);
}

void PushMessaging::Receive(PushMessage message) {
    // The pointer given to the listener leads into the queued callable, which Run destroys after
    // the call. A listener that needs the message later must copy it.
    Deliver([message = std::move(message)](IPushListener& listener) { listener.OnPushNotificationReceived(&message); });
}

void PushMessaging::ReceiveInvisible(PushMessage message) {
    Deliver([message = std::move(message)](IPushListener& listener) {
        listener.OnInvisibleNotificationReceived(&message);
    });
}

void PushMessaging::Open(PushMessage message, std::string actionButton) {
    Deliver([message = std::move(message), actionButton = std::move(actionButton)](IPushListener& listener) {
        listener.OnPushNotificationOpened(&message, actionButton);
    });
}

bool PushMessaging::Feed(const std::filesystem::path& file) {
    auto text = engine::FileSystem::ReadAllText(file);
    if (!text) return false;
    nlohmann::json messages = nlohmann::json::parse(*text, nullptr, false);
    if (messages.is_discarded() || !messages.is_array()) return false;
    // Entries are gathered first and delivered after the loop, so a malformed third entry also
    // keeps the first two from going out.
    std::vector<std::pair<std::string, PushMessage>> parsed;
    for (const auto& entry : messages) {
        if (!entry.is_object() || !entry.contains("data") || !entry["data"].is_object()) return false;
        PushMessage message;
        message.id = entry.value("id", std::string());
        // Text is taken without its quotes and other values as JSON text: "5" and 5 both arrive as
        // 5, true as true.
        for (const auto& [key, value] : entry["data"].items())
            message.data[key] = value.is_string() ? value.get<std::string>() : value.dump();
        parsed.emplace_back(entry.value("kind", std::string("received")), std::move(message));
    }
    for (auto& [kind, message] : parsed) {
        if (kind == "opened")
            Open(std::move(message));
        else if (kind == "invisible")
            ReceiveInvisible(std::move(message));
        else
            Receive(std::move(message));
    }
    return true;
}

void PushMessaging::Deliver(std::function<void(IPushListener&)> call) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(call));
    // The thread starts with the first delivery; an instance that never delivers has none to join.
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    changed_.notify_all();
}

// The service's thread: deliveries one after the other, in the order they were made.
void PushMessaging::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        auto call = std::move(queue_.front());
        queue_.pop_front();
        IPushListener* listener = listener_;
        busy_ = true;
        lock.unlock();
        // Called without the lock, so the listener may itself queue messages. With no listener the
        // delivery is dropped.
        if (listener) call(*listener);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

// Must not be called from a listener callback: busy_ stays true until that callback returns.
void PushMessaging::WaitForIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void PushMessaging::Reset() {
    WaitForIdle();
    std::lock_guard lock(mutex_);
    listener_ = nullptr;
    initialized_ = false;
    registrationFailure_.reset();
}

}  // namespace services
