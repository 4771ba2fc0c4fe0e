#pragma once

#include <memory>
#include <optional>
#include <string>

#include "content/AssetBundleData.h"

class AssetBundleObject;
class Game;

// What the download manager asks of the game about bundles: which exist (registered through
// DownloadManager::RegisterAllAssetBundles) and which to fetch next in the background.
class IPreloadBundlesProvider {
public:
    virtual ~IPreloadBundlesProvider() = default;
    // The first bundle of the preload list that still needs preloading and that download consent
    // allows; it stays in the list until a later call finds it done.
    virtual std::optional<AssetBundleData> GetAssetBundleToPreload() = 0;
    // The room being entered goes first (none clears it); refreshes at once.
    virtual void SetCurrentGame(const std::shared_ptr<Game>& game) = 0;
    virtual void UpdateBundles() = 0;
    virtual void AddAdditionalBundle(const AssetBundleObject* bundle, bool required, bool needConsent) = 0;
    virtual void RemoveAdditionalBundle(const AssetBundleObject* bundle) = 0;
    virtual void AddAdditionalBundleToPreload(const AssetBundleObject* bundle) = 0;
    virtual void MoveBundleToPreloadTop(const std::string& url) = 0;
};
