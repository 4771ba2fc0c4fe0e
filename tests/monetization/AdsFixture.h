/*
 * Shared ground for the ad tests: a fixture builds the world and the ad lane, and recorders turn
 * what the ad code reports into plain strings that a test can compare. Analytics calls end up in
 * the vectors of AdReports, ad requests pass through SpyAdQueue into a real ResourcesQueue, and
 * close events are gathered by the fixture itself. Nothing moves by itself: a test makes its
 * requests, calls Pump to let answers arrive and frames run, then reads the vectors. The ad
 * libraries, the dispatcher, the sound manager and the analytics services are reached through
 * static calls, so they are reset or cleared around each test.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analytics/Analytic.h"
#include "content/ResourcesQueue.h"
#include "core/AudioManager.h"
#include "core/Dispatcher.h"
#include "engine/World.h"
#include "engine/storage/TextResources.h"
#include "monetization/IAdProvider.h"
#include "services/ads/ChartboostMediation.h"
#include "services/ads/GoogleMobileAds.h"

namespace ads_test {

// The reports of the ad side: revenue and time-outs.
class AdReports : public IBingoAnalytic {
public:
    std::vector<std::string> revenue;
    std::vector<std::string> timeOuts;
    std::vector<std::string> events;
    std::string Name() const override { return "ads"; }
    // Only string parameters reach the line; a value of another type is skipped without a trace.
    // An event "shown" with network="x" and a numeric count is kept as "shown network=x".
    void SendEvent(const std::string& name, const AnalyticParameters* parameters) override {
        std::string line = name;
        if (parameters)
            for (const auto& [key, value] : *parameters)
                if (auto* text = std::get_if<std::string>(&value)) line += " " + key + "=" + *text;
        events.push_back(line);
    }
    void SendError(const std::string&, std::exception_ptr) override {}
    void LogAdRevenue(const std::string& network, AdvertisingNetwork mediation, double revenueValue,
                      const std::string& currency) override {
        // The amount is cut to six characters, not rounded: 0.0125 prints as "0.012500" and is
        // kept as "0.0125", while 12.345678 becomes "12.345". The mediation is written as its enum
        // number.
        revenue.push_back(network + " " + std::to_string(static_cast<int>(mediation)) + " " +
                          std::to_string(revenueValue).substr(0, 6) + " " + currency);
    }
    void AdTimeOut(bool rewarded, const std::string& network) override {
        timeOuts.push_back(std::string(rewarded ? "rewarded " : "interstitial ") + network);
    }
};

// The ad lane as the game's queue gives it, with the names of the requests put on it.
class SpyAdQueue : public IAdQueue {
public:
    ResourcesQueue queue;
    std::vector<std::string> names;
    bool IsAdBlocked() const override { return queue.IsAdBlocked(); }
    void SetIsAdBlocked(bool value) override { queue.SetIsAdBlocked(value); }
    void AddAdRequest(ResourceRequestPtr request) override {
        // The name is read first, because the next line moves the request away.
        names.push_back(request->Name());
        queue.AddAdRequest(std::move(request));
    }
};

class Host : public engine::Component {};

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bingo-ads-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs the string's own
        // writable buffer. The result points into that buffer, which is why it is copied into
        // path_ before pattern goes away.
        char* made = mkdtemp(pattern.data());
        if (!made) throw std::runtime_error("mkdtemp failed");
        path_ = made;
    }
    ~TempFolder() {
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A world on a manual clock with a data folder, a dispatcher, a host for routines, the ad lane of the
// resources queue, the sound manager, fresh ad libraries and recorded reports.
class AdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        services::googleads::MobileAds::Reset();
        services::chartboost::ChartboostMediation::Reset();
        AudioManager::ResetForTests();
        engine::WorldOptions options;
        options.clock = std::make_unique<engine::ManualClock>();
        world = std::make_unique<engine::World>(std::move(options));
        world->SetDataPath(folder.path().string());
        world->Device().screenWidth = 1280;
        world->Device().screenHeight = 720;
        Dispatcher::ClearPending();
        Dispatcher::Initialize();
        host = engine::GameObject::Create("Host")->AddComponent<Host>();
        audio = engine::GameObject::Create("Audio")->AddComponent<AudioManager>();
        reports = std::make_shared<AdReports>();
        Analytic::SetServices({reports});
        queue = std::make_unique<SpyAdQueue>();
    }

    // The queue goes before the world. The folder is a member, so it is removed only after this
    // method, when the world that used it is gone.
    void TearDown() override {
        services::googleads::MobileAds::Reset();
        services::chartboost::ChartboostMediation::Reset();
        Analytic::ClearServices();
        queue.reset();
        world.reset();
        Dispatcher::ClearPending();
        AudioManager::ResetForTests();
        engine::TextResources::ClearOverrides();
    }

    // Lets both libraries answer and the main loop take their answers, frame by frame.
    void Pump(int frames = 8, double seconds = 0) {
        // Answers are settled before each step so that the same frame can take them. The extra
        // settling at the end covers requests made in the last frame; work it posts to the main
        // loop waits for the next step. The seconds are per frame: Pump(4, 0.5) advances 2 in
        // total.
        for (int i = 0; i < frames; ++i) {
            services::googleads::MobileAds::StandIn().Settle();
            services::chartboost::ChartboostMediation::StandIn().Settle();
            world->Step(seconds);
        }
        services::googleads::MobileAds::StandIn().Settle();
        services::chartboost::ChartboostMediation::StandIn().Settle();
    }

    static std::vector<PlacementData> Placements(std::initializer_list<std::pair<const char*, const char*>> list) {
        std::vector<PlacementData> placements;
        for (auto [name, type] : list) placements.push_back(PlacementData{name, "tag", type});
        return placements;
    }

    // Every AdClosed of the provider as "pay/terminated", e.g. "0/1".
    void ListenClosed(IAdProvider& provider) {
        // The handler captures the fixture, and a second call replaces the held subscription. As
        // the last member, the subscription is destroyed before the vector the handler fills.
        closedSubscription = provider.AdClosed().Add([this](IAdProvider&, const AdClosedEventArgs& e) {
            closed.push_back(std::string(e.WasPay ? "1" : "0") + "/" + (e.WasTerminated ? "1" : "0"));
        });
    }

    TempFolder folder;
    std::unique_ptr<engine::World> world;
    // Not owned here: the fixture never deletes these two, and they must not be used once the
    // world is reset.
    Host* host = nullptr;
    AudioManager* audio = nullptr;
    std::shared_ptr<AdReports> reports;
    std::unique_ptr<SpyAdQueue> queue;
    std::vector<std::string> closed;
    engine::Subscription closedSubscription;
};

}  // namespace ads_test
