#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"

// The stored form of one daily task.
struct TaskInfo {
    std::string Name;
    // The room's scene; absent or empty for any room.
    std::optional<std::string> Scene;
    std::int32_t CurrentValue = 0;
    std::int32_t NeededValue = 0;
    std::optional<std::string> Description;
    bool IsBigReward = false;
    bool RewardWasCollected = false;

    friend bool operator==(const TaskInfo&, const TaskInfo&) = default;
};
BINGO_JSON_RECORD(TaskInfo, Name, Scene, CurrentValue, NeededValue, Description, IsBigReward, RewardWasCollected)

// The multi-day goal the day's tasks belong to.
struct DailyTasksSequence {
    // Tasks rewarded since the sequence started, big-reward tasks included.
    std::int32_t CurrentValue = 0;
    std::int32_t NeededValue = 0;
    // Length in local days.
    std::int32_t DaysCount = 0;
    // Local days from the start day to the day the tasks were last made.
    std::int32_t DayIndex = 0;
    // Corrected UTC Unix seconds.
    std::int64_t StartDate = 0;
    bool RewardWasCollected = false;
    // The player's first sequence, made from the configured first tasks.
    bool IsFirstTimeTasks = false;

    bool IsCompleted() const { return CurrentValue >= NeededValue; }
    friend bool operator==(const DailyTasksSequence&, const DailyTasksSequence&) = default;
};
BINGO_JSON_RECORD(DailyTasksSequence, CurrentValue, NeededValue, DaysCount, DayIndex, StartDate, RewardWasCollected,
                  IsFirstTimeTasks)

// The player's daily-task state: the running sequence and today's tasks in list order.
struct DailyTasksData {
    ::DailyTasksSequence DailyTasksSequence;
    std::vector<TaskInfo> DailyTasks;

    friend bool operator==(const DailyTasksData&, const DailyTasksData&) = default;
};
BINGO_JSON_RECORD(DailyTasksData, DailyTasksSequence, DailyTasks)
