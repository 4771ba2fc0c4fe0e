/*
 * Loads the settings record from its JSON resource when first asked and caches it in one optional
 * that Instance fills and Reset empties, so a failed load stores nothing and is retried.
 */
#include "core/config/Configuration.h"

#include <exception>

#include "core/Logger.h"
#include "engine/storage/TextResources.h"

namespace {
std::optional<Configuration>& Loaded() {
    static std::optional<Configuration> loaded;
    return loaded;
}
}  // namespace

const Configuration& Configuration::Instance() {
    auto& loaded = Loaded();
    if (loaded) return *loaded;
    // Lives as long as the program, so a reference handed out after a failed load stays valid.
    static const Configuration defaults;
    std::optional<std::string> text = engine::TextResources::Load(ASSET_NAME);
    if (!text) {
        Logger::LogError(std::string("Built-in settings ") + ASSET_NAME + " not found",
                         LoggerGroups::UNGROUPED);
        return defaults;
    }
    try {
        loaded = JSONDataSerializer().Deserialize<Configuration>(*text);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Built-in settings ") + ASSET_NAME + " cannot be read: " + e.what(),
                         LoggerGroups::UNGROUPED);
        return defaults;
    }
    return *loaded;
}

void Configuration::Reset() {
    // Destroys the cached record: a reference obtained from Instance before this must not be used
    // afterwards.
    Loaded().reset();
}

std::optional<std::string> Configuration::GameFlowText() const {
    if (gameFlow.empty()) return std::nullopt;
    return engine::TextResources::Load(gameFlow);
}
