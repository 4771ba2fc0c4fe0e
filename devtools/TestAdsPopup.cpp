/*
 * Connects the buttons of a developer panel to the services behind them. The view turns clicks
 * into events, and the controller subscribes to these in Setup and acts on them: it loads tag
 * configurations, resets consent, opens other popups or switches the offers to the debug price
 * flow. The time scale and the provider rows are handled by the view alone. The view reads its
 * offers manager in Start, so Setup has to run before that or no provider rows appear.
 */
#include "devtools/TestAdsPopup.h"

#include <stdexcept>
#include <string>

#include "core/RoutineUtility.h"
#include "core/config/BingoResourcesManager.h"
#include "devtools/AdProviderView.h"
#include "devtools/TestOffersPopup.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "engine/runtime/Convert.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIInput.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIToggle.h"
#include "services/consent/UserMessagingPlatform.h"
#include "ui/PopupsManager.h"

namespace {

// Used for the debug address only; the release address comes from GetFirebaseConfigItem.
constexpr const char* DEBUG_CONFIG_KEY = "tag_config_url_debug";

}  // namespace

// ----- the view -----

void TestAdsPopupView::Setup(OffersManager* manager) { offersManager = manager; }

void TestAdsPopupView::Start() {
    PopupView::Start();
    engine::Ref<TestAdsPopupView> self(this);
    // Takes a function that picks the event, not the event itself, so the event is reached through
    // the handle at the time of the click. A stored reference to it would dangle once the view is
    // gone.
    auto raise = [self](engine::Event<>& (*pick)(TestAdsPopupView&)) {
        return [self, pick] {
            if (TestAdsPopupView* view = self.Get()) pick(*view).Invoke();
        };
    };
    auto mode = [self](ConfigMode m) {
        return [self, m] {
            if (TestAdsPopupView* view = self.Get()) view->ConfigModeChanged.Invoke(m);
        };
    };
    EngineObjectUtility::SetClickHandler(debugConfigButton.Get(), mode(ConfigMode::Debug));
    EngineObjectUtility::SetClickHandler(releaseConfigButton.Get(), mode(ConfigMode::Release));
    // The written return type is needed: without it the lambda would return the event by value and
    // would not convert to the function pointer that raise expects.
    EngineObjectUtility::SetClickHandler(gdprButton.Get(), raise([](TestAdsPopupView& v) -> engine::Event<>& { return v.GDPRClicked; }));
    EngineObjectUtility::SetClickHandler(freeSpace.Get(), raise([](TestAdsPopupView& v) -> engine::Event<>& { return v.FreeSpaceClicked; }));
    EngineObjectUtility::SetClickHandler(load.Get(), raise([](TestAdsPopupView& v) -> engine::Event<>& { return v.LoadClicked; }));
    EngineObjectUtility::SetClickHandler(debugPriceFlow.Get(), raise([](TestAdsPopupView& v) -> engine::Event<>& { return v.DebugPriceFlowClicked; }));
    EngineObjectUtility::SetClickHandler(lowMemoryButton.Get(), raise([](TestAdsPopupView& v) -> engine::Event<>& { return v.LowMemoryClicked; }));
    EngineObjectUtility::SetClickHandler(testOffersButton.Get(), [self] {
        TestAdsPopupView* view = self.Get();
        if (!view) return;
        engine::UIToggle* toggle = view->testOffersToggle.Get();
        // The toggle is read at the click, so its latest state counts; a missing toggle means that
        // duplicates are kept.
        view->OffersClicked.Invoke(toggle && toggle->value());
    });
    if (engine::UIInput* input = timeScaleInput.Get())
        engine::EventDelegate::Set(input->onChange, [self] {
            if (TestAdsPopupView* view = self.Get()) view->OnTimeScaleChanged();
        });
    AddProviders();
}

void TestAdsPopupView::AddProviders() {
    OffersManager* manager = offersManager.Get();
    if (!manager) return;
    engine::UIGrid* table = providersParent.Get();
    for (const auto& [name, provider] : manager->AdProvidersWithoutTimeFilters()) {
        // Rows go under the grid, or under the view's own object when there is no grid. A row that
        // cannot be made is skipped and the loop goes on.
        auto* row = engine::InstantiateAs<Offers::AdProviderView>(adProviderView, table ? &table->gameObject() : &gameObject());
        if (row) row->Initialize(provider, name);
    }
    // Done once after the loop, when all the rows are in place.
    if (table) table->Reposition();
}

void TestAdsPopupView::OnTimeScaleChanged() {
    engine::UIInput* input = timeScaleInput.Get();
    if (!input) return;
    // Runs on every change of the text, so half-typed input is normal: "1.5" sets the scale to
    // 1.5, while text that does not parse leaves the last scale in force. The scale is
    // engine-wide, not limited to this panel.
    if (auto scale = engine::TryParseSingle(input->value())) engine::Time::SetTimeScale(*scale);
}

