/*
 * Turns a finished download into a bundle or a texture and reports both stages as one operation.
 * Send starts the inner request; a failed download goes straight to Finish, a successful one hands
 * its body to the derived MakeAsset. That does the heavy work off the main thread and calls Finish
 * back on the main loop. Callbacks hold weak pointers, so the caller must keep the returned
 * request alive to get a result.
 */
#include "engine/net/AssetWebRequests.h"

#include <thread>
#include <utility>

#include "engine/World.h"
#include "engine/ui/ImageCodec.h"

namespace engine {

template <class Derived>
std::shared_ptr<Derived> AssetWebRequestBase<Derived>::Send() {
    std::weak_ptr<Derived> weak = this->shared_from_this();
    request_->Send()->OnCompleted([weak](AsyncOperation&) {
        auto self = weak.lock();
        if (!self) return;
        const WebRequest& request = *self->request_;
        if (request.result() != WebRequest::Result::Success) {
            self->Finish(request.result(), request.error());
            return;
        }
        static_cast<AssetWebRequestBase&>(*self).MakeAsset(request.data());
    });
    return this->shared_from_this();
}

template <class Derived>
void AssetWebRequestBase<Derived>::Finish(WebRequest::Result result, std::string error) {
    result_ = result;
    // Both fields are set before Complete or Fail, so a completion handler can already read them.
    error_ = std::move(error);
    if (result_ == WebRequest::Result::Success)
        Complete();
    else
        Fail(static_cast<int>(result_), error_);
}

// The template's members are defined in this source file, so each derived request needs its own
// instantiation here.
template class AssetWebRequestBase<AssetBundleWebRequest>;
template class AssetWebRequestBase<TextureWebRequest>;

std::shared_ptr<AssetBundleWebRequest> AssetBundleWebRequest::GetAssetBundle(std::string url, std::uint32_t crc) {
    return std::shared_ptr<AssetBundleWebRequest>(new AssetBundleWebRequest(std::move(url), crc));
}

void AssetBundleWebRequest::MakeAsset(std::vector<std::uint8_t> body) {
    // A nonzero crc_ that does not match the body makes the open fail, which ends as
    // DataProcessingError although the download succeeded.
    auto open = AssetBundle::LoadFromMemoryAsync(std::move(body), crc_);
    std::weak_ptr<AssetBundleWebRequest> weak = shared_from_this();
    open->OnCompleted([weak](AsyncOperation& operation) {
        auto* open = static_cast<AssetBundleCreateRequest*>(&operation);
        auto self = weak.lock();
        // Dropping the pointer is not enough: a loaded bundle stays loaded until Unload, and its
        // name would block loading the same bundle again.
        if (!self) {
            // Nobody waits for it any more: a bundle opened meanwhile is closed again.
            if (open->assetBundle()) open->assetBundle()->Unload(true);
            return;
        }
        if (open->Failed()) {
            self->Finish(WebRequest::Result::DataProcessingError, open->Error());
            return;
        }
        self->assetBundle_ = open->assetBundle();
        self->Finish(WebRequest::Result::Success, {});
    });
}

std::shared_ptr<TextureWebRequest> TextureWebRequest::GetTexture(std::string url) {
    return std::shared_ptr<TextureWebRequest>(new TextureWebRequest(std::move(url)));
}

void TextureWebRequest::MakeAsset(std::vector<std::uint8_t> body) {
    // The poster is fetched before the thread starts, so the worker never touches the current
    // world.
    MainThreadPoster poster = World::Current().Poster();
    std::weak_ptr<TextureWebRequest> weak = shared_from_this();
    std::thread([body = std::move(body), poster, weak] {
        std::string error;
        auto texture = ImageCodec::Decode(body, &error);
        PostToMain(poster, [weak, texture = std::move(texture), error = std::move(error)]() mutable {
            // The weak pointer is locked only here, after the hop to the main thread, so the
            // worker never owns the request.
            auto self = weak.lock();
            if (!self) return;
            if (!texture) {
                self->Finish(WebRequest::Result::DataProcessingError, error);
                return;
            }
            self->texture_ = std::move(texture);
            self->Finish(WebRequest::Result::Success, {});
        });
    }).detach();
}

}  // namespace engine
