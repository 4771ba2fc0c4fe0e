/*
 * Loads asset bundles through queued coroutines, from the shipped data, the cache or the network,
 * and reports the outcome through fields that callers poll. Load wraps a static routine holding a
 * shared pointer to the loader and gives it to the cache, which passes it to its disk or network
 * queue. The routine fills the error or the bundle first and sets isDone last, so a result is
 * complete once isDone is seen. Downloads are checked against their checksum before WriteToCache
 * stores them. An empty error string means success throughout, which is why failures must always
 * carry some text.
 */
#include "content/AssetBundleLoaders.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>

#include "analytics/Analytic.h"
#include "content/ICache.h"
#include "engine/bundle/AssetBundle.h"

namespace {

// One value shared by all loaders. It is atomic, so it can be changed on one thread while a
// routine reads it on another.
std::atomic<double> requestTimeoutSeconds{AssetBundleLoaderBase::DefaultRequestTimeoutSeconds};

void Breadcrumb(const std::string& name, const AnalyticParameters& parameters) {
    Analytic::SendBugsnagEvent(name, &parameters);
}

// Takes the parameters by value, so the entry is added to a copy and the caller's list stays as it
// was.
AnalyticParameters WithError(AnalyticParameters parameters, const std::string& error) {
    parameters.emplace_back("error", error);
    return parameters;
}

}  // namespace

// ----- AssetBundleLoaderBase ---------------------------------------------------------------------

double AssetBundleLoaderBase::RequestTimeoutSeconds() {
    return requestTimeoutSeconds.load();
}

// Zero, negative and NaN values all fail the comparison and select the default: -5 gives 60. The
// value is read when a request is set up, so a change does not reach requests already sent.
void AssetBundleLoaderBase::SetRequestTimeoutSeconds(double seconds) {
    requestTimeoutSeconds.store(seconds > 0 ? seconds : DefaultRequestTimeoutSeconds);
}

// Inside the initialisers the parameter names hide the members, so the moves empty the parameters.
// The cache is a plain pointer that the loader never deletes; it has to outlive the routines that
// use it.
AssetBundleLoaderBase::AssetBundleLoaderBase(ICache* cache, std::string url, std::string fileName)
    : url(std::move(url)), fileName(std::move(fileName)), cache(cache) {}

AssetBundleLoaderBase::~AssetBundleLoaderBase() = default;

// Stays 0 until a request exists, and for the whole of a load from the cache, which creates
// neither request. Poll IsDone for completion instead of waiting for 1.
float AssetBundleLoaderBase::Progress() const {
    float progress = 0;
    if (webRequest)
        progress = webRequest->downloadProgress();
    else if (bundleRequest)
        progress = bundleRequest->downloadProgress();
    return std::clamp(progress, 0.0f, 1.0f);
}

// Drops only the loader's references, so Progress falls back to 0. A running routine holds its own
// pointer to the request it awaits, and the bundle and error stay readable.
void AssetBundleLoaderBase::Dispose() {
    webRequest.reset();
    bundleRequest.reset();
}

AnalyticParameters AssetBundleLoaderBase::Parameters() const {
    return {{"url", url}};
}

// The time-out is set before sending. The request is kept in the member for Progress, while the
// routine awaits the returned pointer, which a Dispose in between does not clear.
engine::WebRequestPtr AssetBundleLoaderBase::SendGet() {
    webRequest = engine::WebRequest::Get(url);
    webRequest->SetTimeout(RequestTimeoutSeconds());
    return webRequest->Send();
}

std::string AssetBundleLoaderBase::ResponseError(const engine::WebRequest& request) {
    using Result = engine::WebRequest::Result;
    // Transfer failures are tested before the status code. An empty transfer error is replaced by
    // a fixed text, because callers would read an empty string as success.
    if (request.result() == Result::ConnectionError || request.result() == Result::DataProcessingError)
        return request.error().empty() ? std::string("Connection error") : request.error();
    // Only 200 counts as success: 404 gives "ResponseCode-404", and 204 is an error as well.
    if (request.responseCode() == 200) return {};
    return "ResponseCode-" + std::to_string(request.responseCode());
}

