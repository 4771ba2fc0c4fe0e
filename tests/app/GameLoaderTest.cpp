/*
 * Drives the room loader inside a game launched headless, checking when a load begins and what it
 * leaves on the player, the scenes manager and the game context. The fixture launches the game
 * first, then Loader() builds a loader whose StartLoading signal counts into started, so a test
 * calls Load, perhaps answers the popup, and compares. Load's last argument asks for the popup:
 * without it the room starts within the call, with it the start waits for Play. The last two tests
 * leave that path: one loads rooms straight through the scenes manager to watch bundle references,
 * the other runs the second skin's loader.
 */
#include <gtest/gtest.h>

#include "StartUpFixture.h"
#include "content/AssetBundleData.h"
#include "content/DownloadManager.h"
#include "core/GameLoader.h"
#include "core/config/GameFlow.h"
#include "lobby/RoomPopups.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "ui/Popup.h"

namespace {

// The game loader in the running game, after a headless start.
class GameLoaderTest : public StartUpTest {
protected:
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor. A failed launch is therefore recorded, but the test body still runs.
    // The singletons are read after the launch, so they belong to the running game.
    GameLoaderTest() {
        EXPECT_TRUE(LaunchPastTheStartScene());
        flow = GameContext::GameFlow();
        player = Player::Instance();
        scenes = ScenesManager::Instance();
        started = 0;
    }
    // The fixture keeps one subscription, that of the latest loader built here, so started follows
    // one loader per test.
    std::unique_ptr<GameLoader> Loader(GamePreviewMode mode = GamePreviewMode::Standard) {
        auto loader = std::make_unique<GameLoader>(PopupsManager::Instance(), player, scenes, flow, mode,
                                                   PopupMode::WaitingInQueue);
        subscription = loader->StartLoading.Add([this] { ++started; });
        return loader;
    }
    std::shared_ptr<GameFlow> flow;
    Player* player = nullptr;
    ScenesManager* scenes = nullptr;
    int started = 0;
    engine::Subscription subscription;
};

TEST_F(GameLoaderTest, WithoutThePopupTheRoomStartsAtOnceOnTheGivenTrack) {
    // A marker no real count would equal: finding -1 again after Load shows that the direct path
    // does not write the player count.
    GameContext::SetCurrentGamePlayerCount(-1);
    auto loader = Loader();
    auto room = flow->Games()[0];
    loader->Load(room, XPMode::VIP, 0, false);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(player->ExperienceMode, XPMode::VIP);
    EXPECT_EQ(scenes->LastGame(), room);
    EXPECT_TRUE(scenes->IsLoading());
    EXPECT_EQ(GameContext::CurrentGamePlayerCount(), -1);
    EXPECT_FALSE(player->Statistic().LastPlayedExoticGame());  // a classic room changes nothing there
}

TEST_F(GameLoaderTest, TheRoomInfoPopupsPlayRecordsThePlayerCountAndStartsTheRoom) {
    auto loader = Loader();
    auto room = flow->Games()[0];
    loader->Load(room, XPMode::Classic, 2, true);
    EXPECT_EQ(started, 0);
    auto* popup = dynamic_cast<PortalInfoPopupController*>(Top());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->CurrentGame(), room);
    Press("Window/Play");
    EXPECT_EQ(started, 1);
    auto config = std::dynamic_pointer_cast<BingoRoomConfig>(room->RoomConfig);
    ASSERT_TRUE(config);
    // The recorded count may be anything from the room's minimum to its maximum, both included, so
    // the test checks the range and not one number.
    EXPECT_GE(GameContext::CurrentGamePlayerCount(), config->BotsCountMin);
    EXPECT_LE(GameContext::CurrentGamePlayerCount(), config->BotsCountMax);
    EXPECT_EQ(scenes->LastGame(), room);
}

TEST_F(GameLoaderTest, DecliningThePopupLoadsNothingAndTheExoticConfigFollowsTheLevelAtLoad) {
    ASSERT_FALSE(flow->ExoticGames().empty());
    auto exotic = std::static_pointer_cast<Game>(flow->ExoticGames()[0]);
    auto loader = Loader();
    loader->Load(exotic, XPMode::Classic, 0, true);
    // Checked while the popup is still open: the level's config is put on the exotic room by Load
    // itself, before the player answers.
    EXPECT_EQ(exotic->RoomConfig, flow->GetRoomConfigByLevel(player->Experience().Level()));
    Press("Window/Close");
    EXPECT_EQ(started, 0);
    EXPECT_EQ(scenes->LastGame(), nullptr);
    // Loaded for real: recorded as the last exotic game played.
    loader->Load(exotic, XPMode::Classic, 0, false);
    EXPECT_EQ(player->Statistic().LastPlayedExoticGame(), std::optional<std::string>(exotic->Name));
}

TEST_F(GameLoaderTest, PlayWhileTheRoomIsAlreadyThereChangesNothing) {
    auto room = flow->Games()[0];
    // An empty scene under the room's own name lets it become the loaded scene without its real
    // content.
    world->RegisterScene(room->Scene->Name, [](engine::World&) {});
    world->LoadSceneAsync(room->Scene->Name);
    Frames(3);
    GameContext::SetCurrentGamePlayerCount(-1);
    auto loader = Loader();
    loader->Load(room, XPMode::Classic, 0, true);
    Press("Window/Play");
    // Play finds the room's scene already there, so it neither signals a start nor replaces the -1
    // set above.
    EXPECT_EQ(started, 0);
    EXPECT_EQ(GameContext::CurrentGamePlayerCount(), -1);
}

