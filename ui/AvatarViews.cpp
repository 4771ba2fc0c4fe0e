/*
 * Shows an avatar with its frame and a loading indicator, and for the local player keeps them in
 * step with the personal data. The player view compares what the textures cache holds with what
 * the data asks for and requests a load when they differ. The cache's events lead back to the same
 * checks, which then find the picture and show it. An avatar that cannot be found is replaced in
 * the personal data itself.
 */
#include "ui/AvatarViews.h"

#include <cmath>
#include <limits>

#include "core/GameContext.h"
#include "core/config/BingoConfig.h"
#include "core/config/ImagesConfiguration.h"
#include "engine/template/Fields.h"
#include "engine/ui/UISprite.h"
#include "player/PersonalData.h"
#include "player/Player.h"
#include "player/PlayerTexturesCache.h"

namespace {
// A C# cast of a float to int: toward zero; what does not fit (infinity, NaN) gives the smallest int.
int TruncateToInt(float v) {
    // Casting a float outside int's range is undefined in C++, so it is tested first. The bound
    // 2^31 is already too large, while -2^31 still fits.
    if (!std::isfinite(v) || v >= 2147483648.0f || v < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
}  // namespace

// ----- AvatarView -----

void AvatarView::Awake() {
    // Measured once, before any picture resizes the widget; measured later, the box would be the
    // size of the last picture.
    if (engine::UITexture* t = avatarTexture.Get())
        textureSize = {static_cast<float>(t->width()), static_cast<float>(t->height())};
}

void AvatarView::SetLoadingVisible(bool visible) {
    if (engine::GameObject* loading = loadingObject.Get()) loading->SetActive(visible);
}

void AvatarView::ShowLoading() {
    SetLoadingVisible(true);
    if (engine::UITexture* t = avatarTexture.Get()) {
        // Both pictures are dropped and their widgets switched off; the texture setters switch
        // them on again.
        t->SetMainTexture(nullptr);
        t->SetEnabled(false);
    }
    if (engine::UITexture* t = frameTexture.Get()) {
        t->SetMainTexture(nullptr);
        t->SetEnabled(false);
    }
}

void AvatarView::SetAvatarTexture(std::shared_ptr<const engine::Texture2D> texture) {
    SetLoadingVisible(false);
    engine::UITexture* widget = avatarTexture.Get();
    // Without a texture the indicator still goes away, and the picture is cleared.
    if (!texture) {
        if (widget) widget->SetMainTexture(nullptr);
        return;
    }
    if (!widget) return;
    widget->SetEnabled(true);
    float w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
    float x = textureSize.x, y = textureSize.y;
    // The picture fills the box's height unless it is relatively wider than the box. In a 100 by
    // 100 box, a 200 by 100 picture gives s = 0.5 and k = 0.5, so it is shown at 100 by 50; a 50
    // by 100 picture keeps s = 1 and its own size.
    float s = w / h <= x / y ? 1.0f : (x / y) / (w / h);
    float k = (y / h) * s;
    widget->SetMainTexture(std::move(texture));
    widget->SetDimensions(TruncateToInt(k * w), TruncateToInt(k * h));
}

void AvatarView::SetFrameTexture(std::shared_ptr<const engine::Texture2D> texture) {
    if (engine::UITexture* t = frameTexture.Get()) {
        t->SetEnabled(true);
        t->SetMainTexture(std::move(texture));
    }
}

void AvatarView::SetShader(std::shared_ptr<engine::Shader> shader) {
    if (engine::UITexture* t = avatarTexture.Get()) t->SetShader(shader);
    if (engine::UITexture* t = frameTexture.Get()) t->SetShader(shader);
}

void AvatarView::Reflect(engine::Fields& f) {
    f.Ref("avatarTexture", avatarTexture);
    f.Ref("frameTexture", frameTexture);
    f.Ref("loadingObject", loadingObject);
}

// ----- PlayerView -----

void PlayerView::Initialize(Player* value) {
    // The old subscriptions go first, so a second call does not double the handlers. A null player
    // leaves the view detached.
    personalDataChanged.Reset();
    avatarLoaded.Reset();
    frameLoaded.Reset();
    avatarNotFound.Reset();
    player = value;
    texturesCache = nullptr;
    if (!value) return;
    PlayerTexturesCache* cache = value->TexturesCache();
    texturesCache = cache;
    personalDataChanged = value->PersonalData().Changed.Add([this] {
        // The avatar is checked first because its loading state clears the frame too; the frame
        // check can then put the frame back.
        CheckAvatar();
        CheckFrame();
    });
    avatarLoaded = cache->AvatarLoaded.Add([this] { CheckAvatar(); });
    frameLoaded = cache->FrameLoaded.Add([this] { CheckFrame(); });
    avatarNotFound = cache->AvatarLoadingError404.Add([this] { OnAvatarNotFound(); });
    // Pictures that were in the cache before the subscriptions raise no event here, so both checks
    // run once by hand.
    CheckAvatar();
    CheckFrame();
}

void PlayerView::CheckAvatar() {
    Player* p = player.Get();
    PlayerTexturesCache* cache = texturesCache.Get();
    if (!p || !cache) return;
    const auto& current = p->PersonalData().CurrentAvatar();
    // Covers a matching address whose picture has not arrived yet.
    if (!cache->AvatarTexture()) ShowLoading();
    if (cache->AvatarUrl() != current) {
        ShowLoading();
        // A missing avatar is requested as an empty address. The AvatarLoaded event brings control
        // back here.
        cache->LoadAvatar(current.value_or(""));
        return;
    }
    if (cache->AvatarTexture()) SetAvatarTexture(cache->AvatarTexture());
}

void PlayerView::CheckFrame() {
    Player* p = player.Get();
    PlayerTexturesCache* cache = texturesCache.Get();
    if (!p || !cache) return;
    const std::string& wanted = p->PersonalData().Frame();
    // No loading state is shown for a frame.
    if (cache->Frame() != wanted) {
        cache->LoadFrame(wanted);
        return;
    }
    if (cache->FrameTexture()) SetFrameTexture(cache->FrameTexture());
}

void PlayerView::OnAvatarNotFound() {
    Player* p = player.Get();
    if (!p) return;
    PersonalData& data = p->PersonalData();
    // When the guest avatar itself is the one not found, it is replaced by the default image
    // first; otherwise the last line would select the same missing picture again.
    if (data.CurrentAvatar() == data.GuestAvatar()) {
        std::string fallback;
        if (const auto& config = GameContext::BingoConfig(); config && config->ImagesConfiguration())
            fallback = config->ImagesConfiguration()->GetDefaultImage();
        data.SetGuestAvatar(fallback);
    }
    data.SetCurrentAvatar(data.GuestAvatar());
}

void PlayerView::OnDestroy() {
    // The handlers hold a bare pointer to this view, so they must not outlive it.
    personalDataChanged.Reset();
    avatarLoaded.Reset();
    frameLoaded.Reset();
    avatarNotFound.Reset();
}
