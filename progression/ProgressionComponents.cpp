/*
 * Gives the engine's component registry the names under which templates can create the task,
 * popup, bonus wheel, profile and gift shop components, and gives the world builders for two
 * scenes. A component with template values is registered either by its type alone or with a
 * function that casts the component and passes it to a free reader; RegisterWithoutValues takes
 * the kinds that have none. A name has to be known before a template that uses it is instantiated,
 * and the scene builders instantiate such templates, so RegisterProgressionComponents has to run
 * before either scene is opened.
 */
#include "progression/ProgressionComponents.h"

#include "content/LoadersQueues.h"
#include "core/config/GameFlow.h"
#include "core/config/Product.h"
#include "engine/World.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Template.h"
#include "progression/BonusWheel.h"
#include "progression/BonusWheelEntry.h"
#include "progression/DailyTaskViews.h"
#include "progression/DailyTasksPopupViews.h"
#include "progression/DailyTasksPopups.h"
#include "progression/KittyGiftShopControllerBase.h"
#include "progression/NewLevelPopup.h"
#include "progression/ProfileCollections.h"
#include "progression/ProfileItemViews.h"
#include "progression/ProfileTabs.h"
#include "progression/ProgressionPopups.h"
#include "progression/TaskView.h"
#include "ui/ScrollButtons.h"

