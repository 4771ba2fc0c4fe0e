/*
 * Runs the settings menu: a view that turns clicks and toggles into events, and a controller that
 * answers them with analytics, popups, backend calls and audio changes.
 * PopupsManager::ShowSettingsPopup gets the controller, fills it through Initialize and only then
 * shows it; Initialize hands the view its starting state, and the Start methods connect buttons to
 * events and events to handlers. The controller reaches some game features through a shared set of
 * hooks, which may be empty. The two skins share the base view and add their own layout steps
 * after it.
 */
#include "ui/SettingsPopup.h"

#include <stdexcept>
#include <string>
#include <typeinfo>

#include "analytics/Analytic.h"
#include "backend/PlayFabManager.h"
#include "backend/SignInWithAppleManager.h"
#include "core/ApplicationManager.h"
#include "core/AudioManager.h"
#include "core/GameContext.h"
#include "core/LoadingScreen.h"
#include "core/Logger.h"
#include "core/PrivacyOptionsShower.h"
#include "core/PrivacyPolicyManager.h"
#include "core/RoutineUtility.h"
#include "core/ScenesManager.h"
#include "core/config/ApplicationConfig.h"
#include "core/config/BingoConfig.h"
#include "core/config/GameFlow.h"
#include "core/config/Localisation.h"
#include "engine/Application.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "player/Player.h"
#include "ui/ConfirmGameExitPopupController.h"
#include "ui/AvatarViews.h"
#include "ui/CountryFlag.h"
#include "ui/CustomToggle.h"
#include "ui/PopupsManager.h"
#include "ui/XPView.h"

namespace {
// Takes null, so a skin may leave a widget unset and callers needn't test each one.
void SetActive(engine::GameObject* object, bool active) {
    if (object) object->SetActive(active);
}
void SetActive(engine::Component* component, bool active) {
    if (component) component->gameObject().SetActive(active);
}
void SetToggle(CustomToggle* toggle, bool value) {
    if (toggle) toggle->SetValue(value);
}
}  // namespace

// ----- the shared view -----

engine::GameObject* SettingsPopupViewBase::ReturnToLobbyButton() const {
    return returnToLobbyButtonWidget.Get();
}

void SettingsPopupViewBase::Initialize(Player* player, AudioSettings audioSettings, bool showLobbyButton,
                                       bool showQuestButton, SocialMode socialMode, FriendsMode /*mode*/,
                                       bool isGDPRApplies) {
    if (PlayerView* view = playerView.Get()) view->Initialize(player);
    ShowSocialButtons(socialMode);
    // The quest button wins: if both are asked for, only that one is shown.
    SetActive(returnToLobbyButtonWidget.Get(), showLobbyButton && !showQuestButton);
    SetActive(returnToQuestButtonWidget.Get(), showQuestButton);
    SetActive(privacyOptionsButton.Get(), isGDPRApplies);
    if (player) CountryFlag::ShowAndStore(flagSprite.Get(), player->PersonalData());
    SetToggle(voiceToggle.Get(), audioSettings.Voice);
    SetToggle(soundToggle.Get(), audioSettings.Sound);
    SetToggle(musicToggle.Get(), audioSettings.Music);
    SetToggle(rhymesToggle.Get(), audioSettings.Rhymes);
}

// Each of the four buttons is switched on or off, so nothing stays from an earlier mode.
// SignInWithAppleOrFacebook shows the Apple button with additionalFacebookButton, not
// loginToFacebook; None hides all four.
void SettingsPopupViewBase::ShowSocialButtons(SocialMode socialMode) {
    auto mode = static_cast<std::int32_t>(socialMode);
    // An enum can carry a foreign integer through a cast, so the range is tested before any of the
    // buttons changes.
    if (mode < 0 || mode > 4) throw std::out_of_range("socialMode");
    SetActive(loginToFacebook.Get(), socialMode == SocialMode::FacebookLogin);
    SetActive(logoutToFacebook.Get(), socialMode == SocialMode::FacebookLogout);
    SetActive(additionalFacebookButton.Get(), socialMode == SocialMode::SignInWithAppleOrFacebook);
    SetActive(signInWithAppleButton.Get(),
              socialMode == SocialMode::SignInWithApple || socialMode == SocialMode::SignInWithAppleOrFacebook);
}

