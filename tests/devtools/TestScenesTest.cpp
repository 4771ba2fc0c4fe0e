/*
 * Runs developer scenes and their components in a test world: the log view, the dot pattern input,
 * the pattern sheets, the attribution scene and the backend samples. The log view, pattern input
 * and generator are added to an inactive object, get their fields and are then activated, so they
 * start with everything set. The other scenes come from templates or are opened by name. Results
 * are read from labels, from sheets caught by a callback, or from the calls the analytics service
 * lists as uploaded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/config/Configuration.h"
#include "core/config/SpecialPattern.h"
#include "devtools/AttributionTest.h"
#include "devtools/BackendDataTest.h"
#include "devtools/DeveloperScenes.h"
#include "devtools/DevtoolsComponents.h"
#include "engine/storage/TextResources.h"
#include "engine/template/Template.h"
#include "engine/ui/UIButton.h"
#include "services/analytics/AnalyticsService.h"
#include "devtools/TestScenes.h"
#include "devtools/PatternsGenerator.h"
#include "devtools/QuestPopupsTestScene.h"
#include "engine/ui/UIGrid.h"
#include "engine/Debug.h"
#include "engine/storage/TempFolder.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIToggle.h"
#include "support/WorldFixture.h"

namespace {

class TestScenesTest : public WorldTest {};

TEST_F(TestScenesTest, TheLogViewKeepsTheLatestMessagesOldestFirst) {
    auto* object = engine::GameObject::Create("Log");
    object->SetActive(false);
    auto* view = object->AddComponent<LogView>();
    // Three slots: one message gives a single line without blank ones, and after five messages the
    // first two have been pushed out.
    view->maxLines = 3;
    view->textLabel = engine::GameObject::Create("Text")->AddComponent<engine::UILabel>();
    object->SetActive(true);
    Frame();
    engine::Debug::Log("message 1");
    Frame();
    EXPECT_EQ(view->textLabel->text(), "message 1");  // empty slots are not shown
    // Four messages arrive within one frame, so the view has to take each one as it is logged and
    // not just the latest per frame.
    for (int i = 2; i <= 5; ++i) engine::Debug::Log("message " + std::to_string(i));
    Frame();
    EXPECT_EQ(view->Messages(), (std::vector<std::string>{"message 3", "message 4", "message 5"}));
    EXPECT_EQ(view->textLabel->text(), "message 3\nmessage 4\nmessage 5");
    // Gone with its object: later lines reach nothing.
    engine::Destroy(object);
    Frame();
    // There is no expectation to check here: the test passes if logging after the destruction does
    // not touch the view.
    engine::Debug::Log("after");
    Frame();
}

TEST_F(TestScenesTest, ThePatternMaskIsTheOrOfTheCellsOfTheDotsThatAreOn) {
    auto* object = engine::GameObject::Create("Pattern");
    object->SetActive(false);
    auto* input = object->AddComponent<PatternInput>();
    std::vector<engine::UIToggle*> dots;
    // Dot i belongs to entry i of SpecialPattern::masks(), so the order in which the dots are
    // added matters.
    for (int i = 0; i < 25; ++i) {
        dots.push_back(engine::GameObject::Create("Dot" + std::to_string(i))->AddComponent<engine::UIToggle>());
        input->dots.emplace_back(dots.back());
    }
    input->label = engine::GameObject::Create("Label")->AddComponent<engine::UILabel>();
    object->SetActive(true);
    Frame();
    EXPECT_EQ(input->label->text(), "0");
    struct Case {
        int dot;
        bool on;
        std::int32_t mask;
    };
    const auto& m = SpecialPattern::masks();
    // The cases share one input and build on each other: dot 0, then 0 and 24, then 0, 12 and 24,
    // and at last 12 and 24 once dot 0 is off again. In another order the expected masks would be
    // wrong.
    for (Case c : {Case{0, true, m[0]}, Case{24, true, m[0] | m[24]}, Case{12, true, m[0] | m[12] | m[24]},
                   Case{0, false, m[12] | m[24]}}) {
        dots[c.dot]->SetValue(c.on);
        EXPECT_EQ(input->label->text(), std::to_string(c.mask)) << c.dot;
    }
}

TEST_F(TestScenesTest, EveryDeveloperSceneOpensByItsNameWithItsComponent) {
    RegisterDeveloperScenes(world);
    engine::LogCapture log;
    // Each name goes with a search for that scene's own component, run only after the load. The
    // names have to follow the order of DeveloperSceneNames(), because both lists are walked with
    // one index.
    const std::vector<std::pair<std::string, std::function<bool()>>> scenes = {
        {"TestLog", [&] { return world.FindObjectOfType<LogView>() != nullptr; }},
        {"TestPatternInput", [&] { return world.FindObjectOfType<PatternInput>() != nullptr; }},
        {"TestDownloadManager", [&] { return world.FindObjectOfType<DownloadManagerTest>() != nullptr; }},
        {"TestAppsflyer", [&] { return world.FindObjectOfType<TestAppsflyerSceneController>() != nullptr; }},
        {"TestPlayfab", [&] { return world.FindObjectOfType<PlayfabTest>() != nullptr; }},
        {"TestPatternsGenerator", [&] { return world.FindObjectOfType<PatternsGenerator>() != nullptr; }},
        {"TestSpecialBonus", [&] { return world.FindObjectOfType<ShowSpecialBonus>() != nullptr; }},
        {"TestAudio", [&] { return world.FindObjectOfType<TestAudioSceneController>() != nullptr; }},
        {"TestQuestPopups", [&] { return world.FindObjectOfType<QuestPopupsTestSceneController>() != nullptr; }},
    };
    // An ASSERT, because the loop below would read past the end of a shorter name list.
    ASSERT_EQ(scenes.size(), DeveloperSceneNames().size());
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const auto& [name, hasComponent] = scenes[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(DeveloperSceneNames()[i], name);
        world.LoadSceneAsync(name);
        // The load is asynchronous, so frames have to pass before the active scene and its
        // component are checked.
        Frame();
        Frame();
        EXPECT_EQ(world.ActiveSceneName(), name);
        EXPECT_TRUE(hasComponent());
    }
    // One capture spans all the loads, so an error logged by any of the scenes fails the test
    // here.
    EXPECT_EQ(log.Errors(), std::vector<std::string>{});
}

// The pattern sheets: the views of the test scene's template, with the sheets caught instead of written.
class PatternsGeneratorTest : public TestScenesTest {
protected:
    struct Sheet {
        std::string name;
        std::vector<std::string> masks;  // each view's label, in order
    };

    PatternsGenerator* Make(std::vector<std::shared_ptr<SpecialPattern>> patterns) {
        RegisterDevtoolsComponents();
        auto* object = engine::GameObject::Create("Generator");
        object->SetActive(false);
        auto* generator = object->AddComponent<PatternsGenerator>();
        generator->prefab = engine::Template::Load("Screens/Test/TestPatternView");
        generator->grid = engine::GameObject::Create("Grid", object)->AddComponent<engine::UIGrid>();
        // Captured by value, because the callback is used after this function has returned and its
        // parameter is gone.
        generator->patternsSource = [patterns] { return patterns; };
        // Takes the place of the file writing and copies the mask text of each view at the moment
        // of the shot. The text has to be copied then, because the same views are filled again for
        // the next sheet.
        generator->screenshot = [this, generator](const std::string& name) {
            Sheet sheet{name, {}};
            for (auto& item : generator->items) sheet.masks.push_back(item->label->text());
            sheets.push_back(sheet);
        };
        object->SetActive(true);
        Frame();  // Start makes the views
        return generator;
    }

    void RunOut(PatternsGenerator* generator) {
        // At least two frames run before Running() is believed, so a run that has yet to begin is
        // not taken for a finished one. The limit of 100 frames makes a run that does not end fail
        // instead of hanging the test.
        for (int i = 0; i < 100 && (i < 2 || generator->Running()); ++i) Frame();
        EXPECT_FALSE(generator->Running());
    }

    std::vector<Sheet> sheets;
};

TEST_F(PatternsGeneratorTest, ThreeHundredPatternsMakeSheetsNamedByTheCountSoFar) {
    std::vector<std::shared_ptr<SpecialPattern>> patterns;
    for (int i = 0; i < 300; ++i) {
        auto pattern = std::make_shared<SpecialPattern>();
        // The masks go from 31 to 330. None is 0, so a label "0" on a sheet can only be an empty
        // view.
        pattern->SetMask(0x1F + i);
        pattern->Name = "P" + std::to_string(i);
        patterns.push_back(pattern);
    }
    PatternsGenerator* generator = Make(patterns);
    // A sheet has 144 views, so 300 patterns need three sheets of 144, 144 and 12. The names are
    // the running totals 144, 288 and 300.
    ASSERT_EQ(generator->items.size(), 144u);
    RunOut(generator);
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].name, "144");
    EXPECT_EQ(sheets[1].name, "288");
    EXPECT_EQ(sheets[2].name, "300");
    // The second sheet begins with the pattern at index 144, whose mask is 31 + 144 = 175.
    EXPECT_EQ(sheets[1].masks[0], std::to_string(0x1F + 144));
    // The last sheet: 12 patterns, then 132 empty views.
    EXPECT_EQ(sheets[2].masks[11], std::to_string(0x1F + 299));
    EXPECT_EQ(std::count(sheets[2].masks.begin(), sheets[2].masks.end(), "0"), 132);
    // This view showed a pattern on the second sheet, so its second label has to be emptied and
    // not left with the old text.
    EXPECT_EQ(generator->items.back()->label2->text(), "");
}

TEST_F(PatternsGeneratorTest, CandidatesHaveFiveCellsOrMoreAndNoRoomUsesThem) {
    auto used = std::make_shared<SpecialPattern>();
    used->SetMask(0x1F);  // the first mask of five cells
    PatternsGenerator* generator = Make({used});
    RunOut(generator);
    // Drops whatever the run at the start has caught, so that only the sheets of Generate are
    // examined.
    sheets.clear();
    generator->Generate(0, 200);
    RunOut(generator);
    ASSERT_FALSE(sheets.empty());
    std::vector<long> shown;
    for (const auto& sheet : sheets)
        for (const auto& mask : sheet.masks) shown.push_back(std::stol(mask));
    // The masks from 0x20 to 0x2E have at most four bits set; 0x2F, binary 101111, is the next one
    // with five.
    EXPECT_EQ(shown.front(), 0x2F);  // 0x1F is taken, nothing below it has five cells
    // An empty view would appear here as 0 and fail the bit count, so each sheet has to be full.
    for (long mask : shown) {
        EXPECT_GE(std::popcount(static_cast<unsigned long>(mask)), 5) << mask;
        EXPECT_NE(mask, 0x1F);
    }
    // The sheets were joined in the order they were taken, so the masks have to rise across the
    // border between two sheets too.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
}

TEST_F(PatternsGeneratorTest, ASheetIsWrittenAsAJpegFile) {
    engine::testing::TempFolder temp;
    const std::filesystem::path folder = temp.path() / "sheets";  // made by the generator
    PatternsGenerator* generator = Make({});
    generator->outputFolder = folder.string();
    generator->w = 320;
    generator->h = 180;
    Frame();
    // Called directly, so the catching callback from Make is not involved and a file is really
    // written: the name "144" becomes "144.jpg".
    generator->MakeScreenShot("144");
    std::ifstream file(folder / "144.jpg", std::ios::binary);
    ASSERT_TRUE(file.good());
    // Zeroed first, so a file shorter than three bytes fails the comparisons and no undefined
    // value is compared.
    unsigned char magic[3] = {};
    file.read(reinterpret_cast<char*>(magic), 3);
    EXPECT_EQ(magic[0], 0xFF);  // a JPEG's start-of-image marker
    EXPECT_EQ(magic[1], 0xD8);
    EXPECT_EQ(magic[2], 0xFF);
}

class AttributionSceneTest : public TestScenesTest {
protected:
    AttributionSceneTest() {
        // Points the world's data path at a temporary folder, so what is stored there does not
        // carry over into another test.
        world.SetDataPath(folder.path().string());
        service.Reset();
    }
    // The text overrides and the configuration are static and would outlive the test. The
    // configuration is reset after the override is gone, so its next reader does not get this
    // test's key.
    ~AttributionSceneTest() override {
        service.Reset();
        engine::TextResources::ClearOverrides();
        Configuration::Reset();
    }
    // The reset comes after the override, so that the next read takes the new text and not a
    // configuration loaded earlier. The key is put into the JSON as it stands and so must hold no
    // quotes or backslashes.
    void UseDevKey(const std::string& key) {
        engine::TextResources::SetOverride(Configuration::ASSET_NAME, R"({"appsFlyerDevKey": ")" + key + R"("})");
        Configuration::Reset();
    }
    TestAppsflyerSceneController* Open() {
        engine::Template::ClearCache();
        RegisterDeveloperScenes(world);
        auto* root = engine::Instantiate(engine::Template::Load("Screens/Test/TestAppsflyer"));
        auto* scene = root->GetComponent<TestAppsflyerSceneController>();
        // Handed over before the first frame, so the scene works with the fixture's own service,
        // whose uploads the test can read.
        scene->SetService(&service);
        Frame();
        return scene;
    }
    static void Click(engine::UIButton* button) { engine::EventDelegate::Execute(button->onClick); }

    // Declared before `service`, so the folder still exists while the service is destroyed.
    engine::testing::TempFolder folder;
    services::AnalyticsService service{"appsflyer_test"};
};

TEST_F(AttributionSceneTest, TheAppButtonsStartTheSdkWithTheKeyOfTheSettings) {
    UseDevKey("K3yFromTheSettings012");
    TestAppsflyerSceneController* scene = Open();
    // Before the start the service refuses: the error is shown, not a success.
    Click(scene->admobButton.Get());
    EXPECT_NE(scene->status->text().find("\"error\""), std::string::npos);
    ASSERT_EQ(scene->appButtons.size(), 10u);
    Click(scene->appButtons[7].Get());
    EXPECT_EQ(scene->status->text(), "initialized");
    EXPECT_TRUE(service.IsStarted());
    Click(scene->chartboostButton.Get());
    EXPECT_EQ(scene->status->text(), "Send ad_watched_chartboost");
    Click(scene->allEventsButton.Get());
    // The button sends several events, but the label keeps only one line: the name of the last one
    // sent.
    EXPECT_EQ(scene->status->text(), "Send ad_watched_adcolony");
    // Without this wait, calls still being worked on could be missing from Uploaded().
    service.WaitForIdle();
    ASSERT_FALSE(service.Uploaded().empty());
    EXPECT_EQ(service.Uploaded()[0].value("call", ""), "start");
    EXPECT_EQ(service.Uploaded()[0].value("devKey", ""), "K3yFromTheSettings012");
    // The default "?" tells a missing field from an empty one: "appId" has to be present and hold
    // an empty text.
    EXPECT_EQ(service.Uploaded()[0].value("appId", "?"), "");
    std::vector<std::string> sent;
    for (const auto& call : service.Uploaded())
        if (call.value("call", "") == "sendEvent") sent.push_back(call.value("name", ""));
    // The list begins with chartboost because the refused admob click must not be kept and sent
    // after the start. The events of the all-events button follow in the order of AdEvents().
    std::vector<std::string> expected = {"ad_watched_chartboost"};
    for (const auto& e : TestAppsflyerSceneController::AdEvents()) expected.push_back(e);
    EXPECT_EQ(sent, expected);
}

TEST_F(AttributionSceneTest, WithoutAKeyInTheSettingsTheSdkIsNotStarted) {
    UseDevKey("");
    TestAppsflyerSceneController* scene = Open();
    // Begins after the scene is open, so the error found below comes from the click and not from
    // loading.
    engine::LogCapture log;
    Click(scene->appButtons[0].Get());
    EXPECT_FALSE(service.IsStarted());
    EXPECT_TRUE(log.ContainsError("appsFlyerDevKey"));
    EXPECT_NE(scene->status->text(), "initialized");
}

TEST_F(TestScenesTest, TheBackendSamplesDifferInTheNewerPurchaseFieldsAndNeedALogin) {
    for (bool newData : {true, false}) {
        auto data = PlayfabTest::SampleData(newData);
        ASSERT_EQ(data.size(), 2u);
        // The sample maps names to JSON texts, so each value is parsed before its fields can be
        // checked.
        Json purchases = Json::parse(data.at("Purchases"));
        Json version = Json::parse(data.at("DataVersion"));
        EXPECT_EQ(purchases.at("Frames").size(), 2u) << newData;
        EXPECT_TRUE(purchases.at("Daubers").empty());
        // Only these three keys depend on the flag: present in the newer sample, absent in the
        // older one.
        for (const char* key : {"AutoDaubsTime", "DaubHintsTime", "DynamicLinks"})
            EXPECT_EQ(purchases.contains(key), newData) << key;
        EXPECT_TRUE(version.contains("Value"));
        EXPECT_TRUE(version.contains("LastActivityDateUtc"));
    }
    // Without a logged-in backend nothing is sent and the scene says why.
    RegisterDevtoolsComponents();
    auto* root = engine::Instantiate(engine::Template::Load("Screens/Test/TestPlayfab"));
    ASSERT_NE(root, nullptr);
    auto* test = root->GetComponent<PlayfabTest>();
    ASSERT_NE(test, nullptr);
    Frame();
    // Called directly instead of through a button. The refusal has to be in the label at once,
    // since no frame runs before it is read.
    test->Send(true);
    auto* label = root->Find("Response")->GetComponent<engine::UILabel>();
    EXPECT_NE(label->text().find("not logged in"), std::string::npos);
}

}  // namespace
