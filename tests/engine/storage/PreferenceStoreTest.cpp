/*
 * Checks a key-value store that answers from memory and writes its pending changes to a SQLite
 * file in one transaction when Save is called. The usual path is to change a store, save it, and
 * then read the file through a second store or a raw SQLite connection to see what really reached
 * it. Other tests put something unusable in the file's place and check whether it is moved aside
 * or left alone while the store runs in memory. Further tests count flushes to disk, or kill a
 * child process, to pin down what a save costs and guarantees.
 */
#include "engine/storage/PreferenceStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <limits>
#include <optional>
#include <vector>

#include "TempFolder.h"
#include "engine/Debug.h"
#include "engine/storage/BackgroundFlush.h"
#include "engine/storage/SqliteFiles.h"
#include "support/SqliteSyncCounter.h"
#include "support/Watchdog.h"

namespace engine {
namespace {

using engine::testing::TempFolder;

// gtest builds a new fixture object for each test. `folder` must stay declared before `file`:
// members are initialised in declaration order, and the path is made from the folder.
class PreferenceStoreTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::filesystem::path file = folder / "prefs.db";
};

// Values are readable before any Save. Getters do not convert between types: GetFloat on the int
// 42 answers its default 2.5, and GetInt on the text answers 7.
TEST_F(PreferenceStoreTest, ValuesAreVisibleAtOnceAndWrongTypesAnswerTheDefault) {
    PreferenceStore store(file);
    store.SetInt("i", 42);
    store.SetFloat("f", 1.5f);
    store.SetString("s", "text");

    EXPECT_EQ(store.GetInt("i", 0), 42);
    EXPECT_EQ(store.GetFloat("f", 0), 1.5f);
    EXPECT_EQ(store.GetString("s", ""), "text");
    EXPECT_TRUE(store.HasKey("s"));

    EXPECT_EQ(store.GetInt("s", 7), 7);
    EXPECT_EQ(store.GetFloat("i", 2.5f), 2.5f);
    EXPECT_EQ(store.GetString("i", "d"), "d");
    EXPECT_EQ(store.GetInt("absent", -1), -1);
    EXPECT_EQ(store.GetString("absent", "fallback"), "fallback");

    // A new type replaces the old value.
    store.SetString("i", "now text");
    EXPECT_EQ(store.GetInt("i", -9), -9);
    EXPECT_EQ(store.GetString("i"), "now text");

    store.DeleteKey("s");
    EXPECT_FALSE(store.HasKey("s"));
    EXPECT_EQ(store.GetString("s", "gone"), "gone");
}

TEST_F(PreferenceStoreTest, SavedValuesSurviveReopening) {
    // The explicit length keeps the NUL, which would otherwise end the string after "a", and 0xff
    // is not valid UTF-8. Used as both key and value, it shows that strings are stored by byte
    // count and come back unchanged.
    const std::string binary("a\0b\xff", 4);
    {
        PreferenceStore store(file);
        ASSERT_TRUE(store.IsPersistent());
        store.SetInt("min", std::numeric_limits<std::int32_t>::min());
        store.SetInt("max", std::numeric_limits<std::int32_t>::max());
        store.SetFloat("tenth", 0.1f);
        store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store.SetFloat("inf", -std::numeric_limits<float>::infinity());
        store.SetString("empty", "");
        store.SetString("utf8", "Bingo \xE2\x9C\x93");
        store.SetString(binary, binary);
        EXPECT_EQ(store.PendingChanges(), 8u);
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(store.PendingChanges(), 0u);
    }
    PreferenceStore store(file);
    EXPECT_EQ(store.Count(), 8u);
    EXPECT_EQ(store.GetInt("min", 0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store.GetInt("max", 0), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(store.GetFloat("tenth", 0), 0.1f);
    // NaN is unequal even to itself, so EXPECT_EQ cannot serve here. SQLite turns a NaN bound as a
    // double into NULL, so the store has to keep it in some way of its own; a lost value would
    // show as the default 0.
    EXPECT_TRUE(std::isnan(store.GetFloat("nan", 0)));
    EXPECT_EQ(store.GetFloat("inf", 0), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(store.HasKey("empty"));
    EXPECT_EQ(store.GetString("empty", "x"), "");
    EXPECT_EQ(store.GetString("utf8"), "Bingo \xE2\x9C\x93");
    EXPECT_EQ(store.GetString(binary), binary);
}

TEST_F(PreferenceStoreTest, ChangesWithoutSaveAreNotWritten) {
    {
        PreferenceStore store(file);
        store.SetInt("kept", 1);
        store.SetString("name", "old");
        ASSERT_TRUE(store.Save());
        // Replacing, deleting and adding a key are all tried, because the destructor must drop
        // each kind of pending change alike.
        store.SetInt("kept", 2);
        store.DeleteKey("name");
        store.SetInt("new", 3);
        // Destroyed without Save.
    }
    PreferenceStore store(file);
    EXPECT_EQ(store.GetInt("kept", 0), 1);
    EXPECT_EQ(store.GetString("name"), "old");
    EXPECT_FALSE(store.HasKey("new"));
}

TEST_F(PreferenceStoreTest, DeletionsAreSaved) {
    {
        PreferenceStore store(file);
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        ASSERT_TRUE(store.Save());
        store.DeleteKey("a");
        ASSERT_TRUE(store.Save());
    }
    {
        PreferenceStore store(file);
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_EQ(store.GetInt("b", 0), 2);
        store.DeleteAll();
        store.SetInt("c", 3);
        // DeleteAll counts as one change and "c" as the other. The deletion has to be applied
        // first, or it would take the new "c" with it.
        EXPECT_EQ(store.PendingChanges(), 2u);
        ASSERT_TRUE(store.Save());
    }
    PreferenceStore store(file);
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_EQ(store.GetInt("c", 0), 3);
}

TEST_F(PreferenceStoreTest, AFailingSaveWritesNothingAndKeepsTheChangesPending) {
    {
        PreferenceStore store(file);
        store.SetInt("a", 1);
        ASSERT_TRUE(store.Save());
    }
    // A trigger that refuses one key makes the middle of the save fail.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // RAISE(ABORT) undoes only the statement that failed and leaves the transaction open. The file
    // still holding a = 1 at the end therefore shows that the three writes share one transaction
    // that was not committed, while memory keeps a = 2 for another try.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON preferences WHEN NEW.key = 'bad' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    {
        PreferenceStore store(file);
        store.SetInt("a", 2);
        store.SetInt("bad", 1);
        store.SetInt("z", 3);
        LogCapture log;
        EXPECT_FALSE(store.Save());
        EXPECT_TRUE(log.ContainsError("refused"));
        EXPECT_EQ(store.PendingChanges(), 3u);
        EXPECT_EQ(store.GetInt("a", 0), 2);
    }
    PreferenceStore store(file);
    EXPECT_EQ(store.GetInt("a", 0), 1);
    EXPECT_FALSE(store.HasKey("z"));
}

TEST_F(PreferenceStoreTest, ACorruptFileIsMovedAsideAndAFreshStoreUsed) {
    {
        std::ofstream out(file, std::ios::binary);
        out << "this is not a database, just some garbage bytes \x01\x02\x03";
    }
    LogCapture log;
    PreferenceStore store(file);

    // A single error has to name both the original path and the new one, so that the old content
    // can be found again. The test knows only the start of the new name and searches the folder
    // for it.
    ASSERT_EQ(log.Errors().size(), 1u);
    std::string error = log.Errors().front();
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    std::filesystem::path moved;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().filename().string().starts_with("prefs.db.corrupt-")) moved = entry.path();
    ASSERT_FALSE(moved.empty());
    EXPECT_NE(error.find(moved.string()), std::string::npos) << error;
    std::ifstream kept(moved, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(content.starts_with("this is not a database"));

    EXPECT_TRUE(store.IsPersistent());
    EXPECT_EQ(store.Count(), 0u);
    store.SetString("after", "works");
    EXPECT_TRUE(store.Save());
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.GetString("after"), "works");
}

TEST_F(PreferenceStoreTest, ADatabaseOfAnotherShapeIsMovedAsideToo) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // This is a readable SQLite file with a table of the right name but without the columns key,
    // type and value. Being able to open the file is therefore not enough to accept it.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE preferences(x); INSERT INTO preferences VALUES(1);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    LogCapture log;
    PreferenceStore store(file);
    EXPECT_TRUE(log.ContainsError("moved it to"));
    EXPECT_TRUE(store.IsPersistent());
    store.SetInt("x", 1);
    EXPECT_TRUE(store.Save());
}

TEST_F(PreferenceStoreTest, AnotherProgramsDatabaseIsMovedAsideNotWrittenInto) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // This database is sound and merely lacks a preferences table. Creating one in it would
    // succeed, so the store has to look for other tables before it makes its own; the error names
    // the table it found.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE accounts(name); INSERT INTO accounts VALUES('kept');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    LogCapture log;
    PreferenceStore store(file);
    EXPECT_TRUE(log.ContainsError("accounts"));
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_EQ(store.Count(), 0u);
    std::filesystem::path moved;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().filename().string().starts_with("prefs.db.corrupt-")) moved = entry.path();
    ASSERT_FALSE(moved.empty());
    // The other program's file is whole and has none of our tables.
    ASSERT_EQ(sqlite3_open(moved.c_str(), &db), SQLITE_OK);
    // Starting at -1 keeps a query that did not call back from passing as a count of zero.
    int tables = -1;
    sqlite3_exec(
        db, "SELECT count(*) FROM sqlite_master WHERE name = 'preferences'",
        [](void* out, int, char** values, char**) {
            *static_cast<int*>(out) = std::atoi(values[0]);
            return 0;
        },
        &tables, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(tables, 0);
}

