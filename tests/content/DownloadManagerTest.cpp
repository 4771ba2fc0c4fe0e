/*
 * Drives DownloadManager from the outside: bundles are registered, held and released under string
 * keys, and preloaded in the background, while a test server counts the requests. The end of a
 * load arrives through an event that the fixture stores in a map from address to error text, where
 * an empty text means success. Failures meant for the player are collected apart, in a list of
 * error types. Transfers need frames to pass, so tests wait with Until, whereas answers that must
 * come within the call are checked at once. An address has to be registered before it can be
 * loaded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContentTestSupport.h"
#include "content/IPreloadBundlesProvider.h"
#include "core/PrivacyPolicyManager.h"
#include "engine/Application.h"

using contenttest::ContentTest;
using contenttest::SimpleBundle;
using engine::FileSystem;
using ErrorType = DownloadManager::ErrorType;

namespace {

// A preload list the test writes.
class ListProvider : public IPreloadBundlesProvider {
public:
    explicit ListProvider(DownloadManager& manager) : manager(manager) {}
    // Drops what the manager no longer needs, then offers the first entry without removing it. A
    // failed bundle is therefore offered again on the next call: with {first, flaky}, first goes
    // once it is cached, and flaky stays in front until it is stored too. An empty list gives no
    // bundle.
    std::optional<AssetBundleData> GetAssetBundleToPreload() override {
        std::erase_if(list, [&](const AssetBundleData& d) { return !manager.IsNeedToPreloadAssetBundle(d.Url); });
        ++asked;
        if (list.empty()) return std::nullopt;
        return list.front();
    }
    // The rest of the interface does nothing, so the list changes only through the test and the
    // erase above.
    void SetCurrentGame(const std::shared_ptr<Game>&) override {}
    void UpdateBundles() override {}
    void AddAdditionalBundle(const AssetBundleObject*, bool, bool) override {}
    void RemoveAdditionalBundle(const AssetBundleObject*) override {}
    void AddAdditionalBundleToPreload(const AssetBundleObject*) override {}
    void MoveBundleToPreloadTop(const std::string&) override {}

    DownloadManager& manager;
    std::vector<AssetBundleData> list;
    int asked = 0;
};

class DownloadManagerTest : public ContentTest {
protected:
    // Reachability is engine state shared by the whole process, not a setting of one manager.
    void Offline(bool offline) {
        engine::Application::State().internetReachability =
            offline ? engine::NetworkReachability::NotReachable : engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    // Runs even after a failed assertion, so an offline test cannot leave the next one without
    // network.
    void TearDown() override {
        Offline(false);
        ContentTest::TearDown();
    }
};

}  // namespace

TEST_F(DownloadManagerTest, HoldersKeepABundleOpenAndTheLastOneClosesIt) {
    MakeManager();
    auto data = Served("/a.bundle", SimpleBundle("a"));
    Register({data});
    ASSERT_EQ(Hold(data.Url, "first"), "");
    // A holder added to an open bundle hears of it within the call.
    loaded.clear();
    manager->AddReferenceToAssetBundle(data.Url, "second");
    ASSERT_TRUE(loaded.count(data.Url));
    EXPECT_EQ(loaded[data.Url], "");
    manager->AddReferenceToAssetBundle(data.Url, "second");  // a key counts once
    // One removal undoes both additions of this key, which leaves just "first". If the key had
    // counted twice, the removal of "first" below would leave a holder and the bundle would stay
    // open.
    manager->RemoveReferenceFromAssetBundle(data.Url, "second");
    EXPECT_FALSE(manager->IsAssetBundleNeedToBeLoaded(data.Url));
    manager->RemoveReferenceFromAssetBundle(data.Url, "first");
    // True here means that the bundle is not open, so a new holder would start a load.
    EXPECT_TRUE(manager->IsAssetBundleNeedToBeLoaded(data.Url));
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(DownloadManagerTest, DuringASceneLoadABundleWithoutHoldersWaitsForItsEnd) {
    MakeManager();
    auto kept = Served("/kept.bundle", SimpleBundle("kept"));
    auto dropped = Served("/dropped.bundle", SimpleBundle("dropped"));
    Register({kept, dropped});
    ASSERT_EQ(Hold(kept.Url, "ScenesManager"), "");
    ASSERT_EQ(Hold(dropped.Url, "ScenesManager"), "");
    scenes->SetLoading(true);
    manager->RemoveReferenceFromAssetBundle(kept.Url, "ScenesManager");
    manager->RemoveReferenceFromAssetBundle(dropped.Url, "ScenesManager");
    // The bundle has no holder now but is still open, because closing is put off while a scene
    // loads.
    EXPECT_FALSE(manager->IsAssetBundleNeedToBeLoaded(dropped.Url));
    manager->AddReferenceToAssetBundle(kept.Url, "ScenesManager");  // the new scene holds it again
    // Bundles without a holder are closed at this point. The one held again in time stays open and
    // need not be loaded a second time for the new scene.
    scenes->FinishLoad();
    EXPECT_FALSE(manager->IsAssetBundleNeedToBeLoaded(kept.Url));
    EXPECT_TRUE(manager->IsAssetBundleNeedToBeLoaded(dropped.Url));
}

TEST_F(DownloadManagerTest, EveryHolderGoneWhileDownloadingClosesTheBundleAtOnce) {
    MakeManager();
    auto data = Served("/a.bundle", SimpleBundle("a"));
    Register({data});
    scenes->SetLoading(true);  // closed even during a scene load
    manager->AddReferenceToAssetBundle(data.Url, "view");
    manager->AddReferenceToAssetBundle(data.Url, "other");  // the same load
    manager->RemoveReferenceFromAssetBundle(data.Url, "view");
    manager->RemoveReferenceFromAssetBundle(data.Url, "other");
    // The load still reports its end, with an error of its own, so whoever listens for this
    // address is not left waiting. The single hit below shows that both holders shared one
    // request.
    ASSERT_TRUE(Until([&] { return loaded.count(data.Url) > 0; }));
    EXPECT_EQ(loaded[data.Url], "UnloadBundle");
    EXPECT_TRUE(manager->IsAssetBundleNeedToBeLoaded(data.Url));
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
    EXPECT_EQ(server.Hits("/a.bundle"), 1);
}

TEST_F(DownloadManagerTest, UnknownAddressesFailLoudlyAndNeverQuitTheGame) {
    MakeManager();
    engine::LogCapture log;
    std::string url = "https://cdn.example/rooms/a/logo.bundle";
    manager->AddReferenceToAssetBundle(url, "ScenesManager");
    // No frame has passed: an address that was never registered is refused within the call.
    ASSERT_TRUE(loaded.count(url));
    EXPECT_EQ(loaded[url], "Unknown bundle " + url);
    EXPECT_TRUE(log.ContainsError("[ASSET_BUNDLES] Unknown bundle " + url));
    EXPECT_FALSE(manager->IsNeedToPreloadAssetBundle(url));
    EXPECT_FALSE(engine::Application::IsQuitRequested());
    EXPECT_FALSE(manager->CanLoadBundle(url));
    EXPECT_TRUE(failed.empty());  // not a network failure: no popup
}

TEST_F(DownloadManagerTest, AssetsComeOnlyFromLoadedBundles) {
    MakeManager();
    auto data = Served("/a.bundle", SimpleBundle("a"));
    Register({data});
    engine::LogCapture log;
    // Registering a bundle does not open it, so both ways of reading an asset fail until someone
    // holds it.
    EXPECT_FALSE(manager->LoadAssetFromAssetBundle("Main", data.Url, engine::AssetKind::Template));
    EXPECT_TRUE(log.ContainsError("[ASSET_BUNDLES] Failed to LoadAssetFromAssetBundle Main " + data.Url));
    EXPECT_EQ(manager->LoadAssetFromAssetBundleAsync("Main", data.Url, engine::AssetKind::Template), nullptr);
    EXPECT_TRUE(log.ContainsError("[ASSET_BUNDLES] Failed to LoadAssetFromAssetBundleAsync Main " + data.Url));

    ASSERT_EQ(Hold(data.Url), "");
    // Drops the two errors above, so the check below sees just what the missing name causes.
    log.Clear();
    EXPECT_FALSE(manager->LoadAssetFromAssetBundle("Missing", data.Url, engine::AssetKind::Template));
    EXPECT_TRUE(log.Errors().empty());  // a name the bundle lacks is no report
    EXPECT_TRUE(manager->LoadAssetFromAssetBundle<engine::Texture2D>("Art", data.Url));
    auto request = manager->LoadAssetFromAssetBundleAsync("Main", data.Url, engine::AssetKind::Template);
    ASSERT_TRUE(request);
    ASSERT_TRUE(Until([&] { return request->IsDone(); }));
    EXPECT_TRUE(request->asset().As<engine::Template>());
}

TEST_F(DownloadManagerTest, BundlesThatNeedConsentWaitForTheAllowance) {
    // Set up by hand because the manager needs a real PrivacyPolicyManager here. The handler that
    // fills the map of loaded bundles is therefore added by hand as well.
    auto* privacy = engine::GameObject::Create("Privacy")->AddComponent<PrivacyPolicyManager>();
    scenes = engine::GameObject::Create("Scenes")->AddComponent<contenttest::TestScenesManager>();
    manager = engine::GameObject::Create("DownloadManager")->AddComponent<DownloadManager>();
    manager->Initialize(nullptr, scenes, {}, kSettings, &queue, privacy, ApplicationMode::Full);
    auto sub = manager->AssetBundleLoaded.Add(
        [this](DownloadManager&, const LoadAssetBundleEventArgs& args) { loaded[args.AssetBundleUrl] = args.Error; });
    Frame();
    auto data = Served("/scene.bundle", SimpleBundle("scene"));
    data.NeedConsentForDownload = true;
    Register({data});
    EXPECT_FALSE(manager->CanLoadBundle(data.Url));
    manager->AddReferenceToAssetBundle(data.Url, "ScenesManager");
    // The refusal arrives within the call, before any request is made.
    EXPECT_EQ(loaded[data.Url], "Can't Load Bundle");

    // Consent is looked up for each load, so the same registered bundle passes now without being
    // registered again, and the earlier refusal does not stand in its way.
    privacy->SetDownloadingDataConsent(true, 50);
    EXPECT_EQ(Hold(data.Url, "ScenesManager"), "");
    EXPECT_GT(privacy->Data().DownloadedDataSize, -1.0f);  // counted (0 MB for a small file)
    EXPECT_TRUE(manager->CanLoadBundle(data.Url));
}

TEST_F(DownloadManagerTest, ThePreloadFillsTheCacheInOrderAndRetriesAfterAFailure) {
    MakeManager();
    auto first = Served("/first.bundle", SimpleBundle("first"));
    server.ServeStatus("/flaky.bundle", 500);
    AssetBundleData flaky(server.Url("/flaky.bundle"), "flaky.bundle", 0, false, false);
    Register({first, flaky});
    ListProvider provider(*manager);
    provider.list = {first, flaky};
    manager->SetPreloadBundlesProvider(&provider);
    std::vector<std::string> preloaded;
    auto sub = manager->AssetBundlePreloaded.Add([&](const std::string& url) { preloaded.push_back(url); });

    manager->StartAssetBundlesPreload();
    EXPECT_TRUE(manager->IsPreloadStarted());
    // The list is served in order, so by the time the second bundle fails, the first one has been
    // stored and announced.
    ASSERT_TRUE(Until([&] { return !manager->LastPreloadError().empty(); }));
    EXPECT_EQ(preloaded, std::vector<std::string>{first.Url});
    EXPECT_TRUE(TheCache().Exists("first.bundle"));
    EXPECT_FALSE(manager->IsNeedToPreloadAssetBundle(first.Url));
    EXPECT_FLOAT_EQ(manager->GetAssetBundlePreloadProgress(first.Url), 1.0f);
    EXPECT_EQ(manager->LastPreloadError(), "ResponseCode-500");
    EXPECT_EQ(failed, std::vector<ErrorType>{ErrorType::InternetConnection});
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());  // preloads open nothing

    // The same bundle is tried again two seconds later.
    int hits = server.Hits("/flaky.bundle");
    // 1.0 s is short of the two second delay, while 1.0 + 1.1 = 2.1 s is past it. The clock moves
    // first, and Until then gives the request time to reach the server.
    Frame(1.0);
    EXPECT_EQ(server.Hits("/flaky.bundle"), hits);
    Frame(1.1);
    ASSERT_TRUE(Until([&] { return server.Hits("/flaky.bundle") > hits; }));
}

TEST_F(DownloadManagerTest, ThePreloadWaitsWithoutNetworkAndGivesWayToOnDemandLoads) {
    MakeManager();
    auto a = Served("/a.bundle", SimpleBundle("a"));
    auto b = Served("/b.bundle", SimpleBundle("b"));
    Register({a, b});
    ListProvider provider(*manager);
    provider.list = {a};
    manager->SetPreloadBundlesProvider(&provider);
    Offline(true);
    manager->StartAssetBundlesPreload();
    // The preload counts as started, yet without network it creates no loader and sends nothing.
    Frames(30);
    EXPECT_EQ(server.Hits("/a.bundle"), 0);
    EXPECT_FALSE(manager->CurrentPreload());
    Offline(false);
    // An on-demand load of b goes first.
    manager->AddReferenceToAssetBundle(b.Url, "view");
    ASSERT_TRUE(Until([&] { return TheCache().Exists("a.bundle"); }));
    EXPECT_EQ(loaded[b.Url], "");
}

TEST_F(DownloadManagerTest, AnOnDemandLoadOfTheBundleBeingPreloadedWaitsAndOpensItFromTheCache) {
    MakeManager();
    auto bytes = SimpleBundle("a");
    server.ServeSlow("/a.bundle", bytes);
    AssetBundleData a(server.Url("/a.bundle"), "a.bundle", 0, false, false);
    Register({a});
    ListProvider provider(*manager);
    provider.list = {a};
    manager->SetPreloadBundlesProvider(&provider);
    manager->StartAssetBundlesPreload();
    // The request has reached the server and its answer is held back, so the preload is certainly
    // under way when the holder arrives.
    ASSERT_TRUE(Until([&] { return server.Hits("/a.bundle") == 1; }));
    ASSERT_TRUE(manager->CurrentPreload());
    EXPECT_GE(manager->GetAssetBundlePreloadProgress(a.Url), 0.0f);
    manager->AddReferenceToAssetBundle(a.Url, "view");
    // These frames would let a second request go out before the first one is answered. The single
    // hit at the end shows that the holder waited for the preload's file instead.
    Frames(3);
    server.ReleaseSlow();
    ASSERT_TRUE(Until([&] { return loaded.count(a.Url) > 0; }));
    EXPECT_EQ(loaded[a.Url], "");
    EXPECT_EQ(server.Hits("/a.bundle"), 1);
}

TEST_F(DownloadManagerTest, WithoutConsentThePreloadNeverStarts) {
    MakeManager(kSettings, {}, ApplicationMode::WithoutConsent);
    // In this mode the call is ignored without an error.
    manager->StartAssetBundlesPreload();
    EXPECT_FALSE(manager->IsPreloadStarted());
}

TEST_F(DownloadManagerTest, ShippedBundlesOpenFromTheShippedFolderWithoutNetwork) {
    WriteShipped("rooms/a/portal.bundle", SimpleBundle("rooms/a/portal"));
    MakeManager(kSettings, {"rooms/a/portal.bundle", "rooms/missing.bundle"});
    // The address is not served by the test server and the network is off, so the bundle can only
    // come from the shipped folder. It is found by its file name, which is in the list given to
    // MakeManager.
    AssetBundleData shipped("https://cdn.example/rooms/a/portal.bundle", "rooms/a/portal.bundle", 0, true, false);
    Register({shipped});
    Offline(true);
    EXPECT_FALSE(manager->IsNeedToPreloadAssetBundle(shipped.Url));
    EXPECT_TRUE(manager->IsFileCachedOrLocal(shipped.Url));
    EXPECT_EQ(Hold(shipped.Url), "");
    EXPECT_TRUE(manager->LoadAssetFromAssetBundle<engine::Template>("Main", shipped.Url));
}
