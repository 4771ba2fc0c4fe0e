#pragma once

#include <cstdint>
#include <string>

#include "core/JSONDataSerializer.h"

// The default avatars, offered in the profile and given to bots: images 1 to defaultImagesCount.
struct ImagesConfiguration {
    std::int32_t defaultImagesCount = 0;
    // A composite format with {0} for the image number.
    std::string defaultImageUrlTemplate;

    // The address of a random default avatar. A template that does not format is logged and gives "".
    std::string GetDefaultImage() const;
};
BINGO_JSON_RECORD(ImagesConfiguration, defaultImagesCount, defaultImageUrlTemplate)
