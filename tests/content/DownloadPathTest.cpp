// The real download path: bundles fetched over HTTP from a loopback server through the resources
// queue, opened, written into the disk cache and opened from it again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContentTestSupport.h"
#include "engine/template/Template.h"
#include "support/ZipBuilder.h"

using contenttest::ContentTest;
using contenttest::SimpleBundle;
using engine::FileSystem;
using ErrorType = DownloadManager::ErrorType;

namespace {
// Adds nothing to the fixture and just gives these tests a suite name of their own.
class DownloadPathTest : public ContentTest {};
}  // namespace

TEST_F(DownloadPathTest, ABundleIsDownloadedOpenedCachedAndLaterOpenedFromTheCache) {
    MakeManager();
    auto data = Served("/rooms/meadow/portal.bundle", SimpleBundle("rooms/meadow/portal"));
    Register({data});
    EXPECT_TRUE(manager->IsNeedToPreloadAssetBundle(data.Url));
    // Without a second argument Hold uses the key "test", the one that the removal below has to
    // name.
    EXPECT_EQ(Hold(data.Url), "");
    EXPECT_FALSE(manager->IsAssetBundleNeedToBeLoaded(data.Url));
    auto art = manager->LoadAssetFromAssetBundle<engine::Template>("Main", data.Url);
    ASSERT_TRUE(art);
    EXPECT_TRUE(engine::Instantiate(art));
    // Storing is part of the load, so the file is in the cache by the time Hold returns.
    EXPECT_TRUE(TheCache().Exists("rooms/meadow/portal.bundle"));
    EXPECT_FALSE(manager->IsNeedToPreloadAssetBundle(data.Url));
    EXPECT_EQ(server.Hits("/rooms/meadow/portal.bundle"), 1);
    EXPECT_TRUE(failed.empty());

    // Closed with its last holder, then opened again: from the cache, not the network.
    manager->RemoveReferenceFromAssetBundle(data.Url, "test");
    EXPECT_TRUE(manager->IsAssetBundleNeedToBeLoaded(data.Url));
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
    EXPECT_EQ(Hold(data.Url), "");
    EXPECT_EQ(server.Hits("/rooms/meadow/portal.bundle"), 1);
}

