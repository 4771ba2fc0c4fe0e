/*
 * Sends each log line to stderr, when echo is on, and then to every registered listener on the
 * writing thread. One mutex guards the listener table and the token counter, while echo is atomic
 * and needs no lock. LogCapture is such a listener: it registers in its constructor, unregisters
 * in its destructor and stores lines under its own mutex.
 */
#include "engine/Debug.h"

#include <atomic>
#include <iostream>
#include <map>

namespace engine {
namespace {
// Built on first use, so logging works even while other globals are still being constructed.
// Callers hold Mutex() while they touch the map.
std::map<int, Debug::Listener>& Listeners() {
    static std::map<int, Debug::Listener> listeners;
    return listeners;
}
int nextToken = 1;
std::atomic<bool> echo{true};
}  // namespace

std::mutex& Debug::Mutex() {
    static std::mutex mutex;
    return mutex;
}

void Debug::Log(std::string_view message) {
    Write(LogType::Log, message);
}
void Debug::LogWarning(std::string_view message) {
    Write(LogType::Warning, message);
}
void Debug::LogError(std::string_view message) {
    Write(LogType::Error, message);
}

void Debug::Write(LogType type, std::string_view message) {
    std::string text(message);
    std::vector<Listener> copy;
    {
        std::lock_guard lock(Mutex());
        // Listeners are copied here and called after the lock is released, so one may log, add or
        // remove listeners without deadlocking. One removed in between can still receive this
        // line. The map's order makes the earliest registered go first.
        for (auto& [token, listener] : Listeners()) copy.push_back(listener);
    }
    if (echo.load()) {
        const char* prefix = type == LogType::Error ? "error: " : type == LogType::Warning ? "warning: " : "";
        std::cerr << prefix << text << '\n';
    }
    for (auto& listener : copy) listener(type, text);
}

int Debug::AddListener(Listener listener) {
    std::lock_guard lock(Mutex());
    int token = nextToken++;
    Listeners().emplace(token, std::move(listener));
    return token;
}

void Debug::RemoveListener(int token) {
    std::lock_guard lock(Mutex());
    Listeners().erase(token);
}

void Debug::SetEcho(bool value) {
    echo.store(value);
}

LogCapture::LogCapture() {
    token_ = Debug::AddListener([this](LogType type, const std::string& text) {
        std::lock_guard lock(mutex_);
        lines_.push_back({type, text});
    });
}

LogCapture::~LogCapture() {
    Debug::RemoveListener(token_);
}

std::vector<std::string> LogCapture::Errors() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    for (auto& line : lines_)
        if (line.type == LogType::Error) result.push_back(line.text);
    return result;
}

std::vector<std::string> LogCapture::All() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    for (auto& line : lines_) result.push_back(line.text);
    return result;
}

bool LogCapture::ContainsError(std::string_view text) const {
    // Errors() takes the lock and returns a copy; locking here as well would lock the same
    // non-recursive mutex twice.
    for (auto& line : Errors())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace engine
