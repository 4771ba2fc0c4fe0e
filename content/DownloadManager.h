#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/AssetBundleData.h"
#include "content/Cache.h"
#include "content/ICache.h"
#include "content/IPreloadBundlesProvider.h"
#include "core/ApplicationModes.h"
#include "core/Singleton.h"
#include "engine/Event.h"
#include "engine/bundle/AssetBundle.h"

class AssetBundleObject;
class Game;
class IAnalyticHelper;
class IResourcesQueue;
class PrivacyPolicyManager;
class ScenesManager;

// The end of an on-demand bundle load: the bundle's address and the error (empty on success).
struct LoadAssetBundleEventArgs {
    std::string AssetBundleUrl;
    std::string Error;
};

// One record per bundle address that was ever held or loaded: the open bundle (or none) and its
// holders' keys. A bundle counts as loaded exactly when its record has a bundle.
class LoadedAssetBundleData {
public:
    engine::AssetBundlePtr AssetBundle;
    std::set<std::string> References;
};

// The single entry point to downloadable content: the registry of every bundle the game may ask for
// (by address), bundles opened on demand through the disk cache's loaders and kept open while any
// holder key holds them, named assets out of open bundles, and the background preload that fills
// the cache in the order of the preload list. Content failures come out as AssetBundleLoadingFailed.
// Main thread; its routines run on the manager's own object.
class DownloadManager : public Singleton<DownloadManager> {
public:
    enum class ErrorType {
        InternetConnection = 0,
        NotEnoughDiskSpace = 1,
        LowDiskSpace = 2,
        // A downloaded bundle could not be stored in the cache (the disk, not the network).
        DiskError = 3,
    };

    struct PreloadBundleInformation {
        std::string AssetBundleUrl;
        LoaderPtr Loader;
    };

    // An on-demand load ended, or a holder was added to an open bundle (raised within that call).
    engine::Event<DownloadManager&, const LoadAssetBundleEventArgs&> AssetBundleLoaded;
    // The preload put a bundle into the disk cache.
    engine::Event<const std::string&> AssetBundlePreloaded;
    engine::Event<ErrorType> AssetBundleLoadingFailed;
    // The cache's own event (empty until the cache exists).
    engine::Event<>& CacheUnblocked();

    // ----- state -----
    ICache* Cache() const;
    bool IsCacheBlocked() const;
    // The device reports network reachability and the cache is not blocked.
    bool CanLoad() const;
    const std::string& LastPreloadError() const { return lastPreloadError; }
    bool IsPreloadStarted() const { return isPreloadStarted; }
    const std::optional<PreloadBundleInformation>& CurrentPreload() const { return preloadBundleInformation; }
    // The registered description of an address, or none.
    const AssetBundleData* FindBundleData(const std::string& url) const;

    // Once, when the game starts.
    void Initialize(IAnalyticHelper* analytic, ScenesManager* scenesManager, std::vector<std::string> localBundles,
                    CacheSettings cacheSettings, IResourcesQueue* resourcesQueue,
                    PrivacyPolicyManager* privacyPolicyManager, ApplicationMode mode);
    // Registers every bundle under its address (a later registration replaces an earlier one) and
    // hands the map (keyed by file name) to the cache, which deletes cached files not in it and
    // protects the required ones. With complete false (a part of the registry is not known yet) no
    // cached file is deleted.
    void RegisterAllAssetBundles(const std::map<std::string, AssetBundleData>& bundlesByFileName, bool complete = true);

    // ----- holders -----
    void AddReferenceToAssetBundle(const std::string& assetBundleUrl, const std::string& key);
    void RemoveReferenceFromAssetBundle(const std::string& assetBundleUrl, const std::string& key);
    bool IsAssetBundleNeedToBeLoaded(const std::string& url) const;
    const LoadedAssetBundleData* FindLoadedBundle(const std::string& url) const;

