#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/Analytic.h"
#include "analytics/FirebaseAnalytic.h"
#include "app/StartScene.h"
#include "backend/TimeManager.h"
#include "core/AndroidUtility.h"
#include "core/ApplicationManager.h"
#include "core/AudioManager.h"
#include "core/Dispatcher.h"
#include "core/GameContext.h"
#include "core/LoadingScreen.h"
#include "core/PrivacyPolicyManager.h"
#include "core/ScenesManager.h"
#include "core/ZizoBridge.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/Product.h"
#include "core/config/TagConfigProvider.h"
#include "core/startup/UmpConsentManager.h"
#include "engine/World.h"
#include "engine/animation/Animation.h"
#include "engine/storage/TextResources.h"
#include "engine/template/Template.h"
#include "engine/ui/Input.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"
#include "services/ads/ChartboostMediation.h"
#include "services/ads/GoogleMobileAds.h"
#include "services/android/AndroidPlatform.h"
#include "services/consent/UserMessagingPlatform.h"
#include "services/store/Store.h"
#include "social/FacebookManager.h"
#include "support/LoopbackServer.h"
#include "support/RealWait.h"
#include "support/RecordingAnalytic.h"
#include "support/ZipBuilder.h"
#include "ui/PopupsManager.h"

// The whole launch in a world of its own on a manual clock, with a data folder that outlives the
// world so a test can launch again as the next start of the same installation.
class StartUpTest : public ::testing::Test {
protected:
    StartUpTest() {
        folder = std::filesystem::temp_directory_path() /
                 ("bingo-startup-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ResetProcess();
        analytic = std::make_shared<testsupport::RecordingAnalytic>();
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Instant);
        NewWorld();
    }
    ~StartUpTest() override {
        services::AndroidPlatform::Instance().WaitForIdle();
        SettleServices();
        world.reset();
        ResetProcess();
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // The store's and the ad libraries' threads have answered (and written their logs).
    static void SettleServices() {
        services::StoreService::Settle();
        services::googleads::MobileAds::StandIn().Settle();
        services::chartboost::ChartboostMediation::StandIn().Settle();
    }
    // An empty data folder, once nothing writes into the old one any more.
    void ClearFolder() {
        SettleServices();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }

    static void ResetProcess() {
        // Each launch names its product (StartOptions::product); between them the classic one runs.
        Product::Select(Product::Classic());
        Dispatcher::ClearPending();
        UmpConsentManager::ResetForTests();
        services::UserMessagingPlatform::Instance().Reset();
        services::AndroidPlatform::Instance().Reset();
        AndroidUtility::ResetForTests();
        AudioManager::ResetForTests();
        ZizoBridge::ResetForTests();
        TimeManager::ResetForTests();
        FacebookManager::ResetForTests();
        FirebaseAnalytic::ResetForTests();
        GameContext::Reset();
        Analytic::ClearServices();
        services::StoreService::Reset();
        services::googleads::MobileAds::Reset();
        services::chartboost::ChartboostMediation::Reset();
    }

    // A new process start: a fresh world on the same data folder.
    void NewWorld() {
        if (world) {
            world->SendApplicationQuit();
            services::AndroidPlatform::Instance().WaitForIdle();
            world.reset();
            ResetProcess();
        }
        engine::WorldOptions options;
        options.clock = std::make_unique<engine::ManualClock>();
        world.emplace(std::move(options));
        world->Device().screenWidth = 1280;
        world->Device().screenHeight = 720;
        world->Device().systemMemorySize = 4096;
        world->SetDataPath(folder.string());
        analytic->events.clear();
        analytic->errors.clear();
        analytic->firstInteractions = 0;
        Analytic::SetServices({analytic});
    }

    // The start scene and as many frames as the launch needs to get to its first question.
    void Launch(StartOptions options = {}) {
        RegisterStartScene(*world, options);
        world->LoadSceneAsync(StartSceneName);
        Frames(4);
    }

    // After a headless start: the test answers the popups itself from here on.
    void StopHeadlessPlayer() {
        if (engine::GameObject* player = world->FindObject("HeadlessPlayer", true)) engine::DestroyImmediate(player);
    }
    // A headless first launch until the first scene after the start scene has loaded, then without the
    // headless player, so the test plays from there. False when that scene never came.
    bool LaunchPastTheStartScene(const std::string& product = Product::CLASSIC_ID) {
        Launch({.headless = true, .product = product});
        const bool reached = Until([] {
            ScenesManager* scenes = ScenesManager::Instance();
            return scenes && !scenes->IsStartScene() && !scenes->IsLoading();
        });
        StopHeadlessPlayer();
        return reached;
    }

    void Frame(double seconds = 1.0 / 60.0) { world->Step(seconds); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    PopupController* Top() const {
        PopupsManager* popups = PopupsManager::Instance();
        return popups ? popups->GetCurrentPopup() : nullptr;
    }
    std::string TopPath() const {
        PopupController* popup = Top();
        return popup ? popup->Path : std::string("<none>");
    }

    // A tap on the middle of a widget of the top popup, as a player's finger gives it.
    void Press(const std::string& path) {
        Frame();
        PopupController* popup = Top();
        ASSERT_NE(popup, nullptr) << "no popup to press " << path;
        engine::GameObject* object = popup->gameObject().Find(path);
        ASSERT_NE(object, nullptr) << popup->Path << " has no " << path;
        auto* widget = object->GetComponent<engine::UIWidget>();
        ASSERT_NE(widget, nullptr);
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        Frames(3);
    }

    // Runs frames until the condition holds or the real-time limit passes: the launch, the loads and
    // the platform's answers wait for other threads. Each frame lasts the real time since the last one
    // (at most a usual frame), so the game's own time-outs count that work as long as it really takes.
    bool Until(const std::function<bool()>& done) {
        return testsupport::StepInRealTimeUntil(*world, done, 1.0 / 60.0);
    }

    // The first launch's questions answered as a consenting player does.
    void AnswerFirstLaunch(const services::ConsentAnswer& answer = services::ConsentAnswer::ConsentToAll()) {
        ASSERT_EQ(TopPath(), "Popups/VerifyYourAge");
        Press("Window/Ok");
        ASSERT_EQ(TopPath(), "Popups/PrivacyPolicyAndTermsOfUse");
        Press("Window/Ok");
        ASSERT_TRUE(Until([] { return services::UserMessagingPlatform::Instance().IsFormShowing(); }));
        services::UserMessagingPlatform::Instance().Answer(answer);
        ASSERT_TRUE(Until([this] { return TopPath() == "Popups/DownloadingDataConsent"; }));
        Press("Window/Ok");
    }

    // The built-in tag configuration with some tags changed, downloaded as a refreshed configuration
    // is (from a loopback server) and announced. False when it was not taken.
    bool RefreshConfiguration(const std::function<void(Json&)>& change) {
        Json tags = Json::parse(*engine::TextResources::Load("Configuration/TagConfig"));
        change(tags);
        if (!configServer) configServer = std::make_unique<testsupport::LoopbackServer>();
        const std::string path = "/TagConfig-" + std::to_string(++configRefreshes) + ".zip";
        configServer->ServeBytes(path, testsupport::ZipBuilder().Add("TagConfig.json", tags.dump()).Build());
        BingoResourcesManager* resources = BingoResourcesManager::Instance();
        if (!resources || !resources->Provider()) return false;
        bool changed = false;
        engine::Subscription sub = resources->Changed().Add([&changed] { changed = true; });
        resources->ForceLoadConfig(configServer->Url(path));
        return Until([&changed] { return changed; });
    }

    bool Sent(const std::string& event) const {
        for (auto& e : analytic->events)
            if (e == event || e.rfind(event + "{", 0) == 0) return true;
        return false;
    }

    std::filesystem::path folder;
    std::optional<engine::World> world;
    std::shared_ptr<testsupport::RecordingAnalytic> analytic;
    std::unique_ptr<testsupport::LoopbackServer> configServer;
    int configRefreshes = 0;
    static inline int counter = 0;
};
