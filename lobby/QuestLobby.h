#pragma once

#include <string>
#include <vector>

#include "engine/GameObject.h"

namespace engine {
class Animator;
class Fields;
class UIButton;
class UICenterOnChild;
class UILabel;
class UIScrollView;
}  // namespace engine
class AssetBundlesLoadersQueue;
class QuestTimerView;
class QuestYourRewardPopupController;
class ScrollButtons;

// The quest lobby's screen parts: references the template sets, for a quest provider to fill. The
// game has no quest, so none of them acts on its own.

// What opens a room or a chest: "Complete N rooms" and the section's reward count.
class QuestUnlockDescriptionView : public engine::Component {
public:
    engine::Ref<engine::UILabel> descriptionLabel;
    engine::Ref<engine::UILabel> sectionRewardCountLabel;
    void Reflect(engine::Fields& f);
};

// One quest room: its picture (from its bundle, a default until then), its button and lock text.
class QuestRoomView : public engine::Component {
public:
    engine::Ref<engine::GameObject> imageParent;
    engine::Ref<engine::GameObject> loading;
    engine::Ref<engine::GameObject> defaultImage;
    engine::Ref<QuestUnlockDescriptionView> unlockDescriptionView;
    engine::Ref<engine::UIButton> roomButton;
    engine::Ref<engine::Animator> animator;
    void Reflect(engine::Fields& f);
};

// A section's chest.
class QuestBoxView : public engine::Component {
public:
    engine::Ref<engine::UIButton> boxButton;
    engine::Ref<QuestUnlockDescriptionView> unlockDescriptionView;
    engine::Ref<engine::Animator> animator;
    void Reflect(engine::Fields& f);
};

// The quest's icon on the settings button.
class QuestSettingsButtonView : public engine::Component {
public:
    engine::Ref<engine::GameObject> loading;
    engine::Ref<engine::GameObject> iconAnchor;
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    void Reflect(engine::Fields& f);
};

// The quest lobby: rooms in a scrolled row with paging buttons, the chests, the timer, the menu and
// shop buttons' places and the way back to the lobby.
class QuestLobbyController : public engine::Component {
public:
    engine::Ref<engine::UIScrollView> lobbyScrollView;
    engine::Ref<engine::UICenterOnChild> centerOnChild;
    std::vector<engine::Ref<QuestRoomView>> rooms;
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    engine::Ref<ScrollButtons> buttons;
    engine::Ref<QuestTimerView> questTimerView;
    std::vector<engine::Ref<QuestBoxView>> questBoxes;
    engine::Ref<engine::GameObject> menuButtonAnchor;
    std::string menuButtonPath;
    engine::Ref<engine::GameObject> shopButtonAnchor;
    std::string shopButtonPath;
    engine::Ref<engine::UIButton> backToLobbyButton;
    std::vector<engine::Ref<engine::UILabel>> boostersRewardField;
    engine::Ref<QuestYourRewardPopupController> yourRewardPopup;
    std::string welcomeSound;
    void Reflect(engine::Fields& f);
};

void RegisterQuestLobbyComponents();
