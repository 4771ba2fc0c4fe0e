/*
 * Runs the quest screens: the back key, the lobby's download bar, the countdown, the task bars,
 * and the pictures that come from bundles. Work that takes time runs in coroutines that look their
 * targets up again on each pass, so a missing label or bar is skipped. Bundle art follows one
 * path: Setup finds or creates a loader queue, uses the bundle at once if it is loaded, and
 * otherwise subscribes before adding the URL. Handlers capture the component, so OnDestroy drops
 * the subscriptions. RegisterQuestComponents is the entry point that registers all quest
 * components.
 */
#include "lobby/QuestScreens.h"

#include "lobby/QuestLobby.h"
#include "lobby/QuestPopups.h"
#include "lobby/QuestProgressInfoView.h"

#include <cmath>
#include <stdexcept>

#include "backend/TimeManager.h"
#include "content/DownloadManager.h"
#include "content/LoadersQueues.h"
#include "core/AudioManager.h"
#include "core/Logger.h"
#include "core/config/AssetBundleObject.h"
#include "engine/animation/Animation.h"
#include "engine/template/Template.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISprite.h"
#include "core/ScenesManager.h"
#include "progression/TaskView.h"
#include "engine/Time.h"
#include "engine/runtime/Convert.h"
#include "engine/runtime/Format.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIProgressBar.h"

void QuestManager::Reflect(engine::Fields& f) { f.Ref("loadersQueue", loadersQueue); }

// ----- the back key -----

QuestEscapeButtonHandler::QuestEscapeButtonHandler(InputManager* inputManager, ScenesManager* scenes,
                                                   PopupsManager* popupsManager)
    : EscapeButtonHandler(inputManager, popupsManager), scenesManager(scenes) {}

// Results other than Quit leave the player where they are.
void QuestEscapeButtonHandler::ProcessDialogResult(ConfirmGameExitPopupController::Result result) {
    if (result == ConfirmGameExitPopupController::Result::Quit) LoadLobby();
}

// Goes to the lobby directly, without opening the exit dialog first.
void QuestEscapeButtonHandler::HandleEscapeButton() { LoadLobby(); }

void QuestEscapeButtonHandler::LoadLobby() {
    if (ScenesManager* scenes = scenesManager.Get()) scenes->LoadLastLobby(false);
}

// ----- the quest lobby's download -----

void QuestLoadingView::Setup(DownloadManager* downloadManager, std::string questLobbyUrl) {
    // The coroutine outlives this call, so it gets its own copy of the URL and a Ref instead of
    // the raw pointer.
    StartCoroutine(Poll(engine::Ref<DownloadManager>(downloadManager), std::move(questLobbyUrl)));
}

engine::Routine QuestLoadingView::Poll(engine::Ref<DownloadManager> downloads, std::string url) {
    engine::WaitForSecondsRealtime wait{0.1f};
    while (true) {
        DownloadManager* manager = downloads.Get();
        // A missing manager counts as no progress, so the loop keeps polling with an empty bar and
        // does not report the lobby as loaded.
        float progress = manager ? manager->GetAssetBundlePreloadProgress(url) : 0;
        if (engine::UIProgressBar* bar = loadingProgressBar.Get()) bar->SetValue(progress);
        co_await wait;
        // The check comes after the wait, so a full bar stays on screen for about 0.1 real seconds
        // before QuestLobbyLoaded fires. Only a progress of exactly 1 ends the loop.
        if (progress == 1) break;
    }
    QuestLobbyLoaded.Invoke();
}

void QuestLoadingView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("loadingProgressBar", loadingProgressBar);
}

// ----- the timer -----

void QuestTimerView::Start() {
    // When the clock is updated, a sleeping countdown may be up to a day away from its next look
    // at the time. Restarting it recomputes the text at once. A countdown that never started or
    // has already ended has an empty handle and is left alone.
    timeUpdated = TimeManager::Updated().Add([this] {
        if (!timerUpdate) return;
        StopCoroutine(timerUpdate);
        timerUpdate = StartCoroutine(Timer(finishDate));
    });
}

// The handler captures this, so it must not outlive the component.
void QuestTimerView::OnDestroy() { timeUpdated.Reset(); }

void QuestTimerView::Initialize(engine::DateTime finish) {
    finishDate = finish;
    // Stops the earlier countdown first, otherwise two of them would write to the same label.
    if (timerUpdate) StopCoroutine(timerUpdate);
    timerUpdate = StartCoroutine(Timer(finishDate));
}

