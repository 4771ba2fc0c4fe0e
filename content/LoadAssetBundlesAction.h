#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ExecutingAction.h"
#include "engine/Event.h"

class DownloadManager;
class Game;
class Scene;

// A chain step that holds every bundle of a room (Game::GetAllAssetBundles) or of a scene (its bundle
// address when it has one), one after another under one holder key. With no bundle it passes straight
// on; a bundle that fails stops the chain at that bundle and raises FailedToLoad once.
class LoadAssetBundlesAction : public ExecutingAction {
public:
    engine::Event<> FailedToLoad;

    LoadAssetBundlesAction(std::shared_ptr<Game> game, DownloadManager* downloadManager, std::string downloadKey);
    LoadAssetBundlesAction(std::shared_ptr<Scene> scene, DownloadManager* downloadManager, std::string downloadKey);

    void Execute() override;

    // The bundle addresses the step holds, in the order they are asked for.
    std::vector<std::string> Bundles() const;
    const std::string& DownloadKey() const { return downloadKey; }
    // The expanded chain, once executed.
    const ExecutingActionPtr& ExpandedAction() const { return executingAction; }

private:
    std::shared_ptr<Game> game;
    std::shared_ptr<Scene> scene;
    engine::Ref<DownloadManager> downloadManager;
    std::string downloadKey;
    ExecutingActionPtr executingAction;
};
