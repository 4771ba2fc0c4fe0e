#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "analytics/IBingoAnalytic.h"
#include "core/ApplicationModes.h"
#include "engine/Event.h"
#include "engine/ui/UIButton.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class UIGrid;
class UIScrollView;
class UISprite;
}  // namespace engine
class ApplicationConfig;
class AudioManager;
class ConfirmGameExitPopupController;
class CustomToggle;
class Player;
class PlayerView;
class PlayFabManager;
class PopupsManager;
class PrivacyPolicyManager;
class QuestManager;
class ScenesManager;
class SignInWithAppleManager;
class XPView;

// What the settings controller asks of its view, whatever the skin.
class ISettingsPopupView {
public:
    // The four sound switches, in this order.
    struct AudioSettings {
        bool Music = true;
        bool Sound = true;
        bool Voice = true;
        bool Rhymes = true;
    };
    enum class SocialMode : std::int32_t {
        None = 0,
        FacebookLogin = 1,
        FacebookLogout = 2,
        SignInWithApple = 3,
        SignInWithAppleOrFacebook = 4,
    };

    virtual ~ISettingsPopupView() = default;

    // Button presses; the four switch events carry the switch's new state.
    engine::Event<> GameSpeed;
    engine::Event<> HowToPlay;
    engine::Event<bool> MusicStateChanged;
    engine::Event<bool> VoiceStateChanged;
    engine::Event<bool> RhymesStateChanged;
    engine::Event<bool> SoundStateChanged;
    engine::Event<> ProfileClicked;
    engine::Event<> ReturnToLobby;
    engine::Event<> Support;
    engine::Event<> PrivacyPolicyButtonClicked;
    engine::Event<> RestorePurchasesButtonClicked;
    engine::Event<> FacebookLoginButtonClicked;
    engine::Event<> FacebookLogoutButtonClicked;
    engine::Event<> InviteFriendsButtonClicked;
    engine::Event<> PrivacyOptionsButtonClicked;
    engine::Event<> DeleteMyAccountButtonClicked;
    engine::Event<> DoNotSellMyDataButtonClicked;
    engine::Event<> SignInWithAppleButtonClicked;
    engine::Event<> TermsOfUseButtonClicked;

    // The return-to-lobby button's object (the lobby tutorial points at it).
    virtual engine::GameObject* ReturnToLobbyButton() const = 0;
    // Throws std::out_of_range naming "socialMode" for a mode outside 0..4.
    virtual void Initialize(Player* player, AudioSettings audioSettings, bool showLobbyButton, bool showQuestButton,
                            SocialMode socialMode, FriendsMode mode, bool isGDPRApplies) = 0;
};

// The settings view both skins share: the player strip, the social buttons for the social mode, the
// return button outside the lobby, the privacy options where the consent law applies, and the four
// sound switches.
class SettingsPopupViewBase : public PopupView, public ISettingsPopupView {
public:
    engine::GameObject* ReturnToLobbyButton() const override;
    void Initialize(Player* player, AudioSettings audioSettings, bool showLobbyButton, bool showQuestButton,
                    SocialMode socialMode, FriendsMode mode, bool isGDPRApplies) override;

    void Reflect(engine::Fields& f);

    engine::Ref<PlayerView> playerView;
    engine::Ref<engine::UISprite> flagSprite;
    engine::Ref<engine::UIButton> gameSpeedButton, loginToFacebook, logoutToFacebook, profileButton,
        privacyPolicyButton, restorePurchasesButton, howToPlayButton, supportButton, privacyOptionsButton,
        doNotSellMyDataButton, deleteMyAccountButton;
    engine::Ref<engine::GameObject> returnToLobbyButtonWidget;
    // May be absent.
    engine::Ref<engine::GameObject> returnToQuestButtonWidget;
    engine::Ref<engine::UIButton> termsOfUseButton, additionalFacebookButton, signInWithAppleButton;
    engine::Ref<CustomToggle> musicToggle, soundToggle, voiceToggle, rhymesToggle;

protected:
    void Start() override;

private:
    void ShowSocialButtons(SocialMode socialMode);
    engine::Subscription musicChanged, soundChanged, voiceChanged, rhymesChanged;
};

// The classic skin: the level strip of the player's track, the invitation button unless friends are
// off, and a scrolling grid of buttons.
class SettingsPopupView : public SettingsPopupViewBase {
public:
    void Initialize(Player* player, AudioSettings audioSettings, bool showLobbyButton, bool showQuestButton,
                    SocialMode socialMode, FriendsMode mode, bool isGDPRApplies) override;

