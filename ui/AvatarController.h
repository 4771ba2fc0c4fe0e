#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/ui/Texture.h"

namespace engine {
class Fields;
class UISprite;
}  // namespace engine
class AvatarView;
class ImageLoadersQueue;
struct ImageLoadeedEventArgs;

// Another player's avatar, frame and country flag (friends, gifts, the round's top players), loaded
// through a picture queue that many items share.
class AvatarController : public engine::Component {
public:
    // Shows the flag ("00" when the country has none, never stored), the loading state, then queues
    // the avatar and the frame; empty addresses queue nothing.
    void LoadTextures(ImageLoadersQueue* imagesQueue, const std::string& country, const std::string& frameUrl,
                      const std::string& avatarUrl, bool needToCacheAvatar);
    // Awaits another avatar instead of the one queued before (kept on disk).
    void ChangeAvatarTexture(const std::string& newAvatar);
    // Lets go of both addresses in the queue and stops listening; the owner calls it when the item goes.
    void RemoveUrlFromQueue();
    void SetShader(std::shared_ptr<engine::Shader> shader);

    const std::optional<std::string>& LoadingAvatar() const { return loadingAvatar; }
    void SetLoadingAvatar(std::optional<std::string> value) { loadingAvatar = std::move(value); }
    const std::optional<std::string>& LoadingFrame() const { return loadingFrame; }

    // "undefined.png" becomes "default.png", then any "undefined" left becomes "default.png".
    static std::string MendFrameUrl(std::string url);

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UISprite> flagSprite;
    engine::Ref<AvatarView> avatar;

private:
    void OnLoaded(const ImageLoadeedEventArgs& args);

    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
    std::optional<std::string> loadingAvatar;
    std::optional<std::string> loadingFrame;
    std::string frameUrl;
    std::string avatarUrl;
    bool needToCacheAvatar = false;
    engine::Subscription loaded;
};
