/*
 * Runs a scene of buttons that open quest popups filled with sample values. Start binds the
 * buttons so that a click writes the button's name to the status label and then calls the matching
 * Show method. The popups go through the Open helpers, which hand PopupsManager a key and a set-up
 * callback. The quest lobby is instantiated straight from a template instead, and openLobby keeps
 * it to one at a time. Click handlers hold engine::Ref handles and test them when the click comes,
 * because the scene or the popup may be gone by then.
 */
#include "devtools/QuestPopupsTestScene.h"

#include "backend/TimeManager.h"
#include "content/DownloadManager.h"
#include "content/LoadersQueues.h"
#include "core/GameContext.h"
#include "core/config/GameFlow.h"
#include "core/config/AssetBundleObject.h"
#include "engine/Debug.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "lobby/QuestLobby.h"
#include "lobby/QuestPopups.h"
#include "lobby/QuestProgressInfoView.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "ui/Popup.h"
#include "ui/PopupsManager.h"

namespace {

// The missing manager is logged here, so Open can turn it into a plain null without a message of
// its own.
PopupsManager* Popups() {
    PopupsManager* popups = PopupsManager::Instance();
    if (!popups) engine::Debug::LogError("QuestPopupsTestScene: no popups manager");
    return popups;
}

// The callers' set-up lambdas capture their locals by reference, so this relies on OpenPopup
// running setUp before it returns. A set-up kept for later would read locals that no longer exist.
template <class T, class SetUp>
PopupController* Open(const char* key, const SetUp& setUp) {
    PopupsManager* popups = Popups();
    return popups ? popups->OpenPopup<T>(key, PopupMode::Unique, setUp) : nullptr;
}

// For popups that need no sample values: the set-up does nothing. T cannot be deduced from the
// key, so callers name it.
template <class T>
PopupController* Open(const char* key) {
    return Open<T>(key, [](T&) {});
}

}  // namespace

void QuestPopupsTestSceneController::Start() {
    engine::Ref<QuestPopupsTestSceneController> self(this);
    // The action is a plain function pointer, so the lambdas passed below cannot capture; they get
    // the controller as an argument once the handle has been tested. The name is kept as a bare
    // pointer, so it has to be a string literal or something else that outlives the handler.
    auto bind = [self](engine::UIButton* button, const char* name, void (*action)(QuestPopupsTestSceneController&)) {
        // A button that is not set in the scene is skipped, and the others still work.
        if (!button) return;
        engine::EventDelegate::Add(button->onClick, [self, name, action] {
            if (QuestPopupsTestSceneController* s = self.Get()) {
                // Written before the action runs, so a message that the action itself causes, such
                // as "Quest lobby loaded", is not overwritten by the button's name.
                s->Status(name);
                action(*s);
            }
        });
    };
    bind(amazingButton.Get(), "Amazing", [](QuestPopupsTestSceneController& s) { s.ShowAmazing(); });
    bind(amazingCompletedButton.Get(), "Amazing completed",
         [](QuestPopupsTestSceneController& s) { s.ShowAmazingCompleted(); });
    bind(completedButton.Get(), "Completed", [](QuestPopupsTestSceneController& s) { s.ShowCompleted(); });
    bind(loadingButton.Get(), "Loading", [](QuestPopupsTestSceneController& s) { s.ShowLoading(); });
    bind(missionButton.Get(), "Mission", [](QuestPopupsTestSceneController& s) { s.ShowMission(); });
    bind(overButton.Get(), "Quest over", [](QuestPopupsTestSceneController& s) { s.ShowOver(); });
    bind(promoButton.Get(), "Promo", [](QuestPopupsTestSceneController& s) { s.ShowPromo(); });
    bind(rewardButton.Get(), "Reward", [](QuestPopupsTestSceneController& s) { s.ShowReward(); });
    bind(yourRewardButton.Get(), "Your reward", [](QuestPopupsTestSceneController& s) { s.ShowYourReward(); });
    bind(roomCompletedButton.Get(), "Room completed",
         [](QuestPopupsTestSceneController& s) { s.ShowRoomCompleted(); });
    bind(roomUnlockedButton.Get(), "Room unlocked", [](QuestPopupsTestSceneController& s) { s.ShowRoomUnlocked(); });
    bind(questLobbyButton.Get(), "Quest lobby", [](QuestPopupsTestSceneController& s) { s.ShowQuestLobby(); });
}

