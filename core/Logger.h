/*
 * Declares the logging facade, the configuration record it loads and the group names that tag
 * messages. Callers pass a message and a group to the static Logger methods, which load the record
 * on first use and share it across the program. The record can be read through Logger, but its
 * level and group flags do not filter what is logged. The JSON functions fix the key names under
 * which the record is stored.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/ConfigurationManager.h"
#include "engine/runtime/Format.h"

// The numbers are what the JSON holds under "DebugLevel", so renumbering would change the meaning
// of stored configurations.
enum class DebugLevel : std::int32_t { All = 0, ErrorsAndWarnings = 1, Errors = 2 };

// One named group and its switch. A group read from JSON without "IsActive" stays inactive.
struct LogGroup {
    std::string Name;
    bool IsActive = false;
    // The culture-aware comparison of the two names.
    int CompareTo(const LogGroup& other) const;
};

// The record behind Logger, usable as it stands when nothing could be loaded: level All and a
// single active group, UNGROUPED. The setters change only the object they are called on; Logger
// hands out its shared one as const.
class LoggerConfiguration : public SerializableConfiguration<LoggerConfiguration> {
public:
    static constexpr const char* UNGROUPED_DEBUG_GROUP = "UNGROUPED";

    ::DebugLevel DebugLevel() const { return debugLevel; }
    void SetDebugLevel(::DebugLevel level) { debugLevel = level; }
    const std::vector<LogGroup>& LogGroups() const { return logGroups; }
    void SetLogGroups(std::vector<LogGroup> groups) { logGroups = std::move(groups); }

    ::DebugLevel debugLevel = ::DebugLevel::All;
    // Loading a "LogGroups" list replaces this entry instead of adding to it.
    std::vector<LogGroup> logGroups{LogGroup{UNGROUPED_DEBUG_GROUP, true}};
};

// The JSON library finds these four by argument-dependent lookup, so they must stay in the same
// namespace as the types they convert.
void to_json(nlohmann::ordered_json& j, const LogGroup& group);
void from_json(const nlohmann::ordered_json& j, LogGroup& group);
void to_json(nlohmann::ordered_json& j, const LoggerConfiguration& configuration);
void from_json(const nlohmann::ordered_json& j, LoggerConfiguration& configuration);

// The group names callers log under.
namespace LoggerGroups {
// Plain text that ends up in the brackets before an error message. The logging methods accept any
// string, so a group need not be listed here or in the configuration.
inline constexpr const char* SERVER_OPERATION = "SERVER_OPERATION";
inline constexpr const char* ANALYTIC = "ANALYTIC";
inline constexpr const char* BUGSNAG = "BUGSNAG";
inline constexpr const char* DEV_TO_DEV = "DEV_TO_DEV";
inline constexpr const char* PLAY_FAB = "PLAY_FAB";
inline constexpr const char* AD_PLUGINS = "AD_PLUGINS";
inline constexpr const char* ASSET_BUNDLES = "ASSET_BUNDLES";
inline constexpr const char* BILLING = "BILLING";
inline constexpr const char* DATABASE = "DATABASE";
inline constexpr const char* IMAGE_LOADER = "IMAGE_LOADER";
inline constexpr const char* NOTIFICATIONS = "NOTIFICATIONS";
inline constexpr const char* OFFERS_MANAGER = "OFFERS_MANAGER";
inline constexpr const char* OFFERS_PROVIDER = "OFFERS_PROVIDER";
inline constexpr const char* POPUPS_MANAGER = "POPUPS_MANAGER";
inline constexpr const char* SCENES = "SCENES";
// Same text as LoggerConfiguration::UNGROUPED_DEBUG_GROUP; keep the two equal so that this name
// matches the default group.
inline constexpr const char* UNGROUPED = "UNGROUPED";
inline constexpr const char* FACEBOOK = "FACEBOOK";
inline constexpr const char* CACHE = "CACHE";
inline constexpr const char* TAG_CONFIG = "TAG_CONFIG";
inline constexpr const char* LOADING_SCREEN = "LOADING_SCREEN";
inline constexpr const char* PLAYER = "PLAYER";
inline constexpr const char* QUEST = "QUEST";
inline constexpr const char* DAILY_TASK = "DAILY_TASK";
inline constexpr const char* SLOT = "SLOT";
inline constexpr const char* SLOT_LOGIC = "SLOT_LOGIC";
inline constexpr const char* UMP_CONSENT = "UMP_CONSENT";
inline constexpr const char* RESOURCES_QUEUE = "RESOURCES_QUEUE";
}  // namespace LoggerGroups

// The game's logging facade. Only errors are written, to the engine's error log, prefixed with their
// group; the other levels are accepted and dropped.
class Logger {
public:
    static constexpr const char* CONFIG_FILE_PATH = "loggerConfig";

    static void Log(std::string_view message, std::string_view debugGroup);
    static void LogFormat(std::string_view message, std::string_view debugGroup,
                          const std::vector<engine::FormatArg>& arguments);
    static void LogWarning(std::string_view message, std::string_view debugGroup);
    // Takes the message literally; braces in it are not placeholders, unlike in LogErrorFormat.
    static void LogError(std::string_view message, std::string_view debugGroup);
    // Fails as composite formatting fails when the message does not match its arguments.
    static void LogErrorFormat(std::string_view message, std::string_view debugGroup,
                               const std::vector<engine::FormatArg>& arguments);

    // True for every name, whatever the IsActive flags in the record say.
    static bool IsGroupActive(std::string_view debugGroup);
    // Fixed at Errors, in line with what is written, and independent of the level in the loaded
    // record.
    static DebugLevel CurrentDebugLevel() { return DebugLevel::Errors; }
    static const char* ConfigFilePath() { return CONFIG_FILE_PATH; }
    // Loads on the first call. The reference points at the shared record and does not outlive a
    // ResetForTests call.
    static const ::LoggerConfiguration& LoggerConfiguration();

    // These two only build the text: they neither load the configuration nor write to the log.
    static std::string FullLogMessage(const engine::FormatArg& message, std::string_view debugGroup);
    static std::string FullLogMessageFormat(std::string_view message, std::string_view debugGroup,
                                            const std::vector<engine::FormatArg>& arguments);

    // Forgets the loaded record so the next call loads it again (tests).
    static void ResetForTests();

private:
    // Must run before the shared record is read, since the record is empty until then. Cheap to
    // repeat: later calls only test a flag.
    static void EnsureLoaded();
};
