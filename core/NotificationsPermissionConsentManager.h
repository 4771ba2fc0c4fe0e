#pragma once

#include "engine/Event.h"
#include "engine/GameObject.h"

class Player;
class PopupsManager;

// One step of the launch's consent chain that may have to ask the player.
class IConsentManager {
public:
    virtual ~IConsentManager() = default;
    virtual engine::Event<>& Finished() = 0;
    // True when it has started asking and will raise Finished; false when nothing needs asking.
    virtual bool Check() = 0;
};

// The notification permission: asked once (never on the first launch, never below Android 13) with the
// "AllowNotifications" popup and then the system's question; the preference
// "NotificationsPermissionConsent" records that the question is settled, whatever the answer.
class NotificationsPermissionConsentManager : public IConsentManager {
public:
    static constexpr const char* PERSISTENCE_KEY = "NotificationsPermissionConsent";
    static constexpr const char* PERMISSION = "android.permission.POST_NOTIFICATIONS";

    NotificationsPermissionConsentManager(PopupsManager* popupsManager, Player* player);

    engine::Event<>& Finished() override { return finished; }
    bool Check() override;

    // Firebase is available and the question is settled: push messaging may start.
    static bool IsNotificationsAvailable();

private:
    void Settle();

    engine::Event<> finished;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<Player> player;
    // Keeps this object alive until the platform's answer has been handled.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
