#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/BingoTasksConfig.h"
#include "player/DailyTasksData.h"

class Game;
class GameFlow;
class IAnalyticHelper;
class ITimeProvider;
class Player;

// Ties a task to a room the player can play.
class IScenesProvider {
public:
    virtual ~IScenesProvider() = default;
    // False when no room suits; scene is empty for a task of any room.
    virtual bool TryGetScene(const std::string& name, SceneType sceneType, const std::string& taskName,
                             std::int32_t neededValue, std::optional<std::string>& scene) = 0;
};

// The rooms of the catalogue the player has unlocked, with what a task kind asks of a room.
class BingoScenesProvider : public IScenesProvider {
public:
    enum class SceneRequirements : std::int32_t { NoRequirements = 0, Pattern = 1, Puzzle = 2 };

    BingoScenesProvider(std::shared_ptr<::GameFlow> gameFlow, Player* player);

    // A sceneType outside the enumeration throws std::out_of_range.
    bool TryGetScene(const std::string& name, SceneType sceneType, const std::string& taskName,
                     std::int32_t neededValue, std::optional<std::string>& scene) override;
    std::shared_ptr<Game> GetGameByScene(const std::string& scene) const;
    static bool GameHasPattern(const Game& game, std::int32_t neededValue);
    bool GameHasPuzzle(const Game& game, std::int32_t neededValue) const;
    static SceneRequirements GetRequirements(const std::string& taskName);

private:
    bool Meets(const Game& game, SceneRequirements requirement, std::int32_t neededValue) const;
    bool TryGetPrevious(SceneRequirements requirement, std::int32_t neededValue, std::int32_t unlocked,
                        std::optional<std::string>& scene) const;
    std::int32_t PlayerLevel() const;

    std::shared_ptr<::GameFlow> gameFlow;
    Player* player;
};

// Makes the day's tasks and the multi-day sequence from the configuration.
class TasksGenerator {
public:
    // Draws before a pool is given up as holding nothing that qualifies.
    static constexpr int MaxDraws = 1000;

    TasksGenerator(std::shared_ptr<IScenesProvider> scenesProvider, std::vector<std::string> availableTasksNames,
                   std::shared_ptr<const ITasksConfig> config, ITimeProvider* timeProvider,
                   IAnalyticHelper* analyticHelper);

    const std::shared_ptr<const ITasksConfig>& Config() const { return config; }
    // Recomputes the weights.
    void SetConfig(std::shared_ptr<const ITasksConfig> value);

    DailyTasksData GetFirstTimeTasks();
    // No sequence starts a new one.
    DailyTasksData GenerateTasksForNextDay(const std::optional<DailyTasksSequence>& currentSequence);

    const std::vector<float>& StandardTemplatesWeights() const { return standardTemplatesWeights; }
    const std::vector<float>& DifficultTemplatesWeights() const { return difficultTemplatesWeights; }

private:
    // A template of the pool whose kind can be built; none when the pool holds none.
    const TaskTemplate* GetAvailableTemplate(const std::vector<TaskTemplate>& pool, const std::vector<float>& weights);
    std::vector<TaskInfo> CreateTasks(std::vector<const TaskTemplate*> templates, bool check);
    bool IsAvailable(const std::string& name) const;
    void SendCreation(const DailyTasksData& data);

    std::shared_ptr<IScenesProvider> scenesProvider;
    ITimeProvider* timeProvider;
    IAnalyticHelper* analyticHelper;
    std::vector<std::string> availableTasksNames;
    std::vector<float> difficultTemplatesWeights;
    std::vector<float> standardTemplatesWeights;
    std::shared_ptr<const ITasksConfig> config;
};