    void Reflect(engine::Fields& f);

    engine::Ref<XPView> classicXPView, vipXPView;
    engine::Ref<engine::UIGrid> buttonsGrid;
    engine::Ref<engine::UIScrollView> scroll;
    engine::Ref<engine::UIButton> inviteFriendsButton;

protected:
    void Start() override;
};

// The second skin: a fixed grid of buttons.
class SettingsPopupViewVerdane : public SettingsPopupViewBase {
public:
    void Initialize(Player* player, AudioSettings audioSettings, bool showLobbyButton, bool showQuestButton,
                    SocialMode socialMode, FriendsMode mode, bool isGDPRApplies) override;

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIGrid> buttonsGrid;
    engine::Ref<engine::GameObject> questButtonView;
};

// The game's menu: the sound switches, the way to the game speed, profile, support and legal pages,
// the social log-in, the invitation, account deletion, and the return to the lobby from a room (with a
// confirmation when the round has bought cards).
class SettingsPopupController : public AnimatedPopupController {
public:
    // What the menu asks of the features above the popups; the start-up fills them when it registers
    // the popups (core/startup/PopupComponents.cpp). An empty one answers no and does nothing.
    struct Hooks {
        std::function<bool()> facebookAvailable;
        // A round controller exists and its round is in play.
        std::function<bool()> roundInPlay;
        std::function<void()> restorePurchases;
        // Enters the invitation's offers; false when none could start.
        std::function<bool()> inviteFriends;
    };
    static void SetHooks(Hooks hooks);

    // Raised when the appear animation has finished.
    engine::Event<> PopupWasShown;

    // The quest manager is not used. Throws std::bad_cast when the view is not a settings view.
    virtual void Initialize(bool invokesFromLobby, QuestManager* questManager, bool hasCards, Player* player,
                            AudioManager* audioManager, ScenesManager* scenesManager,
                            std::shared_ptr<const ApplicationConfig> config, PlayFabManager* playFabManager,
                            PopupsManager* popupsManager, PrivacyPolicyManager* privacyPolicyManager, SignInWithAppleManager* signInWithAppleManager,
                            FriendsMode mode);

    void OnAppearAnimationFinished() override;
    // The appear animation has finished (PopupWasShown was raised).
    bool WasShown() const { return wasShown; }

    // Opened from the lobby, or no round controller, or no round in play.
    bool CanChangeGameSpeed() const;
    ISettingsPopupView::SocialMode GetSocialMode() const;
    // The confirm-exit popup while it is open.
    ConfirmGameExitPopupController* ExitPopup() const;

    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    void OnMusicStateChanged(bool on);
    void OnSoundStateChanged(bool on);
    void OnVoiceStateChanged(bool on);
    void OnRhymesStateChanged(bool on);
    void OnGameSpeed();
    void OnHowToPlay();
    void OnSupport();
    void OnProfileClicked();
    void OnRestorePurchases();
    void OnPrivacyPolicy();
    void OnTermsOfUse();
    void OnPrivacyOptions();
    void OnDoNotSellMyData();
    void OnDeleteMyAccount();
    void OnFacebookLogin();
    void OnFacebookLogout();
    void OnSignInWithApple();
    void OnInviteFriends();
    void OnReturnToLobby();
    void OnExitPopupHidden();
    void LoadLobby();
    AnalyticParameters GetGameParameters() const;

    bool hasBoughtCards = false;
    bool wasShown = false;
    bool isLobby = false;
    bool isQuest = false;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<ConfirmGameExitPopupController> exitPopup;
    engine::Ref<AudioManager> audioManager;
    engine::Ref<ScenesManager> scenesManager;
    std::shared_ptr<const ApplicationConfig> config;
    engine::Ref<PlayFabManager> playFabManager;
    ISettingsPopupView* view = nullptr;
    engine::Ref<SignInWithAppleManager> signInWithAppleManager;
    engine::Ref<Player> player;
    engine::Ref<PrivacyPolicyManager> privacyPolicyManager;
    std::vector<engine::Subscription> viewSubscriptions;
    engine::Subscription exitPopupHidden;
};

// The second skin's controller takes one depth step more than the base.
class SettingsPopupControllerVerdane : public SettingsPopupController {
public:
    int SetDepth(int depth) override;

private:
    int depthForQuestButton = 0;
};
