/*
 * Plays the whole route of a tag configuration: an archive on a local server, its address in the
 * remote config, the download, the check, and the values BingoConfig ends up with. One GameRun
 * stands for one launch of the game, and a second one over the same folder stands for a restart. A
 * test first offers an archive, then points the remote config at it, then refreshes the run. The
 * remote config and the settings are shared by the process, so the fixture resets them before and
 * after each test.
 */
#include <gtest/gtest.h>

#include "analytics/FirebaseAnalytic.h"
#include "content/DownloadManager.h"
#include "content/ResourcesQueue.h"
#include "core/Dispatcher.h"
#include "core/config/BingoConfig.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/Configuration.h"
#include "core/startup/BingoTagConfigChecker.h"
#include "engine/Debug.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/TempFolder.h"
#include "engine/storage/TextResources.h"
#include "services/remote_config/FirebaseRemoteConfig.h"
#include "social/FacebookManager.h"
#include "support/LoopbackServer.h"
#include "support/RealWait.h"
#include "support/ZipBuilder.h"

namespace {

// A fixed launch time keeps the run independent of the day the test is executed.
class Launch : public IFirstLaunchDayTimeProvider {
public:
    std::int64_t GetLaunchDayTime() const override { return 1'700'000'000; }
};

// One run of the game's configuration side: a world over the data folder, the managers, the real
// checker and the application's own built-in data.
struct GameRun {
    // The statics are cleared first because several runs follow each other in one process, and
    // each must start like a new one. The data path is set before the managers exist, as they work
    // on that folder.
    explicit GameRun(const std::filesystem::path& folder) : world(Options()) {
        world.SetDataPath(folder.string());
        Dispatcher::ClearPending();
        Dispatcher::Initialize();
        FirebaseAnalytic::ResetForTests();
        FacebookManager::ResetForTests();
        downloads = engine::GameObject::Create("DownloadManager")->AddComponent<DownloadManager>();
        downloads->gameObject().GetComponent<Cache>()->Initialize({}, CacheSettings{}, &queue, nullptr);
        resources =
            engine::GameObject::Create("BingoResourcesManager")->AddComponent<BingoResourcesManager>();
        resources->Initialize(&launch, std::make_shared<BingoTagConfigChecker>(), downloads);
        // Puts an upper limit on a download that stalls.
        resources->Provider()->SetDownloadTimeout(5.0);
        // Reads the configuration in force at launch; the subscription below repeats this whenever
        // the manager announces another one.
        config.Initialize(*resources);
        subscription = resources->Changed().Add([this] { config.Initialize(*resources); });
        FirebaseAnalytic::CheckDependencies();
        // The result is stored and not asserted, because gtest's fatal assertions cannot be used
        // in a constructor.
        ready = testsupport::StepUntil(world, [] { return FirebaseAnalytic::IsDependenciesChecked(); });
    }
    // Runs before the members go, so background work ends while the world still exists. Waiting
    // for the writes lets the next run over the same folder find complete files.
    ~GameRun() {
        services::FirebaseRemoteConfig::DefaultInstance()->WaitForIdle();
        Dispatcher::ClearPending();
        FirebaseAnalytic::ResetForTests();
        engine::FileSystem::WaitForPendingWrites();
    }
    static engine::WorldOptions Options() {
        engine::WorldOptions options;
        options.clock = std::make_unique<engine::ManualClock>();
        return options;
    }
    // True means that loading has ended, not that a configuration was accepted: a refused archive
    // also returns true.
    bool Refresh() {
        resources->LoadConfig();
        return testsupport::StepUntil(world, [this] { return !resources->Provider()->IsLoading(); });
    }
    int ExtraTimeBalls() const { return resources->GetRequiredObjectByTag<int>("extra_time_balls"); }

