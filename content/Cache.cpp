#include "content/Cache.h"

#include <memory>
#include <utility>

#include "core/Logger.h"

void Cache::Initialize(std::vector<std::string> localBundles, CacheSettings cacheSettings,
                       IResourcesQueue* queue) {
    localAssetBundles = std::set<std::string>(localBundles.begin(), localBundles.end());
    settings = cacheSettings;
    resourcesQueue = queue;
    isCacheBlocked.store(false);
}

void Cache::AddDiskRequest(engine::Routine routine, std::string requestName) {
    if (!resourcesQueue) {
        Logger::LogError("Cache is not initialized: request " + requestName + " dropped",
                         LoggerGroups::CACHE);
        return;
    }
    resourcesQueue->AddDiskRequest(
        std::make_shared<CoroutineRequest>(this, std::move(routine), std::move(requestName)));
}

void Cache::AddNetworkRequest(engine::Routine routine, std::string requestName) {
    if (!resourcesQueue) {
        Logger::LogError("Cache is not initialized: request " + requestName + " dropped",
                         LoggerGroups::CACHE);
        return;
    }
    resourcesQueue->AddNetworkRequest(
        std::make_shared<CoroutineRequest>(this, std::move(routine), std::move(requestName)));
}