void QuestPopupsTestSceneController::Status(const std::string& text) {
    if (engine::UILabel* label = statusLabel.Get()) label->SetText(text);
}

QuestManager* QuestPopupsTestSceneController::Manager() {
    // A manager already marked as destroyed counts as none, and a new one is made in its place.
    if (QuestManager* manager = QuestManager::Instance(); manager && !manager->IsDestroyed()) return manager;
    engine::GameObject* object = engine::GameObject::Create("QuestManager");
    auto* queue = object->AddComponent<AssetBundlesLoadersQueue>();
    auto* manager = object->AddComponent<QuestManagerVerdane>();
    // The queue is a component of the same object as the manager, so the two share one owner and
    // go together.
    manager->loadersQueue = queue;
    return manager;
}

// Shared by the reward and the your-reward popups, so a change here shows in both.
QuestReward QuestPopupsTestSceneController::SampleReward() {
    return QuestReward{{"Coins", 25000}, {"Bingos", 40}, {"Keys", 3}};
}

// The values are matched by position, so a change to the order of the members in
// QuestOverPopupInfo has to be repeated here.
QuestOverPopupInfo QuestPopupsTestSceneController::SampleOverInfo() { return {7, 10, 2, 3, 45, 60, ""}; }

std::shared_ptr<Game> QuestPopupsTestSceneController::SampleRoom() {
    const auto& flow = GameContext::GameFlow();
    // The empty list is ruled out before front() below, which is undefined on an empty container.
    if (!flow || flow->AllGames().empty()) {
        engine::Debug::LogError("QuestPopupsTestScene: no room in the catalogue");
        return nullptr;
    }
    return flow->AllGames().front();
}

PopupController* QuestPopupsTestSceneController::ShowAmazing() {
    return Open<QuestAmazingPopupController>(QuestPopup::AMAZING);
}

PopupController* QuestPopupsTestSceneController::ShowAmazingCompleted() {
    return Open<QuestAmazingCompletedController>(QuestPopup::AMAZING_COMPLETED);
}

PopupController* QuestPopupsTestSceneController::ShowCompleted() {
    return Open<QuestCompletedPopupController>(QuestPopup::COMPLETED);
}

PopupController* QuestPopupsTestSceneController::ShowLoading() {
    std::shared_ptr<Game> room = SampleRoom();
    // Without a scene bundle there is no address to hand to the view, so the popup is not opened
    // at all.
    if (!room || !room->Scene) return nullptr;
    const std::string url = room->Scene->Url;
    engine::Ref<QuestPopupsTestSceneController> self(this);
    return Open<QuestLoadingController>(QuestPopup::LOADING, [&](QuestLoadingController& popup) {
        DownloadManager* downloads = DownloadManager::Instance();
        // The popup gets its managers first; the view is given the address last, further down.
        popup.Setup(downloads, Manager());
        if (QuestLoadingView* view = popup.View()) {
            // The view's own event: the handler goes with the popup.
            view->QuestLobbyLoaded
                .Add([self] {
                    if (QuestPopupsTestSceneController* s = self.Get()) s->Status("Quest lobby loaded");
                })
                .Release();
            // Comes after the subscription above, so an event raised as early as this call still
            // reaches the status label.
            view->Setup(downloads, url);
        }
    });
}