    // The order of the members matters. The world is destroyed last, after everything that uses
    // it, and the subscription goes before config, which its callback writes to.
    engine::World world;
    ResourcesQueue queue;
    Launch launch;
    // Not owned: both components belong to game objects created in the constructor.
    DownloadManager* downloads = nullptr;
    BingoResourcesManager* resources = nullptr;
    BingoConfig config;
    engine::Subscription subscription;
    bool ready = false;
};

class TagConfigEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::TextResources::ClearOverrides();
        Configuration::Reset();
        // Read after the overrides are cleared, so the expected values come from the shipped data.
        builtIn = JsonIO::Parse(*engine::TextResources::Load("Configuration/TagConfig"));
        remote = services::FirebaseRemoteConfig::DefaultInstance();
        remote->Reset();
    }
    void TearDown() override {
        remote->Reset();
        Configuration::Reset();
    }
    void Offer(const std::string& path, const Json& tags) {
        server.ServeBytes(path, testsupport::ZipBuilder().Add("TagConfig.json", tags.dump(2)).Build());
    }
    // Announces a single candidate. The list is passed as a string because remote values are text.
    void Point(const std::string& path) {
        Json list = {{"all_configs", Json::array({{{"URL", server.Url(path)}, {"Description", path}}})}};
        remote->SetServerValues(std::map<std::string, std::string>{{"tag_configs", list.dump()}});
    }

    engine::testing::TempFolder folder;
    testsupport::LoopbackServer server;
    std::shared_ptr<services::FirebaseRemoteConfig> remote;
    Json builtIn;
};

}  // namespace

TEST_F(TagConfigEndToEndTest, DownloadedConfigurationReplacesTheBuiltInOneAndABrokenOneChangesNothing) {
    // Expectations are relative to the shipped number, so changing that number does not break the
    // test.
    int builtInBalls = builtIn["extra_time_balls"].get<int>();
    Json v2 = builtIn;
    v2["extra_time_balls"] = builtInBalls + 3;
    Offer("/TagConfig-2.zip", v2);
    Json broken = builtIn;
    broken.erase("games_exotic_bingo");
    // The different number would show if the incomplete configuration were taken over after all:
    // +9 instead of +3.
    broken["extra_time_balls"] = builtInBalls + 9;
    Offer("/TagConfig-3.zip", broken);
    server.ServeBytes("/TagConfig-4.zip", testsupport::ZipBuilder::Bytes("PK broken"));

    {
        GameRun run(folder.path());
        ASSERT_TRUE(run.ready);
        EXPECT_EQ(run.ExtraTimeBalls(), builtInBalls);
        Point("/TagConfig-2.zip");
        ASSERT_TRUE(run.Refresh());
        EXPECT_EQ(run.ExtraTimeBalls(), builtInBalls + 3);
        // The manager's value alone would not prove that the Changed callback passed the new
        // configuration on to BingoConfig.
        EXPECT_EQ(run.config.BingoGameConfig()->ExtraTimeBalls(), builtInBalls + 3);
        EXPECT_EQ(run.resources->LoadedConfigData()->ConfigFile(), "TagConfig-2.zip");
    }
    {
        // After a restart the downloaded configuration is still the one in use.
        GameRun run(folder.path());
        // Checked before any Refresh, so the value must come from the folder and not from a new
        // download.
        EXPECT_EQ(run.ExtraTimeBalls(), builtInBalls + 3);
        EXPECT_EQ(run.resources->LoadedConfigData()->ConfigFile(), "TagConfig-2.zip");

        // A candidate that lacks a start-up tag, and an archive that does not open, change nothing.
        engine::LogCapture log;
        Point("/TagConfig-3.zip");
        ASSERT_TRUE(run.Refresh());
        EXPECT_TRUE(log.ContainsError(
            "[UNGROUPED] Failed to read config: games_exotic_bingo not found in tagConfig"));
        EXPECT_TRUE(log.ContainsError("[UNGROUPED] Firebase wrong config: TagConfig-3.zip"));
        Point("/TagConfig-4.zip");
        ASSERT_TRUE(run.Refresh());
        EXPECT_EQ(run.ExtraTimeBalls(), builtInBalls + 3);
        EXPECT_EQ(run.config.BingoGameConfig()->ExtraTimeBalls(), builtInBalls + 3);
    }
    {
        // A third launch shows that the two refused candidates left nothing behind in the folder
        // that would be picked up later.
        GameRun run(folder.path());
        EXPECT_EQ(run.ExtraTimeBalls(), builtInBalls + 3);
    }
}