// Every other open failure is passing: the store runs in memory and the file keeps the progress.
TEST_F(PreferenceStoreTest, AHealthyFileThatCannotBeOpenedNowIsLeftAlone) {
    {
        PreferenceStore store(file);
        store.SetInt("level", 12);
        ASSERT_TRUE(store.Save());
    }
    // No free file descriptor: the lowest free number becomes the limit.
    int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowest);
    LogCapture log;
    // The optional allows the store to be built between the two setrlimit calls and to be used
    // after them. The limit is restored at once because the checks below open the folder and the
    // file themselves.
    std::optional<PreferenceStore> store;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    store.emplace(file);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_FALSE(store->IsPersistent());
    EXPECT_TRUE(log.ContainsError("in memory only"));
    store->SetInt("level", 1);
    EXPECT_FALSE(store->Save());
    // The store that held level 1 in memory goes first, so the 12 read below can only come from
    // the file.
    store.reset();
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("prefs.db.corrupt-")) << entry.path();
    EXPECT_EQ(PreferenceStore(file).GetInt("level", 0), 12);
}

TEST_F(PreferenceStoreTest, AFolderInThePlaceOfTheFileIsLeftAlone) {
    std::filesystem::create_directory(file);
    LogCapture log;
    PreferenceStore store(file);
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_FALSE(log.Errors().empty());
    EXPECT_TRUE(std::filesystem::is_directory(file));
    store.SetInt("x", 1);
    EXPECT_FALSE(store.Save());
}

