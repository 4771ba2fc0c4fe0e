/*
 * Checks how offer actions are made from a screen's "actionsData" and how they find and change the
 * elements of a view. Most tests map the view's element ids to its elements, then construct a
 * ResultAction on that map or let the factory create actions from parsed JSON. Action kinds have
 * to be registered, and products handed over, before CreateActions runs, because the factory
 * matches both while it goes through the descriptions. The last test adds a manager and a clock,
 * so that an action can be followed through a cooldown.
 */
#include <gtest/gtest.h>

#include "OffersTestSupport.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIToggle.h"

namespace {

using namespace offers_test;

// A view of a few elements; "Dup" names two objects.
const char* kView = R"({
  "name": "View", "layer": "UI", "components": [{"type": "UIPanel"}],
  "children": [
    {"name": "Title", "layer": "UI", "components": [{"type": "UILabel", "text": "old"}, {"type": "UIElement", "id": "Title"}]},
    {"name": "Label1", "layer": "UI", "components": [{"type": "UILabel", "text": ""}, {"type": "UIElement", "id": "L1"}]},
    {"name": "Check", "layer": "UI", "components": [{"type": "UIToggle"}, {"type": "UIElement", "id": "Check"}]},
    {"name": "Hidden", "layer": "UI", "active": false, "children": [
      {"name": "Button", "layer": "UI", "components": [{"type": "BoxCollider"}, {"type": "UIButton"}, {"type": "UIElement", "id": "Button"}]}]},
    {"name": "First", "layer": "UI", "components": [{"type": "UIElement", "id": "Dup"}]},
    {"name": "Second", "layer": "UI", "components": [{"type": "UIElement", "id": "Dup"}]}
  ]})";

class OfferActionsTest : public OffersFixture {
protected:
    void SetUp() override {
        OffersFixture::SetUp();
        view = engine::Instantiate(engine::Template::Parse(kView, "test view"));
        // The services passed as null are not needed by the tests that use this factory: they work
        // on the view and the products alone.
        factory = std::make_unique<ActionsFactory>(nullptr, 120, 120, &payments, nullptr, nullptr, nullptr,
                                                   PurchaseSource::Offer, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr);
    }

    // Wraps the array in an object with that one entry and reads it as a whole screen, so a test
    // writes just the actions. The argument has to be the text of a JSON array.
    static OfferUIData Screen(const std::string& actions) {
        OfferUIData screen;
        JsonIO::Read(Json::parse(R"({"actionsData": )" + actions + "}"), screen);
        return screen;
    }

    engine::GameObject* view = nullptr;
    std::unique_ptr<ActionsFactory> factory;
};

TEST_F(OfferActionsTest, ElementsByIdIncludeInactiveOnesAndTheLaterWins) {
    // The map is keyed by the "id" of the UIElement component, not by the object's name: "L1" is
    // the key of the object called Label1.
    ElementMapPtr elements = ActionsFactory::GetElementsById(view);
    ASSERT_TRUE(elements);
    // Button itself is active but its parent Hidden is not, so a search limited to what is visible
    // would miss it.
    EXPECT_EQ(elements->count("Button"), 1u);
    // First and Second share the id "Dup". The later child overwrites the earlier entry, so the
    // order of the children decides.
    EXPECT_EQ(elements->at("Dup")->gameObject().name(), "Second");
    EXPECT_EQ(ActionsFactory::GetElementsById(nullptr), nullptr);
    // A context value is an id to look up, so a lookup takes two steps: "ButtonId" gives "Button",
    // and "Button" gives the element. "Missing" passes the first step and fails the second.
    ResultAction action(ActionData{Json::parse(R"({"ButtonId": "Button", "Missing": "Nowhere"})"), "Result"}, elements);
    EXPECT_NE(action.GetUIElementFromContext<engine::UIButton>("ButtonId"), nullptr);
    EXPECT_EQ(action.GetObjectFromContext("Missing"), nullptr);
    // The second argument is the id to use when the context lacks the key. Without it an absent
    // key gives null.
    EXPECT_EQ(action.GetObjectFromContext("Absent", "Title")->name(), "Title");
    EXPECT_EQ(action.GetObjectFromContext("Absent"), nullptr);
}

