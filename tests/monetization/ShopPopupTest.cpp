#include <gtest/gtest.h>

#include <map>
#include <set>

#include "backend/ManualTimeProvider.h"
#include "content/LoadersQueues.h"
#include "core/Dispatcher.h"
#include "core/config/Configuration.h"
#include "core/config/RewardUtility.h"
#include "core/config/ShopConfig.h"
#include "engine/Debug.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "monetization/ActionsFactory.h"
#include "monetization/NeedMorePopups.h"
#include "monetization/OfferDisplayActions.h"
#include "monetization/OfferPopup.h"
#include "monetization/OffersManager.h"
#include "monetization/PaymentsFixture.h"
#include "monetization/ShopActionsRegistry.h"
#include "monetization/ShopPopup.h"
#include "progression/DailyTasksPopups.h"
#include "services/dynamic_links/DynamicLinks.h"
#include "social/FriendsList.h"
#include "social/GiftsList.h"
#include "social/GiftsPopup.h"

using namespace payments_test;

namespace {

class ShopTest : public PaymentsTest {
protected:
    // The offer components and shop actions are registered before a test opens any screen, since
    // screens make their actions by name.
    void SetUp() override {
        PaymentsTest::SetUp();
        RegisterOfferComponents();
        RegisterShopActions();
    }

    // Pumps once after asking, so the view is ready for the test to read. The result may be null,
    // and tests that go on to use it check that first.
    ShopPopupController* OpenShop(ShopTab tab = ShopTab::Coins) {
        ShopPopupController* shop = popups->ShowShopPopup(tab, false);
        Pump();
        return shop;
    }
    // Looks through inactive children too, and stops at the first element with the id. It gives
    // null both when there is no such element and when that element has no button.
    static engine::UIButton* BuyButtonOf(engine::GameObject* item) {
        for (UIElement* e : item->GetComponentsInChildren<UIElement>(true))
            if (e->id == "BuyButton") return e->GetComponent<engine::UIButton>();
        return nullptr;
    }
    static std::string TextOf(engine::GameObject* item, const std::string& id) {
        for (UIElement* e : item->GetComponentsInChildren<UIElement>(true))
            if (e->id == id)
                if (auto* l = e->GetComponent<engine::UILabel>()) return l->text();
        return "<none>";
    }
    bool IsOpen(const std::string& path) const {
        for (const std::string& p : Popups())
            if (p == path) return true;
        return false;
    }
};

TEST_F(ShopTest, APlayerBuysCoinsInTheShopAndGetsThemOnce) {
    StartGame();
    ShopPopupController* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    ShopPopupView* view = shop->ShopView();
    ASSERT_NE(view, nullptr);
    // A player without purchases sees the first-purchase layout, each item with its store price.
    EXPECT_EQ(view->titleLabel->text(), "Special first purchase");
    engine::GameObject* grid = view->coinsGrid.Get();
    // Checked before front() is called, which is undefined on an empty list.
    ASSERT_EQ(grid->children().size(), config->ShopConfig()->ShopBeforePurchase.coins.size());
    engine::GameObject* first = grid->children().front().get();
    EXPECT_EQ(TextOf(first, "AmountLabel"), "20000");
    EXPECT_EQ(TextOf(first, "PriceLabel"), payment->GetProductPriceById(kCoins));
    // Without this the comparison above would also pass if the store gave no price and both texts
    // were empty.
    EXPECT_FALSE(TextOf(first, "PriceLabel").empty());

    std::int64_t coins = player->Coins();
    engine::UIButton* buy = BuyButtonOf(first);
    ASSERT_NE(buy, nullptr);
    ASSERT_TRUE(buy->isEnabled());
    buy->OnClick();
    // The purchase finishes over several frames: the store answers, the reward is granted, the
    // purchase is confirmed and the popups change places.
    Pump(20);
    EXPECT_EQ(player->Coins(), coins + 20000);
    EXPECT_TRUE(Confirmed(kCoins));
    // The purchase-successful popup replaces the shop.
    EXPECT_TRUE(IsOpen("Popups/Shop/PurchaseSuccessful"));
    EXPECT_FALSE(IsOpen("Popups/Shop/Shop"));

    // Delivered again after a restart: still one grant.
    Kill();
    EXPECT_EQ(player->Coins(), coins + 20000);
}

// A screen's bundle queue whose bundles open when the test says so.
class ScriptedBundles : public IAssetBundlesLoadersQueue {
public:
    engine::Event<IAssetBundlesLoadersQueue&, const BundleLoadedEventArgs&>& Loaded() override { return loaded; }
    // Repeated requests are kept, so the length of the list shows whether a bundle was asked for
    // twice.
    void AddUrl(const std::string& url) override { asked.push_back(url); }
    void RemoveUrl(const std::string&) override {}
    bool IsAssetBundlesLoaded(const std::string& url) const override { return open.count(url) > 0; }
    // An asset is given only once its bundle is open. A closed bundle and an open one that lacks
    // the asset both give null, so the caller has to ask IsAssetBundlesLoaded to tell them apart.
    engine::TemplatePtr LoadAssetFromAssetBundle(const std::string& assetName, const std::string& url) override {
        auto found = assets.find(url + "#" + assetName);
        return open.count(url) && found != assets.end() ? found->second : nullptr;
    }
    // The url is marked open before the event is raised, because a handler that loads its asset
    // during the event must already find the bundle open.
    void Open(const std::string& url) {
        open.insert(url);
        loaded.Invoke(*this, BundleLoadedEventArgs{url});
    }

