/*
 * Reads the application-wide limits from their tags, corrects values out of range and then stores
 * them in the members the getters return. Initialize works in three steps: it reads everything
 * into locals, checks the fields inside the records, and assigns. The order matters, because an
 * exception during reading or checking leaves the earlier settings untouched. A new setting should
 * follow the same three steps.
 */
#include "core/config/ApplicationConfig.h"

#include <string>

#include "core/config/ConfigChecks.h"
#include "core/config/ITagConfigProvider.h"

void ApplicationConfig::Initialize(const ITagConfigProvider& provider) {
    // Both helpers use the tag twice, once to find the value and once to name it to the check, so
    // the two names cannot drift apart.
    auto seconds = [&](const char* tag) { return ConfigCheck::Time(tag, provider.GetRequiredObjectByTag<float>(tag)); };
    auto count = [&](const char* tag) {
        return ConfigCheck::NonNegative(tag, provider.GetRequiredObjectByTag<std::int32_t>(tag));
    };
    const auto blockFrames = count("block_resources_queue_frames");
    const auto lowMemory = seconds("low_memory_block_ad_time");
    const auto initTimeOut = seconds("application_playfab_initialization_timeout");
    const auto reloginTimeOut = seconds("application_playfab_relogin_timeout");
    auto events =
        provider.GetRequiredObjectByTag<std::vector<TimeOutEvents>>("loading_screen_time_out_events");
    const auto betweenUpdates = seconds("minimum_time_between_user_updates");
    const auto exoticRounds = count("minimum_rounds_before_exotic_tutorial");
    auto welcomeBack = provider.GetRequiredObjectByTag<::WelcomeBackSettings>("welcome_back_settings");
    const auto transaction = seconds("interrupted_transaction_time_out");
    auto howToPlay = provider.GetRequiredObjectByTag<std::string>("how_to_play_url");
    auto cache = provider.GetRequiredObjectByTag<::CacheSettings>("cache_settings");
    auto anr = provider.GetRequiredObjectByTag<ANRConfig>("anr_config");
    auto cores = provider.GetRequiredObjectByTag<std::vector<std::string>>("light_mode_cores");
    // This is a size and not a time; it shares the helper because it is also a float that needs
    // the same check.
    const auto dataSize = seconds("downloading_data_size");

    // The index goes into the reported name, so the third entry appears as
    // "loading_screen_time_out_events[2].TimeOut". The fallback comes from a fresh TimeOutEvents
    // and is 0; the entry itself stays in the list.
    for (std::size_t i = 0; i < events.size(); ++i)
        events[i].TimeOut = ConfigCheck::DurationOr("loading_screen_time_out_events[" + std::to_string(i) + "].TimeOut",
                                                    events[i].TimeOut, TimeOutEvents{}.TimeOut);
    // Fallbacks come from a newly built record and not from the current members, so a bad value
    // never revives one from an earlier configuration. A refused MinInactivityTime becomes 604800
    // seconds, which is 7 x 86400, a week.
    const ::WelcomeBackSettings welcomeDefaults;
    welcomeBack.TimeOutForEvents = ConfigCheck::DurationOr("welcome_back_settings.TimeOutForEvents",
                                                           welcomeBack.TimeOutForEvents, welcomeDefaults.TimeOutForEvents);
    welcomeBack.MaxNotificationTime = ConfigCheck::DurationOr(
        "welcome_back_settings.MaxNotificationTime", welcomeBack.MaxNotificationTime, welcomeDefaults.MaxNotificationTime);
    welcomeBack.MinInactivityTime = ConfigCheck::DurationOr("welcome_back_settings.MinInactivityTime",
                                                            welcomeBack.MinInactivityTime, welcomeDefaults.MinInactivityTime);
    ConfigCheck::AmountsOr("welcome_back_settings.Reward", welcomeBack.Reward);
    // A refused address becomes an empty string, so users of HowToPlayUrl have to expect one.
    howToPlay = ConfigCheck::AddressOr("how_to_play_url", std::move(howToPlay), "");
    // Each cache limit is checked on its own; how the limits relate to one another is not compared
    // here.
    const ::CacheSettings cacheDefaults;
    cache.MaxCacheSize = ConfigCheck::AmountOr("cache_settings.MaxCacheSize", cache.MaxCacheSize, cacheDefaults.MaxCacheSize);
    cache.MinFreeDiskSpace =
        ConfigCheck::AmountOr("cache_settings.MinFreeDiskSpace", cache.MinFreeDiskSpace, cacheDefaults.MinFreeDiskSpace);
    cache.LowDiskSpaceSize =
        ConfigCheck::AmountOr("cache_settings.LowDiskSpaceSize", cache.LowDiskSpaceSize, cacheDefaults.LowDiskSpaceSize);
    cache.MinFreeSpaceToUnblock = ConfigCheck::AmountOr("cache_settings.MinFreeSpaceToUnblock", cache.MinFreeSpaceToUnblock,
                                                        cacheDefaults.MinFreeSpaceToUnblock);
    const ANRConfig anrDefaults;
    // This duration is counted in days, unlike the ones above, so the unit is passed along with
    // it. A refused value falls back to 10 days.
    anr.AdTimeoutDays = ConfigCheck::DurationOr("anr_config.AdTimeoutDays", anr.AdTimeoutDays, anrDefaults.AdTimeoutDays,
                                                ConfigCheck::TimeUnit::Days);
    anr.ANRsToStopAdCount =
        ConfigCheck::AmountOr("anr_config.ANRsToStopAdCount", anr.ANRsToStopAdCount, anrDefaults.ANRsToStopAdCount);

    // Reading and checking are finished here. Keep anything that can reject the configuration
    // above this line, or a failure would leave old and new settings mixed.
    blockResourcesQueueFrames = blockFrames;
    lowMemoryBlockAdTime = lowMemory;
    playFabInitializationTimeOut = initTimeOut;
    playFabReloginTimeOut = reloginTimeOut;
    loadingScreenTimeOutEvents = std::move(events);
    minimumTimeBetweenUserUpdates = betweenUpdates;
    minimumRoundsBeforeExoticTutorial = exoticRounds;
    welcomeBackSettings = std::move(welcomeBack);
    interruptedTransactionTimeOut = transaction;
    howToPlayUrl = std::move(howToPlay);
    cacheSettings = cache;
    anrConfig = anr;
    lightModeCores = std::move(cores);
    downloadingDataSize = dataSize;
}
