#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ExecutingAction.h"
#include "engine/Event.h"

class DownloadManager;

// A chain step that holds one bundle under a holder key: the chain goes on once the bundle is open,
// or stops (and FailedToLoadBundle is raised) when it cannot be opened. On success the key stays on
// the bundle until its holder lets it go; a bundle already open passes within the call.
class CheckAssetBundleAction : public ExecutingAction {
public:
    engine::Event<> FailedToLoadBundle;

    // Throws std::invalid_argument for an empty bundle address.
    CheckAssetBundleAction(std::string assetBundleName, DownloadManager* downloadManager, std::string downloadKey);
    ~CheckAssetBundleAction() override;

    void Execute() override;
    // The screen that asked for the bundle went away: the chain stops here, the step stops listening
    // and its key is released, whether the load has ended or not.
    void CancelOrUnloadBundle();

    // Set when the bundle's load has ended, successfully or not.
    bool Finished() const { return finished; }
    // The load's error; empty on success.
    const std::string& Error() const { return error; }
    const std::string& AssetBundleName() const { return assetBundleName; }

private:
    void StopListening();

    std::string assetBundleName;
    engine::Ref<DownloadManager> downloadManager;
    std::string downloadKey;
    bool finished = false;
    std::string error;
    int listening = 0;
};
