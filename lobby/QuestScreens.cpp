#include "lobby/QuestScreens.h"

#include <cmath>

#include "backend/TimeManager.h"
#include "content/DownloadManager.h"
#include "content/LoadersQueues.h"
#include "core/AudioManager.h"
#include "core/ScenesManager.h"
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

void QuestEscapeButtonHandler::ProcessDialogResult(ConfirmGameExitPopupController::Result result) {
    if (result == ConfirmGameExitPopupController::Result::Quit) LoadLobby();
}

void QuestEscapeButtonHandler::HandleEscapeButton() { LoadLobby(); }

void QuestEscapeButtonHandler::LoadLobby() {
    if (ScenesManager* scenes = scenesManager.Get()) scenes->LoadLastLobby(false);
}

// ----- the quest lobby's download -----

void QuestLoadingView::Setup(DownloadManager* downloadManager, std::string questLobbyUrl) {
    StartCoroutine(Poll(engine::Ref<DownloadManager>(downloadManager), std::move(questLobbyUrl)));
}

engine::Routine QuestLoadingView::Poll(engine::Ref<DownloadManager> downloads, std::string url) {
    engine::WaitForSecondsRealtime wait{0.1f};
    while (true) {
        DownloadManager* manager = downloads.Get();
        float progress = manager ? manager->GetAssetBundlePreloadProgress(url) : 0;
        if (engine::UIProgressBar* bar = loadingProgressBar.Get()) bar->SetValue(progress);
        co_await wait;
        if (progress == 1) break;
    }
    QuestLobbyLoaded.Invoke();
}

void QuestLoadingView::Reflect(engine::Fields& f) { f.Ref("loadingProgressBar", loadingProgressBar); }

// ----- the timer -----

void QuestTimerView::Start() {
    timeUpdated = TimeManager::Updated().Add([this] {
        if (!timerUpdate) return;
        StopCoroutine(timerUpdate);
        timerUpdate = StartCoroutine(Timer(finishDate));
    });
}

void QuestTimerView::OnDestroy() { timeUpdated.Reset(); }

void QuestTimerView::Initialize(engine::DateTime finish) {
    finishDate = finish;
    if (timerUpdate) StopCoroutine(timerUpdate);
    timerUpdate = StartCoroutine(Timer(finishDate));
}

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
            co_await engine::WaitForSeconds{0};
            break;
        }
    }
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

engine::Routine QuestProgressBarView::ProgressFill(float currentValue, float maxValue, float fullFillDurationSeconds,
                                                   float updateDelaySeconds, float playFillTickSoundEvery) {
    if (!(maxValue > 0)) {
        // Nothing to fill towards: an empty bar, never a division by zero.
        if (engine::UIProgressBar* bar = taskProgressBar.Get()) bar->SetValue(0);
        if (engine::UILabel* label = taskProgressCount.Get()) label->SetText(ConvertToProgressString(0, maxValue));
        co_return;
    }
    if (currentValue > maxValue) currentValue = maxValue;
    float fillAmount = currentValue / maxValue;
    float fillDuration = fillAmount * fullFillDurationSeconds;
    float timeGone = 0, lastLabel = 0, lastTick = 0;
    engine::WaitForSeconds wait{updateDelaySeconds};
    while (timeGone < fillDuration) {
        float step = timeGone / fullFillDurationSeconds;
        if (step >= lastLabel + 0.01f) {
            if (engine::UILabel* label = taskProgressCount.Get()) label->SetText(ConvertToProgressString(step, maxValue));
            lastLabel = step;
        }
        if (timeGone >= lastTick + playFillTickSoundEvery) {
            if (!fillTickSound.empty()) AudioManager::PlaySound(fillTickSound, 1);
            lastTick = timeGone;
        }
        if (engine::UIProgressBar* bar = taskProgressBar.Get()) bar->SetValue(step);
        timeGone += engine::Time::deltaTime();
        co_await wait;
    }
    if (engine::UIProgressBar* bar = taskProgressBar.Get()) bar->SetValue(fillAmount);
    if (engine::UILabel* label = taskProgressCount.Get()) label->SetText(ConvertToProgressString(fillAmount, maxValue));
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
    StartCoroutine(
        ProgressFill(currentValue, maxValue, fullFillDurationSeconds, updateDelaySeconds, playFillTickSoundEvery));
}

void RegisterQuestComponents() {
    using R = engine::ComponentRegistry;
    R::Register<QuestLoadingView>("QuestLoadingView");
    R::Register<QuestTimerView>("QuestTimerView");
    R::Register<QuestOverProgressBarView>("QuestOverProgressBarView");
}