void SettingsPopupViewBase::Start() {
    PopupView::Start();
    engine::Ref<SettingsPopupViewBase> self(this);
    // Builds a click handler from a pointer to an event member, so one lambda serves all the plain
    // buttons below. The handler holds a Ref and does nothing once the view is gone.
    auto raise = [self](engine::Event<> ISettingsPopupView::*event) {
        return [self, event] {
            if (SettingsPopupViewBase* view = self.Get()) (view->*event).Invoke();
        };
    };
    using V = ISettingsPopupView;
    EngineObjectUtility::SetClickHandler(gameSpeedButton.Get(), raise(&V::GameSpeed));
    EngineObjectUtility::SetClickHandler(profileButton.Get(), raise(&V::ProfileClicked));
    EngineObjectUtility::SetClickHandler(loginToFacebook.Get(), raise(&V::FacebookLoginButtonClicked));
    EngineObjectUtility::SetClickHandler(additionalFacebookButton.Get(), raise(&V::FacebookLoginButtonClicked));
    EngineObjectUtility::SetClickHandler(logoutToFacebook.Get(), raise(&V::FacebookLogoutButtonClicked));
    if (engine::GameObject* lobby = returnToLobbyButtonWidget.Get())
        EngineObjectUtility::SetClickHandler(lobby->GetComponent<engine::UIButton>(), raise(&V::ReturnToLobby));
    EngineObjectUtility::SetClickHandler(privacyPolicyButton.Get(), raise(&V::PrivacyPolicyButtonClicked));
    EngineObjectUtility::SetClickHandler(privacyOptionsButton.Get(), raise(&V::PrivacyOptionsButtonClicked));
    EngineObjectUtility::SetClickHandler(restorePurchasesButton.Get(), raise(&V::RestorePurchasesButtonClicked));
    EngineObjectUtility::SetClickHandler(howToPlayButton.Get(), raise(&V::HowToPlay));
    EngineObjectUtility::SetClickHandler(supportButton.Get(), raise(&V::Support));
    EngineObjectUtility::SetClickHandler(deleteMyAccountButton.Get(), raise(&V::DeleteMyAccountButtonClicked));
    EngineObjectUtility::SetClickHandler(termsOfUseButton.Get(), raise(&V::TermsOfUseButtonClicked));
    EngineObjectUtility::SetClickHandler(signInWithAppleButton.Get(), raise(&V::SignInWithAppleButtonClicked));
    EngineObjectUtility::SetClickHandler(doNotSellMyDataButton.Get(), raise(&V::DoNotSellMyDataButtonClicked));

    // The same for toggles, except that the value is read from the toggle when its event arrives,
    // so listeners get the state at that moment.
    auto follow = [self](engine::Ref<CustomToggle> toggle, engine::Event<bool> ISettingsPopupView::*event) {
        return [self, toggle, event] {
            SettingsPopupViewBase* view = self.Get();
            CustomToggle* source = toggle.Get();
            if (view && source) (view->*event).Invoke(source->Value());
        };
    };
    if (CustomToggle* t = musicToggle.Get()) musicChanged = t->ValueChanged.Add(follow(musicToggle, &V::MusicStateChanged));
    if (CustomToggle* t = soundToggle.Get()) soundChanged = t->ValueChanged.Add(follow(soundToggle, &V::SoundStateChanged));
    if (CustomToggle* t = voiceToggle.Get()) voiceChanged = t->ValueChanged.Add(follow(voiceToggle, &V::VoiceStateChanged));
    if (CustomToggle* t = rhymesToggle.Get())
        rhymesChanged = t->ValueChanged.Add(follow(rhymesToggle, &V::RhymesStateChanged));
}