// Shows only the largest unit that is not zero and sleeps for one such unit. With 2 days and 5
// hours left it shows "2 days left", a day later "1 days left", and after another day "5 hours
// left". The time left is computed afresh from the UTC time on each pass, so small errors in the
// waits do not add up. Under a minute the label is not written, so it keeps its last text.
engine::Routine QuestTimerView::Timer(engine::DateTime finish) {
    while (true) {
        engine::TimeSpan left = finish - TimeManager::UtcTime();
        engine::UILabel* label = timeLeftLabel.Get();
        if (left.Days() > 0) {
            if (label) label->SetText(engine::Format("{0} days left", left.Days()));
            co_await engine::WaitForSeconds{86400};
        } else if (left.Hours() > 0) {
            if (label) label->SetText(engine::Format("{0} hours left", left.Hours()));
            co_await engine::WaitForSeconds{3600};
        } else if (left.Minutes() > 0) {
            if (label) label->SetText(engine::Format("{0} minutes left", left.Minutes()));
            co_await engine::WaitForSeconds{60};
        } else {
            // Without this wait, a countdown that is already over could clear timerUpdate below
            // before its starter has stored the handle there.
            co_await engine::WaitForSeconds{0};
            break;
        }
    }
    // An empty handle marks the countdown as finished, which the clock handler in Start relies on.
    timerUpdate = {};
}

void QuestTimerView::Reflect(engine::Fields& f) { f.Ref("timeLeftLabel", timeLeftLabel); }

// ----- the progress bars -----

std::string QuestProgressBarView::ConvertToProgressString(float stepValue, float maxValue) const {
    auto whole = [](double v) { return static_cast<long long>(engine::Round(v, engine::MidpointRounding::ToEven)); };
    return std::to_string(whole(static_cast<double>(stepValue) * maxValue)) + "/" + std::to_string(whole(maxValue));
}

void QuestProgressBarView::ProgressBarFilled() {
    if (!fullFillSound.empty()) AudioManager::PlaySound(fullFillSound, 1);
}

// Fills the bar at a constant speed, where fullFillDurationSeconds is the time for a whole bar.
// With 3 of 5 and a duration of 1 second, the target is 0.6 and the filling takes 0.6 seconds.
// With a current value or a duration of 0 the loop is skipped and the final values are set
// directly, so the division by the duration is never reached with 0.
engine::Routine QuestProgressBarView::ProgressFill(float currentValue, float maxValue, float fullFillDurationSeconds,
                                                   float updateDelaySeconds, float playFillTickSoundEvery) {
    if (!(maxValue > 0)) {
        // Nothing to fill towards: an empty bar, never a division by zero.
        if (engine::UIProgressBar* bar = taskProgressBar.Get()) bar->SetValue(0);
        if (engine::UILabel* label = taskProgressCount.Get()) label->SetText(ConvertToProgressString(0, maxValue));
        co_return;
    }
    // Keeps the bar from passing its end, and makes the equality test at the end of the method
    // hold for values above the maximum too.
    if (currentValue > maxValue) currentValue = maxValue;
    float fillAmount = currentValue / maxValue;
    float fillDuration = fillAmount * fullFillDurationSeconds;
    float timeGone = 0, lastLabel = 0, lastTick = 0;
    engine::WaitForSeconds wait{updateDelaySeconds};
    while (timeGone < fillDuration) {
        float step = timeGone / fullFillDurationSeconds;
        // The text is rewritten only after the bar has moved by at least a hundredth, while the
        // bar itself is set on each pass.
        if (step >= lastLabel + 0.01f) {
            if (engine::UILabel* label = taskProgressCount.Get()) label->SetText(ConvertToProgressString(step, maxValue));
            lastLabel = step;
        }
        // lastTick starts at 0, so the first tick sounds after one full interval and not at the
        // start.
        if (timeGone >= lastTick + playFillTickSoundEvery) {
            if (!fillTickSound.empty()) AudioManager::PlaySound(fillTickSound, 1);
            lastTick = timeGone;
        }
        if (engine::UIProgressBar* bar = taskProgressBar.Get()) bar->SetValue(step);
        timeGone += engine::Time::deltaTime();
        co_await wait;
    }
    // The loop's last step falls short of the target, so the exact end values are written here.
    if (engine::UIProgressBar* bar = taskProgressBar.Get()) bar->SetValue(fillAmount);
    if (engine::UILabel* label = taskProgressCount.Get()) label->SetText(ConvertToProgressString(fillAmount, maxValue));
    // The exact comparison is sound because a full count is either equal to the maximum or was set
    // to it above. 5 of 5 plays the full sound, 4 of 5 does not.
    if (currentValue == maxValue) ProgressBarFilled();
}

void QuestProgressBarView::Reflect(engine::Fields& f) {
    f.Ref("taskProgressBar", taskProgressBar);
    f.Ref("taskProgressCount", taskProgressCount);
    f.Value("fillTickSound", fillTickSound);
    f.Value("fullFillSound", fullFillSound);
}

