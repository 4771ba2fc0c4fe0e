/*
 * Loads the logger configuration once, on first use, and writes errors to the engine log with
 * their group in front. The logging calls and the configuration getter pass through EnsureLoaded,
 * which fills one shared record under a mutex and then raises an atomic flag. Once the flag is up,
 * the record is read without the lock. The JSON functions convert the record and its groups.
 */
#include "core/Logger.h"

#include <atomic>
#include <mutex>
#include <optional>

#include "engine/Debug.h"

namespace {
// Created on first use, so a log call made during static initialisation elsewhere still finds it.
std::optional<LoggerConfiguration>& LoadedConfiguration() {
    static std::optional<LoggerConfiguration> configuration;
    return configuration;
}
std::atomic<bool> loaded{false};
std::mutex loadMutex;
}  // namespace

// Compares bytes in two passes: folded to lower case first, then by exact case if that ties. "abc"
// against "ABD" gives -1 from c < d; "Ab" against "aB" ties when folded, and the capital at index
// 0 gives 1.
int LogGroup::CompareTo(const LogGroup& other) const {
    // Culture-aware order: letters before case, case-insensitive first, then lower case first.
    auto fold = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    std::size_t n = std::min(Name.size(), other.Name.size());
    for (std::size_t i = 0; i < n; ++i) {
        char a = fold(static_cast<unsigned char>(Name[i])),
             b = fold(static_cast<unsigned char>(other.Name[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    // A name that is a prefix of the other sorts first, whatever its case.
    if (Name.size() != other.Name.size()) return Name.size() < other.Name.size() ? -1 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        if (Name[i] == other.Name[i]) continue;
        bool lowerA = std::islower(static_cast<unsigned char>(Name[i])) != 0;
        return lowerA ? -1 : 1;
    }
    return 0;
}

void to_json(nlohmann::ordered_json& j, const LogGroup& group) {
    j = nlohmann::ordered_json{{"Name", group.Name}, {"IsActive", group.IsActive}};
}

// A missing or null key leaves the field as it was, so defaults survive a partial record.
void from_json(const nlohmann::ordered_json& j, LogGroup& group) {
    if (auto it = j.find("Name"); it != j.end() && !it->is_null()) group.Name = it->get<std::string>();
    if (auto it = j.find("IsActive"); it != j.end() && !it->is_null()) group.IsActive = it->get<bool>();
}

void to_json(nlohmann::ordered_json& j, const LoggerConfiguration& configuration) {
    j = nlohmann::ordered_json{{"DebugLevel", static_cast<std::int32_t>(configuration.debugLevel)},
                               {"LogGroups", configuration.logGroups}};
}

void from_json(const nlohmann::ordered_json& j, LoggerConfiguration& configuration) {
    if (auto it = j.find("DebugLevel"); it != j.end() && !it->is_null())
        configuration.debugLevel = static_cast<DebugLevel>(it->get<std::int32_t>());
    // Replaces the whole list, including the default UNGROUPED entry.
    if (auto it = j.find("LogGroups"); it != j.end() && !it->is_null())
        configuration.logGroups = it->get<std::vector<LogGroup>>();
}

void Logger::EnsureLoaded() {
    // After the first call only the flag is read.
    if (loaded.load(std::memory_order_acquire)) return;
    std::lock_guard guard(loadMutex);
    // Another thread may have finished loading while this one waited for the mutex.
    if (loaded.load(std::memory_order_relaxed)) return;
    try {
        LoadedConfiguration() =
            ConfigurationManager<::LoggerConfiguration>::LoadConfiguration(CONFIG_FILE_PATH);
    } catch (const std::exception& e) {
        // Goes straight to the engine log: Logger::LogError would re-enter EnsureLoaded and lock
        // the mutex this thread already holds.
        engine::Debug::LogError(std::string("Error loading logger configuration: ") + e.what() + ".");
    }
    // After a throw nothing was assigned, so defaults are used. The flag is still set, so a failed
    // load is reported once and not retried.
    if (!LoadedConfiguration()) LoadedConfiguration() = ::LoggerConfiguration();
    // Must come last: the release pairs with the acquire above, so a thread that sees the flag
    // also sees the finished record.
    loaded.store(true, std::memory_order_release);
}

void Logger::ResetForTests() {
    std::lock_guard guard(loadMutex);
    LoadedConfiguration().reset();
    loaded.store(false);
}

const ::LoggerConfiguration& Logger::LoggerConfiguration() {
    EnsureLoaded();
    return *LoadedConfiguration();
}

bool Logger::IsGroupActive(std::string_view) {
    return true;
}

void Logger::Log(std::string_view, std::string_view) {
    EnsureLoaded();
}
void Logger::LogFormat(std::string_view, std::string_view, const std::vector<engine::FormatArg>&) {
    EnsureLoaded();
}
void Logger::LogWarning(std::string_view, std::string_view) {
    EnsureLoaded();
}

std::string Logger::FullLogMessage(const engine::FormatArg& message, std::string_view debugGroup) {
    // The message goes in as an argument, so braces inside it are not read as placeholders.
    return engine::Format("[{0}] {1}", std::string(debugGroup), message);
}

std::string Logger::FullLogMessageFormat(std::string_view message, std::string_view debugGroup,
                                         const std::vector<engine::FormatArg>& arguments) {
    // The group is joined outside the format string, so it cannot shift the indices: "{0} left"
    // with group SLOT and argument 3 gives "[SLOT] 3 left".
    return "[" + std::string(debugGroup) + "] " +
           engine::Format(message, std::span<const engine::FormatArg>(arguments.data(), arguments.size()));
}

void Logger::LogError(std::string_view message, std::string_view debugGroup) {
    EnsureLoaded();
    engine::Debug::LogError(FullLogMessage(engine::FormatArg(std::string(message)), debugGroup));
}

void Logger::LogErrorFormat(std::string_view message, std::string_view debugGroup,
                            const std::vector<engine::FormatArg>& arguments) {
    EnsureLoaded();
    engine::Debug::LogError(FullLogMessageFormat(message, debugGroup, arguments));
}
