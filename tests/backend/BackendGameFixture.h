#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "backend/DeviceIdentity.h"
#include "backend/LoginStates.h"
#include "backend/PlayFabManager.h"
#include "core/Dispatcher.h"
#include "core/LoadingScreen.h"
#include "engine/animation/Animation.h"
#include "engine/template/Template.h"
#include "engine/ui/Input.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"
#include "player/PlayerFixture.h"
#include "server/BackendServer.h"
#include "services/playfab/PlayFabClient.h"
#include "social/FacebookManager.h"
#include "core/startup/PopupComponents.h"
#include "ui/PopupsManager.h"

namespace backend_test {

// A game on a data folder of its own and a backend server on loopback with its database in that
// folder, so both survive a restart of the game and of the server.
class BackendGameTest : public player_test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        ResetStatics();
        StartServer();
        world->Device().deviceUniqueIdentifier = "phone-a";
    }
    void TearDown() override {
        if (server) server->ReleaseHeld();
        client->WaitForIdle();
        if (PlayFabManager* manager = PlayFabManager::Instance()) engine::DestroyImmediate(&manager->gameObject());
        server.reset();
        ResetStatics();
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
        engine::Template::ClearCache();
        PlayerFixture::TearDown();
    }
    static void ResetStatics() {
        DeviceIdentity::ResetForTests();
        PlayFabDeviceUtility::ResetForTests();
        OfflineState::ResetForTests();
        FacebookManager::ResetForTests();
        Dispatcher::ClearPending();
    }

    void StartServer(int port = 0) {
        backendserver::ServiceOptions options;
        options.databasePath = (folder.path() / "server.db").string();
        server = std::make_unique<backendserver::BackendServer>(options);
        ASSERT_GT(server->Start(port), 0);
        client->SetServerUrl(server->Url());
    }

    // The loading overlay and the popups manager of the start scene, from the game's own templates;
    // StartGame hands them to the backend. Animations end at once.
    void StartPopups() {
        world->Device().screenWidth = 1280;
        world->Device().screenHeight = 720;
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Instant);
        RegisterPopupComponents();
        engine::Template::ClearCache();
        // The overlay with its full-screen views, and the popups in a UI tree of their own, as the
        // start scene makes them.
        overlay = engine::GameObject::Create("LoadingScreen")->AddComponent<LoadingScreen>();
        if (engine::GameObject* views = engine::Instantiate(engine::Template::Load("Screens/LoadingScreen"),
                                                            &overlay->gameObject(), engine::Placement::Reset)) {
            overlay->SetView(views->Find("View"));
            overlay->SetWaitView(views->Find("WaitView"));
            overlay->SetPopupView(views->Find("Splash"));
        }
        LoadingScreen::Hide("SCENE_LOADER");
        popups = engine::GameObject::Create("PopupsManager")->AddComponent<PopupsManager>();
        engine::GameObject* parent = engine::GameObject::Create("Popups", &popups->gameObject());
        parent->SetLayer(engine::Layers::UI);
        parent->AddComponent<engine::UIRoot>()->manualHeight = 720;
        popups->SetPopupsParent(parent);
        popups->SetStartPopupDepth(10);
        popups->Initialize(nullptr, nullptr, nullptr, nullptr, nullptr, overlay);
    }

    // Starts the player and the backend facade as the application does.
    PlayFabManager& StartGame() {
        Player& player = StartPlayer();
        GameContext::SetBingoConfig(config);
        Dispatcher::Initialize();
        auto* manager = engine::GameObject::Create("PlayFabManager")->AddComponent<PlayFabManager>();
        manager->SetClient(client);
        manager->SetCanPauseGame(true);
        manager->Application().QuitWithDelay = [this] { ++quits; };
        manager->Initialize(20, &player, popups, overlay, config, PlayfabMode::Enabled);
        return *manager;
    }

    // The game is killed: nothing more is sent or saved, and the next start finds only what was
    // already on disk. It starts on the same data folder, with a fresh backend client.
    void Kill() {
        world.reset();
        client = std::make_shared<services::PlayFabClient>();
        client->SetServerUrl(server->Url());
        ResetStatics();
        popups = nullptr;
        overlay = nullptr;
        StartWorld();
        world->Device().deviceUniqueIdentifier = "phone-a";
    }

    std::string StateName() {
        PlayFabManager* manager = PlayFabManager::Instance();
        return manager && manager->CurrentState() ? manager->CurrentState()->GetName() : "";
    }
    // Frames of no game time until done (the answers come over the network); false after the limit.
    bool WaitUntil(const std::function<bool()>& done, double limit = 10) {
        auto start = std::chrono::steady_clock::now();
        while (!done()) {
            if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(limit)) return false;
            world->Step(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool WaitForState(const std::string& name, double limit = 10) {
        return WaitUntil([&] { return StateName() == name; }, limit);
    }
    // The popup of that type once it is open.
    template <class T>
    T* WaitForPopup() {
        T* found = nullptr;
        WaitUntil([&] { return (found = world->FindObjectOfType<T>()) != nullptr; });
        return found;
    }
    // A tap on the middle of an object's widget.
    void Tap(engine::Component* popup, const char* path) {
        world->Step(0);
        engine::GameObject* object = popup->gameObject().Find(path);
        ASSERT_NE(object, nullptr) << path;
        auto* widget = object->GetComponent<engine::UIWidget>();
        ASSERT_NE(widget, nullptr) << path;
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        world->Step(0);
        world->Step(0);
    }

    std::string Account() { return PersistenceManager::GetString("PlayFabIdKey", ""); }
    bool Uploaded() {
        return server->Service().UserDataValue(Account(), "DataVersion").has_value() &&
               server->Service().UserDataValue(Account(), "PersonalData").has_value();
    }
    std::optional<nlohmann::json> ServerValue(const std::string& key) {
        auto text = server->Service().UserDataValue(Account(), key);
        if (!text) return std::nullopt;
        return nlohmann::json::parse(*text);
    }
    std::optional<std::int64_t> ServerCoins() {
        auto currencies = ServerValue("Currencies");
        if (!currencies) return std::nullopt;
        return (*currencies)["Coins"].get<std::int64_t>();
    }
    // Logged in with the first upload on the server and the throttle's interval over.
    PlayFabManager& StartListening() {
        PlayFabManager& manager = StartGame();
        EXPECT_TRUE(WaitForState("PlayerListener"));
        EXPECT_TRUE(WaitUntil([&] { return Uploaded(); }));
        client->WaitForIdle();
        world->Step(0);
        Step(5);
        return manager;
    }

    std::shared_ptr<services::PlayFabClient> client = std::make_shared<services::PlayFabClient>();
    std::unique_ptr<backendserver::BackendServer> server;
    LoadingScreen* overlay = nullptr;
    PopupsManager* popups = nullptr;
    int quits = 0;
};

// Another phone on the same account, speaking to the server directly.
struct OtherDevice {
    std::string url;
    std::string deviceId = "phone-b";
    std::string model = "Tablet";
    std::string ticket = {};

    services::PlayFabClient::Outcome Post(const std::string& api, const nlohmann::json& body) const {
        return services::PlayFabClient::Post(url, api, ticket, body.dump(), 5);
    }
    // Logs in to the account of that device login.
    bool LogIn(const std::string& androidDeviceId) {
        auto login = Post("LoginWithAndroidDeviceID", {{"AndroidDeviceId", androidDeviceId}});
        if (!login.ok) return false;
        ticket = login.data["SessionTicket"];
        return true;
    }
    nlohmann::json Cloud(const std::string& name, nlohmann::json parameter) const {
        parameter["Token"] = ticket;
        auto answer = Post("ExecuteCloudScript", {{"FunctionName", name}, {"FunctionParameter", parameter}});
        return answer.ok ? answer.data["FunctionResult"] : nlohmann::json();
    }
    // Takes the account's lock, over whoever holds it.
    bool TakeLock() {
        nlohmann::json lock{{"DeviceID", deviceId}, {"Platform", "Android"}, {"Model", model},
                            {"Keys", nlohmann::json::array()}};
        nlohmann::json answer = Cloud("LockIfFree", lock);
        if (answer.value("Result", false)) return true;
        if (!answer.contains("Token")) return false;
        lock["LastToken"] = answer["Token"];
        return Cloud("LockAccount", lock).value("Result", false);
    }
    // True when the server took the update (false: refused, another device holds the lock).
    bool Update(const std::map<std::string, std::string>& data, const std::string& permission) const {
        return Cloud("UpdateUserData", {{"Data", data}, {"Permission", permission}}).value("Result", false);
    }
};

}  // namespace backend_test
