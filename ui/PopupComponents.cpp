#include "ui/PopupComponents.h"

#include "content/DiskSpacePopups.h"
#include "core/ConsentPopups.h"
#include "engine/template/ComponentRegistry.h"
#include "lobby/RoomPopups.h"
#include "round_ui/ConfirmGameExitPopupController.h"
#include "ui/CameraController.h"
#include "ui/GameCharacterProvider.h"
#include "ui/MessagePopupControllers.h"
#include "ui/MessagePopupViews.h"
#include "backend/popups/BackendPopups.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"
#include "ui/RewardView.h"
#include "round_ui/RoundPopups.h"

void RegisterPopupComponents() {
    RegisterBackendPopupComponents();
    using R = engine::ComponentRegistry;
    R::Register<PopupController>("PopupController");
    R::Register<AnimatedPopupController>("AnimatedPopupController");
    R::Register<MessagePopupController>("MessagePopupController");
    R::Register<ConfirmationPopupController>("ConfirmationPopupController");
    R::Register<VerdaneConfirmationPopupController>("VerdaneConfirmationPopupController");
    R::Register<CharacterMessagePopupController>("CharacterMessagePopupController");
    R::Register<NotificationPopupController>("NotificationPopupController");
    R::Register<AutoHidedMessagePopupController>("AutoHidedMessagePopupController");
    R::Register<NotificationMessagePopupController>("NotificationMessagePopupController");
    R::Register<PopupView>("PopupView");
    R::Register<MessagePopupView>("MessagePopupView");
    R::Register<CharacterMessagePopupView>("CharacterMessagePopupView");
    R::Register<NotificationPopupView>("NotificationPopupView");
    R::Register<VerdaneConfirmationPopupView>("VerdaneConfirmationPopupView");
    R::Register<CharacterPopupView>("CharacterPopupView");
    R::Register<NotificationMessagePopupView>("NotificationMessagePopupView");
    R::Register<RewardView>("RewardView");
    R::Register<GameCharacterProvider>("GameCharacterProvider");
    R::Register<CameraController>("CameraController");
    // The round's popups and screen parts.
    RegisterRoundComponents();
    // The disk-space popups of the content downloads.
    RegisterDiskSpacePopupComponents();
    RegisterConsentPopupComponents();
    RegisterConfirmGameExitComponents();
    RegisterRoomPopupComponents();
}
