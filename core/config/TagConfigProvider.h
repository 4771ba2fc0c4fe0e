#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/ITagConfigChecker.h"
#include "core/config/ITagConfigProvider.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "services/remote_config/FirebaseRemoteConfig.h"

class DownloadManager;
class ICache;

// The player's first-launch time, which decides the remote configuration candidates open to them.
class IFirstLaunchDayTimeProvider {
public:
    virtual ~IFirstLaunchDayTimeProvider() = default;
    // Unix seconds.
    virtual std::int64_t GetLaunchDayTime() const = 0;
};

// The live tag configuration. At construction it takes the cached configuration of the last
// download when it is still the one recorded and passes validation, else the built-in one. A remote
// refresh fetches and activates the remote configuration, chooses the candidate of "tag_configs"
// for this player, and when its name differs from the one in use downloads its zip archive, reads
// the archive's first entry, validates it and, only then, saves it as "config.data", records its name
// under the preference "ConfigFile" and replaces the tags (raising Changed). Anything that fails on
// the way is reported and leaves the configuration in use as it was.
//
// Main thread only: remote completions arrive on service threads and are handed over with the
// dispatcher; the download runs as a request of the resources queue. Own it with a shared_ptr
// (Create): callbacks and the download hold weak or shared references to it.
class TagConfigProvider : public ITagConfigProvider, public std::enable_shared_from_this<TagConfigProvider> {
public:
    static constexpr const char* FILE_NAME = "config.data";
    static constexpr const char* LAST_CONFIG_VERSION_FILE_NAME = "ConfigFile";
    static constexpr const char* RESOURCE_NAME = "Configuration/TagConfig";
    static constexpr const char* TAG_CONFIGS_KEY = "tag_configs";
    static constexpr const char* FACEBOOK_MODE_KEY = "facebook_current_mode";
    static constexpr const char* REQUEST_NAME = "TagConfig";
    static constexpr double DEFAULT_DOWNLOAD_TIMEOUT_SECONDS = 60.0;

    // Chooses the start configuration. A missing or malformed built-in resource throws. The
    // first-launch provider (may be null: launch time 0) must outlive the provider.
    static std::shared_ptr<TagConfigProvider> Create(IFirstLaunchDayTimeProvider* firstLaunchDayTimeProvider,
                                                     std::shared_ptr<ITagConfigChecker> tagConfigChecker,
                                                     DownloadManager* downloadManager);

    engine::Event<>& Changed() override { return changed; }
    engine::Event<>& FirebaseActivated() override { return firebaseActivated; }
    bool TryGetValueFromFirebase(const std::string& key, std::string& value) override;
    std::optional<FirebaseConfigItem> GetFirebaseConfigItem() override;
    const std::optional<ConfigData>& LoadedConfigData() const override { return loadedConfigData; }
    void ForceLoadConfig(const std::string& url) override;
    void LoadConfig() override;
    const Json* FindTag(std::string_view key) const override;

    // One remote refresh; does nothing while downloads are not possible or Firebase is not there yet.
    void Load();
    bool IsLoading() const { return isLoading; }
    const Json& Tags() const { return tags; }

    // The HTTP time-out of the archive download.
    void SetDownloadTimeout(double seconds) { downloadTimeoutSeconds = seconds; }
    // The cached configuration: the persistent data folder's "config.data".
    static std::filesystem::path CachedConfigPath();

private:
    struct LoadingGuard;

    TagConfigProvider(IFirstLaunchDayTimeProvider* firstLaunchDayTimeProvider,
                      std::shared_ptr<ITagConfigChecker> tagConfigChecker, DownloadManager* downloadManager);

    // Start configuration.
    void ChooseStartConfiguration();
    void SetTagsFromResources();
    bool TrySetTagsFromText(const std::string& text, std::string& error);
    static void RemoveTagConfig();
    static std::string BuiltInConfigName();
    static std::string LastConfigName();

    // Remote refresh.
    services::FirebaseRemoteConfig* RemoteConfig();
    void OnFetched(const services::TaskPtr<>& fetch);
    void OnActivated(const services::TaskPtr<bool>& activate);
    void UpdateFacebookMode();
    std::optional<ConfigData> GetConfigData();
    bool CanLoad() const;
    void QueueLoad(const ConfigData& data);

    // Download and replacement.
    static engine::Routine LoadTagConfig(std::shared_ptr<TagConfigProvider> self, ConfigData data,
                                         LoadingGuard guard);
    static engine::Routine ProcessDownloadedData(std::shared_ptr<TagConfigProvider> self,
                                                 std::vector<std::uint8_t> bytes, ConfigData data);
    void SaveConfig(const std::string& text, const std::string& fileName);

    // Reports.
    std::int64_t LaunchTime() const;
    void ReportError(const std::string& text, const std::string& fileName, const std::string& error,
                     std::exception_ptr exception);
    void SendFirebaseRemoteConfigFetchedEvent(const std::optional<ConfigData>& data, bool changed);
    void SendFirebaseRemoteConfigFetchedErrorEvent(const ConfigData& data, const std::string& error);
    void SendLocalConfigErrorEvent(const std::string& fileName, const std::string& error);

    engine::Event<> changed;
    engine::Event<> firebaseActivated;
    ICache* cache = nullptr;
    IFirstLaunchDayTimeProvider* firstLaunchDayTimeProvider;
    Json tags;
    services::TaskPtr<> fetchTask;
    std::optional<std::vector<std::string>> keys;
    std::shared_ptr<services::FirebaseRemoteConfig> firebaseRemoteConfig;
    services::TaskPtr<bool> activateTask;
    std::shared_ptr<ITagConfigChecker> tagConfigChecker;
    engine::Ref<DownloadManager> downloadManager;
    std::optional<ConfigData> loadedConfigData;
    bool isLoading = false;
    double downloadTimeoutSeconds = DEFAULT_DOWNLOAD_TIMEOUT_SECONDS;
};
