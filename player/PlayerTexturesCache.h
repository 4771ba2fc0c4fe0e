#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/ui/Texture.h"
#include "player/PictureLoader.h"

// The two pictures of the player's own profile: the avatar (from a picture address) and the avatar
// frame (a file on the frames server). A component on the player's object, so both live as long as
// the game. A new load of a kind replaces the one running: an older download never wins, and the
// loading flag follows the latest request.
class PlayerTexturesCache : public engine::Component {
public:
    static constexpr std::int32_t MAX_AVATAR_LOADING_ATTEMPTS = 5;
    static constexpr std::int32_t MAX_FRAME_LOADING_ATTEMPTS = 2;

    // Whether a failed attempt may be tried again; by default the download manager's CanLoad.
    using CanLoadCheck = std::function<bool()>;

    engine::Event<> AvatarLoaded;
    engine::Event<> FrameLoaded;
    engine::Event<> AvatarLoadingError404;

    const std::shared_ptr<const engine::Texture2D>& AvatarTexture() const { return avatarTexture; }
    const std::optional<std::string>& AvatarUrl() const { return avatarUrl; }
    const std::shared_ptr<const engine::Texture2D>& FrameTexture() const { return frameTexture; }
    const std::optional<std::string>& Frame() const { return frame; }
    bool IsAvatarLoading() const { return avatarLoading; }
    bool IsFrameLoading() const { return frameLoading; }

    void LoadAvatar(const std::string& url);
    // The frame's file name; its address is the frames server of the configuration followed by it.
    void LoadFrame(const std::string& frameName);

    void SetCanLoadCheck(CanLoadCheck check) { canLoad = std::move(check); }

protected:
    void OnDisable() override;

private:
    engine::Routine LoadAvatarRoutine(std::string url, std::uint64_t request);
    engine::Routine LoadFrameRoutine(std::string url, std::uint64_t request);
    std::unique_ptr<IPictureLoader> MakeLoader(const std::string& url);
    bool CanLoad() const;

    std::shared_ptr<const engine::Texture2D> avatarTexture;
    std::optional<std::string> avatarUrl;
    std::shared_ptr<const engine::Texture2D> frameTexture;
    std::optional<std::string> frame;
    engine::RoutineHandle avatarRoutine;
    engine::RoutineHandle frameRoutine;
    bool avatarLoading = false;
    bool frameLoading = false;
    std::uint64_t avatarRequest = 0;
    std::uint64_t frameRequest = 0;
    CanLoadCheck canLoad;
};
