/*
 * Runs scene changes as chains of actions: bundles, then the scene itself, then whatever the
 * destination needs. The public load calls check isLoading first, StartSceneLoading raises it, and
 * either LoadSceneRoutine or a bundle failure lowers it again. Services outside this class are
 * reached through one shared set of hooks. Callbacks that may outlive the manager hold an
 * engine::Ref and check it before use, so a late answer after its destruction does nothing.
 */
#include "core/ScenesManager.h"

#include <stdexcept>

#include "core/Constants.h"
#include "core/GameContext.h"
#include "core/LoadingScreen.h"
#include "core/Logger.h"
#include "core/config/GameFlow.h"
#include "engine/World.h"

namespace {

constexpr const char* StartSceneName = "Start";

// A step whose work decides itself when (and whether) the successors run.
class StepAction : public ExecutingAction {
public:
    // The action hands itself to the callable as a shared pointer, so an asynchronous routine can
    // keep it alive and later either continue or break the chain. It must therefore be owned by a
    // shared_ptr, as shared_from_this requires.
    explicit StepAction(std::function<void(const ExecutingActionPtr&)> run) : run(std::move(run)) {}
    void Execute() override {
        if (run) run(shared_from_this());
    }

private:
    std::function<void(const ExecutingActionPtr&)> run;
};

// A function-local static is built on first use, so registering hooks works even while other files
// are still being initialised.
ScenesManager::Hooks& RegisteredHooks() {
    static ScenesManager::Hooks hooks;
    return hooks;
}

}  // namespace

// Replaces the whole set: a hook left empty in the new one is cleared, not kept from the earlier
// registration.
void ScenesManager::SetHooks(Hooks hooks) {
    RegisteredHooks() = std::move(hooks);
}

GameFlow* ScenesManager::Flow() {
    // The catalogue is cached once obtained; while it is still null, each call asks the context
    // again.
    if (!gameFlow) gameFlow = GameContext::GameFlow();
    return gameFlow.get();
}

const std::string& ScenesManager::LoadedScene() const {
    return engine::SceneManager::GetActiveSceneName();
}

std::shared_ptr<Game> ScenesManager::GetCurrentGame() {
    GameFlow* flow = Flow();
    return flow ? flow->GetGameByScene(LoadedScene()) : nullptr;
}

bool ScenesManager::IsGame() {
    return GetCurrentGame() != nullptr;
}

bool ScenesManager::IsLobby() {
    GameFlow* flow = Flow();
    if (!flow) return false;
    for (const auto& lobby : flow->Lobbies())
        if (lobby.Scene && lobby.Scene->Name == LoadedScene()) return true;
    return false;
}

bool ScenesManager::IsStartScene() {
    GameFlow* flow = Flow();
    // Without a catalogue, or without this entry in it, the active scene is compared with the
    // literal name; otherwise with the name the catalogue entry carries.
    if (!flow || !flow->ContainsScene(StartSceneName)) return LoadedScene() == StartSceneName;
    return LoadedScene() == flow->GetScene(StartSceneName)->Name;
}

ExecutingActionPtr ScenesManager::CreateLoadAssetBundlesAction(const std::shared_ptr<Scene>& scene,
                                                               std::function<void()> failed) {
    const Hooks& hooks = RegisteredHooks();
    if (hooks.sceneBundles) return hooks.sceneBundles(scene, std::move(failed));
    // With no hook the step is an empty action, so the chain still has something in this place and
    // `failed` is never called.
    return std::make_shared<ExecutingAction::EmptyExecutingAction>();
}

ExecutingActionPtr ScenesManager::CreateLoadAssetBundlesAction(const std::shared_ptr<Game>& game,
                                                               std::function<void()> failed) {
    const Hooks& hooks = RegisteredHooks();
    if (hooks.roomBundles) return hooks.roomBundles(game, std::move(failed));
    return std::make_shared<ExecutingAction::EmptyExecutingAction>();
}

// The active scene is recorded before it changes. The flag is raised before the event, so a
// listener that asks for another load is ignored. The new load number makes retries offered for
// earlier failures stale.
void ScenesManager::StartSceneLoading() {
    LoadingScreen::Show(Constants::LoadingSource::SCENE_LOADER);
    previousScene = LoadedScene();
    isLoading = true;
    ++loadNumber;
    LevelStartLoading.Invoke();
}

