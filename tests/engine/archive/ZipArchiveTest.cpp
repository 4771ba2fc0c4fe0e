/*
 * Opens archives built in memory and checks what comes back, so no test here handles files on
 * disk. The synchronous tests go from FromBytes to reads by position or name, and expect bad
 * input, unknown entries and oversized data to arrive as a ZipException. The last test sends the
 * same kind of input through ZipReadOperation::Start, where the outcome appears only while the
 * world is stepped and a failure is read from the operation instead of being caught.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/archive/ZipArchive.h"
#include "support/RealWait.h"
#include "support/WorldFixture.h"
#include "support/ZipBuilder.h"

using namespace engine;
using testsupport::ZipBuilder;

namespace {
std::string Text(const ZipArchive::Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}
}  // namespace

TEST(ZipArchiveTest, ReadsEntriesByPositionAndName) {
    auto bytes = ZipBuilder().Add("first.json", "{\"a\":1}").Add("dir/second.txt", "two").Build();
    ZipArchive archive = ZipArchive::FromBytes(bytes);
    ASSERT_EQ(archive.EntryCount(), 2u);
    EXPECT_EQ(archive.EntryName(0), "first.json");
    EXPECT_EQ(Text(archive.ReadFirstEntry()), "{\"a\":1}");
    EXPECT_EQ(Text(archive.ReadEntry("dir/second.txt")), "two");
    EXPECT_EQ(archive.FindEntry("none"), std::nullopt);
    EXPECT_THROW(archive.ReadEntry("none"), ZipException);
    // The typed 5 picks the overload by position. With two entries the valid positions are 0 and
    // 1.
    EXPECT_THROW(archive.ReadEntry(std::size_t{5}), ZipException);

    // A move must carry over whatever the archive reads from, so entry 1 stays readable through
    // the new object.
    ZipArchive moved = std::move(archive);
    EXPECT_EQ(Text(moved.ReadEntry(std::size_t{1})), "two");
}

TEST(ZipArchiveTest, BrokenInputIsAZipException) {
    EXPECT_THROW(ZipArchive::FromBytes({}), ZipException);
    EXPECT_THROW(ZipArchive::FromBytes(ZipBuilder::Bytes("this is not an archive at all")), ZipException);

    ZipArchive empty = ZipArchive::FromBytes(ZipBuilder::EmptyArchive());
    EXPECT_EQ(empty.EntryCount(), 0u);
    try {
        empty.ReadFirstEntry();
        FAIL();
    } catch (const ZipException& e) {
        EXPECT_STREQ(e.what(), "The archive has no entries");
    }

    // Cut short: the central directory is gone.
    auto bytes = ZipBuilder().Add("a.json", std::string(3000, 'a')).Build();
    bytes.resize(bytes.size() / 2);
    EXPECT_THROW(ZipArchive::FromBytes(bytes), ZipException);
}

TEST(ZipArchiveTest, DamagedEntryDataFailsItsChecksum) {
    // Letters that do not compress away, so the entry's data is long.
    std::string content(4000, 'q');
    // A fixed seed gives the same letters on every run, so the damage below always hits the same
    // data.
    std::uint32_t state = 12345;
    for (char& c : content) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>('a' + (state >> 24) % 26);
    }
    auto bytes = ZipBuilder().Add("a.json", content).Build();
    // The entry's data starts after the 30-byte local header and its name; flip bytes inside it.
    for (std::size_t i = 60; i < 80; ++i) bytes[i] ^= 0x5a;
    // The name "a.json" puts the start of the data at 30 + 6 = 36, so bytes 60 to 79 lie inside
    // it. The directory at the end is untouched, which is why opening succeeds and only the read
    // throws.
    ZipArchive archive = ZipArchive::FromBytes(bytes);
    EXPECT_THROW(archive.ReadFirstEntry(), ZipException);
}

TEST(ZipArchiveTest, EntriesAboveTheLimitAreRefused) {
    auto bytes = ZipBuilder().Add("big.json", std::string(100000, ' ')).Build();
    ZipArchive archive = ZipArchive::FromBytes(bytes);
    // The limit is inclusive: an entry of 100000 bytes is refused at 1000 and read at exactly
    // 100000.
    EXPECT_THROW(archive.ReadFirstEntry(1000), ZipException);
    EXPECT_EQ(archive.ReadFirstEntry(100000).size(), 100000u);
}

class ZipReadOperationTest : public WorldTest {};

TEST_F(ZipReadOperationTest, CompletesOnTheMainLoopWithTheEntryOrTheError) {
    auto good = ZipReadOperation::Start(ZipBuilder().Add("x", "first").Add("y", "second").Build());
    auto named = ZipReadOperation::Start(ZipBuilder().Add("x", "first").Add("y", "second").Build(), "y");
    auto bad = ZipReadOperation::Start(ZipBuilder::Bytes("garbage"));
    EXPECT_FALSE(good->IsDone());  // never completes inside the call
    ASSERT_TRUE(
        testsupport::StepUntil(world, [&] { return good->IsDone() && named->IsDone() && bad->IsDone(); }));
    EXPECT_FALSE(good->Failed());
    EXPECT_EQ(Text(good->Result()), "first");
    EXPECT_EQ(Text(named->Result()), "second");
    EXPECT_TRUE(bad->Failed());
    EXPECT_NE(bad->Error().find("Not a zip archive"), std::string::npos) << bad->Error();
}