    // ----- assets -----
    // Nothing for an asset the bundle lacks; a bundle that is not loaded is reported.
    engine::LoadedAsset LoadAssetFromAssetBundle(const std::string& assetName, const std::string& url,
                                                 engine::AssetKind type);
    template <class T>
    std::shared_ptr<const T> LoadAssetFromAssetBundle(const std::string& assetName, const std::string& url) {
        return LoadAssetFromAssetBundle(assetName, url, engine::AssetKindOf<T>::value).template As<T>();
    }
    // Null (logged) when the bundle is not loaded.
    std::shared_ptr<engine::AssetBundleRequest> LoadAssetFromAssetBundleAsync(const std::string& assetName,
                                                                              const std::string& url,
                                                                              engine::AssetKind type);

    // ----- preload -----
    // False for a loaded bundle and for one whose file is cached or shipped. An unregistered address
    // is logged and answered false.
    bool IsNeedToPreloadAssetBundle(const std::string& url);
    bool IsGameBundlesPreloaded(const std::shared_ptr<Game>& game);
    float GetAssetBundlePreloadProgress(const std::string& url);
    bool IsFileCachedOrLocal(const std::string& url) const;
    bool CanLoadBundle(const std::string& url) const;
    LoaderPtr GetImageLoader(const std::string& url, bool saveToCache);
    void SetSettings(CacheSettings settings);
    void SetPreloadBundlesProvider(IPreloadBundlesProvider* provider) { preloadProvider = provider; }
    IPreloadBundlesProvider* PreloadProvider() const { return preloadProvider; }
    void SetCurrentGame(const std::shared_ptr<Game>& game);
    void UpdateBundles();
    void AddAdditionalBundle(const AssetBundleObject* bundle, bool required, bool needConsent);
    void RemoveAdditionalBundle(const AssetBundleObject* bundle);
    void AddAdditionalBundleToPreload(const AssetBundleObject* bundle);
    void MoveBundleToPreloadTop(const std::string& url);
    // Starts the background preload once, unless the mode is WithoutConsent.
    void StartAssetBundlesPreload();

    // Seconds the preload waits after a failure and while there is nothing to fetch.
    static constexpr float PRELOAD_FAILED_WAIT = 2.0f;
    static constexpr float PRELOAD_IDLE_WAIT = 0.5f;

protected:
    // The cache is a part of the manager's own object: the one found there, else a new one.
    void UniqueAwake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    LoadedAssetBundleData& Record(const std::string& url);
    void LoadAssetBundle(const std::string& url);
    static engine::Routine LoadAssetBundleRoutine(engine::Ref<DownloadManager> self, std::string url);
    static engine::Routine PreloadRoutine(engine::Ref<DownloadManager> self);
    static engine::Routine PreloadBundle(engine::Ref<DownloadManager> self, AssetBundleData data);
    void ProcessAssetBundleLoadingError(const std::string& error, const std::string& url);
    void RaiseLoaded(const std::string& url, const std::string& error);
    void UnloadBundle(const std::string& url);
    void UnloadBundle(LoadedAssetBundleData& record);
    void ScenesManager_LevelLoaded();
    void ReportAssetError(const std::string& assetName, const std::string& url, std::exception_ptr exception);
    static std::string NetworkState();

    engine::Ref<::Cache> cache;
    ICache* currentCache = nullptr;
    std::map<std::string, AssetBundleData> allPossibleBundlesDataByUrl;
    std::map<std::string, LoadedAssetBundleData> loadedAssetBundlesByUrl;
    std::set<std::string> loadingBundles;
    std::optional<PreloadBundleInformation> preloadBundleInformation;
    IPreloadBundlesProvider* preloadProvider = nullptr;
    IAnalyticHelper* analytic = nullptr;
    engine::Ref<ScenesManager> scenesManager;
    ApplicationMode mode = ApplicationMode::Full;
    std::string lastPreloadError;
    bool isPreloadStarted = false;
    engine::Subscription levelLoaded;
    engine::Subscription lowDiskSpace;
    engine::Subscription notEnoughDiskSpace;
    engine::Event<> noCache;
};
