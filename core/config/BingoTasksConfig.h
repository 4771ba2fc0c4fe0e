#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"

// How a daily task's room is chosen.
enum class SceneType : std::int32_t {
    // The template's own room.
    Specific = 0,
    // The latest unlocked room that suits the task.
    Last = 1,
    // No particular room.
    Any = 2,
    // A random unlocked room that suits the task.
    Previous = 3,
};
BINGO_JSON_ENUM(SceneType, Specific, Last, Any, Previous)

// One daily task template.
struct TaskTemplate {
    // Relative chance of being picked from its pool.
    float Weight = 0;
    // The task kind (one of the daily task ids).
    std::string Name;
    // The room's scene name, used with SceneType Specific.
    std::string Scene;
    ::SceneType SceneType = ::SceneType::Specific;
    std::int32_t NeededValue = 0;
    // May hold one booster marker such as "{WildCell}".
    std::string Description;
    bool IsBigReward = false;
    // May stand only first in a day's list.
    bool FirstTask = false;
};
BINGO_JSON_RECORD(TaskTemplate, Weight, Name, Scene, SceneType, NeededValue, Description, IsBigReward,
                  FirstTask)

// What the task generator reads of the daily-tasks configuration.
class ITasksConfig {
public:
    virtual ~ITasksConfig() = default;
    virtual std::int32_t StandardTasksInDayCount() const = 0;
    virtual std::int32_t DifficultTasksInDayCount() const = 0;
    virtual std::int32_t MinDaysCount() const = 0;
    virtual std::int32_t MaxDaysCount() const = 0;
    virtual const std::vector<std::vector<TaskTemplate>>& FirstTasks() const = 0;
    virtual const std::vector<TaskTemplate>& StandardTemplates() const = 0;
    virtual const std::vector<TaskTemplate>& DifficultTemplates() const = 0;
};

// The daily-tasks configuration (tag "daily_tasks"). Members keep their JSON names.
struct BingoTasksConfig : ITasksConfig {
    std::int32_t StandardTasksRewardMultiplier = 0;
    std::int32_t StandardTasksRewardBoosters = 0;
    std::int32_t DifficultTasksRewardMultiplier = 0;
    std::int32_t DifficultTasksRewardBoosters = 0;
    std::int32_t TasksSequenceRewardMultiplier = 0;
    std::int32_t TasksSequenceRewardBoosters = 0;
    // Launch count from which the lobby offers the promotion popup.
    std::int32_t PromoLaunchNumber = 0;
    std::int32_t standardTasksInDayCount = 0;
    std::int32_t difficultTasksInDayCount = 0;
    std::int32_t minDaysCount = 0;
    std::int32_t maxDaysCount = 0;
    // The first-time sequence: one list per day, in day order.
    std::vector<std::vector<TaskTemplate>> firstTasks;
    std::vector<TaskTemplate> standardTemplates;
    // Big-reward tasks.
    std::vector<TaskTemplate> difficultTemplates;

    std::int32_t StandardTasksInDayCount() const override { return standardTasksInDayCount; }
    std::int32_t DifficultTasksInDayCount() const override { return difficultTasksInDayCount; }
    std::int32_t MinDaysCount() const override { return minDaysCount; }
    std::int32_t MaxDaysCount() const override { return maxDaysCount; }
    const std::vector<std::vector<TaskTemplate>>& FirstTasks() const override { return firstTasks; }
    const std::vector<TaskTemplate>& StandardTemplates() const override { return standardTemplates; }
    const std::vector<TaskTemplate>& DifficultTemplates() const override { return difficultTemplates; }
};

inline void to_json(Json& json, const BingoTasksConfig& config) {
    json = Json::object();
    JsonIO::WriteMember(json, "StandardTasksRewardMultiplier", config.StandardTasksRewardMultiplier);
    JsonIO::WriteMember(json, "StandardTasksRewardBoosters", config.StandardTasksRewardBoosters);
    JsonIO::WriteMember(json, "DifficultTasksRewardMultiplier", config.DifficultTasksRewardMultiplier);
    JsonIO::WriteMember(json, "DifficultTasksRewardBoosters", config.DifficultTasksRewardBoosters);
    JsonIO::WriteMember(json, "TasksSequenceRewardMultiplier", config.TasksSequenceRewardMultiplier);
    JsonIO::WriteMember(json, "TasksSequenceRewardBoosters", config.TasksSequenceRewardBoosters);
    JsonIO::WriteMember(json, "PromoLaunchNumber", config.PromoLaunchNumber);
    JsonIO::WriteMember(json, "StandardTasksInDayCount", config.standardTasksInDayCount);
    JsonIO::WriteMember(json, "DifficultTasksInDayCount", config.difficultTasksInDayCount);
    JsonIO::WriteMember(json, "MinDaysCount", config.minDaysCount);
    JsonIO::WriteMember(json, "MaxDaysCount", config.maxDaysCount);
    JsonIO::WriteMember(json, "FirstTasks", config.firstTasks);
    JsonIO::WriteMember(json, "StandardTemplates", config.standardTemplates);
    JsonIO::WriteMember(json, "DifficultTemplates", config.difficultTemplates);
}

inline void from_json(const Json& json, BingoTasksConfig& config) {
    if (!JsonIO::BeginRecord(json, "BingoTasksConfig")) return;
    JsonIO::ReadMember(json, "StandardTasksRewardMultiplier", config.StandardTasksRewardMultiplier);
    JsonIO::ReadMember(json, "StandardTasksRewardBoosters", config.StandardTasksRewardBoosters);
    JsonIO::ReadMember(json, "DifficultTasksRewardMultiplier", config.DifficultTasksRewardMultiplier);
    JsonIO::ReadMember(json, "DifficultTasksRewardBoosters", config.DifficultTasksRewardBoosters);
    JsonIO::ReadMember(json, "TasksSequenceRewardMultiplier", config.TasksSequenceRewardMultiplier);
    JsonIO::ReadMember(json, "TasksSequenceRewardBoosters", config.TasksSequenceRewardBoosters);
    JsonIO::ReadMember(json, "PromoLaunchNumber", config.PromoLaunchNumber);
    JsonIO::ReadMember(json, "StandardTasksInDayCount", config.standardTasksInDayCount);
    JsonIO::ReadMember(json, "DifficultTasksInDayCount", config.difficultTasksInDayCount);
    JsonIO::ReadMember(json, "MinDaysCount", config.minDaysCount);
    JsonIO::ReadMember(json, "MaxDaysCount", config.maxDaysCount);
    JsonIO::ReadMember(json, "FirstTasks", config.firstTasks);
    JsonIO::ReadMember(json, "StandardTemplates", config.standardTemplates);
    JsonIO::ReadMember(json, "DifficultTemplates", config.difficultTemplates);
    JsonIO::CheckMembers(
        json, "BingoTasksConfig",
        {"StandardTasksRewardMultiplier", "StandardTasksRewardBoosters", "DifficultTasksRewardMultiplier",
         "DifficultTasksRewardBoosters", "TasksSequenceRewardMultiplier", "TasksSequenceRewardBoosters",
         "PromoLaunchNumber", "StandardTasksInDayCount", "DifficultTasksInDayCount", "MinDaysCount",
         "MaxDaysCount", "FirstTasks", "StandardTemplates", "DifficultTemplates"});
}
