/*
 * Tests the Facebook layer against the local SDK: when it may be used at all, how logins end, what
 * the profile and its app requests turn into, and how often login prompts may appear. Availability
 * depends on a stored switch, the backend mode and the Android level together. The manager and the
 * SDK are process-wide, so the fixture resets them around each test, and a reset inside a test
 * plays the part of a new launch. SDK answers arrive while frames are stepped, so the helpers step
 * frames before they look at a result.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "backend/DeviceClock.h"
#include "core/AndroidUtility.h"
#include "core/Persistence.h"
#include "core/config/LocalTagConfigProvider.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/storage/PreferenceStore.h"
#include "services/facebook/FacebookSdk.h"
#include "social/FacebookManager.h"
#include "support/WorldFixture.h"
#include "services/analytics/AnalyticsService.h"

class FacebookManagerTest : public WorldTest {
protected:
    void SetUp() override {
        world.Preferences();
        FacebookManager::ResetForTests();
        AndroidUtility::ResetForTests();
        sdk.SetUser(services::FacebookUser{"fb1", "Ann Lee", "Ann", "Lee", "", "https://pictures.example/ann.png"});
    }
    void TearDown() override {
        FacebookManager::ResetForTests();
        AndroidUtility::ResetForTests();
        // One test lowers the Android level in the shared system state, so the level is put back
        // here for the tests that follow.
        engine::SystemInfo::State().apiLevel = 33;
    }
    // Enabled, started, and the SDK's start answered.
    void StartFacebook() {
        // The switch counts as disabled when it is absent, so it has to be turned on before the
        // start can go through.
        FacebookManager::SetIsDisabled(false);
        FacebookManager::Init(PlayfabMode::Enabled);
        Frames(2);
    }
    struct LoginEnd {
        bool success = false;
        std::optional<std::string> error;
    };
    // Both callbacks share ownership of the result, so an answer that comes after this method has
    // returned still writes to live memory. If neither ran, the copy returned has success false
    // and no error.
    LoginEnd LogIn() {
        auto end = std::make_shared<LoginEnd>();
        FacebookManager::LogInWithReadPermissions(
            {"public_profile", "email", "user_friends"}, [end] { end->success = true; },
            [end](std::string e) { end->error = e; });
        Frames(2);
        return *end;
    }

    services::FacebookSdk& sdk = services::FacebookSdk::Instance();
};

TEST_F(FacebookManagerTest, DisabledUntilTheSwitchSaysOtherwise) {
    EXPECT_TRUE(FacebookManager::IsDisabled());  // absent: disabled
    FacebookManager::SetIsDisabled(false);
    EXPECT_FALSE(FacebookManager::IsDisabled());
    EXPECT_FALSE(PersistenceManager::GetBool(FacebookManager::FACEBOOK_DISABLED_MODE_KEY, true));
    EXPECT_EQ(world.Preferences().PendingChanges(), 0u);  // saved at once

    // The value already held stores nothing.
    PersistenceManager::DeleteKey(FacebookManager::FACEBOOK_DISABLED_MODE_KEY);
    FacebookManager::SetIsDisabled(false);
    EXPECT_FALSE(PersistenceManager::HasKey(FacebookManager::FACEBOOK_DISABLED_MODE_KEY));

    // Read once: a later change of the preference is not seen until the next run.
    PersistenceManager::SetBool(FacebookManager::FACEBOOK_DISABLED_MODE_KEY, true);
    // The manager keeps the value it read first. Only after the reset, which stands for the next
    // run, is the stored true seen.
    EXPECT_FALSE(FacebookManager::IsDisabled());
    FacebookManager::ResetForTests();
    EXPECT_TRUE(FacebookManager::IsDisabled());
}

TEST_F(FacebookManagerTest, AStartAskedWhileDisabledRunsOnceFacebookIsEnabled) {
    int initialized = 0;
    auto s = FacebookManager::Initialized.Add([&] { ++initialized; });
    // The request is remembered although nothing starts yet. Enabling Facebook below carries it
    // out with no second Init call.
    FacebookManager::Init(PlayfabMode::Enabled);
    Frames(2);
    EXPECT_FALSE(FacebookManager::IsAvailable());
    EXPECT_FALSE(sdk.IsInitialized());
    FacebookManager::SetIsDisabled(false);
    Frames(2);
    EXPECT_EQ(initialized, 1);
    EXPECT_TRUE(FacebookManager::IsInitialized());
    ASSERT_FALSE(sdk.AppEvents().empty());
    EXPECT_EQ(sdk.AppEvents()[0].name, "fb_mobile_activate_app");
    FacebookManager::Init(PlayfabMode::Enabled);  // never twice
    Frames(2);
    EXPECT_EQ(initialized, 1);

    // The backend mode Disabled makes every operation unavailable, the SDK stays started.
    FacebookManager::Init(PlayfabMode::Disabled);
    EXPECT_FALSE(FacebookManager::IsAvailable());
    EXPECT_TRUE(sdk.IsInitialized());
    std::optional<std::string> error;
    FacebookManager::GetFacebookUserInformation([](FacebookFields) {}, [&](std::string e) { error = e; });
    // No frame is stepped in between, so an unavailable operation must call its error callback
    // before it returns.
    EXPECT_EQ(error, "");
}

TEST_F(FacebookManagerTest, TheDeviceAndTheRemoteValueDecide) {
    FacebookManager::SetIsDisabled(false);
    engine::SystemInfo::State().apiLevel = 23;
    EXPECT_FALSE(FacebookManager::IsAvailable());
    // Reset between the two levels, so the second answer cannot rest on anything kept from the
    // first. Level 23 is refused and 24 is the lowest one shown to work.
    AndroidUtility::ResetForTests();
    engine::SystemInfo::State().apiLevel = 24;
    EXPECT_TRUE(FacebookManager::IsAvailable());

    struct Case {
        std::optional<std::string> value;
        bool disabled;
    };
    // A missing or empty value leaves Facebook on, as do "1" and "enabled"; the other texts turn
    // it off. The whole text is compared: "10" begins with "1" and still disables.
    for (const Case& c : {Case{std::nullopt, false}, Case{"", false}, Case{"1", false}, Case{"enabled", false},
                          Case{"10", true}, Case{"disabled", true}, Case{"0", true}})
        EXPECT_EQ(FacebookManager::IsDisabledByRemoteValue(c.value), c.disabled) << c.value.value_or("<none>");
}

TEST_F(FacebookManagerTest, LoginsEndAsTheUserChooses) {
    StartFacebook();
    sdk.SetLoginOutcome(services::FacebookLoginOutcome::Cancelled);
    EXPECT_EQ(LogIn().error, "Canceled by User");
    sdk.SetLoginOutcome(services::FacebookLoginOutcome::Failed, "Network error");
    EXPECT_EQ(LogIn().error, "Network error");
    // Neither a cancelled nor a failed login may leave the mark of an earlier login; only a
    // success sets it, and it is stored in the preferences.
    EXPECT_FALSE(FacebookManager::IsLoggedPreviously());
    sdk.SetLoginOutcome(services::FacebookLoginOutcome::Success);
    EXPECT_TRUE(LogIn().success);
    EXPECT_EQ(sdk.Permissions(), (std::vector<std::string>{"public_profile", "email", "user_friends"}));
    EXPECT_TRUE(FacebookManager::IsLoggedIn());
    EXPECT_TRUE(FacebookManager::IsLoggedPreviously());
    EXPECT_TRUE(PersistenceManager::GetBool(FacebookManager::LOGGED_PREVIOUSLY_KEY, false));
    std::optional<std::string> token;
    FacebookManager::GetCurrentAccessTokenString([&](std::optional<std::string> t) { token = t; });
    EXPECT_EQ(token, "local-facebook-token");
    FacebookManager::LogOut();
    // Logging out also takes back the mark of the earlier login, not just the current session.
    EXPECT_FALSE(FacebookManager::IsLoggedPreviously());
}

TEST_F(FacebookManagerTest, TheProfileBringsItsAppRequestsAndSkipsAnUnreadableOne) {
    StartFacebook();
    ASSERT_TRUE(LogIn().success);
    std::optional<FacebookFields> fields;
    std::optional<std::string> error;
    // Clears both results before asking, so an answer left from the previous call cannot satisfy
    // the checks.
    auto ask = [&] {
        fields.reset();
        error.reset();
        FacebookManager::GetFacebookUserInformation([&](FacebookFields f) { fields = f; },
                                                    [&](std::string e) { error = e; });
        Frames(2);
    };
    ask();
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->FacebookData->Name, "Ann Lee");
    EXPECT_EQ(fields->FacebookData->PictureUrl, "https://pictures.example/ann.png");
    EXPECT_FALSE(fields->FacebookInvites.has_value());  // none, not an empty list

    sdk.AddAppRequest({"r1", R"({"SenderId":"AB12"})"});
    // The middle request is not JSON. It is logged and skipped, which leaves two invites in their
    // old order, with r3 at index 1.
    sdk.AddAppRequest({"r2", "not json"});
    sdk.AddAppRequest({"r3", R"({"SenderId":"CD34"})"});
    engine::LogCapture log;
    ask();
    ASSERT_TRUE(fields && fields->FacebookInvites);
    ASSERT_EQ(fields->FacebookInvites->size(), 2u);
    EXPECT_EQ((*fields->FacebookInvites)[1].Id, "r3");
    EXPECT_EQ((*fields->FacebookInvites)[1].Data.SenderId, "CD34");
    EXPECT_TRUE(log.ContainsError("[FACEBOOK] error_parse_fb_invite"));

    // Deleting a request removes it on Facebook; a second deletion fails with Facebook's text.
    std::vector<std::string> results;
    FacebookManager::RemoveInvite("r1", [&](std::string r) { results.push_back("ok " + r); },
                                  [&](std::string e) { results.push_back("error " + e); });
    Frames(2);
    FacebookManager::RemoveInvite("r1", [&](std::string r) { results.push_back("ok " + r); },
                                  [&](std::string e) { results.push_back("error " + e); });
    // The second deletion of r1 has already been asked for, so the dropped result is the one for
    // r3. It ends with "Null Response" and r1 with Facebook's own error text.
    sdk.DropNextGraphResult();
    FacebookManager::RemoveInvite("r3", [&](std::string r) { results.push_back("ok " + r); },
                                  [&](std::string e) { results.push_back("error " + e); });
    Frames(2);
    EXPECT_EQ(results, (std::vector<std::string>{"ok {\"success\":true}", "error Unsupported delete request.",
                                                 "error Null Response\n"}));

    // The parsing alone.
    FacebookManager::GetFacebookDataFromString("", [&](FacebookFields f) { fields = f; }, [&](std::string e) { error = e; });
    EXPECT_EQ(error, "Empty Response");
    error.reset();
    FacebookManager::GetFacebookDataFromString("{broken", [&](FacebookFields f) { fields = f; },
                                               [&](std::string e) { error = e; });
    EXPECT_TRUE(error.has_value());
}

TEST_F(FacebookManagerTest, PromptsAreLimitedStepByStep) {
    auto clock = std::make_shared<ManualDeviceClock>(engine::DateTime(2026, 1, 1, engine::DateTimeKind::Utc));
    ScopedDeviceClock scoped(clock);
    StartFacebook();
    FacebookPopupsTimer& timer = FacebookManager::PopupsTimer();
    ASSERT_EQ(timer.Steps().size(), 2u);  // the defaults: three, then 3 days; one, then 5 days
    // The first step allows three showings. Each is counted only when it is recorded; asking
    // whether a popup may show uses nothing up.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(FacebookManager::CanShowFacebookPopup("Login")) << i;
        FacebookManager::RecordFacebookPopupShowing("Login");
    }
    EXPECT_FALSE(FacebookManager::CanShowFacebookPopup("Login"));
    // Showings are counted for each popup name, so a blocked "Login" does not block the others.
    EXPECT_TRUE(FacebookManager::CanShowFacebookPopup("Other"));
    // Three days are 4320 minutes: one minute short the prompt is still blocked, and at exactly
    // 4320 it is allowed.
    clock->Advance(engine::TimeSpan::FromMinutes(4319));
    EXPECT_FALSE(FacebookManager::CanShowFacebookPopup("Login"));
    clock->Advance(engine::TimeSpan::FromMinutes(1));
    EXPECT_TRUE(FacebookManager::CanShowFacebookPopup("Login"));
    // The second step allows a single showing and then blocks for five days, 7200 minutes, again
    // tested one minute before the end and at the end.
    FacebookManager::RecordFacebookPopupShowing("Login");
    clock->Advance(engine::TimeSpan::FromMinutes(7199));
    EXPECT_FALSE(FacebookManager::CanShowFacebookPopup("Login"));
    clock->Advance(engine::TimeSpan::FromMinutes(1));
    EXPECT_TRUE(FacebookManager::CanShowFacebookPopup("Login"));

    // Kept across starts; an unreadable record starts afresh with an error.
    FacebookPopupsTimer again(nullptr);
    EXPECT_TRUE(again.CanShowPopup("Login"));
    again.RecordPopupShowing("Login");
    EXPECT_FALSE(again.CanShowPopup("Login"));
    // Overwrites the stored statistic with text that cannot be parsed. The next timer drops the
    // history, so the prompt that was just blocked is allowed again.
    PersistenceManager::SetString(FacebookPopupsTimer::STATISTIC_KEY, "{oops");
    engine::LogCapture log;
    FacebookPopupsTimer broken(nullptr);
    EXPECT_TRUE(log.ContainsError("[UNGROUPED] Failed to deserialize facebook popups statistic."));
    EXPECT_TRUE(broken.CanShowPopup("Login"));
}

// A configured step with a negative count or delay would let the prompts show at every chance: the
// list is logged and the built-in steps are used; a sound list is taken as it is.
TEST_F(FacebookManagerTest, PromptStepsOutOfRangeKeepTheBuiltInSteps) {
    // The size and the first count together tell which list is in use: the built-in one has two
    // steps and starts with a count of 3.
    struct Case {
        const char* steps;
        std::size_t size;
        std::int32_t firstCount;
        bool logged;
    };
    for (Case c : {Case{R"([{"Count": 2, "DelayMinutes": 60}])", 1, 2, false},
                   Case{R"([{"Count": 2, "DelayMinutes": 60}, {"Count": 1, "DelayMinutes": -60}])", 2, 3, true},
                   Case{R"([{"Count": -1, "DelayMinutes": 60}])", 2, 3, true}}) {
        SCOPED_TRACE(c.steps);
        LocalTagConfigProvider tags(std::string(R"({"facebook_popups_delay": )") + c.steps + "}");
        engine::LogCapture log;
        FacebookPopupsTimer timer(&tags);
        ASSERT_EQ(timer.Steps().size(), c.size);
        EXPECT_EQ(timer.Steps()[0].Count, c.firstCount);
        // The expected text stops at the bracket, so the index of the bad entry is left open. For
        // the sound list the same check demands that nothing of the kind was logged.
        EXPECT_EQ(log.ContainsError("[TAG_CONFIG] The tag configuration's \"facebook_popups_delay["), c.logged);
    }
}

// The SDK keeps its login on the device: the next launch is logged in without asking, until the
// player logs out.
TEST_F(FacebookManagerTest, TheLoginOutlivesTheLaunchUntilThePlayerLogsOut) {
    // The process id in the name keeps test processes running side by side out of each other's
    // folder, and the removal below clears what an earlier run with the same id left.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("facebook-session-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Points the data path at the empty folder before the first launch, so a login found later can
    // only come from this test.
    world.SetDataPath(folder.string());
    // A launch forgets what is held in memory, sets the device's user up again and starts
    // Facebook. What survives it must have come from the disk.
    auto nextLaunch = [this] {
        FacebookManager::ResetForTests();
        sdk.SetUser(services::FacebookUser{"fb1", "Ann Lee", "Ann", "Lee", "", ""});
        StartFacebook();
    };
    nextLaunch();
    // The folder is still empty, so the first launch finds no login. This makes the check after
    // the next launch meaningful.
    EXPECT_FALSE(FacebookManager::IsLoggedIn());
    ASSERT_TRUE(LogIn().success);
    nextLaunch();
    EXPECT_TRUE(FacebookManager::IsLoggedIn());
    EXPECT_FALSE(sdk.CurrentAccessToken().empty());

    FacebookManager::LogOut();
    nextLaunch();
    EXPECT_FALSE(FacebookManager::IsLoggedIn());
    // A device without the user the login was made for is not logged in either.
    ASSERT_TRUE(LogIn().success);
    // Unlike nextLaunch this does not set the user again, so the stored login has no matching user
    // on the device.
    FacebookManager::ResetForTests();
    StartFacebook();
    EXPECT_FALSE(FacebookManager::IsLoggedIn());
    // The app events of the launches are still being written to the folder's log on their own thread.
    services::AnalyticsService::Facebook().WaitForIdle();
    std::filesystem::remove_all(folder);
}