TEST_F(OfferActionsTest, UnknownKindsAreSkippedAndTheOthersMade) {
    auto actions = factory->CreateActions(
        view, Screen(R"([{"name": "Result"}, {"name": "NoSuchKind"}, {"name": "result"}, {"name": "Result"}])"), nullptr,
        -1);
    // Kinds are matched by exact case, so "result" is as unknown as "NoSuchKind" and two of the
    // four descriptions remain.
    EXPECT_EQ(actions.size(), 2u);
}

TEST_F(OfferActionsTest, PurchaseDescriptionsTakeTheOffersProductsInOrder) {
    // Registers the kind for this test. ResultMaker makes ResultAction objects, which the casts
    // below rely on.
    ScopedAction purchase("Purchase", ResultMaker());
    OfferUIData screen = Screen(R"([
        {"name": "Purchase", "context": {"ButtonId": "Button", "LabelText": "layout's", "Keep": 1}},
        {"name": "Purchase", "context": {"ButtonId": "Button"}},
        {"name": "Purchase"}])");
    OfferProduct first;
    first.Price = "p_1";
    first.Context = Json::parse(R"({"LabelText": "product's", "Reward": {"Coins": 7}})");
    OfferProduct second;
    second.Price = "p_2";
    factory->SetProducts({first, second}, 5000);
    auto actions = factory->CreateActions(view, screen, nullptr, -1);
    // Each Purchase description takes one product. Two products serve the first two descriptions,
    // and the third finds none left and makes no action.
    ASSERT_EQ(actions.size(), 2u);
    auto& a = static_cast<ResultAction&>(*actions[0]);
    auto& b = static_cast<ResultAction&>(*actions[1]);
    EXPECT_EQ(a.productCopy->Price, "p_1");
    EXPECT_EQ(b.productCopy->Price, "p_2");
    EXPECT_EQ(a.expiration, 5000);
    // The product's entries replace the layout's, in the action only.
    EXPECT_EQ(a.Data().context["LabelText"], "product's");
    // The contexts are merged key by key: "Keep" is in the layout alone and survives, "Reward" is
    // in the product alone and is added.
    EXPECT_EQ(a.Data().context["Keep"], 1);
    EXPECT_EQ(a.Reward()["Coins"], 7);
    // The screen description can be used for another display, so one product's entries must not
    // leak into it.
    EXPECT_EQ(screen.actionsData[0].context["LabelText"], "layout's");
    EXPECT_FALSE(screen.actionsData[0].context.contains("Reward"));
    EXPECT_TRUE(screen.actionsData[2].context.is_null());

    // A product of the call (a shop item) keeps the call's expiry.
    OfferProduct item;
    item.Price = "shop_1";
    auto shop = factory->CreateActions(view, Screen(R"([{"name": "Purchase"}])"), &item, -1);
    ASSERT_EQ(shop.size(), 1u);
    EXPECT_EQ(static_cast<ResultAction&>(*shop[0]).productCopy->Price, "shop_1");
    EXPECT_EQ(static_cast<ResultAction&>(*shop[0]).expiration, -1);
    // The first call used up both products, and the shop item was passed directly without joining
    // that queue, so nothing is left.
    EXPECT_FALSE(factory->GetNextProduct());
}

TEST_F(OfferActionsTest, TheDontShowAgainToggleMarksTheResult) {
    ResultAction action(ActionData{Json::parse(R"({"CheckBoxId": "Check", "TitleLabelId": "Title",
                                                   "TitleText": "New title", "Label1Text": "one", "Label1Id": "L1"})"),
                                   "Result"},
                        ActionsFactory::GetElementsById(view));
    // Show writes the context's texts to the labels: "TitleLabelId" names the label and
    // "TitleText" what it gets.
    action.Show();
    EXPECT_EQ(view->Find("Title")->GetComponent<engine::UILabel>()->text(), "New title");
    std::vector<OfferActionEventArgs> results;
    // The handler writes to results by reference. Because results is declared first, it is still
    // alive when the subscription is destroyed.
    engine::Subscription s = action.Processed.Add(
        [&](OfferPopupAction&, const OfferActionEventArgs& e) { results.push_back(e); });
    view->Find("Check")->GetComponent<engine::UIToggle>()->Set(true, false);
    action.Report(0, 0);
    view->Find("Check")->GetComponent<engine::UIToggle>()->Set(false, false);
    action.Report(1, 1);
    ASSERT_EQ(results.size(), 2u);
    // The toggle is read at the moment of the report: the same Report(0, 0) that means a plain
    // refusal arrives as user action 2 while the box is checked.
    EXPECT_EQ(results[0].UserAction, 2);
    EXPECT_FALSE(results[0].Successful());
    EXPECT_TRUE(results[1].Successful());
}

