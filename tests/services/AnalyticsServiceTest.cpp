#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/Debug.h"
#include "engine/World.h"
#include "engine/storage/TempFolder.h"
#include "services/analytics/AnalyticsService.h"
#include "support/Watchdog.h"

namespace {

TEST(AnalyticsServiceTest, TakesCallsAtOnceUploadsThemLaterAndKeepsThemWhileOffline) {
    std::string pattern = (std::filesystem::temp_directory_path() / "bingo-service-XXXXXX").string();
    std::filesystem::path folder = mkdtemp(pattern.data());
    services::AnalyticsService service("testservice");
    EXPECT_THROW(service.Call("logEvent", {{"name", "early"}}), services::AnalyticsServiceError);

    service.Start({{"key", "k"}}, folder);
    service.WaitForIdle();
    service.SetOffline(true);
    service.Call("logEvent", {{"name", "offline"}});
    service.WaitForIdle();
    EXPECT_EQ(service.Pending(), 1u);
    service.SetOffline(false);
    service.RefuseNext(1, 503, "busy");
    try {
        service.Call("logEvent", {{"name", "refused"}});
        ADD_FAILURE() << "a scripted refusal must throw";
    } catch (const services::AnalyticsServiceError& e) {
        EXPECT_EQ(e.Code(), 503);
    }
    service.Call("logEvent", {{"name", "online"}, {"parameters", {{"n", 1}}}});
    service.WaitForIdle();

    std::ifstream log(folder / "testservice.log");
    std::vector<services::ServiceJson> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(services::ServiceJson::parse(line));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["call"], "start");
    EXPECT_EQ(lines[1]["name"], "offline");
    EXPECT_EQ(lines[2]["parameters"]["n"], 1);
    EXPECT_TRUE(lines[2].contains("time"));
    std::filesystem::remove_all(folder);
}

// A call taken while offline is kept on the disk as well: a process killed before the service is
// online again loses nothing, and the next start uploads it, once.
TEST(AnalyticsServiceTest, CallsKeptOfflineSurviveAKillAndGoOutAfterTheNextStart) {
    engine::testing::TempFolder folder;
    services::AnalyticsService service("testservice");
    service.Start({{"key", "k"}}, folder.path());
    service.SetOffline(true);
    service.Call("logEvent", {{"name", "a"}});
    service.Call("logEvent", {{"name", "b"}});
    service.AbandonInFlight();
    service.SetOffline(false);
    EXPECT_THROW(service.Call("logEvent", {{"name", "unstarted"}}), services::AnalyticsServiceError);
    auto logged = [&] {
        std::vector<std::string> calls;
        std::ifstream log(folder / "testservice.log");
        for (std::string text; std::getline(log, text);) {
            auto line = services::ServiceJson::parse(text);
            calls.push_back(line.value("name", line.value("call", "")));
        }
        return calls;
    };
    EXPECT_EQ(logged(), std::vector<std::string>{"start"});

    for (int run = 0; run < 2; ++run) {
        service.Start({{"key", "k"}}, folder.path());
        service.WaitForIdle();
        service.AbandonInFlight();
    }
    EXPECT_EQ(logged(), (std::vector<std::string>{"start", "start", "a", "b", "start"}));
    EXPECT_FALSE(std::filesystem::exists(folder / "testservice.cache"));
}

// The attribution library keeps what it gets before its start in the data folder: a later run's
// library (a new object) sends it right after its start, in order; a line cut short by a kill is
// dropped and the rest still goes out.
TEST(AnalyticsServiceTest, TheAttributionLibraryKeepsCallsBeforeItsStartAcrossRuns) {
    std::string pattern = (std::filesystem::temp_directory_path() / "bingo-service-XXXXXX").string();
    std::filesystem::path folder = mkdtemp(pattern.data());
    {
        engine::World world;
        world.SetDataPath(folder.string());
        services::AnalyticsService first("attribution", true);
        first.Call("sendEvent", {{"name", "a"}});
        first.Call("sendEvent", {{"name", "b"}});
        first.WaitForIdle();
        EXPECT_TRUE(first.Uploaded().empty());
    }
    {
        std::ofstream cut(folder / "attribution.cache", std::ios::app);
        cut << R"({"call":"sendEvent","na)";
    }
    engine::World world;
    world.SetDataPath(folder.string());
    services::AnalyticsService second("attribution", true);
    second.Call("sendEvent", {{"name", "c"}});
    second.Start({{"key", "k"}}, folder);
    second.WaitForIdle();
    std::vector<std::string> calls;
    for (const auto& line : second.Uploaded()) calls.push_back(line.value("name", line.value("call", "")));
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "a", "b", "c"}));
    EXPECT_FALSE(std::filesystem::exists(folder / "attribution.cache"));
    std::filesystem::remove_all(folder);
}

// A FIFO in the place of the attribution library's cache would hold the caller: the call stays in
// memory and still goes out once the library has started.
TEST(AnalyticsServiceTest, ACacheThatIsNotAFileKeepsTheCallsInMemory) {
    testsupport::Watchdog watchdog("Keeping calls beside a FIFO cache");
    engine::testing::TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "attribution.cache").c_str(), 0600), 0);
    engine::World world;
    world.SetDataPath(folder.path().string());
    engine::LogCapture log;
    services::AnalyticsService service("attribution", true);
    service.Call("sendEvent", {{"name", "a"}});
    service.Start({{"key", "k"}}, folder.path());
    service.WaitForIdle();
    std::vector<std::string> calls;
    for (const auto& line : service.Uploaded()) calls.push_back(line.value("name", line.value("call", "")));
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "a"}));
    EXPECT_TRUE(log.ContainsError("attribution.cache"));
}

// The uploader appends every call to its log: a FIFO in the log's place would hold it for ever.
TEST(AnalyticsServiceTest, ALogThatIsNotAFileIsSkippedAndTheUploadsGoOn) {
    testsupport::Watchdog watchdog("Uploading beside a FIFO log");
    engine::testing::TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "testservice.log").c_str(), 0600), 0);
    services::AnalyticsService service("testservice");
    engine::LogCapture log;
    service.Start({{"key", "k"}}, folder.path());
    service.Call("logEvent", {{"name", "one"}});
    service.WaitForIdle();
    EXPECT_EQ(service.Uploaded().size(), 2u);
    EXPECT_TRUE(log.ContainsError("testservice.log: it is a FIFO, not a regular file"));
}

}  // namespace
