/*
 * Feeds a screen with bundles and pictures, one at a time per queue, through coroutine loops that
 * poll once a frame while idle. For bundles, AddUrl only lists an address; the loop moves it to
 * currentDownloadingBundle and takes a reference on the download manager, whose AssetBundleLoaded
 * event ends the wait and files the result. For pictures, the loop runs a loader itself and polls
 * it until done. Both loops reach their queue through a Ref that they read again after waiting,
 * since the queue may be destroyed in between.
 */
#include "content/LoadersQueues.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "content/DownloadManager.h"
#include "core/Logger.h"
#include "engine/runtime/Guid.h"

// ----- AssetBundlesLoadersQueue ------------------------------------------------------------------

void AssetBundlesLoadersQueue::Awake() {
    // The guid is the holder key for each reference this queue takes on the manager, so it must
    // exist before the loop starts.
    guid = engine::NewGuid();
    DownloadManager* manager = DownloadManager::Instance();
    downloadManager = manager;
    if (!manager) {
        Logger::LogError("A bundle queue was made without a download manager", LoggerGroups::ASSET_BUNDLES);
        return;
    }
    bundleLoaded = manager->AssetBundleLoaded.Add(
        [this](DownloadManager&, const LoadAssetBundleEventArgs& args) { DownloadManager_AssetBundleLoaded(args); });
    // The loop runs on the manager, so a screen switched off keeps its bundles coming.
    loop = manager->StartCoroutine(LoadingLoop(this));
}

void AssetBundlesLoadersQueue::OnDestroy() {
    UnloadBundles();
}

void IAssetBundlesLoadersQueue::WhenBundleLoaded(const std::string& url, engine::Subscription& wait,
                                                 std::function<void()> ready) {
    // Cancels a call still pending in the same wait, so a screen that asks for another bundle no
    // longer hears about the earlier one.
    wait.Reset();
    if (IsAssetBundlesLoaded(url)) {
        ready();
        return;
    }
    wait = Loaded().Add([url, &wait, ready = std::move(ready)](IAssetBundlesLoadersQueue&,
                                                               const BundleLoadedEventArgs& args) {
        // Loaded is raised for each bundle of the queue, so other addresses are passed over and
        // the subscription stays.
        if (args.Url != url) return;
        // The raise keeps this handler alive until it returns.
        wait.Reset();
        // Runs after the reset, so ready may store a new pending call in the same wait without
        // having it cancelled here.
        ready();
    });
    AddUrl(url);
}

void AssetBundlesLoadersQueue::AddUrl(const std::string& url) {
    if (std::find(urls.begin(), urls.end(), url) == urls.end()) urls.push_back(url);
}

void AssetBundlesLoadersQueue::RemoveUrl(const std::string& url) {
    std::erase(urls, url);
    // The reference is given back only if the bundle was in the loaded set, so a second call for
    // the same address does not release it twice.
    if (loadedBundles.erase(url))
        if (DownloadManager* manager = downloadManager.Get()) manager->RemoveReferenceFromAssetBundle(url, guid);
}

engine::TemplatePtr AssetBundlesLoadersQueue::LoadAssetFromAssetBundle(const std::string& assetName,
                                                                       const std::string& assetBundleUrl) {
    DownloadManager* manager = downloadManager.Get();
    return manager ? manager->LoadAssetFromAssetBundle<engine::Template>(assetName, assetBundleUrl) : nullptr;
}

// Stops the loop explicitly, because it runs on the manager and does not end with this component's
// own coroutines. The subscription goes before the references, so no result is handled during the
// release. The bundle in progress is released too, since StartLoad has already taken its
// reference. Nothing here starts the loop again.
void AssetBundlesLoadersQueue::UnloadBundles() {
    DownloadManager* manager = downloadManager.Get();
    if (manager && loop) manager->StopCoroutine(loop);
    loop = {};
    bundleLoaded.Reset();
    if (manager) {
        for (const auto& url : loadedBundles) manager->RemoveReferenceFromAssetBundle(url, guid);
        if (currentDownloadingBundle) manager->RemoveReferenceFromAssetBundle(*currentDownloadingBundle, guid);
    }
    loadedBundles.clear();
    currentDownloadingBundle.reset();
}

