/*
 * Manages the on-disk bundle cache: it maps bundle names to files, enforces the space limits,
 * evicts old files and hands out loaders. Initialize must run first, as it sets the paths, the
 * settings and the request queue, then brings the record in line with the folder. Loaders come
 * back through AddDiskRequest, AddNetworkRequest, LoadFromFile and WriteAsync. A write that finds
 * no room blocks the cache and raises an event, and CheckBlockedState lifts the block once space
 * is back. Most queries trust the in-memory record instead of the disk, so each change to a file
 * must reach the record too.
 */
#include "content/Cache.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>
#include <regex>
#include <utility>

#include "analytics/Analytic.h"
#include "content/AssetBundleLoaders.h"
#include "content/FileUtility.h"
#include "content/ImageLoader.h"
#include "core/Logger.h"
#include "core/PrivacyPolicyManager.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/runtime/Md5.h"
#include "engine/runtime/Url.h"
#include "engine/storage/FileSystem.h"

namespace {

using engine::FileSystem;

// The name of a file FileSystem is writing (it renames it when done): left over only by a crash.
bool IsUnfinishedWrite(const std::string& name) {
    // Matches names such as "a.tmp-12-3": any text, then ".tmp-" and two numbers joined by a dash,
    // at the very end.
    static const std::regex pattern(R"(.*\.tmp-\d+-\d+$)");
    return std::regex_match(name, pattern);
}

std::string FileUrl(const std::filesystem::path& path) {
    std::string out = "file://";
    for (const auto& part : std::filesystem::absolute(path)) {
        std::string segment = part.string();
        if (segment == "/" || segment.empty()) continue;
        out += "/" + engine::UrlEscape(segment);
    }
    return out;
}

}  // namespace

// ----- names and sizes ---------------------------------------------------------------------------

std::string Cache::CacheFileName(const std::string& fileName) {
    // Escaping can be undone, which lets Reconcile recover a bundle name from a file name. A
    // hashed name cannot be undone and is recognised only through the record.
    std::string escaped = engine::UrlEscape(fileName);
    // The names "." and ".." would mean directories, so their dots are written as escapes, which
    // still decode to the original name.
    if (escaped == ".") escaped = "%2E";
    if (escaped == "..") escaped = "%2E%2E";
    if (escaped.empty() || escaped.size() > 200 || !FileSystem::IsSinglePathSegment(escaped))
        return "%H" + engine::Md5Hex(fileName);  // escaping never writes "%H", so no name gives this
    return escaped;
}

std::filesystem::path Cache::CacheFilePath(const std::string& fileName) const {
    // An empty path means the cache is not set up or the name does not fit inside the folder.
    // Callers must test for it before using the file.
    if (cacheFolder.empty()) return {};
    auto path = FileSystem::JoinInside(cacheFolder, CacheFileName(fileName));
    return path ? *path : std::filesystem::path();
}

std::filesystem::path Cache::LocalBundlePath(const std::string& fileName) {
    std::filesystem::path path = FileSystem::ShippedDataPath();
    std::size_t start = 0;
    // The comparison includes the end position, so an empty last segment is checked too: "a/"
    // yields "a" and then "". For "a/b" the start goes 0, 2, 4 and the loop ends. One unacceptable
    // segment rejects the whole name.
    while (start <= fileName.size()) {
        std::size_t end = fileName.find('/', start);
        if (end == std::string::npos) end = fileName.size();
        std::string segment = fileName.substr(start, end - start);
        if (!FileSystem::IsSinglePathSegment(segment)) return {};
        path /= segment;
        start = end + 1;
    }
    return path;
}

std::int32_t Cache::GetFreeSpace() {
    auto free = FileSystem::FreeSpaceMB(FileSystem::PersistentDataPath());
    if (!free) {
        Logger::LogError("Cannot read the free disk space", LoggerGroups::CACHE);
        // When free space is unknown the largest value is returned, so the disk limits do not
        // block writes; the cache size limit still applies.
        return std::numeric_limits<std::int32_t>::max();
    }
    // Clamped before the cast, because a large disk may have more free megabytes than 32 bits can
    // hold.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(*free, 0, std::numeric_limits<std::int32_t>::max()));
}

float Cache::GetSizeInMegabytes(const std::vector<std::uint8_t>& bytes) {
    return GetSizeInMegabytes(static_cast<std::int64_t>(bytes.size()));
}