void SettingsPopupViewBase::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("playerView", playerView);
    f.Ref("flagSprite", flagSprite);
    f.Ref("gameSpeedButton", gameSpeedButton);
    f.Ref("loginToFacebook", loginToFacebook);
    f.Ref("logoutToFacebook", logoutToFacebook);
    f.Ref("profileButton", profileButton);
    f.Ref("privacyPolicyButton", privacyPolicyButton);
    f.Ref("restorePurchasesButton", restorePurchasesButton);
    f.Ref("howToPlayButton", howToPlayButton);
    f.Ref("supportButton", supportButton);
    f.Ref("privacyOptionsButton", privacyOptionsButton);
    f.Ref("doNotSellMyDataButton", doNotSellMyDataButton);
    f.Ref("deleteMyAccountButton", deleteMyAccountButton);
    f.Ref("returnToLobbyButtonWidget", returnToLobbyButtonWidget);
    f.Ref("returnToQuestButtonWidget", returnToQuestButtonWidget);
    f.Ref("termsOfUseButton", termsOfUseButton);
    f.Ref("additionalFacebookButton", additionalFacebookButton);
    f.Ref("signInWithAppleButton", signInWithAppleButton);
    f.Ref("musicToggle", musicToggle);
    f.Ref("soundToggle", soundToggle);
    f.Ref("voiceToggle", voiceToggle);
    f.Ref("rhymesToggle", rhymesToggle);
}

// ----- the skins -----

void SettingsPopupView::Initialize(Player* player, AudioSettings audioSettings, bool showLobbyButton,
                                   bool showQuestButton, SocialMode socialMode, FriendsMode mode, bool isGDPRApplies) {
    // The base goes first: it decides which of the shared buttons are visible, and the layout at
    // the end depends on that.
    SettingsPopupViewBase::Initialize(player, audioSettings, showLobbyButton, showQuestButton, socialMode, mode,
                                      isGDPRApplies);
    // Without a player the classic view is shown, but it isn't filled.
    bool vip = player && player->ExperienceMode == XPMode::VIP;
    SetActive(vipXPView.Get(), vip);
    SetActive(classicXPView.Get(), !vip);
    if (XPView* shown = vip ? vipXPView.Get() : classicXPView.Get(); shown && player)
        shown->Initialize(player->Level(), player->LevelProgress());
    // The base view ignores the mode, so it takes effect here. Only Disabled touches the button;
    // in other modes it keeps the state it had.
    if (mode == FriendsMode::Disabled) SetActive(inviteFriendsButton.Get(), false);
    // The grid is laid out after the last button is hidden, then the scroll view is reset over the
    // new layout; the other order would reset it against the old positions.
    if (engine::UIGrid* grid = buttonsGrid.Get()) grid->Reposition();
    if (engine::UIScrollView* view = scroll.Get()) view->ResetPosition();
}

void SettingsPopupView::Start() {
    SettingsPopupViewBase::Start();
    engine::Ref<SettingsPopupView> self(this);
    EngineObjectUtility::SetClickHandler(inviteFriendsButton.Get(), [self] {
        if (SettingsPopupView* view = self.Get()) view->InviteFriendsButtonClicked.Invoke();
    });
}

void SettingsPopupView::Reflect(engine::Fields& f) {
    SettingsPopupViewBase::Reflect(f);
    f.Ref("classicXPView", classicXPView);
    f.Ref("vipXPView", vipXPView);
    f.Ref("buttonsGrid", buttonsGrid);
    f.Ref("scroll", scroll);
    f.Ref("inviteFriendsButton", inviteFriendsButton);
}

void SettingsPopupViewVerdane::Initialize(Player* player, AudioSettings audioSettings, bool showLobbyButton,
                                          bool showQuestButton, SocialMode socialMode, FriendsMode mode,
                                          bool isGDPRApplies) {
    SettingsPopupViewBase::Initialize(player, audioSettings, showLobbyButton, showQuestButton, socialMode, mode,
                                      isGDPRApplies);
    if (engine::UIGrid* grid = buttonsGrid.Get()) grid->Reposition();
}

void SettingsPopupViewVerdane::Reflect(engine::Fields& f) {
    SettingsPopupViewBase::Reflect(f);
    f.Ref("buttonsGrid", buttonsGrid);
    f.Ref("questButtonView", questButtonView);
}

// ----- the controller -----

namespace {

// One set for all controllers, made on first use, so SetHooks can run before any menu exists.
// Callers test a hook before they call it.
SettingsPopupController::Hooks& MenuHooks() {
    static SettingsPopupController::Hooks hooks;
    return hooks;
}

}  // namespace

// Replaces the whole set: a hook left out of the new one is gone, not kept. A missing hook means
// that Facebook is unavailable, no round is in play, restoring does nothing or an invitation
// counts as failed.
void SettingsPopupController::SetHooks(Hooks hooks) {
    MenuHooks() = std::move(hooks);
}