TEST_F(GameLoaderTest, APreviewModeWithoutAPopupIsAnError) {
    auto loader = Loader(GamePreviewMode::QuestTask);
    EXPECT_THROW(loader->Load(flow->Games()[0], XPMode::Classic, 0, true), std::out_of_range);
    // The same mode passes when no popup is asked for; the error belongs to the popup path alone.
    EXPECT_NO_THROW(loader->Load(flow->Games()[0], XPMode::Classic, 0, false));
}

// The scene loader holds a room's bundles while the room is the last one loaded: another room lets
// them go, the same room again keeps them.
TEST_F(GameLoaderTest, LoadingAnotherRoomReleasesThePreviousRoomsBundles) {
    auto* downloads = DownloadManager::Instance();
    // A bundle counts as held only if its record exists and lists the scene loader's key. A
    // missing record and one kept by another holder both read as released.
    auto heldByScenes = [downloads](const std::string& url) {
        const LoadedAssetBundleData* record = downloads->FindLoadedBundle(url);
        return record && record->References.count(ScenesManager::DOWNLOAD_KEY) > 0;
    };
    // Waits before loading too, so a load still under way cannot mix with this one. A failed
    // ASSERT leaves only the lambda, and the test goes on.
    auto load = [this](const std::shared_ptr<Game>& room) {
        ASSERT_TRUE(Until([this] { return !scenes->IsLoading(); }));
        scenes->LoadGame(room);
        ASSERT_TRUE(Until([this] { return !scenes->IsLoading(); }));
        ASSERT_EQ(scenes->LastGame(), room);
    };
    auto first = flow->Games()[0];
    auto second = flow->Games()[1];
    const std::vector<std::string> firstBundles = first->GetAllAssetBundles();
    const std::vector<std::string> secondBundles = second->GetAllAssetBundles();
    // With an empty list the loops below would pass without checking anything.
    ASSERT_FALSE(firstBundles.empty());
    ASSERT_FALSE(secondBundles.empty());

    load(first);
    for (const auto& url : firstBundles) EXPECT_TRUE(heldByScenes(url)) << url;
    load(first);
    for (const auto& url : firstBundles) EXPECT_TRUE(heldByScenes(url)) << "the same room again: " << url;
    load(second);
    // Together with the next loop this needs two rooms with no bundle in common: a shared one
    // would have to be both released and held.
    for (const auto& url : firstBundles) EXPECT_FALSE(heldByScenes(url)) << "the previous room: " << url;
    for (const auto& url : secondBundles) EXPECT_TRUE(heldByScenes(url)) << url;
}

TEST_F(GameLoaderTest, TheSecondSkinStartsAPreloadedRoomAtOnceAndWaitsForOneThatIsNot) {
    auto make = [this] {
        return std::make_unique<VerdaneGameLoader>(PopupsManager::Instance(), player, scenes, flow,
                                                   GamePreviewMode::Standard, DownloadManager::Instance(),
                                                   OffersManager::Instance());
    };
    auto* downloads = DownloadManager::Instance();
    // A room whose bundles are shipped with the game needs no wait.
    std::shared_ptr<Game> ready, waiting;
    // Each pointer ends on the last room of its kind, or stays null if there is none, in which
    // case the preloaded half below is skipped.
    for (const auto& room : flow->Games())
        (downloads->IsGameBundlesPreloaded(room) ? ready : waiting) = room;
    if (ready) {
        auto loader = make();
        auto sub = loader->StartLoading.Add([this] { ++started; });
        // The popup is asked for here as well, yet a preloaded room starts within the call and
        // shows none.
        loader->Load(ready, XPMode::Classic, 0, true);
        EXPECT_EQ(started, 1);
        EXPECT_EQ(Top(), nullptr);
        // Lets the first room finish loading before the second half uses the same scenes manager.
        Until([this] { return !scenes->IsLoading(); });
    }
    // One that is not: the room-loading popup, and no start while the bundles are missing.
    auto room = std::make_shared<Game>();
    room->Name = "Faraway";
    room->Scene = std::make_shared<Scene>("faraway", "Faraway");
    // The .invalid top-level domain is reserved and never resolves, so the bundle cannot arrive
    // during the test.
    room->Scene->Url = "https://content.invalid/faraway/scene.bundle";
    // Known to the download manager, not in the cache: it must be fetched first.
    downloads->RegisterAllAssetBundles(
        {{"faraway_scene.bundle", AssetBundleData(room->Scene->Url, "faraway_scene.bundle", 0, false, false)}}, false);
    ASSERT_FALSE(downloads->IsGameBundlesPreloaded(room));
    auto loader = make();
    // The preloaded half may have counted one start already.
    started = 0;
    auto sub = loader->StartLoading.Add([this] { ++started; });
    loader->Load(room, XPMode::Classic, 0, true);
    EXPECT_EQ(started, 0);
    EXPECT_NE(dynamic_cast<RoomLoadingPopupController*>(Top()), nullptr);
    // A few more frames show that the start is really held back, not just delayed past the call.
    Frames(5);
    EXPECT_EQ(started, 0);
}

}  // namespace
