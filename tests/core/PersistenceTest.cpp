/*
 * Checks the static PersistenceManager, which stores typed values by key in a PreferenceStore. The
 * fixture installs a PreferenceStorePersistance over its own store, so a test can write through
 * the manager and inspect the store, or the reverse. The installed object is process-wide and must
 * be removed before its store is destroyed. Further tests cover integer parsing, the use of the
 * main store when nothing is installed, and a round trip through a file.
 */
#include "core/Persistence.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>

#include "engine/storage/PreferenceStore.h"

namespace {

class PersistenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manager takes ownership of the adapter, while the store stays a member of the
        // fixture.
        PersistenceManager::SetPersistence(std::make_unique<PreferenceStorePersistance>(store));
    }
    // TearDown runs before the fixture's members are destroyed, so the manager lets go of the
    // adapter while the store still exists.
    void TearDown() override { PersistenceManager::SetPersistence(nullptr); }
    engine::PreferenceStore store;
};

TEST_F(PersistenceTest, BooleansAreStoredAsOneOrZeroAndReadAsAboveZero) {
    PersistenceManager::SetBool("on", true);
    PersistenceManager::SetBool("off", false);
    EXPECT_EQ(store.Get("on"), engine::PreferenceStore::Value(1));
    EXPECT_EQ(store.Get("off"), engine::PreferenceStore::Value(0));

    // Reading tests for greater than zero, not for nonzero: 7 is true, but -3 is false even with a
    // default of true.
    store.SetInt("seven", 7);
    store.SetInt("zero", 0);
    store.SetInt("negative", -3);
    EXPECT_TRUE(PersistenceManager::GetBool("seven", false));
    EXPECT_FALSE(PersistenceManager::GetBool("zero", true));
    EXPECT_FALSE(PersistenceManager::GetBool("negative", true));
    EXPECT_TRUE(PersistenceManager::GetBool("absent", true));
    EXPECT_FALSE(PersistenceManager::GetBool("absent", false));
    // A key of another type answers the default, as the store does.
    store.SetString("text", "1");
    EXPECT_TRUE(PersistenceManager::GetBool("text", true));
}

TEST_F(PersistenceTest, LongsAreStoredAsDecimalText) {
    PersistenceManager::SetLong("minus", -5);
    // The stored value is the string "-5", not a number.
    EXPECT_EQ(store.Get("minus"), engine::PreferenceStore::Value(std::string("-5")));
    EXPECT_EQ(PersistenceManager::GetLong("minus", 0), -5);

    // Both ends of the 64-bit range, zero, and 2^40, which does not fit in 32 bits. The default of
    // 9 differs from all of them, so a failed read would show.
    for (std::int64_t value :
         {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), std::int64_t{0},
          std::int64_t{1} << 40}) {
        PersistenceManager::SetLong("value", value);
        EXPECT_EQ(PersistenceManager::GetLong("value", 9), value);
    }

    store.SetString("empty", "");
    store.SetString("abc", "abc");
    // An int under the key is not converted: GetLong reads only text, so 12 is ignored and the
    // default comes back.
    store.SetInt("int", 12);
    EXPECT_EQ(PersistenceManager::GetLong("empty", 9), 9);
    EXPECT_EQ(PersistenceManager::GetLong("abc", 9), 9);
    EXPECT_EQ(PersistenceManager::GetLong("absent", 9), 9);
    EXPECT_EQ(PersistenceManager::GetLong("int", 9), 9);
}