    engine::Event<IAssetBundlesLoadersQueue&, const BundleLoadedEventArgs&> loaded;
    std::vector<std::string> asked;
    std::set<std::string> open;
    // The key is the bundle's url, a "#" and the asset's name, so the same template name can exist
    // in one bundle and be absent from another.
    std::map<std::string, engine::TemplatePtr> assets;
};

TEST_F(ShopTest, ItemsFromContentBundlesWaitForTheirBundleAndThenSell) {
    StartGame();
    ShopPopupController* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    ShopPopupView* view = shop->ShopView();
    ScriptedBundles bundles;
    // The queue is set before CreateItems, so the new items ask this one for their bundles.
    view->SetBundlesQueue(&bundles);
    const std::string shopBundle = "https://cdn.example/bundles/shop.bundle";
    const std::string otherBundle = "https://cdn.example/bundles/other.bundle";

    ShopItemData bundled = config->ShopConfig()->ShopBeforePurchase.coins.front();
    const std::string templateName = bundled.uiData.prefabData->prefabName;
    // The built-in template with the item's name serves as the bundle's asset. An item made from
    // it then has the same labels and buttons as the shop's own, and the same checks can be used
    // on it.
    engine::TemplatePtr local;
    for (const auto& prefab : view->localPrefabs)
        if (prefab && prefab->name() == templateName) local = prefab;
    ASSERT_NE(local, nullptr);
    // Only the first bundle holds the template; the other will open without it, which is the
    // failing case below.
    bundles.assets[shopBundle + "#" + templateName] = local;
    bundled.uiData.prefabData->assetBundleUrl = shopBundle;
    ShopItemData missing = bundled;  // its bundle lacks it
    missing.uiData.prefabData->assetBundleUrl = otherBundle;
    ShopItemData invitation = bundled;
    invitation.uiData.actionsData.push_back(ActionData{Json::object(), "InviteFriends"});

    engine::GameObject* grid = view->coinsGrid.Get();
    // The shop has already filled the grid with its own items, so the new ones are found from this
    // index on.
    const std::size_t before = grid->children().size();
    view->CreateItems({bundled, invitation, missing}, grid, FriendsMode::Disabled);
    // Two places wait with their loading indicator; the invitation takes none with friends off.
    ASSERT_EQ(grid->children().size(), before + 2);
    ShopItemLoader* waiting = grid->children()[before]->GetComponent<ShopItemLoader>();
    ShopItemLoader* lacking = grid->children()[before + 1]->GetComponent<ShopItemLoader>();
    ASSERT_NE(waiting, nullptr);
    ASSERT_NE(lacking, nullptr);
    // The skipped invitation uses the first bundle's url too, so the list also shows that no
    // request was made for it.
    EXPECT_EQ(bundles.asked, (std::vector<std::string>{shopBundle, otherBundle}));
    EXPECT_EQ(waiting->Item(), nullptr);
    ASSERT_NE(waiting->loading.Get(), nullptr);
    EXPECT_TRUE(waiting->loading->activeSelf());

    {
        // The capture covers this one opening, so exactly one error means that the item lacking
        // its template complained and the item still waiting did not.
        engine::LogCapture log;
        bundles.Open(otherBundle);
        EXPECT_EQ(lacking->Item(), nullptr);
        EXPECT_TRUE(lacking->loading->activeSelf());
        EXPECT_EQ(waiting->Item(), nullptr);  // another bundle's opening is not its own
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("Failed to find shop item " + templateName), std::string::npos);
    }