// The handlers work from the fields stored here, so this has to run before the menu is used. The
// quest manager is ignored and isQuest is cleared, so the view is told to hide the quest button.
void SettingsPopupController::Initialize(bool invokesFromLobby, QuestManager* /*questManager*/, bool hasCards,
                                         Player* player, AudioManager* audioManager, ScenesManager* scenesManager,
                                         std::shared_ptr<const ApplicationConfig> config,
                                         PlayFabManager* playFabManager, PopupsManager* popupsManager,
                                         PrivacyPolicyManager* privacyPolicyManager,
                                         SignInWithAppleManager* signInWithAppleManager, FriendsMode mode) {
    this->player = player;
    this->audioManager = audioManager;
    this->scenesManager = scenesManager;
    this->config = std::move(config);
    this->playFabManager = playFabManager;
    this->popupsManager = popupsManager;
    this->privacyPolicyManager = privacyPolicyManager;
    this->signInWithAppleManager = signInWithAppleManager;
    isLobby = invokesFromLobby;
    isQuest = false;
    hasBoughtCards = hasCards;
    gameObject().SetActive(true);
    view = dynamic_cast<ISettingsPopupView*>(PopupView());
    // A popup without a settings view can't be filled, so this throws, whereas Start just returns.
    if (!view) throw std::bad_cast();
    ISettingsPopupView::AudioSettings audio;
    // The four values are matched by position, so they must stay in the field order of
    // AudioSettings. Without an audio manager the view gets that struct's defaults.
    if (audioManager) audio = {audioManager->Music(), audioManager->Sound(), audioManager->Voice(),
                               audioManager->Rhymes()};
    bool gdpr = privacyPolicyManager && privacyPolicyManager->IsGDPRApplicable();
    // GetSocialMode reads player and playFabManager, which is why the fields are stored first. The
    // lobby button is offered only when the menu wasn't opened from the lobby.
    view->Initialize(player, audio, !invokesFromLobby, isQuest, GetSocialMode(), mode, gdpr);
}

// Works out which sign-in buttons to offer. A connected Facebook account outranks Apple: with both
// services available, a connected player gets FacebookLogout alone, and an unconnected one gets
// SignInWithAppleOrFacebook. Without Facebook the connection has no effect, and the answer is
// SignInWithApple or None.
ISettingsPopupView::SocialMode SettingsPopupController::GetSocialMode() const {
    using M = ISettingsPopupView::SocialMode;
    const Hooks& hooks = MenuHooks();
    bool facebook = hooks.facebookAvailable && hooks.facebookAvailable();
    Player* p = player.Get();
    bool connected = p && p->ConnectedToFacebook();
    bool apple = SignInWithAppleManager::IsSignInWithAppleAvailable();
    if (apple) {
        PlayFabManager* backend = playFabManager.Get();
        PlayFabLoginData* login = backend ? backend->GetLoginData() : nullptr;
        // Apple is dropped if the login already uses an Apple ID. With no backend or no login data
        // there is nothing to rule it out, so it stays.
        apple = !login || !login->LoginWithAppleId;
    }
    if (!facebook) return apple ? M::SignInWithApple : M::None;
    if (connected) return M::FacebookLogout;
    return apple ? M::SignInWithAppleOrFacebook : M::FacebookLogin;
}

