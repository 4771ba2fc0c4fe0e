/*
 * Lays out the daily-task popups: the day's list in two forms, the promotion, and the completion
 * and reward popups. The list views share a base that makes the cards, passes their clicks on as
 * events carrying the task, and runs the countdown. One derived view sorts the cards into
 * side-by-side pages, the other into a single table it can scroll to the first open task.
 * Initialize builds cards only while there are none and then starts the countdown, so later calls
 * renew just the timer.
 */
#include "progression/DailyTasksPopupViews.h"

#include "content/LoadersQueues.h"
#include "engine/template/Fields.h"
#include "engine/ui/Tweens.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UIScrollView.h"
#include "progression/DailyTask.h"
#include "progression/TaskView.h"
#include "ui/RewardView.h"
#include "ui/ScrollButtons.h"
#include "ui/TimerController.h"

void DailyTaskCompletedPopupView::Reflect(engine::Fields& f) {
    // Each Reflect here calls its base as well, or the fields declared there would be missing from
    // f.
    PopupView::Reflect(f);
    f.Ref("taskView", taskView);
    f.Ref("assetBundlesLoadersQueue", assetBundlesLoadersQueue);
    f.Ref("rewardView", rewardView);
}

// ---- the list ----

DailyTasksPopupViewBase::DailyTasksPopupViewBase() = default;
DailyTasksPopupViewBase::~DailyTasksPopupViewBase() = default;

void DailyTasksPopupViewBase::Initialize(const std::vector<std::shared_ptr<IDailyTask>>&,
                                         const std::shared_ptr<IDailyTask>&, std::int64_t, ITimeProvider*,
                                         const ITasksRewardsProvider*) {}

void DailyTasksPopupViewBase::OnDestroy() {
    cardClicks.clear();
    timer.reset();
}

// Null means the prefab, the parent or the prefab's TaskView is missing, and then nothing is added
// to items. rewardsProvider must be set before the call, since the card is given it here.
TaskView* DailyTasksPopupViewBase::MakeCard(const std::shared_ptr<IDailyTask>& task, engine::GameObject* parent,
                                            int depth) {
    if (!itemPrefab || !parent) return nullptr;
    auto* card = engine::InstantiateAs<TaskView>(itemPrefab, parent, engine::Placement::Reset);
    if (!card) return nullptr;
    card->Initialize(task, TaskPicturesQueue(loadersQueue, gameObject(), task.get()), depth, rewardsProvider);
    engine::Ref<DailyTasksPopupViewBase> self(this);
    cardClicks.push_back(card->PlayButtonClicked.Add([self](TaskView& view) {
        if (DailyTasksPopupViewBase* v = self.Get()) v->PlayTaskClicked.Invoke(view.Task());
    }));
    cardClicks.push_back(card->RewardButtonClicked.Add([self](TaskView& view) {
        if (DailyTasksPopupViewBase* v = self.Get()) v->RewardTaskClicked.Invoke(view.Task());
    }));
    items.emplace_back(card);
    return card;
}

// The shared_ptr built here has an empty owner and merely points at timeProvider, so the timer can
// hold it without ever deleting it. timeProvider must be set first; a repeated call replaces the
// old timer.
void DailyTasksPopupViewBase::StartCountdown(std::int64_t nextTime) {
    // The provider outlives the popup (the daily-tasks manager owns it).
    std::shared_ptr<ITimeProvider> clock(std::shared_ptr<void>{}, timeProvider);
    timer = std::make_unique<TimerController>(timerView.Get(), nullptr, timerLabel.Get(), this, clock);
    timer->SetTime(nextTime);
}

void DailyTasksPopupViewBase::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Asset("itemPrefab", itemPrefab);
    f.Ref("loadersQueue", loadersQueue);
    f.Ref("timerLabel", timerLabel);
    f.Ref("timerView", timerView);
    f.Ref("scrollView", scrollView);
    f.Ref("itemsParent", itemsParent);
}