    bundles.Open(shopBundle);
    engine::GameObject* item = waiting->Item();
    ASSERT_NE(item, nullptr);
    // The item is placed under its loader, so the loader keeps its place in the grid while the
    // content arrives.
    EXPECT_EQ(item->parent(), &waiting->gameObject());
    EXPECT_FALSE(waiting->loading->activeSelf());
    EXPECT_EQ(TextOf(item, "PriceLabel"), payment->GetProductPriceById(kCoins));

    // With its bundle open, a further item is made at once, without asking again.
    view->CreateItems({bundled}, grid, FriendsMode::Enabled);
    ASSERT_EQ(grid->children().size(), before + 3);
    EXPECT_NE(grid->children()[before + 2]->GetComponent<ShopItemLoader>()->Item(), nullptr);
    EXPECT_EQ(bundles.asked.size(), 2u);

    // The item from the bundle sells like a built-in one.
    std::int64_t coins = player->Coins();
    engine::UIButton* buy = BuyButtonOf(item);
    ASSERT_NE(buy, nullptr);
    ASSERT_TRUE(buy->isEnabled());
    buy->OnClick();
    Pump(20);
    EXPECT_EQ(player->Coins(), coins + 20000);
    EXPECT_TRUE(IsOpen("Popups/Shop/PurchaseSuccessful"));
}

TEST_F(ShopTest, AfterTheFirstPurchaseTheRegularLayoutWithoutVipInAGameWithoutTheClub) {
    StartGame();
    // The count is set before the shop opens, because the layout is chosen from it: no purchases
    // give the first-purchase layout, one gives the regular one.
    player->Statistic().SetPurchaseCount(1);
    ShopPopupController* shop = OpenShop(ShopTab::Keys);
    ASSERT_NE(shop, nullptr);
    ShopPopupView* view = shop->ShopView();
    EXPECT_EQ(view->titleLabel->text(), "Shop");
    // No VIP lobby in this game: no subscriptions, the strip ends at extra time.
    EXPECT_TRUE(view->subscriptionsGrid->children().empty());
    EXPECT_FALSE(view->shopToggles->subscriptionsToggle->gameObject().activeSelf());
    // Keys select the daubs tab.
    EXPECT_TRUE(view->shopToggles->daubsToggle->value());
    EXPECT_EQ(view->shopToggles->CurrentTab(), ShopTab::DaubHints);
    // A second open only changes the tab.
    EXPECT_EQ(popups->ShowShopPopup(ShopTab::Coins, false), shop);
    Pump();
    EXPECT_TRUE(view->shopToggles->coinsToggle->value());
}

