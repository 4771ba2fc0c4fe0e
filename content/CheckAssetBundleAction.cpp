/*
 * Lets a chain of actions wait for one bundle. Execute subscribes to the download manager's
 * AssetBundleLoaded event and then adds the step's key as a reference; the answer for its own
 * address either runs the next actions or breaks the chain and raises FailedToLoadBundle. The
 * token in listening tells whether an answer is still awaited, and it is dropped on that answer,
 * on cancel and on destruction.
 */
#include "content/CheckAssetBundleAction.h"

#include <stdexcept>
#include <utility>

#include "content/DownloadManager.h"
#include "core/Logger.h"

// ----- CheckAssetBundleAction --------------------------------------------------------------------

CheckAssetBundleAction::CheckAssetBundleAction(std::string assetBundleName, DownloadManager* downloadManager,
                                               std::string downloadKey)
    : assetBundleName(std::move(assetBundleName)), downloadManager(downloadManager), downloadKey(std::move(downloadKey)) {
    if (this->assetBundleName.empty())
        throw std::invalid_argument("Value cannot be null. (Parameter 'assetBundleName')");
}

CheckAssetBundleAction::~CheckAssetBundleAction() {
    StopListening();
}

void CheckAssetBundleAction::StopListening() {
    if (!listening) return;
    if (DownloadManager* manager = downloadManager.Get()) manager->AssetBundleLoaded.Remove(listening);
    listening = 0;
}

void CheckAssetBundleAction::Execute() {
    DownloadManager* manager = downloadManager.Get();
    if (!manager) {
        // Nothing can open the bundle: the chain stops as for any failed bundle instead of waiting.
        Logger::LogError("No download manager for the bundle " + assetBundleName, LoggerGroups::ASSET_BUNDLES);
        BreakConnections();
        error = "No download manager";
        finished = true;
        FailedToLoadBundle.Invoke();
        return;
    }
    StopListening();
    // The handler keeps a weak pointer, so the subscription does not hold the step alive. The step
    // must be owned by a shared_ptr, or its answer is ignored.
    std::weak_ptr<ExecutingAction> weak = weak_from_this();
    listening = manager->AssetBundleLoaded.AddToken([weak](DownloadManager&, const LoadAssetBundleEventArgs& args) {
        auto self = std::static_pointer_cast<CheckAssetBundleAction>(weak.lock());
        if (!self || args.AssetBundleUrl != self->assetBundleName) return;
        // Done before the callbacks: another holder's request for the same bundle raises this
        // event again and would run the chain twice.
        self->StopListening();
        if (args.Error.empty()) {
            self->finished = true;
            self->InvokeNextActions();
            return;
        }
        self->BreakConnections();
        self->error = args.Error;
        self->finished = true;
        self->FailedToLoadBundle.Invoke();
    });
    // Comes after the subscription because an open or refused bundle is answered inside this call.
    manager->AddReferenceToAssetBundle(assetBundleName, downloadKey);
}

void CheckAssetBundleAction::CancelOrUnloadBundle() {
    BreakConnections();
    StopListening();
    if (DownloadManager* manager = downloadManager.Get())
        manager->RemoveReferenceFromAssetBundle(assetBundleName, downloadKey);
}
