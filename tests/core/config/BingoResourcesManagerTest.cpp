/*
 * Drives a BingoResourcesManager through a stepped game world and checks when it fetches, what it
 * raises and which settings it exposes. A manager starts on the built-in tags and holds its
 * refresh back until the Firebase dependency check succeeds and the network is reachable. It then
 * fetches, may download a new configuration, and passes the provider's change on to its own
 * subscribers. The count on the fixture's `remote` is the main evidence, so tests let a load
 * finish and `remote` go idle before counting again. Steps of zero length give waiting routines a
 * turn without moving the clock.
 */
#include <gtest/gtest.h>

#include "TagConfigTestSupport.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/GameFlow.h"
#include "support/LoopbackServer.h"
#include "support/ZipBuilder.h"

using namespace tagconfig_test;
using testsupport::StepUntil;

namespace {

class BingoResourcesManagerTest : public TagConfigFixture {
protected:
    // Adds the component to a new game object and wires it to the fixture's launch and download
    // manager. The caller gets a plain pointer and does not own it: the component lives until its
    // game object is destroyed, so a pointer kept past DestroyImmediate dangles.
    BingoResourcesManager* MakeManager() {
        auto* manager =
            engine::GameObject::Create("BingoResourcesManager")->AddComponent<BingoResourcesManager>();
        manager->Initialize(&launch, std::make_shared<SimpleChecker>(), downloadManager);
        manager->Provider()->SetDownloadTimeout(5.0);
        return manager;
    }
    engine::LogCapture log;
};

}  // namespace

TEST_F(BingoResourcesManagerTest, ForwardsTheProviderAndReadsTheRefreshInterval) {
    auto* manager = MakeManager();
    EXPECT_EQ(BingoResourcesManager::Instance(), manager);
    EXPECT_EQ(manager->GetRequiredObjectByTag<std::string>("name"), "builtin");
    EXPECT_EQ(manager->LoadedConfigData()->ConfigFile(), BUILT_IN_NAME);
    EXPECT_FLOAT_EQ(manager->UpdateIntervalMinutes(), 5.0f);  // the tag is absent
    EXPECT_FALSE(manager->Started());

    struct Case {
        const char* tags;
        float minutes;
    };
    // Only a positive number is taken as the interval: 0.5 stays 0.5, while text, -3 and 0 all
    // fall back to 5 minutes.
    for (Case c : {Case{R"({"required_tag":1, "update_config_interval_minutes": 0.5})", 0.5f},
                   Case{R"({"required_tag":1, "update_config_interval_minutes": "soon"})", 5.0f},
                   Case{R"({"required_tag":1, "update_config_interval_minutes": -3})", 5.0f},
                   Case{R"({"required_tag":1, "update_config_interval_minutes": 0})", 5.0f}}) {
        SCOPED_TRACE(c.tags);
        engine::TextResources::SetOverride("Configuration/TagConfig", c.tags);
        // The override is in place before the new manager is made, because the interval is checked
        // straight after creation with no load in between. The old manager goes first, so the two
        // never exist side by side.
        engine::DestroyImmediate(&manager->gameObject());
        manager = MakeManager();
        EXPECT_FLOAT_EQ(manager->UpdateIntervalMinutes(), c.minutes);
    }
}

TEST_F(BingoResourcesManagerTest, ChangedIsReRaisedAfterADownloadAndTheIntervalReadAgain) {
    testsupport::LoopbackServer server;
    server.ServeBytes(
        "/v3.zip",
        testsupport::ZipBuilder()
            .Add("c.json", R"({"required_tag":1, "name":"v3", "update_config_interval_minutes":2})")
            .Build());
    Serve({{"tag_configs", TagConfigs({server.Url("/v3.zip")})}});
    CheckFirebase();
    auto* manager = MakeManager();
    int changes = 0;
    float intervalSeen = 0;
    auto subscription = manager->Changed().Add([&] {
        ++changes;
        intervalSeen = manager->UpdateIntervalMinutes();  // read again only after the handlers
    });
    int activations = 0;
    auto activated = manager->FirebaseActivated().Add([&] { ++activations; });
    manager->LoadConfig();
    // Waits for the end of loading as well as for the change, since the interval checked below is
    // read again only once the handlers have returned.
    ASSERT_TRUE(StepUntil(world, [&] { return changes == 1 && !manager->Provider()->IsLoading(); }));
    EXPECT_EQ(activations, 1);
    // The handler still saw the 5 minute default; the 2 from the downloaded file shows only
    // afterwards. Code that needs the new interval cannot take it from inside a Changed handler.
    EXPECT_FLOAT_EQ(intervalSeen, 5.0f);
    EXPECT_FLOAT_EQ(manager->UpdateIntervalMinutes(), 2.0f);
    EXPECT_EQ(manager->GetRequiredObjectByTag<std::string>("name"), "v3");
}