TEST_F(ShopTest, SectionsAreCentredOrLeftAlignedAndKeptInsideTheStrip) {
    auto* object = engine::GameObject::Create("Toggles");
    auto* toggles = object->AddComponent<ShopToggles>();
    // Half of this width, 500, is the distance between the panel's centre and either edge; the
    // expected numbers below come from it.
    toggles->panelWidth = 1000;
    auto anchor = [&](const char* name, float x) {
        auto* a = engine::GameObject::Create(name, object);
        a->SetLocalPosition({x, 0, 0});
        return a;
    };
    toggles->boostersStart = anchor("BoostersStart", 0);
    toggles->extraTimeEnd = anchor("ExtraTimeEnd", 3000);
    // Further out than the end of extra time, so the clamp test can tell which of the two ends is
    // used.
    toggles->subscriptionsEnd = anchor("SubscriptionsEnd", 3400);
    struct Case {
        float left, right, aligned;
    };
    // From 1000 to 1600 is 600 wide and fits, so the target is the middle, 1300. From 1000 to 2400
    // is 1400 wide, so the target is 1000 + 500 = 1500. The last case gives 100, less than half a
    // panel: AlignTarget does not keep to the strip, that is left to ClampTarget.
    const Case cases[] = {
        {1000, 1600, 1300},  // narrower than the panel: centred
        {1000, 2400, 1500},  // wider: its left edge at the panel's left edge
        {0, 200, 100},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(toggles->AlignTarget({c.left, 0, 0}, {c.right, 0, 0}), c.aligned) << c.left;
    EXPECT_FLOAT_EQ(toggles->ClampTarget(100), 500);    // not before the strip's start
    // The strip ends at 3400, and 3400 - 500 = 2900. Measured from the end of extra time, 3000,
    // the limit would be 2500.
    EXPECT_FLOAT_EQ(toggles->ClampTarget(3300), 2900);  // nor past its end (subscriptions included)
    EXPECT_THROW(toggles->ActivateTab(static_cast<ShopTab>(8)), std::out_of_range);
}

TEST_F(ShopTest, ThePurchaseSourceSaysWhereTheShopWasOpened) {
    using S = PurchaseSource;
    struct Case {
        bool lobby, round, exotic, vip, equip;
        S source;
    };
    // The rows fix which condition wins when several hold. In a round with an exotic, VIP no
    // longer matters, while VIP alone does change the round's source. Equipping power-ups has its
    // own source for the exotic, the VIP and the plain room.
    const Case cases[] = {
        {true, false, false, false, false, S::LobbyShop},
        {true, false, false, true, false, S::LobbyShopVIP},
        {false, true, true, true, false, S::RoomShopRoundExotic},
        {false, true, false, false, false, S::RoomShopRound},
        {false, true, false, true, false, S::RoomShopRoundVIP},
        {false, false, true, false, false, S::RoomShopExotic},
        {false, false, true, false, true, S::RoomShopExoticEquipPowerups},
        {false, false, false, false, false, S::RoomShop},
        {false, false, false, true, false, S::RoomShopVIP},
        {false, false, false, false, true, S::RoomShopEquipPowerups},
        {false, false, false, true, true, S::RoomShopVIPEquipPowerups},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShopPurchaseSourceProvider::GetPurchaseSource(c.lobby, c.round, c.exotic, c.vip, c.equip), c.source)
            << c.lobby << c.round << c.exotic << c.vip << c.equip;
}

}  // namespace

