/*
 * Declares the quest popups as pairs of a controller and a view. The controller is what calling
 * code sets up, while the view holds the template's references and does the showing. A controller
 * reaches its view through a typed accessor that casts PopupView(), and gets null when the view is
 * absent or of another type. Some views are declared here, and the loading, quest-over and room
 * picture views come with the quest screens.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "lobby/QuestScreens.h"
#include "lobby/RoomPopups.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
// Forward declarations are enough because these classes are only held through Ref or passed as
// pointers here. Code that uses their members has to include their headers.
class Fields;
class UIButton;
class UILabel;
class UIPanel;
}  // namespace engine
class DownloadManager;
class PuzzleView;
class QuestProgressInfoView;
class RewardView;

// The keys of the quest popups in the popup template table.
struct QuestPopup {
    // These are table keys, not the names the components are registered under: the key
    // "QuestAmazing" belongs with the types QuestAmazingPopupController and QuestAmazingPopupView.
    static constexpr const char* AMAZING = "QuestAmazing";
    static constexpr const char* AMAZING_COMPLETED = "QuestAmazingCompleted";
    static constexpr const char* COMPLETED = "QuestCompleted";
    static constexpr const char* LOADING = "QuestLoading";
    static constexpr const char* MISSION = "QuestMission";
    static constexpr const char* OVER = "QuestOver";
    static constexpr const char* PROMO = "QuestPromo";
    static constexpr const char* REWARD = "QuestReward";
    static constexpr const char* YOUR_REWARD = "QuestYourReward";
    static constexpr const char* ROOM_COMPLETED = "QuestRoomCompleted";
    static constexpr const char* ROOM_UNLOCKED = "QuestRoomUnlocked";
};

// ----- notices without set-up -----

class QuestAmazingPopupView : public PopupView {
public:
    // Adds no fields of its own and only passes the reader on to the base view.
    void Reflect(engine::Fields& f) { PopupView::Reflect(f); }
};
// The empty class gives the popup a type of its own to register, and its behaviour is all
// inherited.
class QuestAmazingPopupController : public AnimatedPopupController {};

class QuestAmazingCompletedView : public PopupView {
public:
    void Reflect(engine::Fields& f) { PopupView::Reflect(f); }
};
class QuestAmazingCompletedController : public AnimatedPopupController {};

class QuestCompletedPopupView : public PopupView {
public:
    void Reflect(engine::Fields& f) { PopupView::Reflect(f); }
};
class QuestCompletedPopupController : public AnimatedPopupController {};

// ----- the quest lobby's download -----

class QuestLoadingController : public AnimatedPopupController {
public:
    engine::Ref<QuestManager> questManager;
    // The view polls the download (QuestLoadingView::Setup); the controller has nothing to do.
    void Setup(DownloadManager* downloadManager, QuestManager* manager);
    // PopupView() is the controller's inherited accessor here, not the view class of the same
    // name. The cast gives null for a missing view as well as for one of another type, so callers
    // have to check the result.
    QuestLoadingView* View() { return dynamic_cast<QuestLoadingView*>(PopupView()); }
    void Reflect(engine::Fields& f);
};

// ----- a mission: the room-info popup of a quest room with its tasks -----

class QuestMissionPopupView : public PortalInfoPopupViewTabbed {
public:
    engine::Ref<engine::GameObject> missionPanel;
    engine::Ref<engine::GameObject> tabbedInfo;
    engine::Ref<engine::GameObject> soloInfo;
    engine::Ref<PuzzleView> tabbedPuzzleView;
    engine::Ref<engine::UIPanel> tabbedPuzzlePanel;
    // The mission's task blocks, for a quest provider to fill.
    std::vector<engine::Ref<QuestProgressInfoView>> taskInfoControllers;
    void Reflect(engine::Fields& f);
};

class QuestMissionPopupController : public PortalInfoPopupController {
public:
    engine::Ref<engine::UIButton> moreInfoButton;
    // Null when the popup's view is not a mission view, for example a plain tabbed room-info view.
    QuestMissionPopupView* MissionView() { return dynamic_cast<QuestMissionPopupView*>(PopupView()); }
    void Reflect(engine::Fields& f);
};

// ----- the end of a quest -----

class QuestOverController : public AnimatedPopupController {
public:
    // Has an effect only once the view exists, since the info is not stored for later.
    void Setup(const QuestOverPopupInfo& info);
    QuestOverView* View() { return dynamic_cast<QuestOverView*>(PopupView()); }
};

// ----- the promotion -----

class QuestPromoView : public PopupView {
public:
    engine::Ref<engine::UIButton> openQuestButton;
    engine::Ref<engine::UILabel> questBoostersCountLabel;
    void Reflect(engine::Fields& f);
};

class QuestPromoController : public AnimatedPopupController {
public:
    // Can be filled from two sides: by the template through Reflect, and by Setup, which
    // overwrites it.
    engine::Ref<QuestManager> questManager;
    // Nothing to set up: the promotion's texts are the template's.
    void Setup(QuestManager* manager);
    QuestPromoView* View() { return dynamic_cast<QuestPromoView*>(PopupView()); }
    void Reflect(engine::Fields& f);
};

// ----- rewards -----

// A reward dictionary shown once (multiplier 1).
class QuestRewardPopupView : public PopupView {
public:
    // May be unset, in which case Setup shows nothing.
    engine::Ref<RewardView> rewardView;
    void Setup(const QuestReward& reward);
    void Reflect(engine::Fields& f);
};

class QuestRewardPopupController : public AnimatedPopupController {
public:
    void Setup(const QuestReward& reward);
    QuestRewardPopupView* View() { return dynamic_cast<QuestRewardPopupView*>(PopupView()); }
};

// Adds no members, but as a separate type it can be registered under its own name and be told
// apart by the cast in QuestYourRewardPopupController::View.
class QuestYourRewardPopupView : public QuestRewardPopupView {};

class QuestYourRewardPopupController : public AnimatedPopupController {
public:
    void Setup(const QuestReward& reward);
    QuestYourRewardPopupView* View() { return dynamic_cast<QuestYourRewardPopupView*>(PopupView()); }
};

// ----- a quest room's picture -----

class QuestRoomCompletedPopupController : public AnimatedPopupController {
public:
    // An empty bundleUrl makes the view return at once and leave its picture as it is.
    void Setup(const std::string& bundleUrl, const std::string& customPrefabName, const std::string& prefabName);
    QuestRoomCompletedPopupView* View() { return dynamic_cast<QuestRoomCompletedPopupView*>(PopupView()); }
};

class QuestRoomUnlockedPopupController : public AnimatedPopupController {
public:
    void Setup(const std::string& bundleUrl, const std::string& customPrefabName, const std::string& prefabName);
    // The unlocked view derives from the completed one and adds a lock drawn above the picture.
    // The cast asks for the derived type, so a plain completed view gives null here.
    QuestRoomUnlockedPopupView* View() { return dynamic_cast<QuestRoomUnlockedPopupView*>(PopupView()); }
};

// Called by RegisterQuestComponents, so a caller of that function does not need this one.
void RegisterQuestPopupComponents();
