/*
 * Tests the two queues a screen uses to fetch content: one for bundles, which holds what it
 * opened, and one for pictures, which counts the links to each. Both take addresses through
 * AddUrl, work on them as frames pass and report through events that the fixture gathers in lists.
 * The bundle queue is a holder in the DownloadManager, so removing an address or destroying the
 * queue releases the bundle. The last tests check how pictures are named, saved and read back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContentTestSupport.h"
#include "content/ImageLoader.h"
#include "content/LoadersQueues.h"
#include "engine/Application.h"

using contenttest::ContentTest;
using contenttest::SimpleBundle;
using engine::FileSystem;

namespace {

class LoadersQueuesTest : public ContentTest {
protected:
    // Reachability is shared by the whole process, so it is put back even when an offline test
    // stops early.
    void TearDown() override {
        engine::Application::State().internetReachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
        ContentTest::TearDown();
    }
    // The queue sits on an object of its own, so a test can destroy it as a closing screen would.
    // The subscription is kept in the fixture because it has to last beyond this call.
    AssetBundlesLoadersQueue* MakeBundleQueue() {
        auto* queue = engine::GameObject::Create("Screen")->AddComponent<AssetBundlesLoadersQueue>();
        bundleEvents = queue->Loaded().Add(
            [this](IAssetBundlesLoadersQueue&, const BundleLoadedEventArgs& args) { bundlesLoaded.push_back(args.Url); });
        return queue;
    }
    ImageLoadersQueue* MakeImageQueue() {
        auto* queue = engine::GameObject::Create("Avatars")->AddComponent<ImageLoadersQueue>();
        imageEvents = queue->Loaded.Add(
            [this](ImageLoadersQueue&, const ImageLoadeedEventArgs& args) { imagesLoaded.push_back(args.Url); });
        errorEvents = queue->Error.Add(
            [this](ImageLoadersQueue&, const ImageLoadeedErrorEventArgs& args) { imageErrors.push_back(args.Error); });
        return queue;
    }
    // Tests give pictures different sides, so the width of a loaded texture tells which file it
    // came from.
    std::vector<std::uint8_t> Png(int side) {
        std::string png = testsupport::BundleBuilder::Png(side, side);
        return {png.begin(), png.end()};
    }

    std::vector<std::string> bundlesLoaded, imagesLoaded, imageErrors;
    engine::Subscription bundleEvents, imageEvents, errorEvents;
};

}  // namespace

TEST_F(LoadersQueuesTest, ABundleQueueLoadsInOrderHoldsWhatItOpenedAndLetsGoWhenDestroyed) {
    MakeManager();
    auto a = Served("/a.bundle", SimpleBundle("a"));
    auto b = Served("/b.bundle", SimpleBundle("b"));
    Register({a, b});
    auto* queue = MakeBundleQueue();
    queue->AddUrl(a.Url);
    queue->AddUrl(b.Url);
    queue->AddUrl(a.Url);  // once
    ASSERT_TRUE(Until([&] { return bundlesLoaded.size() == 2; }));
    EXPECT_EQ(bundlesLoaded, (std::vector<std::string>{a.Url, b.Url}));
    EXPECT_TRUE(queue->IsAssetBundlesLoaded(a.Url));
    EXPECT_TRUE(queue->LoadAssetFromAssetBundle("Main", a.Url));

    // Asked again for a bundle it holds: raised in the next pass, no new load.
    queue->AddUrl(a.Url);
    Frames(2);
    // Two events from the first pass and one for the repeated request make three.
    EXPECT_EQ(bundlesLoaded.size(), 3u);
    EXPECT_EQ(server.Hits("/a.bundle"), 1);

    // One removal is enough although the address was added three times: a bundle address counts
    // once, unlike a picture.
    queue->RemoveUrl(a.Url);
    EXPECT_TRUE(manager->IsAssetBundleNeedToBeLoaded(a.Url));
    engine::Destroy(&queue->gameObject());
    Frame();
    // The queue was the last holder of b, and destroying it lets go of what it still held.
    EXPECT_TRUE(manager->IsAssetBundleNeedToBeLoaded(b.Url));
}

TEST_F(LoadersQueuesTest, AWaitForABundleRunsOnceWhenItOpensAtOnceWhenOpenAndNotOnceCancelled) {
    MakeManager();
    auto a = Served("/a.bundle", SimpleBundle("a"));
    auto b = Served("/b.bundle", SimpleBundle("b"));
    auto c = Served("/c.bundle", SimpleBundle("c"));
    Register({a, b, c});
    auto* queue = MakeBundleQueue();
    int readyA = 0, readyB = 0, readyC = 0;
    engine::Subscription waitA, waitB, waitC;
    // Queued first, so b opens while the wait for a is already in place.
    queue->AddUrl(b.Url);
    queue->WhenBundleLoaded(a.Url, waitA, [&] { ++readyA; });
    queue->WhenBundleLoaded(c.Url, waitC, [&] { ++readyC; });
    // Cancelling drops the callback but not the load. WhenBundleLoaded queued c itself, which is
    // why three bundles still arrive below.
    waitC.Reset();
    ASSERT_TRUE(Until([&] { return bundlesLoaded.size() == 3; }));
    // b opening first does not run the wait for a; a's runs once, even when a is raised again.
    EXPECT_EQ(readyA, 1);
    // The wait clears its own subscription once it has run, so the caller can see that it is over.
    EXPECT_FALSE(waitA);
    queue->AddUrl(a.Url);
    Frames(2);
    EXPECT_EQ(readyA, 1);
    EXPECT_EQ(readyC, 0);

    queue->WhenBundleLoaded(b.Url, waitB, [&] { ++readyB; });
    // b is open already, so the callback runs within the call and no subscription remains.
    EXPECT_EQ(readyB, 1);
    EXPECT_FALSE(waitB);
}

TEST_F(LoadersQueuesTest, DestroyingABundleQueueMidLoadReleasesThatBundleToo) {
    MakeManager();
    server.ServeSlow("/slow.bundle", SimpleBundle("slow"));
    std::string url = server.Url("/slow.bundle");
    Register({{url, "slow.bundle", 0, false, false}});
    auto* queue = MakeBundleQueue();
    queue->AddUrl(url);
    // Waits until the transfer is really under way, so the queue is destroyed in the middle of it.
    ASSERT_TRUE(Until([&] { return server.Hits("/slow.bundle") == 1; }));
    ASSERT_EQ(queue->CurrentDownloadingBundle(), url);
    engine::Destroy(&queue->gameObject());
    Frame();
    server.ReleaseSlow();
    // This event comes from the manager, not from the queue, which no longer exists. The load ends
    // with an error because its one holder left.
    ASSERT_TRUE(Until([&] { return loaded.count(url) > 0; }));
    EXPECT_EQ(loaded[url], "UnloadBundle");
    EXPECT_TRUE(manager->IsAssetBundleNeedToBeLoaded(url));
}

TEST_F(LoadersQueuesTest, OfflineOnlyCachedAndShippedBundlesAreServedAndFailuresComeBackLater) {
    WriteShipped("shipped.bundle", SimpleBundle("shipped"));
    MakeManager(kSettings, {"shipped.bundle"});
    AssetBundleData shipped("https://cdn.example/shipped.bundle", "shipped.bundle", 0, true, false);
    auto remote = Served("/remote.bundle", SimpleBundle("remote"));
    AssetBundleData consent(server.Url("/consent.bundle"), "consent.bundle", 0, false, true);
    Register({shipped, remote, consent});
    auto* queue = MakeBundleQueue();
    engine::Application::State().internetReachability = engine::NetworkReachability::NotReachable;
    // Added before the shipped bundle, so the queue has to pass over an address it cannot load yet
    // to reach one it can.
    queue->AddUrl(remote.Url);
    queue->AddUrl(shipped.Url);
    queue->AddUrl(consent.Url);
    ASSERT_TRUE(Until([&] { return bundlesLoaded.size() == 1; }));
    EXPECT_EQ(bundlesLoaded[0], shipped.Url);
    Frames(5);
    // Skipped addresses stay in the queue in the order they were added.
    EXPECT_EQ(queue->Urls(), (std::vector<std::string>{remote.Url, consent.Url}));
    EXPECT_EQ(server.Hits("/remote.bundle"), 0);

    engine::Application::State().internetReachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    // Nothing is added again: the queue finds the waiting address by itself once the network is
    // back.
    ASSERT_TRUE(Until([&] { return bundlesLoaded.size() == 2; }));
    Frames(5);
    // Needs consent with none given and nothing cached: skipped, kept.
    EXPECT_EQ(queue->Urls(), std::vector<std::string>{consent.Url});
}

TEST_F(LoadersQueuesTest, TwoViewsOfOnePictureShareOneLoad) {
    MakeManager();
    server.ServeBytes("/avatars/7.png", Png(3));
    auto* queue = MakeImageQueue();
    std::string url = server.Url("/avatars/7.png");
    queue->AddUrl(url, false);
    queue->AddUrl(url, false);
    ASSERT_TRUE(Until([&] { return imagesLoaded.size() == 1; }));
    queue->AddUrl(url, false);  // already there: within the call
    // The first two requests shared one event, and the third raises its own within the call, which
    // makes two.
    EXPECT_EQ(imagesLoaded.size(), 2u);
    EXPECT_EQ(server.Hits("/avatars/7.png"), 1);
    // Each AddUrl adds a link, even one answered from memory. The picture therefore goes only
    // after three removals.
    EXPECT_EQ(queue->Images().at(url)->LinksCount, 3);
    queue->RemoveUrl(url);
    queue->RemoveUrl(url);
    queue->RemoveUrl(url);
    EXPECT_TRUE(queue->Images().empty());
}

TEST_F(LoadersQueuesTest, APictureIsTriedTwiceAndEveryFailureIsReported) {
    MakeManager();
    server.ServeStatus("/gone.png", 404);
    auto* queue = MakeImageQueue();
    queue->AddUrl(server.Url("/gone.png"), true);
    ASSERT_TRUE(Until([&] { return imageErrors.size() == 2; }));
    // Gives a third attempt the time to show itself, if there were one.
    Frames(10);
    EXPECT_EQ(imageErrors.size(), 2u);
    EXPECT_EQ(server.Hits("/gone.png"), 2);
    EXPECT_NE(imageErrors[0].find("404"), std::string::npos);

    queue->AddUrl(server.Url("/avatar"), false);  // no extension
    // The second address adds two errors of its own to the two above, so index 2 is its first.
    ASSERT_TRUE(Until([&] { return imageErrors.size() == 4; }));
    EXPECT_EQ(imageErrors[2], "Invalid file extension");
}

TEST_F(LoadersQueuesTest, KeptPicturesAreNamedByTheWholeAddressAndReadBackFromDisk) {
    MakeManager();
    server.ServeBytes("/a/avatar.png", Png(2));
    server.ServeBytes("/b/avatar.png", Png(5));
    std::string a = server.Url("/a/avatar.png"), b = server.Url("/b/avatar.png");
    // Two addresses that end alike keep two files; none names a path of its own.
    EXPECT_NE(ImageLoader::LocalFileName(a), ImageLoader::LocalFileName(b));
    EXPECT_EQ(ImageLoader::LocalPath(a).parent_path(), DataFolder());
    // The dots in the address do not lead out of the data folder.
    EXPECT_EQ(ImageLoader::LocalPath("https://x.example/../../etc/passwd.png").parent_path(), DataFolder());
    std::string folderUrl = "https://x.example/frames/";
    // An address that ends in a slash still gets a name, with a default extension. The 5 is the
    // length of ".jpeg".
    EXPECT_EQ(ImageLoader::LocalFileName(folderUrl).substr(ImageLoader::LocalFileName(folderUrl).size() - 5), ".jpeg");
    EXPECT_EQ(ImageLoader::LocalFileName("https://x.example/avatar"), "");

    auto* queue = MakeImageQueue();
    queue->AddUrl(a, true);
    queue->AddUrl(b, true);
    ASSERT_TRUE(Until([&] { return imagesLoaded.size() == 2; }));
    // The event can come before the picture is on disk, because files are written in the
    // background.
    FileSystem::WaitForPendingWrites();
    EXPECT_TRUE(FileSystem::FileExists(ImageLoader::LocalPath(a)));
    EXPECT_TRUE(FileSystem::FileExists(ImageLoader::LocalPath(b)));

    // A later load reads the kept copy.
    auto loader = manager->GetImageLoader(b, true);
    loader->Load();
    ASSERT_TRUE(Until([&] { return loader->IsDone(); }));
    EXPECT_EQ(loader->Error(), "");
    ASSERT_TRUE(loader->Texture2D());
    // The side of 5 shows that it is the picture of b and not that of a, whose address ends alike.
    EXPECT_EQ(loader->Texture2D()->width, 5);
    EXPECT_EQ(server.Hits("/b/avatar.png"), 1);
}

TEST_F(LoadersQueuesTest, APictureThatCannotBeKeptIsStillUsed) {
    MakeManager();
    server.ServeBytes("/frame.gif", Png(4));  // a picture under an extension it cannot be kept as
    server.ServeBytes("/blocked.png", Png(4));
    // Something that is not a file where the copy should go.
    std::filesystem::create_directories(ImageLoader::LocalPath(server.Url("/blocked.png")) / "x");
    // A folder now stands at the path of the second picture, so writing a file there fails.
    engine::LogCapture log;
    for (const char* path : {"/frame.gif", "/blocked.png"}) {
        auto loader = manager->GetImageLoader(server.Url(path), true);
        loader->Load();
        ASSERT_TRUE(Until([&] { return loader->IsDone(); }));
        // Failing to save is logged, but it is not an error of the load: the texture from the
        // download is still handed out.
        EXPECT_EQ(loader->Error(), "") << path;
        EXPECT_TRUE(loader->Texture2D()) << path;
    }
    EXPECT_TRUE(log.ContainsError("isn't supported"));
    EXPECT_TRUE(log.ContainsError("[IMAGE_LOADER] Failed to save the picture of " + server.Url("/blocked.png")));
}
