/*
 * Picks a day's tasks by weighted random draws from configured templates and ties each one to a
 * room that suits the player. A day starts as a list of templates, either the fixed first days or
 * fresh draws. CreateTasks then asks the scenes provider for a room for each template and redraws
 * those that do not fit. The finished day is reported to analytics and returned with its sequence.
 * The weight lists must match the template pools of the current configuration, so both are
 * replaced together in SetConfig, and a configuration must be set before tasks are generated.
 */
#include "progression/TasksGenerator.h"

#include <algorithm>
#include <stdexcept>

#include "analytics/IBingoAnalytic.h"
#include "backend/ITimeProvider.h"
#include "core/Constants.h"
#include "core/Logger.h"
#include "core/MathUtility.h"
#include "core/config/GameFlow.h"
#include "engine/runtime/Format.h"
#include "player/Player.h"
#include "player/PuzzlesUtility.h"

// ---- BingoScenesProvider ----

BingoScenesProvider::BingoScenesProvider(std::shared_ptr<::GameFlow> gameFlow, Player* player)
    : gameFlow(std::move(gameFlow)), player(player) {}

// Only these three kinds restrict the room. A new kind that needs something of its room must be
// added here, or it will be matched with rooms that cannot serve it.
BingoScenesProvider::SceneRequirements BingoScenesProvider::GetRequirements(const std::string& taskName) {
    if (taskName == Constants::DailyTask::CLAIM_BINGO_WITH_PATTERN_X_TIMES) return SceneRequirements::Pattern;
    if (taskName == Constants::DailyTask::COLLECT_FULL_PUZZLE_SET ||
        taskName == Constants::DailyTask::COLLECT_X_PUZZLE_PIECES)
        return SceneRequirements::Puzzle;
    return SceneRequirements::NoRequirements;
}

std::shared_ptr<Game> BingoScenesProvider::GetGameByScene(const std::string& scene) const {
    return gameFlow ? gameFlow->GetGameByScene(scene) : nullptr;
}

// The needed value plays no part: one special pattern is enough however often it has to be
// claimed.
bool BingoScenesProvider::GameHasPattern(const Game& game, std::int32_t /*neededValue*/) {
    return game.SpecialPattern != nullptr;
}

// Asks whether enough pieces are still missing in this room for the task to be finished. If a full
// collection were 12 and 10 were collected, a task for 2 would fit and one for 3 would not.
// Without a player nothing counts as collected.
bool BingoScenesProvider::GameHasPuzzle(const Game& game, std::int32_t neededValue) const {
    const std::int32_t collected = player ? player->GetPuzzlesCount(game.Name) : 0;
    return PuzzlesUtility::FullCollectionPuzzlesCount - collected >= neededValue;
}

