#include "content/LoadAssetBundlesAction.h"

#include "content/DownloadManager.h"
#include "core/Logger.h"
#include "core/config/GameFlow.h"

LoadAssetBundlesAction::LoadAssetBundlesAction(std::shared_ptr<Game> game, DownloadManager* downloadManager,
                                               std::string downloadKey)
    : game(std::move(game)), downloadManager(downloadManager), downloadKey(std::move(downloadKey)) {}

LoadAssetBundlesAction::LoadAssetBundlesAction(std::shared_ptr<Scene> scene, DownloadManager* downloadManager,
                                               std::string downloadKey)
    : scene(std::move(scene)), downloadManager(downloadManager), downloadKey(std::move(downloadKey)) {}

std::vector<std::string> LoadAssetBundlesAction::Bundles() const {
    if (game) return game->GetAllAssetBundles();
    if (scene && !scene->Url.empty()) return {scene->Url};
    return {};
}

void LoadAssetBundlesAction::Execute() {
    std::vector<std::string> bundles = Bundles();
    if (bundles.empty()) {
        InvokeNextActions();
        return;
    }
    Logger::LogError("Failed to load the asset bundle " + bundles.front() + ": bundles cannot be downloaded yet",
                     LoggerGroups::ASSET_BUNDLES);
    FailedToLoad.Invoke();
}
