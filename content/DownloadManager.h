#pragma once

#include "content/Cache.h"
#include "content/ICache.h"
#include "core/Singleton.h"
#include "engine/Object.h"

// The single entry point to downloadable content. This first cut holds the disk cache and answers
// whether downloads may start; bundles, their holders and the preload arrive with the content
// subsystem.
class DownloadManager : public Singleton<DownloadManager> {
public:
    // The disk cache, taken when the manager is created; null before that and once it is gone.
    ICache* Cache() const { return currentCache.Get(); }
    bool IsCacheBlocked() const;
    // The device reports network reachability and the cache is not blocked.
    bool CanLoad() const;

protected:
    // The cache is a part of the manager's own object: the one found there, else a new one.
    void UniqueSetUp() override;

private:
    engine::Ref<::Cache> currentCache;
};