bool BingoScenesProvider::Meets(const Game& game, SceneRequirements requirement, std::int32_t neededValue) const {
    switch (requirement) {
        case SceneRequirements::NoRequirements: return true;
        case SceneRequirements::Pattern: return GameHasPattern(game, neededValue);
        case SceneRequirements::Puzzle: return GameHasPuzzle(game, neededValue);
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    throw std::out_of_range("requirement");
}

// Without a player the level is taken as 1, so rooms open at the start can still be offered.
std::int32_t BingoScenesProvider::PlayerLevel() const { return player ? player->Experience().Level() : 1; }

// Picks at random among the unlocked rooms, which are taken to be the first entries of the game
// list. The caller must have checked gameFlow and limited unlocked to the list's size, as neither
// is tested here. The scene is written only on success.
bool BingoScenesProvider::TryGetPrevious(SceneRequirements requirement, std::int32_t neededValue,
                                         std::int32_t unlocked, std::optional<std::string>& scene) const {
    const GameList& games = gameFlow->Games();
    if (requirement == SceneRequirements::NoRequirements) {
        // With nothing unlocked the range below would run from 0 to -1.
        if (unlocked <= 0) return false;
        scene = games[static_cast<std::size_t>(MathUtility::GetRandom(0, unlocked - 1))]->Scene->Name;
        return true;
    }
    // Rooms are filtered before the draw, so one draw is enough and an empty list means that no
    // unlocked room qualifies.
    std::vector<std::string> candidates;
    for (std::int32_t i = unlocked - 1; i >= 0; --i) {
        const Game& game = *games[static_cast<std::size_t>(i)];
        if (game.Scene && Meets(game, requirement, neededValue)) candidates.push_back(game.Scene->Name);
    }
    if (candidates.empty()) return false;
    scene = MathUtility::SelectRandomValue(candidates);
    return true;
}

bool BingoScenesProvider::TryGetScene(const std::string& name, SceneType sceneType, const std::string& taskName,
                                      std::int32_t neededValue, std::optional<std::string>& scene) {
    // Cleared first, so a failed call cannot leave the caller with a scene from an earlier
    // attempt.
    scene.reset();
    const SceneRequirements requirement = GetRequirements(taskName);
    if (!gameFlow) return false;
    const GameList& games = gameFlow->Games();
    // Limited to the list's size because the searches below index with it: 12 unlocked by level
    // with 10 games listed gives 10.
    const std::int32_t unlocked =
        std::min<std::int32_t>(gameFlow->GetUnlockedGamesAmount(PlayerLevel()), static_cast<std::int32_t>(games.size()));
    switch (sceneType) {
        // Checks the named room's own level instead of its place in the list, and still applies
        // what the task kind asks of a room.
        case SceneType::Specific: {
            auto game = gameFlow->GetGameByScene(name);
            if (!game || PlayerLevel() < game->Level() || !Meets(*game, requirement, neededValue)) return false;
            scene = name;
            return true;
        }
        // Walks back from the newest unlocked room and takes the first that fits. With 5 unlocked
        // it tries index 4 first and 0 last.
        case SceneType::Last: {
            for (std::int32_t i = unlocked - 1; i >= 0; --i) {
                const Game& game = *games[static_cast<std::size_t>(i)];
                if (!game.Scene) continue;
                if (requirement == SceneRequirements::NoRequirements || Meets(game, requirement, neededValue)) {
                    scene = game.Scene->Name;
                    return true;
                }
            }
            return false;
        }
        // The scene stays empty on success, since the task may be done in any room. For a kind
        // with a requirement the search only proves that at least one unlocked room can serve it,
        // and the room found is dropped.
        case SceneType::Any: {
            if (requirement == SceneRequirements::NoRequirements) return true;
            std::optional<std::string> found;
            return TryGetPrevious(requirement, neededValue, unlocked, found);
        }
        case SceneType::Previous:
            return TryGetPrevious(requirement, neededValue, unlocked, scene);
    }
    throw std::out_of_range("sceneType");
}

// ---- TasksGenerator ----

TasksGenerator::TasksGenerator(std::shared_ptr<IScenesProvider> scenesProvider,
                               std::vector<std::string> availableTasksNames, std::shared_ptr<const ITasksConfig> config,
                               ITimeProvider* timeProvider, IAnalyticHelper* analyticHelper)
    : scenesProvider(std::move(scenesProvider)),
      timeProvider(timeProvider),
      analyticHelper(analyticHelper),
      availableTasksNames(std::move(availableTasksNames)) {
    // Goes through the setter so that the weights are filled along with the configuration.
    SetConfig(std::move(config));
}

// Weight i belongs to template i of its pool, so the lists are rebuilt in pool order. A null
// configuration leaves both empty.
void TasksGenerator::SetConfig(std::shared_ptr<const ITasksConfig> value) {
    config = std::move(value);
    standardTemplatesWeights.clear();
    difficultTemplatesWeights.clear();
    if (!config) return;
    for (const auto& t : config->StandardTemplates()) standardTemplatesWeights.push_back(t.Weight);
    for (const auto& t : config->DifficultTemplates()) difficultTemplatesWeights.push_back(t.Weight);
}

bool TasksGenerator::IsAvailable(const std::string& name) const {
    return std::find(availableTasksNames.begin(), availableTasksNames.end(), name) != availableTasksNames.end();
}

// Returns a pointer into the pool itself, so it is valid only while the configuration that owns
// the pool is alive and unchanged. An empty pool gives null through the check below.
const TaskTemplate* TasksGenerator::GetAvailableTemplate(const std::vector<TaskTemplate>& pool,
                                                         const std::vector<float>& weights) {
    // A pool without a buildable kind would be drawn from for ever.
    if (std::none_of(pool.begin(), pool.end(), [this](const TaskTemplate& t) { return IsAvailable(t.Name); }))
        return nullptr;
    std::vector<const TaskTemplate*> pointers;
    for (const auto& t : pool) pointers.push_back(&t);
    // Draws from the whole pool and rejects kinds that cannot be built, which keeps the relative
    // weights of the rest. The limit ends the loop if the buildable templates are never drawn, for
    // instance because their weight is zero.
    for (int draw = 0; draw < MaxDraws; ++draw) {
        const TaskTemplate* picked = MathUtility::SelectRandomValue(pointers, weights);
        if (IsAvailable(picked->Name)) return picked;
    }
    return nullptr;
}

// Turns templates into task records in the same order. A null entry is allowed and is treated like
// a position for which nothing fits. Nothing compares the tasks with each other, so a redraw may
// repeat a template already used that day.
std::vector<TaskInfo> TasksGenerator::CreateTasks(std::vector<const TaskTemplate*> templates, bool check) {
    std::vector<TaskInfo> tasks;
    for (std::size_t i = 0; i < templates.size(); ++i) {
        const TaskTemplate* current = templates[i];
        std::optional<std::string> scene;
        int draws = 0;
        while (current) {
            scene = current->Scene;
            if (!check) break;
            // A template marked FirstTask may stand only at position 0; elsewhere it is redrawn
            // without asking for a room.
            const bool fits = !(current->FirstTask && i != 0) &&
                              scenesProvider->TryGetScene(current->Scene, current->SceneType, current->Name,
                                                          current->NeededValue, scene);
            if (fits) break;
            // The original template and up to 1000 replacements are tried; the 1001st failure
            // gives the position up.
            if (++draws > MaxDraws) {
                current = nullptr;
                break;
            }
            // The replacement comes from the pool matching the reward size, so a redraw keeps the
            // day's mix of standard and difficult tasks.
            current = current->IsBigReward
                          ? GetAvailableTemplate(config->DifficultTemplates(), difficultTemplatesWeights)
                          : GetAvailableTemplate(config->StandardTemplates(), standardTemplatesWeights);
        }
        if (!current) {
            Logger::LogError(engine::Format("FAILURE: CreateTasks: no task template fits position {0}", i),
                             LoggerGroups::DAILY_TASK);
            // The position is skipped, not left blank, so the day can hold fewer tasks than
            // templates and later ones move up.
            continue;
        }
        // Progress and the collected flag are not set here and keep the defaults of a new record.
        TaskInfo info;
        info.Name = current->Name;
        info.Description = current->Description;
        info.IsBigReward = current->IsBigReward;
        info.NeededValue = current->NeededValue;
        info.Scene = scene;
        tasks.push_back(std::move(info));
    }
    return tasks;
}

DailyTasksData TasksGenerator::GetFirstTimeTasks() {
    DailyTasksData data;
    DailyTasksSequence& sequence = data.DailyTasksSequence;
    const auto& days = config->FirstTasks();
    // The goal counts the tasks without a big reward over all the first days: two days with 3
    // standard and 1 big task each give 6.
    for (const auto& day : days)
        for (const auto& t : day) sequence.NeededValue += t.IsBigReward ? 0 : 1;
    sequence.DaysCount = static_cast<std::int32_t>(days.size());
    sequence.StartDate = timeProvider->GetUtcTime();
    sequence.IsFirstTimeTasks = true;
    // Only the first day is built here. GenerateTasksForNextDay reads the later ones from the same
    // list by day index. With no days configured, the sequence is still returned and reported,
    // without tasks.
    if (!days.empty()) {
        std::vector<const TaskTemplate*> templates;
        for (const auto& t : days[0]) templates.push_back(&t);
        data.DailyTasks = CreateTasks(templates, true);
    }
    SendCreation(data);
    return data;
}

// A running sequence is copied unchanged, so its day index must already point at the wanted day
// when this is called.
DailyTasksData TasksGenerator::GenerateTasksForNextDay(const std::optional<DailyTasksSequence>& currentSequence) {
    DailyTasksData data;
    if (currentSequence) {
        data.DailyTasksSequence = *currentSequence;
    } else {
        const std::int32_t days = MathUtility::GetRandom(config->MinDaysCount(), config->MaxDaysCount());
        DailyTasksSequence& sequence = data.DailyTasksSequence;
        // Difficult tasks do not count towards the goal: 5 days with 3 standard tasks each need
        // 15.
        sequence.NeededValue = days * config->StandardTasksInDayCount();
        sequence.DaysCount = days;
        sequence.StartDate = timeProvider->GetUtcTime();
    }
    const DailyTasksSequence& sequence = data.DailyTasksSequence;
    const auto& firstTasks = config->FirstTasks();
    std::vector<const TaskTemplate*> templates;
    // The fixed templates are used only while the index lies inside the configured first days;
    // outside that range the day is drawn at random like any other.
    if (sequence.IsFirstTimeTasks && sequence.DayIndex >= 0 &&
        sequence.DayIndex < static_cast<std::int32_t>(firstTasks.size())) {
        for (const auto& t : firstTasks[static_cast<std::size_t>(sequence.DayIndex)]) templates.push_back(&t);
    } else {
        // Standard tasks come before difficult ones. A draw may yield null, which CreateTasks logs
        // and skips.
        for (std::int32_t i = 0; i < config->StandardTasksInDayCount(); ++i)
            templates.push_back(GetAvailableTemplate(config->StandardTemplates(), standardTemplatesWeights));
        for (std::int32_t i = 0; i < config->DifficultTasksInDayCount(); ++i)
            templates.push_back(GetAvailableTemplate(config->DifficultTemplates(), difficultTemplatesWeights));
    }
    data.DailyTasks = CreateTasks(templates, true);
    SendCreation(data);
    return data;
}

// Analytics is optional, and without a helper the day is generated all the same. The task count is
// that of the finished day, so skipped positions are not included.
void TasksGenerator::SendCreation(const DailyTasksData& data) {
    if (!analyticHelper) return;
    const DailyTasksSequence& sequence = data.DailyTasksSequence;
    AnalyticParameters parameters{
        {"days_count", static_cast<std::int64_t>(sequence.DaysCount)},
        {"day_index", static_cast<std::int64_t>(sequence.DayIndex)},
        {"needed_value", static_cast<std::int64_t>(sequence.NeededValue)},
        {"tasks_count", static_cast<std::int64_t>(data.DailyTasks.size())},
    };
    // Keys follow the position, task_0, task_1 and so on, and carry the description instead of the
    // task name; a missing description is sent as empty text.
    for (std::size_t i = 0; i < data.DailyTasks.size(); ++i)
        parameters.emplace_back(engine::Format("task_{0}", static_cast<std::int64_t>(i)),
                                data.DailyTasks[i].Description.value_or(""));
    analyticHelper->SendEvent("daily_tasks_creation", parameters);
}