// SQLite would block opening or reading a FIFO. In the place of the store it holds no preferences:
// it is moved aside like a broken file and a fresh store is used. In the place of the journal, the
// log or the log's index it is moved aside alone, and the store keeps its file.
TEST_F(PreferenceStoreTest, AFifoInThePlaceOfTheFileOrItsJournalIsMovedAsideWithoutBlocking) {
    testsupport::Watchdog watchdog("Opening a store over a FIFO");
    // Lists the entries whose names start with the prefix. The database's own prefix,
    // "prefs.db.corrupt-", does not match the moved journals, whose names continue with
    // "-journal", "-wal" or "-shm", so each count stands alone.
    auto asideEntries = [&](const std::string& prefix) {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
        return found;
    };
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    {
        LogCapture log;
        PreferenceStore store(file);
        EXPECT_TRUE(store.IsPersistent());
        EXPECT_TRUE(log.ContainsError("is not a usable store (it is a FIFO, not a regular file)"));
        store.SetInt("level", 12);
        EXPECT_TRUE(store.Save());
    }
    auto aside = asideEntries("prefs.db.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_fifo(aside[0]));
    EXPECT_TRUE(std::filesystem::is_regular_file(file));

    // The log stays beside the file and holds the last saves: fold it in first, so that only the
    // FIFO put in its place is at stake.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // TRUNCATE copies the log into the database and cuts the log to zero bytes. Level 12 is
        // then in the main file, and removing the log in the loop below loses nothing.
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    for (const char* name : {"prefs.db-journal", "prefs.db-wal", "prefs.db-shm"}) {
        SCOPED_TRACE(name);
        const auto journal = folder / name;
        // mkfifo fails on a name that exists, and an earlier store may have left its log there.
        // Removing an absent file is no error.
        std::filesystem::remove(journal);
        ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
        {
            LogCapture log;
            PreferenceStore store(file);
            EXPECT_TRUE(store.IsPersistent());
            EXPECT_TRUE(log.ContainsError(std::string(name) + " is a FIFO, not a journal; moved it to"));
            EXPECT_EQ(store.GetInt("level", 0), 12);  // the file kept the progress
        }
        aside = asideEntries(std::string(name) + ".corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(std::filesystem::is_fifo(aside[0]));
    }

    // Every database the game opens without naming a file layer refuses one (the store's own file
    // layer is the process's default from the first store on).
    const auto other = folder / "data6.db";
    ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0);
    LogCapture log;
    sqlite3* db = nullptr;
    // The null last argument selects the process's default file layer. Even a failed open can
    // leave a handle behind, which is why it is closed afterwards.
    EXPECT_EQ(sqlite3_open_v2(other.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_CANTOPEN);
    sqlite3_close_v2(db);
    EXPECT_TRUE(log.ContainsError("data6.db is a FIFO, not a regular file; not opened"));
    EXPECT_TRUE(std::filesystem::is_fifo(other));
}

TEST_F(PreferenceStoreTest, AFailedSaveKeepsTheChangesPendingForTheNext) {
    PreferenceStore store(file);
    store.SetInt("coins", 100);
    // The temporary store below is a second connection that sees committed data only: it reads 0
    // after the failed save and 100 after the second. No value is set again in between, so the
    // second Save works from what stayed pending.
    store.FailNextSavesForTests(1);
    LogCapture log;
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(log.ContainsError("the changes stay pending"));
    EXPECT_EQ(store.PendingChanges(), 1u);
    EXPECT_EQ(PreferenceStore(file).GetInt("coins", 0), 0);
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(PreferenceStore(file).GetInt("coins", 0), 100);
}

TEST_F(PreferenceStoreTest, ACompletedSaveSurvivesTheProcessBeingKilled) {
    // No store is open in the parent at the fork, as a SQLite connection must not be carried into
    // a child. SIGKILL runs no destructors, so what is found later was written by Save itself. The
    // child leaves through _exit on failure to keep the parent's test state from being run down
    // twice, and code 3 marks a failed save.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PreferenceStore store(file);
        for (int i = 0; i < 100; ++i) store.SetInt("key" + std::to_string(i), i);
        store.SetString("last", "written");
        bool saved = store.Save();
        if (!saved) ::_exit(3);
        ::kill(::getpid(), SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    PreferenceStore store(file);
    EXPECT_EQ(store.Count(), 101u);
    EXPECT_EQ(store.GetInt("key99", -1), 99);
    EXPECT_EQ(store.GetString("last"), "written");
}

// A save is one flush of the log: the log stays when the store closes, so neither the quit nor the next
// start's first save pays for folding it in or making it again; a new store's set-up flushes its file
// once and its log's first commit.
TEST_F(PreferenceStoreTest, ASaveCostsOneFlushAndOpeningOrClosingAStoreNone) {
    {
        testsupport::SqliteSyncCounter flushes(folder.path());
        PreferenceStore store(file);
        EXPECT_LE(flushes.Count(), 3) << "the new store's set-up";
    }
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        // The counter is made before the store opens and read again after the inner scope has
        // closed it, so opening and closing are counted along with the saves.
        testsupport::SqliteSyncCounter flushes(folder.path());
        {
            PreferenceStore store(file);
            // Each start reads what the one before it saved: 0 by default at start 1, 10 at start
            // 2 and 20 at start 3, which leaves 30 for the final check.
            EXPECT_EQ(store.GetInt("coins", 0), (start - 1) * 10);
            EXPECT_EQ(flushes.Count(), 0) << "opening";
            store.SetInt("coins", start * 10);
            ASSERT_TRUE(store.Save());
            EXPECT_EQ(flushes.Count(), 1) << "a save";
            store.SetString("name", "player " + std::to_string(start));
            ASSERT_TRUE(store.Save());
            EXPECT_EQ(flushes.Count(), 2) << "the next save";
        }
        EXPECT_EQ(flushes.Count(), 2) << "closing";
    }
    PreferenceStore store(file);
    EXPECT_EQ(store.GetInt("coins", 0), 30);
    EXPECT_EQ(store.GetString("name"), "player 3");
}

// The folder is flushed with the first commit of a new log, so the log's entry survives a power cut;
// a log that earlier starts wrote and flushed is opened as it is, and the folder is left alone.
TEST_F(PreferenceStoreTest, OnlyANewLogFlushesTheFolder) {
    // The stores' file layer goes in first, below the counters (a counter leaving puts back the layer
    // it found, so one installed above it would leave with it).
    GuardSqliteFiles();
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        testsupport::SqliteSyncCounter flushes(folder.path());
        ASSERT_GE(flushes.FolderFlushes(), 0) << "the unix file layer cannot be watched";
        {
            // Two saves are made so that the first start tells a flush per log from a flush per
            // commit: the folder count must stay at 1, not reach 2.
            PreferenceStore store(file);
            store.SetInt("coins", start);
            ASSERT_TRUE(store.Save());
            store.SetInt("coins", start * 10);
            ASSERT_TRUE(store.Save());
        }
        if (start == 1)
            EXPECT_EQ(flushes.FolderFlushes(), 1) << "a new log";
        else
            EXPECT_EQ(flushes.FolderFlushes(), 0) << "the log of an earlier start";
    }
    // A log folded in and emptied in between counts as new again.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const std::filesystem::path log = file.string() + "-wal";
    // A plain SQLite connection may delete the log when it closes or leave it empty. Either state
    // must make the next save flush the folder again.
    ASSERT_TRUE(!std::filesystem::exists(log) || std::filesystem::file_size(log) == 0);
    testsupport::SqliteSyncCounter flushes(folder.path());
    PreferenceStore store(file);
    EXPECT_EQ(store.GetInt("coins", 0), 30);
    store.SetInt("coins", 40);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(flushes.FolderFlushes(), 1);
    EXPECT_EQ(PreferenceStore(file).GetInt("coins", 0), 40);
}

// A value set to what the store holds, or a deletion of a key that is not there, leaves nothing to
// save, and the save that follows costs no flush; anything else is written as before.
TEST_F(PreferenceStoreTest, SettingWhatIsStoredLeavesNothingToSave) {
    struct Case {
        const char* name;
        std::function<void(PreferenceStore&)> change;
        std::size_t pending;
    };
    // The float cases rule out a plain == as the test for "unchanged": 0.0 equals -0.0 but must be
    // written, while NaN differs from itself but must not be. Setting 8 and then 7 still leaves
    // one change, since a pending key is not dropped when its old value returns. DeleteAll counts
    // once however many of the four keys it removes, so with one key set again the total is 2.
    const std::vector<Case> cases = {
        {"the same int", [](PreferenceStore& s) { s.SetInt("int", 7); }, 0},
        {"the same float", [](PreferenceStore& s) { s.SetFloat("zero", 0.0f); }, 0},
        {"NaN again", [](PreferenceStore& s) { s.SetFloat("nan", std::numeric_limits<float>::quiet_NaN()); }, 0},
        {"the same text", [](PreferenceStore& s) { s.SetString("text", "abc"); }, 0},
        {"deleting an absent key", [](PreferenceStore& s) { s.DeleteKey("absent"); }, 0},
        {"another int", [](PreferenceStore& s) { s.SetInt("int", 8); }, 1},
        {"minus zero", [](PreferenceStore& s) { s.SetFloat("zero", -0.0f); }, 1},
        {"the int as text", [](PreferenceStore& s) { s.SetString("int", "7"); }, 1},
        {"the int as a float", [](PreferenceStore& s) { s.SetFloat("int", 7.0f); }, 1},
        {"deleting a key", [](PreferenceStore& s) { s.DeleteKey("text"); }, 1},
        {"a change set back", [](PreferenceStore& s) { s.SetInt("int", 8); s.SetInt("int", 7); }, 1},
        {"a key deleted and set again",
         [](PreferenceStore& s) { s.DeleteKey("text"); s.SetString("text", "abc"); }, 1},
        {"everything deleted and one set again",
         [](PreferenceStore& s) { s.DeleteAll(); s.SetInt("int", 7); }, 2},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own file, so the changes of one do not alter the starting values of
        // the next.
        const auto copy = folder / ("case" + std::to_string(++number) + ".db");
        {
            PreferenceStore store(copy);
            store.SetInt("int", 7);
            store.SetFloat("zero", 0.0f);
            store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
            store.SetString("text", "abc");
            ASSERT_TRUE(store.Save());
        }
        std::map<std::string, std::optional<PreferenceStore::Value>> expected;
        {
            testsupport::SqliteSyncCounter flushes(folder.path());
            PreferenceStore store(copy);
            c.change(store);
            EXPECT_EQ(store.PendingChanges(), c.pending);
            // This records what memory answers after the change, with an empty optional for a
            // deleted key. The reopened store has to answer the same, whether or not anything was
            // written.
            for (const char* key : {"int", "zero", "nan", "text"}) expected[key] = store.Get(key);
            ASSERT_TRUE(store.Save());
            EXPECT_EQ(flushes.Count(), c.pending > 0 ? 1 : 0);
        }
        PreferenceStore reopened(copy);
        for (const auto& [key, value] : expected) {
            SCOPED_TRACE(key);
            auto stored = reopened.Get(key);
            ASSERT_EQ(stored.has_value(), value.has_value());
            if (!value) continue;
            // The index is the type held, so 7 as an int, 7.0 as a float and "7" as text are told
            // apart before their values are compared.
            ASSERT_EQ(stored->index(), value->index());
            if (auto* f = std::get_if<float>(&*value)) {
                const float g = std::get<float>(*stored);
                // NaN only has to come back as NaN. Other floats are compared by sign as well as
                // by value, since == alone would accept 0.0 in place of -0.0.
                EXPECT_TRUE(std::isnan(*f) ? std::isnan(g) : std::signbit(*f) == std::signbit(g) && *f == g);
            } else {
                EXPECT_EQ(*stored, *value);
            }
        }
    }
}

// A key the store could not read (an integer out of range) is not in memory, but is in the file: a
// deletion of it still reaches the file.
TEST_F(PreferenceStoreTest, DeletingAKeyThatWasNotReadDeletesItInTheFile) {
    {
        PreferenceStore store(file);
        store.SetInt("kept", 1);
        ASSERT_TRUE(store.Save());
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // 9999999999 is above the largest 32-bit integer, 2147483647, so the row cannot be loaded as
    // an int. SetInt could not produce it, hence the raw SQL.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO preferences(key, type, value) VALUES('huge', 0, 9999999999)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    {
        LogCapture log;
        PreferenceStore store(file);
        EXPECT_FALSE(store.HasKey("huge"));
        store.DeleteKey("huge");
        // Deleting a key absent from both memory and file leaves nothing pending, whereas this
        // deletion counts. Being absent from memory is thus not enough for the store to skip a
        // deletion.
        EXPECT_EQ(store.PendingChanges(), 1u);
        ASSERT_TRUE(store.Save());
    }
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    // The row is counted in the file directly, because HasKey answered false even while the row
    // was there.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT Count(*) FROM preferences WHERE key = 'huge'", -1, &count, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 0);
    sqlite3_finalize(count);
    sqlite3_close(db);
}

// A save with its flush left to the store's flushing thread.
bool SaveFlushingLater(PreferenceStore& store) {
    // The mode lasts as long as this object. Save runs within its life and leaving the function
    // ends it, so the next plain Save flushes on the calling thread again.
    FlushLater later;
    return store.Save();
}

// What another connection reads in the file now.
std::optional<std::string> StoredText(const std::filesystem::path& file, const std::string& key) {
    // Opens its own read-only connection, so it sees committed data and not the store's memory. An
    // absent row, a failed open and a failed prepare all give an empty optional.
    sqlite3* db = nullptr;
    std::optional<std::string> value;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM preferences WHERE key = ?1", -1, &select, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(select, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            // The text belongs to the statement and is gone after sqlite3_finalize, so it is
            // copied into the string before that.
            if (sqlite3_step(select) == SQLITE_ROW)
                value = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        }
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return value;
}

