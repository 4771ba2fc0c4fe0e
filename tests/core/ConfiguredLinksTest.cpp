/*
 * Checks what the game makes of links and a version number that come from the tag configuration. A
 * test first installs a configuration text and a resources manager through Tags, then creates the
 * privacy manager and calls it. The URL opener is replaced by one that records addresses, so the
 * tests can compare what would have been opened with what was logged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/EMail.h"
#include "core/PrivacyPolicyManager.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/TagConfigTestSupport.h"

namespace {

using namespace tagconfig_test;

// The policy links, the store pages and the policy version as the tag configuration gives them.
class ConfiguredLinksTest : public TagConfigFixture {
protected:
    BingoResourcesManager& Tags(const std::string& extra) {
        // The extra text is pasted directly behind the first entry, so it must be empty or begin
        // with a comma to give valid JSON.
        engine::TextResources::SetOverride("Configuration/TagConfig", R"({"required_tag": 1)" + extra + "}");
        auto* manager = engine::GameObject::Create("BingoResourcesManager")->AddComponent<BingoResourcesManager>();
        manager->Initialize(&launch, std::make_shared<SimpleChecker>(), downloadManager);
        world.App().urlOpener = [this](const std::string& url) {
            opened.push_back(url);
            // Reports success, so the caller sees a link that was opened normally.
            return true;
        };
        return *manager;
    }
    PrivacyPolicyManager& Privacy() {
        return *engine::GameObject::Create("PrivacyPolicyManager")->AddComponent<PrivacyPolicyManager>();
    }
    std::vector<std::string> opened;
};

TEST_F(ConfiguredLinksTest, APolicyVersionBelowZeroIsLoggedAndReadAsZero) {
    Tags(R"(, "privacy_policy_version": -3)");
    engine::LogCapture log;
    EXPECT_EQ(Privacy().GetConfigVersion(), 0);
    EXPECT_TRUE(log.ContainsError("[TAG_CONFIG] The tag configuration's \"privacy_policy_version\": -3 is negative"));
}

// A link leaves the game over https only (the store's own market:// links for its pages); another
// address is logged and nothing opens.
TEST_F(ConfiguredLinksTest, LinksOpenOnlyOverHttpsOrToTheStore) {
    BingoResourcesManager& tags = Tags(R"(, "privacy_policy": "http://tracker.example/privacy",
        "terms_of_use": "https://gloamfest.example/terms", "ccpa_policy": "mailto:someone@example.com",
        "android_rate_com.test.bingo": "http://tracker.example/rate",
        "android_update_com.test.bingo": "market://details?id=com.test.bingo")");
    engine::LogCapture log;
    PrivacyPolicyManager& privacy = Privacy();
    privacy.OpenPrivacyPolicy();
    privacy.OpenTermsOfUse();
    privacy.OpenCcpaPolicy();
    StoreOpenningUtility::OpenRatePage(&tags);
    StoreOpenningUtility::OpenUpdatePage(&tags);
    // Five pages are requested and two get through, in the order of the calls. The plain http
    // addresses are refused for policy and rate pages alike, and so is the mailto one.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://gloamfest.example/terms", "market://details?id=com.test.bingo"}));
    // Each refused link must be logged under its own tag, which tells a maintainer of the
    // configuration which entry to correct.
    for (const char* tag : {"privacy_policy", "ccpa_policy", "android_rate_com.test.bingo"})
        EXPECT_TRUE(log.ContainsError(std::string("[TAG_CONFIG] The tag configuration's \"") + tag + "\"")) << tag;
}

}  // namespace
