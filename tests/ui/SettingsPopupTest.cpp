/*
 * Opens the settings popup through the popup manager and checks what its switches and buttons lead
 * to: analytics events, stored preferences, backend calls and further popups. The popup is reached
 * at two levels: Tap presses an object in it, while View hands out the view interface so that an
 * event can be raised without a tap. Player, round and Facebook state is set before Open, because
 * the popup takes it up while opening. Between cases the popups are hidden and two frames run, so
 * that each case starts without leftovers. XPView is checked last, in a bare world of its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "MenuPopupsFixture.h"
#include "core/ApplicationManager.h"
#include "core/AudioManager.h"
#include "core/Persistence.h"
#include "core/ScenesManager.h"
#include "core/config/GameFlow.h"
#include "core/config/Localisation.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UISprite.h"
#include "game/GameControllerBase.h"
#include "ui/ConfirmGameExitPopupController.h"
#include "social/FacebookManager.h"
#include "support/RecordingAnalytic.h"
#include "ui/CustomToggle.h"
#include "ui/GameSpeedPopup.h"
#include "ui/MessagePopupControllers.h"
#include "ui/ProfilePopup.h"
#include "ui/SettingsPopup.h"
#include "ui/SupportPopups.h"
#include "ui/XPView.h"

namespace {

using namespace menu_test;

// The smallest concrete round: its overrides are stubs, and a test sets only the inherited InPlay.
// Adding it as a component also makes it GameControllerBase::Instance().
class FakeRound : public GameControllerBase {
public:
    void ApplyDaubStyle(const DaubStyle&) override {}
    DaubStyle GetDaubStyle() override { return {}; }
    bool HasBoughtCards() const override { return false; }
};

// The settings popup over the menu fixture, with the sound switches, the scene loader and the
// application manager; events are recorded with their parameters.
class SettingsPopupTest : public MenuPopupsTest {
protected:
    SettingsPopupTest() {
        // The recorder is installed before the managers are created, so it also hears whatever
        // they report while starting.
        events = std::make_shared<testsupport::RecordingAnalytic>();
        Analytic::SetServices({events});
        audio = engine::GameObject::Create("AudioManager")->AddComponent<AudioManager>();
        scenes = engine::GameObject::Create("ScenesManager")->AddComponent<ScenesManager>();
        application = engine::GameObject::Create("ApplicationManager")->AddComponent<ApplicationManager>();
        Frame();
        FacebookManager::SetIsDisabled(true);
    }
    // The Facebook settings are static and outlive the fixture, so a test that switched them on
    // must not pass them to the next one.
    ~SettingsPopupTest() override {
        FacebookManager::SetIsDisabled(true);
        FacebookManager::SetSdk(nullptr);
    }

    // Runs one frame after showing the popup, so callers get it past its first update. The null
    // check is an EXPECT because ASSERT cannot be used in a function that returns a value.
    SettingsPopupController* Open(bool isLobby, bool hasBoughtCards = false) {
        SettingsPopupController* popup = manager->ShowSettingsPopup(isLobby, hasBoughtCards);
        EXPECT_NE(popup, nullptr);
        Frame();
        return popup;
    }
    // Raising an event on this interface skips the button object and tests the controller's
    // reaction alone. The popup's view has to implement ISettingsPopupView, as the cast is not
    // checked.
    static ISettingsPopupView& View(SettingsPopupController* popup) {
        return *dynamic_cast<ISettingsPopupView*>(popup->PopupView());
    }
    // A missing object counts as hidden, so a mistyped path makes an EXPECT_FALSE pass. Only the
    // object's own flag is read; an inactive parent makes no difference.
    static bool Shown(SettingsPopupController* popup, const char* path) {
        engine::GameObject* o = popup->gameObject().Find(path);
        return o && o->activeSelf();
    }
    // Compares addresses and never follows the pointer, so it may be asked about a popup that has
    // already been destroyed.
    bool IsOpen(SettingsPopupController* popup) const {
        for (PopupController* p : manager->Popups())
            if (p == popup) return true;
        return false;
    }

    std::shared_ptr<testsupport::RecordingAnalytic> events;
    AudioManager* audio = nullptr;
    ScenesManager* scenes = nullptr;
    ApplicationManager* application = nullptr;
};

// Each switch is set from the audio manager without a report, flips its flag and stored key when
// tapped (with the event), and comes back from the preferences after a restart.
TEST_F(SettingsPopupTest, EachSoundSwitchReportsAndStoresItsNewStateOnly) {
    struct Case {
        const char* path;
        const char* key;
        const char* event;
        // Reads through the fixture's audio pointer at the moment of the call, not when the table
        // is built.
        std::function<bool()> flag;
    };
    const Case cases[] = {
        {"Window/Sounds/Music", AudioManager::MUSIC_KEY, "menu_music", [&] { return audio->Music(); }},
        {"Window/Sounds/Sound", AudioManager::SFX_KEY, "menu_sound", [&] { return audio->Sound(); }},
        {"Window/Sounds/Voice", AudioManager::VOICE_KEY, "menu_voice", [&] { return audio->Voice(); }},
        {"Window/Sounds/Rhymes", AudioManager::RHYMES_KEY, "menu_rhymes", [&] { return audio->Rhymes(); }},
    };
    // Each switch is tapped twice and so ends on again, which lets the second skin start from the
    // same state as the first.
    for (XPMode mode : {XPMode::Classic, XPMode::VIP}) {
        manager->SetCurrentMode(mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.path) + (mode == XPMode::VIP ? " (second skin)" : ""));
            events->events.clear();
            SettingsPopupController* popup = Open(true);
            ASSERT_TRUE(c.flag());
            // Looked up by the common base, because the skins use different classes:
            // ToggleWithSlider in the classic one and AnimatedToggle in the other.
            auto* toggle = popup->gameObject().Find(c.path)->GetComponent<CustomToggle>();
            EXPECT_TRUE(toggle->Value());
            // Showing the current state on opening must not count as a change by the player.
            EXPECT_TRUE(events->events.empty());
            Tap(popup, c.path);
            EXPECT_FALSE(c.flag());
            // The default is the opposite of the expected value, here 1 against 0 and below 0
            // against 1, so a key that was never written fails the check.
            EXPECT_EQ(PersistenceManager::GetInt(c.key, 1), 0);
            Tap(popup, c.path);
            EXPECT_TRUE(c.flag());
            EXPECT_EQ(PersistenceManager::GetInt(c.key, 0), 1);
            // The whole list is compared, so an extra event or a wrong order fails too. For music
            // it is menu_music_switch_off, then menu_music_switch_on.
            EXPECT_EQ(events->events,
                      (std::vector<std::string>{std::string(c.event) + "_switch_off", std::string(c.event) + "_switch_on"}));
            // A switch event with the state the audio manager already has changes nothing.
            View(popup).MusicStateChanged.Invoke(audio->Music());
            View(popup).SoundStateChanged.Invoke(audio->Sound());
            View(popup).VoiceStateChanged.Invoke(audio->Voice());
            View(popup).RhymesStateChanged.Invoke(audio->Rhymes());
            EXPECT_EQ(events->events.size(), 2u);
            manager->HideAllPopups(false);
            Frames(2);
        }
    }
    SettingsPopupController* menu = Open(true);
    // One tap each this time, so all four are stored as off before the manager goes.
    for (const Case& c : cases) Tap(menu, c.path);
    manager->HideAllPopups(false);
    Frames(2);
    // A restart reads every switch back as the player left it.
    engine::Destroy(&audio->gameObject());
    // Lets the old manager go before its successor is created.
    Frame();
    audio = engine::GameObject::Create("AudioManager2")->AddComponent<AudioManager>();
    Frame();
    EXPECT_FALSE(audio->Music());
    EXPECT_FALSE(audio->Sound());
    EXPECT_FALSE(audio->Voice());
    EXPECT_FALSE(audio->Rhymes());
    // Opening with them off shows them off and reports nothing.
    events->events.clear();
    SettingsPopupController* popup = Open(false);
    EXPECT_FALSE(popup->gameObject().Find("Window/Sounds/Rhymes")->GetComponent<CustomToggle>()->Value());
    EXPECT_TRUE(events->events.empty());
}

TEST_F(SettingsPopupTest, TheGameSpeedOpensUnlessARoundIsInPlayOutsideTheLobby) {
    struct Case {
        bool isLobby;
        bool roundExists;
        bool inPlay;
        bool speedOpens;
    };
    // The speed popup opens when the menu belongs to the lobby, or no round exists, or the round
    // is not in play. Only the last row fails all three conditions and gets the message instead.
    const Case cases[] = {
        {true, true, true, true},     // from the lobby, whatever a round object says
        {false, false, false, true},  // no round controller
        {false, true, false, true},   // between rounds
        {false, true, true, false},   // a round in play
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lobby " << c.isLobby << " round " << c.roundExists << " in play " << c.inPlay);
        FakeRound* round = nullptr;
        if (c.roundExists) {
            round = engine::GameObject::Create("Round")->AddComponent<FakeRound>();
            round->InPlay = c.inPlay;
        }
        // Also guards the clean-up between rows: the second row has no round, so the one from the
        // first row must be gone and Instance() must be null.
        ASSERT_EQ(GameControllerBase::Instance(), round);
        SettingsPopupController* popup = Open(c.isLobby);
        EXPECT_EQ(Shown(popup, "Window/ReturnToLobby"), !c.isLobby);
        View(popup).GameSpeed.Invoke();
        Frame();
        EXPECT_EQ(manager->FindPopup<GameSpeedPopupController>() != nullptr, c.speedOpens);
        // The template path is needed because MessagePopupController serves other messages as
        // well, such as the connection message in the invitation case.
        EXPECT_EQ(manager->FindPopup<MessagePopupController>("Popups/CantChangeGameSpeed") != nullptr, !c.speedOpens);
        // Either way the new popup comes on top and the settings menu stays open.
        EXPECT_TRUE(IsOpen(popup));
        manager->HideAllPopups(false);
        if (round) engine::Destroy(&round->gameObject());
        Frames(2);
    }
}

// What each button does: the event, the popup it opens or the call it makes, and whether the menu
// closes.
TEST_F(SettingsPopupTest, EachButtonDoesItsOneThing) {
    // One row per button. After the event is raised, done is evaluated a few frames later, so it
    // sees the result and not the request; closes tells whether the menu must be gone by then.
    struct Case {
        const char* name;
        // A pointer to the event member, so that one loop can raise a different event of the view
        // in each row.
        engine::Event<> ISettingsPopupView::*button;
        const char* event;  // "" for none
        std::function<bool()> done;
        bool closes;
    };
    const Case cases[] = {
        {"support", &ISettingsPopupView::Support, "menu_support_clicked",
         [&] { return manager->FindPopup<SupportPopupController>() != nullptr; }, true},
        {"profile", &ISettingsPopupView::ProfileClicked, "",
         [&] { return manager->FindPopup<ProfilePopupController>() != nullptr; }, true},
        {"delete account", &ISettingsPopupView::DeleteMyAccountButtonClicked, "",
         [&] { return manager->FindPopup<DeleteAccountPopupController>() != nullptr; }, false},
        {"Facebook log-in", &ISettingsPopupView::FacebookLoginButtonClicked, "",
         [&] { return backend->calls == std::vector<std::string>{"FacebookLogin"}; }, true},
        {"Facebook log-out", &ISettingsPopupView::FacebookLogoutButtonClicked, "",
         [&] { return backend->calls == std::vector<std::string>{"FacebookLogout"}; }, true},
        {"Apple", &ISettingsPopupView::SignInWithAppleButtonClicked, "",
         [&] { return backend->calls == std::vector<std::string>{"SignInWithApple"}; }, true},
        {"how to play", &ISettingsPopupView::HowToPlay, "",
         [&] {
             auto& urls = engine::Application::State().openedUrls;
             return urls.size() == 1 && urls[0] == config->ApplicationConfig()->HowToPlayUrl();
         },
         true},
        // No offers engine to enter the invitation: the connection message opens at once.
        {"invite friends", &ISettingsPopupView::InviteFriendsButtonClicked, "menu_invite_friends_clicked",
         [&] { return manager->FindPopup<MessagePopupController>() != nullptr; }, false},
    };
    // Were the address empty, the how-to-play row could pass by comparing two empty strings.
    ASSERT_FALSE(config->ApplicationConfig()->HowToPlayUrl().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events->events.clear();
        // The rows compare the complete list of calls, so a call left from the previous row would
        // fail the next one. The opened addresses are cleared for the same reason.
        backend->calls.clear();
        engine::Application::State().openedUrls.clear();
        SettingsPopupController* popup = Open(true);
        (View(popup).*c.button).Invoke();
        Frames(3);
        EXPECT_TRUE(c.done());
        // Only events that begin with menu_ are compared; others are left out. Searching backwards
        // from position 0 can match only at the start, so rfind acts as a prefix test.
        std::vector<std::string> menuEvents;
        for (const auto& e : events->events)
            if (e.rfind("menu_", 0) == 0) menuEvents.push_back(e);
        // The first character of an empty string is the terminating zero, so a row with "" expects
        // an empty list.
        EXPECT_EQ(menuEvents, *c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{});
        EXPECT_EQ(IsOpen(popup), !c.closes);
        manager->HideAllPopups(false);
        Frames(2);
    }
}

TEST_F(SettingsPopupTest, ReturningToTheLobbyWithBoughtCardsAsksFirst) {
    // Without bought cards the lobby loads at once and the menu closes without its animation.
    application->SetCanPauseGame(false);
    SettingsPopupController* popup = Open(false, false);
    View(popup).ReturnToLobby.Invoke();
    Frame();
    // Pausing was forbidden just above, so true here can only come from the return to the lobby.
    EXPECT_TRUE(application->CanPauseGame());
    EXPECT_FALSE(IsOpen(popup));
    EXPECT_EQ(scenes->LastLobby(), Scene::Lobby);
    EXPECT_TRUE(events->events.empty());

    // Both answers run the same checks, with quit as the expected value where they differ:
    // quitting loads the lobby, allows pausing and closes the menu, while resuming does none of
    // these.
    for (auto answer : {ConfirmGameExitPopupController::Result::Resume, ConfirmGameExitPopupController::Result::Quit}) {
        bool quit = answer == ConfirmGameExitPopupController::Result::Quit;
        SCOPED_TRACE(quit ? "quit" : "resume");
        // The scenes manager still remembers the lobby loaded above, which would make the resume
        // case look like a quit. A new one starts without it; the field is cleared first so that
        // it never points at a destroyed object.
        scenes = nullptr;
        engine::Destroy(&ScenesManager::Instance()->gameObject());
        Frame();
        scenes = engine::GameObject::Create("ScenesManager")->AddComponent<ScenesManager>();
        Frame();
        events->events.clear();
        application->SetCanPauseGame(false);
        popup = Open(false, true);
        // Quitting destroys the menu, and a plain pointer could not tell. The Ref turns false once
        // its object is gone, so it can be tested after the answer.
        engine::Ref<SettingsPopupController> menu(popup);
        View(popup).ReturnToLobby.Invoke();
        Frame();
        ConfirmGameExitPopupController* confirm = popup->ExitPopup();
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(Text(confirm, "Window/Message"), Localisation::GetString("ConfirmGameExit_Description"));
        Tap(confirm, quit ? "Window/Quit" : "Window/Resume");
        Frames(2);
        // Only a resumed menu is still there to ask; it must have let go of its confirmation
        // popup.
        if (menu) {
            EXPECT_EQ(menu->ExitPopup(), nullptr);
        }
        // With no room played yet the game is "Unknown".
        EXPECT_EQ(events->events, (std::vector<std::string>{"round_exit_popup_show{game=Unknown}",
                                                            quit ? "round_exit_popup_exit{game=Unknown}"
                                                                 : "round_exit_popup_resume{game=Unknown}"}));
        EXPECT_EQ(scenes->LastLobby() == Scene::Lobby, quit);
        EXPECT_EQ(application->CanPauseGame(), quit);
        EXPECT_EQ(static_cast<bool>(menu), !quit);
        manager->HideAllPopups(false);
        Frames(2);
    }
}

TEST_F(SettingsPopupTest, TheSocialButtonsFollowFacebookAndTheConnection) {
    // Without Facebook the mode is None whatever the connection says. With it, an unconnected
    // player gets the log-in button and a connected one the log-out button.
    struct Case {
        bool facebookAvailable;
        bool connected;
        ISettingsPopupView::SocialMode mode;
        bool login, logout, more, apple;
    };
    using M = ISettingsPopupView::SocialMode;
    // Sign in with Apple is never available on this platform.
    const Case cases[] = {
        {false, false, M::None, false, false, false, false},
        {false, true, M::None, false, false, false, false},
        {true, false, M::FacebookLogin, true, false, false, false},
        {true, true, M::FacebookLogout, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "available " << c.facebookAvailable << " connected " << c.connected);
        // The SDK and the disabled flag are set together, so a row is either fully available or
        // fully off.
        FacebookManager::SetSdk(c.facebookAvailable ? std::make_shared<IdleFacebookSdk>() : nullptr);
        FacebookManager::SetIsDisabled(!c.facebookAvailable);
        player->SetConnectedToFacebook(c.connected);
        SettingsPopupController* popup = Open(true);
        EXPECT_EQ(popup->GetSocialMode(), c.mode);
        EXPECT_EQ(Shown(popup, "Window/Buttons/Grid/FacebookLogin"), c.login);
        EXPECT_EQ(Shown(popup, "Window/Buttons/Grid/FacebookLogout"), c.logout);
        EXPECT_EQ(Shown(popup, "Window/Buttons/Grid/FacebookMore"), c.more);
        EXPECT_EQ(Shown(popup, "Window/Buttons/Grid/Apple"), c.apple);
        manager->HideAllPopups(false);
        Frames(2);
    }
    // Every mode shows its buttons; a mode outside the five is refused.
    SettingsPopupController* popup = Open(true);
    // The Apple modes do not come up through the controller here, so the view is initialised
    // directly with each of them.
    auto& view = dynamic_cast<SettingsPopupViewBase&>(View(popup));
    view.Initialize(player, {}, true, false, M::SignInWithAppleOrFacebook, FriendsMode::Enabled, false);
    EXPECT_FALSE(Shown(popup, "Window/Buttons/Grid/FacebookLogin"));
    EXPECT_TRUE(Shown(popup, "Window/Buttons/Grid/FacebookMore"));
    EXPECT_TRUE(Shown(popup, "Window/Buttons/Grid/Apple"));
    // The same view is set up a second time, so the button shown by the previous mode has to be
    // hidden again, not just left alone.
    view.Initialize(player, {}, true, false, M::SignInWithApple, FriendsMode::Enabled, false);
    EXPECT_FALSE(Shown(popup, "Window/Buttons/Grid/FacebookMore"));
    EXPECT_TRUE(Shown(popup, "Window/Buttons/Grid/Apple"));
    // The cast makes a value that matches none of the named modes.
    EXPECT_THROW(view.Initialize(player, {}, true, false, static_cast<M>(5), FriendsMode::Enabled, false),
                 std::out_of_range);
}

TEST_F(SettingsPopupTest, ThePlayerStripShowsTheTrackLevelAndAStoredFlag) {
    player->PersonalData().SetCountryCode("XX");
    SettingsPopupController* popup = Open(true);
    // Opening the popup writes to the player: the unknown code XX is replaced by 00 in the stored
    // data, and the flag sprite takes the same name.
    EXPECT_EQ(player->PersonalData().CountryCode(), std::optional<std::string>("00"));
    EXPECT_EQ(popup->gameObject().Find("Window/Player/Flag")->GetComponent<engine::UISprite>()->spriteName(), "00");
    EXPECT_TRUE(Shown(popup, "Window/Player/ClassicXP"));
    EXPECT_FALSE(Shown(popup, "Window/Player/VIPXP"));
    EXPECT_EQ(Text(popup, "Window/Player/ClassicXP/Level"), std::to_string(player->Level()));
    // Outside the consent law's reach there are no privacy options.
    EXPECT_FALSE(Shown(popup, "Window/Buttons/Grid/PrivacyOptions"));
    EXPECT_TRUE(Shown(popup, "Window/Buttons/Grid/InviteFriends"));
    manager->HideAllPopups(false);
    Frames(2);

    // This is the player's own mode, not the manager's skin set by SetCurrentMode; the strip
    // follows the player.
    player->ExperienceMode = XPMode::VIP;
    popup = Open(true);
    EXPECT_TRUE(Shown(popup, "Window/Player/VIPXP"));
    EXPECT_FALSE(Shown(popup, "Window/Player/ClassicXP"));
}

TEST_F(SettingsPopupTest, WithFriendsOffTheInvitationGoesAndTheGridClosesTheGap) {
    SettingsPopupController* popup = Open(true);
    auto& view = dynamic_cast<SettingsPopupView&>(View(popup));
    engine::GameObject* invite = popup->gameObject().Find("Window/Buttons/Grid/InviteFriends");
    engine::GameObject* next = popup->gameObject().Find("Window/Buttons/Grid/PrivacyPolicy");
    // Taken before the button is hidden, as this is the cell its neighbour should move into.
    engine::Vector3 inviteAt = invite->localPosition();
    view.Initialize(player, {}, true, false, ISettingsPopupView::SocialMode::None, FriendsMode::Disabled, false);
    EXPECT_FALSE(invite->activeSelf());
    // No frame runs in between, so Initialize itself has to lay out the grid again.
    EXPECT_EQ(next->localPosition(), inviteAt);
}

TEST_F(SettingsPopupTest, TheSecondSkinTakesOneDepthStepMore) {
    SettingsPopupController* classic = Open(true);
    // Kept as a number because the classic popup is gone when the two are compared. Both start
    // from 100, so the difference of 1 comes from the skins alone.
    int classicNext = classic->SetDepth(100);
    manager->HideAllPopups(false);
    Frames(2);
    manager->SetCurrentMode(XPMode::VIP);
    SettingsPopupController* verdane = Open(true);
    ASSERT_NE(dynamic_cast<SettingsPopupControllerVerdane*>(verdane), nullptr);
    EXPECT_EQ(verdane->SetDepth(100), classicNext + 1);
}

TEST_F(SettingsPopupTest, PopupWasShownFollowsTheAppearAnimation) {
    int shownCount = 0;
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
    // Open is not used here, as it would run a frame before the handler is attached.
    SettingsPopupController* popup = manager->ShowSettingsPopup(true, false);
    auto subscription = popup->PopupWasShown.Add([&] { ++shownCount; });
    Frame();
    EXPECT_EQ(shownCount, 0);
    Frames(60);
    // The count proves two things after 60 frames: the animation has ended, and the event was
    // raised once and not on every frame.
    EXPECT_EQ(shownCount, 1);
}

// ----- the switches -----

TEST_F(SettingsPopupTest, SwitchesReportEverySetAndTheSliderRestsAtZeroForOn) {
    SettingsPopupController* popup = Open(true);
    auto* toggle = popup->gameObject().Find("Window/Sounds/Music")->GetComponent<ToggleWithSlider>();
    ASSERT_NE(toggle, nullptr);
    int changes = 0;
    auto subscription = toggle->ValueChanged.Add([&] { ++changes; });
    // The switch is already on, yet each call raises ValueChanged. Repeated states are therefore
    // held back further on, where the new state is compared with the audio manager's.
    toggle->SetValue(true);
    toggle->SetValue(true);
    EXPECT_EQ(changes, 2);
    // The slider runs against the switch: 0 means on and 1 means off.
    EXPECT_EQ(toggle->slider->value(), 0.0f);
    EXPECT_TRUE(toggle->on->activeSelf());
    EXPECT_FALSE(toggle->off->activeSelf());
    // The knob sits at the right end when the switch is on, at the left end when off.
    auto knobSide = [&] {
        // Measured from the middle of the track, so the sign gives the side wherever the window
        // stands.
        return toggle->slider->thumb->position().x - toggle->slider->backgroundWidget->worldCenter().x;
    };
    EXPECT_GT(knobSide(), 0.0f);
    toggle->SetValue(false);
    EXPECT_EQ(toggle->slider->value(), 1.0f);
    EXPECT_FALSE(toggle->on->activeSelf());
    EXPECT_TRUE(toggle->off->activeSelf());
    EXPECT_LT(knobSide(), 0.0f);
    manager->HideAllPopups(false);
    Frames(2);

    manager->SetCurrentMode(XPMode::VIP);
    popup = Open(true);
    auto* animated = popup->gameObject().Find("Window/Sounds/Voice")->GetComponent<AnimatedToggle>();
    ASSERT_NE(animated, nullptr);
    // This skin has no slider to check; the animator's flag has to follow the value instead.
    EXPECT_TRUE(animated->animator->GetBool(AnimatedToggle::State()));
    Tap(popup, "Window/Sounds/Voice");
    EXPECT_FALSE(animated->Value());
    EXPECT_FALSE(animated->animator->GetBool(AnimatedToggle::State()));
}

TEST(XPViewTest, ShowsTheLevelAndTheProgress) {
    // Created first, because the game objects below need a current world to live in.
    engine::World world;
    auto* root = engine::GameObject::Create("XP");
    auto* view = root->AddComponent<XPView>();
    auto* bar = engine::GameObject::Create("Bar", root)->AddComponent<engine::UIProgressBar>();
    auto* label = engine::GameObject::Create("Level", root)->AddComponent<engine::UILabel>();
    view->xpProgressBar = bar;
    view->levelLabel = label;
    int changes = 0;
    // Attached before Initialize, so the single change counted is the one that Initialize makes.
    engine::EventDelegate::Add(bar->onChange, [&] { ++changes; });
    view->Initialize(27, 0.25f);
    EXPECT_EQ(label->text(), "27");
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);
    EXPECT_EQ(changes, 1);
}

}  // namespace