void TestAdsPopupView::Reflect(engine::Fields& f) {
    // The base class adds its own fields first. The events and offersManager are not listed, since
    // they are set up by code at run time.
    PopupView::Reflect(f);
    f.Ref("debugConfigButton", debugConfigButton);
    f.Ref("debugPathLabel", debugPathLabel);
    f.Ref("releaseConfigButton", releaseConfigButton);
    f.Ref("releasePathLabel", releasePathLabel);
    f.Ref("lowMemoryButton", lowMemoryButton);
    f.Ref("testOffersButton", testOffersButton);
    f.Ref("testOffersToggle", testOffersToggle);
    f.Ref("load", load);
    f.Ref("debugPriceFlow", debugPriceFlow);
    f.Ref("gdprButton", gdprButton);
    f.Ref("freeSpace", freeSpace);
    f.Ref("timeScaleInput", timeScaleInput);
    f.Asset("adProviderView", adProviderView);
    f.Ref("providersParent", providersParent);
}

// ----- the controller -----

void TestAdsPopupController::Awake() {
    AnimatedPopupController::Awake();
    wasDebugPanelOpened = true;
}

// Null when there is no view or it is of another type, so each caller tests the result.
TestAdsPopupView* TestAdsPopupController::View() { return dynamic_cast<TestAdsPopupView*>(PopupView()); }

void TestAdsPopupController::Setup(OffersManager* manager) {
    offersManager = manager;
    if (!tagsProvider) tagsProvider = BingoResourcesManager::Instance();
    TestAdsPopupView* view = View();
    if (!view) return;
    view->Setup(manager);
    // The handlers capture a bare this, so the subscriptions are kept in members and must not
    // outlive the controller.
    configMode = view->ConfigModeChanged.Add([this](TestAdsPopupView::ConfigMode m) {
        try {
            OnConfigModeChanged(m);
        } catch (const std::out_of_range& e) {
            // Caught and logged here, so an unknown mode does not throw through the view's event
            // into the click handling.
            engine::Debug::LogError(e.what());
        }
    });
    gdpr = view->GDPRClicked.Add([] { services::ConsentInformation::Reset(); });
    freeSpaceSub = view->FreeSpaceClicked.Add([] {
        if (PopupsManager* popups = PopupsManager::Instance()) popups->ShowLowDiskSpacePopup(true);
    });
    loadSub = view->LoadClicked.Add([this] {
        if (tagsProvider) tagsProvider->LoadConfig();
    });
    debugPrice = view->DebugPriceFlowClicked.Add([this] {
        // The handle is tested at the click, since the manager may have gone since Setup.
        if (OffersManager* m = offersManager.Get()) m->ToDebugPriceFlow();
    });
    lowMemory = view->LowMemoryClicked.Add([] {});
    offers = view->OffersClicked.Add([this](bool avoid) { OnOffersClicked(avoid); });
    // Shows the known addresses at once, before a configuration button is pressed.
    UpdateLabels();
}

void TestAdsPopupController::OnConfigModeChanged(TestAdsPopupView::ConfigMode mode) {
    // Comes before the switch, so an unknown mode is reported only when there is a provider.
    if (!tagsProvider) return;
    TestAdsPopupView* view = View();
    switch (mode) {
        case TestAdsPopupView::ConfigMode::Release: {
            auto item = tagsProvider->GetFirebaseConfigItem();
            // With no release item nothing is loaded and the label keeps its text; a missing debug
            // address below is treated the same way.
            if (!item) return;
            tagsProvider->ForceLoadConfig(item->URL);
            if (view && view->releasePathLabel) view->releasePathLabel->SetText(item->URL);
            return;
        }
        case TestAdsPopupView::ConfigMode::Debug: {
            std::string url;
            if (!tagsProvider->TryGetValueFromFirebase(DEBUG_CONFIG_KEY, url)) return;
            tagsProvider->ForceLoadConfig(url);
            if (view && view->debugPathLabel) view->debugPathLabel->SetText(url);
            return;
        }
    }
    // Both named modes return inside the switch, so only a value outside the enum gets here.
    throw std::out_of_range("configMode");
}

// Fills the labels without loading anything. Each address is looked up on its own, so a missing
// one leaves only its own label unchanged.
void TestAdsPopupController::UpdateLabels() {
    TestAdsPopupView* view = View();
    if (!view || !tagsProvider) return;
    if (auto item = tagsProvider->GetFirebaseConfigItem(); item && view->releasePathLabel)
        view->releasePathLabel->SetText(item->URL);
    std::string url;
    if (tagsProvider->TryGetValueFromFirebase(DEBUG_CONFIG_KEY, url) && view->debugPathLabel)
        view->debugPathLabel->SetText(url);
}

void TestAdsPopupController::OnOffersClicked(bool avoidDuplicates) {
    if (PopupsManager* popups = PopupsManager::Instance()) popups->ShowTestOffers(avoidDuplicates);
    // The panel closes itself after asking for the offers popup, even when there was no popups
    // manager to ask.
    HideInternal(true);
}

// ----- the test-offers popup -----

void TestOffersPopupController::Setup(OffersManager* manager, bool avoidDuplicates) {
    // With no view, or a view of another type, the call does nothing.
    if (auto* view = dynamic_cast<TestOffersPopupView*>(PopupView())) view->Setup(manager, avoidDuplicates);
}