void QuestOverProgressBarView::Initialize(float currentValue, float maxValue, float fullFillDurationSeconds,
                                          float updateDelaySeconds, float playFillTickSoundEvery) {
    // Returns at once, so several bars can fill side by side.
    StartCoroutine(
        ProgressFill(currentValue, maxValue, fullFillDurationSeconds, updateDelaySeconds, playFillTickSoundEvery));
}

void QuestProgressBlockView::Reflect(engine::Fields& f) {
    QuestProgressBarView::Reflect(f);
    f.Ref("taskDescription", taskDescription);
    f.Ref("taskCompleteStar", taskCompleteStar);
}

// ----- the end of a quest -----

void QuestOverView::Setup(const QuestOverPopupInfo& info) {
    // Stored before anything else because both the Loaded handler and LoadIcon read it.
    iconUrl = info.IconUrl;
    auto fill = [this](QuestOverProgressBarView* bar, std::int32_t current, std::int32_t total) {
        if (bar)
            bar->Initialize(static_cast<float>(current), static_cast<float>(total), fullFillDurationSeconds,
                            updateDelaySeconds, playFillTickSoundEverySeconds);
    };
    // The three bars start together and share the same timing. A bar missing from the template is
    // skipped, and a total of 0 shows an empty bar with "0/0".
    fill(missionsProgressBarView.Get(), info.MissionsCompleteCount, info.TotalMissionsCount);
    fill(chestProgressBarView.Get(), info.CollectedChestsCount, info.TotalChestsCount);
    fill(boostersProgressBarView.Get(), info.CollectedBoostersCount, info.TotalBoostersCount);
    if (iconUrl.empty()) return;
    // The icon's own queue, made when there is something to load.
    if (!loadersQueue && DownloadManager::Instance()) loadersQueue = gameObject().AddComponent<AssetBundlesLoadersQueue>();
    AssetBundlesLoadersQueue* queue = loadersQueue.Get();
    // With neither a queue from the template nor a download manager to make one for, the icon is
    // given up and the loading mark stays.
    if (!queue) return;
    if (queue->IsAssetBundlesLoaded(iconUrl)) {
        LoadIcon();
        return;
    }
    // Subscribing before AddUrl means a bundle that finishes quickly cannot be missed. The queue
    // may report other bundles as well, hence the URL check.
    loaded = queue->Loaded().Add([this](IAssetBundlesLoadersQueue&, const BundleLoadedEventArgs& args) {
        if (args.Url == iconUrl) LoadIcon();
    });
    queue->AddUrl(iconUrl);
}

void QuestOverView::LoadIcon() {
    AssetBundlesLoadersQueue* queue = loadersQueue.Get();
    engine::TemplatePtr icon = queue ? queue->LoadAssetFromAssetBundle(AssetBundleObject::QuestProgressIcon, iconUrl)
                                     : nullptr;
    // Anything but a template leaves the loading mark.
    if (!icon) return;
    // Without an anchor in the template the icon goes directly under this popup's own object.
    engine::GameObject* anchor = iconAnchor ? iconAnchor.Get() : &gameObject();
    engine::GameObject* made = engine::Instantiate(icon, anchor, engine::Placement::Reset);
    if (!made) return;
    // The icon's sprite takes over the anchor's layer in place of the one it was built with.
    if (auto* sprite = made->GetComponentInChildren<engine::UISprite>(true)) sprite->gameObject().SetLayer(anchor->layer());
    if (engine::GameObject* l = loading.Get()) l->SetActive(false);
}

void QuestOverView::OnDestroy() { loaded.Reset(); }

void QuestOverView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("missionsProgressBarView", missionsProgressBarView);
    f.Ref("chestProgressBarView", chestProgressBarView);
    f.Ref("boostersProgressBarView", boostersProgressBarView);
    f.Ref("iconAnchor", iconAnchor);
    f.Ref("loading", loading);
    f.Ref("loadersQueue", loadersQueue);
    f.Value("fullFillDurationSeconds", fullFillDurationSeconds);
    f.Value("updateDelaySeconds", updateDelaySeconds);
    f.Value("playFillTickSoundEverySeconds", playFillTickSoundEverySeconds);
}

// ----- a quest room's picture -----

