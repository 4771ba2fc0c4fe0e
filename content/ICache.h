#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/AssetBundleData.h"
#include "content/ILoader.h"
#include "core/config/CacheSettings.h"
#include "engine/AsyncOperation.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/bundle/AssetBundle.h"

class IResourcesQueue;
class PrivacyPolicyManager;

// The outcome of a cache write: done when the write has ended, Result() true when the file was written.
class CacheWriteOperation : public engine::AsyncOperation {
public:
    bool Result() const { return result; }
    void Finish(bool written) {
        result = written;
        Complete();
    }

private:
    bool result = false;
};

// The disk cache of downloaded content, as the download manager, its loaders and their clients reach it.
class ICache {
public:
    virtual ~ICache() = default;

    // A file did not fit even after evicting every file that may go: the cache is blocked.
    virtual engine::Event<>& NotEnoughDiskSpace() = 0;
    // A file was written but little free space is left.
    virtual engine::Event<>& LowDiskSpace() = 0;
    virtual engine::Event<>& CacheUnblocked() = 0;

    virtual const ::CacheSettings& CacheSettings() const = 0;
    virtual void SetCacheSettings(::CacheSettings settings) = 0;
    // Megabytes of the cached files.
    virtual float OccupiedSize() const = 0;
    // While blocked no download may start (DownloadManager::CanLoad is false).
    virtual bool IsCacheBlocked() const = 0;

    virtual void Initialize(std::vector<std::string> localBundles, ::CacheSettings cacheSettings,
                            IResourcesQueue* resourcesQueue, PrivacyPolicyManager* privacyPolicyManager) = 0;
    // When blocked: unblocks (raising CacheUnblocked) once a file of MinFreeSpaceToUnblock fits.
    virtual void CheckBlockedState() = 0;
    // Opens the cached file (marking it as used); the request fails when it cannot be opened.
    virtual std::shared_ptr<engine::AssetBundleCreateRequest> LoadFromFile(const std::string& fileName,
                                                                           std::uint32_t crc) = 0;
    virtual std::shared_ptr<CacheWriteOperation> WriteAsync(const std::string& fileName,
                                                            std::vector<std::uint8_t> data, bool required,
                                                            bool needConsent) = 0;
    // allBundles is keyed by file name.
    virtual void UpdateBundlesRequirement(const std::map<std::string, AssetBundleData>& allBundles) = 0;
    virtual LoaderPtr GetImageLoader(const std::string& url, bool save) = 0;
    // False (and no loader) when download consent forbids the load.
    virtual bool TryGetAssetBundleLoader(const AssetBundleData& bundleData, bool preload, LoaderPtr& loader) = 0;
    virtual bool Exists(const std::string& fileName) const = 0;
    virtual void RemoveFile(const std::string& fileName) = 0;
    virtual bool IsFileCachedOrLocal(const std::string& fileName) const = 0;

    // Wrap the routine as a named request hosted by the cache and put it on the resources queue's
    // disk channel, or on its network channel with high priority; the queue runs it later on the
    // main loop, one request at a time.
    virtual void AddDiskRequest(engine::Routine routine, std::string requestName) = 0;
    virtual void AddNetworkRequest(engine::Routine routine, std::string requestName) = 0;
};
