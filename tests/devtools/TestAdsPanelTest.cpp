/*
 * Drives the ads test panel and the test-offers popup from their templates, with recording fakes
 * in place of the ad networks and the remote configuration. A fixture test makes a manager,
 * instantiates a popup, passes the manager to its Setup and then executes the click delegates of
 * its buttons. The effects are read back from label texts, from the lists the fakes keep and from
 * the manager itself. The last two tests need no fixture: they call the offer selection and label
 * functions directly on hand-built offers.
 */
#include <gtest/gtest.h>

#include "core/config/LocalTagConfigProvider.h"
#include "devtools/AdProviderView.h"
#include "devtools/DevtoolsComponents.h"
#include "devtools/TestAdsPopup.h"
#include "devtools/TestOffersPopup.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "monetization/OffersProvider.h"
#include "monetization/OffersTestSupport.h"

namespace {

// An ad network that records what the panel asks and tells each placement's state with a counter.
class RecordingAdProvider : public offers_test::FakeAdProvider {
public:
    // Counted apart from `calls`, so a refresh of a state label does not disturb the exact
    // comparison of the recorded calls.
    int stateCalls = 0;
    // The number grows with each query, so two queries never give the same text: "int_1 1" may be
    // followed by "int_1 2", and "rv_1 rewarded 3" shows that the rewarded flag came through. This
    // lets a test tell a refreshed label from an untouched one.
    std::string GetPlacementState(const std::string& placement, bool rewarded) override {
        return placement + (rewarded ? " rewarded " : " ") + std::to_string(++stateCalls);
    }
    void CacheInterstitial(const std::string& p) override { calls.push_back("CacheInterstitial " + p); }
    void CacheRewarded(const std::string& p) override { calls.push_back("CacheRewarded " + p); }
    void ShowInterstitial(const std::string& p) override { calls.push_back("ShowInterstitial " + p); }
    void ShowRewardedVideo(const std::string& p) override { calls.push_back("ShowRewardedVideo " + p); }
    // Raises the load event with this provider as its sender. The name goes in unchanged, so an
    // empty one can be sent too.
    void Loaded(const std::string& placement) { AdLoaded().Invoke(*this, AdLoadedEventArgs{placement}); }
};

// The remote configuration's side of the tags, as a test sets it.
class RemoteTags : public LocalTagConfigProvider {
public:
    RemoteTags() : LocalTagConfigProvider("{}") {}
    std::map<std::string, std::string> remote;
    // Without a value until a test sets one, which is how the panel meets a missing configuration
    // item.
    std::optional<FirebaseConfigItem> item;
    // Requests in the order they came. ForceLoadConfig leaves its address and LoadConfig the
    // marker "<reload>", so one list shows which buttons acted and in what order; nothing is
    // really loaded.
    std::vector<std::string> loads;
    // A miss returns false and leaves `value` as the caller had it.
    bool TryGetValueFromFirebase(const std::string& key, std::string& value) override {
        auto found = remote.find(key);
        if (found == remote.end()) return false;
        value = found->second;
        return true;
    }
    std::optional<FirebaseConfigItem> GetFirebaseConfigItem() override { return item; }
    void ForceLoadConfig(const std::string& url) override { loads.push_back(url); }
    void LoadConfig() override { loads.push_back("<reload>"); }
};

class TestAdsPanelTest : public offers_test::OffersFixture {
protected:
    // The component types are registered before a test loads its template. MakeManager is left to
    // the tests, because tags and flags such as withHelium are set before it.
    void SetUp() override {
        OffersFixture::SetUp();
        RegisterDevtoolsComponents();
        adMob = recording;
        helium = std::make_shared<RecordingAdProvider>();
    }
    // The flag is static and opening the panel sets it, so without this reset it would still be
    // true in the next test of the same process.
    void TearDown() override {
        TestAdsPopupController::wasDebugPanelOpened = false;
        OffersFixture::TearDown();
    }