void SettingsPopupController::Start() {
    AnimatedPopupController::Start();
    if (!view) view = dynamic_cast<ISettingsPopupView*>(PopupView());
    if (!view) return;
    engine::Ref<SettingsPopupController> self(this);
    // Wraps a handler method so that the subscription holds a Ref, not a raw pointer; an event
    // after the controller is gone does nothing.
    auto on = [self](void (SettingsPopupController::*method)()) {
        return [self, method] {
            if (SettingsPopupController* c = self.Get()) (c->*method)();
        };
    };
    auto onSwitch = [self](void (SettingsPopupController::*method)(bool)) {
        return [self, method](bool state) {
            if (SettingsPopupController* c = self.Get()) (c->*method)(state);
        };
    };
    using C = SettingsPopupController;
    ISettingsPopupView& v = *view;
    // Dropped first, so that a second run doesn't leave each handler subscribed twice.
    viewSubscriptions.clear();
    viewSubscriptions.push_back(v.ReturnToLobby.Add(on(&C::OnReturnToLobby)));
    viewSubscriptions.push_back(v.MusicStateChanged.Add(onSwitch(&C::OnMusicStateChanged)));
    viewSubscriptions.push_back(v.SoundStateChanged.Add(onSwitch(&C::OnSoundStateChanged)));
    viewSubscriptions.push_back(v.VoiceStateChanged.Add(onSwitch(&C::OnVoiceStateChanged)));
    viewSubscriptions.push_back(v.RhymesStateChanged.Add(onSwitch(&C::OnRhymesStateChanged)));
    viewSubscriptions.push_back(v.HowToPlay.Add(on(&C::OnHowToPlay)));
    viewSubscriptions.push_back(v.Support.Add(on(&C::OnSupport)));
    viewSubscriptions.push_back(v.GameSpeed.Add(on(&C::OnGameSpeed)));
    viewSubscriptions.push_back(v.ProfileClicked.Add(on(&C::OnProfileClicked)));
    viewSubscriptions.push_back(v.RestorePurchasesButtonClicked.Add(on(&C::OnRestorePurchases)));
    viewSubscriptions.push_back(v.PrivacyPolicyButtonClicked.Add(on(&C::OnPrivacyPolicy)));
    viewSubscriptions.push_back(v.FacebookLoginButtonClicked.Add(on(&C::OnFacebookLogin)));
    viewSubscriptions.push_back(v.FacebookLogoutButtonClicked.Add(on(&C::OnFacebookLogout)));
    viewSubscriptions.push_back(v.InviteFriendsButtonClicked.Add(on(&C::OnInviteFriends)));
    viewSubscriptions.push_back(v.DeleteMyAccountButtonClicked.Add(on(&C::OnDeleteMyAccount)));
    viewSubscriptions.push_back(v.SignInWithAppleButtonClicked.Add(on(&C::OnSignInWithApple)));
    viewSubscriptions.push_back(v.TermsOfUseButtonClicked.Add(on(&C::OnTermsOfUse)));
    viewSubscriptions.push_back(v.PrivacyOptionsButtonClicked.Add(on(&C::OnPrivacyOptions)));
    viewSubscriptions.push_back(v.DoNotSellMyDataButtonClicked.Add(on(&C::OnDoNotSellMyData)));
}

void SettingsPopupController::OnAppearAnimationFinished() {
    // Set before the event, so a listener that checks the flag sees it as true.
    wasShown = true;
    PopupWasShown.Invoke();
}

// ----- the switches: only a state the audio manager does not have yet is reported and stored -----

void SettingsPopupController::OnMusicStateChanged(bool on) {
    AudioManager* audio = audioManager.Get();
    // With music on, the view's Initialize sets the toggle to on; if that comes back as a change,
    // it equals Music() and nothing is sent. A tap to off passes the test, is reported as
    // menu_music_switch_off and is then stored.
    if (!audio || on == audio->Music()) return;
    Analytic::SendEvent(on ? "menu_music_switch_on" : "menu_music_switch_off");
    audio->SetMusic(on);
}

void SettingsPopupController::OnSoundStateChanged(bool on) {
    AudioManager* audio = audioManager.Get();
    if (!audio || on == audio->Sound()) return;
    Analytic::SendEvent(on ? "menu_sound_switch_on" : "menu_sound_switch_off");
    audio->SetSound(on);
}

void SettingsPopupController::OnVoiceStateChanged(bool on) {
    AudioManager* audio = audioManager.Get();
    if (!audio || on == audio->Voice()) return;
    Analytic::SendEvent(on ? "menu_voice_switch_on" : "menu_voice_switch_off");
    audio->SetVoice(on);
}

void SettingsPopupController::OnRhymesStateChanged(bool on) {
    AudioManager* audio = audioManager.Get();
    if (!audio || on == audio->Rhymes()) return;
    Analytic::SendEvent(on ? "menu_rhymes_switch_on" : "menu_rhymes_switch_off");
    audio->SetRhymes(on);
}

// ----- the buttons -----

bool SettingsPopupController::CanChangeGameSpeed() const {
    if (isLobby) return true;
    const Hooks& hooks = MenuHooks();
    return !(hooks.roundInPlay && hooks.roundInPlay());
}

