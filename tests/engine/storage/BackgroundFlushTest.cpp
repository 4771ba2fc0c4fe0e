#include "engine/storage/BackgroundFlush.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "TempFolder.h"

namespace engine {
namespace {

using engine::testing::TempFolder;

// Every request is served by a flush that starts after it; a missing file, or a FIFO in its place,
// is an error kept for the owner, never a block.
TEST(BackgroundFlushTest, FlushesWhatWasAskedAndKeepsErrorsForTheOwner) {
    TempFolder folder;
    const auto file = folder / "store.db-wal";
    { std::ofstream(file) << "log"; }
    {
        BackgroundFlush flush(file);
        EXPECT_EQ(flush.Done(), 0u);
        for (int i = 0; i < 5; ++i) flush.Request();
        flush.Wait();
        EXPECT_GE(flush.Done(), 1u);
        EXPECT_LE(flush.Done(), 5u);
        EXPECT_TRUE(flush.TakeErrors().empty());
        flush.Request();  // still asked for when it goes: done in the destructor
    }
    {
        BackgroundFlush flush(folder / "absent-wal");
        flush.Request();
        flush.Wait();
        auto errors = flush.TakeErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("absent-wal"), std::string::npos);
        EXPECT_TRUE(flush.TakeErrors().empty());
    }
    const auto fifo = folder / "fifo-wal";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    BackgroundFlush flush(fifo);
    flush.Request();
    flush.Wait();
    EXPECT_EQ(flush.TakeErrors().size(), 1u);
}

}  // namespace
}  // namespace engine