namespace {

// An invitation share whose outcome the test gives.
class ScriptedShare : public InviteLinkShare {
public:
    // Keeps the settings the action passed, so the test can read the sender and texts that would
    // have gone out.
    explicit ScriptedShare(InviteLinkSettings settings) : settings(std::move(settings)) {}
    // Only counts. The share stays open until the test raises Finished with the outcome.
    void Share() override { ++shares; }
    InviteLinkSettings settings;
    int shares = 0;
};

// The invitation and request buttons of offer screens and shop items, made by name as the screens make them.
class FriendButtonsTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        ShareThroughTheTest();
    }
    // The hooks are static and their functions capture the fixture or a test's locals, so they
    // must go before those do. The screen ends before the base fixture, because its lists and
    // factory hold on to the base's objects.
    void TearDown() override {
        InviteFriendsAction::SetLinkShareMaker(nullptr);
        PopupsManager::SetGiftsPopupOpener(nullptr);
        EndScreen();
        ShopTest::TearDown();
    }

    void ShareThroughTheTest() {
        // The action receives the share, and the fixture keeps only a plain pointer to it, so
        // share must not be used once the action has been destroyed.
        InviteFriendsAction::SetLinkShareMaker([this](const InviteLinkSettings& settings) {
            auto made = std::make_unique<ScriptedShare>(settings);
            share = made.get();
            return made;
        });
    }

    // The game started, with the friends and gifts lists and a factory like the shop's.
    void StartScreen() {
        StartGame();
        MakeLists();
    }
    // The order matters: the gifts list is built on the friends list, and the factory takes
    // pointers to both.
    void MakeLists() {
        friends = std::make_unique<FriendsList>(*playFab, clock, nullptr, 60);
        gifts = std::make_unique<GiftsList>(*friends, *playFab, player->DailyPrizes(), clock, config->SocialConfig());
        factory = std::make_unique<ActionsFactory>(nullptr, 120, 120, payment, nullptr, player, popups,
                                                   PurchaseSource::LobbyShop, playFab, &clock, overlay,
                                                   config->SocialConfig().get(), friends.get(), gifts.get());
    }
    // Takes things down in the reverse order of their making, so nothing outlives what it points
    // to. The subscription goes first, and share is cleared because the action that held it is
    // gone. Calling it twice does no harm.
    void EndScreen() {
        results.Reset();
        action.reset();
        factory.reset();
        gifts.reset();
        friends.reset();
        reported.clear();
        share = nullptr;
    }

    // The action of that name on a screen with one button.
    OfferPopupAction* Make(const std::string& name) {
        engine::GameObject* screen = engine::GameObject::Create("Screen");
        engine::GameObject* object = engine::GameObject::Create("Button", screen);
        object->AddComponent<UIElement>()->id = "Button";
        button = object->AddComponent<engine::UIButton>();
        // The ButtonId in the context is what ties the action to the button made above.
        ActionData data{Json{{"ButtonId", "Button"}}, name};
        reported.clear();
        // Replaces the action of the previous call, so a pointer from an earlier Make is no longer
        // valid. The factory may give null, and then nothing is subscribed.
        action = factory->GetAction(data, ActionsFactory::GetElementsById(screen), nullptr, -1);
        if (action)
            results = action->Processed.Add(
                [this](OfferPopupAction&, const OfferActionEventArgs& e) { reported.push_back(e); });
        return action.get();
    }

    // Declared before the lists and the factory that refer to it, so it is destroyed after them.
    ManualTimeProvider clock{engine::DateTime::FromUnixSeconds(1'800'000'000)};
    std::unique_ptr<FriendsList> friends;
    std::unique_ptr<GiftsList> gifts;
    std::unique_ptr<ActionsFactory> factory;
    OfferPopupActionPtr action;
    engine::UIButton* button = nullptr;
    ScriptedShare* share = nullptr;
    std::vector<OfferActionEventArgs> reported;
    engine::Subscription results;
};

TEST_F(FriendButtonsTest, AnInvitationNamesThePlayerAndReportsWhatTheShareSheetDid) {
    struct Case {
        const char* what;
        bool knownToTheBackend;
        std::optional<bool> shared;  // none: the link could not be made
        bool checkInternet;
        std::optional<std::int32_t> converted;  // none: nothing reported
    };
    // The third row differs from the second in that no share is made at all, yet the player sees
    // the same message and the result is the same. The last row shows the message but reports
    // nothing, since the player's id is missing and the invitation never began.
    const Case cases[] = {
        {"shared", true, true, false, 1},
        {"share sheet failed", true, false, true, 0},
        {"link not made", true, std::nullopt, true, 0},
        {"never reached the backend", false, true, true, std::nullopt},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left the hook that makes no link, so the right one is
        // installed for each row before its action is made.
        if (c.shared)
            ShareThroughTheTest();
        else
            InviteFriendsAction::SetLinkShareMaker([](const InviteLinkSettings&) { return nullptr; });
        if (first) {
            StartScreen();
        } else {
            // The old screen ends before the restart, because its lists and factory point to
            // objects that the restart replaces.
            EndScreen();
            // Without a backend the device stands in for the player; with one, only a login names them.
            Kill(c.knownToTheBackend ? PlayfabMode::Disabled : PlayfabMode::Enabled);
            MakeLists();
        }
        first = false;
        // Written after the start and before the press. An empty id is the case of a player whom
        // the backend has not named.
        PersistenceManager::SetString(PlayFabManager::PLAYFAB_ID_KEY, c.knownToTheBackend ? "P1" : "");
        player->PersonalData().SetCurrentName(std::string("Ann"));
        ASSERT_NE(dynamic_cast<InviteFriendsAction*>(Make("InviteFriends")), nullptr);
        // Earlier cases have left events behind, so the checks compare with the counts taken just
        // before the press.
        const int presses = Events("native_share_button_o");
        const int unknown = Events("PlayFabId is null");
        button->OnClick();

        EXPECT_EQ(Events("native_share_button_o"), presses + 1);
        EXPECT_EQ(Events("PlayFabId is null"), unknown + (c.knownToTheBackend ? 0 : 1));
        if (c.shared && c.knownToTheBackend) {
            ASSERT_NE(share, nullptr);
            EXPECT_EQ(share->shares, 1);
            EXPECT_EQ(share->settings.senderId, "P1");
            EXPECT_EQ(share->settings.senderName, "Ann");
            EXPECT_EQ(share->settings.shareLink.Subject, config->SocialConfig()->ShareLink.Subject);
            EXPECT_EQ(share->settings.androidBundleIdentifier, Configuration::Instance().androidBundleIdentifier);
            // The share sheet is up: input waits for it, and a second tap starts nothing.
            EXPECT_TRUE(overlay->IsWaitViewShowing());
            EXPECT_TRUE(reported.empty());
            button->OnClick();
            EXPECT_EQ(share->shares, 1);
            // The share sheet's answer is given by hand; until now the input was blocked and no
            // result had been reported.
            share->Finished.Invoke(*c.shared);
        } else {
            EXPECT_EQ(share, nullptr);
        }
        Pump();
        EXPECT_FALSE(overlay->IsWaitViewShowing());
        // Compares two truths, so a message shown when none is expected fails just as a missing
        // one does.
        EXPECT_EQ(ErrorText() == "Check your Internet Connection", c.checkInternet) << ErrorText();
        if (c.converted) {
            ASSERT_EQ(reported.size(), 1u);
            // The player did press, so UserAction is 1 even when the share failed; only Converted
            // tells the outcome. An invitation carries no reward either way.
            EXPECT_EQ(reported[0].UserAction, 1);
            EXPECT_EQ(reported[0].Converted, *c.converted);
            EXPECT_TRUE(RewardUtility::IsEmpty(reported[0].Reward));
        } else {
            EXPECT_TRUE(reported.empty());
        }
    }
}

TEST_F(FriendButtonsTest, AnInvitationGoesOutAsAShortLinkThroughTheShareSheet) {
    InviteFriendsAction::SetLinkShareMaker(nullptr);  // the dynamic links
    services::DynamicLinks& links = services::DynamicLinks::Instance();
    // The links service is one shared instance, so what earlier tests requested or shared would
    // upset the counts below.
    links.Reset();
    StartScreen();
    // The service answers on its own thread, handed to the main loop.
    Dispatcher::ClearPending();
    Dispatcher::Initialize();
    PersistenceManager::SetString(PlayFabManager::PLAYFAB_ID_KEY, "P1");
    player->PersonalData().SetCurrentName(std::string("Ann"));
    Make("InviteFriends");
    // One wait is not enough: the service's answer has to reach the main loop, and handling it
    // there can start more work for the service. So waiting and pumping take turns, three times
    // over.
    auto settle = [&] {
        for (int i = 0; i < 3; ++i) {
            links.WaitForIdle();
            Pump(2);
        }
    };
    button->OnClick();
    EXPECT_TRUE(overlay->IsWaitViewShowing());
    settle();
    ASSERT_EQ(links.Requested().size(), 1u);
    EXPECT_NE(links.Requested()[0].link.find("sender_id=P1"), std::string::npos);
    ASSERT_EQ(links.SharedLinks().size(), 1u);
    // The first short link of a freshly reset service ends in "/s1", which shows that the
    // shortened address was shared and not the long one.
    EXPECT_EQ(links.SharedLinks()[0].url, links.Requested()[0].domainUriPrefix + "/s1");
    EXPECT_FALSE(overlay->IsWaitViewShowing());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(reported[0].Successful());

    // The service fails to shorten the next one: nothing is shared, the player hears of the connection.
    links.FailNextShortLink("offline");
    Make("InviteFriends");
    button->OnClick();
    settle();
    // Still the one link from the first invitation, so the failed one added nothing.
    EXPECT_EQ(links.SharedLinks().size(), 1u);
    EXPECT_EQ(ErrorText(), "Check your Internet Connection");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].Converted, 0);

    // A configuration without share texts ends the share too, instead of leaving the input blocked.
    config->SocialConfig()->ShareLink.Text.clear();
    Make("InviteFriends");
    button->OnClick();
    settle();
    EXPECT_EQ(links.SharedLinks().size(), 1u);
    EXPECT_FALSE(overlay->IsWaitViewShowing());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].Converted, 0);
    // Leaves the shared service and the dispatcher's queue empty for the tests that follow.
    links.Reset();
    Dispatcher::ClearPending();
}

