/*
 * Passes what a quest popup has to show from its controller to its view. Most Setup methods here
 * get the typed view through View() and forward their arguments, doing nothing when the popup has
 * no view of that type. The loading and promotion controllers only keep the quest manager. The
 * Reflect methods bind the template's fields, and RegisterQuestPopupComponents makes the types
 * known by name.
 */
#include "lobby/QuestPopups.h"

#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "lobby/QuestProgressInfoView.h"
#include "ui/PuzzleViews.h"
#include "ui/RewardView.h"

// The download manager is unnamed because nothing here uses it. Only the quest manager is kept,
// replacing a reference the template may have set.
void QuestLoadingController::Setup(DownloadManager*, QuestManager* manager) { questManager = manager; }

void QuestLoadingController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Ref("questManager", questManager);
}

void QuestMissionPopupView::Reflect(engine::Fields& f) {
    // The inherited fields are bound by the base class, so leaving this call out would leave them
    // unset.
    PortalInfoPopupViewTabbed::Reflect(f);
    f.Ref("missionPanel", missionPanel);
    f.Ref("tabbedInfo", tabbedInfo);
    f.Ref("soloInfo", soloInfo);
    f.Ref("tabbedPuzzleView", tabbedPuzzleView);
    f.Ref("tabbedPuzzlePanel", tabbedPuzzlePanel);
    f.Refs("taskInfoControllers", taskInfoControllers);
}

void QuestMissionPopupController::Reflect(engine::Fields& f) {
    PortalInfoPopupController::Reflect(f);
    f.Ref("moreInfoButton", moreInfoButton);
}

// The data goes straight to the view and no copy is kept in the controller, so a call made while
// View() is null has no later effect.
void QuestOverController::Setup(const QuestOverPopupInfo& info) {
    if (QuestOverView* view = View()) view->Setup(info);
}

void QuestPromoView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("openQuestButton", openQuestButton);
    f.Ref("questBoostersCountLabel", questBoostersCountLabel);
}

void QuestPromoController::Setup(QuestManager* manager) { questManager = manager; }

void QuestPromoController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Ref("questManager", questManager);
}

// The 1 is the multiplier, so the reward's amounts are shown as given. Without a reward view in
// the template the popup opens with no reward filled in.
void QuestRewardPopupView::Setup(const QuestReward& reward) {
    if (RewardView* view = rewardView.Get()) view->Initialize(reward, 1);
}

void QuestRewardPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("rewardView", rewardView);
}

void QuestRewardPopupController::Setup(const QuestReward& reward) {
    if (QuestRewardPopupView* view = View()) view->Setup(reward);
}

// QuestYourRewardPopupView inherits this Setup from QuestRewardPopupView, so both reward popups
// fill their view in the same way.
void QuestYourRewardPopupController::Setup(const QuestReward& reward) {
    if (QuestYourRewardPopupView* view = View()) view->Setup(reward);
}

// The view tries customPrefabName first and falls back to prefabName. It throws when the loaded
// bundle yields neither, and that exception passes through here if the bundle was already loaded.
void QuestRoomCompletedPopupController::Setup(const std::string& bundleUrl, const std::string& customPrefabName,
                                              const std::string& prefabName) {
    if (QuestRoomCompletedPopupView* view = View()) view->Setup(bundleUrl, customPrefabName, prefabName);
}

void QuestRoomUnlockedPopupController::Setup(const std::string& bundleUrl, const std::string& customPrefabName,
                                             const std::string& prefabName) {
    if (QuestRoomUnlockedPopupView* view = View()) view->Setup(bundleUrl, customPrefabName, prefabName);
}

// QuestLoadingView, QuestOverView and the two room picture views are not entered here, because
// RegisterQuestComponents enters them itself before it calls this function.
void RegisterQuestPopupComponents() {
    using R = engine::ComponentRegistry;
    R::Register<QuestAmazingPopupController>("QuestAmazingPopupController");
    R::Register<QuestAmazingPopupView>("QuestAmazingPopupView");
    R::Register<QuestAmazingCompletedController>("QuestAmazingCompletedController");
    R::Register<QuestAmazingCompletedView>("QuestAmazingCompletedView");
    R::Register<QuestCompletedPopupController>("QuestCompletedPopupController");
    R::Register<QuestCompletedPopupView>("QuestCompletedPopupView");
    R::Register<QuestLoadingController>("QuestLoadingController");
    R::Register<QuestMissionPopupController>("QuestMissionPopupController");
    R::Register<QuestMissionPopupView>("QuestMissionPopupView");
    R::Register<QuestOverController>("QuestOverController");
    R::Register<QuestPromoController>("QuestPromoController");
    R::Register<QuestPromoView>("QuestPromoView");
    R::Register<QuestRewardPopupController>("QuestRewardPopupController");
    R::Register<QuestRewardPopupView>("QuestRewardPopupView");
    R::Register<QuestYourRewardPopupController>("QuestYourRewardPopupController");
    R::Register<QuestYourRewardPopupView>("QuestYourRewardPopupView");
    R::Register<QuestRoomCompletedPopupController>("QuestRoomCompletedPopupController");
    R::Register<QuestRoomUnlockedPopupController>("QuestRoomUnlockedPopupController");
}