TEST_F(DownloadPathTest, EveryBrokenAnswerEndsTheLoadWithItsErrorAndNothingIsCached) {
    MakeManager();
    // Keeps the case of the slow answer short. The setting is static, so it holds for all loaders
    // and not just for the one that times out.
    AssetBundleLoaderBase::SetRequestTimeoutSeconds(0.5);
    auto good = SimpleBundle("good");
    // A zip file keeps its directory of entries at the end, so the first half alone cannot be
    // opened.
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    // Shared by the two archives below, so that it is their other entry that gets them refused and
    // not a missing manifest.
    std::string manifest = R"({"format":1,"name":"evil"})";
    struct Case {
        std::string path;
        std::string error;  // the start of the load's error
    };
    std::vector<Case> cases = {
        {"/missing.bundle", "ResponseCode-404"},
        {"/broken.bundle", "ResponseCode-500"},
        {"/dropped.bundle", ""},  // a connection error: the transfer's own text
        {"/slow.bundle", "Request timeout"},
        {"/truncated.bundle", "Failed to load bundle truncated.bundle from memory"},
        {"/page.bundle", "Failed to load bundle page.bundle from memory"},
        {"/escape.bundle", "Failed to load bundle escape.bundle from memory"},
        {"/bomb.bundle", "Failed to load bundle bomb.bundle from memory"},
    };
    server.ServeStatus("/missing.bundle", 404);
    server.ServeStatus("/broken.bundle", 500);
    server.ServeDropped("/dropped.bundle", good);
    server.ServeSlow("/slow.bundle", good);
    server.ServeBytes("/truncated.bundle", truncated);
    // The request itself succeeds here, so the fault shows only when the bytes are opened as a
    // bundle.
    server.ServeBytes("/page.bundle", testsupport::ZipBuilder::Bytes("<html>Not here</html>"));
    // The entry name climbs two folders up. The check after the loop looks for a file at exactly
    // that place.
    server.ServeBytes("/escape.bundle", testsupport::ZipBuilder().Add("manifest.json", manifest).Add("../../x", "x").Build());
    // The second entry is one byte over the limit, the smallest size that must be refused.
    server.ServeBytes("/bomb.bundle", testsupport::ZipBuilder()
                                          .Add("manifest.json", manifest)
                                          .Add("zeros", std::string(engine::AssetBundle::MaxEntryBytes + 1, '\0'))
                                          .Build());
    std::vector<AssetBundleData> all;
    // The file name is the path without its slash: "/page.bundle" becomes "page.bundle", the name
    // quoted in the expected error.
    for (auto& c : cases) all.emplace_back(server.Url(c.path), c.path.substr(1), 0, false, false);
    Register(all);
    // All cases run on one manager, so a failed load must leave it able to start the next. The log
    // and the failure list start empty each time, which lets the checks ask for exactly one
    // failure per case.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        engine::LogCapture log;
        failed.clear();
        std::string error = Hold(all[i].Url);
        EXPECT_FALSE(error.empty()) << cases[i].path;
        // A match looked for at position 0 alone is a test of how the error starts, so the rest of
        // the text may vary.
        EXPECT_EQ(error.rfind(cases[i].error, 0), 0u) << cases[i].path << ": " << error;
        // A bundle that arrives but cannot be opened is reported to the player in the same way as
        // a failed connection.
        EXPECT_EQ(failed, std::vector<ErrorType>{ErrorType::InternetConnection}) << cases[i].path;
        EXPECT_TRUE(log.ContainsError("[ASSET_BUNDLES] Failed to load asset bundle: " + all[i].Url)) << cases[i].path;
        EXPECT_FALSE(TheCache().Exists(all[i].FileName)) << cases[i].path;
        EXPECT_TRUE(manager->IsAssetBundleNeedToBeLoaded(all[i].Url));
    }
    server.ReleaseSlow();
    EXPECT_FALSE(FileSystem::Exists(CacheFolder() / ".." / ".." / "x"));
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(DownloadPathTest, AFullDiskBlocksTheCacheAndTheLoadGoesOnOnceSpaceIsFreed) {
    MakeManager({500, 100, 200, 150});
    auto data = Served("/a.bundle", SimpleBundle("a"));
    Register({data});
    FileSystem::SetFreeSpaceOverrideMB(50);
    manager->AddReferenceToAssetBundle(data.Url, "test");
    ASSERT_TRUE(Until([&] { return manager->IsCacheBlocked(); }));
    // The player is told while the load is still waiting, and told once. The load itself has not
    // failed.
    EXPECT_EQ(failed, std::vector<ErrorType>{ErrorType::NotEnoughDiskSpace});
    EXPECT_FALSE(manager->CanLoad());
    Frames(5);
    EXPECT_FALSE(loaded.count(data.Url));  // the loader waits for space

    // The player frees space outside the game and comes back.
    FileSystem::SetFreeSpaceOverrideMB(5000);
    int unblocks = 0;
    // Added before the pause, because the event is raised inside the resume call and the count is
    // checked with no frame in between.
    auto subscription = manager->CacheUnblocked().Add([&] { ++unblocks; });
    world.SendApplicationPause(true);
    world.SendApplicationPause(false);
    EXPECT_EQ(unblocks, 1);
    // The waiting load goes on by itself, without a new reference being added.
    ASSERT_TRUE(Until([&] { return loaded.count(data.Url) > 0; }));
    EXPECT_EQ(loaded[data.Url], "");
    EXPECT_TRUE(TheCache().Exists("a.bundle"));
}

TEST_F(DownloadPathTest, ABundleThatCannotBeStoredIsADiskErrorAndIsClosed) {
    MakeManager();
    auto data = Served("/a.bundle", SimpleBundle("a"));
    Register({data});
    // A folder where the cache folder should be: every write fails without blocking the cache.
    std::filesystem::create_directories(DataFolder());
    // The data folder was created first because this file needs a parent. With a plain file in its
    // place, the cache folder cannot be made.
    ASSERT_TRUE(FileSystem::WriteAllText(CacheFolder(), "not a folder"));
    engine::LogCapture log;
    EXPECT_EQ(Hold(data.Url), "DiskError");
    EXPECT_EQ(failed, std::vector<ErrorType>{ErrorType::DiskError});
    EXPECT_TRUE(log.ContainsError("[CACHE] Failed to write file a.bundle to cache"));
    // A full disk blocks the cache until space is freed. Other write errors fail just this load,
    // since freeing space would not help.
    EXPECT_FALSE(manager->IsCacheBlocked());
    // The bundle opened before the write failed is not left open.
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
    EXPECT_TRUE(manager->IsAssetBundleNeedToBeLoaded(data.Url));
}