TEST_F(FriendButtonsTest, AScreenClosedWhileItsShareRunsGivesTheInputBack) {
    StartScreen();
    PersistenceManager::SetString(PlayFabManager::PLAYFAB_ID_KEY, "P1");
    Make("InviteFriends");
    button->OnClick();
    ASSERT_TRUE(overlay->IsWaitViewShowing());
    // The fixture still holds the action after Dispose, and the test uses this pointer to let the
    // share finish late.
    ScriptedShare* running = share;
    action->Dispose();
    EXPECT_FALSE(overlay->IsWaitViewShowing());
    // The share cannot know that its screen has gone, so the disposed action has to ignore the
    // answer.
    running->Finished.Invoke(true);  // too late: the screen has gone
    EXPECT_TRUE(reported.empty());
}

TEST_F(FriendButtonsTest, TheRequestButtonOpensTheGiftsOnTheirRequestTabAndLeavesTheScreenOpen) {
    struct Opened {
        FriendsList* friends;
        GiftsList* gifts;
        GiftPopupMode mode;
    };
    std::vector<Opened> opened;
    // Opens nothing and only notes its arguments. It captures a local list by reference, so it
    // must be taken out before the test ends.
    PopupsManager::SetGiftsPopupOpener([&](PopupsManager&, FriendsList* f, GiftsList* g, GiftPopupMode mode) {
        opened.push_back({f, g, mode});
        return nullptr;
    });
    StartScreen();
    ASSERT_NE(dynamic_cast<RequestButtonAction*>(Make("RequestButton")), nullptr);
    button->OnClick();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].friends, friends.get());
    EXPECT_EQ(opened[0].gifts, gifts.get());
    EXPECT_EQ(opened[0].mode, GiftPopupMode::Request);
    // No result is reported, because a result is what would let the offer screen close behind the
    // gifts.
    EXPECT_TRUE(reported.empty());

    // Without a stand-in the gift centre itself opens.
    PopupsManager::SetGiftsPopupOpener(nullptr);
    button->OnClick();
    EXPECT_NE(popups->FindPopup<GiftsPopupController>(), nullptr);
    EXPECT_TRUE(reported.empty());
}

