#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PopupsFixture.h"
#include "analytics/Analytic.h"
#include "backend/DeviceClock.h"
#include "backend/PlayFabManager.h"
#include "core/GameContext.h"
#include "core/MathUtility.h"
#include "core/Persistence.h"
#include "core/config/BingoConfig.h"
#include "core/config/LocalTagConfigProvider.h"
#include "engine/Application.h"
#include "player/PictureLoader.h"
#include "player/Player.h"
#include "social/FacebookManager.h"

namespace menu_test {

// A Facebook SDK that is there and does nothing.
class IdleFacebookSdk : public IFacebookSdk {
public:
    bool IsInitialized() const override { return true; }
    bool IsLoggedIn() const override { return false; }
    void LogIn(const std::vector<std::string>&, std::function<void(std::optional<std::string>)>) override {}
    void LogOut() override {}
    void GetAccessToken(std::function<void(std::optional<std::string>)>) override {}
    void GetUserInformation(std::function<void(FacebookFields)>, std::function<void(std::string)>) override {}
};


// Keeps the event names in the order they were sent, so a test can compare the whole sequence.
// Parameters and reported errors are dropped.
class RecordingAnalytic : public IBingoAnalytic {
public:
    std::vector<std::string> events;
    std::string Name() const override { return "recording"; }
    void SendEvent(const std::string& name, const AnalyticParameters*) override { events.push_back(name); }
    void SendError(const std::string&, std::exception_ptr) override {}
};

// The backend facade with its account calls recorded.
class RecordingPlayFabManager : public PlayFabManager {
public:
    // One list serves all four calls, so the order between them can be checked too. The overrides
    // do not call the base class, so the real account calls do not run.
    std::vector<std::string> calls;
    void FacebookLogin() override { calls.push_back("FacebookLogin"); }
    void FacebookLogout() override { calls.push_back("FacebookLogout"); }
    void SignInWithApple() override { calls.push_back("SignInWithApple"); }
    void SetDisplayName(const std::string& name) override { calls.push_back("SetDisplayName " + name); }
};

// A picture that never arrives: the tests reach no network.
class OfflinePicture : public IPictureLoader {
public:
    void Load() override {}
    // Done from the start, with an error and no texture: code that waits for the end finds a
    // failed load at once.
    bool IsDone() override { return true; }
    const std::string& Error() const override { return error; }
    std::shared_ptr<const engine::Texture2D> Texture() const override { return nullptr; }
    std::string error = "Request timeout: offline";
};

// The popups of the menu on a started player with the built-in configuration, analytics recorded and
// a fixed device clock (3 July 2024).
class MenuPopupsTest : public PopupsTest {
protected:
    // Each step feeds the next: the tags fill the configuration, the configuration initializes the
    // player, and the manager receives both with the backend. Clock and seed are fixed before the
    // player is made, so the values it starts from are the same in each run.
    MenuPopupsTest() {
        deviceClock = std::make_shared<ManualDeviceClock>(
            engine::DateTime(2024, 7, 3, 14, 5, 9, engine::DateTimeKind::Utc));
        DeviceClock::Set(deviceClock);
        GameContext::Reset();
        MathUtility::SetSeed(7);
        analytic = std::make_shared<RecordingAnalytic>();
        Analytic::SetServices({analytic});
        tags = std::make_unique<LocalTagConfigProvider>(*engine::TextResources::Load("Configuration/TagConfig"));
        config = std::make_shared<BingoConfig>();
        config->Initialize(*tags);
        GameContext::SetBingoConfig(config);
        player = engine::GameObject::Create("Player")->AddComponent<Player>();
        player->Initialize(*config, false);
        backend = engine::GameObject::Create("PlayFab")->AddComponent<RecordingPlayFabManager>();
        manager->Initialize(player, config, nullptr, backend, nullptr, overlay);
        // The application state outlives a single test; emptied here, a test can count the
        // addresses it opened from zero.
        engine::Application::State().openedUrls.clear();
        PictureLoader::SetFactory([](const std::string&, bool) { return std::make_unique<OfflinePicture>(); });
    }
    ~MenuPopupsTest() override {
        PictureLoader::SetFactory(nullptr);
        Analytic::ClearServices();
        DeviceClock::Set(nullptr);
        GameContext::Reset();
    }

    // Looks for the exact name anywhere in the list, including events sent while a popup was
    // opening. For order or repetition compare the list itself.
    bool Sent(const std::string& name) const {
        for (const auto& e : analytic->events)
            if (e == name) return true;
        return false;
    }

    std::shared_ptr<ManualDeviceClock> deviceClock;
    std::shared_ptr<RecordingAnalytic> analytic;
    std::unique_ptr<LocalTagConfigProvider> tags;
    std::shared_ptr<BingoConfig> config;
    // Both point at components of game objects made in the constructor. The fixture does not
    // delete them.
    Player* player = nullptr;
    RecordingPlayFabManager* backend = nullptr;
};

}  // namespace menu_test