void SettingsPopupController::OnGameSpeed() {
    PopupsManager* popups = popupsManager.Get();
    if (!popups) return;
    if (CanChangeGameSpeed())
        popups->ShowGameSpeedPopup();
    else
        popups->ShowCantChangeGameSpeed();
}

void SettingsPopupController::OnHowToPlay() {
    // Hidden before the address is tested, so the menu closes even if there is nothing to open.
    HideInternal(true);
    if (!config || config->HowToPlayUrl().empty()) {
        Logger::LogError("SettingsPopupController: no how-to-play address in the configuration", LoggerGroups::UNGROUPED);
        return;
    }
    engine::Application::OpenURL(config->HowToPlayUrl());
}

void SettingsPopupController::OnSupport() {
    Analytic::SendEvent("menu_support_clicked");
    HideInternal(true);
    if (PopupsManager* popups = popupsManager.Get()) popups->ShowSupportPopup();
}

void SettingsPopupController::OnProfileClicked() {
    HideInternal(true);
    if (PopupsManager* popups = popupsManager.Get()) popups->ShowProfilePopup();
}

void SettingsPopupController::OnRestorePurchases() {
    Analytic::SendEvent("menu_restore_purchases_clicked");
    // The hook runs before the menu hides, and the menu closes even if no hook is set.
    if (const Hooks& hooks = MenuHooks(); hooks.restorePurchases) hooks.restorePurchases();
    HideInternal(true);
}

// The click is counted even without a manager to open the page. The menu isn't hidden here, nor is
// it for the terms of use.
void SettingsPopupController::OnPrivacyPolicy() {
    Analytic::SendEvent("menu_privacy_policy_clicked");
    if (PrivacyPolicyManager* privacy = privacyPolicyManager.Get()) privacy->OpenPrivacyPolicy();
}

void SettingsPopupController::OnTermsOfUse() {
    Analytic::SendEvent("menu_terms_of_use_clicked");
    if (PrivacyPolicyManager* privacy = privacyPolicyManager.Get()) privacy->OpenTermsOfUse();
}

void SettingsPopupController::OnPrivacyOptions() {
    Analytic::SendEvent("menu_privacy_options_clicked");
    // Made anew for each click and held here only by this local pointer, so once the method
    // returns it lives just as long as a copy is kept by Show or what Show starts.
    auto shower = std::make_shared<PrivacyOptionsShower>(privacyPolicyManager.Get(), this, popupsManager.Get(),
                                                         LoadingScreen::Instance());
    PrivacyOptionsShower::Show(shower);
}

void SettingsPopupController::OnDoNotSellMyData() {
    Analytic::SendEvent("menu_do_not_sell_clicked");
    if (PopupsManager* popups = popupsManager.Get()) popups->ShowDoNotSellMyPersonalInformationPopup();
}

void SettingsPopupController::OnDeleteMyAccount() {
    if (PopupsManager* popups = popupsManager.Get()) popups->ShowDeleteAccountPopup();
}

// Login, logout and Apple sign-in all close the menu without looking at the outcome. The buttons
// aren't refreshed here, because the next opening runs Initialize, which asks GetSocialMode again.
void SettingsPopupController::OnFacebookLogin() {
    if (PlayFabManager* backend = playFabManager.Get()) backend->FacebookLogin();
    HideInternal(true);
}

void SettingsPopupController::OnFacebookLogout() {
    if (PlayFabManager* backend = playFabManager.Get()) backend->FacebookLogout();
    HideInternal(true);
}

void SettingsPopupController::OnSignInWithApple() {
    if (PlayFabManager* backend = playFabManager.Get()) backend->SignInWithApple();
    HideInternal(true);
}

void SettingsPopupController::OnInviteFriends() {
    const Hooks& hooks = MenuHooks();
    // False if the hook is missing or reports failure; both lead to the connection popup. The
    // click is counted either way, and the menu isn't hidden.
    bool entered = hooks.inviteFriends && hooks.inviteFriends();
    if (!entered)
        if (PopupsManager* popups = popupsManager.Get()) popups->TryShowCheckInternetConnectionPopup(true);
    Analytic::SendEvent("menu_invite_friends_clicked");
}

// ----- back to the lobby -----

