/*
 * Keeps bundles open while some key refers to them and fetches them through the disk cache along
 * two coroutine paths. A demand load starts with AddReferenceToAssetBundle, takes a loader from
 * the cache, stores the opened bundle in its record and answers through AssetBundleLoaded. The
 * preload loop takes one bundle at a time from its provider and only brings it into the cache,
 * giving way to demand loads before it starts. Both paths need the address registered first, and
 * they meet in loadingBundles and preloadBundleInformation.
 */
#include "content/DownloadManager.h"

#include <exception>
#include <functional>
#include <utility>

#include "analytics/Analytic.h"
#include "analytics/IBingoAnalytic.h"
#include "core/Logger.h"
#include "core/PrivacyPolicyManager.h"
#include "core/ScenesManager.h"
#include "core/UrlUtilities.h"
#include "core/config/GameFlow.h"
#include "engine/Application.h"

namespace {

// Failures travel as text, and an empty text means success, so none of these may be empty.
constexpr const char* CANT_LOAD_BUNDLE = "Can't Load Bundle";
constexpr const char* NO_DOWNLOAD_LOADER = "Can't creat download loader";
constexpr const char* NO_PRELOAD_LOADER = "Can't creat preload loader";
constexpr const char* BUNDLE_IS_NULL = "AssetBundle is null";
constexpr const char* UNLOAD_BUNDLE = "UnloadBundle";
// Compared for equality with the loader's error to choose the event type; it has to match the
// loaders' text exactly.
constexpr const char* DISK_ERROR = "DiskError";

bool Reachable() {
    return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

}  // namespace

// ----- set-up ------------------------------------------------------------------------------------

void DownloadManager::UniqueAwake() {
    ::Cache* found = GetComponent<::Cache>();
    // A cache component already placed on the object is reused, so the object does not end up with
    // two.
    if (!found) found = gameObject().AddComponent<::Cache>();
    cache = found;
    currentCache = found;
}

void DownloadManager::Start() {
    ::Cache* live = cache.Get();
    if (!live) return;
    // The cache's events are passed on as loading failures, so a listener of this manager hears of
    // disk and network trouble in one place.
    lowDiskSpace = live->LowDiskSpace().Add([this] { AssetBundleLoadingFailed.Invoke(ErrorType::LowDiskSpace); });
    notEnoughDiskSpace =
        live->NotEnoughDiskSpace().Add([this] { AssetBundleLoadingFailed.Invoke(ErrorType::NotEnoughDiskSpace); });
}

void DownloadManager::OnDestroy() {
    // These handlers capture this manager, so they are dropped before it goes away.
    levelLoaded.Reset();
    lowDiskSpace.Reset();
    notEnoughDiskSpace.Reset();
}

void DownloadManager::OnApplicationPause(bool paused) {
    // Space the player freed outside the game unblocks the cache on the way back.
    if (!paused && IsCacheBlocked())
        if (ICache* live = Cache()) live->CheckBlockedState();
}

void DownloadManager::Initialize(IAnalyticHelper* analyticHelper, ScenesManager* scenes,
                                 std::vector<std::string> localBundles, CacheSettings cacheSettings,
                                 IResourcesQueue* resourcesQueue, PrivacyPolicyManager* privacyPolicyManager,
                                 ApplicationMode applicationMode) {
    analytic = analyticHelper;
    scenesManager = scenes;
    mode = applicationMode;
    // Reset even when no scenes manager is given, so a repeated call leaves neither a second
    // handler nor one on the former manager.
    levelLoaded.Reset();
    if (scenes) levelLoaded = scenes->LevelLoaded.Add([this] { ScenesManager_LevelLoaded(); });
    if (ICache* live = Cache())
        live->Initialize(std::move(localBundles), cacheSettings, resourcesQueue, privacyPolicyManager);
}

// ----- state -------------------------------------------------------------------------------------

ICache* DownloadManager::Cache() const {
    // The plain interface pointer cannot tell that its component is gone; the reference can, so it
    // is asked first.
    return cache.Get() ? currentCache : nullptr;
}

engine::Event<>& DownloadManager::CacheUnblocked() {
    ICache* live = Cache();
    // A reference has to be returned even without a cache. Callers can then subscribe without a
    // check, but they do not hear from a cache that appears later.
    return live ? live->CacheUnblocked() : noCache;
}

bool DownloadManager::IsCacheBlocked() const {
    ICache* live = Cache();
    // A missing cache counts as not blocked here, while CanLoad answers false for it, so the two
    // are not opposites.
    return live && live->IsCacheBlocked();
}

bool DownloadManager::CanLoad() const {
    if (!Reachable()) return false;
    ICache* live = Cache();
    return live && !live->IsCacheBlocked();
}

const AssetBundleData* DownloadManager::FindBundleData(const std::string& url) const {
    auto it = allPossibleBundlesDataByUrl.find(url);
    // The pointer leads into the map itself: registering the same address again changes the data
    // behind it.
    return it == allPossibleBundlesDataByUrl.end() ? nullptr : &it->second;
}

const LoadedAssetBundleData* DownloadManager::FindLoadedBundle(const std::string& url) const {
    auto it = loadedAssetBundlesByUrl.find(url);
    return it == loadedAssetBundlesByUrl.end() ? nullptr : &it->second;
}

std::string DownloadManager::NetworkState() {
    switch (engine::Application::internetReachability()) {
        case engine::NetworkReachability::NotReachable:
            return "NotReachable";
        case engine::NetworkReachability::ReachableViaCarrierDataNetwork:
            return "ReachableViaCarrierDataNetwork";
        case engine::NetworkReachability::ReachableViaLocalAreaNetwork:
            return "ReachableViaLocalAreaNetwork";
    }
    return "Unknown";
}

void DownloadManager::RegisterAllAssetBundles(const std::map<std::string, AssetBundleData>& bundlesByFileName,
                                              bool complete) {
    // The list comes keyed by file name and is stored by address. Addresses from earlier calls
    // stay, and a repeated one takes the newer data.
    for (const auto& [fileName, data] : bundlesByFileName) allPossibleBundlesDataByUrl[data.Url] = data;
    ICache* live = Cache();
    if (!live) return;
    if (complete) {
        live->UpdateBundlesRequirement(bundlesByFileName);
        return;
    }
    // Files of the part not known yet stay as they are: only the known part is brought up to date.
    auto* concrete = cache.Get();
    std::map<std::string, AssetBundleData> keepAll = bundlesByFileName;
    // Example: with "a" in the list and "a" and "b" in the cache's record, "a" keeps its
    // registered data and "b" is added with its recorded Required flag. The list is completed
    // before the cache is called, so the loop does not walk a record that is being changed.
    for (const auto& [name, info] : concrete->Statistic().FilesDictionary())
        if (!keepAll.count(name)) keepAll[name] = AssetBundleData({}, name, 0, info.Required, false);
    live->UpdateBundlesRequirement(keepAll);
}

// ----- holders -----------------------------------------------------------------------------------

LoadedAssetBundleData& DownloadManager::Record(const std::string& url) {
    // Creates an empty record for a new address. Unloading empties a record but leaves it in the
    // map.
    return loadedAssetBundlesByUrl[url];
}

bool DownloadManager::IsAssetBundleNeedToBeLoaded(const std::string& url) const {
    const LoadedAssetBundleData* record = FindLoadedBundle(url);
    return !record || !record->AssetBundle;
}

void DownloadManager::AddReferenceToAssetBundle(const std::string& assetBundleUrl, const std::string& key) {
    LoadedAssetBundleData& record = Record(assetBundleUrl);
    // Added before the load starts, because the routine closes a bundle that has no keys when it
    // arrives. Adding the same key again needs no second removal: one erase releases it.
    record.References.insert(key);
    if (record.AssetBundle) {
        // The answer comes within this call and goes to every listener, so a caller must subscribe
        // first and compare the address.
        RaiseLoaded(assetBundleUrl, {});
        return;
    }
    LoadAssetBundle(assetBundleUrl);
}

void DownloadManager::LoadAssetBundle(const std::string& url) {
    // A second request joins the running load: its key is already in the record, and the one event
    // at the end answers both.
    if (loadingBundles.count(url)) return;
    const AssetBundleData* data = FindBundleData(url);
    if (!data) {
        // Whoever waits for it hears of the failure, so no load hangs on an unknown address.
        Logger::LogError("Unknown bundle " + url, LoggerGroups::ASSET_BUNDLES);
        RaiseLoaded(url, "Unknown bundle " + url);
        return;
    }
    auto* concrete = cache.Get();
    // The network is not asked about here, so a cached or shipped bundle can be opened offline. A
    // refusal is answered at once, and a later request tries again.
    if (!concrete || !concrete->CanLoadBundle(*data)) {
        RaiseLoaded(url, CANT_LOAD_BUNDLE);
        return;
    }
    // Marked before the coroutine starts, since the routine removes the mark at its end. Marking
    // afterwards could leave the address blocked if the routine ran through at once.
    loadingBundles.insert(url);
    StartCoroutine(LoadAssetBundleRoutine(this, url));
}

// The address is taken by value and the manager through a reference that can turn null, because
// both are used after waits during which the caller's data or the manager may vanish.
engine::Routine DownloadManager::LoadAssetBundleRoutine(engine::Ref<DownloadManager> self, std::string url) {
    // The preload is fetching this very bundle: it goes first, then the bundle opens from the cache.
    auto preloadingIt = [&] {
        // A manager that is gone makes the condition false, which ends the wait and lets the check
        // after it leave.
        DownloadManager* manager = self.Get();
        return manager && manager->preloadBundleInformation &&
               manager->preloadBundleInformation->AssetBundleUrl == url && manager->preloadBundleInformation->Loader &&
               !manager->preloadBundleInformation->Loader->IsDone();
    };
    // Waits take their condition by reference: g++ 12 destroys captures of a co_await temporary twice.
    co_await engine::WaitWhile{std::ref(preloadingIt)};
    DownloadManager* manager = self.Get();
    if (!manager) co_return;
    std::string error;
    engine::AssetBundlePtr bundle;
    LoaderPtr loader;
    ICache* live = manager->Cache();
    // Looked up only after the wait, as the registration or the cache may have changed meanwhile.
    const AssetBundleData* data = manager->FindBundleData(url);
    if (!live || !data || !live->TryGetAssetBundleLoader(*data, false, loader) || !loader) {
        error = NO_DOWNLOAD_LOADER;
    } else {
        loader->Load();
        while (!loader->IsDone()) {
            co_await engine::NextFrame{};
            if (!self.Get()) {
                // The manager went away during the frame, so nobody else will release this loader.
                loader->Dispose();
                co_return;
            }
        }
        manager = self.Get();
        error = loader->Error();
        if (error.empty()) {
            // Taken over before the loader is disposed below. A loader that reports success
            // without a bundle is treated as failed.
            bundle = loader->AssetBundle();
            if (!bundle) error = BUNDLE_IS_NULL;
        }
        if (!error.empty()) manager->ProcessAssetBundleLoadingError(error, loader->Url());
        loader->Dispose();
    }
    // Removed before the event: a listener that asks for the same address again from its handler
    // would otherwise be taken for part of this finished load and get no answer.
    manager->loadingBundles.erase(url);
    LoadedAssetBundleData& record = manager->Record(url);
    if (bundle) {
        record.AssetBundle = bundle;
        if (record.References.empty()) {
            // Every holder let go while it loaded.
            manager->UnloadBundle(record);
            // Turns the success into a failure, so that no listener takes the closed bundle for an
            // open one.
            error = UNLOAD_BUNDLE;
        }
    }
    // Raised last, when the record is settled, because listeners may take assets or drop their
    // keys within the call.
    manager->RaiseLoaded(url, error);
}

void DownloadManager::RaiseLoaded(const std::string& url, const std::string& error) {
    AssetBundleLoaded.Invoke(*this, LoadAssetBundleEventArgs{url, error});
}

void DownloadManager::ProcessAssetBundleLoadingError(const std::string& error, const std::string& url) {
    // A bundle that arrived but could not be stored is the disk's failure, not the network's.
    AssetBundleLoadingFailed.Invoke(error == DISK_ERROR ? ErrorType::DiskError : ErrorType::InternetConnection);
    std::string message = engine::Format("Failed to load asset bundle: {0} error: {1} networkState: {2}",
                                         url, error, NetworkState());
    if (Reachable())
        Logger::LogError(message, LoggerGroups::ASSET_BUNDLES);
    else
        Logger::LogWarning(message, LoggerGroups::ASSET_BUNDLES);
}

void DownloadManager::RemoveReferenceFromAssetBundle(const std::string& assetBundleUrl, const std::string& key) {
    LoadedAssetBundleData& record = Record(assetBundleUrl);
    // If the bundle is still loading there is nothing to close yet; the routine finds the record
    // without keys when the load ends and closes the bundle then.
    record.References.erase(key);
    if (!record.References.empty()) return;
    ScenesManager* scenes = scenesManager.Get();
    // During a scene load the bundle waits for its end: the new scene may hold it again.
    if (scenes && scenes->IsLoading()) return;
    UnloadBundle(record);
}

void DownloadManager::UnloadBundle(const std::string& url) {
    auto it = loadedAssetBundlesByUrl.find(url);
    // Does not look at the keys: the bundle is closed even while holders remain, and their keys
    // stay in the record.
    if (it != loadedAssetBundlesByUrl.end()) UnloadBundle(it->second);
}

void DownloadManager::UnloadBundle(LoadedAssetBundleData& record) {
    // Makes a repeated call harmless, and also one for a bundle that never opened.
    if (!record.AssetBundle) return;
    record.AssetBundle->Unload(true);
    // The empty pointer marks the bundle as closed, so the next reference loads it again.
    record.AssetBundle.reset();
}

void DownloadManager::ScenesManager_LevelLoaded() {
    // Closing a bundle does not erase its record, so the map can be walked while it happens.
    for (auto& [url, record] : loadedAssetBundlesByUrl)
        if (record.References.empty() && record.AssetBundle) UnloadBundle(record);
}

// ----- assets ------------------------------------------------------------------------------------

void DownloadManager::ReportAssetError(const std::string& assetName, const std::string& url,
                                       std::exception_ptr exception) {
    AnalyticParameters parameters{{"assetName", assetName}, {"assetBundleUrl", url}};
    // Without a helper, as before Initialize, the same report goes through the static Analytic
    // functions.
    if (analytic) {
        analytic->SendError("error_asset_from_ab", exception);
        analytic->SendEvent("error_asset_from_ab_description", parameters);
    } else {
        Analytic::SendError("error_asset_from_ab", exception);
        Analytic::SendEvent("error_asset_from_ab_description", parameters);
    }
    Logger::LogErrorFormat("Failed to LoadAssetFromAssetBundle {0} {1}", LoggerGroups::ASSET_BUNDLES, {assetName, url});
}

engine::LoadedAsset DownloadManager::LoadAssetFromAssetBundle(const std::string& assetName, const std::string& url,
                                                              engine::AssetKind type) {
    engine::LoadedAsset none;
    // The empty result still carries the requested kind, so a caller can handle it like any other
    // asset of that kind.
    none.kind = type;
    const LoadedAssetBundleData* record = FindLoadedBundle(url);
    if (!record || !record->AssetBundle) {
        // No exception exists in this case, so the report carries a null one.
        ReportAssetError(assetName, url, nullptr);
        return none;
    }
    try {
        return record->AssetBundle->LoadAsset(assetName, type);
    } catch (...) {
        ReportAssetError(assetName, url, std::current_exception());
        return none;
    }
}

std::shared_ptr<engine::AssetBundleRequest> DownloadManager::LoadAssetFromAssetBundleAsync(const std::string& assetName,
                                                                                           const std::string& url,
                                                                                           engine::AssetKind type) {
    const LoadedAssetBundleData* record = FindLoadedBundle(url);
    if (!record || !record->AssetBundle) {
        Logger::LogErrorFormat("Failed to LoadAssetFromAssetBundleAsync {0} {1}", LoggerGroups::ASSET_BUNDLES,
                               {assetName, url});
        // Null is the only sign of a bundle that is not open. Unlike the direct load, this sends
        // no analytics and lets exceptions from the bundle pass to the caller.
        return nullptr;
    }
    return record->AssetBundle->LoadAssetAsync(assetName, type);
}

// ----- preload -----------------------------------------------------------------------------------

bool DownloadManager::IsNeedToPreloadAssetBundle(const std::string& url) {
    // An open bundle needs no file check, even if its file has since left the cache.
    if (!IsAssetBundleNeedToBeLoaded(url)) return false;
    const AssetBundleData* data = FindBundleData(url);
    if (!data) {
        // An address nobody registered (a room's logo before its bundles are known) cannot be
        // preloaded; it is logged and the game goes on.
        Logger::LogError("Failed to check ab " + url + ": the bundle is not registered", LoggerGroups::ASSET_BUNDLES);
        return false;
    }
    ICache* live = Cache();
    // Without a cache there is nowhere to preload to, so the answer is false.
    return live && !live->IsFileCachedOrLocal(data->FileName);
}

bool DownloadManager::IsGameBundlesPreloaded(const std::shared_ptr<Game>& game) {
    // No game means nothing to wait for. Otherwise the first bundle still needed settles the
    // answer.
    if (!game) return true;
    for (const auto& url : game->GetAllAssetBundles())
        if (IsNeedToPreloadAssetBundle(url)) return false;
    return true;
}

float DownloadManager::GetAssetBundlePreloadProgress(const std::string& url) {
    if (preloadBundleInformation && preloadBundleInformation->AssetBundleUrl == url && preloadBundleInformation->Loader)
        return preloadBundleInformation->Loader->Progress();
    // Outside a running preload there are just two values: 0 while the bundle is still needed, 1
    // otherwise. An unregistered address also gives 1, so a progress display does not wait for it.
    return IsNeedToPreloadAssetBundle(url) ? 0.0f : 1.0f;
}

bool DownloadManager::IsFileCachedOrLocal(const std::string& url) const {
    ICache* live = Cache();
    if (!live) return false;
    // A registered bundle is known by its own file name: the address's last segment is shared by
    // the same bundle of every room.
    const AssetBundleData* data = FindBundleData(url);
    return live->IsFileCachedOrLocal(data ? data->FileName : UrlUtilities::GetFileNameByUrl(url));
}

bool DownloadManager::CanLoadBundle(const std::string& url) const {
    const AssetBundleData* data = FindBundleData(url);
    auto* concrete = cache.Get();
    // An unregistered address or a missing cache gives false, in line with LoadAssetBundle, which
    // answers both with an error.
    return data && concrete && concrete->CanLoadBundle(*data);
}

LoaderPtr DownloadManager::GetImageLoader(const std::string& url, bool saveToCache) {
    ICache* live = Cache();
    // The caller has to allow for null when there is no cache.
    return live ? live->GetImageLoader(url, saveToCache) : nullptr;
}

void DownloadManager::SetSettings(CacheSettings settings) {
    // The cache merely stores the new limits; its blocked state is not examined again by this
    // call.
    if (ICache* live = Cache()) live->SetCacheSettings(settings);
}

void DownloadManager::SetCurrentGame(const std::shared_ptr<Game>& game) {
    // Without a preload provider this call and the similar ones below have no effect, and nothing
    // is kept to be applied later.
    if (preloadProvider) preloadProvider->SetCurrentGame(game);
}

void DownloadManager::UpdateBundles() {
    if (preloadProvider) preloadProvider->UpdateBundles();
}

void DownloadManager::AddAdditionalBundle(const AssetBundleObject* bundle, bool required, bool needConsent) {
    if (preloadProvider) preloadProvider->AddAdditionalBundle(bundle, required, needConsent);
}

void DownloadManager::RemoveAdditionalBundle(const AssetBundleObject* bundle) {
    if (preloadProvider) preloadProvider->RemoveAdditionalBundle(bundle);
}

void DownloadManager::AddAdditionalBundleToPreload(const AssetBundleObject* bundle) {
    if (preloadProvider) preloadProvider->AddAdditionalBundleToPreload(bundle);
}

void DownloadManager::MoveBundleToPreloadTop(const std::string& url) {
    if (preloadProvider) preloadProvider->MoveBundleToPreloadTop(url);
}

void DownloadManager::StartAssetBundlesPreload() {
    // The mode comes from Initialize, so that has to run first. In the mode without consent the
    // flag stays unset, so a later start in another mode is still possible; once set, it keeps a
    // second loop from starting.
    if (mode == ApplicationMode::WithoutConsent || isPreloadStarted) return;
    isPreloadStarted = true;
    StartCoroutine(PreloadRoutine(this));
}

engine::Routine DownloadManager::PreloadRoutine(engine::Ref<DownloadManager> self) {
    // The manager is fetched anew on each round, so the loop ends by itself once the manager is
    // gone.
    while (DownloadManager* manager = self.Get()) {
        std::optional<AssetBundleData> next;
        if (manager->preloadProvider) next = manager->preloadProvider->GetAssetBundleToPreload();
        if (!next) {
            // The provider may gain bundles at any time, so an empty answer only pauses the loop.
            co_await engine::WaitForSeconds{PRELOAD_IDLE_WAIT};
            continue;
        }
        // Awaited to its end, which keeps preloads one at a time; preloadBundleInformation has
        // room for a single one.
        co_await PreloadBundle(self, *next);
        manager = self.Get();
        // The pause keeps a bundle that fails at once from being requested again in quick
        // succession.
        if (manager && !manager->lastPreloadError.empty()) co_await engine::WaitForSeconds{PRELOAD_FAILED_WAIT};
    }
}

engine::Routine DownloadManager::PreloadBundle(engine::Ref<DownloadManager> self, AssetBundleData data) {
    // On-demand loads always go first; without network or with a blocked cache it waits.
    auto mustWait = [&] {
        DownloadManager* manager = self.Get();
        // Checked before the start only: a demand load that begins later does not interrupt a
        // running preload.
        return manager && (!manager->loadingBundles.empty() || !manager->CanLoad());
    };
    co_await engine::WaitWhile{std::ref(mustWait)};
    DownloadManager* manager = self.Get();
    // During the wait a demand load may have brought this bundle in. It is then skipped without an
    // event.
    if (!manager || !manager->IsNeedToPreloadAssetBundle(data.Url)) co_return;
    manager->preloadBundleInformation = PreloadBundleInformation{data.Url, nullptr};
    LoaderPtr loader;
    ICache* live = manager->Cache();
    std::string error;
    if (!live || !live->TryGetAssetBundleLoader(data, true, loader) || !loader) {
        manager->preloadBundleInformation.reset();
        error = NO_PRELOAD_LOADER;
        // Kept as the last error too, so the loop waits before it asks again.
        manager->lastPreloadError = error;
    } else {
        // From here on a demand load of this address waits for the loader, and the progress query
        // reads from it.
        manager->preloadBundleInformation->Loader = loader;
        loader->Load();
        while (!loader->IsDone()) {
            co_await engine::NextFrame{};
            if (!self.Get()) {
                loader->Dispose();
                co_return;
            }
        }
        manager = self.Get();
        // A success stores the empty text here, which clears an earlier failure and lets the loop
        // go on without its pause.
        manager->lastPreloadError = loader->Error();
        error = manager->lastPreloadError;
        // Clears the slot before the events below, so their listeners no longer see this preload
        // as running. The local pointer keeps the loader alive until it is disposed.
        manager->preloadBundleInformation.reset();
        loader->Dispose();
    }
    if (error.empty()) {
        // The bundle is not opened and gets no record: a later reference still loads it, then from
        // the cache.
        manager->AssetBundlePreloaded.Invoke(data.Url);
        co_return;
    }
    std::string message = engine::Format("Failed to preload asset bundle: {0} error: {1} networkState: {2}",
                                         data.FileName, error, NetworkState());
    if (Reachable())
        Logger::LogError(message, LoggerGroups::ASSET_BUNDLES);
    else
        Logger::LogWarning(message, LoggerGroups::ASSET_BUNDLES);
    // Raised for a missing loader as well, which counts as InternetConnection, since only the
    // exact disk error text is told apart.
    manager->AssetBundleLoadingFailed.Invoke(error == DISK_ERROR ? ErrorType::DiskError
                                                                 : ErrorType::InternetConnection);
}
