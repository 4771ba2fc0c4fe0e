#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/config/CacheSettings.h"
#include "core/config/IBingoConfig.h"
#include "core/config/RewardDictionary.h"

// An analytics event sent while the loading overlay stays up.
struct TimeOutEvents {
    // Seconds after the overlay appeared.
    float TimeOut = 0;
    std::string EventName;
};
BINGO_JSON_RECORD(TimeOutEvents, TimeOut, EventName)

// The welcome-back reward of a returning player. The initial values are the ones used for a
// duration out of range: without a week away every launch would count as a return.
struct WelcomeBackSettings {
    // Seconds the check waits for the analytics service's events.
    std::int64_t TimeOutForEvents = 5;
    // Limit for treating the launch as opened by a notification or a link.
    std::int64_t MaxNotificationTime = 60;
    // Seconds of inactivity before a player counts as returning.
    std::int64_t MinInactivityTime = 604800;
    std::string Message;
    std::string Button;
    std::string Title;
    RewardDictionary Reward;
};
BINGO_JSON_RECORD(WelcomeBackSettings, TimeOutForEvents, MaxNotificationTime, MinInactivityTime, Message,
                  Button, Title, Reward)

// The ANR watchdog's settings.
struct ANRConfig {
    // Days ads stay stopped after repeated freezes.
    float AdTimeoutDays = 10;
    // Freezes that stop the ads.
    std::int32_t ANRsToStopAdCount = 3;
    bool StopAdFeatureEnabled = true;
};
BINGO_JSON_RECORD(ANRConfig, AdTimeoutDays, ANRsToStopAdCount, StopAdFeatureEnabled)

// The application-wide limits and time-outs the managers receive at start-up.
class ApplicationConfig : public IBingoConfig {
public:
    const std::vector<TimeOutEvents>& LoadingScreenTimeOutEvents() const {
        return loadingScreenTimeOutEvents;
    }
    // Least seconds between two player updates sent to the backend.
    float MinimumTimeBetweenUserUpdates() const { return minimumTimeBetweenUserUpdates; }
    // Seconds the backend start may take.
    float PlayFabInitializationTimeOut() const { return playFabInitializationTimeOut; }
    float PlayFabReloginTimeOut() const { return playFabReloginTimeOut; }
    std::int32_t MinimumRoundsBeforeExoticTutorial() const { return minimumRoundsBeforeExoticTutorial; }
    const ::WelcomeBackSettings& WelcomeBackSettings() const { return welcomeBackSettings; }
    float InterruptedTransactionTimeOut() const { return interruptedTransactionTimeOut; }
    const std::string& HowToPlayUrl() const { return howToPlayUrl; }
    const ::CacheSettings& CacheSettings() const { return cacheSettings; }
    const ANRConfig& AnrConfig() const { return anrConfig; }
    // Processor part names that force the Light mode.
    const std::vector<std::string>& LightModeCores() const { return lightModeCores; }
    // Seconds ads stay blocked after a low-memory warning in Light mode.
    float LowMemoryBlockAdTime() const { return lowMemoryBlockAdTime; }
    // Frames the resources queue stays blocked after the application resumes.
    std::int32_t BlockResourcesQueueFrames() const { return blockResourcesQueueFrames; }
    void SetBlockResourcesQueueFrames(std::int32_t value) { blockResourcesQueueFrames = value; }
    // The download size shown by the download-data consent.
    float DownloadingDataSize() const { return downloadingDataSize; }

    // The records' durations and amounts out of range and a help address that is not https are logged
    // and read as their defaults.
    void Initialize(const ITagConfigProvider& provider) override;

private:
    std::vector<TimeOutEvents> loadingScreenTimeOutEvents;
    float minimumTimeBetweenUserUpdates = 3;
    float playFabInitializationTimeOut = 20;
    float playFabReloginTimeOut = 1;
    std::int32_t minimumRoundsBeforeExoticTutorial = 0;
    ::WelcomeBackSettings welcomeBackSettings;
    float interruptedTransactionTimeOut = 0;
    std::string howToPlayUrl;
    ::CacheSettings cacheSettings;
    ANRConfig anrConfig;
    std::vector<std::string> lightModeCores;
    float lowMemoryBlockAdTime = 0;
    std::int32_t blockResourcesQueueFrames = 0;
    float downloadingDataSize = 0;
};