void SettingsPopupController::OnReturnToLobby() {
    if (!hasBoughtCards) {
        LoadLobby();
        return;
    }
    Analytic::SendEvent("round_exit_popup_show", GetGameParameters());
    PopupsManager* popups = popupsManager.Get();
    ConfirmGameExitPopupController* popup =
        popups ? popups->ShowConfirmGameExitPopup(Localisation::GetString("ConfirmGameExit_Description")) : nullptr;
    exitPopup = popup;
    // Ends the watch on an earlier dialog, so only the latest one can answer. If no dialog could
    // be opened, the menu stays as it is.
    exitPopupHidden.Reset();
    if (!popup) return;
    engine::Ref<SettingsPopupController> self(this);
    exitPopupHidden = popup->Hidden.Add([self](PopupController&, const EventArgs&) {
        if (SettingsPopupController* c = self.Get()) c->OnExitPopupHidden();
    });
}

void SettingsPopupController::OnExitPopupHidden() {
    ConfirmGameExitPopupController* popup = exitPopup.Get();
    if (!popup) return;
    exitPopupHidden.Reset();
    // Read before exitPopup is cleared. Clearing comes before the branches, so ExitPopup() already
    // gives null when the lobby loads.
    ConfirmGameExitPopupController::Result result = popup->DialogResult();
    exitPopup = nullptr;
    // Only Quit leaves the game; any other result counts as resuming.
    if (result == ConfirmGameExitPopupController::Result::Quit) {
        Analytic::SendEvent("round_exit_popup_exit", GetGameParameters());
        LoadLobby();
    } else {
        Analytic::SendEvent("round_exit_popup_resume", GetGameParameters());
    }
}

// Builds the parameters that the three round-exit events share. Going through a pointer avoids a
// copy of the shared_ptr and lets a missing scenes manager and a missing last game end in the same
// fallback, "Unknown".
AnalyticParameters SettingsPopupController::GetGameParameters() const {
    ScenesManager* scenes = scenesManager.Get();
    const std::shared_ptr<Game>* last = scenes ? &scenes->LastGame() : nullptr;
    std::string game = last && *last ? (*last)->Name : std::string("Unknown");
    return {{"game", game}};
}

// Both ways back, direct and confirmed, end here. The scenes manager and the application are
// tested separately, so a missing one doesn't hold up the other's step or the hiding of the menu.
void SettingsPopupController::LoadLobby() {
    if (ScenesManager* scenes = scenesManager.Get()) scenes->LoadLastLobby(true);
    if (ApplicationManager* application = ApplicationManager::Instance()) application->SetCanPauseGame(true);
    HideInternal(false);
}

void SettingsPopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
}

int SettingsPopupControllerVerdane::SetDepth(int depth) {
    // The quest button is given the depth the base returns, and the caller gets one more: if the
    // base returns 10, the button has 10 and the result is 11.
    depthForQuestButton = SettingsPopupController::SetDepth(depth);
    return depthForQuestButton + 1;
}

// Null before the first dialog, after its answer has been handled, and if the dialog object is
// gone.
ConfirmGameExitPopupController* SettingsPopupController::ExitPopup() const {
    return exitPopup.Get();
}

// The popups manager opens the menu here: it hands it the backend.
SettingsPopupController* PopupsManager::ShowSettingsPopup(bool isLobby, bool hasBoughtCards) {
    auto path = GetPath(Popup::SETTINGS);
    if (!path) return nullptr;
    auto* popup = GetPopup<SettingsPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    // The manager's own configuration wins over the one in GameContext. With neither, the
    // controller gets a null config, and OnHowToPlay logs an error instead of opening a page.
    std::shared_ptr<BingoConfig> settings = config ? config : GameContext::BingoConfig();
    ApplicationManager* application = Application();
    FriendsMode friends = application ? application->Mode().FriendsMode : FriendsMode::Enabled;
    // Runs before ShowPopup, so the menu appears with its buttons and toggles already set. The
    // nullptr is the quest manager, which Initialize ignores.
    popup->Initialize(isLobby, nullptr, hasBoughtCards, player.Get(), Audio(), Scenes(),
                      settings ? settings->ApplicationConfig() : nullptr, playFabManager.Get(), this,
                      PrivacyPolicy(), SignInWithAppleManager::Instance(), friends);
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}
