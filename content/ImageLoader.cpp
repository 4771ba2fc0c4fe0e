/*
 * Fetches one picture by its address, from a copy on disk when there is one and otherwise from the
 * network, optionally keeping a copy for later. Load picks the route and queues one of two
 * routines through the cache; the routine sends the web request, waits for it and fills in the
 * texture or the error. The done flag is set last, so an owner that polls it finds the result
 * complete. A failed save is logged and does not fail the load.
 */
#include "content/ImageLoader.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "analytics/Analytic.h"
#include "content/AssetBundleLoaders.h"
#include "content/FileUtility.h"
#include "content/ICache.h"
#include "core/Logger.h"
#include "core/UrlUtilities.h"
#include "engine/runtime/Md5.h"
#include "engine/runtime/Url.h"
#include "engine/storage/FileSystem.h"
#include "engine/ui/ImageCodec.h"

namespace {

void Breadcrumb(const std::string& name) {
    Analytic::SendBugsnagEvent(name, nullptr);
}

// file:// and the absolute path, every segment escaped.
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

ImageLoader::ImageLoader(ICache* cache, std::string url, bool save) : cache(cache), save(save), url(std::move(url)) {}

ImageLoader::~ImageLoader() = default;

const engine::AssetBundlePtr& ImageLoader::AssetBundle() const {
    // Static because the caller receives a reference, which must outlive this call.
    static const engine::AssetBundlePtr none;
    Logger::LogError("An image loader has no asset bundle: " + url, LoggerGroups::IMAGE_LOADER);
    return none;
}

float ImageLoader::Progress() const {
    // The live value counts only while the request runs; after it ends or is disposed, the stored
    // progress answers.
    if (webRequest && !webRequest->IsDone()) return std::clamp(webRequest->downloadProgress(), 0.0f, 1.0f);
    return progress;
}

// Hashes the whole address, so equal file names under different addresses get separate copies. An
// address without a file name takes .jpeg; a name such as "photo" or "photo." gives an empty
// result, which means refused.
std::string ImageLoader::LocalFileName(const std::string& url) {
    std::string name = UrlUtilities::GetFileNameByUrl(url);
    std::string extension = ".jpeg";
    if (!name.empty()) {
        std::size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot + 1 == name.size()) return {};
        extension = name.substr(dot);
        // The limit of 9 includes the dot, leaving at most eight letters or digits: ".jpeg"
        // passes, ".tar_gz" does not.
        if (extension.size() > 9 ||
            !std::all_of(extension.begin() + 1, extension.end(), [](unsigned char c) { return std::isalnum(c); }))
            return {};
    }
    return "img-" + engine::Md5Hex(url) + extension;
}

// Empty when the name is refused or cannot be joined inside the data folder; Load turns both into
// the same error.
std::filesystem::path ImageLoader::LocalPath(const std::string& url) {
    std::string name = LocalFileName(url);
    if (name.empty()) return {};
    auto path = engine::FileSystem::JoinInside(engine::FileSystem::PersistentDataPath(), name);
    return path ? *path : std::filesystem::path();
}

void ImageLoader::Load() {
    std::filesystem::path localPath = LocalPath(url);
    // Ends at once without queuing anything, so the owner's polling still finishes.
    if (localPath.empty()) {
        error = "Invalid file extension";
        isDone = true;
        return;
    }
    std::string extension = localPath.extension().string();
    // The routines hold this pointer, keeping the loader alive until they end even if its owner
    // lets go. The loader must therefore already be owned by a shared pointer.
    auto self = shared_from_this();
    std::string requestName = localPath.filename().string();
    if (FileUtility::Exists(localPath))
        cache->AddDiskRequest(LoadLocal(self, localPath), requestName);
    else
        cache->AddNetworkRequest(Download(self, localPath, extension), requestName);
}

void ImageLoader::CopyFrom(const engine::TextureWebRequest& request) {
    error = request.error();
    progress = error.empty() ? 1.0f : std::clamp(request.downloadProgress(), 0.0f, 1.0f);
}

engine::Routine ImageLoader::LoadLocal(std::shared_ptr<ImageLoader> self, std::filesystem::path localPath) {
    Breadcrumb("start_load_image_from_cache");
    self->webRequest = engine::TextureWebRequest::GetTexture(FileUrl(localPath));
    self->webRequest->SetTimeout(AssetBundleLoaderBase::RequestTimeoutSeconds());
    // The local pointer keeps the request readable after the wait, even if Dispose has cleared the
    // member meanwhile.
    auto request = self->webRequest->Send();
    co_await std::static_pointer_cast<engine::AsyncOperation>(request);
    self->CopyFrom(*request);
    if (self->error.empty()) {
        self->texture = request->texture();
        Breadcrumb("finish_load_image_from_cache");
    } else {
        Breadcrumb("failed_load_image_from_cache");
    }
    self->isDone = true;
}

engine::Routine ImageLoader::Download(std::shared_ptr<ImageLoader> self, std::filesystem::path localPath,
                                      std::string extension) {
    Breadcrumb("start_load_image_from_internet");
    self->webRequest = engine::TextureWebRequest::GetTexture(self->url);
    self->webRequest->SetTimeout(AssetBundleLoaderBase::RequestTimeoutSeconds());
    auto request = self->webRequest->Send();
    co_await std::static_pointer_cast<engine::AsyncOperation>(request);
    // A reply can come without an error and still hold no picture; the other branch then supplies
    // a text, since an empty error means success.
    if (request->error().empty() && request->texture()) {
        co_await SaveTexture(self, request->texture(), std::move(localPath), std::move(extension));
        Breadcrumb("finish_load_image_from_internet");
    } else {
        self->CopyFrom(*request);
        if (self->error.empty()) self->error = "The picture could not be read";
        Logger::LogWarning("Failed to load texture from the Internet: " + self->url + " error " + self->error,
                           LoggerGroups::IMAGE_LOADER);
        Breadcrumb("failed_load_image_from_internet");
    }
    // Reached only after the save has ended, so a slow disk write delays completion although the
    // texture is already set.
    self->isDone = true;
}

// Publishes the picture before trying to store it, so nothing that goes wrong below can take it
// away.
engine::Routine ImageLoader::SaveTexture(std::shared_ptr<ImageLoader> self, std::shared_ptr<engine::Texture2D> picture,
                                         std::filesystem::path localPath, std::string extension) {
    self->texture = std::move(picture);
    self->error.clear();
    self->progress = 1;
    if (!self->save || extension.empty()) co_return;
    std::optional<std::vector<std::uint8_t>> bytes;
    std::string failure;
    // The extension chooses the encoder, so the stored bytes match the file's name; ".gif", for
    // example, is only logged and no file is written.
    if (extension == ".jpg" || extension == ".jpeg")
        bytes = engine::ImageCodec::EncodeToJPG(*self->texture);
    else if (extension == ".png")
        bytes = engine::ImageCodec::EncodeToPNG(*self->texture);
    else
        failure = "Failed to encode the texture! The " + extension + " file format isn't supported.";
    if (!bytes && failure.empty()) failure = "Failed to encode the texture as " + extension;
    if (bytes) {
        auto write = FileUtility::WriteAllBytesAsync(localPath, std::move(*bytes));
        co_await write;
        if (write->Failed()) failure = write->Error();
    }
    // The picture arrived: it is used from memory even when no copy could be kept.
    if (!failure.empty())
        Logger::LogError("Failed to save the picture of " + self->url + ": " + failure, LoggerGroups::IMAGE_LOADER);
}

void ImageLoader::Dispose() {
    webRequest.reset();
}