float Cache::GetSizeInMegabytes(std::int64_t length) {
    // The integer division drops the part below one kilobyte: 1,500,000 bytes give 1464 KB, about
    // 1.43 MB, and anything under 1024 bytes counts as 0. Reconcile compares sizes for exact
    // equality, so written and scanned files must both go through this method.
    return static_cast<float>(length / 1024) * (1.0f / 1024.0f);
}

void Cache::Clean() {
    std::filesystem::path data = FileSystem::PersistentDataPath();
    // The record is deleted only if the folder went first. The application quits in either case,
    // as the record in memory no longer describes the disk.
    if (!FileSystem::DeleteRecursive(data / CACHE_FOLDER_NAME) || !FileSystem::Delete(data / STATISTIC_FILE_NAME))
        Logger::LogError("Can't clean cache: the cache folder or its record could not be deleted",
                         LoggerGroups::UNGROUPED);
    engine::Application::Quit(0);
}

// ----- set-up ------------------------------------------------------------------------------------

void Cache::Initialize(std::vector<std::string> localBundles, ::CacheSettings cacheSettings,
                       IResourcesQueue* queue, PrivacyPolicyManager* privacy) {
    // Starts from an empty set, so a second call replaces the earlier list instead of adding to
    // it.
    localAssetBundles.clear();
    for (auto& name : localBundles) {
        std::filesystem::path path = LocalBundlePath(name);
        // A listed bundle that is not there is downloaded like any other.
        if (path.empty() || !FileSystem::FileExists(path)) {
            Logger::LogError("Shipped bundle " + name + " is missing", LoggerGroups::CACHE);
            continue;
        }
        localAssetBundles.insert(name);
    }
    settings = cacheSettings;
    resourcesQueue = queue;
    privacyPolicyManager = privacy;
    std::filesystem::path data = FileSystem::PersistentDataPath();
    cacheFolder = data / CACHE_FOLDER_NAME;
    statisticPath = data / STATISTIC_FILE_NAME;
    // The order matters: the paths must be set before loading, and Reconcile compares the loaded
    // record with the folder.
    LoadStatistic();
    Reconcile();
    SetBlocked(false);
}

void Cache::LoadStatistic() {
    assetBundlesStatistic.Clear();
    savedRecord.reset();
    try {
        assetBundlesStatistic.LoadFromFile(statisticPath);
        // Remembers the record's text as saved. With no file on disk this is the text of an empty
        // record, so nothing is written until something changes.
        savedRecord = assetBundlesStatistic.ToJson();
    } catch (const std::exception& e) {
        Analytic::SendError("error_read_ab_stat", std::current_exception());
        Logger::LogErrorFormat("Failed to read ab statistic:{0} {1}", LoggerGroups::ASSET_BUNDLES,
                               {std::string(e.what()), statisticPath.string()});
        assetBundlesStatistic.Clear();
        // With the bad file gone, an empty record counts as saved. If it could not be deleted,
        // savedRecord stays unset and the next save overwrites it. Files in the folder are not
        // lost: Reconcile adopts those whose names can be decoded.
        if (FileSystem::Delete(statisticPath)) savedRecord = assetBundlesStatistic.ToJson();
    }
}

void Cache::Reconcile() {
    bool changed = false;
    std::map<std::string, std::string> keyByDiskName;
    // Maps file names back to bundle names through the record, the only way to recognise a hashed
    // one. It is built before the scan, which may change entries.
    for (const auto& [name, info] : assetBundlesStatistic.FilesDictionary()) keyByDiskName[CacheFileName(name)] = name;

    struct Found {
        std::string key;
        std::int64_t length;
        std::filesystem::file_time_type written;
    };
    std::vector<Found> adopted;
    std::set<std::string> present;
    std::error_code ec;
    if (FileSystem::DirectoryExists(cacheFolder)) {
        for (const auto& entry : std::filesystem::directory_iterator(cacheFolder, ec)) {
            if (!entry.is_regular_file(ec)) continue;
            std::string diskName = entry.path().filename().string();
            if (IsUnfinishedWrite(diskName)) {
                FileSystem::Delete(entry.path());
                continue;
            }
            std::string key;
            // The record is asked first. Otherwise the decoded name is accepted only if encoding
            // it again gives the same file name, so a foreign or hashed file leaves the key empty.
            if (auto known = keyByDiskName.find(diskName); known != keyByDiskName.end())
                key = known->second;
            else if (std::string decoded = engine::UrlUnescape(diskName); CacheFileName(decoded) == diskName)
                key = decoded;
            if (key.empty()) {
                // A hashed name nothing records: it cannot be matched to a bundle again.
                FileSystem::Delete(entry.path());
                continue;
            }
            present.insert(key);
            auto length = static_cast<std::int64_t>(entry.file_size(ec));
            const auto* info = assetBundlesStatistic.Find(key);
            if (!info) {
                adopted.push_back({key, length, entry.last_write_time(ec)});
            } else if (info->SizeInMegabytes != GetSizeInMegabytes(length)) {
                assetBundlesStatistic.AddFile(key, GetSizeInMegabytes(length), info->Required);
                changed = true;
            }
        }
    }
    // Names are collected first because RemoveFile erases from the map this loop walks through.
    std::vector<std::string> missing;
    for (const auto& [name, info] : assetBundlesStatistic.FilesDictionary())
        if (!present.count(name)) missing.push_back(name);
    for (const auto& name : missing) {
        assetBundlesStatistic.RemoveFile(name);
        changed = true;
    }
    // Files found without an entry join as the least recently used, oldest first; registration
    // then tells which are required.
    std::sort(adopted.begin(), adopted.end(), [](const Found& a, const Found& b) { return a.written < b.written; });
    for (const auto& found : adopted) {
        assetBundlesStatistic.AddFile(found.key, GetSizeInMegabytes(found.length), false);
        changed = true;
    }
    if (changed) SaveStatistic();
}

