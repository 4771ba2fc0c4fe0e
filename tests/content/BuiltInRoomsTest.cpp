// The rooms of the built-in configuration load through the bundle path from the bundles the build
// packs into the shipped folder, with no network at all.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ContentTestSupport.h"
#include "content/LoadAssetBundlesAction.h"
#include "content/PreloadBundlesProvider.h"
#include "core/GameContext.h"
#include "core/config/BingoConfig.h"
#include "game/GameComponents.h"
#include "game/variants/MultiBingo.h"
#include "game/variants/ProgressGames.h"
#include "game/variants/WalkGame.h"
#include "round_ui/RoundPopups.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlowData.h"
#include "core/config/LocalTagConfigProvider.h"
#include "engine/Application.h"
#include "engine/storage/TextResources.h"
#include "engine/template/Template.h"
#include "engine/ui/UIRoot.h"
#include "ui/UIComponents.h"

using contenttest::ContentTest;

namespace {

// Puts the real configuration, game flow, download manager and preload provider together on top of
// the content fixture, so the tests below see the same room lists and bundle names as the game.
// The members depend on each other in order: the tags feed the config and the game lists, the
// lists feed the flow, and the provider needs the manager, the config and the flow.
class BuiltInRoomsTest : public ContentTest {
protected:
    void SetUp() override {
        // Has to run first: the base points the shipped path at an empty temporary folder, which
        // is undone a few lines below, and it sets up the dispatcher the manager works with.
        ContentTest::SetUp();
        // A room's scene carries the round controller and its screen.
        RegisterRoundComponents();
        RegisterGameComponents();
        RegisterUIComponents();
        engine::FileSystem::SetShippedDataPath({});  // the build's own shipped folder
        // This is process-wide state, so TearDown puts it back; otherwise tests that download from
        // the loopback server could start in a world that believes it is offline.
        engine::Application::State().internetReachability = engine::NetworkReachability::NotReachable;
        tags = std::make_unique<LocalTagConfigProvider>(*engine::TextResources::Load("Configuration/TagConfig"));
        config = std::make_shared<BingoConfig>();
        config->Initialize(*tags);
        GameContext::SetBingoConfig(config);
        const std::string& bundleId = Configuration::Instance().bundleIdentifier;
        std::string server;
        tags->TryGetObjectByTag("games_server", server);
        // The classic and VIP lists are chosen by the bundle identifier, which is appended to the
        // tag, while the exotic list has one fixed tag for every identifier.
        auto classic = tags->GetRequiredObjectByTag<GameList>("games_" + bundleId);
        auto vip = tags->GetRequiredObjectByTag<GameList>("vip_games_" + bundleId);
        auto exotic = tags->GetRequiredObjectByTag<ExoticGameList>("games_exotic_bingo");
        // All three lists get their server before the flow takes them and before UpdateBundles
        // runs, so no game reaches the provider without one.
        for (auto& game : classic) game->SetServer(server);
        for (auto& game : vip) game->SetServer(server);
        for (auto& game : exotic) game->SetServer(server);
        flow = GameFlowData::Read(*engine::TextResources::Load("Configuration/GameFlow")).ToGlobalGameFlow();
        flow->SetGames(classic, 100, vip, 100, exotic, config->RoomsConfig());
        // MakeManager takes the list of local bundles by value and moves only its own copy, so the
        // tests can still read the full list from Configuration.
        MakeManager(kSettings, Configuration::Instance().localAssetBundles);
        provider = std::make_unique<PreloadBundlesProvider>(manager, nullptr, config, flow, nullptr, nullptr,
                                                            OffersMode::Disabled, nullptr);
        // The manager is handed a plain pointer; the fixture stays the owner and must keep the
        // provider alive while the manager may use it.
        manager->SetPreloadBundlesProvider(provider.get());
        provider->UpdateBundles();
    }
    void TearDown() override {
        engine::Application::State().internetReachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
        // The provider goes before the base TearDown unloads the bundles and removes the folder it
        // worked over.
        provider.reset();
        ContentTest::TearDown();
    }

    std::unique_ptr<LocalTagConfigProvider> tags;
    std::shared_ptr<BingoConfig> config;
    std::shared_ptr<GameFlow> flow;
    std::unique_ptr<PreloadBundlesProvider> provider;
};

}  // namespace

TEST_F(BuiltInRoomsTest, EveryRoomBundleIsShippedAndNeedsNoDownload) {
    std::set<std::string> shipped(Configuration::Instance().localAssetBundles.begin(),
                                  Configuration::Instance().localAssetBundles.end());
    // With an empty list the final loop would report every bundle as absent, so the test ends here
    // with a clearer reason.
    ASSERT_FALSE(shipped.empty());
    std::size_t rooms = 0;
    for (const GameList* list : {&flow->Games(), &flow->GamesVIP()})
        for (const auto& game : *list) {
            ++rooms;
            EXPECT_TRUE(manager->IsGameBundlesPreloaded(game)) << game->Name;
            for (const auto& url : game->GetAllAssetBundles()) EXPECT_TRUE(manager->IsFileCachedOrLocal(url)) << url;
        }
    // Counts the classic and VIP rooms together, without the exotic ones. The number also guards
    // the loop: two empty lists would pass every check inside it and only fail here.
    EXPECT_EQ(rooms, 10u);
    EXPECT_FALSE(provider->GetAssetBundleToPreload());  // nothing left to fetch
    for (const auto& [url, data] : provider->BundlesByUrl()) EXPECT_TRUE(shipped.count(data.FileName)) << url;
}

