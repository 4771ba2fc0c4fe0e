/*
 * Draws a daily task as a card, a single line or a multi-day sequence, choosing which panel is
 * visible from the state of the data. TaskView::Initialize stores the task and its helpers, starts
 * the picture and updates the panel of the current state, which passes the task on to its
 * description and progress views. Clicks travel the other way: Route turns a button click into a
 * panel event, and the card raises its own event with itself as sender. Pictures come from a
 * shared bundle queue, at once or through its Loaded event, and Unload gives them back. Template
 * references may be empty, and such parts are skipped.
 */
#include "progression/TaskView.h"

#include "content/DownloadManager.h"
#include "content/LoadersQueues.h"
#include "engine/template/Fields.h"
#include "engine/template/Template.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIWidget.h"
#include "engine/ui/UIGrid.h"
#include "progression/DailyTask.h"
#include "progression/DailyTasksManager.h"
#include "ui/DepthUtility.h"
#include "ui/RewardView.h"

namespace {

// A button's click raises an event of the component, as long as the component lives.
template <class T>
void Route(engine::UIButton* button, T* owner, engine::Event<> T::*event) {
    if (!button) return;
    // The delegate holds a Ref instead of the raw pointer, since the button can outlive the
    // component. The member pointer picks which event to raise, so one helper serves every panel.
    engine::Ref<T> self(owner);
    engine::EventDelegate::Add(button->onClick, [self, event] {
        if (T* o = self.Get()) (o->*event).Invoke();
    });
}

}  // namespace

// ---- descriptions ----

void TaskDescriptionView::UpdateView(const IDailyTask& task) {
    if (auto* label = textLabel.Get()) label->SetText(task.Description());
}

void TaskDescriptionView::Reflect(engine::Fields& f) { f.Ref("textLabel", textLabel); }

void BingoTaskDescriptionView::Awake() {
    // The order must match the names array in UpdateView, where icons are found by index; it
    // differs from the order in Reflect. The references are copied here, so the template values
    // have to be read before Awake, and until it runs UpdateView switches no icon.
    allIcons = {instantBingoIcon, coinCellIcon, doubleXPIcon, wildIcon, doubleWildIcon, chestIcon, doublePayoutIcon};
}

void BingoTaskDescriptionView::UpdateView(const IDailyTask& task) {
    const TaskDescriptionParts parts = SplitTaskDescription(task.Description());
    // Without a booster the whole text goes to the plain label. Both branches set the visibility
    // of both layouts, because the same view may be updated again with a task of the other kind.
    if (!parts.HasBooster) {
        if (auto* group = boostersView.Get()) group->SetActive(false);
        if (auto* label = textLabel.Get()) {
            label->gameObject().SetActive(true);
            label->SetText(task.Description());
        }
        return;
    }
    if (auto* label = textLabel.Get()) label->gameObject().SetActive(false);
    if (auto* group = boostersView.Get()) group->SetActive(true);
    if (auto* label = boosterLabel1.Get()) label->SetText(parts.Before);
    if (auto* label = boosterLabel2.Get()) label->SetText(parts.After);
    static const char* const names[] = {"InstantBingo", "MoneyCell",      "DoubleXp",   "WildCell",
                                        "DoubleWildCell", "ChestCell", "DoubleMoney"};
    // With the booster "WildCell" only names[3] matches, so allIcons[3], the wildIcon, is switched
    // on and the other six off. A name that is not in the array switches them all off.
    for (std::size_t i = 0; i < allIcons.size() && i < std::size(names); ++i)
        if (auto* icon = allIcons[i].Get()) icon->SetActive(parts.Booster == names[i]);
    // Done last, because the layout depends on the new texts and on which icon is active.
    if (auto* table = boostersTable.Get()) table->Reposition();
}

void BingoTaskDescriptionView::Reflect(engine::Fields& f) {
    // Reflect is not virtual, so the base version has to be called by name; otherwise textLabel
    // would never be read.
    TaskDescriptionView::Reflect(f);
    f.Ref("boostersView", boostersView);
    f.Ref("boosterLabel1", boosterLabel1);
    f.Ref("boosterLabel2", boosterLabel2);
    f.Ref("instantBingoIcon", instantBingoIcon);
    f.Ref("doubleWildIcon", doubleWildIcon);
    f.Ref("wildIcon", wildIcon);
    f.Ref("doubleXPIcon", doubleXPIcon);
    f.Ref("doublePayoutIcon", doublePayoutIcon);
    f.Ref("chestIcon", chestIcon);
    f.Ref("coinCellIcon", coinCellIcon);
    f.Ref("boostersTable", boostersTable);
}

