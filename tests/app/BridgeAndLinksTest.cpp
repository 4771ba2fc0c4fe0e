/*
 * Launches the game headless and checks what it passes to the Android platform and to the system's
 * link opener: referrer requests, locale and installed-app queries, store pages and support mails.
 * Start runs a launch and waits for the game to have started, after which the managers can be
 * used. The tests script the platform before a call, then read its recorded calls, the log or the
 * links that came out. Several settings they touch are static, so they are put back as soon as the
 * link under test is built.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "StartUpFixture.h"
#include "core/Persistence.h"
#include "backend/PlayFabManager.h"
#include "core/EMail.h"
#include "core/config/BuiltInTags.h"
#include "core/config/Configuration.h"
#include "core/ZizoBridge.h"
#include "player/Player.h"
#include "core/config/BingoResourcesManager.h"
#include "engine/Debug.h"
#include "engine/storage/FileSystem.h"
#include "monetization/GameLogicAdapter.h"
#include "social/InstallReferrerHandler.h"

namespace {

class BridgeAndLinksTest : public StartUpTest {
protected:
    // Called by the tests themselves, not from a constructor, so that a test can subscribe before
    // the launch and can launch a second time after NewWorld. The ASSERT leaves only Start when
    // the wait fails, as fatal checks return from the function they stand in.
    void Start() {
        Launch({.headless = true});
        ASSERT_TRUE(Until([] {
            ApplicationManager* app = ApplicationManager::Instance();
            return app && app->IsGameStarted();
        }));
    }
    services::AndroidPlatform& Platform() { return services::AndroidPlatform::Instance(); }
};

TEST_F(BridgeAndLinksTest, TheBridgeAsksForTheReferrerOncePerInstallationAndHearsTheAnswerByName) {
    int fetched = 0;
    // Subscribed before Start because the referrer is fetched during the launch; a handler added
    // afterwards would come too late for the answer counted below.
    auto sub = ZizoBridge::InstallReferrerFetched().Add([&fetched] { ++fetched; });
    Start();
    // The order is part of the check: Init comes first and the request for the referrer directly
    // after it.
    EXPECT_EQ(Platform().Calls()[0], "Init");
    EXPECT_EQ(Platform().Calls()[1], "GetInstallReferrer");
    // This machine has no referrer: the empty answer still counts as fetched.
    EXPECT_TRUE(ZizoBridge::IsReferrerFetched());
    // The optional holds no value, so having fetched and having a referrer are two separate
    // states.
    EXPECT_FALSE(ZizoBridge::ReferrerString());
    EXPECT_EQ(fetched, 1);

    // A referrer that arrives is kept; once checked, later starts do not ask.
    Platform().SetInstallReferrer("bingoIdABC");
    ZizoBridge::GetInstallReferrer();
    Frame();
    EXPECT_EQ(ZizoBridge::ReferrerString(), std::optional<std::string>("bingoIdABC"));
    // The stored flag outlives NewWorld, and the second Start finds it there.
    PersistenceManager::SetInt(InstallReferrerHandler::INSTALL_REFERRER_CHECK_KEY, 1);
    NewWorld();
    Start();
    // The record of calls begins anew with the new world: the first launch had put a
    // GetInstallReferrer in it, and the count here is 0.
    auto calls = Platform().Calls();
    EXPECT_EQ(calls.front(), "Init");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetInstallReferrer"), 0);
}

TEST_F(BridgeAndLinksTest, FailedBridgeCallsAreReportedAndAnswerTheirFallback) {
    Start();
    engine::LogCapture log;
    // FailNext spoils one call only. Further down the same two functions answer normally again
    // without being reset.
    Platform().FailNext("GetLocale", "java.lang.NoSuchMethodError");
    EXPECT_EQ(ZizoBridge::GetLocale(), "");
    // A failure is reported twice: to the log with the Java error's text, and to the analytics
    // under a name that ends in the bridge function's own.
    EXPECT_TRUE(log.ContainsError("[UNGROUPED] java.lang.NoSuchMethodError"));
    EXPECT_EQ(analytic->errors.back(), "error_zizo_bridge_function_call_GetLocale");
    // The fallback follows the return type: an empty text for the locale, false for the
    // installed-app query.
    Platform().FailNext("IsAppInstalled", "boom");
    EXPECT_FALSE(ZizoBridge::IsAppInstalled("com.tarnvell.other"));
    Platform().SetInstalledApps({"com.tarnvell.other"});
    EXPECT_TRUE(ZizoBridge::IsAppInstalled("com.tarnvell.other"));
    EXPECT_FALSE(ZizoBridge::IsAppInstalled("com.tarnvell.third"));
    Platform().SetLocale("pt_BR");
    EXPECT_EQ(ZizoBridge::GetLocale(), "pt_BR");
    EXPECT_EQ(ZizoBridge::GetStoreCountryCode(), "");
}

// The function works on the text alone, so no game is launched. It cuts at the dot or the at sign:
// "en_US.UTF-8" gives "en_US" and "de_DE@euro" gives "de_DE". C and POSIX name no language and
// give an empty text, even with an encoding behind them.
TEST(AndroidLocale, TheEnvironmentsLocaleWithoutEncodingOrModifier) {
    EXPECT_EQ(services::AndroidPlatform::LocaleFromEnvironmentValue("en_US.UTF-8"), "en_US");
    EXPECT_EQ(services::AndroidPlatform::LocaleFromEnvironmentValue("de_DE@euro"), "de_DE");
    EXPECT_EQ(services::AndroidPlatform::LocaleFromEnvironmentValue("C.UTF-8"), "");
    EXPECT_EQ(services::AndroidPlatform::LocaleFromEnvironmentValue("POSIX"), "");
}

TEST_F(BridgeAndLinksTest, StorePagesOpenFromTheirTagsThroughTheLinkOpener) {
    Start();
    std::vector<std::string> opened;
    world->App().urlOpener = [&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    // Both pages resolve to the same address, so the two entries prove that each call opened
    // something but do not tell the calls apart.
    StoreOpenningUtility::OpenRatePage(*BingoResourcesManager::Instance());
    StoreOpenningUtility::OpenUpdatePage(*BingoResourcesManager::Instance());
    EXPECT_EQ(opened, (std::vector<std::string>{"market://details?id=com.tarnvell.gloamfestbingo",
                                                "market://details?id=com.tarnvell.gloamfestbingo"}));
    // Without a tag configuration nothing opens.
    StoreOpenningUtility::OpenRatePage(nullptr);
    StoreOpenningUtility::OpenUpdatePage(nullptr);
    EXPECT_EQ(opened.size(), 2u);
    // A scheme the application does not open never reaches the opener.
    EXPECT_FALSE(engine::Application::OpenURL("file:///etc/passwd"));
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(BridgeAndLinksTest, TheSupportMailEscapesSpacesAsPercentTwenty) {
    Start();
    // The free space is written into the mail's body, so it is pinned to 512 while the link is
    // built and released before the checks. The override is static and could otherwise reach into
    // later tests.
    engine::FileSystem::SetFreeSpaceOverrideMB(512);
    std::string link = EMail::MailLink("Settings", "Level 3 + more");
    engine::FileSystem::SetFreeSpaceOverrideMB(std::nullopt);
    // A search with rfind from position 0 can match only at the very start, so a result of 0 means
    // the link begins with this text.
    EXPECT_EQ(link.rfind("mailto:support@gloamfest.example?subject=Support%20Gloamfest%20Bingo&body=", 0), 0u)
        << link;
    // In a mailto link a plus sign stands for itself, not for a space. Spaces must therefore
    // become %20, and the plus in "Level 3 + more" becomes %2b.
    EXPECT_EQ(link.find('+'), std::string::npos);
    EXPECT_NE(link.find("Support%20form%20type%3aSettings%0a"), std::string::npos) << link;
    EXPECT_NE(link.find("Available%20disk%20space%3a512MB%0a"), std::string::npos);
    EXPECT_NE(link.find("Level%203%20%2b%20more%0a"), std::string::npos);
    EXPECT_NE(link.find("Please%20type%20below%20the%20line%0a--------------------------%0a%0a"), std::string::npos);
    EMail::Mail("Settings", "x");
    EXPECT_EQ(world->App().openedUrls.back().rfind("mailto:", 0), 0u);
}

TEST_F(BridgeAndLinksTest, TheDeleteAccountMailNamesThePlayerAndTheBackendRecord) {
    Start();
    // The source is shared static state: it is replaced only while the link is built and emptied
    // again before the checks.
    GameLogicAdapter::Sources().titleId = [] { return "A1B2"; };
    Player::Instance()->PersonalData().SetCurrentName("Ada");
    PersistenceManager::SetString(PlayFabManager::PLAYFAB_ID_KEY, "5F1E2D");
    std::string link = EMail::DeleteAccountMailLink();
    GameLogicAdapter::Sources().titleId = nullptr;
    // The id is read back through the manager and asserted first, because the texts searched for
    // below are put together from it.
    std::string id = PlayFabManager::Instance()->PlayFabId();
    ASSERT_EQ(id, "5F1E2D");
    EXPECT_NE(link.find("subject=Delete%20Account%20Gloamfest%20Bingo%20PlayFabId%3a%20" + id), std::string::npos)
        << link;
    // The record's address is escaped as a part of the body, so its slashes are %2f:
    // "/t/A1B2/players/5F1E2D/data" appears as "%2ft%2fA1B2%2fplayers%2f5F1E2D%2fdata".
    EXPECT_NE(link.find("%2fen-us%2fr%2ft%2fA1B2%2fplayers%2f" + id + "%2fdata"), std::string::npos) << link;
    EXPECT_NE(link.find("Thank%20you%2c%0aAda."), std::string::npos) << link;
}

TEST_F(BridgeAndLinksTest, TheSupportAddressComesFromItsTagWhenItIsAText) {
    Start();
    const std::string key = "mail_" + Configuration::Instance().bundleIdentifier;
    const std::string builtIn = Configuration::Instance().supportMail;
    struct Case {
        const char* name;
        Json tags;
        std::string address;
        bool logged;
    } cases[] = {
        {"a text tag", Json{{key, "help@tarnvell.example"}}, "help@tarnvell.example", false},
        {"no tag", Json::object(), builtIn, false},
        {"an empty text", Json{{key, ""}}, builtIn, false},
        {"a number", Json{{key, 7}}, builtIn, true},
    };
    // A missing or empty tag falls back to the built-in address silently; a tag of the wrong type,
    // such as the number 7, falls back too but is logged as an error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture of its own for each case keeps the error of one from being counted for
        // another.
        engine::LogCapture log;
        auto provider = ProviderOf(c.tags);
        EXPECT_EQ(EMail::SupportAddress(provider.get()), c.address);
        EXPECT_EQ(log.ContainsError("[UNGROUPED] The tag " + key + " is not a text"), c.logged);
    }
    EXPECT_EQ(EMail::SupportAddress(nullptr), builtIn);
}

}  // namespace