void Cache::SaveStatistic() {
    if (statisticPath.empty()) return;
    std::string record = assetBundlesStatistic.ToJson();
    // The text is compared with what was last written, so callers may save after any operation
    // without causing needless disk writes. An unset savedRecord never matches and forces a write.
    if (record == savedRecord) return;
    if (!FileSystem::WriteAllText(statisticPath, record)) {
        // Unknown now: the next save writes whatever it holds.
        savedRecord.reset();
        Logger::LogError("Failed to save the cache record " + statisticPath.string(), LoggerGroups::CACHE);
        return;
    }
    savedRecord = std::move(record);
}

// ----- queries -----------------------------------------------------------------------------------

bool Cache::Exists(const std::string& fileName) const {
    // Asks the record only; a file that vanished from disk since the last Reconcile still counts
    // until opening it fails.
    return !fileName.empty() && assetBundlesStatistic.Contains(fileName);
}

bool Cache::IsFileCachedOrLocal(const std::string& fileName) const {
    return assetBundlesStatistic.Contains(fileName) || localAssetBundles.count(fileName) > 0;
}

bool Cache::ConsentAllowanceOpen() const {
    PrivacyPolicyManager* privacy = privacyPolicyManager.Get();
    return privacy && privacy->CanLoadFile();
}

bool Cache::CanLoadBundle(const AssetBundleData& bundleData) const {
    // Consent matters only for a new download: a bundle that is cached or shipped may be loaded
    // without it.
    return !bundleData.NeedConsentForDownload || ConsentAllowanceOpen() || IsFileCachedOrLocal(bundleData.FileName);
}

// The cache limit is tested first, then the space left after the write. With a limit of 100 MB, 95
// cached and a 10 MB file, 105 exceeds it. With 60 MB free, a 20 MB file, a low mark of 50 and a
// minimum of 20, the remaining 40 is LowDiskSpace. Exactly the minimum left is already
// NotEnoughDiskSpace.
Cache::MemoryState Cache::CanAddFileToCache(float fileSize) const {
    if (assetBundlesStatistic.StatisticalSize() + fileSize > static_cast<float>(settings.MaxCacheSize))
        return MemoryState::CacheIsTooBig;
    float left = static_cast<float>(GetFreeSpace()) - fileSize;
    if (left > static_cast<float>(settings.LowDiskSpaceSize)) return MemoryState::Ok;
    if (left > static_cast<float>(settings.MinFreeDiskSpace)) return MemoryState::LowDiskSpace;
    return MemoryState::NotEnoughDiskSpace;
}

void Cache::CheckBlockedState() {
    if (!IsCacheBlocked()) return;
    // Asks whether a file of MinFreeSpaceToUnblock megabytes would fit with state Ok. LowDiskSpace
    // is not enough here, although a write would be allowed in that state.
    if (CanAddFileToCache(static_cast<float>(settings.MinFreeSpaceToUnblock)) != MemoryState::Ok) return;
    // The flag is cleared before the event, so listeners that ask already find the cache open.
    SetBlocked(false);
    cacheUnblocked.Invoke();
}

// ----- files -------------------------------------------------------------------------------------