// A save under FlushLater commits at once without a flush on the calling thread; the store's flushing
// thread flushes the log, and a later plain save flushes it as well. Everything lands in order.
TEST_F(PreferenceStoreTest, SavesThatFlushLaterCommitAtOnceInOrder) {
    {
        PreferenceStore store(file);
        store.SetString("coins", "0");
        ASSERT_TRUE(store.Save());
    }
    {
        testsupport::SqliteSyncCounter flushes(folder.path());
        PreferenceStore store(file);
        // Each round overwrites "queue" and adds a key of its own. Reading "queue" through another
        // connection straight after each save shows that the commit has happened, although the
        // flush count is still 0 after all 20 rounds.
        for (int i = 1; i <= 20; ++i) {
            store.SetString("queue", "records " + std::to_string(i));
            store.SetString("round " + std::to_string(i), "played");
            SaveFlushingLater(store);
            EXPECT_EQ(store.PendingChanges(), 0u);
            EXPECT_EQ(StoredText(file, "queue"), "records " + std::to_string(i));
        }
        EXPECT_EQ(flushes.Count(), 0) << "no flush on the saving thread";
        store.SetString("coins", "100");
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(flushes.Count(), 1);
        // The file holds 22 keys by now: "coins", "queue" and 20 rounds. If this save landed
        // before any of the earlier ones, more than the single key "after" would be left at the
        // end.
        store.DeleteAll();
        store.SetString("after", "all");
        SaveFlushingLater(store);
        EXPECT_EQ(flushes.Count(), 1);
    }
    PreferenceStore store(file);
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_EQ(store.GetString("after"), "all");
}

