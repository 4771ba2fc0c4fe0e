#pragma once

#include <string>

#include "engine/Routine.h"

// The disk cache of downloaded content, as the download manager and its clients reach it.
class ICache {
public:
    virtual ~ICache() = default;

    // While blocked no download may start (DownloadManager::CanLoad is false).
    virtual bool IsCacheBlocked() const = 0;
    // Wrap the routine as a named request hosted by the cache and put it on the resources queue's
    // disk channel, or on its network channel with high priority; the queue runs it later on the
    // main loop, one request at a time.
    virtual void AddDiskRequest(engine::Routine routine, std::string requestName) = 0;
    virtual void AddNetworkRequest(engine::Routine routine, std::string requestName) = 0;
};
