#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/template/Template.h"
#include "lobby/QuestScreens.h"

namespace engine {
class Fields;
class UIButton;
class UILabel;
}  // namespace engine
class Game;
class PopupController;

// A component without behaviour, kept as the example of a scene's plain entity.
class EntityFileExample : public engine::Component {
public:
    void Reflect(engine::Fields&) {}
};

// The quest popups test scene: one button per quest popup, each opening its popup through the popups
// manager with sample values (the game has no quest that would), and one for the quest lobby.
class QuestPopupsTestSceneController : public engine::Component {
public:
    engine::Ref<engine::UIButton> amazingButton;
    engine::Ref<engine::UIButton> amazingCompletedButton;
    engine::Ref<engine::UIButton> completedButton;
    engine::Ref<engine::UIButton> loadingButton;
    engine::Ref<engine::UIButton> missionButton;
    engine::Ref<engine::UIButton> overButton;
    engine::Ref<engine::UIButton> promoButton;
    engine::Ref<engine::UIButton> rewardButton;
    engine::Ref<engine::UIButton> yourRewardButton;
    engine::Ref<engine::UIButton> roomCompletedButton;
    engine::Ref<engine::UIButton> roomUnlockedButton;
    engine::Ref<engine::UIButton> questLobbyButton;
    engine::TemplatePtr questLobby;
    // What the last button did.
    engine::Ref<engine::UILabel> statusLabel;

    // Each is null (with a message in the log) when the popups manager, the room or the template is
    // missing.
    PopupController* ShowAmazing();
    PopupController* ShowAmazingCompleted();
    PopupController* ShowCompleted();
    // Polls the first room's scene bundle as the quest lobby's download.
    PopupController* ShowLoading();
    // The room-info popup of the first room as a mission, its tasks filling to sample counts.
    PopupController* ShowMission();
    PopupController* ShowOver();
    PopupController* ShowPromo();
    PopupController* ShowReward();
    PopupController* ShowYourReward();
    // The first room's quest portal (its plain portal when it has none) as the quest room's picture.
    PopupController* ShowRoomCompleted();
    PopupController* ShowRoomUnlocked();
    // The quest lobby over the scene; its back button closes it again.
    engine::GameObject* ShowQuestLobby();

    // The running quest manager; the scene starts one (the second skin's kind, the same in all but
    // name) with a loaders queue of its own when there is none, and it stays like every manager.
    static QuestManager* Manager();
    static QuestReward SampleReward();
    static QuestOverPopupInfo SampleOverInfo();
    // The mission's three tasks: (done, needed) each.
    static std::vector<std::pair<float, float>> SampleMissionTasks();
    // The first room of the catalogue, or null.
    static std::shared_ptr<Game> SampleRoom();

    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    void Status(const std::string& text);
    engine::Ref<engine::GameObject> openLobby;
};
