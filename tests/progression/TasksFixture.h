/*
 * Test doubles and a base fixture for the daily tasks: the recorders stand in for analytics and
 * popups, while the fixture builds a started player, the game flow, a scene loader, a popups
 * manager and a manual clock. SetUp calls StartObjects, which fills the pointers that Services
 * later copies, so Services is of use only after it. A test then raises events through EnterScene,
 * OpenController, CloseRoundRewards or the recorder's own events, and reads the outcome from the
 * recorders' public vectors and counters.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/ManualTimeProvider.h"
#include "core/GameContext.h"
#include "core/ScenesManager.h"
#include "game/GameControllerBase.h"
#include "player/PlayerFixture.h"
#include "progression/DailyTasksManager.h"
#include "progression/TasksFactory.h"
#include "progression/TasksGenerator.h"
#include "round_ui/RoundPopups.h"
#include "ui/PopupsManager.h"

namespace tasks_test {

// Every event the daily tasks send.
class RecordingHelper : public IAnalyticHelper {
public:
    struct Sent {
        std::string name;
        AnalyticParameters parameters;
    };
    std::vector<Sent> events;

    // Stored with an empty parameter list, so both overloads land in one list in call order.
    void SendEvent(const std::string& name) override { events.push_back({name, {}}); }
    void SendEvent(const std::string& name, const AnalyticParameters& parameters) override {
        events.push_back({name, parameters});
    }
    void SendError(const std::string&, std::exception_ptr) override {}
    int Count(const std::string& name) const {
        int n = 0;
        // Each comparison adds 0 or 1: for the events a, b, a and the name a the sum is 1 + 0 + 1
        // = 2.
        for (const auto& e : events) n += e.name == name;
        return n;
    }
    // Searches from the newest event back and gives null if the name was not sent. The pointer
    // leads into events, so a later SendEvent may reallocate the vector and leave it dangling.
    const Sent* Last(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
};

inline std::string Text(const AnalyticParameters& parameters, const std::string& key) {
    for (const auto& [k, v] : parameters)
        if (k == key) {
            if (auto* s = std::get_if<std::string>(&v)) return *s;
            if (auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
            if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
        }
    return "<none>";
}

// What the controller asked of the popups, and a way to press their buttons.
class RecordingPopups : public IPopupsProvider {
public:
    engine::Event<> collect, play, clicked, closePromo;
    std::vector<std::string> shownTasks;
    std::vector<RewardDictionary> taskRewards;
    std::vector<RewardDictionary> sequenceRewards;
    int listShown = 0;
    int promoShown = 0;

    engine::Event<>& DailyTasksSequenceCollectClicked() override { return collect; }
    engine::Event<>& DailyTaskPlayClicked() override { return play; }
    engine::Event<>& DailyTasksClicked() override { return clicked; }
    engine::Event<>& DailyTasksClosePromoClicked() override { return closePromo; }
    // Read from persistence and not from promoShown, so calling ShowPromo on this fake does not
    // make it true.
    bool DailyTasksPopupWasShown() const override { return PersistenceManager::GetInt("DailyTasksPopupWasShown") != 0; }
    void ShowTaskCompletePopups(const std::shared_ptr<IDailyTask>& task, const RewardDictionary& reward) override {
        // Pushed together with the reward, so the same index in shownTasks and taskRewards belongs
        // to one call.
        shownTasks.push_back(task->Name());
        taskRewards.push_back(reward);
    }
    void ShowDailyTasks(const std::vector<std::shared_ptr<IDailyTask>>&, const std::shared_ptr<IDailyTask>&,
                        const DailyTasksSequence&, std::int64_t, const ITasksRewardsProvider*) override {
        ++listShown;
    }
    void ShowTasksSequenceRewardPopups(const RewardDictionary& reward) override { sequenceRewards.push_back(reward); }
    DailyTasksPromoPopupController* ShowPromo() override {
        ++promoShown;
        // There is no popup object behind the fake; promoShown is the only trace of the call.
        return nullptr;
    }
};

// A round controller whose events the test raises.
class FakeRoundController : public GameControllerBase {
public:
    void ApplyDaubStyle(const DaubStyle&) override {}
    DaubStyle GetDaubStyle() override { return {}; }
    bool HasBoughtCards() const override { return true; }
};

// The built-in configuration and catalogue, a started player, the scene loader and the popups
// manager on objects that survive scene loads, and a game clock of its own.
class TasksTest : public player_test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        GameControllerBase::ResetForTests();
        clock = std::make_unique<ManualTimeProvider>(Start());
        StartObjects();
    }

    // The player and the managers of one start of the game.
    void StartObjects() {
        player = &StartPlayer();
        // EnterScene loads scenes, and the fixture keeps raw pointers to these objects, which
        // would dangle if a load destroyed them.
        player->gameObject().DontDestroyOnLoad();
        gameFlow = MakeGameFlow();
        player->ReloadGames(*gameFlow);
        GameContext::SetGameFlow(gameFlow);
        GameContext::SetBingoConfig(config);
        scenes = engine::GameObject::Create("ScenesManager")->AddComponent<ScenesManager>();
        scenes->gameObject().DontDestroyOnLoad();
        popupsManager = engine::GameObject::Create("PopupsManager")->AddComponent<PopupsManager>();
        popupsManager->gameObject().DontDestroyOnLoad();
    }

    void TearDown() override {
        GameControllerBase::ResetForTests();
        PlayerFixture::TearDown();
    }

    DailyTaskServices Services() {
        DailyTaskServices s;
        // Copies the current pointers, so services made before another StartObjects call keep the
        // earlier objects.
        s.player = player;
        s.scenesManager = scenes;
        s.bingoScenesProvider = std::make_shared<BingoScenesProvider>(gameFlow, player);
        s.popupsManager = popupsManager;
        s.gameFlow = gameFlow;
        return s;
    }

    // Loads an empty scene of that name, as a room or the lobby would be, and announces it.
    void EnterScene(const std::string& name) {
        world->RegisterScene(name, [](engine::World&) {});
        engine::SceneManager::LoadSceneAsync(name);
        world->Step(0.1);
        world->Step(0.1);
        // A failed ASSERT leaves only this helper: LevelLoaded is not raised, but the calling test
        // runs on.
        ASSERT_EQ(scenes->LoadedScene(), name);
        scenes->LevelLoaded.Invoke();
    }
    std::string RoomScene(std::size_t index = 0) const { return gameFlow->Games().at(index)->Scene->Name; }

    template <class T = FakeRoundController>
    T& OpenController() {
        // Not marked to survive a scene load, unlike the managers, so open it after EnterScene and
        // not before.
        return *engine::GameObject::Create("GameController")->AddComponent<T>();
    }

    // The round-rewards popup closing.
    void CloseRoundRewards() {
        auto* popup = engine::GameObject::Create("RoundRewards")->AddComponent<RoundRewardsPopupController>();
        popupsManager->OnPopupHidden(*popup);
        // Destroyed only after OnPopupHidden returns, because the handlers are given a reference
        // to it.
        engine::DestroyImmediate(&popup->gameObject());
    }

    Player* player = nullptr;
    std::shared_ptr<GameFlow> gameFlow;
    ScenesManager* scenes = nullptr;
    PopupsManager* popupsManager = nullptr;
    std::unique_ptr<ManualTimeProvider> clock;
};

}  // namespace tasks_test
