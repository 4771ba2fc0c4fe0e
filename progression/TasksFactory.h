#pragma once

#include <memory>
#include <string>
#include <vector>

#include "player/DailyTasksData.h"
#include "progression/DailyTask.h"

class ExoticGame;

// Turns stored task records into task objects and back; the one place that knows the task names.
class ITasksFactory {
public:
    virtual ~ITasksFactory() = default;
    // False, and no task, for an unknown name or a room the catalogue no longer has.
    virtual bool TryCreateTask(const TaskInfo& info, std::unique_ptr<IDailyTask>& task) = 0;
    virtual TaskInfo ToTaskInfo(const IDailyTask& task) const = 0;
    virtual std::vector<std::string> GetAvailableTasks() const = 0;
};

class TasksFactory : public ITasksFactory {
public:
    explicit TasksFactory(DailyTaskServices services) : services(std::move(services)) {}

    bool TryCreateTask(const TaskInfo& info, std::unique_ptr<IDailyTask>& task) override;
    TaskInfo ToTaskInfo(const IDailyTask& task) const override;
    // Every name in table order, "Empty" first.
    std::vector<std::string> GetAvailableTasks() const override;

    // The task of a name with its parameter, before the record's values are copied; none for an
    // unknown name.
    std::unique_ptr<DailyTask> MakeTask(const std::string& name) const;

protected:
    virtual GamePreviewMode TaskMode() const = 0;
    virtual bool TrySetScene(DailyTask& task, const std::string& scene) = 0;
    virtual void SetEmptyScene(DailyTask& task);

    DailyTaskServices services;
};

// The room pictures of the classic skin.
class DailyTasksFactory : public TasksFactory {
public:
    static constexpr float CLASSIC_PORTAL_SCALE = 0.55f;
    static constexpr float EXOTIC_PORTAL_SCALE = 1.3f;
    static constexpr engine::Vector3 EXOTIC_ICON_POSITION{0, -40, 0};

    using TasksFactory::TasksFactory;

protected:
    GamePreviewMode TaskMode() const override { return GamePreviewMode::DailyTask; }
    bool TrySetScene(DailyTask& task, const std::string& scene) override;
    void SetEmptyScene(DailyTask& task) override;
    virtual float GetClassicPortalScale() const { return CLASSIC_PORTAL_SCALE; }
    virtual float GetExoticPortalScale() const { return EXOTIC_PORTAL_SCALE; }
    virtual engine::Vector3 GetExoticIconPosition() const { return EXOTIC_ICON_POSITION; }
    virtual void SetExoticGameScene(DailyTask& task, const ExoticGame& game);
    virtual void SetClassicGameScene(DailyTask& task, const Game& game);
};

// The room pictures of the second skin.
class DailyTasksFactoryVerdane : public DailyTasksFactory {
public:
    static constexpr float CLASSIC_PORTAL_SCALE = 0.5f;
    static constexpr float EXOTIC_PORTAL_SCALE = 0.6f;
    static constexpr engine::Vector3 ExoticIconPosition{0, 0, 0};

    using DailyTasksFactory::DailyTasksFactory;

protected:
    float GetClassicPortalScale() const override { return CLASSIC_PORTAL_SCALE; }
    float GetExoticPortalScale() const override { return EXOTIC_PORTAL_SCALE; }
    engine::Vector3 GetExoticIconPosition() const override { return ExoticIconPosition; }
    void SetExoticGameScene(DailyTask& task, const ExoticGame& game) override;
    void SetClassicGameScene(DailyTask& task, const Game& game) override;
};