// A save that flushes later is in the log when it returns: a process killed right after it keeps it.
TEST_F(PreferenceStoreTest, ASaveThatFlushesLaterSurvivesTheProcessBeingKilledAtOnce) {
    {
        PreferenceStore store(file);
        store.SetInt("first", 1);
        ASSERT_TRUE(store.Save());
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PreferenceStore store(file);
        for (int i = 0; i < 100; ++i) store.SetInt("record" + std::to_string(i), i);
        SaveFlushingLater(store);
        // Nothing pending means that the save was committed; code 3 reports the opposite. The kill
        // also ends the flushing thread, so the data may not be flushed yet, but what was written
        // to the log stays with the system when a process dies.
        if (store.PendingChanges() != 0) ::_exit(3);
        ::kill(::getpid(), SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    PreferenceStore store(file);
    EXPECT_EQ(store.Count(), 101u);
    EXPECT_EQ(store.GetInt("first", 0), 1);
    EXPECT_EQ(store.GetInt("record99", -1), 99);
}

// A failed save that flushes later is logged and stays pending, as any failed save; the store's plain
// saves flush at every commit again afterwards.
TEST_F(PreferenceStoreTest, AFailedSaveThatFlushesLaterStaysPending) {
    {
        PreferenceStore store(file);
        store.SetString("a", "0");
        ASSERT_TRUE(store.Save());
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON preferences WHEN NEW.key = 'bad' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    PreferenceStore store(file);
    LogCapture log;
    // "a" is acceptable by itself, but it shares its transaction with the refused "bad", so both
    // stay pending and the file keeps "0".
    store.SetString("a", "1");
    store.SetString("bad", "x");
    SaveFlushingLater(store);
    EXPECT_TRUE(log.ContainsError("refused"));
    EXPECT_EQ(store.PendingChanges(), 2u);
    EXPECT_EQ(StoredText(file, "a"), "0");
    // The deletion takes the place of the refused value. The trigger reacts to inserts only, so
    // the next save goes through and carries the waiting "a" along without its being set again.
    store.DeleteKey("bad");
    SaveFlushingLater(store);
    EXPECT_EQ(store.PendingChanges(), 0u);
    EXPECT_EQ(StoredText(file, "a"), "1");
    EXPECT_EQ(StoredText(file, "bad"), std::nullopt);
}

// The log kept beside the file holds the last saves: a process killed after a later start's save
// finds every save of every start.
TEST_F(PreferenceStoreTest, SavesOfEveryStartSurviveAKillWithTheLogKept) {
    {
        PreferenceStore store(file);
        store.SetInt("first", 1);
        ASSERT_TRUE(store.Save());
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // This second start opens the log that the first one left. The parent then needs both
        // values, so the new save must be added to the old log instead of replacing it.
        PreferenceStore store(file);
        store.SetInt("second", 2);
        if (!store.Save()) ::_exit(3);
        ::kill(::getpid(), SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    PreferenceStore store(file);
    EXPECT_EQ(store.GetInt("first", 0), 1);
    EXPECT_EQ(store.GetInt("second", 0), 2);
}

TEST_F(PreferenceStoreTest, MissingFoldersAreMade) {
    auto nested = folder / "a/b/prefs.db";
    {
        PreferenceStore store(nested);
        store.SetInt("x", 1);
        EXPECT_TRUE(store.Save());
    }
    EXPECT_EQ(PreferenceStore(nested).GetInt("x", 0), 1);
}

TEST_F(PreferenceStoreTest, AStoreThatCannotBeCreatedWorksInMemoryAndSaveReportsFailure) {
    // A folder cannot be made below a plain file.
    { std::ofstream(folder / "plain") << "x"; }
    LogCapture log;
    // The parent of this path is a file, so the store cannot make its folder. Values still work in
    // memory, but Save answers false because nothing can be kept.
    PreferenceStore store(folder / "plain/prefs.db");
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_FALSE(log.Errors().empty());
    store.SetInt("x", 5);
    EXPECT_EQ(store.GetInt("x", 0), 5);
    EXPECT_FALSE(store.Save());
    // The plain file was not touched.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "plain"));
}

// The main and shared stores are process-wide pointers, so the test clears them before and after
// use. It needs no folder and has its own suite name, as gtest does not allow TEST and TEST_F in
// one suite.
TEST(PreferenceStoreMain, AnswersTheStoreTheWorldSetElseAMemoryStore) {
    PreferenceStore::SetMain(nullptr);
    LogCapture log;
    PreferenceStore& fallback = PreferenceStore::Main();
    fallback.SetInt("x", 1);
    // A second call finds the value set through the first, so the fallback is one lasting store
    // and not a new one for each call.
    EXPECT_EQ(PreferenceStore::Main().GetInt("x", 0), 1);
    EXPECT_LE(log.Errors().size(), 1u);
    // A store meant to live in memory saves successfully, unlike one that was given a file and
    // could not open it.
    EXPECT_TRUE(fallback.Save());

    PreferenceStore mine;
    PreferenceStore::SetMain(&mine);
    EXPECT_EQ(&PreferenceStore::Main(), &mine);
    // `mine` is a local that the main pointer refers to without owning it. The pointer has to be
    // cleared before the local goes, or Main() would answer a destroyed store.
    PreferenceStore::SetMain(nullptr);

    PreferenceStore shared;
    PreferenceStore::SetSharedDefault(&shared);
    EXPECT_EQ(&PreferenceStore::SharedDefault(), &shared);
    PreferenceStore::SetSharedDefault(nullptr);
    EXPECT_NE(&PreferenceStore::SharedDefault(), &shared);
}

}  // namespace
}  // namespace engine
