#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/ITagConfigChecker.h"
#include "core/config/ITagConfigProvider.h"
#include "core/Singleton.h"
#include "core/config/TagConfigProvider.h"

class DownloadManager;
class GameFlow;

// The manager of the built-in resources and the tag configuration every reader uses: it owns the
// one TagConfigProvider, forwards the interface to it, re-raises its Changed after reading the
// refresh interval again, and runs the refresh routine in real time.
class BingoResourcesManager : public Singleton<BingoResourcesManager>, public ITagConfigProvider {
public:
    static constexpr float DEFAULT_UPDATE_INTERVAL_MINUTES = 5.0f;
    static constexpr const char* UPDATE_INTERVAL_TAG = "update_config_interval_minutes";

    // Once, from the start-up: creates the provider (the start configuration is chosen here; a
    // missing or malformed built-in configuration throws) and reads the refresh interval.
    void Initialize(IFirstLaunchDayTimeProvider* player, std::shared_ptr<ITagConfigChecker> tagConfigChecker,
                    DownloadManager* downloadManager);

    // Raised after a downloaded configuration replaced the tags and the interval was read again.
    engine::Event<>& Changed() override { return changed; }
    // Re-raised from the provider each time the remote configuration was fetched and activated.
    engine::Event<>& FirebaseActivated() override { return firebaseActivated; }
    bool TryGetValueFromFirebase(const std::string& key, std::string& value) override;
    std::optional<FirebaseConfigItem> GetFirebaseConfigItem() override;
    const std::optional<ConfigData>& LoadedConfigData() const override;
    void ForceLoadConfig(const std::string& url) override;
    // A remote refresh unless one is running.
    void LoadConfig() override;
    const Json* FindTag(std::string_view key) const override;

    // Starts the refresh routine, once: wait until downloads are possible and Firebase's dependency
    // check has finished, refresh, wait until the refresh has ended, wait the interval in real time,
    // again.
    void StartConfigUpdating();
    bool Started() const { return started; }
    float UpdateIntervalMinutes() const { return updateIntervalMinutes; }
    TagConfigProvider* Provider() const { return tagConfigProvider.get(); }

    // The built-in text resource at the path; nullopt when absent.
    std::optional<std::string> Load(std::string_view path) const;
    // The room catalogue of the built-in game-flow document (Configuration.gameFlow). A missing or
    // broken document throws std::runtime_error.
    std::shared_ptr<GameFlow> LoadGlobalGameFlow() const;

private:
    engine::Routine UpdateConfig();
    void OnProviderChanged();
    void SetUpdateTagsInterval();

    std::shared_ptr<TagConfigProvider> tagConfigProvider;
    float updateIntervalMinutes = DEFAULT_UPDATE_INTERVAL_MINUTES;
    engine::Ref<DownloadManager> downloadManager;
    engine::Event<> changed;
    engine::Event<> firebaseActivated;
    bool started = false;
    engine::Subscription providerChanged;
    engine::Subscription providerActivated;
};
