/*
 * Checks what the static Logger writes to the engine log and how it gets its configuration. Each
 * logging test collects output in a LogCapture, and the fixture then restores the process-wide
 * state: text overrides, resource root and the logger's cached configuration. The configuration is
 * loaded on first use and kept, so the tests reset the logger, and set any new root, before the
 * first call that needs it. A last test covers how LogGroup values are ordered.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/Logger.h"
#include "engine/Debug.h"
#include "engine/storage/TextResources.h"

using engine::LogCapture;

namespace {
class LoggerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The resources are put back before the logger is reset, so the next load does not see
        // this test's folder.
        engine::TextResources::ClearOverrides();
        engine::TextResources::SetRoot({});
        Logger::ResetForTests();
    }
};
}  // namespace

TEST_F(LoggerTest, OnlyErrorsAreWrittenWithTheirGroup) {
    LogCapture log;
    Logger::LogError("x", "PLAYER");
    Logger::LogErrorFormat("a {0}", "CACHE", {5});
    Logger::Log("quiet", LoggerGroups::UNGROUPED);
    Logger::LogFormat("quiet {0}", LoggerGroups::UNGROUPED, {1});
    Logger::LogWarning("quiet", LoggerGroups::UNGROUPED);
    EXPECT_EQ(log.All(), (std::vector<std::string>{"[PLAYER] x", "[CACHE] a 5"}));
    EXPECT_TRUE(Logger::IsGroupActive("anything"));
    EXPECT_EQ(Logger::CurrentDebugLevel(), DebugLevel::Errors);
}

// {1} asks for a second argument while only one is passed, so the call throws instead of logging a
// half-filled message.
TEST_F(LoggerTest, BadFormatFailsAsCompositeFormattingFails) {
    EXPECT_THROW(Logger::LogErrorFormat("a {1}", "CACHE", {5}), engine::FormatException);
}

TEST_F(LoggerTest, ReadsTheShippedConfiguration) {
    // Drops a configuration loaded earlier, so that reading it again happens while the capture is
    // listening.
    Logger::ResetForTests();
    LogCapture log;
    const auto& configuration = Logger::LoggerConfiguration();
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(configuration.DebugLevel(), DebugLevel::Errors);
    ASSERT_FALSE(configuration.LogGroups().empty());
    EXPECT_EQ(configuration.LogGroups().front().Name, "UNGROUPED");
}

TEST_F(LoggerTest, MissingOrBrokenConfigurationFallsBackOnce) {
    // Covers two failures: no file at all, and a file whose text is not valid JSON.
    for (const char* broken : {"", "{ not json"}) {
        Logger::ResetForTests();
        // The process id keeps test runs going on at the same time out of each other's folder.
        auto folder =
            std::filesystem::temp_directory_path() / ("bingo-no-resources-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "Configuration");
        if (*broken)
            std::ofstream(folder / "Configuration" / "loggerConfig.json") << broken;
        else
            std::filesystem::remove(folder / "Configuration" / "loggerConfig.json");
        engine::TextResources::SetRoot(folder);
        LogCapture log;
        Logger::LogError("first", "PLAYER");
        Logger::LogError("second", "PLAYER");
        auto errors = log.Errors();
        // One load error plus the two messages. Trying the load again on the second call would
        // give four.
        ASSERT_EQ(errors.size(), 3u) << broken;
        EXPECT_EQ(errors[0].rfind("Error loading logger configuration: ", 0), 0u) << errors[0];
        EXPECT_EQ(errors[1], "[PLAYER] first");
        const auto& configuration = Logger::LoggerConfiguration();
        EXPECT_EQ(configuration.DebugLevel(), DebugLevel::All);
        ASSERT_EQ(configuration.LogGroups().size(), 1u);
        EXPECT_EQ(configuration.LogGroups()[0].Name, "UNGROUPED");
        EXPECT_TRUE(configuration.LogGroups()[0].IsActive);
        std::filesystem::remove_all(folder);
    }
}

// Only the sign of CompareTo matters. A name that is the beginning of another sorts before it, as
// SLOT does before SLOT_LOGIC.
TEST(LogGroupTest, OrdersByNameIgnoringCaseFirst) {
    EXPECT_LT((LogGroup{"ANALYTIC"}.CompareTo(LogGroup{"CACHE"})), 0);
    EXPECT_GT((LogGroup{"cache"}.CompareTo(LogGroup{"ANALYTIC"})), 0);
    EXPECT_EQ((LogGroup{"SLOT"}.CompareTo(LogGroup{"SLOT"})), 0);
    EXPECT_LT((LogGroup{"SLOT"}.CompareTo(LogGroup{"SLOT_LOGIC"})), 0);
}
