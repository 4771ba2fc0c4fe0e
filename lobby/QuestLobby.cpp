/*
 * Ties the quest lobby's components to the template system. The Reflect methods pair field names
 * with the members that receive them, so the screen parts need no code of their own to find their
 * objects. RegisterQuestLobbyComponents enters the types by name, and RegisterQuestComponents
 * calls it as the last step of the quest registration.
 */
#include "lobby/QuestLobby.h"

#include "content/LoadersQueues.h"
#include "engine/animation/Animation.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIScrollView.h"
#include "lobby/QuestPopups.h"
#include "lobby/QuestScreens.h"
#include "ui/ScrollButtons.h"

void QuestUnlockDescriptionView::Reflect(engine::Fields& f) {
    f.Ref("descriptionLabel", descriptionLabel);
    f.Ref("sectionRewardCountLabel", sectionRewardCountLabel);
}

void QuestRoomView::Reflect(engine::Fields& f) {
    f.Ref("imageParent", imageParent);
    f.Ref("loading", loading);
    f.Ref("defaultImage", defaultImage);
    f.Ref("unlockDescriptionView", unlockDescriptionView);
    f.Ref("roomButton", roomButton);
    f.Ref("animator", animator);
}

void QuestBoxView::Reflect(engine::Fields& f) {
    f.Ref("boxButton", boxButton);
    f.Ref("unlockDescriptionView", unlockDescriptionView);
    f.Ref("animator", animator);
}

void QuestSettingsButtonView::Reflect(engine::Fields& f) {
    f.Ref("loading", loading);
    f.Ref("iconAnchor", iconAnchor);
    f.Ref("loadersQueue", loadersQueue);
}

// Ref binds one object or component, Refs a list of them, and Value plain data such as the button
// paths and the sound name. The compiler cannot check the key strings against the members, so
// changing a key means changing the template data that uses it as well.
void QuestLobbyController::Reflect(engine::Fields& f) {
    f.Ref("lobbyScrollView", lobbyScrollView);
    f.Ref("centerOnChild", centerOnChild);
    f.Refs("rooms", rooms);
    f.Ref("loadersQueue", loadersQueue);
    f.Ref("buttons", buttons);
    f.Ref("questTimerView", questTimerView);
    f.Refs("questBoxes", questBoxes);
    f.Ref("menuButtonAnchor", menuButtonAnchor);
    f.Value("menuButtonPath", menuButtonPath);
    f.Ref("shopButtonAnchor", shopButtonAnchor);
    f.Value("shopButtonPath", shopButtonPath);
    f.Ref("backToLobbyButton", backToLobbyButton);
    f.Refs("boostersRewardField", boostersRewardField);
    f.Ref("yourRewardPopup", yourRewardPopup);
    f.Value("welcomeSound", welcomeSound);
}

void RegisterQuestLobbyComponents() {
    using R = engine::ComponentRegistry;
    R::Register<QuestUnlockDescriptionView>("QuestUnlockDescriptionView");
    R::Register<QuestRoomView>("QuestRoomView");
    R::Register<QuestBoxView>("QuestBoxView");
    R::Register<QuestSettingsButtonView>("QuestSettingsButtonView");
    R::Register<QuestLobbyController>("QuestLobbyController");
}
