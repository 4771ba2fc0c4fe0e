/*
 * Drives avatar loading in PlayerTexturesCache against a loopback HTTP server and checks what
 * reaches the server, the events and the disk. The fixture counts the loaded and not-found events,
 * and a switch it owns answers the cache's question whether loading is possible. A test starts a
 * load, steps the world until it ends, then compares counters, server hits and the kept file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "PlayerFixture.h"
#include "engine/storage/FileSystem.h"
#include "player/PictureLoader.h"
#include "player/PlayerTexturesCache.h"
#include "support/LoopbackServer.h"
#include "support/RealWait.h"

namespace {

using namespace player_test;

// An unreadable atlas gives an empty body, so the problem surfaces as a failed load in the tests
// that expect a picture.
std::vector<std::uint8_t> PngBytes() {
    auto bytes = engine::FileSystem::ReadAllBytes(engine::TextResources::Root() / "Atlases" / "Flags.png");
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

class TexturesCacheTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        cache = engine::GameObject::Create("Player")->AddComponent<PlayerTexturesCache>();
        // The lambda reads canLoad at each call, so a test can change the answer in the middle of
        // a load.
        cache->SetCanLoadCheck([this] { return canLoad; });
        loaded = cache->AvatarLoaded.Add([this] { ++avatarLoaded; });
        notFound = cache->AvatarLoadingError404.Add([this] { ++avatarNotFound; });
    }
    bool Settle() {
        return testsupport::StepUntil(*world, [this] { return !cache->IsAvatarLoading(); });
    }

    testsupport::LoopbackServer server;
    PlayerTexturesCache* cache = nullptr;
    bool canLoad = true;
    int avatarLoaded = 0, avatarNotFound = 0;
    // Declared after the counters, so they are destroyed before the integers their handlers
    // increment.
    engine::Subscription loaded, notFound;
};

TEST_F(TexturesCacheTest, AnImageIsLoadedAndKeptUnderAHashedName) {
    server.ServeBytes("/avatar.png", PngBytes());
    // The query holds path separators and dots, which must not find their way into the name of the
    // kept file.
    std::string url = server.Url("/avatar.png?user=../../etc/passwd");
    cache->LoadAvatar(url);
    EXPECT_TRUE(cache->IsAvatarLoading());
    ASSERT_TRUE(Settle());
    ASSERT_NE(cache->AvatarTexture(), nullptr);
    EXPECT_EQ(cache->AvatarTexture()->width, 1024);
    EXPECT_EQ(avatarLoaded, 1);
    EXPECT_EQ(cache->AvatarUrl(), url);
    // The file is written in the background, so looking for it before this wait would be a race.
    engine::FileSystem::WaitForPendingWrites();
    auto kept = folder.path() / PictureLoader::CACHE_FOLDER / PictureLoader::CacheFileName(url);
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_EQ(PictureLoader::CacheFileName(url).size(), 32u + 4u);
    // The next load reads the kept file.
    cache->LoadAvatar(url);
    EXPECT_FALSE(cache->IsAvatarLoading());
    EXPECT_EQ(server.Hits("/avatar.png"), 1);
    EXPECT_EQ(avatarLoaded, 2);
}

TEST_F(TexturesCacheTest, NotFoundIsReportedOnceWithoutASecondAttempt) {
    server.ServeStatus("/missing.png", 404);
    cache->LoadAvatar(server.Url("/missing.png"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(avatarNotFound, 1);
    EXPECT_EQ(server.Hits("/missing.png"), 1);
    EXPECT_EQ(cache->AvatarTexture(), nullptr);
}

TEST_F(TexturesCacheTest, AnAnswerThatIsNotAPictureIsTriedFiveTimesAndNothingIsKept) {
    std::string page = "<html>not a picture</html>";
    server.ServeBytes("/page.png", std::vector<std::uint8_t>(page.begin(), page.end()));
    cache->LoadAvatar(server.Url("/page.png"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(server.Hits("/page.png"), PlayerTexturesCache::MAX_AVATAR_LOADING_ATTEMPTS);
    // Giving up after the last attempt raises neither event; as both counters only grow, a zero
    // sum proves both are zero.
    EXPECT_EQ(avatarLoaded + avatarNotFound, 0);
    EXPECT_EQ(cache->AvatarTexture(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / PictureLoader::CACHE_FOLDER /
                                         PictureLoader::CacheFileName(server.Url("/page.png"))));
}

TEST_F(TexturesCacheTest, OfflineAFailedAttemptWaitsWithoutCounting) {
    std::string page = "x";
    server.ServeBytes("/bad.png", std::vector<std::uint8_t>(page.begin(), page.end()));
    // The switch does not hold back the first request, which still reaches the server; it holds
    // back the retry.
    canLoad = false;
    cache->LoadAvatar(server.Url("/bad.png"));
    testsupport::StepUntil(*world, [this] { return server.Hits("/bad.png") == 1; });
    // Twenty steps of 0.1 make 2 seconds of world time in which no second request may go out.
    for (int i = 0; i < 20; ++i) world->Step(0.1);
    EXPECT_EQ(server.Hits("/bad.png"), 1);
    EXPECT_TRUE(cache->IsAvatarLoading());
    canLoad = true;
    ASSERT_TRUE(Settle());
    // The total includes the request made before the switch was turned back on.
    EXPECT_EQ(server.Hits("/bad.png"), PlayerTexturesCache::MAX_AVATAR_LOADING_ATTEMPTS);
}

TEST_F(TexturesCacheTest, ALaterLoadSupersedesASlowOne) {
    server.ServeSlow("/slow.png", PngBytes());
    server.ServeBytes("/fast.png", PngBytes());
    cache->LoadAvatar(server.Url("/slow.png"));
    // The slow request must have reached the server first, or the second load would overtake
    // nothing.
    testsupport::StepUntil(*world, [this] { return server.Hits("/slow.png") == 1; });
    cache->LoadAvatar(server.Url("/fast.png"));
    EXPECT_TRUE(cache->IsAvatarLoading());
    ASSERT_TRUE(Settle());
    // The late answer is released after the fast picture has settled; the steps below give it the
    // chance to overwrite the result.
    server.ReleaseSlow();
    for (int i = 0; i < 10; ++i) world->Step(0.0);
    EXPECT_EQ(cache->AvatarUrl(), server.Url("/fast.png"));
    EXPECT_EQ(avatarLoaded, 1);
    EXPECT_FALSE(cache->IsAvatarLoading());
}

}  // namespace
