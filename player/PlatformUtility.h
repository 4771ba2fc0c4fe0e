#pragma once

#include <cstdint>

#include "core/JSONDataSerializer.h"

// The store platforms a build can be made for.
enum class Platform : std::int32_t { Android = 0, IOS = 1, Metro = 2, WebGL = 3, Amazon = 4, Manual = 5 };
BINGO_JSON_ENUM(Platform, Android, IOS, Metro, WebGL, Amazon, Manual)

class PlatformUtility {
public:
    // The store platform of this build.
    static Platform GetCurrentPlatform() { return Platform::Android; }
};
