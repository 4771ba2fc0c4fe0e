/*
 * Owns the provider of the tag configuration, passes its events on and keeps it refreshed in the
 * background. Initialize must come first: it makes the provider that the other methods forward to,
 * and until then the lookups give an empty answer and the load calls do nothing.
 * StartConfigUpdating then starts one endless coroutine that loads, waits for the interval and
 * loads again. That interval is itself a tag, read again after each change the provider reports.
 */
#include "core/config/BingoResourcesManager.h"

#include <cmath>
#include <stdexcept>

#include "content/DownloadManager.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlowData.h"
#include "core/config/RemoteConfigReadiness.h"
#include "core/Logger.h"
#include "engine/storage/TextResources.h"

namespace {
// LoadedConfigData returns a reference, so its answer before Initialize has to be an object that
// outlives the call.
const std::optional<ConfigData> noConfigData;
}

// The interval is read here once directly, because OnProviderChanged runs only on a later change.
void BingoResourcesManager::Initialize(IFirstLaunchDayTimeProvider* player,
                                       std::shared_ptr<ITagConfigChecker> tagConfigChecker,
                                       DownloadManager* manager) {
    downloadManager = manager;
    tagConfigProvider = TagConfigProvider::Create(player, std::move(tagConfigChecker), manager);
    providerChanged = tagConfigProvider->Changed().Add([this] { OnProviderChanged(); });
    providerActivated = tagConfigProvider->FirebaseActivated().Add([this] { firebaseActivated.Invoke(); });
    SetUpdateTagsInterval();
}

// Listeners hear of the change before the interval is read again. A wait already running keeps its
// old length; the new one counts from the next round of UpdateConfig.
void BingoResourcesManager::OnProviderChanged() {
    changed.Invoke();
    SetUpdateTagsInterval();
}

// A missing tag, a tag that throws on reading and an unusable number all end at the default, so
// updateIntervalMinutes is finite and positive whatever the configuration holds. Needs the
// provider to exist.
void BingoResourcesManager::SetUpdateTagsInterval() {
    float minutes = DEFAULT_UPDATE_INTERVAL_MINUTES;
    try {
        if (!tagConfigProvider->TryGetObjectByTag(UPDATE_INTERVAL_TAG, minutes))
            minutes = DEFAULT_UPDATE_INTERVAL_MINUTES;
    } catch (const std::exception& e) {
        Logger::LogError(std::string(UPDATE_INTERVAL_TAG) + " cannot be read: " + e.what(),
                         LoggerGroups::UNGROUPED);
        minutes = DEFAULT_UPDATE_INTERVAL_MINUTES;
    }
    // A zero or negative interval would refresh back to back, an endless one never.
    if (!std::isfinite(minutes) || minutes <= 0) {
        Logger::LogError(std::string(UPDATE_INTERVAL_TAG) + " is not a usable interval",
                         LoggerGroups::UNGROUPED);
        minutes = DEFAULT_UPDATE_INTERVAL_MINUTES;
    }
    updateIntervalMinutes = minutes;
}

// Before Initialize the value is cleared as well, so a caller that ignores the result does not go
// on with old text.
bool BingoResourcesManager::TryGetValueFromFirebase(const std::string& key, std::string& value) {
    if (!tagConfigProvider) {
        value.clear();
        return false;
    }
    return tagConfigProvider->TryGetValueFromFirebase(key, value);
}

std::optional<FirebaseConfigItem> BingoResourcesManager::GetFirebaseConfigItem() {
    return tagConfigProvider ? tagConfigProvider->GetFirebaseConfigItem() : std::nullopt;
}

const std::optional<ConfigData>& BingoResourcesManager::LoadedConfigData() const {
    return tagConfigProvider ? tagConfigProvider->LoadedConfigData() : noConfigData;
}

void BingoResourcesManager::ForceLoadConfig(const std::string& url) {
    if (tagConfigProvider) tagConfigProvider->ForceLoadConfig(url);
}

void BingoResourcesManager::LoadConfig() {
    if (tagConfigProvider) tagConfigProvider->LoadConfig();
}

const Json* BingoResourcesManager::FindTag(std::string_view key) const {
    return tagConfigProvider ? tagConfigProvider->FindTag(key) : nullptr;
}

// The flag is set only once the provider is there, so a call made too early can be repeated after
// Initialize. Later calls return at once, which keeps a single loop running.
void BingoResourcesManager::StartConfigUpdating() {
    if (started) return;
    if (!tagConfigProvider) {
        Logger::LogError("The tag configuration refresh cannot start before Initialize",
                         LoggerGroups::UNGROUPED);
        return;
    }
    started = true;
    StartCoroutine(UpdateConfig());
}

engine::Routine BingoResourcesManager::UpdateConfig() {
    while (true) {
        while (true) {
            // Fetched anew each frame, since the manager may be gone or not yet able to load.
            DownloadManager* manager = downloadManager.Get();
            if (manager && manager->CanLoad()) break;
            co_await engine::NextFrame{};
        }
        while (!RemoteConfigReadiness::IsReady()) co_await engine::NextFrame{};
        // A load begun elsewhere, for instance through ForceLoadConfig, is waited for and not
        // doubled.
        if (!tagConfigProvider->IsLoading()) tagConfigProvider->Load();
        while (tagConfigProvider->IsLoading()) co_await engine::NextFrame{};
        // Counts from the end of the load in real time: 30 minutes give 1800 seconds after the
        // load finished, however long it took.
        co_await engine::WaitForSecondsRealtime{updateIntervalMinutes * 60.0f};
    }
}

std::optional<std::string> BingoResourcesManager::Load(std::string_view path) const {
    return engine::TextResources::Load(path);
}

std::shared_ptr<GameFlow> BingoResourcesManager::LoadGlobalGameFlow() const {
    const Configuration& configuration = Configuration::Instance();
    std::optional<std::string> xml = configuration.GameFlowText();
    if (!xml) throw std::runtime_error("The game flow document " + configuration.gameFlow + " is missing");
    return GameFlowData::Read(*xml).ToGlobalGameFlow();
}