// ---- the quest's task line ----

void TaskInfoView::Setup(const IDailyTask& task) {
    if (auto* d = taskDescription.Get()) d->UpdateView(task);
    if (auto* mark = taskOn.Get()) mark->SetActive(task.IsCompleted());
}

void TaskInfoView::Reflect(engine::Fields& f) {
    f.Ref("taskDescription", taskDescription);
    f.Ref("taskOn", taskOn);
}

void TaskInfoController::Setup(const IDailyTask& task) {
    if (auto* view = taskInfoView.Get()) view->Setup(task);
}

void TaskInfoController::Reflect(engine::Fields& f) { f.Ref("taskInfoView", taskInfoView); }

// ---- state panels ----

void InProgressStateView::Awake() { Route(playButton.Get(), this, &InProgressStateView::PlayButtonClicked); }

void InProgressStateView::UpdateView(const IDailyTask& task) {
    if (auto* d = description.Get()) d->UpdateView(task);
    if (auto* p = progress.Get()) p->UpdateView(task.CurrentValue(), task.NeededValue());
}

void InProgressStateView::Reflect(engine::Fields& f) {
    f.Ref("playButton", playButton);
    f.Ref("description", description);
    f.Ref("progress", progress);
}

// The event raised here is the one TaskView::Start listens to and passes on with the card as
// sender.
void RewardStateView::Awake() { Route(rewardButton.Get(), this, &RewardStateView::RewardButtonClicked); }

void RewardStateView::UpdateView(const IDailyTask& task) {
    if (auto* d = description.Get()) d->UpdateView(task);
    if (auto* p = progress.Get()) p->UpdateView(task.CurrentValue(), task.NeededValue());
}

void RewardStateView::Reflect(engine::Fields& f) {
    f.Ref("rewardButton", rewardButton);
    f.Ref("description", description);
    f.Ref("progress", progress);
}

void CompletedStateView::UpdateView(const IDailyTask& task) {
    if (auto* d = description.Get()) d->UpdateView(task);
}

void CompletedStateView::Reflect(engine::Fields& f) { f.Ref("description", description); }

// ---- the card ----

void TaskView::Initialize(std::shared_ptr<IDailyTask> shown, IAssetBundlesLoadersQueue* queue, int panelDepth,
                          const ITasksRewardsProvider* provider) {
    // The members are set first because LoadIcon and UpdateView read them. The queue and the
    // provider are kept as plain pointers without ownership, and Unload uses the queue again
    // later, so the queue must live until then.
    task = std::move(shown);
    loadersQueue = queue;
    depth = panelDepth;
    rewardsProvider = provider;
    LoadIcon();
    UpdateView();
    if (auto* view = rewardView.Get()) {
        // A card shown without a rewards provider (a single task, a sample) has no reward to show.
        view->gameObject().SetActive(rewardsProvider && task);
        if (rewardsProvider && task) view->Initialize(rewardsProvider->GetTaskReward(task->IsBigReward()), 1);
    }
}

// Passes the panels' clicks on as events of the card, so a listener to several cards can tell
// which one was clicked. The subscriptions are made only here, so clicks before Start do not reach
// the card's listeners.
void TaskView::Start() {
    engine::Ref<TaskView> self(this);
    if (auto* panel = inProgressStateView.Get())
        play = panel->PlayButtonClicked.Add([self] {
            if (TaskView* v = self.Get()) v->PlayButtonClicked.Invoke(*v);
        });
    if (auto* panel = rewardStateView.Get())
        reward = panel->RewardButtonClicked.Add([self] {
            if (TaskView* v = self.Get()) v->RewardButtonClicked.Invoke(*v);
        });
}

void TaskView::OnDestroy() {
    // The Loaded callback captures a bare this, so it must be gone before the card is; the other
    // two check a Ref first.
    loaded.Reset();
    play.Reset();
    reward.Reset();
}

