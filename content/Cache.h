#pragma once

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "content/CacheSettings.h"
#include "content/ICache.h"
#include "content/ResourcesQueue.h"
#include "engine/GameObject.h"

// The disk cache component on the download manager's object. This first cut carries the requests of
// its clients to the resources queue and the blocked state; the cached files and their record
// ("info.data") arrive with the cache's file handling.
class Cache : public engine::Component, public ICache {
public:
    // Keeps the names of the bundles shipped with the application, the limits and the queue (which
    // must outlive the cache). The cache starts unblocked.
    void Initialize(std::vector<std::string> localBundles, CacheSettings cacheSettings,
                    IResourcesQueue* resourcesQueue);

    bool IsCacheBlocked() const override { return isCacheBlocked.load(); }
    // Without a queue (before Initialize) the request is refused with an error and its routine
    // dropped unstarted.
    void AddDiskRequest(engine::Routine routine, std::string requestName) override;
    void AddNetworkRequest(engine::Routine routine, std::string requestName) override;

private:
    CacheSettings settings;
    std::set<std::string> localAssetBundles;
    std::atomic<bool> isCacheBlocked{false};
    IResourcesQueue* resourcesQueue = nullptr;
};