std::shared_ptr<engine::AssetBundleCreateRequest> Cache::LoadFromFile(const std::string& fileName, std::uint32_t crc) {
    // Required files are not in the removal order and the last name does not move; both cases
    // return false and skip the save.
    if (assetBundlesStatistic.MarkFileAsUsed(fileName)) SaveStatistic();
    return engine::AssetBundle::LoadFromFileAsync(CacheFilePath(fileName), crc);
}

// Deletes the file first and the entry after it, so a file that cannot be deleted keeps its entry
// and still counts towards the size. A file already missing counts as removed. The record is not
// saved here, which lets callers remove several files and save once.
bool Cache::RemoveFileInternal(const std::string& fileName) {
    std::filesystem::path path = CacheFilePath(fileName);
    if (!path.empty() && FileSystem::Exists(path)) {
        if (!FileSystem::Delete(path)) {
            engine::Debug::Log("Failed to remove file " + fileName + " " + path.string() + " could not be deleted");
            return false;
        }
    } else {
        engine::Debug::Log("File not exists " + path.string());
    }
    assetBundlesStatistic.RemoveFile(fileName);
    return true;
}

void Cache::RemoveFile(const std::string& fileName) {
    RemoveFileInternal(fileName);
    SaveStatistic();
}

// Returns the operation in every case, and failures come through its result instead of an
// exception. It may be finished already on return, for example when there is no room.
std::shared_ptr<CacheWriteOperation> Cache::WriteAsync(const std::string& fileName, std::vector<std::uint8_t> data,
                                                       bool required, bool needConsent) {
    auto result = std::make_shared<CacheWriteOperation>();
    try {
        if (cacheFolder.empty()) throw std::runtime_error("the cache is not initialised");
        float size = GetSizeInMegabytes(data);
        MemoryState state = CanAddFileToCache(size);
        bool evicted = false;
        // Evicts from the least recently used end until the state is Ok, so a merely low disk also
        // costs cached files. It ends when the order is empty, as required files are never in it.
        // Each pass takes a name out of the record, so the loop cannot run forever.
        while (state != MemoryState::Ok) {
            std::string first = assetBundlesStatistic.FirstToRemove();
            if (first.empty()) break;
            if (!RemoveFileInternal(first)) {
                // A file that cannot be deleted leaves the record, so it is never picked again, and
                // eviction stops here.
                Logger::LogError("Failed to remove file " + first + ": eviction stopped, the file left the record",
                                 LoggerGroups::CACHE);
                assetBundlesStatistic.RemoveFile(first);
                evicted = true;
                state = CanAddFileToCache(size);
                break;
            }
            evicted = true;
            state = CanAddFileToCache(size);
        }
        if (state == MemoryState::CacheIsTooBig || state == MemoryState::NotEnoughDiskSpace) {
            // The evicted files are gone even though the write is refused, so the record has to be
            // saved before leaving.
            if (evicted) SaveStatistic();
            // The block is set before the operation finishes, because WriteToCache looks at it
            // right after the result. The other way round it could see an open cache and use up
            // its second try at once.
            SetBlocked(true);
            notEnoughDiskSpace.Invoke();
            result->Finish(false);
            return result;
        }
        // LowDiskSpace still allows the write; it is passed on so that the warning is raised only
        // after the file is stored.
        SaveFile(fileName, std::move(data), size, required, needConsent, state == MemoryState::LowDiskSpace, result);
    } catch (...) {
        // Catches what is thrown before the write starts. Errors of the write itself arrive later,
        // in the callback of SaveFile.
        WriteFailed(fileName, std::current_exception(), result);
    }
    return result;
}

// Finishing the operation is the essential step: the loader's routine is awaiting it and would not
// go on without a result.
void Cache::WriteFailed(const std::string& fileName, std::exception_ptr exception,
                        const std::shared_ptr<CacheWriteOperation>& result) {
    Logger::LogError("Failed to write file " + fileName + " to cache", LoggerGroups::CACHE);
    Analytic::SendError("error_cache_write", exception);
    result->Finish(false);
}