void AssetBundlesLoadersQueue::StartLoad(std::size_t index) {
    // Copied, because the erase below destroys the string in the list.
    std::string url = urls[index];
    urls.erase(urls.begin() + static_cast<long>(index));
    // Set before the reference is requested, so a result raised during that call is already
    // recognised as the current one.
    currentDownloadingBundle = url;
    if (DownloadManager* manager = downloadManager.Get()) manager->AddReferenceToAssetBundle(url, guid);
}

// The manager reports results for other holders as well; only the address this queue is waiting
// for counts.
void AssetBundlesLoadersQueue::DownloadManager_AssetBundleLoaded(const LoadAssetBundleEventArgs& args) {
    if (!currentDownloadingBundle || *currentDownloadingBundle != args.AssetBundleUrl) return;
    if (args.Error.empty()) {
        // Both fields are updated before the event, so a handler that calls IsAssetBundlesLoaded
        // gets true.
        loadedBundles.insert(args.AssetBundleUrl);
        currentDownloadingBundle.reset();
        loaded.Invoke(*this, BundleLoadedEventArgs{args.AssetBundleUrl});
    } else {
        // Tried again after the others, as long as the queue lives.
        urls.push_back(args.AssetBundleUrl);
        currentDownloadingBundle.reset();
    }
}

engine::Routine AssetBundlesLoadersQueue::LoadingLoop(engine::Ref<AssetBundlesLoadersQueue> self) {
    // Also turns false when the queue is gone, which ends the wait and lets the loop leave at its
    // next check.
    auto waitForCurrent = [self] {
        AssetBundlesLoadersQueue* queue = self.Get();
        return queue && queue->currentDownloadingBundle.has_value();
    };
    while (AssetBundlesLoadersQueue* queue = self.Get()) {
        DownloadManager* manager = queue->downloadManager.Get();
        if (!manager) co_return;
        if (queue->urls.empty()) {
            co_await engine::NextFrame{};
            continue;
        }
        if (manager->CanLoad()) {
            for (std::size_t i = 0; i < queue->urls.size(); ++i) {
                const std::string& url = queue->urls[i];
                // An address can be queued again while it loads or after it opened. It is answered
                // with another Loaded event and no second reference. The address is copied first
                // because the erase invalidates url.
                if (queue->loadedBundles.count(url)) {
                    std::string opened = url;
                    queue->urls.erase(queue->urls.begin() + static_cast<long>(i));
                    queue->loaded.Invoke(*queue, BundleLoadedEventArgs{opened});
                    break;
                }
                // Takes the first address the manager accepts now, which need not be the front
                // one. After one load the scan starts over from the beginning in the next frame.
                if (manager->CanLoadBundle(url)) {
                    queue->StartLoad(i);
                    co_await engine::WaitWhile{std::ref(waitForCurrent)};
                    break;
                }
            }
        } else {
            // When the manager cannot load in general, only cached or local files are tried and
            // the others keep their place. With [A, B, C] and only B on disk, A is passed, B is
            // taken out and loaded, and index 1 then means C.
            std::size_t i = 0;
            // Queue and manager are fetched again on each turn, because the wait and the event
            // handlers below may outlive either of them.
            while ((queue = self.Get()) && i < queue->urls.size()) {
                manager = queue->downloadManager.Get();
                if (!manager) co_return;
                const std::string& url = queue->urls[i];
                if (queue->loadedBundles.count(url)) {
                    std::string opened = url;
                    queue->urls.erase(queue->urls.begin() + static_cast<long>(i));
                    queue->loaded.Invoke(*queue, BundleLoadedEventArgs{opened});
                    continue;
                }
                if (manager->IsFileCachedOrLocal(url)) {
                    queue->StartLoad(i);
                    co_await engine::WaitWhile{std::ref(waitForCurrent)};
                    continue;  // the URL now at this place
                }
                ++i;
            }
        }
        co_await engine::NextFrame{};
    }
}

