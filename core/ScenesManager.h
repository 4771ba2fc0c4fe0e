#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ExecutingAction.h"
#include "core/Singleton.h"
#include "engine/Event.h"
#include "engine/Routine.h"

class Game;
class GameFlow;
class Scene;

// Switches scenes, one load at a time. Each load is an action chain: the loading overlay is held and
// the load announced, the scene's content bundles are held, the scene is loaded, one frame and the
// end of that frame pass, the load is announced finished and the overlay released; a room then
// starts its round controller. While a load runs every new request is ignored.
//
// When a lobby's or system scene's bundles fail, the load ends as failed (the overlay's source is
// released) and the error message offers a retry: closing it loads the scene again. A room whose load
// fails goes back to the last lobby. A scene the catalogue or the engine does not know fails the load
// with an error and holds nothing.
class ScenesManager : public Singleton<ScenesManager> {
public:
    // The holder key under which scene loading holds content bundles.
    static constexpr const char* DOWNLOAD_KEY = "ScenesManager";

    // What loading needs from the subsystems above the base; the launch registers them
    // (core/startup/BaseHooks.h). A hook left empty does nothing; a missing bundle step passes on.
    struct Hooks {
        // The steps that hold a scene's or a room's content bundles under DOWNLOAD_KEY; `failed` runs
        // once when one of them fails, and the chain stops there.
        std::function<ExecutingActionPtr(const std::shared_ptr<Scene>&, std::function<void()> failed)>
            sceneBundles;
        std::function<ExecutingActionPtr(const std::shared_ptr<Game>&, std::function<void()> failed)>
            roomBundles;
        // Releases the hold under DOWNLOAD_KEY on a bundle.
        std::function<void(const std::string& url)> releaseBundle;
        // A room's scene has loaded: its round controller starts the round.
        std::function<void(const std::shared_ptr<Game>& room)> startRound;
        // The gift-shop scene has loaded: it is handed the player's level before the level-up.
        std::function<void(std::int32_t oldPlayerLevel)> openGiftShop;
        // Shows the error message that offers to try again and runs `closed` once when it closes
        // (never when no message could be shown).
        std::function<void(std::function<void()> closed)> offerRetry;
    };
    static void SetHooks(Hooks hooks);

    // A scene finished loading (raised while IsLoading is still true, before the overlay goes).
    engine::Event<> LevelLoaded;
    engine::Event<> LevelStartLoading;

    bool IsLoading() const { return isLoading; }
    // The active scene when the last load started.
    const std::string& PreviousScene() const { return previousScene; }
    // The last room loaded through LoadGame.
    const std::shared_ptr<Game>& LastGame() const { return lastGame; }
    const std::string& LastLobby() const { return lastLobby; }

    // A room: its bundles, its scene, then its round controller.
    void LoadGame(const std::shared_ptr<Game>& game);
    // A scene of the catalogue by id or name; the active scene again only when forced.
    void LoadScene(const std::string& scene, bool forceReload);
    // Remembers the lobby as the last one, then LoadScene.
    void LoadLobby(const std::string& lobbyName, bool forceReload);
    // The remembered lobby, or the classic lobby when none is remembered or a lobby is active.
    void LoadLastLobby(bool forceReload);
    // The gift-shop scene, handing it the player's level before the level-up.
    void LoadKittyGiftShop(std::int32_t oldPlayerLevel);
    // Releases this loader's hold on a bundle.
    void UnloadBundle(const std::string& url);

    const std::string& LoadedScene() const;
    bool IsGame();
    // The room whose scene is active, or null.
    std::shared_ptr<Game> GetCurrentGame();
    bool IsLobby();
    bool IsStartScene();

    // The chain of LoadScene for a scene of the catalogue (not started).
    ExecutingActionPtr GetLoadingSceneAction(const std::shared_ptr<Scene>& scene);

protected:
    // The step that holds the bundles of a scene or of a room (by default the registered hook's);
    // `failed` runs once when one of them fails.
    virtual ExecutingActionPtr CreateLoadAssetBundlesAction(const std::shared_ptr<Scene>& scene,
                                                            std::function<void()> failed);
    virtual ExecutingActionPtr CreateLoadAssetBundlesAction(const std::shared_ptr<Game>& game,
                                                            std::function<void()> failed);

    bool isLoading = false;

private:
    // What a failed scene step does.
    enum class OnFailure { ReleaseOverlay, ReturnToLobby };

    GameFlow* Flow();
    void StartSceneLoading();
    // A step running the scene routine; the chain breaks after it when the scene does not load.
    ExecutingActionPtr SceneStep(const std::string& sceneName, OnFailure onFailure);
    engine::Routine LoadSceneRoutine(std::string sceneName, OnFailure onFailure, ExecutingActionPtr step);
    // A lobby or system scene's bundles failed: the load ends and the player may try again.
    void BundlesFailed(const std::string& what, std::function<void()> retry);
    void EndFailedLoad();

    std::string previousScene;
    std::shared_ptr<Game> lastGame;
    std::shared_ptr<GameFlow> gameFlow;
    ExecutingActionPtr loadingSceneAction;
    std::string lastLobby;
    std::uint64_t loadNumber = 0;
};
