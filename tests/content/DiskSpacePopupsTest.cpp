/*
 * Checks how the low space warning and the critical popup open, stay and close, with a real
 * DownloadManager behind them. The fixture gives that manager to the popups manager, so a test can
 * block or free its cache and watch whether the popup follows. Free space is an override that
 * counts when something checks it: a cache write, a return from pause or a tap on Retry. The
 * override, the platform double and the dispatcher belong to the whole process, so the fixture
 * resets them around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "content/Cache.h"
#include "content/DiskSpacePopups.h"
#include "content/DownloadManager.h"
#include "content/ResourcesQueue.h"
#include "core/AndroidUtility.h"
#include "core/ApplicationManager.h"
#include "core/Dispatcher.h"
#include "engine/Debug.h"
#include "engine/Application.h"
#include "engine/storage/FileSystem.h"
#include "services/android/AndroidPlatform.h"
#include "support/RecordingAnalytic.h"
#include "ui/PopupsFixture.h"

namespace {

// The popups manager with a download manager whose cache can be blocked at will.
class DiskSpacePopupsTest : public PopupsTest {
protected:
    // The process id in the folder name keeps parallel runs apart. The data path and the free
    // space are set before the download manager is initialized, and the popups manager comes last
    // because it takes that download manager.
    DiskSpacePopupsTest() {
        folder = std::filesystem::temp_directory_path() / ("bingo-disk-popups-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        world.SetDataPath(folder.string());
        Dispatcher::ClearPending();
        Dispatcher::Initialize();
        engine::FileSystem::SetFreeSpaceOverrideMB(10000);
        services::AndroidPlatform::Instance().Reset();
        AndroidUtility::ResetForTests();
        downloads = engine::GameObject::Create("DownloadManager")->AddComponent<DownloadManager>();
        downloads->Initialize(nullptr, nullptr, {}, CacheSettings{10, 100, 200, 5}, &queue, nullptr, ApplicationMode::Full);
        application = engine::GameObject::Create("ApplicationManager")->AddComponent<ApplicationManager>();
        manager->Initialize(nullptr, nullptr, nullptr, nullptr, downloads, overlay);
    }
    // Pending writes end first, since they may still use the folder removed on the last line.
    ~DiskSpacePopupsTest() override {
        engine::FileSystem::WaitForPendingWrites();
        Dispatcher::ClearPending();
        engine::FileSystem::SetFreeSpaceOverrideMB(std::nullopt);
        engine::FileSystem::SetPersistentDataPath({});
        services::AndroidPlatform::Instance().Reset();
        AndroidUtility::ResetForTests();
        std::filesystem::remove_all(folder);
    }

    // A write that cannot fit blocks the cache.
    void BlockCache() {
        // The write is 1 MiB and 50 MB are free, so the cache's own limits refuse it, not the
        // disk. The refusal comes within the call, with no frame in between.
        engine::FileSystem::SetFreeSpaceOverrideMB(50);
        auto write = downloads->Cache()->WriteAsync("big.bundle", std::vector<std::uint8_t>(1024 * 1024), false, false);
        ASSERT_TRUE(write->IsDone());
        ASSERT_TRUE(downloads->IsCacheBlocked());
    }
    bool Shown(const char* row, PopupController* popup) {
        engine::GameObject* o = popup->gameObject().Find(row);
        return o && o->activeSelf();
    }
    // Compares the popup found under the path with this very one, so another popup with the same
    // path does not count.
    bool IsOpen(PopupController* popup) { return manager->FindPopup<PopupController>(popup->Path) == popup; }

    std::filesystem::path folder;
    ResourcesQueue queue;
    DownloadManager* downloads = nullptr;
    ApplicationManager* application = nullptr;
};

}  // namespace

TEST_F(DiskSpacePopupsTest, TheFreeUpRowNeedsAndroid71) {
    for (int level : {24, 25}) {
        world.Device().apiLevel = level;
        // Follows the new level, so nothing AndroidUtility kept from the pass before can decide
        // the row. Level 25 is Android 7.1.
        AndroidUtility::ResetForTests();
        // With true the rate limit is skipped: the second pass asks right after the first and
        // still gets a popup.
        auto* popup = manager->ShowLowDiskSpacePopup(true);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(Shown("Window/FreeUpButtons", popup), level == 25) << level;
        EXPECT_EQ(Shown("Window/OrdinaryButtons", popup), level == 24) << level;
        manager->HidePopup(popup, false);
        Frame();
    }
}

TEST_F(DiskSpacePopupsTest, TheLowSpaceWarningIsRateLimitedAndItsButtonsCloseIt) {
    world.Device().apiLevel = 30;
    auto* popup = manager->ShowLowDiskSpacePopup(false);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Text(popup, "Window/Header/Title"), "Low Disk Space");
    Tap(popup, "Window/FreeUpButtons/FreeUpSpace");
    Frames(2);
    EXPECT_EQ(hiddenNames, std::vector<std::string>{"Popups/NotEnoughDiskSpace"});
    EXPECT_EQ(services::AndroidPlatform::Instance().Calls().back(),
              "startActivityForResult android.os.storage.action.MANAGE_STORAGE 100");

    EXPECT_EQ(manager->ShowLowDiskSpacePopup(false), nullptr);  // within 300 s
    // 200 s after the popup is too early, while 200 + 101 = 301 s is late enough. The refused
    // requests in between do not restart the interval, or the last one would be refused too.
    Frame(200);
    EXPECT_EQ(manager->ShowLowDiskSpacePopup(false), nullptr);
    Frame(101);
    EXPECT_NE(manager->ShowLowDiskSpacePopup(false), nullptr);
    // The critical popup stamps the same interval.
    Frame(301);
    // The 301 s just passed end the interval of the last warning, so the refusal that follows
    // comes from this popup's stamp.
    manager->ShowNotEnoughDiskSpacePopup(application);
    EXPECT_EQ(manager->ShowLowDiskSpacePopup(false), nullptr);
}

TEST_F(DiskSpacePopupsTest, TheCriticalPopupClosesAsSoonAsTheCacheUnblocks) {
    // Shown while the cache is not blocked: it goes at once.
    auto* early = manager->ShowNotEnoughDiskSpacePopup(application);
    ASSERT_NE(early, nullptr);
    Frames(2);
    EXPECT_FALSE(IsOpen(early));

    BlockCache();
    world.Device().apiLevel = 30;
    auto* popup = manager->ShowNotEnoughDiskSpacePopup(application);
    ASSERT_NE(popup, nullptr);
    Tap(popup, "Window/FreeUpButtons/FreeUpSpace");
    Frames(2);
    EXPECT_TRUE(IsOpen(popup));  // the storage screen opened, the popup stays
    // Back without enough space: still open.
    world.SendApplicationPause(true);
    // Coming back gives the game a chance to check the space, but 50 MB are still reported, so the
    // cache stays blocked.
    world.SendApplicationPause(false);
    Frames(2);
    EXPECT_TRUE(IsOpen(popup));
    // Back with space freed: closed.
    engine::FileSystem::SetFreeSpaceOverrideMB(10000);
    world.SendApplicationPause(true);
    world.SendApplicationPause(false);
    Frames(2);
    EXPECT_FALSE(IsOpen(popup));
    EXPECT_FALSE(engine::Application::IsQuitRequested());
}

TEST_F(DiskSpacePopupsTest, TryAgainChecksTheSpaceAndCloseOrQuitEndTheGame) {
    BlockCache();
    world.Device().apiLevel = 24;
    auto* popup = manager->ShowNotEnoughDiskSpacePopup(application);
    ASSERT_NE(popup, nullptr);
    Tap(popup, "Window/OrdinaryButtons/Retry");
    EXPECT_TRUE(IsOpen(popup));  // nothing freed yet
    engine::FileSystem::SetFreeSpaceOverrideMB(10000);
    Tap(popup, "Window/OrdinaryButtons/Retry");
    Frames(2);
    EXPECT_FALSE(IsOpen(popup));
    // Retry itself unblocks the cache, with no pause and resume.
    EXPECT_FALSE(downloads->IsCacheBlocked());

    // The retry lifted the first block. Without a new one the second popup would close by itself,
    // as in the test above.
    BlockCache();
    auto* again = manager->ShowNotEnoughDiskSpacePopup(application);
    Tap(again, "Window/Close");  // the close button quits like Quit
    EXPECT_FALSE(engine::Application::IsQuitRequested());  // 0.1 s of real time later
    Frame(0.2);
    EXPECT_TRUE(engine::Application::IsQuitRequested());
}

TEST_F(DiskSpacePopupsTest, AStorageScreenThatFailsIsLoggedAndReported) {
    // Held here as well, so its errors can still be read after the services are cleared.
    auto recorded = std::make_shared<testsupport::RecordingAnalytic>();
    Analytic::SetServices({recorded});
    services::AndroidPlatform::Instance().FailNext("startActivityForResult", "android.content.ActivityNotFoundException");
    engine::LogCapture log;
    FreeUpSpaceDialog::Show();
    EXPECT_TRUE(log.ContainsError("[UNGROUPED] Failed to open the storage settings: android.content.ActivityNotFoundException"));
    Analytic::ClearServices();
    EXPECT_EQ(recorded->errors, std::vector<std::string>{"error_intent_manage_storage"});
}
