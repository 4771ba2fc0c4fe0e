#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ExecutingAction.h"
#include "engine/Event.h"

class DownloadManager;
class Game;
class Scene;

// A chain step that holds the content bundles of a room (all of them) or of a scene (its bundle when
// it has one) under a holder key, and lets the chain go on once they are open. With no bundle it
// passes straight on. A bundle that cannot be opened stops the chain and raises FailedToLoad.
//
// This first cut opens no bundle: the download manager cannot fetch bundles yet, so a step with
// bundles fails (logged under "ASSET_BUNDLES"); bundles arrive with the content subsystem.
class LoadAssetBundlesAction : public ExecutingAction {
public:
    engine::Event<> FailedToLoad;

    LoadAssetBundlesAction(std::shared_ptr<Game> game, DownloadManager* downloadManager, std::string downloadKey);
    LoadAssetBundlesAction(std::shared_ptr<Scene> scene, DownloadManager* downloadManager,
                           std::string downloadKey);

    void Execute() override;

    // The bundle URLs the step holds, in the order they are asked for.
    std::vector<std::string> Bundles() const;
    const std::string& DownloadKey() const { return downloadKey; }

private:
    std::shared_ptr<Game> game;
    std::shared_ptr<Scene> scene;
    engine::Ref<DownloadManager> downloadManager;
    std::string downloadKey;
};
