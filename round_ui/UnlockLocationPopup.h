#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/ExecutingAction.h"
#include "core/config/AssetBundleObject.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class Fields;
class UIButton;
}  // namespace engine
class CheckAssetBundleAction;
class Game;
class GameLoader;

// The look of the unlocked-room popup: the room's portal picture, loaded on demand under the popup's
// own holder key, and the play button.
class UnlockLocationPopupView : public PopupView {
public:
    static constexpr const char* DOWNLOAD_KEY = "UnlockLocationPopupView";

    engine::Event<> PlayClicked;
    engine::Ref<engine::UIButton> shareButton;
    engine::Ref<engine::GameObject> splashParent;

    // Starts loading the picture when there is one; the depth is its panel's.
    void Setup(const std::optional<AssetBundleObject>& splash, int depth);
    void OnPlayAndShareClicked() { PlayClicked.Invoke(); }
    engine::GameObject* Splash() const { return splash.Get(); }
    const std::vector<std::shared_ptr<CheckAssetBundleAction>>& Actions() const { return actions; }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine LoadSplash(std::string url);

    std::vector<std::shared_ptr<CheckAssetBundleAction>> actions;
    ExecutingActionPtr action;
    int assetBundlesDepth = 0;
    engine::Ref<engine::GameObject> splash;
};

// Announces a room the player's level-up unlocked, with play now or later.
class UnlockLocationPopupController : public AnimatedPopupController {
public:
    enum class DialogResult : std::int32_t { None = 0, LoadGame = 1, PlayLater = 2 };

    DialogResult Result = DialogResult::None;

    UnlockLocationPopupController();
    ~UnlockLocationPopupController() override;

    void Setup(std::shared_ptr<Game> game, bool isSlot);
    int SetDepth(int depth) override;
    // Called by an event of the popup's animation.
    void PlayVoiceAnimationEvent();
    // The two choices.
    void Play();
    void PlayLater();

    DialogResult GetResult() const { return Result; }
    const std::shared_ptr<Game>& UnlockedGame() const { return unlockedGame; }
    int AssetBundlesDepth() const { return assetBundlesDepth; }

protected:
    void Start() override;
    void OnHidden() override;
    virtual void PlayGame();
    // Keeps the loader for as long as the popup lives, and closes the popup once the room loads.
    void UseLoader(std::unique_ptr<GameLoader> loader);

    std::shared_ptr<Game> unlockedGame;
    int assetBundlesDepth = 0;
    bool gameIsSlot = false;

private:
    std::unique_ptr<GameLoader> gameLoader;
    bool loadingStarted = false;
    engine::Subscription closeClicked;
    engine::Subscription playClicked;
};

// The second skin's loader.
class UnlockLocationPopupControllerVerdane : public UnlockLocationPopupController {
protected:
    void PlayGame() override;
};
