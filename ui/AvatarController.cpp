/*
 * Fills an avatar view with a flag, an avatar and a frame, the pictures coming through a shared
 * queue. LoadTextures notes the addresses, subscribes and queues them; OnLoaded then picks out
 * this item's pictures by address. ChangeAvatarTexture swaps the avatar address, and
 * RemoveUrlFromQueue gives the addresses back.
 */
#include "ui/AvatarController.h"

#include "content/LoadersQueues.h"
#include "engine/template/Fields.h"
#include "engine/ui/UISprite.h"
#include "ui/AvatarViews.h"
#include "ui/CountryFlag.h"

namespace {
// The search goes on behind the inserted text, so a replacement that contains the searched text
// cannot loop. The searched text must not be empty, as that matches everywhere.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}
}  // namespace

std::string AvatarController::MendFrameUrl(std::string url) {
    // The full name has to go first, or "undefined.png" would end up as "default.png.png". An
    // address ending in plain "undefined" gets its extension from the second step.
    ReplaceAll(url, "undefined.png", "default.png");
    if (url.find("undefined") != std::string::npos) ReplaceAll(url, "undefined", "default.png");
    return url;
}

void AvatarController::LoadTextures(ImageLoadersQueue* imagesQueue, const std::string& country,
                                    const std::string& frameUrl, const std::string& avatarUrl,
                                    bool needToCacheAvatar) {
    imageLoadersQueue = imagesQueue;
    this->frameUrl = frameUrl;
    this->avatarUrl = avatarUrl;
    this->needToCacheAvatar = needToCacheAvatar;
    CountryFlag::Show(flagSprite.Get(), country);
    if (AvatarView* view = avatar.Get()) view->ShowLoading();
    loaded.Reset();
    if (!imagesQueue) return;
    // The handler holds a reference it checks on each call, not a bare pointer to the item.
    engine::Ref<AvatarController> self(this);
    loaded = imagesQueue->Loaded.Add([self](ImageLoadersQueue&, const ImageLoadeedEventArgs& args) {
        if (AvatarController* controller = self.Get()) controller->OnLoaded(args);
    });
    if (!avatarUrl.empty()) {
        // Noted before queueing, so a Loaded event raised during AddUrl itself would still match.
        loadingAvatar = avatarUrl;
        imagesQueue->AddUrl(avatarUrl, needToCacheAvatar);
    }
    if (!frameUrl.empty()) {
        std::string mended = MendFrameUrl(frameUrl);
        // The mended address is awaited because that is the one queued; the member keeps the
        // address as given.
        loadingFrame = mended;
        imagesQueue->AddUrl(mended, true);
    }
}

void AvatarController::ChangeAvatarTexture(const std::string& newAvatar) {
    // The item holds one link to the avatar it queued, awaited or already shown; that one is let go,
    // so the queue never keeps a picture nobody shows.
    ImageLoadersQueue* queue = imageLoadersQueue.Get();
    if (queue && !avatarUrl.empty()) queue->RemoveUrl(avatarUrl);
    avatarUrl = newAvatar;
    loadingAvatar = newAvatar;
    if (queue) queue->AddUrl(newAvatar, true);
}

void AvatarController::RemoveUrlFromQueue() {
    if (ImageLoadersQueue* queue = imageLoadersQueue.Get()) {
        // Mended again, so that the address removed is the one that was queued.
        if (!frameUrl.empty()) queue->RemoveUrl(MendFrameUrl(frameUrl));
        if (!avatarUrl.empty()) queue->RemoveUrl(avatarUrl);
    }
    loaded.Reset();
}

void AvatarController::SetShader(std::shared_ptr<engine::Shader> shader) {
    if (AvatarView* view = avatar.Get()) view->SetShader(std::move(shader));
}

void AvatarController::OnLoaded(const ImageLoadeedEventArgs& args) {
    AvatarView* view = avatar.Get();
    // Forgetting the awaited address makes a repeated event harmless. The two checks are
    // independent, so one picture can serve as both avatar and frame.
    if (loadingAvatar && args.Url == *loadingAvatar) {
        loadingAvatar.reset();
        if (view) view->SetAvatarTexture(args.Texture2D);
    }
    if (loadingFrame && args.Url == *loadingFrame) {
        loadingFrame.reset();
        if (view) view->SetFrameTexture(args.Texture2D);
    }
}

void AvatarController::Reflect(engine::Fields& f) {
    f.Ref("flagSprite", flagSprite);
    f.Ref("avatar", avatar);
}
