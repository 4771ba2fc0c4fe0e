#pragma once

#include "core/config/ApplicationConfig.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

class ApplicationManager;
class Player;
class PopupsManager;

// Rewards a player who comes back after a configured time away, unless a push message or a shared
// link opened the game shortly before (those bring rewards of their own).
class WelcomeBackRewardManager {
public:
    WelcomeBackRewardManager(Player* player, ApplicationManager* applicationManager, PopupsManager* popupsManager,
                             engine::Component* contextBehaviour, WelcomeBackSettings settings);
    WelcomeBackRewardManager(const WelcomeBackRewardManager&) = delete;
    WelcomeBackRewardManager& operator=(const WelcomeBackRewardManager&) = delete;

    // Once; a second call does nothing.
    void Start();
    bool IsProcessing() const { return processing; }

private:
    void OnInactivityTimeChecking();
    void WaitForAnalytics();
    engine::Routine Decide();

    engine::Ref<Player> player;
    engine::Ref<ApplicationManager> applicationManager;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<engine::Component> contextBehaviour;
    WelcomeBackSettings settings;
    bool started = false;
    bool processing = false;
    engine::Subscription inactivityChecking;
    engine::Subscription analyticsInitialized;
};