PopupController* QuestPopupsTestSceneController::ShowMission() {
    std::shared_ptr<Game> room = SampleRoom();
    Player* player = Player::Instance();
    // Both are needed by Initialize below, so they are checked before a popup is opened for
    // nothing.
    if (!room || !player) return nullptr;
    return Open<QuestMissionPopupController>(QuestPopup::MISSION, [&](QuestMissionPopupController& popup) {
        popup.Initialize(room, player, false, PopupsManager::Instance(), GameContext::GameFlow(),
                         DownloadManager::Instance(), OffersManager::Instance(), 0);
        QuestMissionPopupView* view = popup.MissionView();
        // The popup stays open without its view; it just gets no sample counts.
        if (!view) return;
        // The mission's tasks with sample counts, as a quest provider would fill them.
        const auto tasks = SampleMissionTasks();
        for (const auto& info : view->taskInfoControllers) {
            if (!info) continue;
            // Blocks and tasks are paired by index until either runs out. With the three sample
            // tasks, a controller with five blocks has its first three filled, and one with two
            // blocks leaves out the third task.
            for (std::size_t i = 0; i < info->questProgressBlocks.size() && i < tasks.size(); ++i) {
                QuestProgressBlockView* block = info->questProgressBlocks[i].Get();
                if (!block) continue;
                // The coroutine is started on the block itself, so each block fills on its own,
                // while the timings come from the info controller that holds the block.
                block->StartCoroutine(block->ProgressFill(tasks[i].first, tasks[i].second,
                                                          info->fullFillDurationSeconds, info->updateDelaySeconds,
                                                          info->playFillTickSoundEverySeconds));
            }
        }
    });
}

// All three samples are partly done: 2 of 3, 25 of 40 (62.5%) and 1 of 2, so none of them reaches
// its goal.
std::vector<std::pair<float, float>> QuestPopupsTestSceneController::SampleMissionTasks() {
    return {{2, 3}, {25, 40}, {1, 2}};
}

PopupController* QuestPopupsTestSceneController::ShowOver() {
    return Open<QuestOverController>(QuestPopup::OVER,
                                     [](QuestOverController& popup) { popup.Setup(SampleOverInfo()); });
}

PopupController* QuestPopupsTestSceneController::ShowPromo() {
    engine::Ref<QuestPopupsTestSceneController> self(this);
    return Open<QuestPromoController>(QuestPopup::PROMO, [&](QuestPromoController& popup) {
        popup.Setup(Manager());
        QuestPromoView* view = popup.View();
        // Covers both a missing view and a view without the button; either way the popup opens,
        // only without the way on to the lobby.
        if (engine::UIButton* open = view ? view->openQuestButton.Get() : nullptr) {
            engine::Ref<QuestPromoController> promo(&popup);
            engine::EventDelegate::Add(open->onClick, [self, promo] {
                // The promo is hidden before the lobby is opened. The two handles are tested
                // separately, so the lobby still opens if the promo is already gone, and a
                // repeated click gets the open lobby back rather than a second one.
                if (QuestPromoController* p = promo.Get()) p->HideInternal(true);
                if (QuestPopupsTestSceneController* s = self.Get()) s->ShowQuestLobby();
            });
        }
    });
}

PopupController* QuestPopupsTestSceneController::ShowReward() {
    return Open<QuestRewardPopupController>(QuestPopup::REWARD,
                                            [](QuestRewardPopupController& popup) { popup.Setup(SampleReward()); });
}

PopupController* QuestPopupsTestSceneController::ShowYourReward() {
    return Open<QuestYourRewardPopupController>(
        QuestPopup::YOUR_REWARD, [](QuestYourRewardPopupController& popup) { popup.Setup(SampleReward()); });
}

namespace {

// The room's quest portal bundle, else its portal bundle (the art falls back to the plain portal).
std::string RoomArtUrl(const Game& room) {
    // An entry with an empty address counts as no quest portal, so the plain portal is tried next.
    if (room.PortalQuest && !room.PortalQuest->Url.empty()) return room.PortalQuest->Url;
    // A room with neither bundle gives an empty address; the callers pass it on and still open
    // their popup.
    return room.Portal ? room.Portal->Url : std::string();
}

}  // namespace