void TaskView::UpdateView() {
    if (!task) return;
    const TaskState state = task->GetState();
    // The order follows the numeric values of TaskState: value 2, for example, shows
    // rewardStateView and hides the others. Reordering the enum or this array alone would show the
    // wrong panel. Only the shown panel gets the task's data.
    TaskStateView* panels[] = {lockedStateView.Get(), inProgressStateView.Get(), rewardStateView.Get(),
                               completedStateView.Get()};
    for (int i = 0; i < 4; ++i) {
        TaskStateView* panel = panels[i];
        if (!panel) continue;
        const bool shown = static_cast<int>(state) == i;
        panel->Activate(shown);
        if (shown) panel->UpdateView(*task);
    }
}

void TaskView::LoadIcon() {
    if (!task) return;
    const std::string& url = task->IconAssetBundleUrl();
    // With nothing to load, the default picture is final and the loading indicator goes off. In
    // the other case the indicator is left as it is until PlaceIcon has put a picture in place.
    if (url.empty() || !loadersQueue) {
        if (auto* d = defaultImage.Get()) d->SetActive(true);
        if (auto* l = loading.Get()) l->SetActive(false);
        return;
    }
    if (auto* d = defaultImage.Get()) d->SetActive(false);
    if (loadersQueue->IsAssetBundlesLoaded(url)) {
        PlaceIcon();
        return;
    }
    // A card initialized again while still waiting drops its earlier subscription before making a
    // new one.
    loaded.Reset();
    loaded = loadersQueue->Loaded().Add([this](IAssetBundlesLoadersQueue&, const BundleLoadedEventArgs& e) {
        // The event carries the URL of whichever bundle finished, and other cards may wait on the
        // same queue, so the card reacts only to its own. The check of image below keeps a second
        // picture from being placed.
        if (!task || e.Url != task->IconAssetBundleUrl()) return;
        loaded.Reset();
        if (!image.Get()) PlaceIcon();
    });
    // Asked for only after subscribing, so that a bundle reported straight away is not missed.
    loadersQueue->AddUrl(url);
}

void TaskView::PlaceIcon() {
    if (!loadersQueue || !task) return;
    engine::TemplatePtr art = loadersQueue->LoadAssetFromAssetBundle(task->IconPrefabName(), task->IconAssetBundleUrl());
    // A picture that cannot be made keeps the loading indicator, as one that never loads.
    if (!art) return;
    // Without an imageParent the picture hangs directly under the card.
    engine::GameObject* parent = imageParent.Get() ? imageParent.Get() : &gameObject();
    engine::GameObject* object = engine::Instantiate(art, parent, engine::Placement::Reset);
    if (!object) return;
    image = object;
    const float scale = task->IconScale();
    // A portal whose root is its picture is scaled whole; otherwise its parts are, as a container's.
    if (object->GetComponent<engine::UIWidget>()) {
        object->SetLocalScale({scale, scale, 1});
    } else {
        for (std::size_t i = 0; i < object->childCount(); ++i)
            if (engine::GameObject* child = object->GetChild(i)) child->SetLocalScale({scale, scale, 1});
    }
    // Set after instantiation, since Placement::Reset would not keep a position of the task's own.
    object->SetLocalPosition(task->IconPosition());
    // The picture draws in a panel of its own at the card's depth, above the card's background.
    auto* panel = object->GetComponent<engine::UIPanel>();
    if (!panel) panel = object->AddComponent<engine::UIPanel>();
    DepthUtility::SetDepth(panel, depth);
    // The sprite takes over the layer of its new parent, as the bundle may have been made with
    // another one.
    if (auto* sprite = object->GetComponentInChildren<engine::UISprite>(true))
        sprite->gameObject().SetLayer(parent->layer());
    if (auto* l = loading.Get()) l->SetActive(false);
}

// The subscription goes first, so no late bundle can place a new picture after the old one is
// destroyed. The URL test mirrors LoadIcon, which never queues an empty one. OnDestroy does not
// release the URL, so the card's owner has to call this.
void TaskView::Unload() {
    loaded.Reset();
    if (engine::GameObject* placed = image.Get()) engine::Destroy(placed);
    image = nullptr;
    if (loadersQueue && task && !task->IconAssetBundleUrl().empty()) loadersQueue->RemoveUrl(task->IconAssetBundleUrl());
}