engine::Routine AssetBundleLoaderBase::WriteToCache(std::shared_ptr<AssetBundleLoaderBase> self, std::string file,
                                                    std::vector<std::uint8_t> data, bool required, bool needConsent) {
    ICache* cache = self->cache;
    // The first try gets a copy of the data, since the second try may still need it; the second
    // one can move it.
    auto first = cache->WriteAsync(file, data, required, needConsent);
    co_await std::static_pointer_cast<engine::AsyncOperation>(first);
    if (first->Result()) co_return;
    // The write failed: a blocked cache waits for space (the not-enough-disk-space popup is up);
    // otherwise the second try starts at once.
    auto blocked = [cache] { return cache->IsCacheBlocked(); };
    // The wait refers to the lambda by reference. That holds because the lambda lives in the
    // coroutine's frame, which outlasts the wait.
    co_await engine::WaitWhile{std::ref(blocked)};
    auto second = cache->WriteAsync(file, std::move(data), required, needConsent);
    co_await std::static_pointer_cast<engine::AsyncOperation>(second);
    // The first failure leaves no trace in the error; callers test this field after the routine
    // ends to learn whether the file was stored.
    if (!second->Result()) self->error = "DiskError";
}

// ----- LocalAssetBundleLoader --------------------------------------------------------------------

LocalAssetBundleLoader::LocalAssetBundleLoader(ICache* cache, std::string localUrl, std::string fileName)
    : AssetBundleLoaderBase(cache, std::move(localUrl), std::move(fileName)) {}

void LocalAssetBundleLoader::Load() {
    // shared_from_this needs a loader already owned by a shared_ptr and throws otherwise. The
    // pointer passed on is what keeps the loader alive while its request waits and runs.
    auto self = std::static_pointer_cast<LocalAssetBundleLoader>(shared_from_this());
    cache->AddDiskRequest(LoadBundle(self), fileName);
}

engine::Routine LocalAssetBundleLoader::LoadBundle(std::shared_ptr<LocalAssetBundleLoader> self) {
    Breadcrumb("start_load_local_asset_bundle", self->Parameters());
    self->bundleRequest = engine::AssetBundleWebRequest::GetAssetBundle(self->url);
    self->bundleRequest->SetTimeout(RequestTimeoutSeconds());
    auto request = self->bundleRequest->Send();
    co_await std::static_pointer_cast<engine::AsyncOperation>(request);
    // Error and bundle are both in place before isDone is set below, so a poller never sees a
    // finished load with half a result.
    self->error = request->error();
    self->assetBundle = request->assetBundle();
    Breadcrumb("finish_load_local_asset_bundle", self->Parameters());
    self->isDone = true;
}

// ----- AssetBundleLoader -------------------------------------------------------------------------

AssetBundleLoader::AssetBundleLoader(ICache* cache, const AssetBundleData& bundleData)
    : AssetBundleLoaderBase(cache, bundleData.Url, bundleData.FileName),
      crc(bundleData.Crc),
      required(bundleData.Required),
      needConsent(bundleData.NeedConsentForDownload) {}

void AssetBundleLoader::Load() {
    auto self = std::static_pointer_cast<AssetBundleLoader>(shared_from_this());
    // The choice follows the cache record, not the disk, and is made when Load is called. The
    // network routine asks again when it starts, as the answer may have changed in the queue.
    if (cache->Exists(fileName))
        cache->AddDiskRequest(LoadFromCacheCoroutine(self), fileName);
    else
        cache->AddNetworkRequest(LoadFromInternetCoroutine(self), fileName);
}

engine::Routine AssetBundleLoader::LoadFromCacheCoroutine(std::shared_ptr<AssetBundleLoader> self) {
    Breadcrumb("start_load_asset_bundle_from_cache", self->Parameters());
    // Besides opening the file, this marks it as the most recently used one, which moves it away
    // from eviction.
    auto open = self->cache->LoadFromFile(self->fileName, self->crc);
    co_await std::static_pointer_cast<engine::AsyncOperation>(open);
    if (open->Failed() || !open->assetBundle()) {
        // Unreadable or not matching its checksum: dropped, so the next request downloads it again.
        self->error = "Failed to load bundle " + self->fileName + " from cache";
        self->cache->RemoveFile(self->fileName);
        Breadcrumb("failed_load_asset_bundle_from_cache", self->Parameters());
    } else {
        self->assetBundle = open->assetBundle();
        Breadcrumb("finish_load_asset_bundle_from_cache", self->Parameters());
    }
    co_await engine::NextFrame{};
    self->isDone = true;
}

