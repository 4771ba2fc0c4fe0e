#pragma once

#include <string>
#include <vector>

#include "engine/GameObject.h"

namespace engine {
class Fields;
class UIButton;
class UILabel;
}  // namespace engine

namespace services {
class AnalyticsService;
}

// The attribution SDK's test scene: each app button starts the SDK with the developer key of the
// settings (Configuration's appsFlyerDevKey, never a key in code), each ad-network button sends one
// event.
class TestAppsflyerSceneController : public engine::Component {
public:
    // The six ad-network events, in the all-events button's order.
    static const std::vector<std::string>& AdEvents();

    // The SDK the scene drives (the attribution service's stand-in unless one is set first).
    void SetService(services::AnalyticsService* service) { this->service = service; }
    void InitializeSdk();
    void SendAdEvent(const std::string& name);
    void SendAllEvents();
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UILabel> status;
    engine::Ref<engine::UIButton> admobButton, chartboostButton, vungleButton, applovinButton, facebookButton,
        adcolonyButton, allEventsButton;
    std::vector<engine::Ref<engine::UIButton>> appButtons;  // one per sibling app

protected:
    void Start() override;

private:
    void Show(const std::string& text);
    services::AnalyticsService& Service();

    services::AnalyticsService* service = nullptr;
};