TEST_F(FriendButtonsTest, TakingTheDailyGiftPaysItAndShowsItInTheDailyGiftPopupOnlyWhenDue) {
    StartScreen();
    // This action needs two labels besides its button, so the test builds its own screen instead
    // of using Make.
    engine::GameObject* screen = engine::GameObject::Create("Screen");
    for (const char* id : {"Take", "Label", "Timer"}) {
        engine::GameObject* object = engine::GameObject::Create(id, screen);
        object->AddComponent<UIElement>()->id = id;
        if (std::string(id) == "Take") button = object->AddComponent<engine::UIButton>();
        else object->AddComponent<engine::UILabel>();
    }
    // With the next gift time at 0 the gift is due now. Once taken, the next one is 3600 seconds
    // away, so the second press comes too early.
    player->SetDailyGiftTime(0);
    ActionData data{JsonIO::Parse(R"({"Delay": 3600, "ButtonId": "Take", "LabelId": "Label",
        "TimerLabelId": "Timer", "Reward": {"Coins": 75, "Bingos": 4}})"), "DailyGift"};
    action = factory->GetAction(data, ActionsFactory::GetElementsById(screen), nullptr, -1);
    ASSERT_NE(dynamic_cast<DailyGiftAction*>(action.get()), nullptr);
    const std::int64_t coins = player->Coins();
    button->OnClick();
    Pump();
    EXPECT_EQ(player->Coins(), coins + 75);
    auto* gift = popups->FindPopup<RewardPopupController>();
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(gift->Path, "Popups/Progression/Reward");
    auto text = [&](const char* path) {
        engine::GameObject* o = gift->gameObject().Find(path);
        engine::UILabel* label = o ? o->GetComponent<engine::UILabel>() : nullptr;
        return label ? label->text() : std::string("<none>");
    };
    EXPECT_EQ(text("Window/Header/Title"), "Daily Gift");
    EXPECT_EQ(text("Window/Reward/Coins/Label"), "75");
    EXPECT_EQ(text("Window/Reward/Bingos/Label"), "4");
    // The first popup has to go, or the last check would find it and could not tell it from a
    // second one.
    popups->HidePopup(gift, false);
    Pump();
    // Not due again: no second payment, no second popup.
    button->OnClick();
    Pump();
    EXPECT_EQ(player->Coins(), coins + 75);
    EXPECT_EQ(popups->FindPopup<RewardPopupController>(), nullptr);
}

class NeedMoreTest : public ShopTest {
protected:
    // The offers manager is made once the game runs and before a test opens its popup, so that the
    // popup can find it and hear its finished offers.
    void StartWithOffers() {
        StartGame();
        offers = engine::GameObject::Create("OffersManager")->AddComponent<OffersManager>();
    }
    // Raises the event a finished offer would raise, without showing an ad, then pumps so that the
    // popup can grant its reward and open the thank-you popup.
    void Finish(ScenarioLocation location, bool successful) {
        OffersManager::OfferFinishedEventArgs e;
        e.Location = location;
        e.SuccessfulResult = successful;
        offers->OfferFinished.Invoke(*offers, e);
        Pump();
    }
    OffersManager* offers = nullptr;
};