// ----- ImageLoadersQueue -------------------------------------------------------------------------

void ImageLoadersQueue::Awake() {
    downloadManager = DownloadManager::Instance();
    StartCoroutine(LoadingLoop(this));
}

void ImageLoadersQueue::OnDestroy() {
    if (loader) loader->Dispose();
    loader.reset();
    for (auto& [url, image] : imagesByUrl) image->Texture.reset();
    imagesByUrl.clear();
    imagesQueue.clear();
}

// Each call adds one user, to be matched by one RemoveUrl. A picture already loaded is announced
// at once, inside this call; one still waiting is announced to its users by the later load. The
// cached flag of the first call stays in force.
void ImageLoadersQueue::AddUrl(const std::string& url, bool cached) {
    if (url.empty()) return;
    if (auto it = imagesByUrl.find(url); it != imagesByUrl.end()) {
        auto image = it->second;
        ++image->LinksCount;
        if (image->Texture) Loaded.Invoke(*this, ImageLoadeedEventArgs{url, image->Texture});
        return;
    }
    auto image = std::make_shared<Image>();
    image->URL = url;
    image->Cached = cached;
    image->LinksCount = 1;
    imagesByUrl[url] = image;
    imagesQueue.push_back(image);
}

void ImageLoadersQueue::RemoveUrl(const std::string& url) {
    if (url.empty()) return;
    auto it = imagesByUrl.find(url);
    if (it == imagesByUrl.end()) return;
    auto image = it->second;
    // With two AddUrl calls, the first RemoveUrl leaves a count of 1 and keeps the picture; the
    // second reaches 0 and drops the record, its place in the queue and its texture reference.
    if (--image->LinksCount > 0) return;
    imagesByUrl.erase(it);
    std::erase(imagesQueue, image);
    image->Texture.reset();
}

engine::Routine ImageLoadersQueue::LoadingLoop(engine::Ref<ImageLoadersQueue> self) {
    while (ImageLoadersQueue* queue = self.Get()) {
        if (queue->imagesQueue.empty()) {
            co_await engine::NextFrame{};
            continue;
        }
        auto image = queue->imagesQueue.front();
        queue->imagesQueue.pop_front();
        if (image->Texture) {
            queue->Loaded.Invoke(*queue, ImageLoadeedEventArgs{image->URL, image->Texture});
            continue;
        }
        DownloadManager* manager = queue->downloadManager.Get();
        LoaderPtr loader = manager ? manager->GetImageLoader(image->URL, image->Cached) : nullptr;
        if (!loader) {
            queue->Error.Invoke(*queue, ImageLoadeedErrorEventArgs{image->URL, "No image loader"});
            co_await engine::NextFrame{};
            continue;
        }
        queue->loader = loader;
        loader->Load();
        while (!loader->IsDone()) {
            co_await engine::NextFrame{};
            // OnDestroy has already disposed of the loader in this case, so the loop just ends.
            if (!self.Get()) co_return;
        }
        queue = self.Get();
        if (loader->Error().empty()) {
            image->Texture = loader->Texture2D();
            queue->Loaded.Invoke(*queue, ImageLoadeedEventArgs{image->URL, image->Texture});
        } else {
            ++image->NumberOfErrors;
            // With a limit of 2, the first failure gives 1 and sends the picture to the back of
            // the queue; the second gives 2 and it is not queued again. The Error event is raised
            // both times.
            if (image->NumberOfErrors < MAX_NUMBER_OF_ERRORS) queue->imagesQueue.push_back(image);
            queue->Error.Invoke(*queue, ImageLoadeedErrorEventArgs{image->URL, loader->Error()});
        }
        loader->Dispose();
        queue->loader.reset();
    }
}