// Each string is the name a template uses for the type, so renaming a class must leave its string
// alone unless the templates change with it. The strings drop the namespace:
// ProfilePopup::DaubersTab is just "DaubersTab".
void RegisterProgressionComponents() {
    using R = engine::ComponentRegistry;
    // Tasks.
    R::RegisterWithoutValues<DailyTaskIconController>("DailyTaskIconController");
    R::RegisterWithoutValues<VIPLobbyDailyTaskIconController>("VIPLobbyDailyTaskIconController");
    // The values of this view are read by a free function, not a member, so it is wrapped in a
    // lambda. static_cast checks nothing at run time: the template argument and the cast must
    // agree on the type.
    R::Register<DailyTaskIconView>("DailyTaskIconView", [](engine::Component& c, engine::Fields& f) {
        ReflectDailyTaskIconView(static_cast<DailyTaskIconView&>(c), f);
    });
    R::Register<VerdaneDailyTaskIconView>("VerdaneDailyTaskIconView", [](engine::Component& c, engine::Fields& f) {
        // Cast to the base because one function serves both icons; it finds the Verdane one by
        // dynamic_cast and then reads taskCountBackground as well.
        ReflectDailyTaskIconView(static_cast<DailyTaskIconView&>(c), f);
    });
    R::Register<TaskProgressView>("TaskProgressView", [](engine::Component& c, engine::Fields& f) {
        ReflectTaskProgressView(static_cast<TaskProgressView&>(c), f);
    });
    // The state panels refer to the base TaskDescriptionView and call its virtual UpdateView, so a
    // template may place either kind there; TaskInfoView takes only the bingo one.
    R::Register<TaskDescriptionView>("TaskDescriptionView");
    R::Register<BingoTaskDescriptionView>("BingoTaskDescriptionView");
    // TaskStateView has a pure virtual UpdateView and cannot be created, so its concrete panels
    // are registered instead.
    R::Register<LockedStateView>("LockedStateView");
    R::Register<InProgressStateView>("InProgressStateView");
    R::Register<RewardStateView>("RewardStateView");
    R::Register<CompletedStateView>("CompletedStateView");
    R::Register<TaskView>("TaskView");
    // Registered in its own right, beside its two subclasses, because the collected panel of
    // DailyTasksSequenceView is of this plain type.
    R::Register<DailyTasksSequenceStateView>("DailyTasksSequenceStateView");
    R::Register<DailyTasksSequenceProgressView>("DailyTasksSequenceProgressView");
    R::Register<DailyTasksSequenceCompleteView>("DailyTasksSequenceCompleteView");
    R::Register<DailyTasksSequenceView>("DailyTasksSequenceView");
    R::Register<TaskInfoController>("TaskInfoController");
    R::Register<TaskInfoView>("TaskInfoView");
    // Task popups and the shared reward popup.
    R::Register<DailyTaskCompletedPopupController>("DailyTaskCompletedPopupController");
    R::Register<DailyTaskCompletedPopupView>("DailyTaskCompletedPopupView");
    R::Register<DailyTasksPopupController>("DailyTasksPopupController");
    R::Register<DailyTasksPopupView>("DailyTasksPopupView");
    // The classic list pages through it (also registered with the screens' helpers).
    R::Register<ScrollButtons>("ScrollButtons");
    R::Register<DailyTasksPopupViewVerdane>("DailyTasksPopupViewVerdane");
    R::Register<DailyTasksPromoPopupController>("DailyTasksPromoPopupController");
    R::Register<DailyTasksPromoPopupControllerVerdane>("DailyTasksPromoPopupControllerVerdane");
    R::Register<DailyTasksPromoPopupView>("DailyTasksPromoPopupView");
    R::Register<RewardPopupController>("RewardPopupController");
    R::Register<RewardPopupView>("RewardPopupView");
    R::Register<WelcomeBonusHintsPopupController>("WelcomeBonusHintsPopupController");
    R::Register<WelcomeBonusPopupController>("WelcomeBonusPopupController");
    R::Register<DailyGiftController>("DailyGiftController");
    R::Register<DailyGiftView>("DailyGiftView");
    // Level-up popups.
    R::Register<NewLevelPopupController>("NewLevelPopupController");
    R::Register<NewLevelPopupView>("NewLevelPopupView");
    R::Register<NewLevelPopupViewVerdane>("NewLevelPopupViewVerdane");
    R::Register<NewLevelVIPPopupController>("NewLevelVIPPopupController");
    R::Register<NewLevelVIPPopupView>("NewLevelVIPPopupView");
    // The bonus wheel and its lobby side.
    R::Register<BonusWheelController>("BonusWheelController");
    R::Register<RouletSectorUIController>("RouletSectorUIController");
    R::Register<PointerEvents>("PointerEvents");
    R::Register<ClassicDaysView>("ClassicDaysView");
    R::Register<VerdaneDaysView>("VerdaneDaysView");
    R::Register<BonusWheelRewardPopupController>("BonusWheelRewardPopupController");
    R::Register<BonusWheelRewardPopupView>("BonusWheelRewardPopupView");
    R::Register<SpinGroupController>("SpinGroupController");
    R::Register<SpinGroupVerdaneController>("SpinGroupVerdaneController");
    R::Register<BingoLobbySpinSectorUIController>("BingoLobbySpinSectorUIController");
    R::RegisterWithoutValues<BonusWheelDaysChecker>("BonusWheelDaysChecker");
    // The profile's collections.
    R::Register<ProfilePopup::CollectionsSubTab>("CollectionsSubTab");
    R::Register<ProfilePopup::PatternsSubTab>("PatternsSubTab");
    R::Register<ProfilePopup::CollectionTab>("CollectionTab");
    R::Register<ProfilePopup::PatternsTab>("PatternsTab");
    R::Register<ProfilePopup::CollectionItemView>("CollectionItemView");
    R::Register<ProfilePopup::PatternItemView>("PatternItemView");
    R::RegisterWithoutValues<ProfilePopup::CollectionItem>("CollectionItem");
    R::RegisterWithoutValues<ProfilePopup::PatternItem>("PatternItem");
    // The profile's daubers and frames.
    R::Register<ProfilePopup::DaubersTab>("DaubersTab");
    R::Register<ProfilePopup::FramesTab>("FramesTab");
    // The frames' pictures load through a queue on the page.
    R::RegisterWithoutValues<ImageLoadersQueue>("ImageLoadersQueue");
    R::Register<ProfilePopup::DauberItemView>("DauberItemView");
    R::Register<ProfilePopup::FrameItemView>("FrameItemView");
    // The list items have no template values of their own; what the template wires up belongs to
    // the item views above, which the tabs lend to the items in sight.
    R::RegisterWithoutValues<ProfilePopup::DauberItem>("DauberItem");
    R::RegisterWithoutValues<ProfilePopup::FrameItem>("FrameItem");
    // The kitty gift shop.
    R::Register<Box>("Box");
    R::Register<KittyGiftShopController>("KittyGiftShopController");
    R::Register<KittyGiftShopControllerVerdane>("KittyGiftShopControllerVerdane");
}

// Whoever wants a screen of their own under one of these names has to register it before this
// call. The two names are tested separately, so replacing one scene leaves the other at its
// default.
void RegisterProgressionScenes(engine::World& world) {
    // A scene already registered under the name (a product's own screen) keeps its place.
    if (!world.HasScene(Scene::BonusWheel))
        world.RegisterScene(Scene::BonusWheel, [](engine::World&) {
            // The skin is asked for when the builder runs, not when it is registered, so Product
            // only has to be settled by the time the scene opens. The null parent leaves the
            // screen without an owner object.
            engine::Instantiate(engine::Template::Load(Product::IsVerdane() ? "Screens/BonusWheelVerdane"
                                                                            : "Screens/BonusWheel"),
                                nullptr);
        });
    if (!world.HasScene(Scene::KittyGiftShop))
        world.RegisterScene(Scene::KittyGiftShop, [](engine::World&) {
            // The second skin's shop shows its prize in a reward view (KittyGiftShopControllerVerdane).
            engine::Instantiate(engine::Template::Load(Product::IsVerdane() ? "Screens/KittyGiftShopVerdane"
                                                                            : "Screens/KittyGiftShop"),
                                nullptr);
        });
}
