#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analytics/Analytic.h"
#include "analytics/BugSnagAnalytic.h"
#include "analytics/DevToDevAnalytic.h"
#include "analytics/FirebaseAnalytic.h"
#include "core/Dispatcher.h"
#include "core/Persistence.h"
#include "engine/World.h"
#include "engine/storage/TextResources.h"
#include "player/Player.h"
#include "support/RealWait.h"
#include "services/analytics/BugsnagClient.h"
#include "services/remote_config/FirebaseApp.h"

namespace analytics_test {

// What a service received, in order.
class RecordingService : public IBingoAnalytic, public IBingoAnalyticAdvanced {
public:
    explicit RecordingService(std::string name = "recording", bool fails = false)
        : name_(std::move(name)), fails_(fails) {}
    std::vector<std::string> calls;

    std::string Name() const override { return name_; }
    void SendEvent(const std::string& eventName, const AnalyticParameters* parameters) override {
        Record("event " + eventName + (parameters ? " +" + std::to_string(parameters->size()) : ""));
    }
    void SendError(const std::string& eventName, std::exception_ptr exception) override {
        Record("error " + eventName + " " + ExceptionText(exception));
    }
    void SendUniqueEvent(const std::string& eventId) override { Record("unique " + eventId); }
    void Purchase(double price, const std::string& itemId, const std::string&, const std::string&,
                  const std::string& currency, std::int32_t numItems) override {
        Record("purchase " + itemId + " " + std::to_string(price).substr(0, 4) + " " + currency + " x" +
               std::to_string(numItems));
    }
    void Login(const std::string& userId, bool, const AnalyticParameters&) override { Record("login " + userId); }
    void Start(Player*, const std::string& userId, AnrManager*, ApplicationMode, IFriendsCounts*) override {
        Record("start " + userId);
    }
    void ItemAcquired(const std::string& context, std::int32_t amount, const std::string& itemId, std::int64_t,
                      bool, const std::optional<std::string>&) override {
        Record("acquired " + itemId + " " + std::to_string(amount) + " " + context);
    }
    void VirtualCurrencyPayment(const std::string& purchaseId, const std::string&, std::int32_t, std::int32_t,
                                const std::string&) override {
        Record("payment " + purchaseId);
    }

private:
    void Record(std::string call) {
        if (fails_) throw std::runtime_error(name_ + " is down");
        calls.push_back(std::move(call));
    }
    std::string name_;
    bool fails_;
};

// A scratch data folder, removed with the fixture.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bingo-analytics-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        if (!made) throw std::runtime_error("mkdtemp failed");
        path_ = made;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A world on a manual clock with a data folder and a dispatcher, fresh service stand-ins, and no
// analytics lists. Restart() ends the world without saving anything more (as a kill would) and
// opens a new one on the same folder.
class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetServices();
        // The reporter's watchdog is tested on its own; elsewhere a slow machine must not freeze it.
        engine::TextResources::SetOverride(BugSnagAnalytic::SETTINGS_RESOURCE,
                                           R"({"apiKey": "test-key", "autoDetectAnrs": false})");
        StartWorld();
    }

    void TearDown() override {
        Analytic::ClearServices();
        world.reset();
        engine::TextResources::ClearOverrides();
        ResetServices();
    }

    static void ResetServices() {
        Analytic::ClearServices();
        services::FirebaseApp::SetDependencyStatusForTests(services::DependencyStatus::Available);
        FirebaseAnalytic::ResetForTests();
        DevToDevAnalytic::ResetForTests();
        for (services::AnalyticsService* service :
             {&services::AnalyticsService::Firebase(), &services::AnalyticsService::DevToDev(),
              &services::AnalyticsService::AppsFlyer(), &services::AnalyticsService::Facebook()})
            service->Reset();
        services::BugsnagClient::Instance().Reset();
    }

    void StartWorld() {
        engine::WorldOptions options;
        options.clock = std::make_unique<engine::ManualClock>();
        world = std::make_unique<engine::World>(std::move(options));
        world->SetDataPath(folder.path().string());
        Dispatcher::ClearPending();
        Dispatcher::Initialize();
        player = engine::GameObject::Create("Player")->AddComponent<Player>();
    }

    void Restart() {
        Analytic::ClearServices();
        world.reset();
        StartWorld();
    }

    // A little over the queues' 0.1 s, so each step lets one queued record out.
    void Step(double seconds = 0.101) { world->Step(seconds); }
    void Steps(int count, double seconds = 0.101) {
        for (int i = 0; i < count; ++i) Step(seconds);
    }

    // The description of the player each service keeps besides the events.
    static bool IsPropertyCall(const services::ServiceJson& line) {
        static const std::vector<std::string> calls{"setUserProperty", "userCardSet", "userCardUnset", "currentLevel",
                                                    "addMetadata"};
        return std::find(calls.begin(), calls.end(), line.value("call", "")) != calls.end();
    }

    // What a stand-in uploaded apart from the user properties, in order.
    static std::vector<services::ServiceJson> EventLines(services::AnalyticsService& service) {
        service.WaitForIdle();
        std::vector<services::ServiceJson> lines;
        for (const auto& line : service.Uploaded())
            if (!IsPropertyCall(line)) lines.push_back(line);
        return lines;
    }

    // The user properties a stand-in uploaded, in order: {name: value} ("-" for a removed card key).
    static std::vector<std::pair<std::string, services::ServiceJson>> PropertyLines(
        services::AnalyticsService& service) {
        service.WaitForIdle();
        std::vector<std::pair<std::string, services::ServiceJson>> lines;
        for (const auto& line : service.Uploaded()) {
            const std::string call = line.value("call", "");
            if (call == "setUserProperty") lines.emplace_back(line["name"], line["value"]);
            if (call == "userCardSet") lines.emplace_back(line["key"], line["value"]);
            if (call == "userCardUnset") lines.emplace_back(line["key"], "-");
            if (call == "addMetadata") lines.emplace_back(line["key"], line["value"]);
        }
        return lines;
    }

    // The names of what a stand-in uploaded apart from the user properties, in order ("call name").
    static std::vector<std::string> Uploaded(services::AnalyticsService& service) {
        std::vector<std::string> lines;
        for (const auto& line : EventLines(service)) {
            std::string text = line.value("call", "");
            if (line.contains("name")) text += " " + line["name"].get<std::string>();
            lines.push_back(text);
        }
        return lines;
    }

    TempFolder folder;
    std::unique_ptr<engine::World> world;
    Player* player = nullptr;
};

}  // namespace analytics_test