TEST_F(NeedMoreTest, TheChipsPopupGrantsOnlyAWatchedAdAndOffersAFreeCardWithoutOne) {
    StartWithOffers();
    auto* popup = popups->ShowYouNeedMoreBingoChipsPopup(250);
    ASSERT_NE(popup, nullptr);
    Pump();
    auto* view = dynamic_cast<YouNeedMoreBingoChipsPopupView*>(popup->ItemsView());
    ASSERT_NE(view, nullptr);
    // No ad to show: the free card instead of the ad card.
    EXPECT_TRUE(view->freeCard->activeSelf());
    EXPECT_FALSE(view->adCard->activeSelf());
    EXPECT_EQ(view->adRewardLabel->text(), "250");
    // The cards on sale come from the shop's configuration, so their number is compared with it
    // and not written here.
    EXPECT_EQ(view->grid->children().size(), config->ShopConfig()->YouNeedMoreBingoChips.size());

    std::int64_t chips = player->Bingo();
    struct Case {
        ScenarioLocation location;
        bool successful;
        std::int64_t granted;
        bool thanks;
    };
    // Each granted amount is counted from the chips at the start, which works because the first
    // two rows give nothing. The successful row is last, since the thank-you popup it opens would
    // make the earlier checks fail.
    const Case cases[] = {
        {ScenarioLocation::FreeBingoChips, false, 0, false},  // failed or skipped: nothing, no amount shown
        {ScenarioLocation::FreeExtraTimePopup, true, 0, false},  // another place's offer
        {ScenarioLocation::FreeBingoChips, true, 250, true},
    };
    for (const Case& c : cases) {
        Finish(c.location, c.successful);
        EXPECT_EQ(player->Bingo(), chips + c.granted);
        EXPECT_EQ(IsOpen("Popups/Shop/ThankYouForWatchingAd"), c.thanks);
    }

    // The round's set-up reads the choice when the popup has gone.
    bool freeCard = false;
    // The choice is read inside the event, while the popup still exists; after it has gone the
    // popup pointer must not be used. The subscription is held in a local so that it lasts until
    // the popup hides.
    auto hidden = popup->Hidden.Add([&](PopupController& sender, const EventArgs&) {
        freeCard = static_cast<YouNeedMoreBingoChipsPopupController&>(sender).FreeCard();
    });
    view->PlayFreeClicked.Invoke();
    Pump(40);
    EXPECT_TRUE(freeCard);
    EXPECT_FALSE(IsOpen("Popups/Shop/YouNeedMoreBingoChips"));
}

TEST_F(NeedMoreTest, APurchaseInTheExtraTimePopupKeepsItUntilThePurchasePopupGoes) {
    StartWithOffers();
    auto* popup = popups->ShowYouNeedMoreExtraTimePopup(1);
    ASSERT_NE(popup, nullptr);
    Pump();
    auto* view = dynamic_cast<YouNeedMoreExtraTimePopupView*>(popup->ItemsView());
    ASSERT_NE(view, nullptr);
    // Without an ad to show, the purchase is the only way on offer in this popup.
    EXPECT_FALSE(view->adCard->activeSelf());
    engine::UIButton* buy = BuyButtonOf(view->shopCard.Get());
    ASSERT_NE(buy, nullptr);
    std::int64_t times = player->ExtraTimes();
    buy->OnClick();
    Pump(20);
    // The amount depends on the configured item, so the test asks only that the number grew.
    EXPECT_GT(player->ExtraTimes(), times);
    EXPECT_TRUE(IsOpen("Popups/Shop/PurchaseSuccessful"));
    EXPECT_TRUE(IsOpen("Popups/Shop/YouNeedMoreExtraTime"));
    for (PopupController* p : popups->Popups())
        if (p->Path == "Popups/Shop/PurchaseSuccessful") popups->HidePopup(p, true);
    // Hiding the purchase popup is what releases this one, and its own closing takes further
    // frames.
    Pump(40);
    EXPECT_FALSE(IsOpen("Popups/Shop/YouNeedMoreExtraTime"));

    // A watched ad for extra time grants it.
    auto* again = popups->ShowYouNeedMoreExtraTimePopup(2);
    ASSERT_NE(again, nullptr);
    Pump();
    // Read again, because the purchase above has already raised the number. The popup was opened
    // for 2, so the watched ad must add exactly 2.
    times = player->ExtraTimes();
    Finish(ScenarioLocation::FreeExtraTimePopup, true);
    EXPECT_EQ(player->ExtraTimes(), times + 2);
    EXPECT_TRUE(IsOpen("Popups/Shop/ThankYouForWatchingAd"));
}

}  // namespace
