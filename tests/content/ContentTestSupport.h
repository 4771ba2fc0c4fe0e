/*
 * Gives the content tests a complete but private environment: temporary folders, a fixed amount of
 * free space, a loopback server and, once MakeManager is called, a download manager with a scene
 * loader under the test's control. A typical test makes the manager, serves or ships bundles,
 * registers them and then calls Hold, which steps the world until the manager reports the result.
 * The manager's events fill the failed and loaded members, which the helpers and the tests read.
 * Much of what SetUp changes is global to the process, so TearDown has to put it back.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "content/AssetBundleLoaders.h"
#include "content/Cache.h"
#include "content/DownloadManager.h"
#include "content/ResourcesQueue.h"
#include "core/Dispatcher.h"
#include "core/ScenesManager.h"
#include "engine/Debug.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/storage/FileSystem.h"
#include "support/BundleBuilder.h"
#include "support/LoopbackServer.h"
#include "support/RealWait.h"
#include "support/WorldFixture.h"

namespace contenttest {

// A scene loader whose loading state the test sets.
class TestScenesManager : public ScenesManager {
public:
    void SetLoading(bool loading) { isLoading = loading; }
    // Listeners of LevelLoaded run while the loading flag is still set; it is cleared only after
    // the last of them returns.
    void FinishLoad() {
        LevelLoaded.Invoke();
        isLoading = false;
    }
};

// A small valid bundle in which the template refers to the texture by name, so loading Main also
// needs Art. A larger pngSize gives a texture with larger dimensions.
inline std::vector<std::uint8_t> SimpleBundle(const std::string& name, int pngSize = 4) {
    return testsupport::BundleBuilder(name)
        .Texture("Art", pngSize, pngSize)
        .Template("Main", {{"name", "Main"}, {"components", nlohmann::json::array({{{"type", "UITexture"}, {"texture", "Art"}}})}})
        .Build();
}

// A world with its own data and shipped folders, a dispatcher, a resources queue, a download manager
// over them and a loopback content server. The free space is fixed at 10 GB unless a test says otherwise.
class ContentTest : public WorldTest {
protected:
    static inline const CacheSettings kSettings{500, 100, 200, 150};

    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id keeps test programs running side by side apart, and the counter does the
        // same for tests within one process.
        folder = std::filesystem::temp_directory_path() /
                 ("bingo-content-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids are reused, so a folder left by an earlier run that ended early may still be
        // here.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "shipped");
        world.SetDataPath((folder / "persistent").string());
        engine::FileSystem::SetShippedDataPath(folder / "shipped");
        engine::FileSystem::SetFreeSpaceOverrideMB(10000);
        // Callbacks left over from an earlier test must not run in this one.
        Dispatcher::ClearPending();
        Dispatcher::Initialize();
        AssetBundleLoaderBase::SetRequestTimeoutSeconds(10);
    }

    void TearDown() override {
        engine::AssetBundle::UnloadAllAssetBundles(true);
        // Has to come before the folder is removed and the paths are reset, or a late write could
        // still land in the folder being deleted.
        engine::FileSystem::WaitForPendingWrites();
        Dispatcher::ClearPending();
        AssetBundleLoaderBase::SetRequestTimeoutSeconds(AssetBundleLoaderBase::DefaultRequestTimeoutSeconds);
        engine::FileSystem::SetFreeSpaceOverrideMB(std::nullopt);
        engine::FileSystem::SetShippedDataPath({});
        engine::FileSystem::SetPersistentDataPath({});
        std::error_code ec;
        // The error code form does not throw, so a folder that cannot be removed does not fail the
        // test.
        std::filesystem::remove_all(folder, ec);
    }

    std::filesystem::path DataFolder() const { return folder / "persistent"; }
    std::filesystem::path CacheFolder() const { return DataFolder() / "data"; }
    std::filesystem::path RecordPath() const { return DataFolder() / "info.data"; }

    // A download manager on its own object with a scene loader the test drives.
    DownloadManager* MakeManager(CacheSettings settings = kSettings, std::vector<std::string> local = {},
                                 ApplicationMode mode = ApplicationMode::Full) {
        scenes = engine::GameObject::Create("ScenesManager")->AddComponent<TestScenesManager>();
        manager = engine::GameObject::Create("DownloadManager")->AddComponent<DownloadManager>();
        manager->Initialize(nullptr, scenes, std::move(local), settings, &queue, nullptr, mode);
        // Subscribed before the first frame, so errors raised during the manager's start are
        // recorded too.
        failures = manager->AssetBundleLoadingFailed.Add(
            [this](DownloadManager::ErrorType error) { failed.push_back(error); });
        loadedEvents = manager->AssetBundleLoaded.Add(
            [this](DownloadManager&, const LoadAssetBundleEventArgs& args) { loaded[args.AssetBundleUrl] = args.Error; });
        Frame();  // the manager's start
        return manager;
    }
    // The cache sits on the manager's own object, so MakeManager must have run.
    Cache& TheCache() { return *manager->gameObject().GetComponent<Cache>(); }

    // Registers bundles (address, file name, required, needs consent) with the manager.
    void Register(const std::vector<AssetBundleData>& bundles, bool complete = true) {
        std::map<std::string, AssetBundleData> byFileName;
        // Keyed by file name: of two entries with the same name the later one wins.
        for (const auto& data : bundles) byFileName[data.FileName] = data;
        manager->RegisterAllAssetBundles(byFileName, complete);
    }
    // Serves the bytes and describes them, but does not register them. The path must begin with a
    // slash, which is cut off for the file name: "/a.bundle" becomes "a.bundle".
    AssetBundleData Served(const std::string& path, std::vector<std::uint8_t> bytes, bool required = false) {
        server.ServeBytes(path, std::move(bytes));
        return AssetBundleData(server.Url(path), path.substr(1), 0, required, false);
    }

    bool Until(const std::function<bool()>& done, double seconds = testsupport::kRealTimeLimitSeconds) {
        return testsupport::StepUntil(world, done, seconds);
    }
    // Holds the bundle under the key and waits for the end of its load; the error (empty: loaded).
    std::string Hold(const std::string& url, const std::string& key = "test") {
        // A result from an earlier hold of the same address would end the wait at once.
        loaded.erase(url);
        manager->AddReferenceToAssetBundle(url, key);
        EXPECT_TRUE(Until([&] { return loaded.count(url) > 0; })) << url;
        // After a timeout the text is not empty, so a caller comparing with "" does not take it
        // for a success.
        return loaded.count(url) ? loaded[url] : std::string("no result");
    }
    void WriteShipped(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        auto path = folder / "shipped" / name;
        // The name may contain subfolders, which have to exist before the file is written.
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(engine::FileSystem::WriteAllBytes(path, bytes));
    }

    std::filesystem::path folder;
    ResourcesQueue queue;
    testsupport::LoopbackServer server;
    TestScenesManager* scenes = nullptr;
    DownloadManager* manager = nullptr;
    std::vector<DownloadManager::ErrorType> failed;
    // The latest error for each address, with an empty string for a successful load.
    std::map<std::string, std::string> loaded;
    engine::Subscription failures;
    engine::Subscription loadedEvents;
};

}  // namespace contenttest
