/*
 * Follows consent data from two stores: the shared store with the platform's IABTCF keys, which
 * the reader turns into a consent record, and the game's own store, where the privacy manager
 * keeps its JSON. Tests write the raw values first and then create the reader or the manager,
 * since the manager loads its record when it is created. The remaining tests work on the loaded
 * record: its log, its download budget and the version lookup. Errors are observed through the
 * engine log and a recording analytic service.
 */
#include <gtest/gtest.h>

#include <memory>

#include "analytics/Analytic.h"
#include "core/GDPRApplicationPreferencesReader.h"
#include "core/Persistence.h"
#include "core/PrivacyPolicyManager.h"
#include "engine/Debug.h"
#include "engine/storage/PreferenceStore.h"
#include "support/RecordingAnalytic.h"
#include "support/WorldFixture.h"

namespace {

class ConsentRecordTest : public WorldTest {
protected:
    ConsentRecordTest() {
        engine::PreferenceStore::SetMain(&prefs);
        engine::PreferenceStore::SetSharedDefault(&shared);
        analytic = std::make_shared<testsupport::RecordingAnalytic>();
        Analytic::SetServices({analytic});
    }
    ~ConsentRecordTest() override {
        Analytic::ClearServices();
        // Both stores are members, so the static pointers must be cleared before they are
        // destroyed.
        engine::PreferenceStore::SetMain(nullptr);
        engine::PreferenceStore::SetSharedDefault(nullptr);
    }
    // A manager that has loaded the stored record (its start, which runs the launch, never comes).
    PrivacyPolicyManager* Manager() {
        return engine::GameObject::Create("PrivacyPolicyManager")->AddComponent<PrivacyPolicyManager>();
    }
    engine::PreferenceStore prefs, shared;
    std::shared_ptr<testsupport::RecordingAnalytic> analytic;
};

TEST_F(ConsentRecordTest, TheIabTcfKeysAsTheConsentRecord) {
    // The consent text holds one digit per purpose. In the row for purpose 5, "11110111111" has
    // its zero in fifth place and "00001000000" has a one there, so together they cover all
    // eleven. In the additional text, the part between the two "~" lists ids separated by dots:
    // "2~1301.2898~dv." yields 1301 and 2898.
    struct Case {
        const char* name;
        std::optional<std::int32_t> applies;
        const char* consent;
        const char* interests;
        const char* additional;
        bool valid;
        bool applovin, liftoff, unity, chartboost;
    } cases[] = {
        {"nothing stored: GDPR does not apply", std::nullopt, nullptr, nullptr, nullptr, true, 0, 0, 0, 0},
        {"eleven consents", 1, "11111111111", "", "", true, 0, 0, 0, 0},
        {"ten consents: purpose 11 is missing", 1, "1111111111", "", "", false, 0, 0, 0, 0},
        {"purpose 5 by legitimate interest", 1, "11110111111", "00001000000", "", true, 0, 0, 0, 0},
        {"both empty", 1, "", "", "", true, 0, 0, 0, 0},
        {"a text that is no consent string", 1, "yes please!", "", "", false, 0, 0, 0, 0},
        {"AppLovin and Chartboost", 1, "11111111111", "", "2~1301.2898~dv.", true, 1, 0, 0, 1},
        {"the ids outside the second part", 1, "11111111111", "", "1301~~2898.1423", true, 0, 0, 0, 0},
        {"all four", 1, "11111111111", "", "2~3234.1423.1301.2898~dv.", true, 1, 1, 1, 1},
        {"an id is matched exactly", 1, "11111111111", "", "2~13011.298~dv.", true, 0, 0, 0, 0},
        {"a single part", 1, "11111111111", "", "1301", true, 0, 0, 0, 0},
        {"applies 0 ignores the strings", 0, "0", "0", "2~1301~dv.", true, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the keys of the previous row. A null column must mean an absent key, not the
        // value of an earlier row.
        shared.DeleteAll();
        if (c.applies) shared.SetInt("IABTCF_gdprApplies", *c.applies);
        shared.SetInt("IABTCF_PolicyVersion", 4);
        if (c.consent) shared.SetString("IABTCF_PublisherConsent", c.consent);
        if (c.interests) shared.SetString("IABTCF_PublisherLegitimateInterests", c.interests);
        if (c.additional) shared.SetString("IABTCF_AddtlConsent", c.additional);
        GDPRData data = GDPRApplicationPreferencesReader().Read();
        bool applies = c.applies.value_or(0) == 1;
        EXPECT_EQ(data.GDPRApplies, applies);
        // Version 4 is stored in every row, but it counts only where GDPR applies; otherwise the
        // record says 1.
        EXPECT_EQ(data.PolicyVersion, applies ? 4 : 1);
        EXPECT_EQ(data.HasValidPublisherConsent, c.valid);
        EXPECT_EQ(data.ApplovinConsent, c.applovin);
        EXPECT_EQ(data.LiftoffConsent, c.liftoff);
        EXPECT_EQ(data.EngineAdsConsent, c.unity);
        EXPECT_EQ(data.ChartboostConsent, c.chartboost);
    }
}

TEST_F(ConsentRecordTest, ValuesOfTheWrongKindCountAsNoConsent) {
    engine::LogCapture log;
    shared.SetString("IABTCF_gdprApplies", "1");  // a text where the platform writes a number
    shared.SetInt("IABTCF_PublisherConsent", 11111111);
    shared.SetString("IABTCF_PublisherLegitimateInterests", "");
    GDPRData data = GDPRApplicationPreferencesReader().Read();
    // A value of the wrong kind does not switch the rules off: GDPR is taken to apply, although an
    // absent key means that it does not.
    EXPECT_TRUE(data.GDPRApplies);
    EXPECT_FALSE(data.HasValidPublisherConsent);
    EXPECT_TRUE(log.ContainsError("[UMP_CONSENT] The consent value IABTCF_gdprApplies is not an integer"));
    EXPECT_TRUE(log.ContainsError("IABTCF_PublisherConsent is not a text"));
}

TEST_F(ConsentRecordTest, TheRecordReadsAndWritesItsJsonAndSurvivesBrokenText) {
    // The unknown entry is tolerated when loading and gone after saving. Missing entries get their
    // defaults, which the saved text below writes out.
    prefs.SetString("PrivacyPolicyData", R"({"AgeVerification":true,"PrivacyPolicyVersion":3,"Unknown":1})");
    PrivacyPolicyManager* manager = Manager();
    EXPECT_TRUE(manager->Data().AgeVerification);
    EXPECT_FALSE(manager->Data().GDPRConsentLog);  // absent, and left out when saved again
    manager->Save();
    // Compares the whole text, so the order of the fields and the form of the numbers, 0.0 and not
    // 0, are fixed as well.
    EXPECT_EQ(prefs.GetString("PrivacyPolicyData"),
              R"({"AgeVerification":true,"GDPRConsent":false,"PrivacyPolicyVersion":3,"DownloadedDataSize":0.0,"AvailableDataSize":0.0})");
    // The first manager goes before the store is changed, so the second one loads the broken text
    // into a record of its own.
    engine::DestroyImmediate(&manager->gameObject());

    prefs.SetString("PrivacyPolicyData", "{not json");
    manager = Manager();
    EXPECT_FALSE(manager->Data().AgeVerification);
    // The comparison is with the whole list, so the first, incomplete but readable text must not
    // have reported an error.
    EXPECT_EQ(analytic->errors, std::vector<std::string>{"error_privacy_policy_load_data"});
}

TEST_F(ConsentRecordTest, TheLogKeepsTheNewest29Records) {
    PrivacyPolicyManager* manager = Manager();
    for (int i = 0; i < 10; ++i) manager->AddLocalRecord("r" + std::to_string(i));
    EXPECT_EQ(manager->Data().GDPRConsentLog->size(), 10u);
    for (int i = 10; i < 29; ++i) manager->AddLocalRecord("r" + std::to_string(i));
    EXPECT_EQ(manager->Data().GDPRConsentLog->size(), 29u);
    // The thirtieth record pushes out the oldest, r0. The size stays at 29 and the log now runs
    // from r1 to r29.
    manager->AddLocalRecord("r29");
    const auto& log = *manager->Data().GDPRConsentLog;
    EXPECT_EQ(log.size(), 29u);
    EXPECT_EQ(log.front(), "r1");
    EXPECT_EQ(log.back(), "r29");
    // Every record is saved at once.
    EXPECT_NE(prefs.GetString("PrivacyPolicyData").find("\"r29\""), std::string::npos);
}

TEST_F(ConsentRecordTest, TheDownloadBudgetNeedsMoreThanTenMegabytesLeft) {
    PrivacyPolicyManager* manager = Manager();
    EXPECT_TRUE(manager->NeedToShowDownloadingDataConsentPopup());
    // A refusal adds nothing to the budget, even though a size of 150 is passed along.
    manager->SetDownloadingDataConsent(false, 150);
    EXPECT_FLOAT_EQ(manager->Data().AvailableDataSize, 0);
    manager->SetDownloadingDataConsent(true, 20);
    // Each consent adds its size to what is already there, so twice 20 makes 40.
    manager->SetDownloadingDataConsent(true, 20);
    EXPECT_FLOAT_EQ(manager->Data().AvailableDataSize, 40);
    manager->AddDownloadedFile(30);
    EXPECT_FALSE(manager->CanLoadFile());  // exactly 10 left
    // 40 minus 29.99 leaves about 10.01, just over the limit, so loading is allowed again.
    manager->Data().DownloadedDataSize = 29.99f;
    EXPECT_TRUE(manager->CanLoadFile());
}

TEST_F(ConsentRecordTest, AMissingPolicyVersionTagFailsWithItsName) {
    PrivacyPolicyManager* manager = Manager();
    // No tag configuration is set up here, so the lookup must throw. The exception is caught by
    // hand because its exact text, with the name of the tag, is part of the check.
    try {
        manager->GetConfigVersion();
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "privacy_policy_version not found in tagConfig");
    }
}

}  // namespace