PopupController* QuestPopupsTestSceneController::ShowRoomCompleted() {
    std::shared_ptr<Game> room = SampleRoom();
    if (!room) return nullptr;
    const std::string url = RoomArtUrl(*room);
    return Open<QuestRoomCompletedPopupController>(QuestPopup::ROOM_COMPLETED, [&](QuestRoomCompletedPopupController& popup) {
        // The address may be that of either bundle, so the names of both objects are passed along
        // with it.
        popup.Setup(url, AssetBundleObject::PortalQuest, AssetBundleObject::Portal);
    });
}

PopupController* QuestPopupsTestSceneController::ShowRoomUnlocked() {
    std::shared_ptr<Game> room = SampleRoom();
    if (!room) return nullptr;
    // Copied out before the popup opens, in the same way as for the completed room, so both popups
    // show the same picture.
    const std::string url = RoomArtUrl(*room);
    return Open<QuestRoomUnlockedPopupController>(QuestPopup::ROOM_UNLOCKED, [&](QuestRoomUnlockedPopupController& popup) {
        popup.Setup(url, AssetBundleObject::PortalQuest, AssetBundleObject::Portal);
    });
}

engine::GameObject* QuestPopupsTestSceneController::ShowQuestLobby() {
    // While a lobby is open, another press returns it instead of stacking a second one. Once it is
    // destroyed the handle tests empty, and the next press makes a new one.
    if (engine::GameObject* open = openLobby.Get()) return open;
    if (!questLobby) {
        engine::Debug::LogError("QuestPopupsTestScene: no quest lobby template");
        return nullptr;
    }
    engine::GameObject* lobby = engine::Instantiate(questLobby);
    if (!lobby) return nullptr;
    // Stored before the controller is looked up, so a lobby without one is still remembered and
    // not made twice.
    openLobby = lobby;
    auto* controller = lobby->GetComponent<QuestLobbyController>();
    // Without the controller there is no timer to start and no back button to bind, but the lobby
    // is still shown and returned.
    if (!controller) return lobby;
    // The end time is counted from the moment of opening, so each new lobby starts with the same
    // time left.
    if (QuestTimerView* timer = controller->questTimerView.Get())
        timer->Initialize(TimeManager::UtcTime() + engine::TimeSpan(6, 4, 0, 0));
    if (engine::UIButton* back = controller->backToLobbyButton.Get()) {
        // The handler holds a handle to this lobby and not openLobby, so it can only close the
        // lobby whose button was pressed, and a click after the lobby is gone does nothing.
        engine::Ref<engine::GameObject> made(lobby);
        engine::EventDelegate::Add(back->onClick, [made] {
            if (engine::GameObject* l = made.Get()) engine::Destroy(l);
        });
    }
    return lobby;
}

// The strings are separate from the member names, so renaming a member does not rename its field.
// The lobby is a template to instantiate and goes through Asset; the others are references to
// components. openLobby is left out because it is set only while the scene runs.
void QuestPopupsTestSceneController::Reflect(engine::Fields& f) {
    f.Ref("amazingButton", amazingButton);
    f.Ref("amazingCompletedButton", amazingCompletedButton);
    f.Ref("completedButton", completedButton);
    f.Ref("loadingButton", loadingButton);
    f.Ref("missionButton", missionButton);
    f.Ref("overButton", overButton);
    f.Ref("promoButton", promoButton);
    f.Ref("rewardButton", rewardButton);
    f.Ref("yourRewardButton", yourRewardButton);
    f.Ref("roomCompletedButton", roomCompletedButton);
    f.Ref("roomUnlockedButton", roomUnlockedButton);
    f.Ref("questLobbyButton", questLobbyButton);
    f.Asset("questLobby", questLobby);
    f.Ref("statusLabel", statusLabel);
}