TEST_F(BuiltInRoomsTest, ARoomLoadsThroughItsBundlesAndItsSceneComesFromOne) {
    auto room = flow->GetGameByName("MeadowFair");
    ASSERT_TRUE(room);
    auto step = std::make_shared<LoadAssetBundlesAction>(room, manager, "ScenesManager");
    bool passed = false;
    // Failures are counted so the wait below ends on either outcome. A failed load then stops at
    // the check of passed at once, instead of using up the whole time limit.
    int failures = 0;
    step->SetNextAction(std::make_shared<FunctionalityAction>([&] { passed = true; }));
    auto sub = step->FailedToLoad.Add([&] { ++failures; });
    step->Execute();
    ASSERT_TRUE(Until([&] { return passed || failures; }));
    ASSERT_TRUE(passed);

    // Capture starts only after the bundles are in, so the last check concerns the splash and the
    // scene, not the load itself.
    engine::LogCapture log;
    auto splash = manager->LoadAssetFromAssetBundle<engine::Template>(AssetBundleObject::Splash, room->Splash->Url);
    ASSERT_TRUE(splash);
    EXPECT_TRUE(engine::Instantiate(splash));
    auto open = engine::SceneManager::LoadSceneAsync(room->Scene->Name);
    ASSERT_TRUE(Until([&] { return open->IsDone(); }));
    EXPECT_FALSE(open->Failed());
    EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "MeadowFair");
    auto* root = world.FindObjectOfType<engine::UIRoot>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->gameObject().name(), "MeadowFair");
    // The streamed message is evaluated only when the expectation fails, so front() is not reached
    // on an empty list.
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

TEST_F(BuiltInRoomsTest, EveryShippedBundleOpensAndItsAssetsBuildCleanly) {
    engine::LogCapture log;
    for (const auto& [url, data] : provider->BundlesByUrl()) {
        // Hold returns the load error, and an empty string means the bundle was loaded.
        ASSERT_EQ(Hold(url), "") << url;
        auto bundle = manager->FindLoadedBundle(url)->AssetBundle;
        for (const auto& name : bundle->GetAllAssetNames()) {
            // An asset that is not a template gives an empty result here and is passed over.
            if (auto made = bundle->LoadAsset<engine::Template>(name)) {
                EXPECT_TRUE(engine::Instantiate(made)) << url;
            }
        }
        // The key must be the one Hold uses by default. Under another key the reference would
        // stay, and the check that no bundle is left loaded could not pass.
        manager->RemoveReferenceFromAssetBundle(url, "test");
    }
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

// Each exotic room's scene, from its bundle, carries the room of its own game's controller.
TEST_F(BuiltInRoomsTest, EveryExoticRoomsSceneCarriesItsGame) {
    // Each entry pairs a room name with a test of the controller's class. The cast yields null for
    // another class and also for a null controller, so a scene without any controller fails the
    // expectation instead of crashing.
    const std::vector<std::pair<std::string, std::function<bool(GameControllerBase*)>>> rooms = {
        {"PharaohsTreasure", [](GameControllerBase* c) { return dynamic_cast<MultiBingoGameController*>(c); }},
        {"PizzaTime", [](GameControllerBase* c) { return dynamic_cast<UpgradeGameController*>(c); }},
        {"GiraffeFamily", [](GameControllerBase* c) { return dynamic_cast<TwoColumnsGameController*>(c); }},
        {"HappyFlight", [](GameControllerBase* c) { return dynamic_cast<HappyFlightGameController*>(c); }},
        {"DwarfsKingdom", [](GameControllerBase* c) { return dynamic_cast<AIGameController*>(c); }},
    };
    // Fails when an exotic room is added to the configuration without an entry in the table above.
    ASSERT_EQ(flow->ExoticGames().size(), rooms.size());
    for (const auto& [name, isItsGame] : rooms) {
        SCOPED_TRACE(name);
        std::shared_ptr<ExoticGame> room;
        for (const auto& game : flow->ExoticGames())
            if (game->Name == name) room = game;
        ASSERT_TRUE(room);
        auto step = std::make_shared<LoadAssetBundlesAction>(room, manager, "ScenesManager");
        bool passed = false;
        step->SetNextAction(std::make_shared<FunctionalityAction>([&] { passed = true; }));
        step->Execute();
        // Nothing listens for a failed load in this test, so a failure shows up as this wait
        // running out of time.
        ASSERT_TRUE(Until([&] { return passed; }));
        engine::LogCapture log;
        auto open = engine::SceneManager::LoadSceneAsync(room->Scene->Name);
        ASSERT_TRUE(Until([&] { return open->IsDone(); }));
        ASSERT_FALSE(open->Failed());
        // The rooms are opened one after another in the same world, so Instance() must already
        // refer to the controller of the scene just opened, not to one from the previous turn.
        EXPECT_TRUE(isItsGame(GameControllerBase::Instance()));
        EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
    }
}
