/*
 * Sets up an offers manager over fakes, so that a test decides each outside event itself: the
 * store's answer, the readiness of the ads, the time and the result of an offer's action. SetUp
 * fills the process-wide tables (plugins, text overrides, the "Result" action), MakeManager then
 * builds the manager from what the test has put on the fixture by that moment, and Frame or
 * Advance moves it on. An offer written with ResultScreen gets a ResultAction, which stays idle
 * until the test calls Report. Those tables outlive a test, so TearDown has to put them back.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/ManualTimeProvider.h"
#include "core/GameContext.h"
#include "core/Persistence.h"
#include "core/config/LocalTagConfigProvider.h"
#include "engine/animation/Animation.h"
#include "engine/storage/TextResources.h"
#include "engine/template/Template.h"
#include "monetization/ActionsFactory.h"
#include "monetization/Database.h"
#include "monetization/IAdProvider.h"
#include "monetization/IPaymentManager.h"
#include "monetization/OfferPopup.h"
#include "monetization/OffersManager.h"
#include "monetization/TimeOffer.h"
#include "player/PlayerFixture.h"
#include "core/startup/PopupComponents.h"

namespace offers_test {

// A store that is ready and knows which products are subscriptions. A purchase stays open until the
// test answers it (Succeed or Fail).
class FakePayments : public Purchases::IPaymentManager {
public:
    // IsInitialized answers from this flag alone. Changing it raises no Initialized event.
    bool initialized = true;
    // Gives IsSubscription three answers: true, false, and no value for a product that has no
    // entry here.
    std::map<std::string, bool> subscriptions;
    std::vector<std::string> purchases;
    bool purchaseOpen = false;

    engine::Event<IPaymentManager&, const Purchases::PurchaseErrorArgs&>& PurchaseError() override { return error; }
    engine::Event<IPaymentManager&, Purchases::PurchaseArgs&>& PurchaseSucceeded() override { return succeeded; }
    engine::Event<IPaymentManager&, Purchases::PurchaseArgs&>& UnhandledPurchase() override { return unhandled; }
    engine::Event<>& Initialized() override { return initializedEvent; }
    bool IsInitialized() const override { return initialized; }
    bool IsPurchaseInProgress() const override { return purchaseOpen; }
    // Only records the request and raises no event. A second call while a purchase is open is
    // recorded as well, not refused, so a test can see a doubled request in the list.
    void Purchase(const std::string& productId, PurchaseSource, const std::string&, std::int32_t,
                  const std::optional<std::string>&, const std::optional<std::string>&) override {
        purchases.push_back(productId);
        purchaseOpen = true;
    }
    // The price carries the product id, so a label shows whose price it got: "coins_199" gives "$
    // coins_199".
    std::string GetProductPriceById(const std::string& sku) const override { return "$ " + sku; }
    std::optional<bool> IsSubscription(const std::string& productId) const override {
        auto found = subscriptions.find(productId);
        if (found == subscriptions.end()) return std::nullopt;
        return found->second;
    }

    // The purchase is closed before the event goes out. A handler therefore sees no purchase in
    // progress, and one that starts the next purchase keeps its open flag, which clearing
    // afterwards would wipe. The arguments are a local, so what handlers write into them ends with
    // the call. The category is Consumable whatever the subscriptions table says.
    void Succeed(const std::string& id) {
        purchaseOpen = false;
        Purchases::PurchaseArgs args{id, Purchases::ProductCategory::Consumable, false};
        succeeded.Invoke(*this, args);
    }
    // Closes first, for the same reason as Succeed. The id is passed on as given and is not
    // compared with the recorded purchases.
    void Fail(const std::string& id) {
        purchaseOpen = false;
        error.Invoke(*this, Purchases::PurchaseErrorArgs{id});
    }

private:
    engine::Event<IPaymentManager&, const Purchases::PurchaseErrorArgs&> error;
    engine::Event<IPaymentManager&, Purchases::PurchaseArgs&> succeeded;
    engine::Event<IPaymentManager&, Purchases::PurchaseArgs&> unhandled;
    engine::Event<> initializedEvent;
};

// An ad network whose readiness the test sets; it records what it was told.
class FakeAdProvider : public IAdProvider {
public:
    bool canInterstitial = true;
    bool canRewarded = true;
    bool blocked = false;
    bool initialized = false;
    std::vector<PlacementData> placements;
    // Notes in the order they were made: the two readiness questions, consent and placement
    // updates. Initialize, caching and showing leave none.
    std::vector<std::string> calls;

    engine::Event<IAdProvider&, const AdClosedEventArgs&>& AdClosed() override { return closed; }
    engine::Event<IAdProvider&, const AdLoadedEventArgs&>& AdLoaded() override { return loaded; }
    const std::vector<PlacementData>& Placements() const override { return placements; }
    const std::string& StateMassage() const override { return state; }
    bool AdBlocked() const override { return blocked; }
    void SetAdBlocked(bool value) override { blocked = value; }
    std::string GetPlacementState(const std::string&, bool) override { return {}; }
    AdInfo GetAdState(const std::string& placement, const std::string& adType) override {
        return {"AdMob", placement, adType, {}, {}};
    }
    // The question is noted whatever the answer, so a test can check which placements were asked
    // about and in what order. A block wins over readiness: canInterstitial true with blocked true
    // gives false.
    bool CanShowInterstitial(const std::string& placement) override {
        calls.push_back("CanShowInterstitial " + placement);
        return canInterstitial && !blocked;
    }
    bool CanShowRewarded(const std::string& placement) override {
        calls.push_back("CanShowRewarded " + placement);
        return canRewarded && !blocked;
    }
    // Ready at once, with no loading phase; the consent data and the flag are dropped.
    void Initialize(const std::vector<PlacementData>& list, const GDPRData&, bool) override {
        placements = list;
        initialized = true;
    }
    void UpdateConsent(const GDPRData&, bool doNotSell) override {
        calls.push_back(std::string("UpdateConsent ") + (doNotSell ? "1" : "0"));
    }
    bool IsInitialized() const override { return initialized; }
    void CacheInterstitial(const std::string&) override {}
    void CacheRewarded(const std::string&) override {}
    // Keeps a null list apart from an empty one: null is noted as "UpdatePlacements none", an
    // empty list as "UpdatePlacements 0". The stored placements stay as Initialize left them.
    void UpdatePlacements(const std::vector<PlacementData>* list) override {
        calls.push_back(list ? "UpdatePlacements " + std::to_string(list->size()) : "UpdatePlacements none");
    }
    // Showing raises no AdClosed event, so nothing that waits for the end of an ad goes on by
    // itself.
    void ShowInterstitial(const std::string&) override {}
    void ShowRewardedVideo(const std::string&) override {}

private:
    engine::Event<IAdProvider&, const AdClosedEventArgs&> closed;
    engine::Event<IAdProvider&, const AdLoadedEventArgs&> loaded;
    std::string state;
};

// An action that reports the result its context describes when the test says so.
class ResultAction : public OfferPopupAction {
public:
    using OfferPopupAction::OfferPopupAction;
    // The pointer exactly as the factory passed it, null for an action without a product. Report
    // uses productCopy instead, so a result does not depend on how long the pointed product lives.
    const OfferProduct* product = nullptr;
    std::optional<OfferProduct> productCopy;
    // Stays -1 until ResultMaker writes the value it was given.
    std::int64_t expiration = -1;
    int timeOuts = 0;
    int disposed = 0;

    // Without any context entries the result is user action 1, converted 1, ad not skipped. A
    // context of {"Converted": 0} changes only the middle one. AdType is written only when the
    // context has it, else the event keeps its default.
    void Report() {
        OfferActionEventArgs e(Reward(), Number("UserAction", 1), Number("Converted", 1),
                               Number("UserSkipAd", 0) != 0, productCopy, data.context);
        if (auto type = ContextText("AdType")) e.AdType = *type;
        e.AdProvider = ContextText("AdProvider").value_or("");
        OnProcessed(e);
    }
    // A result chosen by the test.
    void Report(int userAction, int converted, const std::string& adType = {}, RewardDictionary reward = nullptr,
                bool userSkipAd = false) {
        // A null reward stands for "not chosen" and is replaced by the action's own. An empty
        // object is not null, so it is reported as it is.
        OfferActionEventArgs e(reward.is_null() ? Reward() : reward, userAction, converted, userSkipAd, productCopy,
                               data.context);
        e.AdType = adType;
        OnProcessed(e);
    }
    // Counts and does nothing else: after a time-out no result follows until the test calls
    // Report.
    void TimeOut() override { ++timeOuts; }
    void Dispose() override { ++disposed; }

private:
    int Number(const char* key, int fallback) const {
        // The fallback also covers a value of another type. {"UserSkipAd": true} is a boolean and
        // not an integer, so it reads as 0; the context has to say 1.
        const Json* entry = data.context.is_object() ? JsonIO::FindMember(data.context, key) : nullptr;
        return entry && entry->is_number_integer() ? entry->get<int>() : fallback;
    }
};

// Puts an action maker under a name for one test and gives back what was there.
class ScopedAction {
public:
    // The old maker is looked up before the new one is registered, otherwise the lookup would find
    // the new one. It goes through this->name because the parameter has already been moved from at
    // that point.
    ScopedAction(std::string name, ActionsFactory::ActionMaker maker)
        : name(std::move(name)), previous(ActionsFactory::FindActionMaker(this->name)) {
        ActionsFactory::RegisterAction(this->name, std::move(maker));
    }
    // An empty maker means the name was free, so it is removed instead of being registered with
    // nothing behind it. Two scopes on one name must end in reverse order, or the earlier maker is
    // put back too soon.
    ~ScopedAction() {
        if (previous)
            ActionsFactory::RegisterAction(name, previous);
        else
            ActionsFactory::UnregisterActionForTests(name);
    }

private:
    // Must stay declared before previous: members are initialized in this order, and the lookup
    // for previous reads the name.
    std::string name;
    ActionsFactory::ActionMaker previous;
};

inline ActionsFactory::ActionMaker ResultMaker() {
    return [](ActionsFactory&, const ActionData& data, const ElementMapPtr& elements, const OfferProduct* product,
              std::int64_t expiration) -> OfferPopupActionPtr {
        auto action = std::make_unique<ResultAction>(data, elements);
        action->product = product;
        // Without a product the copy stays empty, and so does the product in the reported result.
        if (product) action->productCopy = *product;
        action->expiration = expiration;
        return action;
    };
}

// A built-in offer screen made of two elements; the hide is immediate (no animation).
inline const char* kScreen = R"({
  "name": "TestScreen", "layer": "UI",
  "components": [{"type": "UIPanel", "depth": 1}],
  "children": [
    {"name": "Title", "layer": "UI", "components": [{"type": "UILabel", "text": ""}, {"type": "UIElement", "id": "Title"}]},
    {"name": "Ordinary", "layer": "UI", "components": [{"type": "UIElement", "id": "Ordinary"}]},
    {"name": "Clock", "layer": "UI", "active": false, "components": [{"type": "UIElement", "id": "Clock"}],
     "children": [{"name": "Time", "layer": "UI", "components": [{"type": "UILabel", "text": ""}, {"type": "UIElement", "id": "TimeLabel"}]}]},
    {"name": "TimeIsUp", "layer": "UI", "active": false, "components": [{"type": "UIElement", "id": "TimeIsUp"}]}
  ]})";

// A screen driven by an animator whose hide never reports its end.
inline const char* kStuckScreen = R"({
  "name": "StuckScreen", "layer": "UI",
  "components": [{"type": "UIPanel", "depth": 1}, {"type": "Animator", "controller": "Test/StuckAnimator"}]})";
// The one state loops and has no transition out of it, so setting "show" changes nothing and no
// hide animation ever comes to an end.
inline const char* kStuckAnimator = R"({"parameters": [{"name": "show", "type": "Bool"}],
  "layers": [{"default": "Idle", "states": [{"name": "Idle", "length": 1, "loop": true}], "transitions": []}]})";

// The offers manager in the profile fixture's world: a player on the built-in configuration, a
// manual game clock, the test screens, a store and two ad networks.
class OffersFixture : public player_test::PlayerFixture {
protected:
    void SetUp() override {
        player_test::PlayerFixture::SetUp();
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Instant);
        RegisterPopupComponents();
        RegisterOfferComponents();
        RegisterOfferActions();
        engine::TextResources::SetOverride("Test/TestScreen", kScreen);
        engine::TextResources::SetOverride("Test/StuckScreen", kStuckScreen);
        engine::TextResources::SetOverride("Test/StuckAnimator", kStuckAnimator);
        // Cleared after the overrides are set, so a template cached under the same path by an
        // earlier test is not used in place of these texts.
        engine::Template::ClearCache();
        clock = std::make_unique<ManualTimeProvider>(Start());
        resultAction = std::make_unique<ScopedAction>("Result", ResultMaker());
        // Starts from default plugins, so that none set by an earlier test stays active.
        OffersManager::GetPlugins() = {};
        // The providers are chosen when the manager asks for them, not here, so a test can still
        // change withHelium or the fakes before MakeManager.
        OffersManager::GetPlugins().createAdProviders = [this](OffersManager&, AnrManager*, IAdQueue*,
                                                               ITagConfigProvider*) {
            std::vector<OffersManager::AdProviderEntry> entries{{"AdMob", adMob, adMob}};
            if (withHelium) entries.push_back({"Helium", helium, helium});
            return entries;
        };
    }

    void TearDown() override {
        // Dropped, not deleted: the component belongs to its game object. The clock, the tags and
        // the fakes are members and so still exist while the base TearDown runs.
        manager = nullptr;
        resultAction.reset();
        // The provider maker holds a pointer to this fixture and must not stay behind once the
        // fixture is gone.
        OffersManager::GetPlugins() = {};
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
        engine::TextResources::ClearOverrides();
        engine::Template::ClearCache();
        player_test::PlayerFixture::TearDown();
    }

    // Tags of the test: the caller's tags over a few fixed ones.
    void UseTags(const std::string& json) { offerTags = std::make_unique<LocalTagConfigProvider>(json); }

    // T lets a test use a subclass such as BundleOffersManager and get it back with its own type.
    // Tags have to be set with UseTags first; without them the manager gets a null provider.
    template <class T = OffersManager>
    T& MakeManager(OffersMode mode = OffersMode::Full) {
        // A player the test has already started is kept.
        if (!player) player = &StartPlayer();
        auto* object = engine::GameObject::Create("OffersManager");
        T* made = object->AddComponent<T>();
        manager = made;
        SetUpOffersManager(*manager);
        manager->localPopups = {engine::Template::Load("Test/TestScreen"), engine::Template::Load("Test/StuckScreen")};
        // Both handlers are added before Initialize, so an event raised while it runs is counted
        // too.
        initialized = manager->Initialized.Add([this] { ++initializedCount; });
        finished = manager->OfferFinished.Add([this](OffersManager&, const OffersManager::OfferFinishedEventArgs& e) {
            finishedEvents.push_back(e);
        });
        // The tags, the store and the clock go in as plain pointers; this fixture keeps owning
        // them.
        manager->Initialize(mode, offerTags.get(), &payments, player, nullptr, nullptr, clock.get(), nullptr, nullptr,
                            nullptr, GDPRData{}, nullptr, nullptr, nullptr, nullptr);
        return *made;
    }

    // A failed EXPECT does not stop the test, so at() is what keeps a bad index from reading past
    // the end: it throws. The cast is unchecked and holds only for actions made under the name
    // "Result".
    ResultAction& Action(std::size_t index = 0) {
        EXPECT_LT(index, manager->Actions().size());
        return static_cast<ResultAction&>(*manager->Actions().at(index));
    }

    // Moves the frames but leaves the manual clock where it is; Advance moves both.
    void Frame(double seconds = 1.0 / 60.0) { Step(seconds); }
    void Frames(int n, double seconds = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) Step(seconds);
    }

    // The clocks and the frames move together.
    void Advance(double seconds) {
        // The clock goes first, so the frame already runs at the new time.
        clock->StepSeconds(seconds);
        Step(seconds);
    }

    std::string ShownOfferId() const { return manager->CurrentOffer() ? manager->CurrentOffer()->Id : "<none>"; }

    int Count(const std::string& event) const { return analytic->Count(event); }

    std::unique_ptr<ManualTimeProvider> clock;
    std::unique_ptr<LocalTagConfigProvider> offerTags;
    FakePayments payments;
    std::shared_ptr<FakeAdProvider> adMob = std::make_shared<FakeAdProvider>();
    std::shared_ptr<FakeAdProvider> helium = std::make_shared<FakeAdProvider>();
    bool withHelium = true;
    std::unique_ptr<ScopedAction> resultAction;
    Player* player = nullptr;
    OffersManager* manager = nullptr;
    int initializedCount = 0;
    std::vector<OffersManager::OfferFinishedEventArgs> finishedEvents;
    engine::Subscription initialized;
    engine::Subscription finished;
    // Captures from the construction of the fixture, so errors logged during SetUp are included.
    engine::LogCapture log;
};

// Offer screens from bundles, as the test decides: ready or still to download, loading a frame later
// with or without success.
class BundleOffersManager : public OffersManager {
public:
    bool bundleReady = true;
    bool loadFails = false;
    int released = 0;

protected:
    bool IsNeedToPreloadAssetBundle(const std::string&) override { return !bundleReady; }
    engine::Routine LoadScreenFromBundle(PrefabData, std::shared_ptr<engine::TemplatePtr> screen,
                                         std::shared_ptr<std::string> error) override {
        // The caller gets its routine back before there is a result, which is why screen and error
        // are shared pointers. The test has to run a frame before either is filled.
        co_await engine::NextFrame{};
        // Read after the wait, so a test can still decide the outcome between the request and the
        // next frame. A failure fills only the error and leaves the screen as it was.
        if (loadFails)
            *error = "HTTP/1.1 404 Not Found";
        else
            *screen = engine::Template::Load("Test/TestScreen");
    }
    void ReleaseScreenBundle(const std::string&) override { ++released; }
};

// A screen that reports the result given by the context.
inline std::string ResultScreen(const std::string& context = "{}", const std::string& extra = "") {
    // Both arguments are pasted in as raw JSON. The extra text follows the actions array directly,
    // so it has to begin with a comma, as in: , "key": 1
    return R"({"prefabData": {"prefabName": "TestScreen"}, "actionsData": [{"name": "Result", "context": )" + context +
           "}]" + extra + "}";
}

}  // namespace offers_test
