/*
 * Enters the component types that popups and related screens are built from into the engine's
 * component registry, each under a text name. Types from the ui folder are mostly registered one
 * by one here, while other areas are brought in through their own registration functions. Control
 * runs straight through once, with no conditions and no result to check.
 */
#include "ui/PopupComponents.h"

#include "backend/popups/BackendPopups.h"
#include "content/DiskSpacePopups.h"
#include "devtools/DevtoolsComponents.h"
#include "engine/template/ComponentRegistry.h"
#include "game/GameComponents.h"
#include "lobby/QuestScreens.h"
#include "lobby/RoomPopups.h"
#include "monetization/ShopComponents.h"
#include "progression/ProgressionComponents.h"
#include "round_ui/ConfirmGameExitPopupController.h"
#include "round_ui/RoundPopups.h"
#include "social/CrossPromotionPopup.h"
#include "social/FriendsPopups.h"
#include "social/GiftsPopup.h"
#include "ui/AvatarController.h"
#include "ui/AvatarViews.h"
#include "ui/CameraController.h"
#include "ui/ConsentPopups.h"
#include "ui/CustomToggle.h"
#include "ui/EscapeButtonHandler.h"
#include "ui/GameCharacterProvider.h"
#include "ui/GameSpeedPopup.h"
#include "ui/MessagePopupControllers.h"
#include "ui/MessagePopupViews.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"
#include "ui/ProfilePopup.h"
#include "ui/ProfileSettingsAvatarPopup.h"
#include "ui/PuzzleViews.h"
#include "ui/RewardView.h"
#include "ui/SelectCountryPopup.h"
#include "ui/SettingsPopup.h"
#include "ui/SupportPopups.h"
#include "ui/XPView.h"

// Must run before anything looks these names up, since a type can only be found once it has been
// registered.
void RegisterPopupComponents() {
    RegisterBackendPopupComponents();
    // Called without any condition, so the devtools components are registered whenever the popups
    // are.
    RegisterDevtoolsComponents();
    using R = engine::ComponentRegistry;
    // The name is a literal separate from the type. Renaming a class leaves the text as it was,
    // and the compiler does not notice when the two differ.
    R::Register<PopupController>("PopupController");
    R::Register<AnimatedPopupController>("AnimatedPopupController");
    R::Register<MessagePopupController>("MessagePopupController");
    R::Register<ConfirmationPopupController>("ConfirmationPopupController");
    // Registered beside ConfirmationPopupController under its own name, not in its place, so both
    // stay available.
    R::Register<VerdaneConfirmationPopupController>("VerdaneConfirmationPopupController");
    R::Register<CharacterMessagePopupController>("CharacterMessagePopupController");
    R::Register<NotificationPopupController>("NotificationPopupController");
    // The spelling "Hided" is part of the name and has to match wherever the component is named.
    R::Register<AutoHidedMessagePopupController>("AutoHidedMessagePopupController");
    R::Register<NotificationMessagePopupController>("NotificationMessagePopupController");
    R::Register<PopupView>("PopupView");
    R::Register<EscapeButtonHint>("EscapeButtonHint");
    R::Register<MessagePopupView>("MessagePopupView");
    R::Register<CharacterMessagePopupView>("CharacterMessagePopupView");
    R::Register<NotificationPopupView>("NotificationPopupView");
    R::Register<VerdaneConfirmationPopupView>("VerdaneConfirmationPopupView");
    // Not the same type as CharacterMessagePopupView above, despite the close names.
    R::Register<CharacterPopupView>("CharacterPopupView");
    R::Register<NotificationMessagePopupView>("NotificationMessagePopupView");
    R::Register<RewardView>("RewardView");
    // This and the camera controller are not popup views or controllers, but share the same
    // registry.
    R::Register<GameCharacterProvider>("GameCharacterProvider");
    R::Register<CameraController>("CameraController");
    // The round's popups and screen parts.
    RegisterRoundComponents();
    // The cards' aids and the exotic games.
    RegisterGameComponents();
    // The disk-space popups of the content downloads.
    RegisterDiskSpacePopupComponents();
    // Whole groups again: a new component in one of these areas belongs in that area's function,
    // not in this list.
    RegisterConsentPopupComponents();
    RegisterConfirmGameExitComponents();
    RegisterRoomPopupComponents();
    RegisterQuestComponents();
    // A popup here is usually a controller and a view, two components with two names, so adding
    // one takes two lines.
    R::Register<GameSpeedPopupController>("GameSpeedPopupController");
    R::Register<GameSpeedPopupView>("GameSpeedPopupView");
    R::Register<AvatarView>("AvatarView");
    R::Register<PlayerView>("PlayerView");
    // "Toogle" is spelled alike in class and text; correcting only the text would change the
    // registered name.
    R::Register<AvatarToogleItem>("AvatarToogleItem");
    R::Register<ProfileSettingsAvatarPopupView>("ProfileSettingsAvatarPopupView");
    R::Register<ProfileSettingsAvatarPopupController>("ProfileSettingsAvatarPopupController");
    R::Register<CountryToogleItem>("CountryToogleItem");
    R::Register<SelectCountryPopupView>("SelectCountryPopupView");
    // The country popup has two views but one controller in this list, whereas the settings popup
    // below has a second controller as well.
    R::Register<SelectCountryVerdanePopupView>("SelectCountryVerdanePopupView");
    R::Register<SelectCountryPopupController>("SelectCountryPopupController");
    R::Register<ProfilePopupView>("ProfilePopupView");
    R::Register<ProfilePopupController>("ProfilePopupController");
    R::Register<SupportPopupView>("SupportPopupView");
    R::Register<SupportPopupController>("SupportPopupController");
    R::Register<DeleteAccountPopupView>("DeleteAccountPopupView");
    R::Register<DeleteAccountPopupController>("DeleteAccountPopupController");
    R::Register<RateUsPopupView>("RateUsPopupView");
    R::Register<RateUsPopupController>("RateUsPopupController");
    R::Register<AvatarController>("AvatarController");
    // The toggles are general controls, registered singly so that each kind can be named by
    // itself.
    R::Register<CustomToggle>("CustomToggle");
    R::Register<AnimatedToggle>("AnimatedToggle");
    R::Register<ToggleWithSlider>("ToggleWithSlider");
    R::Register<XPView>("XPView");
    R::Register<SettingsPopupView>("SettingsPopupView");
    R::Register<SettingsPopupViewVerdane>("SettingsPopupViewVerdane");
    R::Register<SettingsPopupController>("SettingsPopupController");
    R::Register<SettingsPopupControllerVerdane>("SettingsPopupControllerVerdane");
    R::Register<PuzzleView>("PuzzleView");
    R::Register<PuzzleViewVerdane>("PuzzleViewVerdane");
    // The shop's, the purchases' and the VIP club's.
    RegisterShopComponents();
    // Daily tasks, rewards, level-up, the bonus wheel and the kitty gift shop.
    RegisterProgressionComponents();
    // The friends popups.
    RegisterFriendsPopupComponents();
    // Cross promotion and gifts, like the friends popups, come from the social folder and keep
    // their own lists.
    RegisterCrossPromotionComponents();
    RegisterGiftsPopupComponents();
}
