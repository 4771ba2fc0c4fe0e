/*
 * Drives a test scene whose buttons send named ad events through the analytics service, singly or
 * all together, while the app buttons start that service with the key from the settings. Start
 * connects the clicks, and each outcome is written to one status label. If a service has been set
 * on the controller, it takes the place of the AppsFlyer one.
 */
#include "devtools/AttributionTest.h"

#include "core/RoutineUtility.h"
#include "core/config/Configuration.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "services/analytics/AnalyticsService.h"

const std::vector<std::string>& TestAppsflyerSceneController::AdEvents() {
    // The order is part of the contract: Start pairs each name with the button at the same index.
    static const std::vector<std::string> events = {"ad_watched_admob",    "ad_watched_chartboost",
                                                    "ad_watched_vungle",   "ad_watched_applovin",
                                                    "ad_watched_facebook", "ad_watched_adcolony"};
    return events;
}

services::AnalyticsService& TestAppsflyerSceneController::Service() {
    // Chosen on each call, so a service set later is used from the next call on.
    return service ? *service : services::AnalyticsService::AppsFlyer();
}

void TestAppsflyerSceneController::Start() {
    // Handlers hold this reference instead of the raw pointer, so a click after the scene object
    // is gone does nothing.
    engine::Ref<TestAppsflyerSceneController> self(this);
    auto send = [self](std::string name) {
        return [self, name] {
            if (auto* scene = self.Get()) scene->SendAdEvent(name);
        };
    };
    engine::UIButton* buttons[] = {admobButton.Get(),    chartboostButton.Get(), vungleButton.Get(),
                                   applovinButton.Get(), facebookButton.Get(),   adcolonyButton.Get()};
    // Index 0 joins admobButton with ad_watched_admob, index 5 adcolonyButton with
    // ad_watched_adcolony. The event list sets the bound, so a new event also needs a button at
    // its index, or the array is read past its end.
    for (std::size_t i = 0; i < AdEvents().size(); ++i) EngineObjectUtility::SetClickHandler(buttons[i], send(AdEvents()[i]));
    EngineObjectUtility::SetClickHandler(allEventsButton.Get(), [self] {
        if (auto* scene = self.Get()) scene->SendAllEvents();
    });
    for (auto& app : appButtons)
        EngineObjectUtility::SetClickHandler(app.Get(), [self] {
            if (auto* scene = self.Get()) scene->InitializeSdk();
        });
}

void TestAppsflyerSceneController::InitializeSdk() {
    const std::string& devKey = Configuration::Instance().appsFlyerDevKey;
    if (devKey.empty()) {
        // The setting is empty in a build without the maker's key: say so instead of starting blind.
        engine::Debug::LogError("TestAppsflyerSceneController: the setting appsFlyerDevKey is empty");
        Show("no developer key in the settings");
        return;
    }
    Service().Start({{"devKey", devKey}, {"appId", ""}}, engine::Application::persistentDataPath());
    // Reached only when Start has returned without throwing.
    Show("initialized");
}

void TestAppsflyerSceneController::SendAdEvent(const std::string& name) {
    try {
        Service().Call("sendEvent", {{"name", name}, {"parameters", services::ServiceJson::object()}});
        Show("Send " + name);
    } catch (const services::AnalyticsServiceError& e) {
        // Catching the service's error here lets SendAllEvents go on with the next name. The label
        // then shows the event and the error as indented JSON.
        Show(services::ServiceJson{{"event", name}, {"error", e.what()}}.dump(2));
    }
}

void TestAppsflyerSceneController::SendAllEvents() {
    // Each send overwrites the status, so after the six events only the last outcome remains
    // visible.
    for (const auto& name : AdEvents()) SendAdEvent(name);
}

void TestAppsflyerSceneController::Show(const std::string& text) {
    if (engine::UILabel* l = status.Get()) l->SetText(text);
}

void TestAppsflyerSceneController::Reflect(engine::Fields& f) {
    f.Ref("status", status);
    f.Ref("admobButton", admobButton);
    f.Ref("chartboostButton", chartboostButton);
    f.Ref("vungleButton", vungleButton);
    f.Ref("applovinButton", applovinButton);
    f.Ref("facebookButton", facebookButton);
    f.Ref("adcolonyButton", adcolonyButton);
    f.Ref("allEventsButton", allEventsButton);
    f.Refs("appButtons", appButtons);
}
