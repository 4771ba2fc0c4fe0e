#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analytics/IBingoAnalytic.h"
#include "content/AssetBundleData.h"
#include "content/ILoader.h"
#include "engine/Routine.h"
#include "engine/net/AssetWebRequests.h"
#include "engine/net/WebRequest.h"

class ICache;

// What every bundle loader shares: its result, the web request of the current load (for progress)
// and the write of a downloaded bundle into the cache. A loader is made by the cache for one load,
// started once and polled until IsDone; its routines keep it alive while they run.
class AssetBundleLoaderBase : public ILoader, public std::enable_shared_from_this<AssetBundleLoaderBase> {
public:
    // Every web request of a loader ends by this many seconds ("Request timeout: ..." otherwise).
    static constexpr double DefaultRequestTimeoutSeconds = 60;
    static double RequestTimeoutSeconds();
    static void SetRequestTimeoutSeconds(double seconds);

    AssetBundleLoaderBase(ICache* cache, std::string url, std::string fileName);
    ~AssetBundleLoaderBase() override;

    const engine::AssetBundlePtr& AssetBundle() const override { return assetBundle; }
    const std::string& Error() const override { return error; }
    const std::string& Url() const override { return url; }
    bool IsDone() const override { return isDone; }
    float Progress() const override;
    std::shared_ptr<engine::Texture2D> Texture2D() const override { return nullptr; }
    void Dispose() override;
    const std::string& FileName() const { return fileName; }

protected:
    // Writes the body into the cache; when that fails, waits while the cache is blocked and tries once
    // more. Two failures leave Error "DiskError".
    static engine::Routine WriteToCache(std::shared_ptr<AssetBundleLoaderBase> self, std::string file,
                                        std::vector<std::uint8_t> data, bool required, bool needConsent);
    // The breadcrumb parameters: "url".
    AnalyticParameters Parameters() const;
    // A plain GET of Url with the time-out, kept for progress.
    engine::WebRequestPtr SendGet();
    // "ResponseCode-" and the status, or the transfer's own error; empty for a 200 answer.
    static std::string ResponseError(const engine::WebRequest& request);

    engine::AssetBundlePtr assetBundle;
    std::string error;
    bool isDone = false;
    std::string url;
    std::string fileName;
    ICache* cache;
    engine::WebRequestPtr webRequest;
    std::shared_ptr<engine::AssetBundleWebRequest> bundleRequest;
};

// Opens a bundle shipped with the application.
class LocalAssetBundleLoader : public AssetBundleLoaderBase {
public:
    LocalAssetBundleLoader(ICache* cache, std::string localUrl, std::string fileName);
    void Load() override;

private:
    static engine::Routine LoadBundle(std::shared_ptr<LocalAssetBundleLoader> self);
};

// Opens a bundle from the cache, or downloads it, opens it and writes it into the cache.
class AssetBundleLoader : public AssetBundleLoaderBase {
public:
    AssetBundleLoader(ICache* cache, const AssetBundleData& bundleData);
    void Load() override;

private:
    static engine::Routine LoadFromCacheCoroutine(std::shared_ptr<AssetBundleLoader> self);
    static engine::Routine LoadFromInternetCoroutine(std::shared_ptr<AssetBundleLoader> self);

    std::uint32_t crc;
    bool required;
    bool needConsent;
};

// Downloads a bundle into the cache without opening it.
class PreloadAssetBundleLoader : public AssetBundleLoaderBase {
public:
    PreloadAssetBundleLoader(ICache* cache, const AssetBundleData& bundleData);
    void Load() override;

private:
    static engine::Routine LoadFromInternetCoroutine(std::shared_ptr<PreloadAssetBundleLoader> self);

    std::uint32_t crc;
    bool required;
    bool needConsent;
};
