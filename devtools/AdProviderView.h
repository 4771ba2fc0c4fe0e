#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/template/Template.h"
#include "monetization/IAdProvider.h"

namespace engine {
class Fields;
class UIButton;
class UIGrid;
class UILabel;
}  // namespace engine

namespace Offers {

// One placement of an ad provider in the developer panel: check, load and show, with its state.
class AdChecker : public engine::Component {
public:
    void Initialize(const std::string& adType, const std::string& placement, const std::string& tag,
                    IAdProviderPtr adProvider);
    void UpdateState();
    bool Rewarded() const { return rewarded; }
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UILabel> locationLabel, adTypeLabel, tagLabel, stateLabel;
    engine::Ref<engine::UIButton> checkButton, showButton, loadButton;

protected:
    void OnDestroy() override;

private:
    IAdProviderPtr adProvider;
    bool rewarded = false;
    std::string placement;
    engine::Subscription adLoaded;
};

// One ad provider of the developer panel: its name, its live state text and a row per placement.
class AdProviderView : public engine::Component {
public:
    void Initialize(IAdProviderPtr adProvider, const std::string& providerName);
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UILabel> typeLabel, stateLabel;
    engine::TemplatePtr checkerPrefab;  // an AdChecker row
    engine::Ref<engine::UIGrid> checkersParent;

protected:
    void Update() override;

private:
    std::string lastMessage;
    IAdProviderPtr provider;
};

}  // namespace Offers
