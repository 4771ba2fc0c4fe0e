#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "core/StreamUtils.h"
#include "support/WorldFixture.h"

namespace {
class StreamUtilsTest : public WorldTest {
protected:
    // The read runs on a worker and completes on the main loop: run frames until it is done.
    void RunUntilDone(engine::AsyncOperation& op) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!op.IsDone() && std::chrono::steady_clock::now() < deadline) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(op.IsDone());
    }
};
}  // namespace

TEST_F(StreamUtilsTest, ReadsEveryByteAcrossBufferBoundaries) {
    for (std::size_t size : {std::size_t{0}, std::size_t{4096}, std::size_t{10000}}) {
        std::string data(size, '\0');
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 31 % 251);
        auto task = StreamUtils::GetBytesFromStream(std::make_shared<std::istringstream>(data));
        EXPECT_FALSE(task->IsDone());  // completes on the main loop, never inside the call
        RunUntilDone(*task);
        EXPECT_FALSE(task->Failed());
        ASSERT_EQ(task->Result().size(), size);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), task->Result().begin(),
                               [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    }
}

TEST_F(StreamUtilsTest, MissingStreamFailsTheTask) {
    auto task = StreamUtils::GetBytesFromStream(nullptr);
    RunUntilDone(*task);
    EXPECT_TRUE(task->Failed());
    EXPECT_TRUE(task->Result().empty());
}

TEST_F(StreamUtilsTest, AStreamLongerThanTheLimitIsRefusedAtTheLimitNotAfterReadingItAll) {
    std::istringstream exact(std::string(10000, 'x'));
    EXPECT_EQ(StreamUtils::ReadAllBytes(exact, 10000).size(), 10000u);

    std::istringstream oneMore(std::string(10001, 'x'));
    EXPECT_THROW(StreamUtils::ReadAllBytes(oneMore, 10000), std::length_error);

    // A much longer stream stops within one buffer of the limit instead of being drained.
    std::istringstream longer(std::string(100000, 'x'));
    EXPECT_THROW(StreamUtils::ReadAllBytes(longer, 10000), std::length_error);
    EXPECT_GT(longer.rdbuf()->in_avail(), 80000);
}