void Cache::SaveFile(const std::string& fileName, std::vector<std::uint8_t> data, float size, bool required,
                     bool needConsent, bool lowDiskSpaceLeft, std::shared_ptr<CacheWriteOperation> result) {
    if (!FileSystem::CreateDirectory(cacheFolder))
        throw std::runtime_error("the cache folder " + cacheFolder.string() + " cannot be made");
    std::filesystem::path path = CacheFilePath(fileName);
    if (path.empty()) throw std::runtime_error("no cache path for " + fileName);
    auto write = FileUtility::WriteAllBytesAsync(path, std::move(data));
    // The callback holds this reference instead of a bare pointer, because the write may end after
    // the cache is gone. In that case the operation is still finished, as a failure.
    engine::Ref<Cache> self(this);
    write->OnCompleted([self, fileName, size, required, needConsent, lowDiskSpaceLeft, result](
                           engine::AsyncOperation& done) {
        Cache* cache = self.Get();
        if (!cache) {
            result->Finish(false);
            return;
        }
        try {
            // Thrown so that a failed write and an error while recording it take the same path
            // through the catch below.
            if (done.Failed()) throw std::runtime_error(done.Error());
            cache->assetBundlesStatistic.AddFile(fileName, size, required);
            // Counted against the consent allowance only after the file is on disk, so failed
            // downloads use up none of it.
            if (needConsent)
                if (PrivacyPolicyManager* privacy = cache->privacyPolicyManager.Get()) privacy->AddDownloadedFile(size);
            cache->SaveStatistic();
        } catch (...) {
            cache->WriteFailed(fileName, std::current_exception(), result);
            return;
        }
        // The file is already recorded when the warning goes out, so listeners that query the
        // cache see the new size.
        if (lowDiskSpaceLeft) cache->lowDiskSpace.Invoke();
        result->Finish(true);
    });
}

void Cache::UpdateBundlesRequirement(const std::map<std::string, AssetBundleData>& allBundles) {
    // Changes are gathered first and applied after the loop, as removing files would erase entries
    // from the map being walked.
    std::vector<std::string> collected;
    std::vector<std::pair<std::string, bool>> changes;
    for (const auto& [name, info] : assetBundlesStatistic.FilesDictionary()) {
        auto it = allBundles.find(name);
        if (it == allBundles.end())
            collected.push_back(name);
        else if (it->second.Required != info.Required)
            changes.emplace_back(name, it->second.Required);
    }
    for (const auto& [name, required] : changes) assetBundlesStatistic.SetRequired(name, required);
    // Done before deleting: a file that cannot be deleted keeps its entry, now not required and at
    // the front of the order, so the next eviction tries it first.
    for (const auto& name : collected) assetBundlesStatistic.MakeFirstToRemove(name);
    for (const auto& name : collected) RemoveFileInternal(name);
    SaveStatistic();
}

// ----- loaders and requests ----------------------------------------------------------------------

LoaderPtr Cache::GetImageLoader(const std::string& url, bool save) {
    return std::make_shared<ImageLoader>(this, url, save);
}

// False leaves the loader null and means that consent is needed for a download. Preloading is
// decided first and skips the shipped list. Shipped bundles come next and need no consent, and a
// cached file needs none either.
bool Cache::TryGetAssetBundleLoader(const AssetBundleData& bundleData, bool preload, LoaderPtr& loader) {
    loader.reset();
    if (preload) {
        if (bundleData.NeedConsentForDownload && !ConsentAllowanceOpen()) return false;
        loader = std::make_shared<PreloadAssetBundleLoader>(this, bundleData);
        return true;
    }
    if (localAssetBundles.count(bundleData.FileName)) {
        loader = std::make_shared<LocalAssetBundleLoader>(this, FileUrl(LocalBundlePath(bundleData.FileName)),
                                                          bundleData.FileName);
        return true;
    }
    if (!Exists(bundleData.FileName) && bundleData.NeedConsentForDownload && !ConsentAllowanceOpen()) return false;
    loader = std::make_shared<AssetBundleLoader>(this, bundleData);
    return true;
}

// Initialize supplies the queue, so loaders are to be started only after it. The file name travels
// along as the name of the request.
void Cache::AddDiskRequest(engine::Routine routine, std::string requestName) {
    if (!resourcesQueue) {
        Logger::LogError("Cache is not initialized: request " + requestName + " dropped", LoggerGroups::CACHE);
        return;
    }
    resourcesQueue->AddDiskRequest(std::make_shared<CoroutineRequest>(this, std::move(routine), std::move(requestName)));
}

// Used for downloads. A routine run from here may queue a disk request in turn, as
// AssetBundleLoader does when the file has been cached meanwhile.
void Cache::AddNetworkRequest(engine::Routine routine, std::string requestName) {
    if (!resourcesQueue) {
        Logger::LogError("Cache is not initialized: request " + requestName + " dropped", LoggerGroups::CACHE);
        return;
    }
    resourcesQueue->AddNetworkRequest(
        std::make_shared<CoroutineRequest>(this, std::move(routine), std::move(requestName)));
}