ExecutingActionPtr ScenesManager::SceneStep(const std::string& sceneName, OnFailure onFailure) {
    engine::Ref<ScenesManager> self(this);
    // Execute only starts the routine; the steps after this one wait until the routine continues
    // the chain. If the manager is gone by then, they never start.
    return std::make_shared<StepAction>([self, sceneName, onFailure](const ExecutingActionPtr& step) {
        if (ScenesManager* manager = self.Get())
            manager->StartCoroutine(manager->LoadSceneRoutine(sceneName, onFailure, step));
    });
}

// The name and the step are taken by value so that they live in the coroutine's frame across the
// waits.
engine::Routine ScenesManager::LoadSceneRoutine(std::string sceneName, OnFailure onFailure,
                                                ExecutingActionPtr step) {
    engine::AsyncOperationPtr operation = engine::SceneManager::LoadSceneAsync(sceneName);
    co_await operation;
    if (operation->Failed()) {
        Logger::LogError("The scene " + sceneName + " failed to load: " + operation->Error(), LoggerGroups::SCENES);
        // Nothing after the scene runs.
        step->BreakConnections();
        // Cleared before the lobby is requested, because LoadLobby returns at once while a load is
        // marked as running. On that path the overlay is not hidden here; the lobby's own load
        // hides it.
        isLoading = false;
        if (onFailure == OnFailure::ReturnToLobby)
            LoadLastLobby(true);
        else
            LoadingScreen::Hide(Constants::LoadingSource::SCENE_LOADER);
        co_return;
    }
    co_await engine::NextFrame{};
    co_await engine::EndOfFrame{};
    // Listeners run while isLoading is still true, so a load they request is dropped. The flag
    // falls before the next actions run, so those may start a new load.
    LevelLoaded.Invoke();
    isLoading = false;
    LoadingScreen::Hide(Constants::LoadingSource::SCENE_LOADER);
    step->InvokeNextActions();
}

ExecutingActionPtr ScenesManager::GetLoadingSceneAction(const std::shared_ptr<Scene>& scene) {
    std::string name = scene->Name;
    engine::Ref<ScenesManager> self(this);
    auto bundles = CreateLoadAssetBundlesAction(scene, [self, name] {
        if (ScenesManager* manager = self.Get())
            manager->BundlesFailed(name, [self, name] {
                if (ScenesManager* m = self.Get()) m->LoadScene(name, true);
            });
    });
    // Announcing the load is the first step of the chain, so building the chain leaves the
    // overlay, the flag and the load number untouched until Execute.
    return std::make_shared<LinearMultyAction>(std::vector<ExecutingActionPtr>{
        std::make_shared<FunctionalityAction>([self] {
            if (ScenesManager* manager = self.Get()) manager->StartSceneLoading();
        }),
        bundles, SceneStep(name, OnFailure::ReleaseOverlay)});
}

void ScenesManager::LoadScene(const std::string& scene, bool forceReload) {
    // Requests made during a load are dropped, not queued. The later exits, for an active scene, a
    // missing catalogue or an unknown scene, also come before anything is announced, so they need
    // no clean-up.
    if (isLoading) return;
    if (scene == LoadedScene() && !forceReload) return;
    GameFlow* flow = Flow();
    if (!flow) {
        Logger::LogError("There is no room catalogue to load the scene " + scene + " from", LoggerGroups::SCENES);
        return;
    }
    std::shared_ptr<Scene> found;
    try {
        found = flow->GetScene(scene);
    } catch (const std::exception& e) {
        Logger::LogError(e.what(), LoggerGroups::SCENES);
        return;
    }
    if (!found) return;
    loadingSceneAction = GetLoadingSceneAction(found);
    loadingSceneAction->Execute();
}

void ScenesManager::LoadLobby(const std::string& lobbyName, bool forceReload) {
    if (isLoading) return;
    // Remembered before the load is tried, so a lobby that then fails to load is still the one
    // LoadLastLobby returns to.
    lastLobby = lobbyName;
    LoadScene(lobbyName, forceReload);
}

void ScenesManager::LoadLastLobby(bool forceReload) {
    // From a room entered out of lobby A this returns to A; called while a lobby is active it
    // picks Scene::Lobby instead, whichever lobby is remembered.
    std::string lobby = lastLobby.empty() || IsLobby() ? std::string(Scene::Lobby) : lastLobby;
    LoadLobby(lobby, forceReload);
}

