/*
 * Puts the Android notification question to the player and stores that it is settled. Check
 * settles it silently on older systems or shows an explaining popup; hiding that popup leads to
 * the system question, and its answer sets the stored flag and fires the finished event.
 */
#include "core/NotificationsPermissionConsentManager.h"

#include "analytics/FirebaseAnalytic.h"
#include "core/AndroidUtility.h"
#include "core/Dispatcher.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "player/Player.h"
#include "services/android/AndroidPlatform.h"
#include "ui/ConsentPopups.h"
#include "ui/PopupsManager.h"

NotificationsPermissionConsentManager::NotificationsPermissionConsentManager(PopupsManager* popupsManager,
                                                                             Player* player)
    : popupsManager(popupsManager), player(player) {}

// The stored flag means that the question is settled, which includes a refusal, so true here does
// not prove that the permission was granted.
bool NotificationsPermissionConsentManager::IsNotificationsAvailable() {
    return FirebaseAnalytic::IsFirebaseAvailable() && PersistenceManager::GetBool(PERSISTENCE_KEY, false);
}

void NotificationsPermissionConsentManager::Settle() {
    PersistenceManager::SetBool(PERSISTENCE_KEY, true);
    PersistenceManager::Save();
}

// True means the popup is showing and finished will follow once the system question is answered,
// provided this object still lives. On false there is nothing to wait for.
bool NotificationsPermissionConsentManager::Check() {
    bool ask = false;
    if (AndroidUtility::AndroidApiLevel() < AndroidUtility::ANDROID_13_API_LEVEL) {
        // No runtime permission to ask for below Android 13.
        Settle();
    } else if (FirebaseAnalytic::IsFirebaseAvailable()) {
        Player* p = player.Get();
        // The first launch is left alone; launch number 2 is the earliest that asks.
        ask = !PersistenceManager::GetBool(PERSISTENCE_KEY, false) && p &&
              p->Statistic().LaunchNumber() > 1;
    }
    if (!ask) return false;

    PopupsManager* popups = popupsManager.Get();
    AllowNotificationsPopupController* popup = popups ? popups->ShowAllowNotificationsPopup() : nullptr;
    if (!popup) {
        // Without the explanation the system question is not asked; the next launch asks again.
        Logger::LogError("The notification permission could not be asked for", LoggerGroups::NOTIFICATIONS);
        return false;
    }
    // The callbacks capture this as a plain pointer and may run after the manager is gone, so each
    // tests this weak pointer before touching a member.
    std::weak_ptr<bool> weak = alive;
    // Shared because the handler needs its own token, which exists only after AddToken has
    // returned.
    auto token = std::make_shared<int>(0);
    engine::Ref<PopupController> popupRef(popup);
    *token = popup->Hidden.AddToken([this, weak, token, popupRef](PopupController&, const EventArgs&) {
        // Removed on the first hide, so hiding the popup again does not repeat the system
        // question.
        if (PopupController* p = popupRef.Get()) p->Hidden.Remove(*token);
        if (weak.expired()) return;
        services::AndroidPlatform::Instance().RequestPermission(
            PERMISSION, [this, weak](services::PermissionResult) {
                // Granted, denied or denied for good: the question is settled either way.
                Dispatcher::ExecuteInUpdate(
                    [this, weak] {
                        // Tested again, because the manager may have gone while the answer was
                        // pending or queued.
                        if (weak.expired()) return;
                        Settle();
                        finished.Invoke();
                    },
                    0);
            });
    });
    return true;
}
