#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/ApplicationGames.h"
#include "core/config/AssetBundleObject.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/template/Template.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UISprite.h"

namespace engine {
class Fields;
}
class DownloadManager;
class Game;
class GameFlow;
class PatternView;
struct LoadAssetBundleEventArgs;

// The experience track of a room list and its portals.
enum class PortalMode : std::int32_t { Classic = 0, VIP = 1 };

// The locked face of a room portal: the level the room needs.
class PortalLockedView : public engine::Component {
public:
    engine::Ref<engine::UILabel> lockedLevelRequiredLabel;
    void Setup(std::int32_t requiredLevel);
    void Reflect(engine::Fields& f);
};

// The level of the next room, on the coming-soon portal.
class PortalLevelView : public engine::Component {
public:
    engine::Ref<engine::UILabel> openedLevelLabel;
    void Setup(std::int32_t level);
    void Reflect(engine::Fields& f);
};

// The room's puzzle progress as "parts/maximum".
class PortalPuzzleView : public engine::Component {
public:
    engine::Ref<engine::UILabel> countPartsPuzzleUILabel;
    void Setup(std::int32_t countPartsPuzzle, std::int32_t maxCountPartsPuzzle);
    void Reflect(engine::Fields& f);
};

// Days, hours, minutes and seconds to the next room release.
class ComingSoonTimer : public engine::Component {
public:
    engine::Ref<engine::UILabel> timer;
    void SetTimer(double seconds);
    // "dd\:hh\:mm\:ss" of a positive span; empty otherwise.
    static std::string Format(double seconds);
    void Reflect(engine::Fields& f);
};

// A portal whose art comes from a content bundle, loaded only while the portal is near the screen.
class ImagePortal : public engine::Component {
public:
    engine::Ref<engine::GameObject> artAnchor;
    engine::Ref<engine::GameObject> defaultSplash;
    // Margin beyond the visible band, before the UI root's scale, within which the portal counts as
    // visible.
    float size = 800;

    bool IsDone() const { return isDone; }
    bool IsHided() const { return isHided; }
    bool ImageLoaded() const { return imageLoaded; }
    // The portal's node, as the room list places it.
    engine::GameObject& CachedTransform() { return gameObject(); }
    const std::optional<AssetBundleObject>& Image() const { return image; }
    const std::string& Guid() const { return guid; }
    engine::GameObject* Art() const { return art.Get(); }

    void LoadImage();
    void Unload(bool showLoading);
    bool IsImageCached() const;
    void UpdateVisibility(float left, float right, float rootScale);
    virtual void DisableProgress() {}
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void OnDestroy() override;
    virtual void SetLoadingState(bool isLoading);
    virtual void SetupPortal();
    void ChangeVisibleState(bool visible);

    std::optional<AssetBundleObject> image;
    engine::Ref<DownloadManager> downloadManager;
    bool progressDisabled = false;

private:
    void DownloadManager_AssetBundleLoaded(const LoadAssetBundleEventArgs& args);

    engine::Ref<engine::GameObject> art;
    engine::Subscription bundleLoaded;
    std::string guid;
    bool isDone = true;
    bool isHided = false;
    bool imageLoaded = false;
    // The children that were on when the portal left the screen.
    std::vector<engine::Ref<engine::GameObject>> shownChildren;
};

// A room portal: the room, its locked state, the level it needs, the key price and the button.
class SimplePortal : public ImagePortal {
public:
    // The portal and whether the room is open.
    engine::Event<SimplePortal&, bool> Click;

    engine::Ref<PortalLockedView> lockedView;
    engine::Ref<engine::UIButton> button;
    engine::Ref<engine::UIProgressBar> roomProgress;
    engine::Ref<engine::UILabel> unlockPriceLabel;

    std::shared_ptr<Game> PortalGame;
    std::int32_t KeysCountToUnlock = 0;

    engine::UIButton* PlayButton() const { return button.Get(); }
    bool IsOpened() const { return isOpened; }

    void Setup(std::shared_ptr<Game> game, std::shared_ptr<Game> nextGame, std::int32_t currentLevel,
               std::int32_t keysCountToUnlock);
    // The share of the way from the room's level towards the next room's: 0 below the room, 1 from
    // the next room's level on (or from the room's own when it is the last).
    static float RoomProgress(std::int32_t currentLevel, std::int32_t requiredLevel, std::int32_t nextLevel);
    void DisableProgress() override;
    void Reflect(engine::Fields& f);

protected:
    void SetLoadingState(bool isLoading) override;
    void SetupPortal() override;
    virtual void SetUnlockedState();
    virtual void SetLockedState();
    virtual void OnClick();
    void UpdateLockButton(std::int32_t currentLevel);

    bool isOpened = false;
    std::int32_t playerLevel = 0;

private:
    engine::Subscription unlockedChanged;
};

// A room portal with the room's puzzle progress and its special pattern.
class Portal : public SimplePortal {
public:
    engine::Ref<PatternView> pattern;
    engine::Ref<PortalPuzzleView> puzzleView;

    virtual void Setup(std::shared_ptr<Game> game, std::shared_ptr<Game> nextGame, std::int32_t currentLevel,
                       std::int32_t countPartsPuzzle, std::int32_t maxCountPartsPuzzle, std::int32_t patternCount,
                       std::int32_t patternMaxCount, bool isLastOpenedPortal, std::int32_t keysCountToUnlock);
    void Reflect(engine::Fields& f);

protected:
    void SetLoadingState(bool isLoading) override;

    bool needPattern = false;
};

// A VIP room portal: its own background colour and a marker on the last open room.
class VIPPortal : public Portal {
public:
    engine::Ref<engine::UISprite> background;
    engine::Ref<engine::GameObject> thumb;

    void Setup(std::shared_ptr<Game> game, std::shared_ptr<Game> nextGame, std::int32_t currentLevel,
               std::int32_t countPartsPuzzle, std::int32_t maxCountPartsPuzzle, std::int32_t patternCount,
               std::int32_t patternMaxCount, bool isLastOpenedPortal, std::int32_t keysCountToUnlock) override;
    void Reflect(engine::Fields& f);
};

// The place of the next room, counting down to its release.
class ComingSoonPortal : public ImagePortal {
public:
    enum class ComingSoonMode : std::int32_t { Standard = 0, WithoutTimer = 1 };

    engine::Ref<ComingSoonTimer> comingSoonTimer;
    engine::Ref<engine::GameObject> comingSoonWithoutTimer;

    void Setup(std::int32_t level, PortalMode portalMode);
    ComingSoonMode Mode() const { return comingSoonMode; }
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Update() override;

private:
    void CheckMode();

    ComingSoonMode comingSoonMode = ComingSoonMode::Standard;
    float lastTime = 0;
    std::shared_ptr<GameFlow> gameFlow;
    PortalMode mode = PortalMode::Classic;
};

// The portal of another of the maker's games that is not on the phone; its art is that game's portal
// bundle.
class ApplicationPortal : public ImagePortal {
public:
    engine::Event<ApplicationPortal&> Click;
    engine::Ref<engine::GameObject> buttonPlay;
    ApplicationGame Item;

    void Setup(const ApplicationGame& game);
    // Bound to the play button in the template; a hidden play button offers nothing.
    void OnClick();
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};

// The portal that leads to the VIP lobby.
class PortalToVIPLobby : public ImagePortal {
public:
    engine::Event<PortalToVIPLobby&> Click;
    engine::Ref<engine::UIButton> button;
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
};

void RegisterPortalComponents();
