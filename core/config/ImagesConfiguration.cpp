/*
 * Picks a random image number and formats it into the configured address template.
 */
#include "core/config/ImagesConfiguration.h"

#include "core/Logger.h"
#include "core/MathUtility.h"
#include "engine/runtime/Format.h"

std::string ImagesConfiguration::GetDefaultImage() const {
    const int number = MathUtility::GetRandom(1, defaultImagesCount);
    try {
        // With the template "cat{0}.png", number 3 gives "cat3.png".
        return engine::Format(defaultImageUrlTemplate, number);
    } catch (const engine::FormatException& e) {
        Logger::LogError("Invalid default image template " + defaultImageUrlTemplate + ": " + e.what(),
                         LoggerGroups::UNGROUPED);
        return "";
    }
}