TEST_F(OfferActionsTest, MalformedContextsAreConfigurationErrors) {
    // A reward that is not an object is refused by the constructor, while a wrongly typed id is
    // noticed only when it is looked up.
    EXPECT_THROW(ResultAction(ActionData{Json::parse(R"({"Reward": 5})"), "Result"}, nullptr), std::invalid_argument);
    ResultAction action(ActionData{Json::parse(R"({"ButtonId": 3})"), "Result"}, ActionsFactory::GetElementsById(view));
    EXPECT_THROW(action.GetObjectFromContext("ButtonId"), std::invalid_argument);
}

TEST_F(OfferActionsTest, ButtonsAreReleasedWithTheAction) {
    engine::UIButton* button = view->Find("Hidden/Button")->GetComponent<engine::UIButton>();
    {
        class Binding : public OfferPopupAction {
        public:
            Binding(ElementMapPtr elements, int& clicks)
                : OfferPopupAction(ActionData{Json::parse(R"({"ButtonId": "Button"})"), "Binding"}, std::move(elements)) {
                // The callback holds a reference to the caller's counter, so it must not stay on
                // the button after the action is gone.
                InitializeButton("ButtonId", [&clicks] { ++clicks; });
            }
        };
        int clicks = 0;
        Binding binding(ActionsFactory::GetElementsById(view), clicks);
        engine::EventDelegate::Execute(button->onClick);
        EXPECT_EQ(clicks, 1);
    }
    // The button outlives the action. A callback left here would write to clicks, which no longer
    // exists.
    EXPECT_TRUE(button->onClick.empty());
}

// The "Offer" action: a button (on a shop item) for a location, enabled by whether that location has
// an offer now.
TEST_F(OfferActionsTest, AWrapperButtonFollowsItsLocationsCooldown) {
    UseTags(R"({"od_oplconfig": ["inner"], "itm_inner": {"ui_data": {"default": )" + ResultScreen() + R"(}},
      "lc_FreeCoins": {"cooldown": 60, "scenarios": {"m": [["social"]]}, "offersCategories": {"social": {"g": [["inner"]]}}}})");
    OffersManager& offers = MakeManager();
    engine::GameObject* item = engine::Instantiate(engine::Template::Load("Test/TestScreen"));
    ActionsFactory shop(&offers, 120, 120, &payments, &offers, player, nullptr, PurchaseSource::LobbyShop, nullptr,
                        clock.get(), nullptr, nullptr, nullptr, nullptr);
    auto actions = shop.CreateActions(item, Screen(R"([{"name": "Offer", "context": {"ButtonId": "Title",
        "ScenarioLocationId": "FreeCoins", "EnabledStateId": "Ordinary", "DisabledStateId": "TimeIsUp"}}])"),
                                      nullptr, -1);
    ASSERT_EQ(actions.size(), 1u);
    auto& wrapper = static_cast<OfferWrapperAction&>(*actions[0]);
    EXPECT_EQ(wrapper.Location(), ScenarioLocation::FreeCoins);
    // Both state objects have to agree, so a button that switched only one of them does not count
    // as enabled.
    auto enabled = [&] { return item->Find("Ordinary")->activeSelf() && !item->Find("TimeIsUp")->activeSelf(); };
    EXPECT_TRUE(enabled());

    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::FreeCoins));
    Action().Report(1, 1);
    Frame();
    // Right after its offer: disabled.
    EXPECT_FALSE(enabled());
    EXPECT_TRUE(item->Find("TimeIsUp")->activeSelf());
    // After 59 + 1 = 60 s the cooldown itself is over, but the button still shows the old state
    // because it is refreshed at intervals.
    Advance(59);
    Advance(1);
    EXPECT_FALSE(enabled());
    // Within 5 s of game time after the cooldown it is enabled again.
    Advance(5);
    EXPECT_TRUE(enabled());

    // A location name that does not parse falls back to the lobby.
    auto fallback = shop.CreateActions(item, Screen(R"([{"name": "Offer", "context": {"ScenarioLocationId": "Nowhere"}}])"),
                                       nullptr, -1);
    EXPECT_EQ(static_cast<OfferWrapperAction&>(*fallback[0]).Location(), ScenarioLocation::ReturnToLobby);
    for (auto& action : actions) action->Dispose();
}

}  // namespace
