#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/ILoader.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/template/Template.h"
#include "engine/ui/Texture.h"

class DownloadManager;
struct LoadAssetBundleEventArgs;

struct BundleLoadedEventArgs {
    std::string Url;
};

// A screen's queue of content bundles, as the screens see it.
class IAssetBundlesLoadersQueue {
public:
    virtual ~IAssetBundlesLoadersQueue() = default;
    virtual engine::Event<IAssetBundlesLoadersQueue&, const BundleLoadedEventArgs&>& Loaded() = 0;
    // Queues a bundle (once).
    virtual void AddUrl(const std::string& url) = 0;
    // Drops it and the queue's hold on it.
    virtual void RemoveUrl(const std::string& url) = 0;
    // Opened through this queue and still held by it.
    virtual bool IsAssetBundlesLoaded(const std::string& url) const = 0;
    // The screen-object template of that name from an open bundle, or null.
    virtual engine::TemplatePtr LoadAssetFromAssetBundle(const std::string& assetName,
                                                         const std::string& assetBundleUrl) = 0;

    // Runs ready now when the bundle is open; otherwise queues it and runs ready once, when it opens.
    // wait holds the pending call (resetting it cancels) and must stay where it is until then.
    void WhenBundleLoaded(const std::string& url, engine::Subscription& wait, std::function<void()> ready);
};

// Loads the bundles a screen asks for, one after another, under a holder key of its own; tells the
// screen when each is open; keeps them open while the screen lives and lets them all go when it goes.
// A bundle that fails goes back to the end of the queue. Offline (or with a blocked cache) it still
// serves cached and shipped bundles.
class AssetBundlesLoadersQueue : public engine::Component, public IAssetBundlesLoadersQueue {
public:
    engine::Event<IAssetBundlesLoadersQueue&, const BundleLoadedEventArgs&>& Loaded() override { return loaded; }
    void AddUrl(const std::string& url) override;
    void RemoveUrl(const std::string& url) override;
    bool IsAssetBundlesLoaded(const std::string& url) const override { return loadedBundles.count(url) > 0; }
    engine::TemplatePtr LoadAssetFromAssetBundle(const std::string& assetName, const std::string& assetBundleUrl) override;
    // Stops the queue and lets go of every bundle it holds or is loading.
    void UnloadBundles();

    const std::string& Guid() const { return guid; }
    const std::vector<std::string>& Urls() const { return urls; }
    const std::optional<std::string>& CurrentDownloadingBundle() const { return currentDownloadingBundle; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static engine::Routine LoadingLoop(engine::Ref<AssetBundlesLoadersQueue> self);
    void DownloadManager_AssetBundleLoaded(const LoadAssetBundleEventArgs& args);
    // Takes the URL out and holds it: the loop then waits for its result.
    void StartLoad(std::size_t index);

    engine::Event<IAssetBundlesLoadersQueue&, const BundleLoadedEventArgs&> loaded;
    engine::Ref<DownloadManager> downloadManager;
    std::vector<std::string> urls;
    std::set<std::string> loadedBundles;
    std::optional<std::string> currentDownloadingBundle;
    std::string guid;
    engine::RoutineHandle loop;
    engine::Subscription bundleLoaded;
};

struct ImageLoadeedEventArgs {
    std::string Url;
    std::shared_ptr<engine::Texture2D> Texture2D;
};

struct ImageLoadeedErrorEventArgs {
    std::string Url;
    std::string Error;
};

// Loads pictures by URL one after another for the views of a screen, counting the users of each
// picture; a picture that fails is tried once more.
class ImageLoadersQueue : public engine::Component {
public:
    static constexpr int MAX_NUMBER_OF_ERRORS = 2;

    struct Image {
        std::string URL;
        bool Cached = false;
        int LinksCount = 0;
        std::shared_ptr<engine::Texture2D> Texture;
        int NumberOfErrors = 0;
    };

    engine::Event<ImageLoadersQueue&, const ImageLoadeedEventArgs&> Loaded;
    engine::Event<ImageLoadersQueue&, const ImageLoadeedErrorEventArgs&> Error;

    // cached: keep a copy on disk.
    void AddUrl(const std::string& url, bool cached);
    void RemoveUrl(const std::string& url);

    const std::map<std::string, std::shared_ptr<Image>>& Images() const { return imagesByUrl; }
    std::size_t WaitingCount() const { return imagesQueue.size(); }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static engine::Routine LoadingLoop(engine::Ref<ImageLoadersQueue> self);

    std::map<std::string, std::shared_ptr<Image>> imagesByUrl;
    std::deque<std::shared_ptr<Image>> imagesQueue;
    engine::Ref<DownloadManager> downloadManager;
    LoaderPtr loader;
};
