#pragma once

#include <cstdint>
#include <string>

#include "engine/Event.h"
#include "engine/GameObject.h"

namespace engine {
class UIButton;
class UILabel;
class UIProgressBar;
}  // namespace engine
class DailyTasksController;
class IDailyTask;
struct DailyTasksSequence;

// The lobby icon's look: the count of open tasks, or a check mark once all are done.
class DailyTaskIconView : public engine::Component {
public:
    engine::Ref<engine::UIButton> button;
    engine::Ref<engine::UILabel> taskCountLabel;
    engine::Ref<engine::GameObject> checkMark;
    engine::Event<> Clicked;

    virtual void UpdateView(std::int32_t tasksCount);

protected:
    void Start() override;
};

class VerdaneDailyTaskIconView : public DailyTaskIconView {
public:
    engine::Ref<engine::GameObject> taskCountBackground;
    void UpdateView(std::int32_t tasksCount) override;
};

// The lobby's daily-task icon: shows the open tasks and opens the list.
class DailyTaskIconController : public engine::Component {
public:
    void Initialize(DailyTasksController* dailyTasks);
    // The icon's click opens nothing any more (the first-run tutorial points elsewhere).
    void Disable() { disabled = true; }
    bool IsDisabled() const { return disabled; }
    virtual void View_Clicked();

protected:
    void Awake() override;
    void OnDestroy() override;

    DailyTasksController* dailyTasksController = nullptr;

private:
    void FindView();

    engine::Ref<DailyTaskIconView> view;
    bool disabled = false;
    engine::Subscription clicked, stateChanged;
};

// The VIP lobby's icon: outside the VIP club it offers the club instead of the tasks.
class VIPLobbyDailyTaskIconController : public DailyTaskIconController {
public:
    void View_Clicked() override;
};

// The progress label and bar of a task or of the sequence.
class TaskProgressView : public engine::Component {
public:
    engine::Ref<engine::UILabel> label;
    engine::Ref<engine::UIProgressBar> progressBar;
    // "{0}/{1}" with the progress capped at the goal; the bar full once the goal is reached.
    void UpdateView(std::int32_t current, std::int32_t needed);
};

// A task's text; a text with one booster marker ("Use 50 {WildCell}Boosters") splits around it.
struct TaskDescriptionParts {
    bool HasBooster = false;
    std::string Before, Booster, After;
};
TaskDescriptionParts SplitTaskDescription(const std::string& description);

// The sequence panel's texts.
std::string SequenceProgressTitle(const DailyTasksSequence& sequence);
std::string SequenceDaysLeft(const DailyTasksSequence& sequence);
std::string SequenceCompleteTitle(const DailyTasksSequence& sequence);