TEST_F(BingoResourcesManagerTest, RefreshRoutineWaitsForFirebaseAndRepeatsInRealTime) {
    auto* manager = MakeManager();
    manager->StartConfigUpdating();
    EXPECT_TRUE(manager->Started());
    Frames(30);
    EXPECT_EQ(remote->FetchCount(), 0u);  // the dependency check has not finished

    CheckFirebase();
    ASSERT_TRUE(
        StepUntil(world, [&] { return remote->FetchCount() == 1 && !manager->Provider()->IsLoading(); }));
    remote->WaitForIdle();

    // The next refresh comes after five minutes of real time, whatever the game's time scale.
    world.SetTimeScale(0);
    // The default interval is 5 * 60 = 300 seconds. Here 60 + 238 = 298 have passed, so no fetch
    // is due; the 3 seconds below make 301, and the empty step after them gives the routine a turn
    // to act.
    world.Step(60);
    world.Step(238);
    Frames(10, 0.0);
    EXPECT_EQ(remote->FetchCount(), 1u);
    world.Step(3);
    world.Step(0.0);
    EXPECT_EQ(remote->FetchCount(), 2u);

    // Starting again does not start a second routine.
    manager->StartConfigUpdating();
    // A second routine would fetch at once, as the first did, and the count would go to 3.
    ASSERT_TRUE(StepUntil(world, [&] { return !manager->Provider()->IsLoading(); }));
    remote->WaitForIdle();
    Frames(10, 0.0);
    EXPECT_EQ(remote->FetchCount(), 2u);
}

TEST_F(BingoResourcesManagerTest, RefreshWaitsWhileDownloadsAreImpossible) {
    CheckFirebase();
    auto* manager = MakeManager();
    // Firebase is already checked, so the missing network is all that holds the refresh back.
    // Carrier data is enough to release it; Wi-Fi is not required.
    engine::Application::State().internetReachability = engine::NetworkReachability::NotReachable;
    manager->StartConfigUpdating();
    Frames(30);
    EXPECT_EQ(remote->FetchCount(), 0u);
    engine::Application::State().internetReachability =
        engine::NetworkReachability::ReachableViaCarrierDataNetwork;
    ASSERT_TRUE(StepUntil(world, [&] { return remote->FetchCount() == 1u; }));
}

TEST_F(BingoResourcesManagerTest, UserIdHookStartsTheRefreshThenReloadsOnAChangedId) {
    CheckFirebase();
    auto* manager = MakeManager();
    // The first user id starts the refresh by itself, without a call to StartConfigUpdating.
    FirebaseAnalytic::SetUserId("player-1", false);
    EXPECT_TRUE(manager->Started());
    ASSERT_TRUE(
        StepUntil(world, [&] { return remote->FetchCount() == 1u && !manager->Provider()->IsLoading(); }));
    remote->WaitForIdle();

    FirebaseAnalytic::SetUserId("player-1", false);  // same id: nothing
    Frames(5, 0.0);
    EXPECT_EQ(remote->FetchCount(), 1u);
    // The count is read with no step in between, so the reload must begin inside the SetUserId
    // call and not wait for the timer.
    FirebaseAnalytic::SetUserId("player-2", true);  // a new id: reload now
    EXPECT_EQ(remote->FetchCount(), 2u);
}

TEST_F(BingoResourcesManagerTest, FailedDependencyCheckIsReportedAndKeepsTheRefreshWaiting) {
    services::FirebaseApp::SetDependencyStatusForTests(services::DependencyStatus::UnavailableMissing);
    FirebaseAnalytic::CheckDependencies();
    // The check finishes over later frames, so its error is awaited before the shared status is
    // put back to Available for the tests that follow.
    ASSERT_TRUE(StepUntil(world, [&] { return analytic->HasError("error_fb_dep_UnavailableMissing"); }));
    services::FirebaseApp::SetDependencyStatusForTests(services::DependencyStatus::Available);
    EXPECT_TRUE(log.ContainsError("Could not resolve all Firebase dependencies: UnavailableMissing"));
    EXPECT_FALSE(FirebaseAnalytic::IsDependenciesChecked());
    EXPECT_EQ(FirebaseAnalytic::App(), nullptr);
    auto* manager = MakeManager();
    manager->StartConfigUpdating();
    Frames(30);
    EXPECT_EQ(remote->FetchCount(), 0u);
}

TEST_F(BingoResourcesManagerTest, LoadsBuiltInResourcesAndTheGameFlow) {
    auto* manager = MakeManager();
    EXPECT_EQ(manager->Load("Configuration/TagConfig"), std::optional<std::string>(BUILT_IN_TAGS));
    EXPECT_EQ(manager->Load("Configuration/Nothing"), std::nullopt);

    // The application's own record and game-flow document.
    engine::TextResources::ClearOverrides();
    // Configuration keeps a record it has read, so changing the override has no effect until
    // Reset.
    Configuration::Reset();
    EXPECT_NE(manager->LoadGlobalGameFlow(), nullptr);
    engine::TextResources::SetOverride("Configuration/Configuration", R"({"gameFlow": "Test/Missing"})");
    Configuration::Reset();
    EXPECT_THROW(manager->LoadGlobalGameFlow(), std::runtime_error);
}
