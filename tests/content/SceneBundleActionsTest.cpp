/*
 * Runs the chained bundle-loading steps against a local test server and watches which of two
 * outcomes they reach: the next step runs, or a failure event is raised. A test builds the manager
 * first, since the steps are constructed with it, then serves and registers its bundles and calls
 * Execute. Where a download is involved, it pumps frames until a counter moves. The fixture's
 * counters are shared by the chains of one test, so a second chain adds to the first one's count.
 * Whether a bundle is held afterwards is read back from the manager.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ContentTestSupport.h"
#include "content/CheckAssetBundleAction.h"
#include "content/LoadAssetBundlesAction.h"
#include "core/config/GameFlow.h"

using contenttest::ContentTest;
using contenttest::SimpleBundle;

namespace {

class SceneBundleActionsTest : public ContentTest {
protected:
    // A room whose puzzle, scene and splash bundles are served (the splash one answers 404 unless told).
    std::shared_ptr<Game> Room(bool splashServed) {
        // The bundle addresses must be set before GetAllAssetBundles is called below, because the
        // records to register are taken from its answer.
        auto game = std::make_shared<Game>();
        game->Name = "Meadow";
        game->Puzzle = AssetBundleObject(server.Url("/puzzle.bundle"));
        game->Scene = std::make_shared<Scene>("meadow", "Meadow");
        game->Scene->Url = server.Url("/scene.bundle");
        game->Splash = AssetBundleObject(server.Url("/splash.bundle"));
        server.ServeBytes("/puzzle.bundle", SimpleBundle("puzzle"));
        server.ServeBytes("/scene.bundle", SimpleBundle("scene"));
        // The splash bundle is registered in both cases. A 404 therefore reaches the chain as a
        // failed download of a known bundle, which is a different path from the unknown bundle
        // tested at the end.
        if (splashServed)
            server.ServeBytes("/splash.bundle", SimpleBundle("splash"));
        else
            server.ServeStatus("/splash.bundle", 404);
        std::vector<AssetBundleData> all;
        // The record's name is the part after the last slash, so an address ending in
        // "/puzzle.bundle" is registered as "puzzle.bundle".
        for (const auto& url : game->GetAllAssetBundles())
            all.emplace_back(url, url.substr(url.rfind('/') + 1), 0, false, false);
        Register(all);
        return game;
    }
    // A chain: the bundle step, then a step that records that it ran.
    std::shared_ptr<LoadAssetBundlesAction> Chain(const std::shared_ptr<Game>& game) {
        auto step = std::make_shared<LoadAssetBundlesAction>(game, manager, "ScenesManager");
        step->SetNextAction(std::make_shared<FunctionalityAction>([this] { ++sceneSteps; }));
        // The subscription is stored in the fixture, so that it outlives this function while the
        // chain is still loading.
        failures = step->FailedToLoad.Add([this] { ++failedToLoad; });
        return step;
    }
    int sceneSteps = 0;
    int failedToLoad = 0;
    engine::Subscription failures;
};

}  // namespace

TEST_F(SceneBundleActionsTest, ARoomsBundlesAreHeldOneAfterAnotherThenTheChainGoesOn) {
    MakeManager();
    auto game = Room(true);
    auto chain = Chain(game);
    chain->Execute();
    ASSERT_TRUE(Until([&] { return sceneSteps == 1; }));
    // Reaching the next step is not enough: the manager must also report that none of the room's
    // bundles still has to be loaded.
    for (const auto& url : game->GetAllAssetBundles()) EXPECT_FALSE(manager->IsAssetBundleNeedToBeLoaded(url));
    EXPECT_EQ(failedToLoad, 0);

    // Everything is open now: a second chain runs straight through within the call.
    auto again = Chain(game);
    again->Execute();
    EXPECT_EQ(sceneSteps, 2);
}

TEST_F(SceneBundleActionsTest, AFailingBundleStopsTheChainThereAndIsReportedOnce) {
    MakeManager();
    auto game = Room(false);  // puzzle, scene, splash: the third fails
    auto chain = Chain(game);
    chain->Execute();
    ASSERT_TRUE(Until([&] { return failedToLoad > 0; }));
    // Until returns on the first report. The extra frames give a second report, or a late run of
    // the next step, time to show up before the counts are checked.
    Frames(5);
    EXPECT_EQ(failedToLoad, 1);
    EXPECT_EQ(sceneSteps, 0);
    // The order is puzzle, scene, splash. The failure of the third does not give up the two that
    // were loaded before it.
    const auto& urls = game->GetAllAssetBundles();
    EXPECT_FALSE(manager->IsAssetBundleNeedToBeLoaded(urls[0]));  // held under the key
    EXPECT_FALSE(manager->IsAssetBundleNeedToBeLoaded(urls[1]));
    EXPECT_TRUE(manager->IsAssetBundleNeedToBeLoaded(urls[2]));
}

TEST_F(SceneBundleActionsTest, TheSecondOfThreeFailingLeavesTheThirdUnasked) {
    MakeManager();
    auto game = std::make_shared<Game>();
    game->Puzzle = AssetBundleObject(server.Url("/one.bundle"));
    game->Scene = std::make_shared<Scene>("s", "S");
    game->Scene->Url = server.Url("/two.bundle");
    game->Splash = AssetBundleObject(server.Url("/three.bundle"));
    server.ServeBytes("/one.bundle", SimpleBundle("one"));
    server.ServeStatus("/two.bundle", 500);
    server.ServeBytes("/three.bundle", SimpleBundle("three"));
    // The third bundle is both served and registered, so only the stop at the second one can
    // explain that the server sees no request for it.
    Register({{server.Url("/one.bundle"), "one.bundle", 0, false, false},
              {server.Url("/two.bundle"), "two.bundle", 0, false, false},
              {server.Url("/three.bundle"), "three.bundle", 0, false, false}});
    auto chain = Chain(game);
    chain->Execute();
    ASSERT_TRUE(Until([&] { return failedToLoad > 0; }));
    Frames(5);
    EXPECT_EQ(failedToLoad, 1);
    EXPECT_EQ(sceneSteps, 0);
    EXPECT_EQ(server.Hits("/three.bundle"), 0);
    EXPECT_FALSE(manager->IsAssetBundleNeedToBeLoaded(server.Url("/one.bundle")));
}

TEST_F(SceneBundleActionsTest, ASceneWithoutABundlePassesStraightOn) {
    MakeManager();
    auto scene = std::make_shared<Scene>("lobby", "BingoLobby");
    // The step takes a bare scene as well as a game. This scene has no Url, so the list of bundles
    // is empty and the next step runs inside Execute, without a frame being pumped.
    auto step = std::make_shared<LoadAssetBundlesAction>(scene, manager, "ScenesManager");
    step->SetNextAction(std::make_shared<FunctionalityAction>([this] { ++sceneSteps; }));
    step->Execute();
    EXPECT_EQ(sceneSteps, 1);
    EXPECT_TRUE(step->Bundles().empty());
}

TEST_F(SceneBundleActionsTest, ACancelledCheckReleasesItsKeyAndHearsNothingMore) {
    MakeManager();
    server.ServeSlow("/slow.bundle", SimpleBundle("slow"));
    std::string url = server.Url("/slow.bundle");
    Register({{url, "slow.bundle", 0, false, false}});
    // An empty address is refused by the constructor, before there is a step that could be put in
    // a chain.
    EXPECT_THROW(CheckAssetBundleAction("", manager, "PuzzleView"), std::invalid_argument);

    auto check = std::make_shared<CheckAssetBundleAction>(url, manager, "PuzzleView");
    int next = 0;
    check->SetNextAction(std::make_shared<FunctionalityAction>([&] { ++next; }));
    check->Execute();
    // The cancel must fall between request and answer. Waiting for the hit proves that the request
    // is out, and the slow answer is held back until ReleaseSlow.
    ASSERT_TRUE(Until([&] { return server.Hits("/slow.bundle") == 1; }));
    check->CancelOrUnloadBundle();
    server.ReleaseSlow();
    // The download still runs to its end after the cancel. Waiting for its entry in loaded makes
    // the checks below look at the state after the answer, when a late call to the next step would
    // already have been counted.
    ASSERT_TRUE(Until([&] { return loaded.count(url) > 0; }));
    EXPECT_EQ(loaded[url], "UnloadBundle");  // nobody held it any more
    EXPECT_EQ(next, 0);
    EXPECT_FALSE(check->Finished());
    EXPECT_TRUE(manager->IsAssetBundleNeedToBeLoaded(url));
}

TEST_F(SceneBundleActionsTest, AnUnknownBundleNeverLeavesTheChainWaiting) {
    MakeManager();
    auto check = std::make_shared<CheckAssetBundleAction>("https://cdn.example/unknown.bundle", manager, "Offers");
    int failures = 0;
    // The handler must be attached before Execute, because the failure for an unregistered address
    // is raised within that call. No frames are pumped here for the same reason.
    auto sub = check->FailedToLoadBundle.Add([&] { ++failures; });
    check->Execute();
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(check->Finished());
    EXPECT_EQ(check->Error(), "Unknown bundle https://cdn.example/unknown.bundle");
}
