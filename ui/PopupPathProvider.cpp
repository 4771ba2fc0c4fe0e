/*
 * Turns a popup key into a template path. The JSON table is read into a Classic and a VIP map, and
 * CurrentMode decides whether VIP is tried before Classic. A missing or unparsable table leaves
 * both maps empty, so GetPath then logs the key and returns nothing.
 */
#include "ui/PopupPathProvider.h"

#include "core/Logger.h"
#include "core/MathUtility.h"
#include "engine/storage/TextResources.h"

PopupPathProvider::PopupPathProvider(PopupsPathConfig config)
    : classic(std::move(config.Classic)), vip(std::move(config.VIP)) {}

PopupPathProvider PopupPathProvider::FromResources() {
    auto text = engine::TextResources::Load(RESOURCE_PATH);
    if (!text) {
        Logger::LogError("The popup template table \"Popups\" does not exist", LoggerGroups::POPUPS_MANAGER);
        return PopupPathProvider();
    }
    try {
        return PopupPathProvider(JSONDataSerializer::FromJson<PopupsPathConfig>(*text));
    } catch (const JsonException& e) {
        Logger::LogError(std::string("The popup template table \"Popups\" cannot be read: ") + e.what(),
                         LoggerGroups::POPUPS_MANAGER);
        return PopupPathProvider();
    }
}

std::optional<std::string> PopupPathProvider::GetPath(std::string_view popupName) const {
    const std::vector<std::string>* paths = nullptr;
    // A VIP entry wins even when its list is empty: the Classic table is then skipped and the
    // lookup ends at the empty check below.
    if (CurrentMode == XPMode::VIP)
        if (auto it = vip.find(std::string(popupName)); it != vip.end()) paths = &it->second;
    if (!paths) {
        auto it = classic.find(std::string(popupName));
        if (it == classic.end()) {
            // No fallback exists: the caller gets no popup rather than a failure it does not expect.
            Logger::LogError("The popup \"" + std::string(popupName) + "\" has no entry in the Classic table",
                             LoggerGroups::POPUPS_MANAGER);
            return std::nullopt;
        }
        paths = &it->second;
    }
    if (paths->empty()) {
        Logger::LogError("The popup \"" + std::string(popupName) + "\" lists no template path",
                         LoggerGroups::POPUPS_MANAGER);
        return std::nullopt;
    }
    // With several paths two calls in a row may differ, so a caller must keep the path it got for
    // as long as it deals with the same popup.
    if (paths->size() == 1) return paths->front();
    return MathUtility::SelectRandomValue(*paths);
}

std::vector<std::string> PopupPathProvider::AllPaths(std::string_view popupName) const {
    std::vector<std::string> paths;
    // Classic paths come first; a path listed in both tables appears twice.
    for (const auto* table : {&classic, &vip})
        if (auto it = table->find(std::string(popupName)); it != table->end())
            paths.insert(paths.end(), it->second.begin(), it->second.end());
    return paths;
}
