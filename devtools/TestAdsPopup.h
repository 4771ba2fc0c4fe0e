#pragma once

#include <cstdint>

#include "engine/Event.h"
#include "engine/template/Template.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

class ITagConfigProvider;
#include "monetization/OffersManager.h"

namespace engine {
class Fields;
class UIButton;
class UIInput;
class UILabel;
class UIGrid;
class UIToggle;
}  // namespace engine

// The hidden developer panel: tag configuration address, consent reset, the disk-space notice, the
// smart-offer debug delays, the engine's time scale, every ad provider's placements and the
// test-offers popup.
class TestAdsPopupView : public PopupView {
public:
    enum class ConfigMode : std::int32_t { Debug = 0, Release = 1 };

    engine::Event<ConfigMode> ConfigModeChanged;
    engine::Event<> GDPRClicked;
    engine::Event<> FreeSpaceClicked;
    engine::Event<> LoadClicked;
    engine::Event<> DebugPriceFlowClicked;
    engine::Event<> LowMemoryClicked;
    engine::Event<bool> OffersClicked;

    void Setup(OffersManager* offersManager);
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIButton> debugConfigButton, releaseConfigButton, lowMemoryButton, testOffersButton;
    engine::Ref<engine::UILabel> debugPathLabel, releasePathLabel;
    engine::Ref<engine::UIToggle> testOffersToggle;
    engine::Ref<engine::UIButton> load, debugPriceFlow, gdprButton, freeSpace;
    engine::Ref<engine::UIInput> timeScaleInput;
    engine::Ref<OffersManager> offersManager;
    engine::TemplatePtr adProviderView;  // an Offers::AdProviderView row
    engine::Ref<engine::UIGrid> providersParent;

protected:
    void Start() override;

private:
    void OnTimeScaleChanged();
    void AddProviders();
};

class TestAdsPopupController : public AnimatedPopupController {
public:
    // The forced time scale of rounds (applied by DebugManager); the panel marks itself opened for
    // the rest of the run as soon as one is made.
    static inline bool wasDebugPanelOpened = false;
    static inline bool forceTimeScaleInGame = false;
    static inline float forcedTimeScale = 1;

    // The tag provider is the game's resources manager unless one is set first.
    void SetTagsProvider(ITagConfigProvider* provider) { tagsProvider = provider; }
    void Setup(OffersManager* offersManager);

    // The view's configuration buttons; any other mode is an out-of-range error naming "configMode".
    void OnConfigModeChanged(TestAdsPopupView::ConfigMode configMode);
    void UpdateLabels();

protected:
    void Awake() override;

private:
    TestAdsPopupView* View();
    void OnOffersClicked(bool avoidDuplicates);

    ITagConfigProvider* tagsProvider = nullptr;
    engine::Ref<OffersManager> offersManager;
    engine::Subscription configMode, gdpr, freeSpaceSub, loadSub, debugPrice, lowMemory, offers;
};

// The test-offers popup: every configured offer as a button that shows it.
class TestOffersPopupController : public AnimatedPopupController {
public:
    void Setup(OffersManager* offersManager, bool avoidDuplicates);
};