    // Returns null on failure instead of using ASSERT, which gtest allows only in functions that
    // return void. The callers therefore check the result with ASSERT_NE themselves.
    TestAdsPopupController* OpenPanel() {
        auto* panel = engine::InstantiateAs<TestAdsPopupController>(engine::Template::Load("Popups/TestAds"));
        EXPECT_NE(panel, nullptr);
        if (!panel) return nullptr;
        // The panel gets the address of the fixture's own `tags`, so what a test changes there
        // after opening is what the next click finds.
        panel->SetTagsProvider(&tags);
        panel->Setup(manager);
        Frame();
        return panel;
    }
    // Runs the click delegates directly, without pointer input or a frame. A failed ASSERT leaves
    // only this function, and the test goes on with its next line.
    static void Click(engine::GameObject* root, const char* path) {
        engine::GameObject* o = root->Find(path);
        ASSERT_NE(o, nullptr) << path;
        engine::EventDelegate::Execute(o->GetComponent<engine::UIButton>()->onClick);
    }
    // An absent object gives "<missing>", so the comparison fails with a readable text instead of
    // an access through null.
    static std::string Text(engine::GameObject* root, const char* path) {
        engine::GameObject* o = root->Find(path);
        return o ? o->GetComponent<engine::UILabel>()->text() : "<missing>";
    }

    // The same object as `adMob` after SetUp, kept with its full type so that tests can read the
    // records and raise load events.
    std::shared_ptr<RecordingAdProvider> recording = std::make_shared<RecordingAdProvider>();
    RemoteTags tags;
};

TEST_F(TestAdsPanelTest, EveryPlacementOfEveryProviderGetsARowWhoseButtonsDriveIt) {
    // Leaves a single network, so exactly one provider row is expected below.
    withHelium = false;
    MakeManager();
    // Filled before the panel opens. The three entries have to come back as three checkers in this
    // order.
    recording->placements = {{"int_1", "interstitial_tag", "Interstitial"},
                             {"rv_1", "", "RewardedVideo"},
                             {"banner_1", "banner_tag", "Banner"}};
    TestAdsPopupController* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(TestAdsPopupController::wasDebugPanelOpened);
    auto rows = panel->gameObject().Find("Window/Providers")->GetComponentsInChildren<Offers::AdProviderView>();
    ASSERT_EQ(rows.size(), 1u);
    engine::GameObject* row = &rows[0]->gameObject();
    EXPECT_EQ(Text(row, "Type"), "AdMob");
    auto checkers = row->GetComponentsInChildren<Offers::AdChecker>();
    ASSERT_EQ(checkers.size(), 3u);

    struct Case {
        std::size_t row;
        const char* location;
        const char* adType;
        const char* tag;
        std::vector<std::string> calls;  // after check, load, show
    };
    const std::vector<Case> cases = {
        {0, "int_1", "Interstitial", "interstitial_tag",
         {"CanShowInterstitial int_1", "CacheInterstitial int_1", "ShowInterstitial int_1"}},
        {1, "rv_1", "RewardedVideo", "", {"CanShowRewarded rv_1", "CacheRewarded rv_1", "ShowRewardedVideo rv_1"}},
        {2, "banner_1", "Banner", "banner_tag", {}},  // an unknown kind binds no button
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        engine::GameObject* checker = &checkers[c.row]->gameObject();
        EXPECT_EQ(Text(checker, "Location"), c.location);
        EXPECT_EQ(Text(checker, "AdType"), c.adType);
        EXPECT_EQ(Text(checker, "Tag"), c.tag);
        // Cleared for each placement, and the whole list is compared after the three clicks, so a
        // missing, extra or misplaced call fails. For the banner it has to stay empty although the
        // same buttons are pressed.
        recording->calls.clear();
        Click(checker, "Check");
        Click(checker, "Load");
        Click(checker, "Show");
        EXPECT_EQ(recording->calls, c.calls);
    }
    EXPECT_TRUE(checkers[1]->Rewarded());
    EXPECT_FALSE(checkers[0]->Rewarded());

    // A load result refreshes its own placement's state (and every one for a result without a name).
    engine::GameObject* interstitial = &checkers[0]->gameObject();
    engine::GameObject* rewarded = &checkers[1]->gameObject();
    // This text holds a counter value. If it is equal after Loaded("int_1"), the rewarded state
    // was not asked for again; if it differs after Loaded(""), it was.
    std::string before = Text(rewarded, "State");
    recording->Loaded("int_1");
    EXPECT_NE(Text(interstitial, "State").find("int_1 "), std::string::npos);
    EXPECT_EQ(Text(rewarded, "State"), before);
    recording->Loaded("");
    EXPECT_NE(Text(rewarded, "State"), before);
    EXPECT_NE(Text(rewarded, "State").find("rv_1 rewarded"), std::string::npos);

    // Closed, the rows stop listening.
    engine::Destroy(&panel->gameObject());
    // The count is taken after this frame, so that the destruction has been carried out. A row
    // still subscribed would then answer the nameless result with a state query and raise the
    // count.
    Frame();
    int calls = recording->stateCalls;
    recording->Loaded("");
    EXPECT_EQ(recording->stateCalls, calls);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{});  // the panel's templates load cleanly
}

