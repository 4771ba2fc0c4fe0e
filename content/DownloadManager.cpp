#include "content/DownloadManager.h"

#include "engine/Application.h"

void DownloadManager::UniqueSetUp() {
    ::Cache* found = GetComponent<::Cache>();
    if (!found) found = gameObject().AddComponent<::Cache>();
    currentCache = found;
}

bool DownloadManager::IsCacheBlocked() const {
    ::Cache* live = currentCache.Get();
    return live && live->IsCacheBlocked();
}

bool DownloadManager::CanLoad() const {
    if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable)
        return false;
    ::Cache* live = currentCache.Get();
    return live && !live->IsCacheBlocked();
}
