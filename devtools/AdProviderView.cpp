/*
 * Builds a developer panel with one row per placement of an ad provider and wires the row's
 * buttons to the provider's calls. The view creates the rows from a prefab and hands each one the
 * shared provider. State arrives in two ways: a row refreshes its label when the provider reports
 * a loaded ad, while the view polls the provider's message on each update.
 */
#include "devtools/AdProviderView.h"

#include "core/RoutineUtility.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"

namespace Offers {

void AdChecker::Initialize(const std::string& adType, const std::string& placementName, const std::string& tag,
                           IAdProviderPtr provider) {
    adProvider = std::move(provider);
    placement = placementName;
    // Any other type leaves this false. UpdateState passes it on with the placement, so it must be
    // set before the first refresh.
    rewarded = adType == "RewardedVideo";
    if (!adProvider) return;
    engine::Ref<AdChecker> self(this);
    adLoaded = adProvider->AdLoaded().Add([self](IAdProvider&, const AdLoadedEventArgs& e) {
        AdChecker* checker = self.Get();
        // An event without a placement name concerns every row. A row for "a" refreshes on "" and
        // "a" but ignores "b".
        if (checker && (e.Placement.empty() || e.Placement == checker->placement)) checker->UpdateState();
    });
    // The row's own member keeps the provider alive; the click handlers hold it weakly, so a click
    // after it is gone does nothing.
    std::weak_ptr<IAdProvider> weak = adProvider;
    // The placement name is copied into each handler, since the reference passed to Initialize
    // does not outlast the call. The actions capture nothing, which lets them convert to plain
    // function pointers.
    auto bind = [&](engine::Ref<engine::UIButton>& button, void (*call)(IAdProvider&, const std::string&)) {
        if (engine::UIButton* b = button.Get())
            EngineObjectUtility::SetClickHandler(b, [weak, call, placementName] {
                if (auto p = weak.lock()) call(*p, placementName);
            });
    };
    // The check's answer is not shown: the state label follows the provider's own events.
    if (adType == "Interstitial") {
        bind(checkButton, [](IAdProvider& p, const std::string& id) { p.CanShowInterstitial(id); });
        bind(loadButton, [](IAdProvider& p, const std::string& id) { p.CacheInterstitial(id); });
        bind(showButton, [](IAdProvider& p, const std::string& id) { p.ShowInterstitial(id); });
    } else if (adType == "RewardedVideo") {
        bind(checkButton, [](IAdProvider& p, const std::string& id) { p.CanShowRewarded(id); });
        bind(loadButton, [](IAdProvider& p, const std::string& id) { p.CacheRewarded(id); });
        bind(showButton, [](IAdProvider& p, const std::string& id) { p.ShowRewardedVideo(id); });
    }
    // Reached for every ad type: a placement of another type still gets its labels and state, but
    // no click handlers from here.
    if (engine::UILabel* l = locationLabel.Get()) l->SetText(placementName);
    if (engine::UILabel* l = adTypeLabel.Get()) l->SetText(adType);
    if (engine::UILabel* l = tagLabel.Get()) l->SetText(tag);
    UpdateState();
}

void AdChecker::UpdateState() {
    if (engine::UILabel* l = stateLabel.Get(); l && adProvider)
        l->SetText(adProvider->GetPlacementState(placement, rewarded));
}

// The provider is shared and can outlive the row, so the subscription ends with the component.
void AdChecker::OnDestroy() { adLoaded.Reset(); }

void AdChecker::Reflect(engine::Fields& f) {
    f.Ref("locationLabel", locationLabel);
    f.Ref("adTypeLabel", adTypeLabel);
    f.Ref("tagLabel", tagLabel);
    f.Ref("checkButton", checkButton);
    f.Ref("showButton", showButton);
    f.Ref("loadButton", loadButton);
    f.Ref("stateLabel", stateLabel);
}

void AdProviderView::Initialize(IAdProviderPtr adProvider, const std::string& providerName) {
    provider = std::move(adProvider);
    if (engine::UILabel* l = typeLabel.Get()) l->SetText(providerName);
    if (!provider) return;
    engine::UIGrid* grid = checkersParent.Get();
    for (const PlacementData& placement : provider->Placements()) {
        // Without a grid the rows become children of the view itself.
        auto* checker = engine::InstantiateAs<AdChecker>(checkerPrefab, grid ? &grid->gameObject() : &gameObject());
        if (checker) checker->Initialize(placement.AdType, placement.Name, placement.Tag, provider);
    }
    // Done once after the last row, so the layout covers them all.
    if (grid) grid->Reposition();
}

void AdProviderView::Update() {
    if (!provider) return;
    const std::string& message = provider->StateMassage();
    // The label is touched only when the text changes. Since lastMessage starts empty, an empty
    // first message leaves the label as it was.
    if (message == lastMessage) return;
    lastMessage = message;
    if (engine::UILabel* l = stateLabel.Get()) l->SetText(message);
}

void AdProviderView::Reflect(engine::Fields& f) {
    f.Ref("typeLabel", typeLabel);
    f.Ref("stateLabel", stateLabel);
    f.Asset("checkerPrefab", checkerPrefab);
    f.Ref("checkersParent", checkersParent);
}

}  // namespace Offers
