#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/config/ConfigChecks.h"
#include "core/config/IBingoConfig.h"
#include "core/config/ITagConfigProvider.h"
#include "core/JSONDataSerializer.h"
#include "core/config/RewardItems.h"

// A player's progress in a game event: the current step and its counters.
struct EventProgress {
    std::int32_t Step = 0;
    std::vector<std::int32_t> Progress;
};
BINGO_JSON_RECORD(EventProgress, Step, Progress)

// One step of a game event: a target per counter and the reward for reaching them all.
struct GameEventStep {
    std::vector<std::int32_t> Progresses;
    RewardItems Reward;

    // False with fewer counters than targets; otherwise every counter at least its target (a step
    // without targets is complete).
    bool IsCompleted(const EventProgress& eventProgress) const;
};
BINGO_JSON_RECORD(GameEventStep, Progresses, Reward)

// A multi-step goal bound to one room.
struct GameEvent {
    // The key of the player's progress.
    std::string Name;
    // The room's name.
    std::string GameName;
    std::vector<GameEventStep> Steps;

    // The step at stepIndex, or the last step past the end. An event without steps throws
    // std::out_of_range.
    const GameEventStep& GetStep(std::int32_t stepIndex) const;
    // Step 0 with one 0 counter per target of step 0.
    EventProgress CreateEmptyProgress() const;
};
BINGO_JSON_RECORD(GameEvent, Name, GameName, Steps)

// The room game events of tag "game_events" (an array of events).
class GameEventsConfig : public IBingoConfig {
public:
    std::vector<GameEvent> Events;

    void Initialize(const ITagConfigProvider& provider) override;

    // The first event of the room, nullptr when there is none.
    const GameEvent* GetGameEventForGame(const std::string& gameName) const;
};

inline bool GameEventStep::IsCompleted(const EventProgress& eventProgress) const {
    if (eventProgress.Progress.size() < Progresses.size()) return false;
    for (std::size_t i = 0; i < Progresses.size(); ++i) {
        if (eventProgress.Progress[i] < Progresses[i]) return false;
    }
    return true;
}

inline const GameEventStep& GameEvent::GetStep(std::int32_t stepIndex) const {
    if (Steps.empty()) throw std::out_of_range("Game event " + Name + " has no steps");
    if (stepIndex < 0) throw std::out_of_range("Index was outside the bounds of the array.");
    const auto index = static_cast<std::size_t>(stepIndex);
    return index < Steps.size() ? Steps[index] : Steps.back();
}

inline EventProgress GameEvent::CreateEmptyProgress() const {
    EventProgress progress;
    progress.Progress.assign(GetStep(0).Progresses.size(), 0);
    return progress;
}

inline void GameEventsConfig::Initialize(const ITagConfigProvider& provider) {
    auto events = provider.GetRequiredObjectByTag<std::vector<GameEvent>>("game_events");
    for (std::size_t e = 0; e < events.size(); ++e) {
        GameEvent& event = events[e];
        // Every event needs a step to count toward.
        if (event.Steps.empty()) throw std::runtime_error("game_events: " + event.Name + " has no steps");
        for (std::size_t s = 0; s < event.Steps.size(); ++s) {
            const std::string at = "game_events[" + std::to_string(e) + "].Steps[" + std::to_string(s) + "]";
            auto& targets = event.Steps[s].Progresses;
            for (std::size_t i = 0; i < targets.size(); ++i)
                targets[i] = ConfigCheck::AmountOr(at + ".Progresses[" + std::to_string(i) + "]", targets[i], 0);
            ConfigCheck::AmountsOr(at + ".Reward", event.Steps[s].Reward);
        }
    }
    Events = std::move(events);
}

inline const GameEvent* GameEventsConfig::GetGameEventForGame(const std::string& gameName) const {
    for (const auto& event : Events) {
        if (event.GameName == gameName) return &event;
    }
    return nullptr;
}
