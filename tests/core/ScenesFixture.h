/*
 * Sets up a world in which scene loading can be tested without real asset bundles. When the scenes
 * manager asks for a bundle step, it gets a scripted action that takes the next outcome listed for
 * that scene and reports it through its next actions or through FailedToLoad. A test fills the
 * script before it starts a load, runs frames, and then reads which scenes were built and which
 * events were recorded.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/LoadAssetBundlesAction.h"
#include "core/GameContext.h"
#include "core/LoadingScreen.h"
#include "core/ScenesManager.h"
#include "core/config/GameFlow.h"
#include "engine/Debug.h"
#include "engine/World.h"
#include "support/WorldFixture.h"

// A bundle step whose outcome the test decides: it passes, fails at once, or waits for Finish.
class ScriptedBundlesAction : public LoadAssetBundlesAction {
public:
    enum class Outcome { Pass, Fail, Hold };
    ScriptedBundlesAction(std::shared_ptr<Scene> scene, Outcome outcome)
        : LoadAssetBundlesAction(std::move(scene), nullptr, ScenesManager::DOWNLOAD_KEY), outcome(outcome) {}
    // Hold matches neither condition, so nothing is reported and the load stays waiting until the
    // test calls Finish.
    void Execute() override {
        if (outcome == Outcome::Pass) InvokeNextActions();
        if (outcome == Outcome::Fail) FailedToLoad.Invoke();
    }
    void Finish(bool ok) {
        if (ok)
            InvokeNextActions();
        else
            FailedToLoad.Invoke();
    }
    Outcome outcome;
};

// A scenes manager whose bundle steps follow a script, per scene name (Pass when unscripted).
class ScriptedScenesManager : public ScenesManager {
public:
    // Outcomes are used up from the front, one for each bundle step made: {Fail, Pass} lets the
    // first attempt fail and the second succeed.
    std::map<std::string, std::vector<ScriptedBundlesAction::Outcome>> script;
    // The actions in the order they were made. Holding them here lets a test call Finish on one
    // that is still waiting.
    std::vector<std::shared_ptr<ScriptedBundlesAction>> made;

protected:
    ExecutingActionPtr CreateLoadAssetBundlesAction(const std::shared_ptr<Scene>& scene,
                                                    std::function<void()> failed) override {
        auto outcome = ScriptedBundlesAction::Outcome::Pass;
        // For a scene without a script this inserts an empty list, and the outcome stays Pass.
        auto& list = script[scene->Name];
        if (!list.empty()) {
            outcome = list.front();
            list.erase(list.begin());
        }
        made.push_back(std::make_shared<ScriptedBundlesAction>(scene, outcome));
        // The failure callback is attached before the action is handed out, because with Fail it
        // reports from inside Execute.
        made.back()->FailedToLoad.AddToken(std::move(failed));
        return made.back();
    }
    // Rooms go through the scene form, so their script is also keyed by the scene's name, not the
    // game's.
    ExecutingActionPtr CreateLoadAssetBundlesAction(const std::shared_ptr<Game>& game,
                                                    std::function<void()> failed) override {
        return CreateLoadAssetBundlesAction(game->Scene, std::move(failed));
    }
};

// The start scene, the lobbies, the bonus wheel and two rooms in the catalogue; the engine knows every
// scene but the second room's. The overlay and a scripted scenes manager exist; the start scene is
// active and the overlay is up as after start-up.
class ScenesTest : public WorldTest {
protected:
    ScenesTest() {
        auto scene = [](const char* id, const char* name) { return std::make_shared<Scene>(id, name); };
        std::vector<std::shared_ptr<Scene>> system{scene("start", "Start"), scene("bonus_wheel", "BonusWheel"),
                                                   scene("kitty_gift_shop", "KittyGiftShop")};
        std::vector<Lobby> lobbies{{"Classic", scene("lobby", "BingoLobby")}, {"VIP", scene("lobby_vip", "LobbyVIP")}};
        GameList rooms;
        for (const char* name : {"MeadowFair", "SeaBreeze"}) {
            auto room = std::make_shared<Game>();
            room->Name = name;
            room->Scene = scene(name, name);
            rooms.push_back(room);
        }
        flow = std::make_shared<GameFlow>(system, rooms, lobbies);
        flow->SetGames(rooms, 2, {}, 0, {}, nullptr);
        GameContext::SetGameFlow(flow);
        for (const char* name : {"Start", "BingoLobby", "LobbyVIP", "BonusWheel", "KittyGiftShop", "MeadowFair"})
            world.RegisterScene(name, [this, name](engine::World&) {
                // Records the name when the engine builds the scene, not when the load is
                // requested.
                built.push_back(name);
                engine::GameObject::Create(std::string(name) + "Root");
            });
        overlay = engine::GameObject::Create("LoadingScreen")->AddComponent<LoadingScreen>();
        scenes = engine::GameObject::Create("ScenesManager")->AddComponent<ScriptedScenesManager>();
        world.LoadSceneAsync("Start");
        Frame();
        // The start scene's own build is dropped, and the listeners are added only after it has
        // loaded, so both lists are empty when a test begins.
        built.clear();
        // Records the state at the moment of the event. For the lobby it reads "loaded BingoLobby
        // loading overlay" if the manager is still loading and the overlay is showing.
        loaded = scenes->LevelLoaded.Add([this] {
            events.push_back(std::string("loaded ") + world.ActiveSceneName() +
                             (scenes->IsLoading() ? " loading" : "") + (overlay->IsShowing() ? " overlay" : ""));
        });
        started = scenes->LevelStartLoading.Add([this] { events.push_back("start " + world.ActiveSceneName()); });
    }
    // The game flow was set in the process-wide GameContext and would otherwise carry over into
    // later tests.
    ~ScenesTest() override { GameContext::Reset(); }

    // Enough frames for any load to finish.
    void Settle(int frames = 6) { Frames(frames); }

    std::shared_ptr<GameFlow> flow;
    LoadingScreen* overlay = nullptr;
    ScriptedScenesManager* scenes = nullptr;
    std::vector<std::string> built;
    std::vector<std::string> events;
    // Declared after events, so they are destroyed before the list that their callbacks write to.
    engine::Subscription loaded, started;
};