void ScenesManager::LoadGame(const std::shared_ptr<Game>& game) {
    if (isLoading || !game) return;
    if (!game->Scene) {
        Logger::LogError("The room " + game->Name + " has no scene", LoggerGroups::SCENES);
        return;
    }
    // Called directly, not as a chain step, so the load is already announced when the previous
    // room's bundles are released below.
    StartSceneLoading();
    // Entering the same room again keeps its bundles; only a different room releases those of the
    // previous one.
    if (lastGame && lastGame != game)
        for (const auto& url : lastGame->GetAllAssetBundles()) UnloadBundle(url);
    // Set before the load has succeeded, so a room that fails still counts as the last one and its
    // bundles are released when another room is loaded.
    lastGame = game;

    engine::Ref<ScenesManager> self(this);
    auto bundles = CreateLoadAssetBundlesAction(game, [self] {
        ScenesManager* manager = self.Get();
        if (!manager) return;
        // The overlay's source stays held until the lobby's load releases it.
        manager->isLoading = false;
        manager->LoadLastLobby(true);
    });
    std::shared_ptr<Game> room = game;
    loadingSceneAction = std::make_shared<LinearMultyAction>(std::vector<ExecutingActionPtr>{
        bundles, SceneStep(game->Scene->Name, OnFailure::ReturnToLobby), std::make_shared<FunctionalityAction>([room] {
            if (const auto& startRound = RegisteredHooks().startRound) startRound(room);
        })});
    loadingSceneAction->Execute();
}

void ScenesManager::LoadKittyGiftShop(std::int32_t oldPlayerLevel) {
    // Unlike LoadScene there is no forced reload: a request made while the shop is active is
    // ignored. A retry after failed bundles passes this check because the old scene is still
    // active.
    if (isLoading || LoadedScene() == Scene::KittyGiftShop) return;
    GameFlow* flow = Flow();
    if (!flow) {
        Logger::LogError("There is no room catalogue to load the gift shop from", LoggerGroups::SCENES);
        return;
    }
    std::shared_ptr<Scene> scene;
    try {
        scene = flow->GetScene(Scene::KittyGiftShop);
    } catch (const std::exception& e) {
        Logger::LogError(e.what(), LoggerGroups::SCENES);
        return;
    }
    engine::Ref<ScenesManager> self(this);
    auto bundles = CreateLoadAssetBundlesAction(scene, [self, oldPlayerLevel] {
        if (ScenesManager* manager = self.Get())
            manager->BundlesFailed(Scene::KittyGiftShop, [self, oldPlayerLevel] {
                if (ScenesManager* m = self.Get()) m->LoadKittyGiftShop(oldPlayerLevel);
            });
    });
    // Not kept as the loading chain: the steps keep each other alive while they run.
    auto chain = std::make_shared<LinearMultyAction>(std::vector<ExecutingActionPtr>{
        std::make_shared<FunctionalityAction>([self] {
            if (ScenesManager* manager = self.Get()) manager->StartSceneLoading();
        }),
        bundles, SceneStep(scene->Name, OnFailure::ReleaseOverlay),
        std::make_shared<FunctionalityAction>([oldPlayerLevel] {
            if (const auto& openGiftShop = RegisteredHooks().openGiftShop) openGiftShop(oldPlayerLevel);
        })});
    chain->Execute();
}

void ScenesManager::UnloadBundle(const std::string& url) {
    if (const auto& releaseBundle = RegisteredHooks().releaseBundle) releaseBundle(url);
}

void ScenesManager::EndFailedLoad() {
    isLoading = false;
    LoadingScreen::Hide(Constants::LoadingSource::SCENE_LOADER);
}

void ScenesManager::BundlesFailed(const std::string& what, std::function<void()> retry) {
    Logger::LogError("The content of the scene " + what + " could not be loaded", LoggerGroups::SCENES);
    // The load is ended before the retry is offered, since the retried call would return at once
    // while isLoading is true.
    EndFailedLoad();
    const auto& offerRetry = RegisteredHooks().offerRetry;
    if (!offerRetry) return;
    // If load 5 fails and load 6 starts before the message closes, the numbers differ and the
    // retry is dropped, even when load 6 has already finished.
    std::uint64_t failedLoad = loadNumber;
    engine::Ref<ScenesManager> self(this);
    offerRetry([self, retry, failedLoad] {
        ScenesManager* manager = self.Get();
        // Another load started meanwhile: the player has moved on.
        if (!manager || manager->isLoading || manager->loadNumber != failedLoad) return;
        retry();
    });
}