TEST_F(DownloadPathTest, ACachedFileThatDoesNotOpenIsDroppedAndDownloadedAgain) {
    MakeManager();
    auto bytes = SimpleBundle("a");
    auto data = Served("/a.bundle", bytes);
    // Taken from the very bytes that are served, so each download matches it, while the damaged
    // file written below does not.
    data.Crc = engine::AssetBundle::Crc32(bytes);
    Register({data});
    EXPECT_EQ(Hold(data.Url), "");
    manager->RemoveReferenceFromAssetBundle(data.Url, "test");
    // The bundle is closed, so the next Hold must read the file. Pending writes end first, or a
    // late one could put good bytes back over the damage.
    FileSystem::WaitForPendingWrites();
    ASSERT_TRUE(FileSystem::WriteAllBytes(TheCache().CacheFilePath("a.bundle"), testsupport::ZipBuilder::Bytes("rot")));

    // The damage is reported as a failure of this load, not hidden by a new download. The file and
    // its record go, so the next attempt finds nothing cached and uses the network.
    EXPECT_EQ(Hold(data.Url), "Failed to load bundle a.bundle from cache");
    EXPECT_FALSE(TheCache().Exists("a.bundle"));
    EXPECT_FALSE(FileSystem::Exists(TheCache().CacheFilePath("a.bundle")));
    // The record on disk is checked too, since an entry left there would still list a file that is
    // gone.
    auto record = Json::parse(*FileSystem::ReadAllText(RecordPath()));
    EXPECT_FALSE(record["FilesDictionary"].contains("a.bundle"));
    EXPECT_EQ(Hold(data.Url), "");  // fetched again
    // One request for the first load and one after the damaged file was dropped. The failed
    // attempt in between sent none.
    EXPECT_EQ(server.Hits("/a.bundle"), 2);
}

TEST_F(DownloadPathTest, ALoaderWhoseFileArrivedMeanwhileReadsItFromTheCache) {
    MakeManager();
    auto data = Served("/a.bundle", SimpleBundle("a"));
    Register({data});
    // Two loads wait their turn on the network channel; the first one writes the file.
    LoaderPtr first, second;
    // The flag asks for a preload, which stores the file and opens nothing. Both loaders are
    // created before either runs, so neither can find the file in the cache at that point.
    ASSERT_TRUE(TheCache().TryGetAssetBundleLoader(data, true, first));
    ASSERT_TRUE(TheCache().TryGetAssetBundleLoader(data, false, second));
    first->Load();
    second->Load();
    ASSERT_TRUE(Until([&] { return first->IsDone() && second->IsDone(); }));
    EXPECT_EQ(first->Error(), "");
    EXPECT_FALSE(first->AssetBundle());  // a preload opens nothing
    EXPECT_EQ(second->Error(), "");
    EXPECT_TRUE(second->AssetBundle());
    EXPECT_EQ(server.Hits("/a.bundle"), 1);
    EXPECT_FLOAT_EQ(second->Progress(), 0.0f);  // read from the cache: no web request

    // A preload of a cached file is done at once.
    LoaderPtr third;
    ASSERT_TRUE(TheCache().TryGetAssetBundleLoader(data, true, third));
    EXPECT_FLOAT_EQ(third->Progress(), 0.0f);
    third->Load();
    ASSERT_TRUE(Until([&] { return third->IsDone(); }));
    EXPECT_EQ(server.Hits("/a.bundle"), 1);
}

TEST_F(DownloadPathTest, PreloadsStoreOnlySoundBundles) {
    MakeManager();
    server.ServeBytes("/page.bundle", testsupport::ZipBuilder::Bytes("<html>"));
    AssetBundleData page(server.Url("/page.bundle"), "page.bundle", 0, false, false);
    Register({page});
    LoaderPtr loader;
    ASSERT_TRUE(TheCache().TryGetAssetBundleLoader(page, true, loader));
    loader->Load();
    ASSERT_TRUE(Until([&] { return loader->IsDone(); }));
    // A preload leaves no bundle open, but its bytes still have to open as one before they are
    // stored. Otherwise the bad file would surface only when someone needs it.
    EXPECT_EQ(loader->Error(), "Failed to load bundle page.bundle from memory");
    EXPECT_FALSE(TheCache().Exists("page.bundle"));
}
