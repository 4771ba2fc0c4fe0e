/*
 * Parses game events from JSON text and checks the step look-up, the completion rule and the input
 * that must be refused.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/config/GameEventsConfig.h"
#include "core/config/LocalTagConfigProvider.h"

namespace {

GameEventsConfig Read(const char* events) {
    GameEventsConfig config;
    // The provider is a temporary that is gone after this statement, so the config must not keep a
    // reference into it.
    config.Initialize(LocalTagConfigProvider(std::string(R"({"game_events": )") + events + "}"));
    return config;
}

TEST(GameEventsConfigTest, StepsAndProgress) {
    const GameEventsConfig config = Read(R"([
        {"Name": "first", "GameName": "Pizza", "Steps": [{"Progresses": [4, 3], "Reward": {"Coins": 10}},
                                                         {"Progresses": [5, 5, 2]}]},
        {"Name": "second", "GameName": "Pizza", "Steps": [{"Progresses": []}]}
    ])");
    const GameEvent* event = config.GetGameEventForGame("Pizza");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->Name, "first");
    EXPECT_EQ(config.GetGameEventForGame("Other"), nullptr);
    EXPECT_EQ(event->GetStep(0).Reward.Coins, 10);
    EXPECT_EQ(event->GetStep(7).Progresses.size(), 3u);
    EXPECT_THROW(event->GetStep(-1), std::out_of_range);
    // The counters are laid out for step 0: its two targets give {0, 0}, although step 1 has
    // three.
    EXPECT_EQ(event->CreateEmptyProgress().Progress, (std::vector<std::int32_t>{0, 0}));

    struct Case {
        std::vector<std::int32_t> counters;
        bool completed;
    };
    // The targets are {4, 3}. Reaching a target is enough, a missing counter counts as not reached
    // ({9}), and extra counters are ignored ({4, 3, 1}).
    const Case cases[] = {{{5, 3}, true}, {{4, 2}, false}, {{9}, false}, {{4, 3, 1}, true}};
    for (const auto& c : cases) {
        EventProgress progress;
        progress.Progress = c.counters;
        EXPECT_EQ(event->GetStep(0).IsCompleted(progress), c.completed) << c.counters.size();
    }
    // A step without targets is complete.
    EXPECT_TRUE(config.Events[1].GetStep(0).IsCompleted(EventProgress{}));
}

TEST(GameEventsConfigTest, AnEventWithoutStepsIsRejected) {
    EXPECT_THROW(Read(R"([{"Name": "empty", "GameName": "Pizza", "Steps": []}])"), std::runtime_error);
    EXPECT_THROW(Read(R"({"Name": "not a list"})"), JsonException);
}

}  // namespace
