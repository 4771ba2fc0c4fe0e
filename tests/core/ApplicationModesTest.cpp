/*
 * Checks how device facts and consent are turned into application modes, and how the mode then
 * helps to set the quality level. Fake device values, a temporary cpuinfo file and forced platform
 * failures feed the detector and the Android helper. The helper caches its answers in static
 * state, so it has to be reset whenever a test changes the device and wants a fresh answer.
 * Further tests cover the removal of decorations by quality level and the comparison of consent
 * records.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "analytics/Analytic.h"
#include "core/AndroidLowResourcesDeviceDetector.h"
#include "core/AndroidUtility.h"
#include "core/ApplicationModes.h"
#include "core/GDPRData.h"
#include "core/QualityManager.h"
#include "engine/Debug.h"
#include "services/android/AndroidPlatform.h"
#include "support/RecordingAnalytic.h"
#include "support/WorldFixture.h"

namespace {

class ApplicationModesTest : public WorldTest {
protected:
    ApplicationModesTest() {
        // The helper, the platform and the analytic services outlive a fixture, so they are reset
        // on both sides: here against leftovers of earlier tests, and in the destructor for the
        // later ones.
        AndroidUtility::ResetForTests();
        services::AndroidPlatform::Instance().Reset();
        analytic = std::make_shared<testsupport::RecordingAnalytic>();
        Analytic::SetServices({analytic});
    }
    ~ApplicationModesTest() override {
        Analytic::ClearServices();
        AndroidUtility::ResetForTests();
        services::AndroidPlatform::Instance().Reset();
        // Tests that never call Detector have no such file. Removing a missing file just returns
        // false, so no check is needed.
        std::filesystem::remove(cpuInfo);
    }
    // A cpuinfo file of the given text; the detector reads it instead of the machine's.
    AndroidLowResourcesDeviceDetector Detector(std::optional<std::vector<std::string>> cores,
                                               const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the detector reads it. Opening it truncates the file, so each row replaces the
        // text of the one before.
        std::ofstream(cpuInfo) << text;
        AndroidLowResourcesDeviceDetector detector(std::move(cores));
        detector.cpuInfoFilePath = cpuInfo.string();
        return detector;
    }

    // The random seed and the fixture's address go into the name, which makes it unlikely that
    // test processes running side by side share a file.
    std::filesystem::path cpuInfo = std::filesystem::temp_directory_path() /
                                    ("cpuinfo-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::shared_ptr<testsupport::RecordingAnalytic> analytic;
};

TEST_F(ApplicationModesTest, MainModeFromMemoryLowRamFlagAndWeakCores) {
    // The two identifiers stand on different kinds of line: 0xC05 on the "CPU part" line and 0xc07
    // on the Hardware line. This lets the rows tell a real match from a mere mention.
    const std::string arm = "processor\t: 0\nCPU part\t: 0xC05\nHardware\t: Qualcomm 0xc07\n";
    // The memory limit is inclusive: 1024 still gives Light and 1025 gives Full. The low-RAM flag
    // or a matching core gives Light even with 4096.
    struct Case {
        int memory;
        bool lowRam;
        std::optional<std::vector<std::string>> cores;
        std::string cpuinfo;
        ApplicationMode expected;
    } cases[] = {
        {1024, false, std::nullopt, "", ApplicationMode::Light},
        {1025, false, std::nullopt, "", ApplicationMode::Full},
        {4096, true, std::nullopt, "", ApplicationMode::Light},
        // Configured in any case, matched lower-cased.
        {4096, false, std::vector<std::string>{"0XC05"}, arm, ApplicationMode::Light},
        // The only mention of the core is on a line without "cpu part".
        {4096, false, std::vector<std::string>{"0xc07"}, arm, ApplicationMode::Full},
        {4096, false, std::vector<std::string>{}, arm, ApplicationMode::Full},
        // An empty identifier would name every processor.
        {4096, false, std::vector<std::string>{""}, arm, ApplicationMode::Full},
    };
    for (const auto& c : cases) {
        // The low-RAM answer is cached, so without the reset a row could be judged by the flag of
        // an earlier one.
        AndroidUtility::ResetForTests();
        world.Device().systemMemorySize = c.memory;
        world.Device().isLowRamDevice = c.lowRam;
        auto detector = Detector(c.cores, c.cpuinfo);
        EXPECT_EQ(detector.GetMainApplicationMode(), c.expected) << c.memory << " " << c.cpuinfo;
        ApplicationModes modes = detector.GetApplicationMode();
        // The combined answer must carry the same main mode as the direct question above, with the
        // other switches left on even for Light.
        EXPECT_EQ(modes.Main, c.expected);
        EXPECT_EQ(modes.PlayfabMode, PlayfabMode::Enabled);
        EXPECT_EQ(modes.OffersMode, OffersMode::Full);
    }
}

TEST_F(ApplicationModesTest, NoConfiguredCoresSkipsTheFileAndAnUnreadableFileAnswersNo) {
    engine::LogCapture log;
    AndroidLowResourcesDeviceDetector none(std::vector<std::string>{});
    none.cpuInfoFilePath = "/nonexistent/cpuinfo";
    EXPECT_EQ(none.GetMainApplicationMode(), ApplicationMode::Full);
    // The path does not exist, so a read would have logged an error as it does below. An empty log
    // shows that the file was not touched.
    EXPECT_TRUE(log.Errors().empty());

    AndroidLowResourcesDeviceDetector some(std::vector<std::string>{"0xc05"});
    some.cpuInfoFilePath = "/nonexistent/cpuinfo";
    // An unreadable file counts as no match: the error is logged, but the device is not downgraded
    // to Light.
    EXPECT_EQ(some.GetMainApplicationMode(), ApplicationMode::Full);
    EXPECT_TRUE(log.ContainsError("Failed to read CPU info file at /nonexistent/cpuinfo with exception"));
}

TEST_F(ApplicationModesTest, PlatformAnswersAreCachedAndFailuresFallBack) {
    auto& platform = services::AndroidPlatform::Instance();
    world.Device().apiLevel = 30;
    world.Device().isLowRamDevice = true;
    EXPECT_EQ(AndroidUtility::AndroidApiLevel(), 30);
    EXPECT_TRUE(AndroidUtility::IsLowRamDevice());
    world.Device().apiLevel = 34;
    EXPECT_EQ(AndroidUtility::AndroidApiLevel(), 30);  // asked once per process

    // Drops the cached 30. Without this the helper would not ask again and the forced failure
    // would never be met.
    AndroidUtility::ResetForTests();
    engine::LogCapture log;
    platform.FailNext("SDK_INT", "no such field");
    EXPECT_EQ(AndroidUtility::AndroidApiLevel(), 0);
    // API level 0: the low-RAM flag is not asked.
    EXPECT_FALSE(AndroidUtility::IsLowRamDevice());
    // Exactly one error: the skipped low-RAM question reported nothing of its own.
    EXPECT_EQ(analytic->errors, std::vector<std::string>{"error_get_android_api_level"});

    // The 0 from the failed call has to be forgotten too, otherwise the low-RAM question would be
    // skipped again and its failure never reached.
    AndroidUtility::ResetForTests();
    platform.FailNext("isLowRamDevice", "no activity");
    EXPECT_FALSE(AndroidUtility::IsLowRamDevice());
    EXPECT_TRUE(log.ContainsError("[UNGROUPED] Failed to call isLowRamDevice"));
    EXPECT_EQ(analytic->errors.back(), "error_get_is_low_ram_device");
}

TEST_F(ApplicationModesTest, WithoutPublisherConsentEveryModeBecomesWithoutConsentWithEverySwitchOff) {
    for (ApplicationMode main : {ApplicationMode::Light, ApplicationMode::Full}) {
        ApplicationModes modes(main);
        // The third argument decides. While it is true the modes stay as they were, although the
        // last four are false; in the second call it is false and everything is switched off,
        // although the last four are true.
        modes.ApplyGDPRSettings(GDPRData(true, 4, true, false, false, false, false));
        EXPECT_EQ(modes, ApplicationModes(main));
        modes.ApplyGDPRSettings(GDPRData(true, 4, false, true, true, true, true));
        EXPECT_EQ(modes.Main, ApplicationMode::WithoutConsent);
        EXPECT_EQ(modes.PlayfabMode, PlayfabMode::Disabled);
        EXPECT_EQ(modes.NotificationsMode, NotificationsMode::Disabled);
        EXPECT_EQ(modes.FriendsMode, FriendsMode::Disabled);
        EXPECT_EQ(modes.OffersMode, OffersMode::Disabled);
    }
}

TEST_F(ApplicationModesTest, QualityLevelFromModeScreenAndMemory) {
    // Both limits for level 2 are tight: 1401x720 with 2049 gives 2, and with 2048 it gives 1.
    // Turning the screen to 720x1401 changes nothing. Light stays at 1 even on a large screen with
    // 8192, while a small screen or 1024 of memory brings Full down to 0.
    struct Case {
        ApplicationMode mode;
        int width, height, memory, expected;
    } cases[] = {
        {ApplicationMode::Full, 1401, 720, 2049, 2}, {ApplicationMode::Full, 720, 1401, 2049, 2},
        {ApplicationMode::Full, 1401, 720, 2048, 1}, {ApplicationMode::Light, 2400, 1080, 8192, 1},
        {ApplicationMode::Full, 680, 400, 8192, 0},  {ApplicationMode::Full, 1280, 720, 1024, 0},
        {ApplicationMode::WithoutConsent, 1920, 1080, 4096, 1},
    };
    // One manager serves all rows, so each calculation must replace the level left by the previous
    // one, downwards as well as upwards.
    auto* quality = engine::GameObject::Create("QualityManager")->AddComponent<QualityManager>();
    for (const auto& c : cases) {
        world.Device().screenWidth = c.width;
        world.Device().screenHeight = c.height;
        world.Device().systemMemorySize = c.memory;
        quality->CalculateQualityLevel(c.mode);
        EXPECT_EQ(quality->QualityLevel(), c.expected) << c.width << "x" << c.height << " " << c.memory;
        EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), c.expected);
    }
}

TEST_F(ApplicationModesTest, DecorationsBelowTheLevelAreRemovedWhenCreated) {
    auto* quality = engine::GameObject::Create("QualityManager")->AddComponent<QualityManager>();
    quality->SetQualityLevel(1);
    // As a template makes them: the value is set before the object wakes.
    auto make = [](const char* name, int minLevel) {
        engine::GameObject* object = engine::GameObject::Create(name);
        object->SetActive(false);
        engine::GameObject::Create("Piece", object);
        object->AddComponent<QualityObject>()->minQualityLevel = minLevel;
        object->SetActive(true);
        return engine::Ref<engine::GameObject>(object);
    };
    // At level 1 a minimum of 1 is kept and a minimum of 2 is removed: an object whose minimum
    // equals the level stays.
    auto kept = make("Sparkles", 1);
    auto removed = make("Fireworks", 2);
    // Accepts both an object that is already gone and one that is only marked as destroyed. After
    // the next frame it must no longer be alive.
    EXPECT_TRUE(removed.Get() == nullptr || removed->IsDestroyed());
    Frame();
    EXPECT_TRUE(kept.IsAlive());
    EXPECT_FALSE(removed.IsAlive());
    // Both decorations were given a child of this name. The one found now hangs under the kept
    // object, so staying also preserves its child.
    EXPECT_EQ(world.FindObject("Piece", true)->parent(), kept.Get());
}

TEST_F(ApplicationModesTest, ConsentRecordsCompareAllSevenFields) {
    GDPRData a(true, 4, true, true, false, false, true);
    GDPRData b = a;
    EXPECT_EQ(a, b);
    // Equal records must have equal hashes. The reverse does not hold, as the changed copy below
    // shows, so a hash cannot stand in for the comparison.
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    b.HasValidPublisherConsent = false;
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());  // the hash leaves the seventh out
    EXPECT_EQ(a.GetPolicyVersionString(), "v4.0.0");
    // With the first argument false the given version 4 is not used and the text falls back to
    // "v1.0.0".
    EXPECT_EQ(GDPRData(false, 4, true, false, false, false, false).GetPolicyVersionString(), "v1.0.0");
}

}  // namespace
