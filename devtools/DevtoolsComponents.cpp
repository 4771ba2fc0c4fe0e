/*
 * Ties the component names used by templates to the C++ types of the developer panel and the test
 * scenes. RegisterDeveloperScenes calls this before it registers the scenes, so the types are
 * known by the time a scene's template is loaded.
 */
#include "devtools/DevtoolsComponents.h"

#include "devtools/AdProviderView.h"
#include "devtools/AttributionTest.h"
#include "devtools/BackendDataTest.h"
#include "devtools/CheatCode.h"
#include "devtools/DeveloperSwitches.h"
#include "devtools/PatternsGenerator.h"
#include "devtools/QuestPopupsTestScene.h"
#include "devtools/TestAdsPopup.h"
#include "devtools/TestOffersPopup.h"
#include "devtools/TestPopupButton.h"
#include "devtools/TestScenes.h"
#include "engine/template/ComponentRegistry.h"
#include "round_ui/RoundPopups.h"

// The string is the key and the type is only what it leads to, so a class can be renamed in C++
// while its string stays the same. A changed string must be changed in the templates that use it
// too.
void RegisterDevtoolsComponents() {
    using R = engine::ComponentRegistry;
    R::Register<CheatCode>("CheatCode");
    R::Register<ForceTimeScaleButton>("ForceTimeScaleButton");
    R::Register<SetQualityButton>("SetQualityButton");
    R::Register<TestAdsPopupView>("TestAdsPopupView");
    R::Register<TestAdsPopupController>("TestAdsPopupController");
    R::Register<TestOffersPopupController>("TestOffersPopupController");
    R::Register<TestOffersPopupView>("TestOffersPopupView");
    R::Register<TestOfferButton>("TestOfferButton");
    // These two types live in the Offers namespace but are registered under their bare names, so
    // the names must stay distinct from the others.
    R::Register<Offers::AdProviderView>("AdProviderView");
    R::Register<Offers::AdChecker>("AdChecker");
    R::Register<TestPopupButton>("TestPopupButton");
    R::Register<PopupsTestController>("PopupsTestController");
    R::Register<LogView>("LogView");
    R::Register<PatternInput>("PatternInput");
    R::Register<DownloadManagerTest>("DownloadManagerTest");
    R::Register<TestAppsflyerSceneController>("TestAppsflyerSceneController");
    R::Register<PlayfabTest>("PlayfabTest");
    // The pattern sheets draw with the round's pattern widget.
    RegisterRoundComponents();
    R::Register<PatternsGenerator>("PatternsGenerator");
    R::Register<TestPatternView>("TestPatternView");
    R::Register<ShowSpecialBonus>("ShowSpecialBonus");
    R::Register<TestAudioSceneController>("TestAudioSceneController");
    R::Register<QuestPopupsTestSceneController>("QuestPopupsTestSceneController");
    R::Register<EntityFileExample>("EntityFileExample");
}
