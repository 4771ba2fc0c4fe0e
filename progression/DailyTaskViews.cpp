/*
 * Keeps the lobby's daily-task icon in step with the number of open tasks, turns its clicks into
 * actions, and builds the progress and description texts. A button press raises the view's Clicked
 * event, which the controller on the same object answers by opening the task list. In the other
 * direction, the tasks controller's StateChanged makes the icon controller push a fresh count into
 * the view. The text helpers at the end keep no state.
 */
#include "progression/DailyTaskViews.h"

#include <vector>

#include "engine/runtime/Format.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIProgressBar.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "progression/DailyTasksManager.h"
#include "ui/PopupsManager.h"

void DailyTaskIconView::Start() {
    if (auto* b = button.Get()) {
        // The handler goes through a Ref because it is never removed from the button, so it must
        // check that the view still exists.
        engine::Ref<DailyTaskIconView> self(this);
        engine::EventDelegate::Add(b->onClick, [self] {
            if (DailyTaskIconView* v = self.Get()) v->Clicked.Invoke();
        });
    }
}

void DailyTaskIconView::UpdateView(std::int32_t tasksCount) {
    if (auto* label = taskCountLabel.Get()) {
        label->gameObject().SetActive(tasksCount > 0);
        if (tasksCount > 0) label->SetText(std::to_string(tasksCount));
    }
    if (auto* mark = checkMark.Get()) mark->SetActive(tasksCount <= 0);
}

void VerdaneDailyTaskIconView::UpdateView(std::int32_t tasksCount) {
    DailyTaskIconView::UpdateView(tasksCount);
    if (auto* background = taskCountBackground.Get()) background->SetActive(tasksCount > 0);
}

void DailyTaskIconController::Awake() { FindView(); }

void DailyTaskIconController::FindView() {
    // Both Awake and Initialize come through here, in either order; returning once a view is held
    // prevents a second Clicked subscription, which would handle each click twice.
    if (view) return;
    view = GetComponent<DailyTaskIconView>();
    if (DailyTaskIconView* v = view.Get()) clicked = v->Clicked.Add([this] { View_Clicked(); });
}

void DailyTaskIconController::OnDestroy() {
    // Both handlers capture a bare this, so they must be dropped before the component goes away.
    clicked.Reset();
    stateChanged.Reset();
}

void DailyTaskIconController::Initialize(DailyTasksController* dailyTasks) {
    dailyTasksController = dailyTasks;
    // The lobby binds its icon while the screen opens, before the icon's own Awake.
    FindView();
    // Dropping the old listener first lets Initialize be called again with another controller, or
    // with null to detach.
    stateChanged.Reset();
    if (!dailyTasks) return;
    auto update = [this] {
        if (DailyTaskIconView* v = view.Get(); v && dailyTasksController) v->UpdateView(dailyTasksController->TasksCount());
    };
    stateChanged = dailyTasks->StateChanged.Add(update);
    // StateChanged reports only later changes, so the first count is drawn here.
    update();
}

void DailyTaskIconController::View_Clicked() {
    if (!disabled && dailyTasksController) dailyTasksController->ShowTasks();
}

void VIPLobbyDailyTaskIconController::View_Clicked() {
    if (IsDisabled()) return;
    Player* player = Player::Instance();
    if (player && player->InVIPClub()) {
        DailyTaskIconController::View_Clicked();
        return;
    }
    OffersManager* offers = OffersManager::Instance();
    // A true result ends the click; otherwise, or without an offers manager, the connection popup
    // is shown.
    if (offers && offers->EnterToOfferLocation(ScenarioLocation::VIP, nullptr)) return;
    if (PopupsManager* popups = PopupsManager::Instance()) popups->TryShowCheckInternetConnectionPopup(true);
}

void TaskProgressView::UpdateView(std::int32_t current, std::int32_t needed) {
    // With 12 of 10 the label reads "10/10" and the bar is full; 3 of 10 gives 0.3. A goal of zero
    // also fills the bar and avoids the division.
    if (auto* l = label.Get()) l->SetText(engine::Format("{0}/{1}", std::min(current, needed), needed));
    if (auto* bar = progressBar.Get())
        bar->SetValue(current < needed && needed > 0 ? static_cast<float>(current) / static_cast<float>(needed) : 1.0f);
}

TaskDescriptionParts SplitTaskDescription(const std::string& description) {
    TaskDescriptionParts parts;
    if (description.empty() || description.find('{') == std::string::npos) return parts;
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : description) {
        if (c == '{' || c == '}') {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    // Empty pieces were dropped, so three remain only when text stands on both sides of the
    // marker: "Use 50 ", "WildCell", "Boosters". Any other count returns HasBooster false and
    // empty parts.
    if (pieces.size() != 3) return parts;
    parts.HasBooster = true;
    parts.Before = pieces[0];
    parts.Booster = pieces[1];
    parts.After = pieces[2];
    return parts;
}

std::string SequenceProgressTitle(const DailyTasksSequence& sequence) {
    return engine::Format("Complete {0} tasks in {1} days", sequence.NeededValue, sequence.DaysCount);
}

std::string SequenceDaysLeft(const DailyTasksSequence& sequence) {
    return engine::Format("{0} days left", sequence.DaysCount - sequence.DayIndex);
}

std::string SequenceCompleteTitle(const DailyTasksSequence& sequence) {
    return engine::Format("You've completed {0} tasks in {1} days!", sequence.CurrentValue, sequence.DaysCount);
}