TEST(ParseInvariantInt64, AcceptsWhatTheInvariantIntegerParseAccepts) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> value;
    };
    // Accepted are white space at both ends, one leading sign, and digits. Leading zeros do not
    // count toward overflow, and NULs may follow the number but nothing may follow them. The
    // entries with NULs state their length, because a plain literal would be cut at the first one:
    // length 4 keeps "12" and two NULs.
    const Case cases[] = {
        {"42", 42},
        {" 42 ", 42},
        {"\t\n42\r\v\f", 42},
        {"+7", 7},
        {"-0", 0},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"00000000000000000000000000001", 1},
        {std::string("12\0\0", 4), 12},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"- 5", std::nullopt},
        {"5-", std::nullopt},
        {"+-5", std::nullopt},
        {"1 2", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"1,000", std::nullopt},
        {"abc", std::nullopt},
        {std::string("5\0 ", 3), std::nullopt},
        {"\xD9\xA1", std::nullopt},  // a non-ASCII digit
    };
    for (const auto& c : cases) EXPECT_EQ(ParseInvariantInt64(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(PersistenceTest, StringsAnswerTheDefaultWhenAbsentEvenANullOne) {
    EXPECT_EQ(PersistenceManager::GetString("absent", "fallback"), "fallback");
    EXPECT_EQ(PersistenceManager::GetString("absent"), "");
    // A default of nullopt comes back as nullopt, which lets a caller tell an absent key from an
    // empty string.
    EXPECT_EQ(PersistenceManager::GetString("absent", std::nullopt), std::nullopt);
    std::optional<std::string> current = "current";
    EXPECT_EQ(PersistenceManager::GetString("absent", current), "current");

    PersistenceManager::SetString("name", "Ann");
    EXPECT_EQ(PersistenceManager::GetString("name", std::nullopt), "Ann");
    EXPECT_EQ(PersistenceManager::GetString("name", "x"), "Ann");
    PersistenceManager::SetInt("number", 3);
    // The key exists but holds an int, so the string read gives the default, not "3".
    EXPECT_EQ(PersistenceManager::GetString("number", "x"), "x");
}

TEST_F(PersistenceTest, TheFacadeForwardsToTheStore) {
    PersistenceManager::SetInt("i", -4);
    PersistenceManager::SetFloat("f", 2.25f);
    PersistenceManager::SetString("s", "v");
    EXPECT_EQ(store.GetInt("i", 0), -4);
    EXPECT_EQ(PersistenceManager::GetInt("i", 0), -4);
    EXPECT_EQ(PersistenceManager::GetFloat("f", 0), 2.25f);
    EXPECT_EQ(PersistenceManager::GetFloat("absent", 1.5f), 1.5f);
    EXPECT_EQ(PersistenceManager::GetInt("absent", 8), 8);
    EXPECT_TRUE(PersistenceManager::HasKey("s"));
    PersistenceManager::DeleteKey("s");
    EXPECT_FALSE(PersistenceManager::HasKey("s"));
    // Three sets and one delete touch three keys, and the count is 3: deleting "s" is not counted
    // on top of writing it.
    EXPECT_EQ(store.PendingChanges(), 3u);
    PersistenceManager::Save();
    EXPECT_EQ(store.PendingChanges(), 0u);
}

TEST(PersistenceManagerDefault, UsesTheMainStoreTheWorldSets) {
    PersistenceManager::SetPersistence(nullptr);
    engine::PreferenceStore first;
    engine::PreferenceStore second;
    engine::PreferenceStore::SetMain(&first);
    // With nothing installed, the main store is looked up on each call, not remembered: the first
    // write goes to first, and after the switch the second goes to second.
    PersistenceManager::SetInt("x", 1);
    engine::PreferenceStore::SetMain(&second);
    PersistenceManager::SetInt("x", 2);
    // Clears the main pointer before the two local stores go out of scope.
    engine::PreferenceStore::SetMain(nullptr);
    EXPECT_EQ(first.GetInt("x", 0), 1);
    EXPECT_EQ(second.GetInt("x", 0), 2);
}

TEST(PersistenceManagerSave, OneSaveWritesEveryKeyToTheFile) {
    auto file =
        std::filesystem::temp_directory_path() / ("bingo-persistence-" + std::to_string(::getpid()) + ".db");
    // A file left by an earlier run with the same process id would bring in old values.
    std::filesystem::remove(file);
    {
        engine::PreferenceStore store(file);
        PersistenceManager::SetPersistence(std::make_unique<PreferenceStorePersistance>(store));
        PersistenceManager::SetLong("bingosCount", 1234567890123);
        PersistenceManager::SetBool("ConnectedToFacebook", true);
        PersistenceManager::SetString("Experience", "{\"Value\":3}");
        PersistenceManager::Save();
        // Removes the adapter before the block ends and destroys the store it works on. Leaving
        // the block also ends the first store, so the reads below depend on what Save put in the
        // file.
        PersistenceManager::SetPersistence(nullptr);
    }
    engine::PreferenceStore reopened(file);
    // Reads through the adapter directly, so the manager needs no cleanup here.
    PreferenceStorePersistance persistence(reopened);
    EXPECT_EQ(persistence.GetLong("bingosCount", 0), 1234567890123);
    EXPECT_TRUE(persistence.GetBool("ConnectedToFacebook", false));
    EXPECT_EQ(persistence.GetString("Experience", std::nullopt), "{\"Value\":3}");
    std::filesystem::remove(file);
}

}  // namespace