void QuestRoomCompletedPopupView::Setup(const std::string& url, const std::string& custom, const std::string& name) {
    // Returns before the fields are touched, so an empty URL keeps the names and the picture of an
    // earlier call.
    if (url.empty()) return;
    bundleUrl = url;
    customPrefabName = custom;
    prefabName = name;
    // The picture's own queue, made when there is something to load.
    if (!loadersQueue && DownloadManager::Instance()) loadersQueue = gameObject().AddComponent<AssetBundlesLoadersQueue>();
    AssetBundlesLoadersQueue* queue = loadersQueue.Get();
    if (!queue) return;
    if (queue->IsAssetBundlesLoaded(bundleUrl)) {
        CreateImage();
        return;
    }
    // Drops a subscription left from an earlier Setup before a new one is made.
    loaded.Reset();
    loaded = queue->Loaded().Add([this](IAssetBundlesLoadersQueue&, const BundleLoadedEventArgs&) {
        // The handler serves one notification and then unsubscribes. The image check keeps a
        // picture that is already there from being created twice.
        loaded.Reset();
        if (!image) CreateImage();
    });
    queue->AddUrl(bundleUrl);
}

// Unlike the quest-over icon, a picture that cannot be loaded is an error: it is logged and
// thrown. The exception reaches Setup's caller when the bundle was already loaded, and otherwise
// leaves through the queue's Loaded event.
void QuestRoomCompletedPopupView::CreateImage() {
    AssetBundlesLoadersQueue* queue = loadersQueue.Get();
    engine::TemplatePtr art = queue ? queue->LoadAssetFromAssetBundle(customPrefabName, bundleUrl) : nullptr;
    // The custom prefab has priority, and the general one is tried only when the bundle does not
    // yield it.
    if (!art && queue) art = queue->LoadAssetFromAssetBundle(prefabName, bundleUrl);
    if (!art) {
        Logger::LogError("Bundle loading failed. Can't load bundleUrl=" + bundleUrl + " with customPrefabName=" +
                             customPrefabName + ", prefabName=" + prefabName,
                         LoggerGroups::QUEST);
        throw std::runtime_error("Bundle loading failed");
    }
    engine::GameObject* parent = imageParent ? imageParent.Get() : &gameObject();
    engine::GameObject* made = engine::Instantiate(art, parent, engine::Placement::Reset);
    if (!made) return;
    // The object is named after prefabName even when the custom prefab was used.
    made->SetName(prefabName);
    image = made;
    if (auto* panel = made->GetComponentInChildren<engine::UIPanel>(true))
        panel->SetDepth((bgPanel ? bgPanel->depth() : 0) + 1);
    if (engine::GameObject* l = loading.Get()) l->SetActive(false);
    if (engine::Animator* a = animator.Get()) {
        // The flag is read before the rebind and written back after it, so the popup keeps its
        // shown or hidden state whatever the rebind does to the animator's parameters.
        bool show = a->GetBool("show");
        a->Rebind();
        a->SetBool("show", show);
    }
}

void QuestRoomCompletedPopupView::OnDestroy() { loaded.Reset(); }

void QuestRoomCompletedPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("imageParent", imageParent);
    f.Ref("loading", loading);
    f.Ref("bgPanel", bgPanel);
    f.Ref("loadersQueue", loadersQueue);
    f.Ref("animator", animator);
}

void QuestRoomUnlockedPopupView::CreateImage() {
    // Has to run first, because it sets image and the picture's depth, which the lock's depth is
    // derived from. If it throws, the lock is left untouched.
    QuestRoomCompletedPopupView::CreateImage();
    engine::GameObject* made = image.Get();
    engine::UIPanel* imagePanel = made ? made->GetComponentInChildren<engine::UIPanel>(true) : nullptr;
    // Keeps the lock in front of the picture: background 4, picture 5, lock 6. If the picture has
    // no panel, the lock keeps its template depth.
    if (engine::UIPanel* lock = lockPanel.Get(); lock && imagePanel) lock->SetDepth(imagePanel->depth() + 1);
}

void QuestRoomUnlockedPopupView::Reflect(engine::Fields& f) {
    QuestRoomCompletedPopupView::Reflect(f);
    f.Ref("lockPanel", lockPanel);
}

// Registers the components of this group and then those of the popups and the lobby, so one call
// covers all three. QuestProgressBarView has no entry of its own, only the two bar types built on
// it.
void RegisterQuestComponents() {
    using R = engine::ComponentRegistry;
    R::Register<QuestManager>("QuestManager");
    R::Register<QuestManagerVerdane>("QuestManagerVerdane");
    R::Register<QuestLoadingView>("QuestLoadingView");
    R::Register<QuestTimerView>("QuestTimerView");
    R::Register<QuestOverProgressBarView>("QuestOverProgressBarView");
    R::Register<QuestOverView>("QuestOverView");
    R::Register<QuestRoomCompletedPopupView>("QuestRoomCompletedPopupView");
    R::Register<QuestRoomUnlockedPopupView>("QuestRoomUnlockedPopupView");
    R::Register<QuestProgressInfoView>("QuestProgressInfoView");
    R::Register<QuestProgressBlockView>("QuestProgressBlockView");
    RegisterQuestPopupComponents();
    RegisterQuestLobbyComponents();
}
