/*
 * Checks reading, writing, deleting, file name rules and background writes against real files in a
 * temporary folder. Failures come back as false or an empty optional, and a LogCapture shows what
 * was logged about them. The free-space override and the data folders are process-wide settings,
 * so the tests that change them put them back before they end. Background writes hand their
 * completion callbacks to a poster; a small queue plays that part and runs them on the test
 * thread.
 */
#include "engine/storage/FileSystem.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include "TempFolder.h"
#include "engine/Debug.h"
#include "support/Watchdog.h"

namespace engine {
namespace {

using engine::testing::TempFolder;

TEST(FileSystem, WritesAndReadsTextAndBytes) {
    TempFolder folder;
    auto text = folder / "note.txt";
    EXPECT_TRUE(FileSystem::WriteAllText(text, "first version, longer than the second"));
    // The second text is shorter than the first, so a write that kept the old length would leave
    // the first text's tail behind.
    EXPECT_TRUE(FileSystem::WriteAllText(text, "second"));
    EXPECT_EQ(FileSystem::ReadAllText(text), "second");

    auto data = folder / "data.bin";
    FileSystem::Bytes bytes{0, 1, 2, 255, 0};
    EXPECT_TRUE(FileSystem::WriteAllBytes(data, bytes));
    EXPECT_EQ(FileSystem::ReadAllBytes(data), bytes);
    EXPECT_TRUE(FileSystem::WriteAllBytes(data, {}));
    // An empty file reads as an empty vector, which is distinct from the nullopt of a failed read.
    EXPECT_EQ(FileSystem::ReadAllBytes(data), FileSystem::Bytes{});

    // No temporary file is left beside the written ones.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 2);
}

TEST(FileSystem, FailuresAreLoggedAndAnswered) {
    TempFolder folder;
    LogCapture log;
    EXPECT_EQ(FileSystem::ReadAllText(folder / "missing.txt"), std::nullopt);
    EXPECT_TRUE(log.ContainsError((folder / "missing.txt").string()));
    EXPECT_EQ(FileSystem::ReadAllBytes(folder.path()), std::nullopt);
    // Missing parent folders are not made by a write; CreateDirectory has to come first.
    EXPECT_FALSE(FileSystem::WriteAllText(folder / "no/such/folder.txt", "x"));
    EXPECT_TRUE(log.ContainsError((folder / "no/such/folder.txt").string()));
    // A folder in the way is not replaced by a file.
    FileSystem::CreateDirectory(folder / "dir");
    EXPECT_FALSE(FileSystem::WriteAllText(folder / "dir", "x"));
    EXPECT_TRUE(FileSystem::DirectoryExists(folder / "dir"));
}

TEST(FileSystem, FoldersAndDeletion) {
    TempFolder folder;
    auto nested = folder / "a/b/c";
    EXPECT_TRUE(FileSystem::CreateDirectory(nested));
    // Making a folder that exists and deleting something already gone both answer true: the result
    // tells whether the wanted state holds, not whether anything changed.
    EXPECT_TRUE(FileSystem::CreateDirectory(nested));
    EXPECT_TRUE(FileSystem::DirectoryExists(nested));
    ASSERT_TRUE(FileSystem::WriteAllText(nested / "f.txt", "x"));
    EXPECT_TRUE(FileSystem::Exists(nested / "f.txt"));
    EXPECT_TRUE(FileSystem::FileExists(nested / "f.txt"));
    EXPECT_FALSE(FileSystem::FileExists(nested));

    EXPECT_TRUE(FileSystem::Delete(nested / "f.txt"));
    EXPECT_FALSE(FileSystem::Exists(nested / "f.txt"));
    EXPECT_TRUE(FileSystem::Delete(nested / "f.txt"));

    ASSERT_TRUE(FileSystem::WriteAllText(nested / "g.txt", "x"));
    EXPECT_TRUE(FileSystem::DeleteRecursive(folder / "a"));
    EXPECT_FALSE(FileSystem::Exists(folder / "a"));
    EXPECT_TRUE(FileSystem::DeleteRecursive(folder / "a"));

    LogCapture log;
    ASSERT_TRUE(FileSystem::WriteAllText(folder / "file", "x"));
    EXPECT_FALSE(FileSystem::CreateDirectory(folder / "file"));
    EXPECT_FALSE(log.Errors().empty());
}

TEST(FileSystem, FreeSpaceCanBeFixedByTests) {
    TempFolder folder;
    // No part of this path exists below the temporary folder, yet an answer is expected, so space
    // can be asked for before the folders are made.
    auto real = FileSystem::FreeSpaceMB(folder / "not/yet/made");
    ASSERT_TRUE(real.has_value());
    EXPECT_GE(*real, 0);
    FileSystem::SetFreeSpaceOverrideMB(12);
    EXPECT_EQ(FileSystem::FreeSpaceMB(folder.path()), 12);
    FileSystem::SetFreeSpaceOverrideMB(std::nullopt);
    EXPECT_NE(FileSystem::FreeSpaceMB(folder.path()), std::nullopt);
}

TEST(FileSystem, OnlySinglePathSegmentsAreFileNames) {
    struct Case {
        std::string text;
        bool safe;
    };
    const Case cases[] = {
        {"config.data", true},
        {"bundle_v2.bundle", true},
        {".hidden", true},
        {"a..b", true},
        {"...", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../config.data", false},
        {"a/b", false},
        {"/etc/passwd", false},
        {"dir/", false},
        {"a\\b", false},
        {"..\\x", false},
        {"C:x", false},
        {std::string("a\0b", 3), false},
        {"line\nbreak", false},
        {std::string(255, 'n'), true},
        {std::string(256, 'n'), false},
    };
    LogCapture log;
    // The three functions must agree on each name. "a..b" and "..." are plain names, unlike "."
    // and "..". Backslash and colon are refused although Unix allows them in names, and 255 bytes
    // pass where 256 do not.
    for (const auto& c : cases) {
        EXPECT_EQ(FileSystem::IsSinglePathSegment(c.text), c.safe) << c.text;
        EXPECT_EQ(FileSystem::SafeFileName(c.text).has_value(), c.safe) << c.text;
        auto joined = FileSystem::JoinInside("/data", c.text);
        EXPECT_EQ(joined.has_value(), c.safe) << c.text;
        if (joined) {
            EXPECT_EQ(joined->parent_path(), std::filesystem::path("/data")) << c.text;
        }
    }
    // The NUL is logged as a visible \x00, so the message shows the whole name instead of ending
    // after "a".
    EXPECT_TRUE(log.ContainsError("\"a\\x00b\""));
}

// A FIFO would block open() until a writer came, a device would never end: both are refused like
// files that cannot be read, and left where they are. A link to a regular file is still read.
TEST(FileSystem, WhatIsNotARegularFileIsRefusedWithoutBlocking) {
    testsupport::Watchdog watchdog("Reading a FIFO or a device");
    TempFolder folder;
    const auto fifo = folder / "config.data";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto device = folder / "device";
    std::filesystem::create_symlink("/dev/zero", device);
    const auto fifoLink = folder / "fifo-link";
    std::filesystem::create_symlink(fifo, fifoLink);
    // Each path gets five refused calls and a LogCapture of its own, hence exactly five errors per
    // round. IsRegularFileOrAbsent logs its refusal too, although it only answers a question. The
    // link to the FIFO shows that the check looks at the target of a link.
    for (const auto& path : {fifo, device, fifoLink, folder.path()}) {
        SCOPED_TRACE(path.string());
        LogCapture log;
        EXPECT_EQ(FileSystem::ReadAllText(path), std::nullopt);
        EXPECT_EQ(FileSystem::ReadAllBytes(path), std::nullopt);
        EXPECT_EQ(FileSystem::ReadFirstBytes(path, 24), std::nullopt);
        EXPECT_FALSE(FileSystem::AppendText(path, "line\n"));
        EXPECT_FALSE(FileSystem::IsRegularFileOrAbsent(path));
        EXPECT_EQ(log.Errors().size(), 5u);
        for (const std::string& error : log.Errors()) EXPECT_NE(error.find("not a regular file"), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    ASSERT_TRUE(FileSystem::WriteAllText(folder / "real.txt", "0123456789"));
    std::filesystem::create_symlink(folder / "real.txt", folder / "link.txt");
    EXPECT_EQ(FileSystem::ReadAllText(folder / "link.txt"), "0123456789");
    EXPECT_EQ(FileSystem::ReadFirstBytes(folder / "link.txt", 4), (FileSystem::Bytes{'0', '1', '2', '3'}));
    EXPECT_EQ(FileSystem::ReadFirstBytes(folder / "link.txt", 100)->size(), 10u);
    EXPECT_TRUE(FileSystem::IsRegularFileOrAbsent(folder / "link.txt"));
    // An absent path is acceptable, as AppendText may create the file there.
    EXPECT_TRUE(FileSystem::IsRegularFileOrAbsent(folder / "missing"));
}

TEST(FileSystem, AppendingMakesTheFileForItsUserAloneAndAddsAtTheEnd) {
    TempFolder folder;
    const auto log = folder / "service.log";
    EXPECT_TRUE(FileSystem::AppendText(log, "one\n"));
    EXPECT_TRUE(FileSystem::AppendText(log, "two\n"));
    EXPECT_EQ(FileSystem::ReadAllText(log), "one\ntwo\n");
    // The mode is opened to everybody between two appends. The next append must narrow it to owner
    // read and write again, so the restriction is not applied at creation alone.
    std::filesystem::permissions(log, std::filesystem::perms::all);
    EXPECT_TRUE(FileSystem::AppendText(log, "three\n"));
    EXPECT_EQ(std::filesystem::status(log).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Stands in for the main loop: the writer posts here, the test thread runs what was posted.
class MainQueue {
public:
    FileSystem::MainPoster Poster() {
        // The returned function keeps a plain pointer to this queue, so the queue must outlive
        // every write that was given the poster.
        return [this](std::function<void()> work) {
            {
                // The inner block releases the lock before the notification, so the woken thread
                // does not have to wait for it.
                std::lock_guard lock(mutex_);
                queue_.push_back(std::move(work));
            }
            ready_.notify_all();
        };
    }
    // Runs posted work until `count` items have run.
    void Run(std::size_t count) {
        // This waits without a time limit: asking for more items than are posted blocks forever.
        for (std::size_t done = 0; done < count; ++done) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !queue_.empty(); });
                // The item is moved out under the lock but run after it is released. Work that
                // posts again would otherwise deadlock, since the mutex is not recursive.
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

TEST(FileSystem, AsyncWritesLandInOrderAndReportOnTheMainLoop) {
    TempFolder folder;
    MainQueue main;
    auto file = folder / "cache.data";
    std::vector<std::string> results;
    std::vector<std::thread::id> threads;
    // Builds a callback for one write. The name is captured by copy because the parameter is gone
    // once this lambda returns; the two vectors are captured by reference. They need no lock, as
    // the callbacks run inside main.Run on the test thread, which the thread ids confirm.
    auto record = [&](std::string name) {
        return [&, name](bool ok) {
            results.push_back(name + (ok ? ":ok" : ":failed"));
            threads.push_back(std::this_thread::get_id());
        };
    };
    FileSystem::WriteAllBytesAsync(file, {'o', 'n', 'e'}, record("one"), main.Poster());
    FileSystem::WriteAllBytesAsync(file, {'t', 'w', 'o'}, record("two"), main.Poster());
    LogCapture log;
    FileSystem::WriteAllBytesAsync(folder / "missing/x", {'x'}, record("bad"), main.Poster());
    main.Run(3);
    FileSystem::WaitForPendingWrites();

    EXPECT_EQ(results, (std::vector<std::string>{"one:ok", "two:ok", "bad:failed"}));
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(FileSystem::ReadAllText(file), "two");
    EXPECT_TRUE(log.ContainsError("missing/x"));
}

TEST(FileSystem, AsyncWriteWithoutAPosterCompletesAtOnce) {
    TempFolder folder;
    std::optional<bool> result;
    FileSystem::WriteAllBytesAsync(
        folder / "now.bin", {1}, [&](bool ok) { result = ok; }, nullptr);
    // Nothing is waited for here: without a poster both the write and its callback are finished
    // when the call returns. An empty optional would mean that the callback did not run.
    EXPECT_EQ(result, true);
    EXPECT_EQ(FileSystem::ReadAllBytes(folder / "now.bin"), FileSystem::Bytes{1});
}

TEST(FileSystem, DataFoldersCanBeSet) {
    FileSystem::SetPersistentDataPath("/tmp/bingo-data");
    EXPECT_EQ(FileSystem::PersistentDataPath(), "/tmp/bingo-data");
    // An empty path brings back the default folder, which is not empty. Without this, later tests
    // in the process would see the path set here.
    FileSystem::SetPersistentDataPath({});
    EXPECT_FALSE(FileSystem::PersistentDataPath().empty());
    FileSystem::SetShippedDataPath("/tmp/bingo-shipped");
    EXPECT_EQ(FileSystem::ShippedDataPath(), "/tmp/bingo-shipped");
    FileSystem::SetShippedDataPath({});
    EXPECT_FALSE(FileSystem::ShippedDataPath().empty());
}

}  // namespace
}  // namespace engine
