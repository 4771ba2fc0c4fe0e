/*
 * Turns a signal from the player into a delayed decision about a reward. Start subscribes to the
 * player's check; a check that finds a long enough absence waits for analytics, then a coroutine
 * on the context component waits again and grants or skips the reward. The processing flag covers
 * this path from end to end, so a check that arrives meanwhile is dropped.
 */
#include "progression/WelcomeBackRewardManager.h"

#include "analytics/DevToDevAnalytic.h"
#include "backend/TimeManager.h"
#include "core/ApplicationManager.h"
#include "backend/TimeUtility.h"
#include "monetization/GameLogicAdapter.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"

WelcomeBackRewardManager::WelcomeBackRewardManager(Player* player, ApplicationManager* applicationManager,
                                                   PopupsManager* popupsManager, engine::Component* contextBehaviour,
                                                   WelcomeBackSettings settings)
    : player(player),
      applicationManager(applicationManager),
      popupsManager(popupsManager),
      contextBehaviour(contextBehaviour),
      settings(std::move(settings)) {}

void WelcomeBackRewardManager::Start() {
    if (started) return;
    started = true;
    if (Player* p = player.Get())
        inactivityChecking = p->InactivityTimeChecking.Add([this] { OnInactivityTimeChecking(); });
}

void WelcomeBackRewardManager::OnInactivityTimeChecking() {
    Player* p = player.Get();
    if (processing || !p) return;
    const std::int64_t away = TimeManager::UnixTime() - TimeUtility::ToUnixTime(p->LastActivityDateUtc());
    // The limit itself is not enough: with a minimum of 3600, an absence of 3600 stops here and
    // 3601 goes on.
    if (away <= settings.MinInactivityTime) return;
    processing = true;
    if (DevToDevAnalytic::IsInitialized()) {
        WaitForAnalytics();
    } else {
        analyticsInitialized = DevToDevAnalytic::Initialized().Add([this] {
            // The handler drops its own subscription first, so a repeated signal cannot start a
            // second decision.
            analyticsInitialized.Reset();
            WaitForAnalytics();
        });
    }
}

void WelcomeBackRewardManager::WaitForAnalytics() {
    engine::Component* host = contextBehaviour.Get();
    if (!host) {
        // Without a host no coroutine can clear the flag, so it is cleared here and a later check
        // can try again.
        processing = false;
        return;
    }
    host->StartCoroutine(Decide());
}

engine::Routine WelcomeBackRewardManager::Decide() {
    co_await engine::WaitForSeconds{static_cast<float>(settings.TimeOutForEvents)};
    // The clock is read after the wait, so the age of a notification or link includes the time
    // spent waiting.
    const std::int64_t now = TimeManager::UnixTime();
    ApplicationManager* application = applicationManager.Get();
    const bool openedByMessage =
        application && application->IsAppOpenedByNotificationOrLink(settings.MaxNotificationTime, now);
    if (!openedByMessage) {
        if (PopupsManager* popups = popupsManager.Get())
            popups->ShowNotificationMessageBox(settings.Message, settings.Button, settings.Title, settings.Reward,
                                               PopupMode::WaitingInQueue);
        // The reward does not hang on the popup: it is added right after the queue request, and
        // also when there is no popup manager.
        GameLogicAdapter::AddReward(settings.Reward, "WelcomeBack", false, false, 1);
    }
    processing = false;
}