TEST_F(TestAdsPanelTest, TheConfigurationButtonsNeedTheirAddressAndThePriceButtonShortensTheDelays) {
    // The id "a" in "od_oplconfig" belongs to the entry "itm_a". ResultScreen() is spliced in as
    // raw JSON, so the three braces at the end have to close "ui_data", "itm_a" and the whole
    // object.
    UseTags(R"({"od_oplconfig": ["a"], "itm_a": {"ui_data": {"default": )" + offers_test::ResultScreen() + "}}}");
    MakeManager();
    TestAdsPopupController* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    engine::GameObject* root = &panel->gameObject();
    // The text the template came with, read before the first click so that the check does not
    // depend on the design.
    std::string designed = Text(root, "Window/DebugPath");
    // Neither a remote configuration item nor the debug key: nothing loads, the labels stay.
    Click(root, "Window/DebugConfig");
    Click(root, "Window/ReleaseConfig");
    EXPECT_TRUE(tags.loads.empty());
    EXPECT_EQ(Text(root, "Window/DebugPath"), designed);

    // The two addresses have different sources: the debug one is a remote value under its key, the
    // release one the third field of the item. Both are set while the panel is already open, so
    // they have to be read at the click.
    tags.remote["tag_config_url_debug"] = "https://example.test/debug.json";
    tags.item = FirebaseConfigItem{"", "", "https://example.test/release.json", ""};
    Click(root, "Window/DebugConfig");
    Click(root, "Window/ReleaseConfig");
    Click(root, "Window/Load");
    EXPECT_EQ(tags.loads, (std::vector<std::string>{"https://example.test/debug.json",
                                                    "https://example.test/release.json", "<reload>"}));
    EXPECT_EQ(Text(root, "Window/DebugPath"), "https://example.test/debug.json");
    EXPECT_EQ(Text(root, "Window/ReleasePath"), "https://example.test/release.json");
    // A mode that is not one of the handled ones has to throw, not pass silently.
    EXPECT_THROW(panel->OnConfigModeChanged(static_cast<TestAdsPopupView::ConfigMode>(7)), std::out_of_range);

    ASSERT_NE(manager->Provider(), nullptr);
    // Checked before the click as well, so the later true can be put down to the button.
    EXPECT_FALSE(manager->Provider()->IsInShortDelayMode());
    Click(root, "Window/DebugPriceFlow");
    EXPECT_TRUE(manager->Provider()->IsInShortDelayMode());
}

TEST_F(TestAdsPanelTest, TheTestOffersPopupListsTheConfiguredOffersAndShowsOneWhenPressed) {
    UseTags(R"({"od_oplconfig": ["a", "b"], "itm_a": {"ui_data": {"default": )" + offers_test::ResultScreen() +
            R"(}}, "itm_b": {"ui_data": {"default": )" + offers_test::ResultScreen() + "}}}");
    MakeManager();
    auto* popup = engine::InstantiateAs<TestOffersPopupController>(engine::Template::Load("Popups/TestOffers"));
    ASSERT_NE(popup, nullptr);
    popup->Setup(manager, false);
    auto* view = dynamic_cast<TestOffersPopupView*>(popup->PopupView());
    ASSERT_NE(view, nullptr);
    // The expected list comes from the manager, so the buttons are held to its count and order and
    // not to a copy written in the test.
    std::vector<OfferItem> expected = manager->GetDebugOffers();
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(view->Buttons().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(view->Buttons()[i]->Offer().Id, expected[i].Id);
        // The labels count from one: the button at index 0 shows "1".
        EXPECT_EQ(Text(&view->Buttons()[i]->gameObject(), "Index"), std::to_string(i + 1));
    }
    // Copied before the press, so nothing of the popup is read after it. Using the last button
    // shows that a press opens that button's own offer and not simply the first.
    std::string id = view->Buttons().back()->Offer().Id;
    engine::EventDelegate::Execute(view->Buttons().back()->button->onClick);
    Frames(3);
    EXPECT_EQ(ShownOfferId(), id);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{});
}

