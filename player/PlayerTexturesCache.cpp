/*
 * Downloads the avatar and the frame picture, each in its own routine, and keeps the finished
 * texture for the accessors. A load call stops the running routine of its kind, takes a new
 * request number and starts the next routine. After each download the routine compares its number
 * with the latest one and gives up if a newer request has replaced it. A failed attempt waits for
 * CanLoad before the next, up to the limit of its kind.
 */
#include "player/PlayerTexturesCache.h"

#include "content/DownloadManager.h"
#include "core/GameContext.h"
#include "core/Logger.h"
#include "core/config/BingoConfig.h"
#include "core/config/FramesConfig.h"

std::unique_ptr<IPictureLoader> PlayerTexturesCache::MakeLoader(const std::string& url) {
    return PictureLoader::Create(url, true);
}

// An installed check replaces the download manager. With neither of them the answer is false, so a
// failed load keeps waiting frame by frame.
bool PlayerTexturesCache::CanLoad() const {
    if (canLoad) return canLoad();
    DownloadManager* downloads = DownloadManager::Instance();
    return downloads && downloads->CanLoad();
}

void PlayerTexturesCache::LoadAvatar(const std::string& url) {
    if (avatarRoutine) StopCoroutine(avatarRoutine);
    avatarRoutine = {};
    std::uint64_t request = ++avatarRequest;
    // Set before the start, because the routine may finish inside StartCoroutine and clear the
    // flag there.
    avatarLoading = true;
    engine::RoutineHandle handle = StartCoroutine(LoadAvatarRoutine(url, request));
    // A routine that ended at once (a kept picture) has already cleared the flag.
    if (avatarLoading && request == avatarRequest) avatarRoutine = handle;
}

void PlayerTexturesCache::LoadFrame(const std::string& frameName) {
    if (frameRoutine) StopCoroutine(frameRoutine);
    frameRoutine = {};
    // Without a configuration this stays empty and the bare file name becomes the address.
    std::string server;
    if (const auto& config = GameContext::BingoConfig(); config && config->FramesConfig())
        server = config->FramesConfig()->Server;
    std::uint64_t request = ++frameRequest;
    frameLoading = true;
    frame = frameName;
    engine::RoutineHandle handle = StartCoroutine(LoadFrameRoutine(server + frameName, request));
    if (frameLoading && request == frameRequest) frameRoutine = handle;
}

engine::Routine PlayerTexturesCache::LoadAvatarRoutine(std::string url, std::uint64_t request) {
    avatarUrl = url;
    avatarTexture = nullptr;
    for (std::int32_t attempt = 0; !avatarTexture && attempt < MAX_AVATAR_LOADING_ATTEMPTS; ++attempt) {
        std::unique_ptr<IPictureLoader> loader = MakeLoader(url);
        loader->Load();
        while (!loader->IsDone()) co_await engine::NextFrame{};
        if (request != avatarRequest) co_return;
        const std::string& error = loader->Error();
        // A 404 is final: it ends the load without using the remaining attempts.
        if (error.find("404") != std::string::npos) {
            avatarLoading = false;
            avatarRoutine = {};
            AvatarLoadingError404.Invoke();
            co_return;
        }
        if (!error.empty()) {
            while (!CanLoad()) co_await engine::NextFrame{};
            continue;
        }
        avatarTexture = loader->Texture();
        // Cleared before the event, so a handler that starts another load keeps its own flag and
        // handle.
        avatarLoading = false;
        avatarRoutine = {};
        AvatarLoaded.Invoke();
    }
    // Reached after the last failed attempt too; the request check leaves the state of a newer
    // load alone.
    if (request == avatarRequest) {
        avatarLoading = false;
        avatarRoutine = {};
    }
}

engine::Routine PlayerTexturesCache::LoadFrameRoutine(std::string url, std::uint64_t request) {
    frameTexture = nullptr;
    for (std::int32_t attempt = 0; !frameTexture && attempt < MAX_FRAME_LOADING_ATTEMPTS; ++attempt) {
        std::unique_ptr<IPictureLoader> loader = MakeLoader(url);
        loader->Load();
        while (!loader->IsDone()) co_await engine::NextFrame{};
        if (request != frameRequest) co_return;
        if (!loader->Error().empty()) {
            while (!CanLoad()) co_await engine::NextFrame{};
            continue;
        }
        frameTexture = loader->Texture();
        frameLoading = false;
        frameRoutine = {};
        FrameLoaded.Invoke();
    }
    if (request == frameRequest) {
        frameLoading = false;
        frameRoutine = {};
    }
}

void PlayerTexturesCache::OnDisable() {
    // Routines end with the object; nothing is loading any more.
    avatarLoading = frameLoading = false;
    avatarRoutine = frameRoutine = {};
}