engine::Routine AssetBundleLoader::LoadFromInternetCoroutine(std::shared_ptr<AssetBundleLoader> self) {
    if (self->cache->Exists(self->fileName)) {
        // Another loader wrote it while this request waited: read it from the cache instead.
        self->cache->AddDiskRequest(LoadFromCacheCoroutine(self), self->fileName);
        // isDone is left false here: the cache routine now owns the same loader and sets it when
        // it ends.
        co_return;
    }
    Breadcrumb("start_load_asset_bundle_from_internet", self->Parameters());
    auto request = self->SendGet();
    co_await std::static_pointer_cast<engine::AsyncOperation>(request);
    self->error = ResponseError(*request);
    if (self->error.empty()) {
        // The body is a local of the coroutine, so it stays in place while the bundle is opened
        // from it, and is moved away only afterwards.
        std::vector<std::uint8_t> body = request->data();
        auto open = engine::AssetBundle::LoadFromMemoryAsync(body, self->crc);
        co_await std::static_pointer_cast<engine::AsyncOperation>(open);
        if (open->Failed() || !open->assetBundle()) {
            self->error = "Failed to load bundle " + self->fileName + " from memory";
        } else {
            self->assetBundle = open->assetBundle();
            // Written only once the bundle has opened, so data failing its checksum never reaches
            // the cache. A bundle that opened but could not be stored still makes the load fail.
            co_await WriteToCache(self, self->fileName, std::move(body), self->required, self->needConsent);
            if (!self->error.empty()) {
                // Nothing takes a bundle from a failed load, so it is closed here.
                self->assetBundle->Unload(true);
                self->assetBundle.reset();
            }
        }
    }
    if (self->error.empty())
        Breadcrumb("finish_load_asset_bundle_from_internet", self->Parameters());
    else
        Breadcrumb("failed_load_asset_bundle_from_internet", WithError(self->Parameters(), self->error));
    co_await engine::NextFrame{};
    self->isDone = true;
}

// ----- PreloadAssetBundleLoader ------------------------------------------------------------------

PreloadAssetBundleLoader::PreloadAssetBundleLoader(ICache* cache, const AssetBundleData& bundleData)
    : AssetBundleLoaderBase(cache, bundleData.Url, bundleData.FileName),
      crc(bundleData.Crc),
      required(bundleData.Required),
      needConsent(bundleData.NeedConsentForDownload) {}

// Goes to the network queue without looking at the cache; the routine does that when it starts,
// which also covers a file stored during the wait.
void PreloadAssetBundleLoader::Load() {
    auto self = std::static_pointer_cast<PreloadAssetBundleLoader>(shared_from_this());
    cache->AddNetworkRequest(LoadFromInternetCoroutine(self), fileName);
}

engine::Routine PreloadAssetBundleLoader::LoadFromInternetCoroutine(std::shared_ptr<PreloadAssetBundleLoader> self) {
    if (self->cache->Exists(self->fileName)) {
        // A file that is already cached counts as a finished preload with no error. No bundle is
        // set on any path of this routine, so success shows only in the empty error.
        self->isDone = true;
        co_return;
    }
    Breadcrumb("start_preload_asset_bundle_from_internet", self->Parameters());
    auto request = self->SendGet();
    co_await std::static_pointer_cast<engine::AsyncOperation>(request);
    self->error = ResponseError(*request);
    if (self->error.empty()) {
        std::vector<std::uint8_t> body = request->data();
        // What is not a sound bundle is not stored: it would take cache space and fail when opened.
        auto check = engine::AssetBundle::VerifyAsync(body, self->crc);
        co_await check;
        if (check->Failed())
            self->error = "Failed to load bundle " + self->fileName + " from memory";
        else
            co_await WriteToCache(self, self->fileName, std::move(body), self->required, self->needConsent);
    }
    co_await engine::NextFrame{};
    if (self->error.empty())
        Breadcrumb("finish_preload_asset_bundle_from_internet", self->Parameters());
    else
        Breadcrumb("failed_preload_asset_bundle_from_internet", WithError(self->Parameters(), self->error));
    self->isDone = true;
}
