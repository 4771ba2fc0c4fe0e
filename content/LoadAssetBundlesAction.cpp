/*
 * Expands one chain step into a run of bundle checks when executed. Each address from Bundles
 * becomes a CheckAssetBundleAction under the shared holder key; a LinearMultyAction takes the
 * list, inherits this step's next actions and is then executed. An empty list becomes an empty
 * action, so the chain continues either way.
 */
#include "content/LoadAssetBundlesAction.h"

#include <utility>

#include "content/CheckAssetBundleAction.h"
#include "content/DownloadManager.h"
#include "core/config/GameFlow.h"

// ----- LoadAssetBundlesAction --------------------------------------------------------------------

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
        executingAction = ExecutingAction::Empty();
    } else {
        std::vector<ExecutingActionPtr> checks;
        // A strong pointer here would form a cycle: this step holds the chain, the chain holds the
        // checks, and their handlers would hold this step. The step must be owned by a shared_ptr,
        // or the weak pointer is empty and FailedToLoad is not raised.
        std::weak_ptr<ExecutingAction> weak = weak_from_this();
        for (const auto& url : bundles) {
            auto check = std::make_shared<CheckAssetBundleAction>(url, downloadManager.Get(), downloadKey);
            // The subscription lives as long as the check, which the chain holds.
            check->FailedToLoadBundle.AddToken([weak] {
                if (auto self = std::static_pointer_cast<LoadAssetBundlesAction>(weak.lock())) self->FailedToLoad.Invoke();
            });
            checks.push_back(std::move(check));
        }
        executingAction = std::make_shared<LinearMultyAction>(std::move(checks));
    }
    // The next actions are handed over before the start, so a chain that finishes inside Execute
    // already knows where to go on.
    executingAction->SetNextActions(NextActions());
    executingAction->Execute();
}
