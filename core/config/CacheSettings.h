#pragma once

#include <cstdint>

#include "core/JSONDataSerializer.h"

// The limits of the download cache (tag "cache_settings").
struct CacheSettings {
    std::int32_t MaxCacheSize = 0;
    std::int32_t MinFreeDiskSpace = 0;
    std::int32_t LowDiskSpaceSize = 0;
    std::int32_t MinFreeSpaceToUnblock = 0;
};
BINGO_JSON_RECORD(CacheSettings, MaxCacheSize, MinFreeDiskSpace, LowDiskSpaceSize, MinFreeSpaceToUnblock)