namespace {

// One above the scroll view's panel: a panel at depth 4 gives 5. A missing panel counts as depth
// 0, so the result is 1, as it is without a scroll view.
int PanelDepth(engine::UIScrollView* scrollView) {
    if (!scrollView) return 1;
    auto* panel = scrollView->GetComponent<engine::UIPanel>();
    return (panel ? panel->depth() : 0) + 1;
}

}  // namespace

void DailyTasksPopupView::Initialize(const std::vector<std::shared_ptr<IDailyTask>>& dailyTasks,
                                     const std::shared_ptr<IDailyTask>& currentTask, std::int64_t nextTime,
                                     ITimeProvider* clock, const ITasksRewardsProvider* provider) {
    timeProvider = clock;
    rewardsProvider = provider;
    if (items.empty()) {
        if (auto* scroll = scrollView.Get()) scroll->ResetPosition();
        const int depth = PanelDepth(scrollView.Get());
        engine::GameObject* page = nullptr;
        for (std::size_t i = 0; i < dailyTasks.size(); ++i) {
            // A new page starts at each multiple of ITEMS_PER_PAGE. If no page can be made the
            // loop ends, because the cards would have no parent.
            if (i % ITEMS_PER_PAGE == 0) {
                page = pagePrefab && itemsParent.Get()
                           ? engine::Instantiate(pagePrefab, itemsParent.Get(), engine::Placement::Reset)
                           : nullptr;
                if (!page) break;
                // pages.size() is read before the new page is added, so the first sits at 0. With
                // cells 300 wide and 3 to a page, the second sits at 900.
                page->SetLocalPosition({cellWidth * ITEMS_PER_PAGE * static_cast<float>(pages.size()), 0, 0});
                pages.emplace_back(page);
            }
            TaskView* card = MakeCard(dailyTasks[i], page, depth);
            // A card that fails leaves its column empty; the ones after it keep their places, as
            // these come from i.
            if (!card) continue;
            const float column = static_cast<float>(static_cast<int>(i % ITEMS_PER_PAGE));
            // Subtracting one cell centres three columns on the page: for a width of 300 they
            // stand at -300, 0 and 300.
            card->gameObject().SetLocalPosition({cellWidth * column - cellWidth, 0, 0});
            if (currentTask && dailyTasks[i] == currentTask) currentPage = static_cast<int>(pages.size()) - 1;
        }
        // Reset again now that the cards exist, and before the paging below centres on a page, or
        // it would undo the centring.
        if (auto* scroll = scrollView.Get()) scroll->ResetPosition();
        if (ScrollButtons* paging = buttons.Get()) {
            paging->Initialize(centerOnChild.Get());
            if (currentPage >= 0) paging->CenterImmediately(currentPage);
        }
    }
    StartCountdown(nextTime);
}

void DailyTasksPopupView::Reflect(engine::Fields& f) {
    DailyTasksPopupViewBase::Reflect(f);
    f.Ref("centerOnChild", centerOnChild);
    f.Asset("pagePrefab", pagePrefab);
    f.Value("cellWidth", cellWidth);
    f.Ref("buttons", buttons);
}

void DailyTasksPopupViewVerdane::Initialize(const std::vector<std::shared_ptr<IDailyTask>>& dailyTasks,
                                            const std::shared_ptr<IDailyTask>&, std::int64_t nextTime,
                                            ITimeProvider* clock, const ITasksRewardsProvider* provider) {
    timeProvider = clock;
    rewardsProvider = provider;
    if (items.empty()) {
        const int depth = PanelDepth(scrollView.Get());
        for (const auto& task : dailyTasks) {
            TaskView* card = MakeCard(task, itemsParent.Get(), depth);
            if (card && !activeTaskView.Get() && task && !task->IsCompleted()) activeTaskView = card;
        }
        if (auto* table = tableView.Get()) table->Reposition();
        if (engine::UIScrollBar* bar = scrollBar.Get()) {
            if (auto* scroll = scrollView.Get()) scroll->verticalScrollBar = bar;
            // The popup's clock is real time, as its animations'.
            if (auto* fade = engine::TweenAlpha::Begin(&bar->gameObject(), SCROLL_BAR_FADE_SECONDS, 1)) {
                // The bar is set to 0 at once, so it does not show at its old alpha before the
                // fade's first step.
                fade->from = 0;
                fade->SetValue(0);
                fade->ignoreTimeScale = true;
            }
        }
    }
    StartCountdown(nextTime);
}

