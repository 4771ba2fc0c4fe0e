/*
 * Plays the launch from the start scene to the first game scene and checks what the player is
 * asked, what the next start remembers, and how the running game takes pauses, low memory,
 * configuration changes and quits. A test begins in the world the fixture has already built:
 * Launch loads the start scene, Until steps frames while other threads work, and Press taps a
 * widget of the top popup. NewWorld plays the next process start on the same data folder and
 * resets the process-wide state, so managers have to be fetched again after it. ClearFolder
 * followed by NewWorld gives a new installation instead. Headless launches answer the questions by
 * themselves; in the others the test has to answer them, or the launch stands still.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "StartUpFixture.h"
#include "backend/SignInWithAppleManager.h"
#include "content/DownloadManager.h"
#include "content/ResourcesQueue.h"
#include "core/GDPRApplicationPreferencesReader.h"
#include "core/NotificationsPermissionConsentManager.h"
#include "core/Persistence.h"
#include "core/config/ApplicationConfig.h"
#include "core/config/BingoConfig.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/GameFlow.h"
#include "core/config/TagConfigProvider.h"
#include "engine/Debug.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/storage/TextResources.h"
#include "monetization/Database.h"
#include "monetization/OffersManager.h"
#include "monetization/PaymentManager.h"
#include "player/Player.h"
#include "support/Watchdog.h"
#include "ui/ConsentPopups.h"

namespace {

// Polled by Until from the first frames on, so a manager that does not exist yet counts as "not
// started" instead of being dereferenced.
bool GameStarted() {
    ApplicationManager* app = ApplicationManager::Instance();
    return app && app->IsGameStarted();
}

// Stricter than "the scene has loaded": the load must have ended and the loading overlay must be
// gone as well, because popups of the first scene wait for that. A missing manager or overlay
// counts as not ready, so this can be polled at any point of the launch.
bool SceneReady(const std::string& scene) {
    ScenesManager* scenes = ScenesManager::Instance();
    LoadingScreen* overlay = LoadingScreen::Instance();
    return scenes && scenes->LoadedScene() == scene && !scenes->IsLoading() && overlay && !overlay->IsShowing();
}

// The headless launch needs no answers, so the recorded steps depend only on the launch itself.
// The scene check afterwards follows the same start on to the bonus wheel.
TEST_F(StartUpTest, EveryManagerStartsInTheLaunchOrderAndTheFirstSceneLoadsThroughTheChain) {
    Launch({.headless = true});
    ASSERT_TRUE(Until(GameStarted));
    const std::vector<std::string> order{
        // Initialize, before any consent step.
        "Managers", "Dispatcher", "ApplicationSettings", "Analytic", "BingoResourcesManager", "BingoConfig",
        "LoadingScreen", "PopupsManager", "Player",
        // StartGame.
        "FrameRate", "AnrManager", "FacebookManager", "TimeManager", "GameFlowManager", "FriendsList",
        "ResourcesQueue", "OffersManager", "DownloadManager", "PreloadBundlesProvider", "DailyTasksManager",
        "SessionStart", "Firebase", "WelcomeBackRewardManager", "PaymentManager", "PlayFabManager", "Analytic",
        "Tutorial"};
    // The lists are compared whole, so a step that is added, dropped or moved fails here.
    // "Analytic" belongs in the list twice, once in Initialize and once near the end of StartGame.
    EXPECT_EQ(ApplicationManager::Instance()->StartUpSteps(), order);
    // A new player has a free spin waiting: the bonus wheel comes first, and the overlay has gone.
    ASSERT_TRUE(Until([] { return SceneReady("BonusWheel"); }));
    EXPECT_EQ(ScenesManager::Instance()->PreviousScene(), "Start");
    // SceneReady has already seen the overlay hidden; this also asks that no source is left
    // registered with it.
    EXPECT_TRUE(LoadingScreen::Instance()->Sources().empty());
    EXPECT_TRUE(ApplicationManager::Instance()->SessionStatus());
    EXPECT_TRUE(ApplicationManager::Instance()->CanPauseGame());
    // The global context and the application manager must hand out the same configuration, or code
    // that reads it through one would miss what is set through the other.
    EXPECT_EQ(GameContext::BingoConfig(), ApplicationManager::Instance()->Config());
    EXPECT_TRUE(GameContext::GameFlow() != nullptr);
    // Managers the launch does not start yet still exist for the screens that ask for them.
    EXPECT_NE(PaymentManager::Instance(), nullptr);
    EXPECT_NE(SignInWithAppleManager::Instance(), nullptr);
}

// Three starts of one installation: the first answers the questions, the second gets only the
// notification question, and the third gets none. NewWorld keeps the folder between them, and that
// folder is where the answers survive.
TEST_F(StartUpTest, AFirstRunAsksEachQuestionOnceAndLaterRunsRememberTheAnswers) {
    Launch();
    // The questions show above the loading overlay, which stays up through the start scene.
    EXPECT_TRUE(LoadingScreen::Instance()->IsShowing());
    // A failed assertion inside this helper returns from the helper only, so the wait for the
    // scene that follows is what ends the test when the launch got stuck.
    AnswerFirstLaunch();
    ASSERT_TRUE(Until([] { return SceneReady("BonusWheel"); }));

    // The record comes from this world's manager, so it is read before NewWorld tears that world
    // down.
    const auto& data = PrivacyPolicyManager::Instance()->Data();
    EXPECT_TRUE(data.AgeVerification);
    EXPECT_TRUE(data.GDPRConsent);
    EXPECT_EQ(data.PrivacyPolicyVersion, 1);
    ASSERT_TRUE(data.GDPRConsentLog);
    EXPECT_EQ(data.GDPRConsentLog->size(), 2u);  // the policy closed, then the consent form
    // Accepting the download question is what sets this budget; ConsentOutcomes declines the same
    // question and finds 0.
    EXPECT_FLOAT_EQ(data.AvailableDataSize, 150);
    for (const char* event : {"verify_your_age_show", "verify_your_age_ok", "privacy_policy_show",
                              "privacy_policy_accept", "ump_consent_load", "ump_consent_show"})
        EXPECT_TRUE(Sent(event)) << event;
    const ApplicationModes& mode = ApplicationManager::Instance()->Mode();
    EXPECT_EQ(mode.Main, ApplicationMode::Full);
    EXPECT_EQ(mode.PlayfabMode, PlayfabMode::Enabled);
    EXPECT_EQ(world->App().targetFrameRate, 60);
    // The record is compared as a whole, so a single differing field fails.
    EXPECT_EQ(ApplicationManager::Instance()->LastGDPRData(), GDPRData(true, 4, true, true, true, true, true));
    EXPECT_EQ(analytic->firstInteractions, 1);  // the first start of the installation

    // The second start: nothing is asked again but the notification permission (never on a first
    // start), which settles whatever the system answers.
    NewWorld();
    // Not headless, so the notification question stays up until the test answers it.
    Launch();
    ASSERT_TRUE(Until([this] { return TopPath() == "Popups/AllowNotifications"; }));
    Press("Window/Ok");
    ASSERT_TRUE(Until([] { return SceneReady("BonusWheel"); }));
    // The offers engine asks the bridge for the device locale afterwards.
    const auto calls = services::AndroidPlatform::Instance().Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "requestPermission android.permission.POST_NOTIFICATIONS"),
              calls.end());
    // The stored flag belongs to the installation, not to the process; the third start, on the
    // same folder, shows no such question.
    EXPECT_TRUE(PersistenceManager::GetBool(NotificationsPermissionConsentManager::PERSISTENCE_KEY, false));
    // NewWorld emptied the recorded events and set the interaction count back to 0, so these
    // checks speak of the second start alone.
    EXPECT_FALSE(Sent("verify_your_age_show"));
    EXPECT_EQ(analytic->firstInteractions, 0);

    // The third: straight to the first scene.
    NewWorld();
    Launch();
    // Nothing is pressed during this start, so the scene can only be reached if no question is
    // waiting for an answer.
    ASSERT_TRUE(Until([] { return SceneReady("BonusWheel"); }));
    EXPECT_FALSE(Sent("ump_consent_load"));
    EXPECT_EQ(Top(), nullptr);
}

// Cancelling must store no answer: the second launch runs on the same folder and has to show the
// age question again.
TEST_F(StartUpTest, QuittingAtTheAgeQuestionQuitsAndAsksAgainNextTime) {
    Launch();
    ASSERT_EQ(TopPath(), "Popups/VerifyYourAge");
    Press("Window/Cancel");
    // The request is only a flag on the world's application, so the test goes on and can look at
    // the state the cancel left behind.
    EXPECT_TRUE(world->App().quitRequested);
    EXPECT_TRUE(Sent("verify_your_age_exit"));
    EXPECT_FALSE(GameStarted());
    NewWorld();
    Launch();
    EXPECT_EQ(TopPath(), "Popups/VerifyYourAge");
}

// What the consent form's answer makes of the launch.
TEST_F(StartUpTest, ConsentOutcomes) {
    // One row for each outcome of the form. The popup flag is true exactly in the rows whose mode
    // is WithoutConsent. The two answers written out by hand each hold a single 0: in the first
    // place it costs the consent, while in the second place, together with the false flag, the
    // launch still ends in Full mode.
    struct Case {
        const char* name;
        services::UserMessagingPlatform::Region region;
        services::ConsentAnswer answer;
        ApplicationMode main;
        bool consentRequiredPopup;
    } cases[] = {
        {"consent to all", services::UserMessagingPlatform::Region::InsideEEA,
         services::ConsentAnswer::ConsentToAll(), ApplicationMode::Full, false},
        {"do not consent", services::UserMessagingPlatform::Region::InsideEEA,
         services::ConsentAnswer::DoNotConsent(), ApplicationMode::WithoutConsent, true},
        {"storing on the device refused", services::UserMessagingPlatform::Region::InsideEEA,
         {"01111111111", true}, ApplicationMode::WithoutConsent, true},
        {"a purpose left to legitimate interest", services::UserMessagingPlatform::Region::InsideEEA,
         {"10111111111", false}, ApplicationMode::Full, false},
        {"outside the EEA: no form", services::UserMessagingPlatform::Region::OutsideEEA, {}, ApplicationMode::Full,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has to be a first launch. On the folder of the row before, the stored answers
        // would keep the questions from showing and the presses below would find no popup.
        ClearFolder();
        NewWorld();
        // Has to come after NewWorld, which resets the messaging platform along with the rest of
        // the process state.
        services::UserMessagingPlatform::Instance().SetRegion(c.region);
        // The steps of Launch written out, with the region set before the start scene begins to
        // load.
        RegisterStartScene(*world, {});
        services::UserMessagingPlatform::Instance().SetRegion(c.region);
        world->LoadSceneAsync(StartSceneName);
        Frames(4);
        // The first press answers the age question and the second the privacy policy; both popups
        // have their button under the same path.
        Press("Window/Ok");
        Press("Window/Ok");
        // Outside the EEA no form is shown, so waiting for one would only run into the time limit
        // of Until.
        if (c.region == services::UserMessagingPlatform::Region::InsideEEA) {
            ASSERT_TRUE(Until([] { return services::UserMessagingPlatform::Instance().IsFormShowing(); }));
            services::UserMessagingPlatform::Instance().Answer(c.answer);
        }
        ASSERT_TRUE(Until([this] { return TopPath() == "Popups/DownloadingDataConsent"; }));
        Press("Window/Cancel");
        ASSERT_TRUE(Until([] { return SceneReady("BonusWheel"); }));
        const ApplicationModes& mode = ApplicationManager::Instance()->Mode();
        EXPECT_EQ(mode.Main, c.main);
        // The other settings follow from the main mode. "do not consent" gives WithoutConsent, so
        // PlayFab and the offers are disabled and the frame rate is 30; "consent to all" gives
        // Full, so both are on and the rate is 60.
        bool without = c.main == ApplicationMode::WithoutConsent;
        EXPECT_EQ(mode.PlayfabMode, without ? PlayfabMode::Disabled : PlayfabMode::Enabled);
        EXPECT_EQ(mode.OffersMode, without ? OffersMode::Disabled : OffersMode::Full);
        EXPECT_EQ(world->App().targetFrameRate, without ? 30 : 60);
        // The cast of a null Top() is null too, so a row that expects no such popup passes both
        // with nothing open and with some other popup on top.
        EXPECT_EQ(dynamic_cast<ConsentRequiredPopupController*>(Top()) != nullptr, c.consentRequiredPopup);
        // The download consent was declined: the budget is unchanged.
        EXPECT_FLOAT_EQ(PrivacyPolicyManager::Instance()->Data().AvailableDataSize, 0);
    }
}

// The failure must neither let the launch go on without consent nor end it: the player gets a
// message, and closing it starts the request over.
TEST_F(StartUpTest, AFailingConsentPlatformRetriesThroughTheCheckInternetMessage) {
    // Created before the launch so that it catches the error logged while the start scene runs.
    engine::LogCapture log;
    services::UserMessagingPlatform::CallScript failure;
    failure.fail = true;
    // Only the next Update call fails. It is scripted before Launch because the launch makes that
    // call by itself once the policy is accepted.
    services::UserMessagingPlatform::Instance().ScriptNextCall(services::UserMessagingPlatform::Call::Update,
                                                              failure);
    Launch();
    Press("Window/Ok");
    Press("Window/Ok");
    ASSERT_TRUE(Until([this] { return TopPath() == "Popups/MessageBox"; }));
    EXPECT_TRUE(log.ContainsError("[UMP_CONSENT] ConsentInformation_Update Error Error making request."));
    EXPECT_FALSE(services::UserMessagingPlatform::Instance().IsFormShowing());
    // Closing the message asks the platform again; this time the form comes.
    Press("Window/Ok");
    ASSERT_TRUE(Until([] { return services::UserMessagingPlatform::Instance().IsFormShowing(); }));
    services::UserMessagingPlatform::Instance().Answer(services::ConsentAnswer::ConsentToAll());
    ASSERT_TRUE(Until([this] { return TopPath() == "Popups/DownloadingDataConsent"; }));
    // The failed request stops before any form is loaded, so Update stands twice, while LoadForm
    // and ShowForm stand once, from the second attempt.
    EXPECT_EQ(services::UserMessagingPlatform::Instance().Calls(),
              (std::vector<std::string>{"Update", "Update", "LoadForm", "ShowForm"}))
        << ::testing::PrintToString(services::UserMessagingPlatform::Instance().Calls());
}

TEST_F(StartUpTest, AnOptOutOfTheSaleOfDataAloneIsAppliedAsAConsentChange) {
    Launch();
    AnswerFirstLaunch();
    ASSERT_TRUE(Until([] { return SceneReady("BonusWheel"); }));
    // The launch has sent many events of its own; without this the exact comparison below could
    // not hold.
    analytic->events.clear();
    PrivacyPolicyManager::Instance()->SetDoNotSellMyPersonalInformation(true, true);
    EXPECT_TRUE(Player::Instance()->PersonalData().DoNotSellMyPersonalInformation());
    EXPECT_EQ(analytic->events, std::vector<std::string>{"consent_changed"});
    // Setting the same value again must not announce a change, so the event count stays at 1.
    PrivacyPolicyManager::Instance()->SetDoNotSellMyPersonalInformation(true, true);
    EXPECT_EQ(analytic->events.size(), 1u);  // nothing changed the second time
    EXPECT_FALSE(world->App().quitRequested);
}

TEST_F(StartUpTest, PrivacyOptionsThatFlipThePublisherConsentRestartTheGame) {
    Launch();
    AnswerFirstLaunch();
    ASSERT_TRUE(Until([] { return SceneReady("BonusWheel"); }));
    auto* privacy = PrivacyPolicyManager::Instance();
    // The options can be shown only where the platform offers them, so this is settled before the
    // form is asked for.
    ASSERT_TRUE(privacy->CanShowPrivacyOptions());
    EXPECT_TRUE(privacy->IsGDPRApplicable());
    privacy->ShowPrivacyOptions();
    // No frame runs in between: the form opens within the ShowPrivacyOptions call itself.
    ASSERT_TRUE(services::UserMessagingPlatform::Instance().IsFormShowing());
    // The first launch consented to everything, so this answer turns a valid publisher consent
    // into a missing one, which cannot be applied to a running game.
    services::UserMessagingPlatform::Instance().Answer(services::ConsentAnswer::DoNotConsent());
    ASSERT_TRUE(Until([this] { return TopPath() == "Popups/ConsentRestartRequired"; }));
    EXPECT_TRUE(Sent("consent_changed_critical"));
    // The record in force stays the old one until the restart.
    EXPECT_TRUE(ApplicationManager::Instance()->LastGDPRData().HasValidPublisherConsent);
    EXPECT_FALSE(world->App().quitRequested);
    // The quit is requested within the three frames Press runs after its tap, unlike the blocking
    // disk popup, whose quit comes a tenth of a second later.
    Press("Window/Ok");
    EXPECT_TRUE(world->App().quitRequested);
}

// The opposite direction of the test before: consent that was missing is given later, and that too
// leads to the restart popup instead of taking effect in the running game.
TEST_F(StartUpTest, APlayerWithoutConsentCanGiveItLaterFromTheConsentRequiredPopup) {
    Launch();
    AnswerFirstLaunch(services::ConsentAnswer::DoNotConsent());
    ASSERT_TRUE(Until([] { return SceneReady("BonusWheel"); }));
    ASSERT_NE(dynamic_cast<ConsentRequiredPopupController*>(Top()), nullptr);
    // A later start: the consent-required popup again, and its options now open the form once the
    // first scene has loaded (there is no backend to wait for).
    NewWorld();
    Launch();
    // The notification question comes before the consent is applied.
    ASSERT_TRUE(Until([this] { return TopPath() == "Popups/AllowNotifications"; }));
    Press("Window/Ok");
    ASSERT_TRUE(Until([] { return SceneReady("BonusWheel"); }));
    ASSERT_NE(dynamic_cast<ConsentRequiredPopupController*>(Top()), nullptr);
    // The form gets ready on its own time after the scene has loaded, so the test waits before it
    // presses Options. If the wait fails, the message prints the platform calls, the consent
    // status and whether a form was cached.
    ASSERT_TRUE(Until([] { return UmpConsentManager::CanShowPrivacyOptionsForm(); }))
        << ::testing::PrintToString(services::UserMessagingPlatform::Instance().Calls()) << " "
        << (int)services::ConsentInformation::GetConsentStatus() << " " << (UmpConsentManager::CachedForm() != nullptr);
    Press("Window/Options");
    ASSERT_TRUE(services::UserMessagingPlatform::Instance().IsFormShowing());
    services::UserMessagingPlatform::Instance().Answer(services::ConsentAnswer::ConsentToAll());
    ASSERT_TRUE(Until([this] { return TopPath() == "Popups/ConsentRestartRequired"; }));
}

TEST_F(StartUpTest, ALaunchWithoutConsentShowsTheConsentRequiredPopupOverTheFirstScene) {
    // The four frames of Launch already bring up the age question, before the listener below is
    // added. That is why the expected list starts with the privacy policy.
    Launch();
    // Declared before the subscription, so it is destroyed after it and the listener's reference
    // stays valid.
    std::vector<std::string> shown;
    auto sub = PopupsManager::Instance()->PopupShown.Add([&shown](PopupController& popup) {
        // Notes for each popup whether the overlay was still up at the moment it was shown, which
        // is the point of the comparison further down.
        shown.push_back(popup.Path + (LoadingScreen::Instance()->IsShowing() ? " over the overlay" : ""));
    });
    AnswerFirstLaunch(services::ConsentAnswer::DoNotConsent());
    // Checked without waiting: the last press of AnswerFirstLaunch runs three frames, and the game
    // has to start within them.
    ASSERT_TRUE(GameStarted());
    ASSERT_TRUE(Until([] { return SceneReady("BonusWheel"); }));
    // SceneReady turns true as soon as the overlay is hidden; these frames give the popup that
    // waits for that moment time to show.
    Frames(2);
    // The launch questions show above the overlay; the consent-required popup once it has gone.
    EXPECT_EQ(shown, (std::vector<std::string>{"Popups/PrivacyPolicyAndTermsOfUse over the overlay",
                                               "Popups/DownloadingDataConsent over the overlay",
                                               "Popups/ConsentRequired"}));
    auto* popup = dynamic_cast<ConsentRequiredPopupController*>(Top());
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsShowing());
    // Declining the offer to give consent closes the popup and leaves the player in the scene with
    // nothing else open.
    Press("Window/Cancel");
    EXPECT_EQ(Top(), nullptr);
}

// The quit notice can arrive more than once. The first one ends the session and raises SessionEnd;
// a second one must find it closed and raise nothing.
TEST_F(StartUpTest, QuittingClosesTheSessionOnce) {
    Launch({.headless = true});
    ASSERT_TRUE(Until(GameStarted));
    int ended = 0;
    auto sub = ApplicationManager::Instance()->SessionEnd.Add([&ended] { ++ended; });
    world->SendApplicationQuit();
    world->SendApplicationQuit();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(ApplicationManager::Instance()->SessionStatus());
}

TEST_F(StartUpTest, TheDelayedQuitWaitsATenthOfASecondOfRealTime) {
    Launch({.headless = true});
    ASSERT_TRUE(Until(GameStarted));
    // Game time stands still from here on, so a wait counted in scaled time would never end.
    world->SetTimeScale(0);
    ApplicationManager::Instance()->QuitWithDelay();
    // 0.05 s is short of the tenth of a second; the next frame brings the sum to 0.11 s, just past
    // it.
    Frame(0.05);
    EXPECT_FALSE(world->App().quitRequested);
    Frame(0.06);
    EXPECT_TRUE(world->App().quitRequested);
}

TEST_F(StartUpTest, InitializeAndStartGameRunOnce) {
    Launch({.headless = true});
    ASSERT_TRUE(Until(GameStarted));
    auto* app = ApplicationManager::Instance();
    // A copy, not a reference, so the comparison below would notice steps appended by the second
    // calls.
    auto steps = app->StartUpSteps();
    auto config = app->Config();
    app->Initialize();
    // The mode passed here differs from the running one on purpose: if the second call were taken,
    // Mode() would read Light instead of Full.
    app->StartGame(ApplicationModes(ApplicationMode::Light), GDPRData());
    EXPECT_EQ(app->StartUpSteps(), steps);
    EXPECT_EQ(app->Config(), config);
    EXPECT_EQ(app->Mode().Main, ApplicationMode::Full);
}

// A start opens files of its data folder it did not make itself; a FIFO in the place of one would hold
// it in open() for ever. Every file the first start left (logs, stores, records, caches), the cached
// configuration and the files a later start reads become FIFOs: the next start refuses each as
// unreadable, logs it, and reaches its first scene. Once with the preference stores as they were (so
// the cached configuration is asked for), once with them as FIFOs too.
TEST_F(StartUpTest, AStartOverFifosInThePlaceOfItsFilesReachesTheFirstScene) {
    // The process ends: nothing writes into the folder any more.
    auto endProcess = [this] {
        // The order matters. The quit notice can still cause writes, so the waits for the
        // platform, the services and the file system come after it, and the world goes before the
        // process state is reset. Afterwards there is no world, so NewWorld has to run before the
        // next call of this or of anything else that uses it.
        world->SendApplicationQuit();
        services::AndroidPlatform::Instance().WaitForIdle();
        SettleServices();
        engine::FileSystem::WaitForPendingWrites();
        world.reset();
        ResetProcess();
    };
    for (bool stores : {false, true}) {
        SCOPED_TRACE(stores ? "the stores are FIFOs too" : "the stores are files");
        endProcess();
        ClearFolder();
        // No world exists at this point, so NewWorld skips its own shutdown and only builds.
        NewWorld();
        ASSERT_TRUE(LaunchPastTheStartScene());
        endProcess();
        if (!stores) {
            // A configuration downloaded earlier, to be read from the cache.
            engine::PreferenceStore prefs(folder / "prefs.db");
            // The store lives only inside this block, so it is closed before the files are listed
            // and replaced. It is written only in the round that keeps prefs.db: with a FIFO
            // there, the next start could not read the version and would not ask for the cached
            // configuration.
            prefs.SetString(TagConfigProvider::LAST_CONFIG_VERSION_FILE_NAME, "downloaded_config_v2");
            ASSERT_TRUE(prefs.Save());
        }
        std::vector<std::filesystem::path> fifos;
        // The paths are collected first and replaced later, so the folder does not change while it
        // is being walked.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) fifos.push_back(entry.path());
        // Files a start may read although the first one need not have left them; those not found
        // by the walk are added.
        for (const char* name : {"config.data", "remote_config.json", "store_account.json", "info.data"})
            if (std::find(fifos.begin(), fifos.end(), folder / name) == fifos.end()) fifos.push_back(folder / name);
        if (!stores)
            std::erase_if(fifos, [](const auto& path) { return path.filename().string().find("prefs.db") != std::string::npos; });
        // The old file has to go first, because mkfifo fails on a name that exists. For an added
        // name with no file, remove just returns false.
        for (const auto& path : fifos) {
            std::filesystem::remove(path);
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        }

        // A start stuck in open() would never return to the loop in Until, so the time limit there
        // could not end the test.
        testsupport::Watchdog watchdog("A start over FIFOs");
        engine::LogCapture log;
        NewWorld();
        EXPECT_TRUE(LaunchPastTheStartScene());
        // With prefs.db as a FIFO the stored version is unreadable and the cached configuration is
        // not asked for, so its error is required only in the other round.
        EXPECT_TRUE(log.ContainsError("config.data: it is a FIFO, not a regular file") || stores);
        EXPECT_TRUE(log.ContainsError("android.log: it is a FIFO, not a regular file"));
        if (stores) {
            EXPECT_TRUE(log.ContainsError("prefs.db is not a usable store (it is a FIFO, not a regular file)"));
            EXPECT_TRUE(log.ContainsError("data6.db is a FIFO, not a regular file; not opened"));
        }
        endProcess();
        // The next round begins with endProcess, which needs a world to send the quit notice to.
        NewWorld();
    }
}

// What each content failure of the download manager opens once the game runs.
TEST_F(StartUpTest, ContentFailuresOpenTheirPopups) {
    struct Case {
        const char* name;
        DownloadManager::ErrorType error;
        const char* popup;
    } cases[] = {
        {"no connection", DownloadManager::ErrorType::InternetConnection, "Popups/MessageBox"},
        {"little space left", DownloadManager::ErrorType::LowDiskSpace, "Popups/NotEnoughDiskSpace"},
        {"a bundle not stored", DownloadManager::ErrorType::DiskError, "Popups/NotEnoughDiskSpace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearFolder();
        NewWorld();
        Launch({.headless = true});
        ASSERT_TRUE(Until([] { return SceneReady("BonusWheel"); }));
        // Popups left over from the start could otherwise stay on top and hide the one the failure
        // opens.
        PopupsManager::Instance()->HideAllPopups(false);
        Frames(2);
        // The failure event is raised directly, so this tests how the game answers the error, not
        // how a download comes to fail.
        DownloadManager::Instance()->AssetBundleLoadingFailed.Invoke(c.error);
        Frames(2);
        EXPECT_EQ(TopPath(), c.popup);
    }

    // A download that cannot fit on the disk blocks the cache: the blocking popup, whose button quits
    // a tenth of a second later.
    PopupsManager::Instance()->HideAllPopups(false);
    Frames(2);
    // One megabyte reported free against a bundle of 1 << 20 = 1,048,576 bytes leaves no room, so
    // the write is refused and the cache blocked.
    engine::FileSystem::SetFreeSpaceOverrideMB(1);
    auto write = DownloadManager::Instance()->Cache()->WriteAsync("big.bundle", std::vector<std::uint8_t>(1 << 20),
                                                                  false, false);
    Frames(2);
    // Put back before the assertions, because a failing one leaves the test at once and the
    // override would stay for the tests after it. The checks below also show that the block
    // outlasts the shortage.
    engine::FileSystem::SetFreeSpaceOverrideMB(std::nullopt);
    ASSERT_TRUE(DownloadManager::Instance()->IsCacheBlocked());
    ASSERT_EQ(TopPath(), "Popups/NotEnoughDiskSpaceCritical");
    // The popup has two sets of buttons and shows one of them. The hidden one is skipped, the
    // visible one is pressed, and the test then ends successfully.
    for (const char* button : {"Window/FreeUpButtons/Ok", "Window/OrdinaryButtons/Ok"}) {
        engine::GameObject* ok = Top()->gameObject().Find(button);
        if (!ok || !ok->activeInHierarchy()) continue;
        Press(button);
        // Press has run three frames since the tap, 3/60 = 0.05 s, which is less than the tenth of
        // a second the quit waits. The 0.2 s frame that follows takes it past that.
        EXPECT_FALSE(world->App().quitRequested);
        Frame(0.2);
        EXPECT_TRUE(world->App().quitRequested);
        return;
    }
    // Reached only when neither set has an active button, which would leave the player shut in.
    ADD_FAILURE() << "the blocking popup shows no quit button";
}

// The first scene hands over to whatever screen was registered under a built-in scene's name, in either order.
TEST_F(StartUpTest, AScreenRegisteredUnderABuiltInNameTakesItsPlace) {
    for (bool registeredFirst : {true, false}) {
        SCOPED_TRACE(registeredFirst ? "registered before the start scene" : "registered after it");
        ClearFolder();
        NewWorld();
        int built = 0;
        auto registerOwn = [this, &built] {
            // Uses the built-in scene's name, and counts its runs so the test can tell who built
            // the scene.
            world->RegisterScene(Scene::BonusWheel, [&built](engine::World&) {
                ++built;
                engine::GameObject::Create("OwnBonusWheel");
            });
        };
        if (registeredFirst) registerOwn();
        // Called here instead of through Launch, because the test's own registration has to fall
        // before or after exactly this step.
        RegisterStartScene(*world, {.headless = true});
        if (!registeredFirst) registerOwn();
        world->LoadSceneAsync(StartSceneName);
        ASSERT_TRUE(Until([] { return SceneReady("BonusWheel"); }));
        // 0 would mean that the built-in scene won, and more than 1 that the scene was built
        // again.
        EXPECT_EQ(built, 1);
        EXPECT_NE(world->FindObject("OwnBonusWheel"), nullptr);
    }
}

TEST_F(StartUpTest, AConfigurationChangeIsReadAgainAndReachesTheManagersOnlyOnceTheGameRuns) {
    Launch();
    ASSERT_EQ(TopPath(), "Popups/VerifyYourAge");
    auto* app = ApplicationManager::Instance();
    // Initialize has run before the first question, but StartGame has not, so a configuration
    // change can already arrive while the managers are still to be started.
    ASSERT_TRUE(app->IsInitialized());
    ASSERT_FALSE(app->IsGameStarted());
    const auto config = app->Config();
    int updated = 0;
    auto sub = app->ConfigsWasUpdated.Add([&updated] { ++updated; });
    // Raises the change signal without a download, so the same configuration is read again.
    // Clearing the events first makes each Sent check speak of this one change.
    auto change = [this] {
        analytic->events.clear();
        BingoResourcesManager::Instance()->Changed().Invoke();
    };

    // Before the game runs: read again and announced, no manager touched.
    change();
    EXPECT_EQ(updated, 1);
    EXPECT_FALSE(Sent("update_start_balance"));
    // The configuration object stays the same across changes, so what was handed out at the start
    // remains in use.
    EXPECT_EQ(app->Config(), config);

    AnswerFirstLaunch();
    ASSERT_TRUE(Until(GameStarted));
    // A player who has not played nor bought anything gets the new start balance.
    change();
    EXPECT_EQ(updated, 2);
    EXPECT_TRUE(Sent("player_created_from_remote_config"));
    EXPECT_TRUE(Sent("update_start_balance"));
    EXPECT_EQ(app->Config(), config);
    // One who has played keeps what he has.
    Player::Instance()->Statistic().RoundsPlayed = 1;
    change();
    // The change is still announced, so the missing balance event comes from the played round and
    // not from a change that was ignored.
    EXPECT_EQ(updated, 3);
    EXPECT_FALSE(Sent("update_start_balance"));
}

// The payments' wait for an interrupted purchase follows every configuration change, not only the
// start-up's.
TEST_F(StartUpTest, AConfigurationChangeSetsThePaymentsTimeOutForAnInterruptedPurchase) {
    Launch({.headless = true});
    ASSERT_TRUE(Until(GameStarted));
    auto* payments = Purchases::PaymentManager::Instance();
    ASSERT_NE(payments, nullptr);
    EXPECT_FLOAT_EQ(payments->InterruptedTransactionTimeOut,
                    ApplicationManager::Instance()->Config()->ApplicationConfig()->InterruptedTransactionTimeOut());
    // Unlike raising the signal by hand, this downloads tags that really differ and returns once
    // the change has been announced. The 7.5 must then be found in the payment manager that was
    // started earlier.
    ASSERT_TRUE(RefreshConfiguration([](Json& tags) { tags["interrupted_transaction_time_out"] = 7.5; }));
    EXPECT_FLOAT_EQ(payments->InterruptedTransactionTimeOut, 7.5f);
}

TEST_F(StartUpTest, APauseBlocksTheResourcesQueueForTheConfiguredFramesAfterIt) {
    Launch({.headless = true});
    ASSERT_TRUE(Until([] { return SceneReady("BonusWheel"); }));
    auto* app = ApplicationManager::Instance();
    ResourcesQueue* queue = app->Queue();
    ASSERT_NE(queue, nullptr);
    const int frames = app->Config()->ApplicationConfig()->BlockResourcesQueueFrames();
    // Keeps frames - 2 at one frame or more, so time really passes between the two pauses.
    ASSERT_GT(frames, 2);
    ASSERT_FALSE(queue->IsBlocked());
    world->SendApplicationPause(true);
    world->SendApplicationPause(false);
    // The block is in force as soon as the pause ends, before another frame runs.
    EXPECT_TRUE(queue->IsBlocked());
    Frames(frames - 2);
    // Another pause before the release starts the count again.
    world->SendApplicationPause(true);
    world->SendApplicationPause(false);
    // If the setting were 10, 8 frames run after the first pause and the second pause starts the
    // count again: after 9 more the queue is still blocked, and the tenth releases it. Without the
    // restart the release would have come 2 frames after the second pause.
    Frames(frames - 1);
    EXPECT_TRUE(queue->IsBlocked());
    Frame();
    EXPECT_FALSE(queue->IsBlocked());
}

TEST_F(StartUpTest, TheOffersEngineStartsWithTheGameAndRecordsTheSession) {
    Launch({.headless = true});
    ASSERT_TRUE(Until(GameStarted));
    OffersManager* offers = OffersManager::Instance();
    ASSERT_NE(offers, nullptr);
    EXPECT_TRUE(offers->IsInitialized());
    EXPECT_EQ(offers->Mode(), OffersMode::Full);
    ASSERT_NE(offers->OffersConfig(), nullptr);
    EXPECT_FALSE(offers->OffersConfig()->Items.empty());
    ASSERT_NE(offers->GetDatabase(), nullptr);
    auto statistic = offers->GetDatabase()->GetDatabaseStatistic();
    ASSERT_TRUE(statistic);
    // The fixture starts each test on an empty folder, so this launch is the first session the
    // database records.
    EXPECT_EQ(statistic->Sessions, 1);
}

TEST_F(StartUpTest, ALowMemoryNoticeInLightModeBlocksAdsForTheConfiguredTime) {
    // Set before Launch, because the mode is chosen during the start. With the 4096 that NewWorld
    // sets, the same headless launch ends in Full mode.
    world->Device().systemMemorySize = 1024;
    Launch({.headless = true});
    ASSERT_TRUE(Until(GameStarted));
    auto* app = ApplicationManager::Instance();
    ASSERT_EQ(app->Mode().Main, ApplicationMode::Light);
    ASSERT_NE(app->Queue(), nullptr);
    world->SendLowMemory();
    Frame();
    EXPECT_TRUE(app->Queue()->IsAdBlocked());
    const float seconds = app->Config()->ApplicationConfig()->LowMemoryBlockAdTime();
    ASSERT_GT(seconds, 1.0f);
    // If the setting were 30, this runs 29 s and the ads are still blocked. The second notice and
    // 2 s more make 31 s since the first, yet the block holds, because the wait counts from the
    // second. Another 30 s then ends it.
    Frame(seconds - 1.0f);
    EXPECT_TRUE(app->Queue()->IsAdBlocked());
    // A second notice starts the wait afresh.
    world->SendLowMemory();
    Frame(2.0);
    EXPECT_TRUE(app->Queue()->IsAdBlocked());
    Frame(seconds);
    // One ordinary frame after the long step, so that the release has a frame to run in.
    Frame();
    EXPECT_FALSE(app->Queue()->IsAdBlocked());
}

}  // namespace