// ----- the test-offers list -----

OfferItem Offer(const std::string& id, const std::string& prefab, std::uint32_t crc, std::vector<std::string> prices,
                const std::string& layout = {}) {
    // The bundle address is fixed, so two offers made with the same template, checksum, prices and
    // layout differ in nothing but their id.
    OfferItem item;
    item.Id = id;
    for (auto& price : prices) {
        OfferProduct product;
        product.Price = price;
        item.Products.push_back(product);
    }
    OfferUIData screen;
    // An empty name leaves prefabData unset, which is not the same as a template with an empty
    // name.
    if (!prefab.empty()) {
        PrefabData data;
        data.assetBundleUrl = "bundles/offers.bundle";
        data.prefabName = prefab;
        data.crc = crc;
        screen.prefabData = data;
    }
    item.Data.ui_data.push_back({"main", screen});
    if (!layout.empty()) item.SetLayout(layout);
    return item;
}

// Keeps the list order, so one comparison checks both which offers remain and where they stand.
std::vector<std::string> Ids(const std::vector<OfferItem>& offers) {
    std::vector<std::string> ids;
    for (const auto& o : offers) ids.push_back(o.Id);
    return ids;
}

TEST(TestOffersList, EqualScreensAreListedOnceAndAnLOfferTakesTheEarlierPlace) {
    std::vector<OfferItem> offers = {
        Offer("coins", "Sale", 11, {"coins_1"}),
        Offer("plain", "", 0, {"coins_1"}),           // no template: always listed
        Offer("plain2", "", 0, {"coins_1"}),
        Offer("coins_copy", "Sale", 11, {"coins_1"}),  // equal to "coins": left out
        Offer("l_coins", "Sale", 11, {"coins_1"}),     // equal, "l_": replaces "coins" in its place
        Offer("coins_more", "Sale", 11, {"coins_2"}),  // other product: listed
        Offer("coins_crc", "Sale", 12, {"coins_1"}),   // other checksum: listed
    };
    // With the flag false nothing is left out: all seven come back in their input order.
    EXPECT_EQ(Ids(TestOffersPopupView::SelectOffers(offers, false)),
              (std::vector<std::string>{"coins", "plain", "plain2", "coins_copy", "l_coins", "coins_more", "coins_crc"}));
    // With the flag true, "coins", "coins_copy" and "l_coins" count as one screen, so seven become
    // five. "l_coins" moves from index 4 to index 0, the place of "coins", and the others keep
    // their order.
    EXPECT_EQ(Ids(TestOffersPopupView::SelectOffers(offers, true)),
              (std::vector<std::string>{"l_coins", "plain", "plain2", "coins_more", "coins_crc"}));
    // No fingerprint means nothing to compare, which is why "plain" and "plain2" both stay
    // although their products are the same.
    EXPECT_FALSE(TestOffersPopupView::Fingerprint(offers[1]));
    // These two differ only in their id, so the id must not enter the fingerprint.
    EXPECT_EQ(TestOffersPopupView::Fingerprint(offers[0]), TestOffersPopupView::Fingerprint(offers[3]));
}

TEST(TestOffersList, TheLabelShowsTheIdAndTheStartOfTheLayout) {
    struct Case {
        const char* layout;
        const char* label;
    };
    // Without a layout the label is the bare id, with no space after it. Otherwise at most six
    // characters follow, then dots: "welcome_back" gives "welcom...", and "vip" gets the dots
    // although nothing was cut off.
    for (Case c : {Case{"", "coins"}, Case{"welcome_back", "coins welcom..."}, Case{"vip", "coins vip..."}}) {
        OfferItem item = Offer("coins", "Sale", 1, {"p"}, c.layout);
        EXPECT_EQ(TestOfferButton::LabelText(item), c.label) << c.layout;
    }
}

}  // namespace
