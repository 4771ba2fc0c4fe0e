#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType { Log, Warning, Error };

// The engine's log: every line goes to stderr and to the listeners (tests capture it, a file log
// may follow it). Safe from any thread.
class Debug {
public:
    using Listener = std::function<void(LogType, const std::string&)>;

    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void Write(LogType type, std::string_view message);

    // Returns a token for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int token);

    // stderr echo can be turned off (tests that provoke many errors).
    static void SetEcho(bool echo);

private:
    static std::mutex& Mutex();
};

// Collects every line written while it lives; used by tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Errors() const;
    std::vector<std::string> All() const;
    bool ContainsError(std::string_view text) const;
    void Clear();

private:
    struct Line {
        LogType type;
        std::string text;
    };
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    int token_;
};

}  // namespace engine
