#pragma once

#include <memory>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ui/Texture.h"

namespace engine {
class UITexture;
}
class PersonalData;
class Player;
class PlayerTexturesCache;

// An avatar picture with a frame around it and a loading indicator. The picture keeps its proportions
// and fits the box the avatar widget had when the view was made.
class AvatarView : public engine::Component {
public:
    void ShowLoading();
    void SetAvatarTexture(std::shared_ptr<const engine::Texture2D> texture);
    void SetFrameTexture(std::shared_ptr<const engine::Texture2D> texture);
    void SetShader(std::shared_ptr<engine::Shader> shader);
    engine::Vector2 TextureSize() const { return textureSize; }

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UITexture> avatarTexture;
    engine::Ref<engine::UITexture> frameTexture;
    engine::Ref<engine::GameObject> loadingObject;

protected:
    void Awake() override;

private:
    void SetLoadingVisible(bool visible);
    engine::Vector2 textureSize;
};

// The local player's avatar and frame, following the personal data and the player's textures cache.
class PlayerView : public AvatarView {
public:
    // May be called again (with the same player); it never listens twice.
    void Initialize(Player* player);

protected:
    void OnDestroy() override;

private:
    void CheckAvatar();
    void CheckFrame();
    void OnAvatarNotFound();

    PersonalData* personalData = nullptr;
    engine::Ref<PlayerTexturesCache> texturesCache;
    engine::Ref<Player> player;
    engine::Subscription personalDataChanged, avatarLoaded, frameLoaded, avatarNotFound;
};
