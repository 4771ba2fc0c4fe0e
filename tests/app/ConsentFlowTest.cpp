/*
 * Takes the consent questions through whole launches: the messaging platform's form, the privacy
 * options, policy updates, the notification question and the consent popups. A test launches,
 * waits for FirstSceneReady and then moves time by hand with Frame and Frames, which lets the
 * waiting times be checked from just before to just after their end. Failures and device settings
 * are put in place before the launch that meets them. Results are read from the platform's
 * recorded calls, the top popup, the sent events and the stored data.
 */
#include <gtest/gtest.h>

#include "StartUpFixture.h"
#include "backend/PlayFabManager.h"
#include "core/NotificationsPermissionConsentManager.h"
#include "core/Persistence.h"
#include "core/PrivacyOptionsShower.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIToggle.h"
#include "lobby/InputHelper.h"
#include "player/Player.h"
#include "ui/ConsentPopups.h"

namespace {

// Used as the condition of Until, so it must also cope with the first frames, when there may be no
// ScenesManager yet. The loading screen is asked last, once a scene beyond the start scene has
// finished loading.
bool FirstSceneReady() {
    ScenesManager* scenes = ScenesManager::Instance();
    return scenes && !scenes->IsStartScene() && !scenes->IsLoading() && !LoadingScreen::Instance()->IsShowing();
}

// A first launch inside the EEA answered with consent, then the next start of the installation.
class LaterLaunchTest : public StartUpTest {
protected:
    // Ends with a fresh world that has not been launched. The stored answers stay, and each test
    // can script the platform before its own Launch.
    LaterLaunchTest() {
        Launch();
        AnswerFirstLaunch();
        EXPECT_TRUE(Until(FirstSceneReady));
        // The notification question is settled, so later starts ask nothing.
        PersistenceManager::SetBool(NotificationsPermissionConsentManager::PERSISTENCE_KEY, true);
        NewWorld();
    }
    auto& Platform() { return services::UserMessagingPlatform::Instance(); }
};

TEST_F(LaterLaunchTest, ThePreloadWaitsForTheBackendAndRetriesAMinuteLaterWithNetwork) {
    // Only the next Update fails. It is scripted before the launch, so the first try meets it
    // whenever it comes.
    services::UserMessagingPlatform::CallScript failure;
    failure.fail = true;
    Platform().ScriptNextCall(services::UserMessagingPlatform::Call::Update, failure);
    Launch();
    ASSERT_TRUE(Until(FirstSceneReady));
    EXPECT_TRUE(Platform().Calls().empty());  // nothing before the backend connects
    // The session's connection is what sets the preload going; the launch alone made no call.
    PlayFabManager::Instance()->SetSessionConnected(true);
    Frames(3);
    EXPECT_EQ(Platform().Calls(), std::vector<std::string>{"Update"});
    // One frame of 59 seconds stays just under the minute, so there is still a single call. The
    // 1.5 seconds after it bring the total to 60.5 and the retry is due.
    Frame(59);
    EXPECT_EQ(Platform().Calls().size(), 1u);
    Frame(1.5);
    Frames(3);
    // The second try finds the answer stored and keeps a form for the privacy options.
    EXPECT_EQ(Platform().Calls(), (std::vector<std::string>{"Update", "Update", "LoadForm"}));
    EXPECT_TRUE(UmpConsentManager::CanShowPrivacyOptionsForm());
    EXPECT_FALSE(Platform().IsFormShowing());  // answered already: nothing is asked
}

TEST_F(LaterLaunchTest, WithoutNetworkThePreloadRetriesWithinFiveSecondsOfItsReturn) {
    services::UserMessagingPlatform::CallScript failure;
    failure.fail = true;
    Platform().ScriptNextCall(services::UserMessagingPlatform::Call::Update, failure);
    Launch();
    ASSERT_TRUE(Until(FirstSceneReady));
    // Taken away before the session connects, so the failed first try is followed by a wait for
    // the network and not by the minute's delay.
    world->App().internetReachability = engine::NetworkReachability::NotReachable;
    PlayFabManager::Instance()->SetSessionConnected(true);
    Frames(3);
    // Three frames of 5.1 seconds each pass a five-second check, 15.3 seconds in all, and none of
    // them may try again without a network.
    Frame(5.1);
    Frame(5.1);
    Frame(5.1);
    EXPECT_EQ(Platform().Calls().size(), 1u);
    world->App().internetReachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    // The retry comes some 20 seconds after the failure, well before a minute is over, so it was
    // the network's return that brought it.
    Frame(5.1);
    Frames(3);
    EXPECT_EQ(Platform().Calls().size(), 3u);  // tried again, and the form loaded
}

TEST_F(LaterLaunchTest, ARequiredFormWaitsUntilTheGameMayPause) {
    // The platform asks again (a new policy, say): the stored answer is gone.
    services::ConsentInformation::Reset();
    Launch();
    ASSERT_TRUE(Until(FirstSceneReady));
    // Set before the session connects, so that the form is already held back when it becomes due.
    ApplicationManager::Instance()->SetCanPauseGame(false);  // a round is being played
    PlayFabManager::Instance()->SetSessionConnected(true);
    Frames(5);
    EXPECT_FALSE(Platform().IsFormShowing());
    // Waiting longer does not let the form through; only the permission to pause does.
    Frame(3);
    EXPECT_FALSE(Platform().IsFormShowing());
    ApplicationManager::Instance()->SetCanPauseGame(true);
    // The form may take a moment after the permission: it has to show within these 1.1 seconds,
    // not in the very frame of the change.
    Frame(0.5);
    Frame(0.6);
    EXPECT_TRUE(Platform().IsFormShowing());
    EXPECT_TRUE(Sent("ump_consent_show"));
}

TEST_F(StartUpTest, ThePrivacyOptionsGiveUpAfterFiveSecondsBehindTheWaitView) {
    Launch({.headless = true});
    ASSERT_TRUE(Until(FirstSceneReady));
    // Outside the EEA the privacy options are never available.
    ASSERT_FALSE(PrivacyPolicyManager::Instance()->CanShowPrivacyOptions());
    auto shower = std::make_shared<PrivacyOptionsShower>(PrivacyPolicyManager::Instance(),
                                                         PopupsManager::Instance(), PopupsManager::Instance(),
                                                         LoadingScreen::Instance());
    PrivacyOptionsShower::Show(shower);
    // The test drops its own reference, so whatever Show started has to keep the shower alive for
    // the rest of the wait.
    shower.reset();
    EXPECT_TRUE(LoadingScreen::Instance()->IsWaitViewShowing());
    EXPECT_EQ(InputHelper::State(), InputHelper::StateOfInput::OFF);
    // 4.9 seconds are still within the limit and the 0.2 after them make 5.1. The extra frame lets
    // the giving up take effect before the checks.
    Frame(4.9);
    EXPECT_TRUE(LoadingScreen::Instance()->IsWaitViewShowing());
    Frame(0.2);
    Frame();
    EXPECT_FALSE(LoadingScreen::Instance()->IsWaitViewShowing());
    // Giving up must also switch the input back on, or the message box that follows could not be
    // answered.
    EXPECT_EQ(InputHelper::State(), InputHelper::StateOfInput::ON);
    EXPECT_EQ(TopPath(), "Popups/MessageBox");
}

TEST_F(StartUpTest, ThePolicyUpdateAsksWhenTheConfiguredVersionIsHigher) {
    Launch({.headless = true});
    ASSERT_TRUE(Until(FirstSceneReady));
    // Stopped so that the popup stays open for the test to press.
    StopHeadlessPlayer();
    auto* privacy = PrivacyPolicyManager::Instance();
    int updated = 0;
    auto sub = privacy->PrivacyPolicyUpdated.Add([&updated] { ++updated; });
    privacy->CheckConfigVersion(1);  // the configured version: nothing
    EXPECT_EQ(Top(), nullptr);
    // The launch may already have written records, so the test compares against this count and not
    // against a fixed number.
    std::size_t records = privacy->Data().GDPRConsentLog->size();
    // Puts the stored version below the configured one, which makes the question due; accepting
    // raises it to 1 again.
    privacy->Data().PrivacyPolicyVersion = 0;
    privacy->CheckConfigVersion(0);
    ASSERT_EQ(TopPath(), "Popups/TermsAndPrivacyUpdate");
    EXPECT_TRUE(Sent("privacy_policy_update_show"));
    // Accepting does three things, each exactly once: it raises the event, stores the version and
    // adds one record to the log.
    Press("Window/Ok");
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(privacy->Data().PrivacyPolicyVersion, 1);
    EXPECT_EQ(privacy->Data().GDPRConsentLog->size(), records + 1);
}

TEST_F(StartUpTest, ThePolicyPopupOpensTheLinksInTheBrowser) {
    // Not headless, so the first launch's popups wait for the test; Ok on the first one leads to
    // the policy popup.
    Launch();
    Press("Window/Ok");
    ASSERT_EQ(TopPath(), "Popups/PrivacyPolicyAndTermsOfUse");
    Press("Window/PrivacyPolicy");
    Press("Window/TermsOfUse");
    EXPECT_EQ(world->App().openedUrls,
              (std::vector<std::string>{"https://gloamfest.example/privacy", "https://gloamfest.example/terms"}));
    EXPECT_TRUE(Sent("privacy_policy_open_privacy_policy"));
    EXPECT_TRUE(Sent("privacy_policy_open_terms_of_use"));
    EXPECT_EQ(TopPath(), "Popups/PrivacyPolicyAndTermsOfUse");  // the links leave it open
}

TEST_F(StartUpTest, BelowAndroid13TheNotificationQuestionIsSettledWithoutAsking) {
    // The first launch takes the installation past its opening questions; the launch in the new
    // world is the one under test.
    Launch({.headless = true});
    ASSERT_TRUE(Until(FirstSceneReady));
    NewWorld();
    // Android asks for the notification permission at run time only from API level 33 on, so 32 is
    // the highest level without the question. It is set on the new world's device before the
    // launch.
    world->Device().apiLevel = 32;
    Launch();
    ASSERT_TRUE(Until(FirstSceneReady));
    EXPECT_TRUE(PersistenceManager::GetBool(NotificationsPermissionConsentManager::PERSISTENCE_KEY, false));
    // Searches within each recorded call, so a request is found whatever other text surrounds it.
    for (const auto& call : services::AndroidPlatform::Instance().Calls())
        EXPECT_EQ(call.find("requestPermission"), std::string::npos);
}

class ConsentPopupsTest : public StartUpTest {
protected:
    // The headless launch answers the opening questions by itself. Its player is then stopped, so
    // the popups that the tests open stay until they press something.
    ConsentPopupsTest() {
        Launch({.headless = true});
        EXPECT_TRUE(Until(FirstSceneReady));
        StopHeadlessPlayer();
        privacy = PrivacyPolicyManager::Instance();
        popups = PopupsManager::Instance();
        Frames(2);
    }
    // Borrowed from the running game, not owned, and set only after the launch has created both
    // managers.
    PrivacyPolicyManager* privacy = nullptr;
    PopupsManager* popups = nullptr;
};

TEST_F(ConsentPopupsTest, TheDownloadConsentNamesTheSizeAndAddsItEachTimeItIsAccepted) {
    float before = privacy->Data().AvailableDataSize;  // the headless start accepted it once
    // With false the waiting time since the last acceptance applies and null comes back; with true
    // it is passed over and the popup opens.
    auto* popup = popups->TryShowDownloadingDataConsentPopup(false);
    EXPECT_EQ(popup, nullptr);  // not within 300 s of the last one
    popup = popups->TryShowDownloadingDataConsentPopup(true);
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(popup->gameObject().Find("Window/Message")->GetComponent<engine::UILabel>()->text().find("150 MB"),
              std::string::npos);
    // Refusing leaves the allowed size as it was. Accepting adds the 150 MB named in the message
    // to it, so earlier allowances are kept.
    Press("Window/Cancel");
    EXPECT_FLOAT_EQ(privacy->Data().AvailableDataSize, before);
    popups->TryShowDownloadingDataConsentPopup(true);
    Press("Window/Ok");
    EXPECT_FLOAT_EQ(privacy->Data().AvailableDataSize, before + 150);
}

TEST_F(ConsentPopupsTest, DoNotSellIsStoredAtOnceAndSentOnlyWhenItDiffersOnClosing) {
    auto* popup = popups->ShowDoNotSellMyPersonalInformationPopup();
    ASSERT_NE(popup, nullptr);
    Frames(2);
    // Emptied so that an event sent before or during the opening is not taken for one sent on
    // closing.
    analytic->events.clear();
    Press("Window/Toggle");
    EXPECT_TRUE(Player::Instance()->PersonalData().DoNotSellMyPersonalInformation());
    Press("Window/Toggle");  // back to the opening state
    // Closing compares with the state at opening: two presses of the toggle cancel out and nothing
    // is sent, while the single press further down leaves a difference and sends the event.
    Press("Window/Ok");
    EXPECT_FALSE(Sent("consent_changed"));

    popups->ShowDoNotSellMyPersonalInformationPopup();
    Press("Window/Toggle");
    // The link leaves the popup open, as Ok can still be pressed after it.
    Press("Window/Info");
    EXPECT_EQ(world->App().openedUrls.back(), "https://gloamfest.example/ccpa");
    Press("Window/Ok");
    EXPECT_TRUE(Sent("consent_changed"));
    EXPECT_TRUE(Player::Instance()->PersonalData().DoNotSellMyPersonalInformation());
}

TEST_F(ConsentPopupsTest, TheLowMemoryPopupQuitsThroughTheDelayedQuit) {
    ASSERT_NE(popups->ShowLowMemoryPopup(ApplicationManager::Instance()), nullptr);
    Press("Window/Exit");
    // Pressing Exit alone does not request the quit; the request follows within the next 0.2
    // seconds of game time.
    EXPECT_FALSE(world->App().quitRequested);
    Frame(0.2);
    EXPECT_TRUE(world->App().quitRequested);
}

TEST_F(ConsentPopupsTest, ThePersonalisedExperienceMessageNamesTheApplication) {
    // The path may be missing, so it is asserted before it is dereferenced.
    auto path = popups->GetPath(Popup::GET_PERSONALIZED_EXPERIENCE);
    ASSERT_TRUE(path);
    auto* popup = popups->GetPopup<GetPersonalizedExperiencePopupController>(*path, PopupMode::Unique);
    ASSERT_NE(popup, nullptr);
    // Setup puts the given name into the message, so it has to run before the text is read.
    popup->Setup("Gloamfest Bingo");
    EXPECT_EQ(popup->gameObject().Find("Window/Message")->GetComponent<engine::UILabel>()->text(),
              "This ensures Gloamfest Bingo stays free, and you won't be distracted by random ads later!");
    EXPECT_NE(popup->CharacterMessagePopupView()->Character(), nullptr);
}

}  // namespace
