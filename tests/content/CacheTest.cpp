/*
 * Drives a Cache directly, without a download manager, and checks which files it keeps, evicts or
 * refuses and what it writes to its record on disk. Tests call Init first, then store files of a
 * chosen size through Write, which steps the world until the asynchronous write is done. Disk
 * space is simulated through the free space override, a fixed number that does not move when files
 * are written or deleted. The recovery tests damage the folder or the record and then open a
 * second Cache over the same data folder, which plays the part of the next start. Several tests
 * delete the record on purpose, because its return is the proof that the cache wrote it again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "ContentTestSupport.h"
#include "content/AssetBundlesStatistic.h"
#include "content/Cache.h"
#include "core/UrlUtilities.h"

using contenttest::ContentTest;
using engine::FileSystem;

namespace {

// Builds filler content of the given size. The byte count is cut to a whole number, so 0.01 gives
// 10485 bytes rather than 10485.76.
std::vector<std::uint8_t> Megabytes(double mb) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(mb * 1024 * 1024), 7);
}

// Counts the three cache events from the moment the component exists, before Initialize, so an
// event raised while starting would be counted too.
class CacheTest : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        cache = engine::GameObject::Create("Cache")->AddComponent<Cache>();
        notEnough = cache->NotEnoughDiskSpace().Add([this] { ++notEnoughEvents; });
        low = cache->LowDiskSpace().Add([this] { ++lowEvents; });
        unblocked = cache->CacheUnblocked().Add([this] { ++unblockedEvents; });
    }
    // The settings are in megabytes: the largest total size of the cache, the free space at or
    // below which the disk counts as full, the free space at or below which it counts as low, and
    // the room that must be available before a blocked cache opens again.
    void Init(CacheSettings settings = {10, 100, 200, 5}) { cache->Initialize({}, settings, &queue, nullptr); }
    // Returns whether the file was stored. A refused write is an ordinary false, while a write
    // that never ends is reported as a test failure of its own. Init must have run before.
    bool Write(const std::string& name, double mb, bool required = false) {
        auto op = cache->WriteAsync(name, Megabytes(mb), required, false);
        EXPECT_TRUE(Until([&] { return op->IsDone(); }));
        return op->Result();
    }
    // Eviction candidates with the least recently used first; required files are not among them.
    std::vector<std::string> Order() const { return cache->Statistic().OrderToRemove(); }

    Cache* cache = nullptr;
    int notEnoughEvents = 0, lowEvents = 0, unblockedEvents = 0;
    engine::Subscription notEnough, low, unblocked;
};

}  // namespace

// Sizes are counted in whole kilobytes and then divided by 1024. 1572864 bytes are 1536 KB, hence
// 1.5; 1000 bytes do not fill one kilobyte and count as 0; 1024 * 1023 bytes are 1023 KB, just
// below one megabyte.
TEST(CacheSizes, MegabytesDropTheRemainingKilobytes) {
    EXPECT_FLOAT_EQ(Cache::GetSizeInMegabytes(std::int64_t{1572864}), 1.5f);
    EXPECT_FLOAT_EQ(Cache::GetSizeInMegabytes(std::int64_t{1000}), 0.0f);
    EXPECT_FLOAT_EQ(Cache::GetSizeInMegabytes(std::int64_t{1024 * 1023}), 1023.0f / 1024.0f);
    EXPECT_EQ(UrlUtilities::GetFileNameByUrl("https://cdn.example/rooms/a.bundle?v=3#x"), "a.bundle");
    EXPECT_EQ(UrlUtilities::GetFileNameByUrl("a.bundle"), "a.bundle");
}

// The two kinds of bound differ: the cache may be filled up to and including its maximum, but the
// space left on the disk must be strictly more than each limit to escape that state.
TEST_F(CacheTest, TheFitCheckHonoursItsBoundsExactly) {
    Init({10, 100, 200, 5});
    FileSystem::SetFreeSpaceOverrideMB(1000);
    EXPECT_EQ(cache->CanAddFileToCache(10), Cache::MemoryState::Ok);  // exactly the maximum passes
    // The disk would still have 989.5 MB left, so only the size of the cache decides here.
    EXPECT_EQ(cache->CanAddFileToCache(10.5f), Cache::MemoryState::CacheIsTooBig);
    FileSystem::SetFreeSpaceOverrideMB(205);
    EXPECT_EQ(cache->CanAddFileToCache(5), Cache::MemoryState::LowDiskSpace);  // left exactly 200
    FileSystem::SetFreeSpaceOverrideMB(105);
    EXPECT_EQ(cache->CanAddFileToCache(5), Cache::MemoryState::NotEnoughDiskSpace);  // left exactly 100
    // With nothing to add, 105 MB stay free: more than 100, so the disk is not full, but not more
    // than 200, so it is low.
    EXPECT_EQ(cache->CanAddFileToCache(0), Cache::MemoryState::LowDiskSpace);
}

TEST_F(CacheTest, WritesEvictTheLeastRecentlyUsedFilesThatAreNotRequired) {
    Init({10, 100, 200, 5});
    ASSERT_TRUE(Write("required.bundle", 3, true));
    ASSERT_TRUE(Write("a.bundle", 3));
    ASSERT_TRUE(Write("b.bundle", 3));
    EXPECT_EQ(Order(), (std::vector<std::string>{"a.bundle", "b.bundle"}));
    // Opening a marks it as used: b is now the least recently used.
    cache->LoadFromFile("a.bundle", 0);
    EXPECT_EQ(Order(), (std::vector<std::string>{"b.bundle", "a.bundle"}));
    // The cache holds 9 MB, and 3 more would make 12, above the maximum of 10. Removing b alone
    // brings it to 6, and c then makes 9, so eviction stops after one file.
    ASSERT_TRUE(Write("c.bundle", 3));
    EXPECT_FALSE(cache->Exists("b.bundle"));
    EXPECT_FALSE(FileSystem::FileExists(cache->CacheFilePath("b.bundle")));
    EXPECT_TRUE(cache->Exists("required.bundle"));
    EXPECT_FLOAT_EQ(cache->OccupiedSize(), 9.0f);

    // The record on disk says the same, in its format.
    auto record = Json::parse(*FileSystem::ReadAllText(RecordPath()));
    EXPECT_EQ(record["OrderToRemove"], Json::parse(R"(["a.bundle","c.bundle"])"));
    // Compared as text, so the form of the values counts as well: the size must be stored as 3.0,
    // not as 3.
    EXPECT_EQ(record["FilesDictionary"]["required.bundle"].dump(),
              R"({"FileName":"required.bundle","Required":true,"SizeInMegabytes":3.0})");
    EXPECT_FALSE(cache->IsCacheBlocked());
}

TEST_F(CacheTest, OpeningTheLastUsedFileDoesNotRewriteTheRecord) {
    Init();
    ASSERT_TRUE(Write("a.bundle", 1));
    ASSERT_TRUE(Write("b.bundle", 1));
    ASSERT_TRUE(FileSystem::Delete(RecordPath()));
    // b is already last in the order, so opening it changes nothing that would need saving.
    cache->LoadFromFile("b.bundle", 0);
    EXPECT_FALSE(FileSystem::FileExists(RecordPath()));
    // a moves behind b, so the order changes and the record has to come back.
    cache->LoadFromFile("a.bundle", 0);
    EXPECT_TRUE(FileSystem::FileExists(RecordPath()));
}

TEST_F(CacheTest, AFileThatCannotFitBlocksTheCacheUntilSpaceIsFreed) {
    Init({10, 100, 200, 5});
    ASSERT_TRUE(Write("required.bundle", 6, true));
    // 6 + 5 is 11, above 10, and the order to remove is empty because the one stored file is
    // required.
    EXPECT_FALSE(Write("big.bundle", 5));  // only a required file to evict
    EXPECT_TRUE(cache->IsCacheBlocked());
    EXPECT_EQ(notEnoughEvents, 1);
    EXPECT_FALSE(cache->Exists("big.bundle"));
    EXPECT_TRUE(cache->Exists("required.bundle"));

    // Still not enough room for the unblock size.
    FileSystem::SetFreeSpaceOverrideMB(150);
    cache->CheckBlockedState();
    EXPECT_TRUE(cache->IsCacheBlocked());
    // occupied 6 + 5 > 10: still too big, whatever the disk says.
    FileSystem::SetFreeSpaceOverrideMB(10000);
    cache->CheckBlockedState();
    EXPECT_TRUE(cache->IsCacheBlocked());
    cache->RemoveFile("required.bundle");
    // The cache is now empty: 0 + 5 fits into 10, and 9995 MB would stay free, well above 200.
    cache->CheckBlockedState();
    EXPECT_FALSE(cache->IsCacheBlocked());
    // Exactly one event: the two checks that left the cache blocked must not have raised it.
    EXPECT_EQ(unblockedEvents, 1);
}

TEST_F(CacheTest, LowFreeSpaceStillWritesAndWarnsAFullDiskBlocks) {
    // The maximum of 500 is far above what is written here, so every decision in this test comes
    // from the free space.
    Init({500, 100, 200, 150});
    ASSERT_TRUE(Write("old.bundle", 1));
    FileSystem::SetFreeSpaceOverrideMB(201);  // 200 left after the write: low
    // Evicting old.bundle does not raise the simulated free space, so the state is still low when
    // no candidates remain.
    EXPECT_TRUE(Write("new.bundle", 1));
    // The free space stays low after evicting everything that may go: written anyway, with a warning.
    EXPECT_EQ(lowEvents, 1);
    EXPECT_FALSE(cache->Exists("old.bundle"));
    EXPECT_TRUE(cache->Exists("new.bundle"));
    EXPECT_FALSE(cache->IsCacheBlocked());

    FileSystem::SetFreeSpaceOverrideMB(50);  // a full disk
    // 49 MB would be left, below the limit of 100. As the override stays at 50, evicting
    // new.bundle cannot help and the write is refused.
    EXPECT_FALSE(Write("more.bundle", 1));
    EXPECT_TRUE(cache->IsCacheBlocked());
    EXPECT_EQ(notEnoughEvents, 1);
    EXPECT_FALSE(cache->Exists("new.bundle"));  // evicted on the way
}

TEST_F(CacheTest, EvictionStopsAtAFileThatCannotBeDeleted) {
    Init({10, 100, 200, 5});
    ASSERT_TRUE(Write("stuck.bundle", 2));
    ASSERT_TRUE(Write("other.bundle", 3));
    // Something that is not a plain file sits where the file was: it cannot be deleted.
    auto stuck = cache->CacheFilePath("stuck.bundle");
    ASSERT_TRUE(FileSystem::Delete(stuck));
    // The inner folder matters: an empty folder could be removed like a file, one with content
    // cannot.
    std::filesystem::create_directories(stuck / "inside");
    engine::LogCapture log;
    // 5 MB are stored and 8 more would make 13. Both files would have to go, since 3 + 8 is still
    // 11, so a cache that carried on after the failed removal would also evict other.bundle and
    // then store the new one.
    EXPECT_FALSE(Write("new.bundle", 8));  // ends there, never loops
    EXPECT_TRUE(log.ContainsError("[CACHE] Failed to remove file stuck.bundle"));
    EXPECT_FALSE(cache->Exists("stuck.bundle"));  // left the record
    EXPECT_TRUE(cache->Exists("other.bundle"));  // not evicted after the failure
    EXPECT_TRUE(cache->IsCacheBlocked());
}

TEST_F(CacheTest, RecordNamesNeverEscapeTheCacheFolderNorShareAFile) {
    Init();
    // The names cover climbing out of the folder, absolute paths, equal last parts under different
    // folders, a bare parent reference, a drive with a backslash, and a name longer than common
    // file systems accept.
    std::vector<std::string> names = {"../escape.bundle", "/etc/passwd", "rooms/a/scene.bundle", "rooms/b/scene.bundle",
                                      "scene.bundle", "..", "C:\\x", std::string(300, 'n')};
    std::set<std::filesystem::path> paths;
    for (const auto& name : names) {
        auto path = cache->CacheFilePath(name);
        ASSERT_FALSE(path.empty()) << name;
        EXPECT_EQ(path.parent_path(), CacheFolder()) << name;
        // insert reports false for a path already seen, which would mean two names sharing one
        // file.
        EXPECT_TRUE(paths.insert(path).second) << name;
        // Eight files of 0.01 MB stay far below the maximum, so none is evicted before the final
        // check that all exist.
        ASSERT_TRUE(Write(name, 0.01)) << name;
    }
    // The two places where the climbing name would land: one folder above the cache folder, and
    // one above that.
    EXPECT_FALSE(FileSystem::Exists(DataFolder() / "escape.bundle"));
    EXPECT_FALSE(FileSystem::Exists(folder / "escape.bundle"));
    for (const auto& name : names) EXPECT_TRUE(cache->Exists(name)) << name;
    // Shipped bundles follow another rule: an unsuitable name gives an empty path, and a proper
    // one keeps its subfolders.
    EXPECT_EQ(Cache::LocalBundlePath("../x.bundle"), std::filesystem::path());
    EXPECT_EQ(Cache::LocalBundlePath("/abs.bundle"), std::filesystem::path());
    EXPECT_EQ(Cache::LocalBundlePath("rooms/a/scene.bundle"), folder / "shipped" / "rooms" / "a" / "scene.bundle");
}

TEST_F(CacheTest, ACorruptRecordIsRebuiltFromTheFilesPresent) {
    Init();
    ASSERT_TRUE(Write("rooms/a/portal.bundle", 1.5));
    ASSERT_TRUE(Write("b.bundle", 1));
    // A record write still in the queue could otherwise replace the damaged text written next.
    FileSystem::WaitForPendingWrites();
    ASSERT_TRUE(FileSystem::WriteAllText(RecordPath(), "{ this is not json"));

    auto* reopened = engine::GameObject::Create("Cache2")->AddComponent<Cache>();
    engine::LogCapture log;
    reopened->Initialize({}, {10, 100, 200, 5}, &queue, nullptr);
    EXPECT_TRUE(log.ContainsError("[ASSET_BUNDLES] Failed to read ab statistic:"));
    // The slashes are back although the file lies flat in the cache folder, so the full name must
    // be recoverable from the name on disk.
    EXPECT_TRUE(reopened->Exists("rooms/a/portal.bundle"));
    EXPECT_TRUE(reopened->Exists("b.bundle"));
    EXPECT_FLOAT_EQ(reopened->OccupiedSize(), 2.5f);
    // The rebuilt record is on disk and readable.
    AssetBundlesStatistic onDisk;
    onDisk.LoadFromFile(RecordPath());
    EXPECT_EQ(onDisk.FilesDictionary().size(), 2u);
}

TEST_F(CacheTest, AfterACrashTheRecordAndTheFilesAgree) {
    Init();
    ASSERT_TRUE(Write("kept.bundle", 1));
    ASSERT_TRUE(Write("lost.bundle", 1));
    FileSystem::WaitForPendingWrites();
    // The crash: a file written without its entry, a half-written file, an entry whose file is gone.
    ASSERT_TRUE(FileSystem::WriteAllBytes(cache->CacheFilePath("unrecorded.bundle"), Megabytes(2)));
    ASSERT_TRUE(FileSystem::WriteAllBytes(CacheFolder() / "kept.bundle.tmp-42-7", Megabytes(1)));
    ASSERT_TRUE(FileSystem::WriteAllBytes(CacheFolder() / "%H0123456789abcdef0123456789abcdef", Megabytes(1)));
    ASSERT_TRUE(FileSystem::Delete(cache->CacheFilePath("lost.bundle")));

    auto* reopened = engine::GameObject::Create("Cache2")->AddComponent<Cache>();
    reopened->Initialize({}, {10, 100, 200, 5}, &queue, nullptr);
    EXPECT_TRUE(reopened->Exists("kept.bundle"));
    EXPECT_TRUE(reopened->Exists("unrecorded.bundle"));
    EXPECT_FALSE(reopened->Exists("lost.bundle"));
    // 1 MB for kept.bundle and 2 for the unrecorded file, whose size can only come from the file
    // itself.
    EXPECT_FLOAT_EQ(reopened->OccupiedSize(), 3.0f);
    EXPECT_FALSE(FileSystem::Exists(CacheFolder() / "kept.bundle.tmp-42-7"));
    EXPECT_FALSE(FileSystem::Exists(CacheFolder() / "%H0123456789abcdef0123456789abcdef"));
    std::size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(CacheFolder())) files += entry.is_regular_file();
    // kept.bundle and unrecorded.bundle; a leftover under any other name would raise the count.
    EXPECT_EQ(files, 2u);
}

TEST_F(CacheTest, RegistrationProtectsRequiredFilesAndDeletesUnknownOnes) {
    Init();
    ASSERT_TRUE(Write("stays.bundle", 1));
    ASSERT_TRUE(Write("becomes-required.bundle", 1));
    ASSERT_TRUE(Write("gone.bundle", 1));
    ASSERT_TRUE(Write("was-required.bundle", 1, true));
    std::map<std::string, AssetBundleData> all;
    all["stays.bundle"] = AssetBundleData("u1", "stays.bundle", 0, false, false);
    all["becomes-required.bundle"] = AssetBundleData("u2", "becomes-required.bundle", 0, true, false);
    all["was-required.bundle"] = AssetBundleData("u3", "was-required.bundle", 0, false, false);
    // The map is the full list of known bundles: a stored file absent from it is deleted, and the
    // others take over its Required flag. A file that stops being required joins the end of the
    // removal order, one that becomes required leaves it.
    cache->UpdateBundlesRequirement(all);
    EXPECT_FALSE(cache->Exists("gone.bundle"));
    EXPECT_FALSE(FileSystem::Exists(cache->CacheFilePath("gone.bundle")));
    EXPECT_EQ(Order(), (std::vector<std::string>{"stays.bundle", "was-required.bundle"}));
    EXPECT_TRUE(cache->Statistic().Find("becomes-required.bundle")->Required);
    EXPECT_FALSE(cache->Exists(""));
}

// A registration or a start that leaves the record as it is writes nothing (each write of the record
// costs two flushes at every start); one that changes it writes it.
TEST_F(CacheTest, TheRecordIsWrittenOnlyWhenItChanges) {
    Init();
    ASSERT_TRUE(Write("kept.bundle", 1));
    ASSERT_TRUE(Write("other.bundle", 1));
    std::map<std::string, AssetBundleData> all;
    all["kept.bundle"] = AssetBundleData("u1", "kept.bundle", 0, false, false);
    all["other.bundle"] = AssetBundleData("u2", "other.bundle", 0, false, false);
    // The file is taken away behind the cache's back: only a write brings it back.
    ASSERT_TRUE(FileSystem::Delete(RecordPath()));
    cache->UpdateBundlesRequirement(all);
    EXPECT_FALSE(FileSystem::FileExists(RecordPath())) << "an unchanged registration";

    all["other.bundle"] = AssetBundleData("u2", "other.bundle", 0, true, false);
    cache->UpdateBundlesRequirement(all);
    ASSERT_TRUE(FileSystem::FileExists(RecordPath())) << "a requirement changed";
    AssetBundlesStatistic onDisk;
    onDisk.LoadFromFile(RecordPath());
    EXPECT_TRUE(onDisk.Find("other.bundle")->Required);

    // The next start reads the same record and registers the same bundles: nothing to write.
    auto* next = engine::GameObject::Create("NextCache")->AddComponent<Cache>();
    next->Initialize({}, {10, 100, 200, 5}, &queue, nullptr);
    // Deleted only after Initialize, which needs the record in place to read it.
    ASSERT_TRUE(FileSystem::Delete(RecordPath()));
    next->UpdateBundlesRequirement(all);
    EXPECT_FALSE(FileSystem::FileExists(RecordPath())) << "a start with the record unchanged";
}