void TaskView::Reflect(engine::Fields& f) {
    f.Ref("lockedStateView", lockedStateView);
    f.Ref("inProgressStateView", inProgressStateView);
    f.Ref("rewardStateView", rewardStateView);
    f.Ref("completedStateView", completedStateView);
    f.Ref("imageParent", imageParent);
    f.Ref("loading", loading);
    f.Ref("defaultImage", defaultImage);
    f.Ref("rewardView", rewardView);
}

// ---- the sequence ----

void DailyTasksSequenceProgressView::Reflect(engine::Fields& f) {
    f.Ref("title", title);
    f.Ref("daysLeftLabel", daysLeftLabel);
    f.Ref("progressView", progressView);
}

void DailyTasksSequenceCompleteView::Awake() {
    Route(collectButton.Get(), this, &DailyTasksSequenceCompleteView::CollectClicked);
}

void DailyTasksSequenceCompleteView::Reflect(engine::Fields& f) {
    f.Ref("title", title);
    f.Ref("collectButton", collectButton);
}

void DailyTasksSequenceView::UpdateView(const DailyTasksSequence& sequence) {
    enum { Progress, Complete, Collected } shown;
    // The collected flag wins over the numbers. Otherwise 3 of 7 shows the progress, and 7 of 7 or
    // more shows the collect button. Texts are written only for the panel being shown.
    if (sequence.RewardWasCollected) shown = Collected;
    else if (sequence.CurrentValue < sequence.NeededValue) shown = Progress;
    else shown = Complete;
    if (auto* v = progressView.Get()) {
        v->Activate(shown == Progress);
        if (shown == Progress) {
            if (auto* l = v->title.Get()) l->SetText(SequenceProgressTitle(sequence));
            if (auto* l = v->daysLeftLabel.Get()) l->SetText(SequenceDaysLeft(sequence));
            if (auto* p = v->progressView.Get()) p->UpdateView(sequence.CurrentValue, sequence.NeededValue);
        }
    }
    if (auto* v = completeView.Get()) {
        v->Activate(shown == Complete);
        if (shown == Complete)
            if (auto* l = v->title.Get()) l->SetText(SequenceCompleteTitle(sequence));
    }
    if (auto* v = collectedView.Get()) v->Activate(shown == Collected);
}

// The pointer leads into the complete panel itself, so callers must test it for null and not keep
// it longer than that panel lives.
engine::Event<>* DailyTasksSequenceView::CollectClicked() {
    DailyTasksSequenceCompleteView* v = completeView.Get();
    return v ? &v->CollectClicked : nullptr;
}

void DailyTasksSequenceView::Reflect(engine::Fields& f) {
    f.Ref("progressView", progressView);
    f.Ref("completeView", completeView);
    f.Ref("collectedView", collectedView);
}

AssetBundlesLoadersQueue* TaskPicturesQueue(engine::Ref<AssetBundlesLoadersQueue>& queue, engine::GameObject& host,
                                            const IDailyTask* task) {
    // The caller keeps the Ref and passes the same one for each card, so they share one queue;
    // once it exists, the task no longer matters. A null result, given to TaskView::Initialize,
    // leads to the default picture.
    if (!queue && task && !task->IconAssetBundleUrl().empty() && DownloadManager::Instance())
        queue = host.AddComponent<AssetBundlesLoadersQueue>();
    return queue.Get();
}

void ReflectDailyTaskIconView(DailyTaskIconView& view, engine::Fields& f) {
    f.Ref("button", view.button);
    f.Ref("taskCountLabel", view.taskCountLabel);
    f.Ref("checkMark", view.checkMark);
    // The plain icon has no such background, so the cast gives null and the field is not asked
    // for.
    if (auto* verdane = dynamic_cast<VerdaneDailyTaskIconView*>(&view))
        f.Ref("taskCountBackground", verdane->taskCountBackground);
}

// Read for the progress views that the in-progress, reward and sequence panels update with a
// current and a needed value.
void ReflectTaskProgressView(TaskProgressView& view, engine::Fields& f) {
    f.Ref("label", view.label);
    f.Ref("progressBar", view.progressBar);
}