void DailyTasksPopupViewVerdane::Awake() {
    DailyTasksPopupViewBase::Awake();
    RegisterMessage("MoveToCurrentActiveTask", [this](const std::optional<std::string>&) { MoveToCurrentActiveTask(); });
}

// Aims the active card at the height of the first one. The target point keeps the active card's
// own x, so the move is meant to be vertical only.
void DailyTasksPopupViewVerdane::MoveToCurrentActiveTask() {
    TaskView* active = activeTaskView.Get();
    TaskView* first = items.empty() ? nullptr : items.front().Get();
    if (!active || !first) return;
    const engine::Vector3 at = active->gameObject().position();
    const engine::Vector3 top = first->gameObject().position();
    CenterOn(&active->gameObject(), {at.x, top.y, top.z});
}

void DailyTasksPopupViewVerdane::CenterOn(engine::GameObject* target, engine::Vector3 point) {
    engine::UIScrollView* scroll = scrollView.Get();
    engine::UIPanel* panel = scroll ? scroll->panel() : nullptr;
    if (!target || !panel) return;
    engine::GameObject& panelObject = panel->gameObject();
    const engine::Vector3 a = panelObject.InverseTransformPoint(target->position());
    const engine::Vector3 b = panelObject.InverseTransformPoint(point);
    const engine::Vector3 local = panelObject.localPosition();
    // The panel moves opposite to the offset between card and point. With the card at y -400 and
    // the point at 200 the difference is -600, so a panel at 0 goes to 600 less
    // CENTER_VERTICAL_OFFSET.
    const engine::Vector3 to{local.x - (a.x - b.x), local.y - (a.y - b.y + CENTER_VERTICAL_OFFSET), local.z};
    engine::SpringPanel* spring = engine::SpringPanel::Begin(&panelObject, to, CENTER_SPRING_STRENGTH);
    if (!spring) return;
    // Only the bar's reference is captured, so the callback does not depend on this view still
    // existing when the spring ends.
    engine::Ref<engine::UIScrollBar> bar = scrollBar;
    spring->onFinished = [bar] {
        if (engine::UIScrollBar* b = bar.Get()) b->SetEnabled(true);
    };
}

void DailyTasksPopupViewVerdane::Reflect(engine::Fields& f) {
    DailyTasksPopupViewBase::Reflect(f);
    f.Ref("scrollBar", scrollBar);
    f.Ref("tableView", tableView);
}

// ---- the promotion ----

void DailyTasksPromoPopupView::Awake() {
    PopupView::Awake();
    if (engine::UIButton* b = openDailyTasksButton.Get()) {
        // The click may come after the view is gone; Get then gives null and no event is raised.
        engine::Ref<DailyTasksPromoPopupView> self(this);
        engine::EventDelegate::Add(b->onClick, [self] {
            if (DailyTasksPromoPopupView* v = self.Get()) v->DailyTasksButtonClicked.Invoke();
        });
    }
}

void DailyTasksPromoPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("loadersQueue", loadersQueue);
    f.Refs("taskViews", taskViews);
    f.Refs("taskPanels", taskPanels);
    f.Ref("openDailyTasksButton", openDailyTasksButton);
}

void RewardPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("rewardView", rewardView);
    f.Ref("titleLabel", titleLabel);
}
