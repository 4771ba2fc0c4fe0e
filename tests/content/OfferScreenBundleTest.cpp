/*
 * Runs one offer from tag configuration to an on-screen popup whose prefab comes from a downloaded
 * bundle. The fixture registers the popup and offer components and a test action, and the test
 * serves a bundle, points the offer's tags at it and starts the offers engine. The engine refuses
 * the offer until the bundle is held, then shows it and adds its own reference, which goes when
 * the action reports a result.
 */
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "core/config/LocalTagConfigProvider.h"
#include "monetization/ActionsFactory.h"
#include "monetization/OfferPopup.h"
#include "monetization/OffersManager.h"
#include "core/startup/PopupComponents.h"

using contenttest::ContentTest;

namespace {

// Reports "declined" when the test says so.
class DeclineAction : public OfferPopupAction {
public:
    using OfferPopupAction::OfferPopupAction;
    void Decline() { OnProcessed(OfferActionEventArgs(nullptr, 0, 0, false)); }
};

class OfferScreenBundleTest : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        RegisterPopupComponents();
        RegisterOfferComponents();
        // The tags below name this action in actionsData, so the factory builds it for the popup
        // and the test can end the offer by hand.
        ActionsFactory::RegisterAction("Decline", [](ActionsFactory&, const ActionData& data, const ElementMapPtr& elements,
                                                     const OfferProduct*, std::int64_t) -> OfferPopupActionPtr {
            return std::make_unique<DeclineAction>(data, elements);
        });
    }
    void TearDown() override {
        // The registration is static, so it would carry over into later tests if it were not
        // removed here.
        ActionsFactory::UnregisterActionForTests("Decline");
        ContentTest::TearDown();
    }
};

// An offer screen that comes in a downloaded bundle: shown once the bundle is there, held by the
// offers engine while on screen and let go when it closes.
TEST_F(OfferScreenBundleTest, AScreenFromABundleIsHeldWhileShown) {
    MakeManager();
    auto bundle = testsupport::BundleBuilder("offers/spring")
                      .Template("SpringPopup", {{"name", "SpringPopup"},
                                                {"layer", "UI"},
                                                {"components", Json::array({{{"type", "UIPanel"}}})},
                                                {"children", Json::array({{{"name", "Title"},
                                                                           {"layer", "UI"},
                                                                           {"components", Json::array({{{"type", "UIElement"}, {"id", "Title"}}})}}})}})
                      .Build();
    auto data = Served("/offers/spring.bundle", bundle);
    Register({data});
    // The pieces are joined by name: the location's main scenario lists the category social,
    // social lists spring, and itm_spring holds the offer with its bundle address and prefab name.
    LocalTagConfigProvider tags(Json({{"od_oplconfig", {"spring"}},
                                      {"itm_spring",
                                       {{"ui_data",
                                         {{"default",
                                           {{"prefabData", {{"assetBundleUrl", data.Url}, {"prefabName", "SpringPopup"}}},
                                            {"actionsData", Json::array({{{"name", "Decline"}}})}}}}}}},
                                      {"lc_ReturnToLobby",
                                       {{"scenarios", {{"main", Json::array({Json::array({"social"})})}}},
                                        {"offersCategories", {{"social", {{"g", Json::array({Json::array({"spring"})})}}}}}}}})
                                    .dump());
    auto* offers = engine::GameObject::Create("OffersManager")->AddComponent<OffersManager>();
    SetUpOffersManager(*offers);
    offers->Initialize(OffersMode::Full, &tags, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, manager,
                       GDPRData{}, nullptr, nullptr, nullptr, nullptr);

    // Not downloaded yet: not offered.
    EXPECT_FALSE(offers->CanShowOffer(ScenarioLocation::ReturnToLobby));
    // Loads the bundle under the test's own reference, so it stays loaded whatever the offers
    // engine does with its reference.
    ASSERT_EQ(Hold(data.Url), "");
    ASSERT_TRUE(offers->EnterToOfferLocation(ScenarioLocation::ReturnToLobby));
    // The view is not there as soon as the call returns, so frames are run until it appears.
    ASSERT_TRUE(Until([&] { return offers->popupTemplate->View() != nullptr; }));
    EXPECT_EQ(offers->popupTemplate->View()->name(), "SpringPopup");
    EXPECT_TRUE(manager->FindLoadedBundle(data.Url)->References.count(OffersManager::DOWNLOAD_KEY));
    ASSERT_EQ(offers->Actions().size(), 1u);
    // The cast holds because the one action in the list was made by the factory function
    // registered in SetUp.
    static_cast<DeclineAction&>(*offers->Actions()[0]).Decline();
    Frame();
    EXPECT_FALSE(offers->IsOfferShowing());
    // Closing drops the engine's reference alone; the one under "test" must remain.
    EXPECT_FALSE(manager->FindLoadedBundle(data.Url)->References.count(OffersManager::DOWNLOAD_KEY));
    EXPECT_TRUE(manager->FindLoadedBundle(data.Url)->References.count("test"));
}

}  // namespace
