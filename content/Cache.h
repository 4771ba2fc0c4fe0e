#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/AssetBundlesStatistic.h"
#include "content/ICache.h"
#include "content/ResourcesQueue.h"
#include "core/config/CacheSettings.h"
#include "engine/GameObject.h"

class PrivacyPolicyManager;

// The disk cache of downloaded bundles: the files in "<data>/data/" with their record
// "<data>/info.data", kept within a size limit and two free-space thresholds by evicting the least
// recently used files that are not required; blocked when even that is not enough. It knows the
// bundles shipped with the application, applies the download-consent allowance, hands out the
// loaders and puts their work on the resources queue. A component on the download manager's object.
//
// A record name ("rooms/x/portal.bundle") never becomes a path as it stands: the file in the
// folder is named by its percent-escaped form (one path segment, reversible, so distinct names never
// share a file), or by "%H" and its MD5 when that form is too long. Shipped bundles are found below
// the shipped folder only when every segment of their name is a plain name.
class Cache : public engine::Component, public ICache {
public:
    enum class MemoryState { Ok = 0, CacheIsTooBig = 1, LowDiskSpace = 2, NotEnoughDiskSpace = 3 };

    static constexpr const char* CACHE_FOLDER_NAME = "data";
    static constexpr const char* STATISTIC_FILE_NAME = "info.data";

    engine::Event<>& NotEnoughDiskSpace() override { return notEnoughDiskSpace; }
    engine::Event<>& LowDiskSpace() override { return lowDiskSpace; }
    engine::Event<>& CacheUnblocked() override { return cacheUnblocked; }

    const ::CacheSettings& CacheSettings() const override { return settings; }
    void SetCacheSettings(::CacheSettings value) override { settings = value; }
    float OccupiedSize() const override { return assetBundlesStatistic.StatisticalSize(); }
    bool IsCacheBlocked() const override { return isCacheBlocked.load(); }

    void Initialize(std::vector<std::string> localBundles, ::CacheSettings cacheSettings,
                    IResourcesQueue* resourcesQueue, PrivacyPolicyManager* privacyPolicyManager) override;
    void CheckBlockedState() override;
    std::shared_ptr<engine::AssetBundleCreateRequest> LoadFromFile(const std::string& fileName,
                                                                   std::uint32_t crc) override;
    std::shared_ptr<CacheWriteOperation> WriteAsync(const std::string& fileName, std::vector<std::uint8_t> data,
                                                    bool required, bool needConsent) override;
    void UpdateBundlesRequirement(const std::map<std::string, AssetBundleData>& allBundles) override;
    LoaderPtr GetImageLoader(const std::string& url, bool save) override;
    bool TryGetAssetBundleLoader(const AssetBundleData& bundleData, bool preload, LoaderPtr& loader) override;
    bool Exists(const std::string& fileName) const override;
    void RemoveFile(const std::string& fileName) override;
    bool IsFileCachedOrLocal(const std::string& fileName) const override;
    void AddDiskRequest(engine::Routine routine, std::string requestName) override;
    void AddNetworkRequest(engine::Routine routine, std::string requestName) override;

    // The bundle needs no consent, or the allowance is open, or its file is cached or shipped.
    bool CanLoadBundle(const AssetBundleData& bundleData) const;
    MemoryState CanAddFileToCache(float fileSize) const;
    const AssetBundlesStatistic& Statistic() const { return assetBundlesStatistic; }

    // The file of a record name in the cache folder; empty before Initialize.
    std::filesystem::path CacheFilePath(const std::string& fileName) const;
    // The shipped file of a bundle name; empty when the name is not a plain relative path.
    static std::filesystem::path LocalBundlePath(const std::string& fileName);
    // The name of a record's file in the cache folder.
    static std::string CacheFileName(const std::string& fileName);

    // Free space of the data folder's volume in whole megabytes (an unreadable answer is logged and
    // counts as plenty, so a failing query never blocks downloads on its own).
    static std::int32_t GetFreeSpace();
    // Bytes / 1024 as a whole number, then / 1024: 1,572,864 bytes are 1.5, 1,000 bytes 0.
    static float GetSizeInMegabytes(const std::vector<std::uint8_t>& bytes);
    static float GetSizeInMegabytes(std::int64_t length);
    // Deletes the cache folder and its record, then asks the application to quit.
    static void Clean();

private:
    void LoadStatistic();
    // Brings the record and the folder back in line after a crash or a rebuilt record: files without
    // an entry are counted again, entries without a file dropped, half-written files deleted.
    void Reconcile();
    void SaveStatistic();
    // False when the file exists and could not be deleted (the entry is kept).
    bool RemoveFileInternal(const std::string& fileName);
    void SaveFile(const std::string& fileName, std::vector<std::uint8_t> data, float size, bool required,
                  bool needConsent, bool lowDiskSpace, std::shared_ptr<CacheWriteOperation> result);
    void WriteFailed(const std::string& fileName, std::exception_ptr exception,
                     const std::shared_ptr<CacheWriteOperation>& result);
    bool ConsentAllowanceOpen() const;
    void SetBlocked(bool value) { isCacheBlocked.store(value); }

    engine::Event<> notEnoughDiskSpace;
    engine::Event<> lowDiskSpace;
    engine::Event<> cacheUnblocked;
    ::CacheSettings settings;
    AssetBundlesStatistic assetBundlesStatistic;
    std::filesystem::path cacheFolder;
    std::set<std::string> localAssetBundles;
    std::filesystem::path statisticPath;
    // The record as its file holds it, as far as this cache knows (read or written by it; an absent
    // file holds the empty record): saving the same again is skipped, so a start that changes
    // nothing in the cache writes and flushes nothing.
    std::optional<std::string> savedRecord;
    std::atomic<bool> isCacheBlocked{false};
    IResourcesQueue* resourcesQueue = nullptr;
    engine::Ref<PrivacyPolicyManager> privacyPolicyManager;
};
