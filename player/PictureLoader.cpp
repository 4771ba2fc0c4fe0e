/*
 * Gets a picture from the cache folder or over HTTP and hands it out once decoded. Load either
 * finishes at once or starts a request; the caller then polls IsDone, which runs Complete when the
 * answer is there. Error and Texture hold the outcome from then on.
 */
#include "player/PictureLoader.h"

#include "core/Logger.h"
#include "engine/World.h"
#include "engine/runtime/Md5.h"
#include "engine/storage/FileSystem.h"

namespace {
// Gives null when JoinInside yields no path; both callers then go on without the cache.
std::optional<engine::FileSystem::Path> CacheFile(const std::string& url) {
    auto folder = engine::FileSystem::PersistentDataPath() / PictureLoader::CACHE_FOLDER;
    return engine::FileSystem::JoinInside(folder, PictureLoader::CacheFileName(url));
}
}  // namespace

PictureLoader::PictureLoader(std::string url, bool saveToCache) : url(std::move(url)), saveToCache(saveToCache) {}

std::unique_ptr<IPictureLoader> PictureLoader::Create(const std::string& url, bool saveToCache) {
    if (factory) return factory(url, saveToCache);
    return std::make_unique<PictureLoader>(url, saveToCache);
}

void PictureLoader::SetFactory(Factory value) {
    factory = std::move(value);
}

std::string PictureLoader::CacheFileName(const std::string& url) {
    return engine::Md5Hex(url) + ".img";
}

void PictureLoader::Load() {
    // A second call is ignored, so one loader makes at most one request.
    if (started) return;
    started = true;
    if (url.empty()) {
        error = "No picture address";
        done = true;
        return;
    }
    if (saveToCache)
        if (auto file = CacheFile(url); file && engine::FileSystem::FileExists(*file))
            if (auto bytes = engine::FileSystem::ReadAllBytes(*file)) {
                if (auto picture = engine::Texture2D::Decode(*bytes)) {
                    texture = std::move(picture);
                    done = true;
                    return;
                }
                // A kept file that no longer reads is fetched again.
                engine::FileSystem::Delete(*file);
            }
    request = engine::WebRequest::Get(url);
    request->SetTimeout(TIMEOUT_SECONDS);
    request->Send();
}

bool PictureLoader::IsDone() {
    // Polling drives the loader: without calls of IsDone the answer is not decoded. Complete sets
    // done first, so it runs once.
    if (!done && request && request->IsDone()) Complete();
    return done;
}

void PictureLoader::Complete() {
    done = true;
    // Moving the request out releases it when this method ends, on failure too.
    engine::WebRequestPtr answer = std::move(request);
    if (answer->result() != engine::WebRequest::Result::Success) {
        error = answer->error().empty() ? "The picture could not be loaded" : answer->error();
        return;
    }
    auto picture = engine::Texture2D::Decode(answer->data());
    if (!picture) {
        error = "The answer of " + url + " is not a picture";
        Logger::LogError(error, LoggerGroups::IMAGE_LOADER);
        return;
    }
    picture->name = url;
    texture = std::move(picture);
    if (!saveToCache) return;
    auto file = CacheFile(url);
    if (!file) return;
    engine::FileSystem::CreateDirectory(file->parent_path());
    // The write works on its own copy of the bytes, since the answer is gone when this method
    // returns.
    std::vector<std::uint8_t> bytes = answer->data();
    engine::MainThreadPoster poster = engine::World::Current().Poster();
    // The picture is already usable; the empty callback means a failed write changes nothing for
    // the user.
    engine::FileSystem::WriteAllBytesAsync(
        *file, std::move(bytes), [](bool) {},
        [poster](std::function<void()> work) { engine::PostToMain(poster, std::move(work)); });
}
