/*
 * Opens the real gift centre popup over a scripted backend, a manual clock and recorders for
 * analytics and grants. Open sets the popup up, shows it and answers the opened tab's refresh;
 * claims, sends and tag edits then wait until the test accepts or refuses them, so the state while
 * waiting can be checked too. Cooldowns come from DailyPrizes and the clock, and what the player
 * would get ends up in granted. The tests read the outcome from the widgets, the open popups and
 * those recorders.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "backend/ManualTimeProvider.h"
#include "core/Dispatcher.h"
#include "core/Persistence.h"
#include "core/config/BingoConfig.h"
#include "core/config/LocalTagConfigProvider.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/Texture.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIToggle.h"
#include "player/DailyPrizes.h"
#include "progression/DailyTasksManager.h"
#include "progression/DailyTasksPopups.h"
#include "social/FacebookManager.h"
#include "engine/ui/UIButton.h"
#include "engine/window/Window.h"
#include "services/dynamic_links/DynamicLinks.h"
#include "social/GiftsPopup.h"
#include "ui/AvatarController.h"
#include "social/ScriptedSocialBackend.h"
#include "support/RecordingAnalytic.h"
#include "ui/PopupsFixture.h"

namespace {

using socialtest::Friend;

// The scripted backend with claims that wait for the test too.
class ClaimingBackend : public socialtest::ScriptedSocialBackend {
public:
    // One waiting claim: the test runs done to accept it or error to refuse it.
    struct Claim {
        std::vector<GiftItemDTO> gifts;
        std::function<void()> done, error;
    };
    // Claims are appended and never taken out, so an answered claim still counts in the size.
    std::vector<Claim> claims;
    void ClaimGifts(const std::vector<GiftItemDTO>& gifts, const std::string&, std::function<void()> callback,
                    std::function<void()> errorCallback) override {
        // Neither callback runs here, which keeps the popup in its waiting state until the test
        // answers.
        claims.push_back({gifts, std::move(callback), std::move(errorCallback)});
    }
};

// Events with their parameters as they were sent.
class Analytics : public IAnalyticHelper {
public:
    struct Event {
        std::string name;
        AnalyticParameters parameters;
        // The first parameter of that name as text, so a count of 5 compares equal to "5". A
        // missing key gives nullopt, which equals no string.
        std::optional<std::string> Value(const std::string& key) const {
            for (const auto& [k, v] : parameters)
                if (k == key) return testsupport::RecordingAnalytic::Text(v);
            return std::nullopt;
        }
        bool Has(const std::string& key) const { return Value(key).has_value(); }
    };
    std::vector<Event> events;
    // Kept with an empty parameter list, so Count and Find see both forms of the call.
    void SendEvent(const std::string& name) override { events.push_back({name, {}}); }
    void SendEvent(const std::string& name, const AnalyticParameters& parameters) override {
        events.push_back({name, parameters});
    }
    // Reported errors are dropped: they neither fail a test nor show up in events.
    void SendError(const std::string&, std::exception_ptr) override {}
    int Count(const std::string& name) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.name == name; }));
    }
    // Gives the first event of that name or null. The pointer leads into events, so it may dangle
    // once another event is recorded.
    const Event* Find(const std::string& name) const {
        for (const Event& e : events)
            if (e.name == name) return &e;
        return nullptr;
    }
};

// The fixture builds the popup's surroundings once per test; a test changes config or prizes
// before it calls Open, which reads them.
class GiftsPopupTest : public PopupsTest {
protected:
    static constexpr std::int64_t START = 1'800'000'000;

    GiftsPopupTest() {
        // The persistence works on the fixture's own store, so saved values do not pass from one
        // test to the next.
        PersistenceManager::SetPersistence(std::make_unique<PreferenceStorePersistance>(store));
        // Reset here and again in the destructor, because this static state outlives a single
        // fixture.
        FacebookManager::ResetForTests();
        // A component of the game object it is added to; the fixture keeps a plain pointer and
        // does not delete it.
        backend = engine::GameObject::Create("PlayFabManager")->AddComponent<ClaimingBackend>();
        backend->SetSessionConnected(true);
        // The overlay's wait view, so the waits can be seen.
        engine::GameObject* wait = engine::GameObject::Create("WaitView");
        // Off at the start, so a showing wait view means that the popup has begun to wait.
        wait->SetActive(false);
        overlay->SetWaitView(wait);
        manager->Initialize(nullptr, nullptr, nullptr, backend, nullptr, overlay);
        friends = std::make_unique<FriendsList>(*backend, clock, nullptr, 0);
        config = std::make_shared<SocialConfig>();
        config->ClaimGiftCooldown = 3600;
        config->SendGiftCooldown = 86400;
        config->BingosGiftItemId = "gift_bingos";
        config->PowerupsGiftItemId = "gift_powerups";
        // Two chips per gift: five gifts claimed together show as this reward with a multiplier of
        // 5, not as a reward of 10.
        config->BingosGiftReward = Json::parse(R"({"Bingos": 2})");
        config->PowerupsGiftReward = Json::parse(R"({"Powerups": [{"Type": 1, "Count": 1}]})");
        // The number of senders picks the template. Gifts from A, B and C use the last one with n
        // as 2: "A and 2 more friends".
        config->BingosGiftTextTemplates = {"{name}", "{n}", "{name} sent you chips", "{name} and one more friend",
                                           "{name} and {n} more friends"};
        gifts = std::make_unique<GiftsList>(*friends, *backend, prizes, clock, config);
    }
    ~GiftsPopupTest() override {
        FacebookManager::ResetForTests();
        // The destructor's body runs before the members are destroyed, so the persistence is
        // detached while its store still exists.
        PersistenceManager::SetPersistence(nullptr);
    }

    // As with the friends' ids in these tests, "Ann" becomes the id "IDAnn". Without a sender the
    // gift is anonymous and is claimed with an empty SenderId.
    static services::ItemInstance Item(const std::string& itemId, const std::string& instance,
                                       std::optional<std::string> sender) {
        services::ItemInstance item;
        item.ItemId = itemId;
        item.ItemInstanceId = instance;
        if (sender) item.CustomData = std::map<std::string, std::string>{{"SenderId", "ID" + *sender}, {"SenderName", *sender}};
        return item;
    }
    // Opens the gift centre; its claim tab's refresh is answered with these friends and gifts.
    GiftsPopupController* Open(GiftPopupMode mode, std::vector<FriendData> entries,
                               std::vector<services::ItemInstance> items, bool inVipClub = false) {
        GiftsPopupController* popup =
            manager->GetPopup<GiftsPopupController>("Popups/Social/Gifts", PopupMode::Unique);
        // The callers check for null before they use the popup, as the steps below cannot run
        // without it.
        if (!popup) return nullptr;
        // Set up before it is shown, so that the tab that opens already has its backend, lists and
        // clock.
        popup->Setup(mode, backend, nullptr, manager, gifts.get(), "Me", overlay, rewards, friends.get(), &clock,
                     &analytics, inVipClub);
        manager->ShowPopup(popup, PopupMode::Unique);
        // Gives the opened tab a frame to ask for its data; the answers below need those requests
        // to be waiting.
        Frame();
        // The claim tab asks for friends and then the inventory, the send tab for friends alone.
        // The request tab asks for neither, so its arguments go unused.
        if (mode == GiftPopupMode::Claim) {
            backend->AnswerFriends(std::move(entries));
            services::GetUserInventoryResult inventory;
            inventory.Inventory = std::move(items);
            backend->AnswerInventory(inventory);
        } else if (mode == GiftPopupMode::Send) {
            backend->AnswerFriends(std::move(entries));
        }
        // A second frame lets the views take up the answers before the test reads them.
        Frame();
        return popup;
    }
    ClaimingGiftsTabController* ClaimTab(GiftsPopupController* popup) { return popup->claimingGiftsTabController.Get(); }
    // Counts the switched-on slots Gift0 to Gift4 of one row. It reads each slot's own switch and
    // not its parents', and a slot that is not found counts as off.
    int ActiveGiftObjects(GiftsPopupController* popup, const char* kind) {
        int n = 0;
        for (int i = 0; i < 5; ++i) {
            std::string path = std::string("Window/Claim/Scroll/Table/") + kind + "/Items/Gift" + std::to_string(i);
            engine::GameObject* o = popup->gameObject().Find(path);
            n += o && o->activeSelf();
        }
        return n;
    }

    // The reward is kept as its compact JSON text, so expected values must be written without
    // spaces, as in {"Coins":100}.
    struct Grant {
        std::string reward;
        std::string source;
        int multiplier;
        bool operator==(const Grant&) const = default;
    };
    // Grants as the game would be asked for them; never from the shop, never for money.
    class RecordingRewards : public IRewardHelper {
    public:
        // Holds a reference to the fixture's list, so the list must outlive the recorder even
        // though the popup shares the recorder.
        explicit RecordingRewards(std::vector<Grant>& into) : granted(into) {}
        void AddReward(const RewardDictionary& reward, const std::string& source, bool shop, bool realMoney,
                       std::int32_t multiplier) override {
            // Checked on each grant, so a gift booked as a purchase fails the test wherever it
            // happens.
            EXPECT_FALSE(shop);
            EXPECT_FALSE(realMoney);
            granted.push_back({reward.dump(), source, multiplier});
        }

    private:
        std::vector<Grant>& granted;
    };

    // Members are destroyed in reverse order: the gifts list goes before the prizes, settings,
    // friends and clock it was built with.
    engine::PreferenceStore store;
    ManualTimeProvider clock{engine::DateTime::FromUnixSeconds(START)};
    ClaimingBackend* backend = nullptr;
    std::unique_ptr<FriendsList> friends;
    std::shared_ptr<SocialConfig> config;
    DailyPrizes prizes;
    std::unique_ptr<GiftsList> gifts;
    Analytics analytics;
    // Declared before rewards, whose initialiser binds a reference to it.
    std::vector<Grant> granted;
    std::shared_ptr<RecordingRewards> rewards = std::make_shared<RecordingRewards>(granted);
};

// The whole of a widget lies in a rectangle of another's world corners.
bool WhollyInside(const engine::UIWidget& widget, const std::array<engine::Vector3, 4>& frame) {
    // Corner 0 is taken as the lower and corner 2 as the upper limit on both axes, so the frame
    // must not be rotated. Half a unit of tolerance absorbs rounding.
    for (const engine::Vector3& c : widget.worldCorners())
        if (c.x < frame[0].x - 0.5f || c.x > frame[2].x + 0.5f || c.y < frame[0].y - 0.5f || c.y > frame[2].y + 0.5f)
            return false;
    return true;
}
// Every drawn widget under an object: wholly inside the popup's window and inside its clipping panel.
void ExpectLaidOutInside(engine::GameObject& root, engine::GameObject& window) {
    // The window object must carry a widget of its own; its corners are the outer limit.
    const auto frame = window.GetComponent<engine::UIWidget>()->worldCorners();
    for (engine::UIWidget* w : root.GetComponentsInChildren<engine::UIWidget>()) {
        // Hidden widgets and those at most 8 wide are left unchecked.
        if (!w->gameObject().activeInHierarchy() || w->width() <= 8) continue;
        SCOPED_TRACE(w->gameObject().name());
        EXPECT_TRUE(WhollyInside(*w, frame));
        // Walks from the nearest panel up through its parents, since a widget can be cut off by an
        // outer panel as well as by its own.
        for (engine::UIPanel* p = engine::UIPanel::Find(w->gameObject()); p; p = p->parentPanel()) {
            if (!p->hasClipping()) continue;
            // The region holds a centre in x and y and a full size in z and w, hence the halves
            // below: centre 0 and width 400 allow -200.5 to 200.5.
            engine::Vector4 r = p->finalClipRegion();
            for (const engine::Vector3& c : w->worldCorners()) {
                // The clip region is in the panel's own space, so the world corners are converted
                // before they are compared.
                engine::Vector3 l = p->gameObject().InverseTransformPoint(c);
                EXPECT_TRUE(l.x >= r.x - r.z / 2 - 0.5f && l.x <= r.x + r.z / 2 + 0.5f && l.y >= r.y - r.w / 2 - 0.5f &&
                            l.y <= r.y + r.w / 2 + 0.5f);
            }
        }
    }
}

// A friend's gift claimed through the shipped gift centre with the shipped settings: the game's gift
// and the friend's row are laid out inside the centre's window and view, a kind without gifts says
// so, the row's own button claims it, and the grant shows above the centre. With nothing left to
// claim, claim all looks switched off; a send tab without friends says so.
TEST_F(GiftsPopupTest, AFriendsGiftIsSeenAndClaimedInTheShippedCentre) {
    LocalTagConfigProvider tags(*engine::TextResources::Load("Configuration/TagConfig"));
    BingoConfig shipped;
    shipped.Initialize(tags);
    // Replaces the fixture's list, which was built on the small test settings. It must happen
    // before Open, which hands the popup a plain pointer to the list.
    gifts = std::make_unique<GiftsList>(*friends, *backend, prizes, clock, shipped.SocialConfig());
    auto painter = engine::Painter::CreateOffscreen(1280, 720);
    ASSERT_TRUE(painter);
    // With this variable set the pictures stay in the folder it names; otherwise they go to the
    // temporary folder and are deleted once saved.
    const char* keep = std::getenv("BINGO_SCREENSHOTS");
    auto paint = [&](const std::string& name) {
        // Lets layout and animation move on a little before the picture is taken.
        Frames(3);
        painter->Paint(engine::UISystem::Get().BuildDrawList());
        std::filesystem::path folder = keep ? std::filesystem::path(keep) : std::filesystem::temp_directory_path();
        // GiftsClaim becomes bingo-GiftsClaim.png when kept. A temporary one has the process id
        // added, so test runs side by side do not write to the same file.
        auto file = folder / ("bingo-" + name + (keep ? "" : "-" + std::to_string(::getpid())) + ".png");
        EXPECT_TRUE(painter->SavePng(file.string()));
        if (!keep) std::filesystem::remove(file);
    };

    GiftsPopupController* popup = nullptr;
    // Captures popup by reference, so it follows the reopened centre further down. A path that is
    // not found counts as not shown, and so does an object under a hidden parent.
    auto shown = [&](const std::string& path) {
        engine::GameObject* o = popup->gameObject().Find(path);
        return o && o->activeInHierarchy();
    };
    // The friend's id is the one Item builds for sender "Ann", so the gift belongs to a known
    // friend.
    popup = Open(GiftPopupMode::Claim, {Friend("IDAnn", {"added"}, "Ann")},
                                       {Item("gift_bingos", "b0", "Ann")});
    ASSERT_NE(popup, nullptr);
    paint("GiftsClaim");
    engine::GameObject& window = *popup->gameObject().Find("Window");
    const std::string table = "Window/Claim/Scroll/Table/";
    EXPECT_TRUE(shown(table + "GameGift"));
    // The texts and amounts here and below come from the loaded configuration, so changing its
    // gift texts or rewards means changing this test.
    EXPECT_EQ(Text(popup, (table + "GameGift/Text").c_str()), "A gift from us: 10 bingo chips!");
    EXPECT_EQ(Text(popup, (table + "Bingos/Text").c_str()), "Ann sent you bingo chips!");
    EXPECT_EQ(ActiveGiftObjects(popup, "Bingos"), 1);
    EXPECT_FALSE(shown(table + "Bingos/Empty"));
    EXPECT_TRUE(shown(table + "Powerups/Empty"));
    ExpectLaidOutInside(*popup->gameObject().Find("Window/Claim"), window);
    engine::UIWidget* claimAll = popup->gameObject().Find("Window/Claim/ClaimAll")->GetComponent<engine::UIWidget>();
    // A copy taken while there is something to claim, to compare with the button's colour after
    // the claim.
    const engine::Color bright = claimAll->color();

    // A tap on the button itself and not a call to its handler: a covered or misplaced button
    // would leave claims empty.
    Tap(popup, (table + "Bingos/Claim").c_str());
    ASSERT_EQ(backend->claims.size(), 1u) << "the row's claim button takes no tap";
    ASSERT_EQ(backend->claims[0].gifts.size(), 1u);
    EXPECT_EQ(backend->claims[0].gifts[0].InstanceId, "b0");
    backend->claims[0].done();
    Frame();
    // The configuration gives 5 chips for a gift; with one gift claimed the multiplier is 1.
    EXPECT_EQ(granted, (std::vector<Grant>{{R"({"Bingos":5})", "Gift", 1}}));
    auto* grant = manager->FindPopup<RewardPopupController>();
    ASSERT_NE(grant, nullptr);
    EXPECT_EQ(grant->Reward().dump(), R"({"Bingos":5})");
    EXPECT_TRUE(shown(table + "Bingos/Empty"));
    // The button counts as dimmed once its green falls below three quarters of the earlier value:
    // from 1.0 it must drop under 0.75.
    EXPECT_LT(claimAll->color().g, bright.g * 0.75f);
    paint("GiftsClaimed");

    // The first centre is taken down before the same popup is opened on another tab.
    manager->HideAllPopups(false);
    Frame();
    popup = Open(GiftPopupMode::Send, {}, {});
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(shown("Window/Send/NoFriends"));
    ExpectLaidOutInside(*popup->gameObject().Find("Window/Send"), *popup->gameObject().Find("Window"));
    paint("GiftsSend");
}

TEST_F(GiftsPopupTest, FiveOfSevenGiftsAreClaimedAtOnceAndSentBackOnlyToWhoMayGetOneNow) {
    std::vector<services::ItemInstance> items;
    // Four gifts from A, two from B and one from C. The claim takes the first five in list order:
    // A, A, B, C, A.
    const char* senders[] = {"A", "A", "B", "C", "A", "B", "A"};
    for (int i = 0; i < 7; ++i) items.push_back(Item("gift_bingos", "b" + std::to_string(i), senders[i]));
    // The player gave A a gift an hour ago: A cannot get one back yet.
    prizes.SetSentBingosGifts({{"IDA", START - 3600}});
    GiftsPopupController* popup = Open(GiftPopupMode::Claim, {}, items);
    ASSERT_NE(popup, nullptr);
    // Five slots are filled although seven gifts are held, and the button names the same number.
    EXPECT_EQ(ActiveGiftObjects(popup, "Bingos"), 5);
    EXPECT_EQ(Text(popup, "Window/Claim/Scroll/Table/Bingos/Text"), "A and 2 more friends");
    EXPECT_EQ(Text(popup, "Window/Claim/Scroll/Table/Bingos/Claim/Enabled/Label"), "Claim 5");

    ClaimingGiftsTabController* tab = ClaimTab(popup);
    // The toggle asks for a gift back to the senders, but the cooldown still decides for each
    // entry.
    tab->bingoGiftViews->sendBackToggle->Set(true, false);
    auto claim = tab->GetGiftsIdsForClaim(GiftMode::Bingos);
    ASSERT_TRUE(claim);
    ASSERT_EQ(claim->size(), 5u);
    std::vector<bool> sendBack;
    for (const GiftItemDTO& entry : *claim) sendBack.push_back(entry.SendBack);
    // A got a gift 3600 seconds ago, far short of 86400, so A's three entries stay false; B and C
    // have no earlier gift and turn true.
    EXPECT_EQ(sendBack, (std::vector<bool>{false, false, true, true, false}));
    // A kind without gifts gives no list at all, not an empty one.
    EXPECT_FALSE(tab->GetGiftsIdsForClaim(GiftMode::Powerups));

    tab->ClaimBingos();
    // The five gifts travel in a single request.
    ASSERT_EQ(backend->claims.size(), 1u);
    EXPECT_EQ(backend->claims[0].gifts.size(), 5u);
    // The wait view covers the time between the request and the backend's answer.
    EXPECT_TRUE(overlay->IsWaitViewShowing());
    backend->claims[0].done();
    Frame();
    EXPECT_FALSE(overlay->IsWaitViewShowing());
    // One grant of 2 chips with multiplier 5, ten chips in all, and not five grants.
    EXPECT_EQ(granted, (std::vector<Grant>{{R"({"Bingos":2})", "Gift", 5}}));
    // What was granted shows above the gift centre, five times over.
    auto* shown = manager->FindPopup<RewardPopupController>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Reward().dump(), R"({"Bingos":2})");
    EXPECT_EQ(shown->Multiplier(), 5);
    // After a successful claim the centre stays open under the reward; a refused one closes it.
    EXPECT_NE(manager->FindPopup<GiftsPopupController>(), nullptr);
    EXPECT_EQ(gifts->BingoGifts->GiftItems.size(), 2u);
    // The two left over, b5 and b6, move up into the row's slots.
    EXPECT_EQ(ActiveGiftObjects(popup, "Bingos"), 2);
    const auto* event = analytics.Find("gift_bingos_claimed");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->Value("gifts_count"), "5");
    // The senders are numbered from 0 in claim order, so number 2 is the third gift, the first
    // from B.
    EXPECT_EQ(event->Value("sender_id_2"), "IDB");
    EXPECT_EQ(event->Value("send_back"), "false");
    // The claim cooldown now holds the last two back: the disabled state keeps their count above the
    // countdown to the next claim.
    EXPECT_FALSE(tab->claimBingosButton->IsActive());
    EXPECT_EQ(Text(popup, "Window/Claim/Scroll/Table/Bingos/Claim/Disabled/Label"), "Claim 2");
    // The whole 3600 seconds, since the clock still stands at the moment of the claim.
    EXPECT_EQ(Text(popup, "Window/Claim/Scroll/Table/Bingos/Claim/Disabled/Timer"), "01:00:00");
}

TEST_F(GiftsPopupTest, ClaimAllTakesWhatIsClaimableAndAFailedClaimKeepsTheGifts) {
    // Bingo chips were claimed a moment ago; power-ups may be claimed.
    prizes.SetLastClaimBingosGiftsTime(START - 10);
    GiftsPopupController* popup = Open(GiftPopupMode::Claim, {},
                                       {Item("gift_bingos", "b0", "A"), Item("gift_bingos", "b1", "B"),
                                        Item("gift_powerups", "p0", std::nullopt)});
    ClaimingGiftsTabController* tab = ClaimTab(popup);
    EXPECT_FALSE(tab->claimBingosButton->IsActive());
    EXPECT_EQ(Text(popup, "Window/Claim/Scroll/Table/Bingos/Claim/Disabled/Label"), "Claim 2");
    EXPECT_EQ(Text(popup, "Window/Claim/Scroll/Table/Bingos/Claim/Disabled/Timer"), "00:59:50");
    tab->ClaimAll();
    EXPECT_EQ(analytics.Count("claim_all_button"), 1);
    // The chips are in their cooldown and are skipped, so the single request carries just the
    // power-up.
    ASSERT_EQ(backend->claims.size(), 1u);
    ASSERT_EQ(backend->claims[0].gifts.size(), 1u);
    EXPECT_EQ(backend->claims[0].gifts[0].Id, "gift_powerups");
    // The gift has no sender, and the claim says so with an empty id, not with a missing entry.
    EXPECT_EQ(backend->claims[0].gifts[0].SenderId, "");

    // The backend refuses: nothing is granted or booked, and the popup gives way to the warning.
    backend->claims[0].error();
    Frame();
    EXPECT_TRUE(granted.empty());
    EXPECT_EQ(manager->FindPopup<RewardPopupController>(), nullptr);
    EXPECT_EQ(gifts->PowerupsGifts->GiftItems.size(), 1u);
    EXPECT_EQ(manager->FindPopup<GiftsPopupController>(), nullptr);
    EXPECT_NE(manager->FindErrorMessage(), nullptr);
}

// Without gifts the button loses its number and its countdown, as there is nothing to wait for,
// and claim all reports an event of its own instead of the usual one.
TEST_F(GiftsPopupTest, NothingToClaimReportsItAndClaimsNothing) {
    GiftsPopupController* popup = Open(GiftPopupMode::Claim, {}, {});
    EXPECT_EQ(Text(popup, "Window/Claim/Scroll/Table/Bingos/Claim/Disabled/Label"), "Claim");
    EXPECT_EQ(Text(popup, "Window/Claim/Scroll/Table/Bingos/Claim/Disabled/Timer"), "");
    ClaimTab(popup)->ClaimAll();
    EXPECT_EQ(analytics.Count("claim_all_button_no_gifts"), 1);
    EXPECT_TRUE(backend->claims.empty());
}

TEST_F(GiftsPopupTest, SendingToThirtyFriendsSkipsThoseInCooldownAndReportsTwentyFourIds) {
    std::vector<FriendData> entries;
    // F0 to F30. The one in cooldown is the last, so the chosen friends are F0 to F29 and the
    // position in the event matches the number in the id.
    for (int i = 0; i < 31; ++i) entries.push_back(Friend("F" + std::to_string(i), {"added"}, "Friend " + std::to_string(i)));
    // F30 got bingo chips an hour ago.
    prizes.SetSentBingosGifts({{"F30", START - 3600}});
    GiftsPopupController* popup = Open(GiftPopupMode::Send, entries, {});
    ASSERT_NE(popup, nullptr);
    SendingGiftsTabController* tab = popup->sendingGiftsTabController.Get();
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(popup->gameObject().Find("Window/Claim")->activeInHierarchy());
    // The send tab needs no inventory, so opening on it must not set off the claim tab's refresh.
    EXPECT_TRUE(backend->inventoryRequests.empty());
    EXPECT_EQ(tab->Models().size(), 31u);
    GiftsScrollView* list = tab->view->giftsScrollView.Get();
    // Marks the 31 rows, the one in cooldown included; the cooldown is applied later, when the
    // chosen friends are asked for.
    list->SelectAll(true);
    EXPECT_TRUE(list->IsAllItemsSelected());
    std::vector<std::string> chosen = list->GetSelectedFriends();
    ASSERT_EQ(chosen.size(), 30u);
    EXPECT_EQ(std::find(chosen.begin(), chosen.end(), "F30"), chosen.end());
    // In the power-up mode the same friend may be chosen.
    list->CurrentMode = GiftMode::Powerups;
    // Nothing is chosen anew: the same marks give 31 once the mode has no cooldown for F30.
    EXPECT_EQ(list->GetSelectedFriends().size(), 31u);
    // Back to chips before sending, as the send and its event below are those of the chip mode.
    list->CurrentMode = GiftMode::Bingos;

    tab->SendGifts();
    ASSERT_EQ(backend->sends.size(), 1u);
    EXPECT_EQ(backend->sends[0].friends.size(), 30u);
    backend->sends[0].done();
    Frame();
    EXPECT_FALSE(overlay->IsWaitViewShowing());
    const auto* event = analytics.Find("gift_bingos_sent");
    ASSERT_NE(event, nullptr);
    // The count is the full 30, while the ids stop after 24, numbered 0 to 23.
    EXPECT_EQ(event->Value("friends_count"), "30");
    EXPECT_EQ(event->Value("friend_id_23"), "F23");
    EXPECT_FALSE(event->Has("friend_id_24"));
    // The friends just given a gift now wait for the cooldown.
    EXPECT_TRUE(tab->Models().at("F0")->GetCooldown(GiftMode::Bingos, START));
    // The marks give nobody now: 30 friends were just sent chips and F30 was already waiting.
    EXPECT_TRUE(list->GetSelectedFriends().empty());
}

TEST_F(GiftsPopupTest, AFriendInACooldownIsGreyedAndUnselectableUntilItEnds) {
    // F1 got bingo chips from the player 86390 seconds ago: ten seconds of the cooldown are left.
    prizes.SetSentBingosGifts({{"F1", START - 86390}});
    GiftsPopupController* popup =
        Open(GiftPopupMode::Send, {Friend("F0", {"added"}, "Ann"), Friend("F1", {"added"}, "Bob")}, {});
    ASSERT_NE(popup, nullptr);
    GiftsScrollView* list = popup->sendingGiftsTabController->view->giftsScrollView.Get();
    ASSERT_EQ(list->Items().size(), 2u);
    // A list item's view can be null, so both are asserted before picture follows them.
    auto rowView = [&](int i) { return list->Items()[static_cast<std::size_t>(i)]->View(); };
    auto picture = [&](int i) {
        return rowView(i)->gameObject().Find("Avatar/View/Picture")->GetComponent<engine::UITexture>();
    };
    ASSERT_NE(rowView(0), nullptr);
    ASSERT_NE(rowView(1), nullptr);
    const auto normal = engine::Shader::Find("Unlit/Transparent Colored");
    const auto grey = engine::Shader::Find("Unlit/Transparent Colored Grayscale");
    // Asserted first: if the shader were not found, a picture without a shader would compare equal
    // to it.
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(picture(0)->shader(), normal);
    EXPECT_EQ(picture(1)->shader(), grey);
    EXPECT_TRUE(rowView(1)->InCooldown());
    EXPECT_EQ(rowView(1)->coolDownTimerLabel->text(), "00:00:10");
    // The player cannot tick the row, but SelectAll below still marks it.
    EXPECT_FALSE(rowView(1)->toggle->enabled());

    // Chosen while greyed, the friend is still not sent a gift.
    list->SelectAll(true);
    EXPECT_EQ(list->GetSelectedFriends(), std::vector<std::string>{"F0"});

    // In the power-up mode the same friend is out of any cooldown.
    popup->sendingGiftsTabController->view->bingoModeToggle->Set(false, true);
    EXPECT_EQ(picture(1)->shader(), normal);
    EXPECT_EQ(list->GetSelectedFriends(), (std::vector<std::string>{"F0", "F1"}));
    popup->sendingGiftsTabController->view->bingoModeToggle->Set(true, true);
    EXPECT_EQ(picture(1)->shader(), grey);

    // The cooldown runs out on the list's clock: the row is itself again and keeps its choice.
    clock.SetUtc(engine::DateTime::FromUnixSeconds(START + 10));
    // Frames have to run after the clock has moved for the row to take up the new time.
    Frames(3, 0.5);
    EXPECT_FALSE(rowView(1)->InCooldown());
    EXPECT_EQ(picture(1)->shader(), normal);
    // The mark set while the row was grey has been kept, so F1 is among the chosen without another
    // tick.
    EXPECT_TRUE(rowView(1)->toggle->value());
    EXPECT_EQ(list->GetSelectedFriends(), (std::vector<std::string>{"F0", "F1"}));
}

// The game's gift for everybody and the VIP club's for its members: each is shown while its cooldown
// has passed, granted once with its source, shown above the centre and then hidden until the next one.
TEST_F(GiftsPopupTest, TheGamesAndTheVipClubsGiftsAreClaimedOnceEach) {
    // The gifts list shares this settings object, so values changed here still reach it although
    // the fixture has already built it.
    config->GiftFromGameReward = Json::parse(R"({"Coins": 100})");
    // The placeholder is filled from the reward's entry of the same name, which gives 100.
    config->GiftFromGameTextTemplate = "A gift of {@Coins} coins";
    config->GiftFromGameCooldown = 86400;
    config->GiftFromVIPReward = Json::parse(R"({"Bingos": 5})");
    config->GiftFromVIPTextTemplate = "The club gives you {@Bingos} chips";
    config->GiftFromVIPCooldown = 86400;
    const char* game = "Window/Claim/Scroll/Table/GameGift";
    const char* vip = "Window/Claim/Scroll/Table/VipGift";
    auto shown = [](PopupController* popup, const char* path) { return popup->gameObject().Find(path)->activeSelf(); };
    // Runs the button's click handlers directly, so this test does not depend on where the button
    // lies.
    auto claim = [](PopupController* popup, const char* path) {
        engine::EventDelegate::Execute(
            popup->gameObject().Find((std::string(path) + "/Claim").c_str())->GetComponent<engine::UIButton>()->onClick);
    };

    // Outside the club the club's gift stays hidden although its cooldown has passed.
    GiftsPopupController* popup = Open(GiftPopupMode::Claim, {}, {});
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(shown(popup, game));
    EXPECT_EQ(Text(popup, "Window/Claim/Scroll/Table/GameGift/Text"), "A gift of 100 coins");
    EXPECT_FALSE(shown(popup, vip));
    // No backend answer is played: this claim is granted and booked within the click itself,
    // unlike the friends' gifts.
    claim(popup, game);
    EXPECT_EQ(granted, (std::vector<Grant>{{R"({"Coins":100})", "GiftFromGame", 1}}));
    EXPECT_EQ(analytics.Count("gift_from_game_claimed"), 1);
    EXPECT_EQ(prizes.LastClaimGameGiftTime(), START);
    EXPECT_FALSE(shown(popup, game));
    auto* reward = manager->FindPopup<RewardPopupController>();
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->Reward().dump(), R"({"Coins":100})");
    // The centre is closed and opened again because club membership is passed in by Setup.
    manager->HideAllPopups(false);
    Frame();

    // A member the next hour: the game's gift waits for its day, the club's is there.
    clock.SetUtc(engine::DateTime::FromUnixSeconds(START + 3600));
    popup = Open(GiftPopupMode::Claim, {}, {}, true);
    ASSERT_NE(popup, nullptr);
    // 3600 of 86400 seconds have passed since the game's gift was claimed.
    EXPECT_FALSE(shown(popup, game));
    ASSERT_TRUE(shown(popup, vip));
    EXPECT_EQ(Text(popup, "Window/Claim/Scroll/Table/VipGift/Text"), "The club gives you 5 chips");
    claim(popup, vip);
    // The source names the kind of gift, which tells the club's grant apart from the game's.
    EXPECT_EQ(granted.back(), (Grant{R"({"Bingos":5})", "GiftFromVIP", 1}));
    // Two grants over both visits, one for each gift.
    EXPECT_EQ(granted.size(), 2u);
    EXPECT_EQ(analytics.Count("gift_from_vip_claimed"), 1);
    EXPECT_EQ(prizes.LastClaimVIPGiftTime(), START + 3600);
    EXPECT_FALSE(shown(popup, vip));
}

// The friends made through invitations, a row each in the list of their kind, with the reward in the
// text; a row's claim books the claimed tag, grants its reward once and leaves; a refused claim
// grants nothing and gives way to the warning.
TEST_F(GiftsPopupTest, InvitationRewardRowsClaimTheirRewardOnce) {
    config->InviteFriendText = "{@Name} came on your invitation: {@Coins} coins";
    config->InviteFriendReward = Json::parse(R"({"Coins": 50})");
    config->InvitedByFriendText = "{@Name} invited you: {@Powerups} power-ups, {@Bingos} chips";
    // The counts of the power-up entries are added up, 3 and 2 to 5, and chips, which the reward
    // lacks, are written as 0.
    config->InvitedByFriendReward = Json::parse(R"({"Powerups": [{"Type": 1, "Count": 3}, {"Type": 2, "Count": 2}]})");
    // Filled in by hand to get a level and to leave the name unset.
    FriendData inviter;
    inviter.PlayFabId = "F2";
    inviter.Level = 12;
    inviter.Tags = {"added", "invited_reward"};
    GiftsPopupController* popup =
        Open(GiftPopupMode::Claim, {Friend("F1", {"added", "invite_reward"}, "Ann"), inviter}, {});
    ASSERT_NE(popup, nullptr);
    ClaimingGiftsTabController* tab = ClaimTab(popup);
    InvitationRewardsScrollView* invited = tab->inviteRewardsScrollView.Get();
    InvitationRewardsScrollView* inviters = tab->invitedRewardsScrollView.Get();
    ASSERT_TRUE(invited && inviters);
    ASSERT_EQ(invited->Items().size(), 1u);
    ASSERT_EQ(inviters->Items().size(), 1u);
    // The list fills in the amounts once for its rows and leaves the name's placeholder for each
    // row to fill.
    EXPECT_EQ(invited->ItemTextTemplate(), "{@Name} came on your invitation: 50 coins");
    EXPECT_EQ(inviters->ItemTextTemplate(), "{@Name} invited you: 5 power-ups, 0 chips");

    // A row's view: the level, the text with the name (empty without one) and its claim button.
    engine::GameObject* view = engine::Instantiate(engine::Template::Load("Popups/Social/Items/InvitationRewardItemView"));
    auto* row = view->GetComponent<InvitationRewardItemView>();
    ASSERT_NE(row, nullptr);
    // The row gets the list's half-filled template. F2 has no name, so the text begins with the
    // space that follows the placeholder.
    row->Initialize(nullptr, inviters->Items()[0]->Model(), inviters->ItemTextTemplate());
    EXPECT_EQ(row->levelLabel->text(), "12");
    EXPECT_EQ(row->textLabel->text(), " invited you: 5 power-ups, 0 chips");
    int accepted = 0;
    engine::Subscription counted = row->AcceptButtonClicked.Add([&] { ++accepted; });
    Frame();
    engine::EventDelegate::Execute(row->acceptButton->onClick);
    EXPECT_EQ(accepted, 1);
    // The view was made outside the popup, so it is removed here and does not stay in the scene
    // for the steps that follow.
    engine::DestroyImmediate(view);

    // Ann's row is claimed: the backend books the claimed tag first.
    std::vector<FriendPtr> claimed;
    engine::Subscription accepts = invited->Accepted.Add([&](FriendPtr entry) { claimed.push_back(entry); });
    // Raises the row's event as its button would; the list passes it on as Accepted with the
    // friend.
    invited->Items()[0]->AcceptButtonClicked.Invoke(*invited->Items()[0]);
    ASSERT_EQ(claimed.size(), 1u);
    EXPECT_EQ(claimed[0]->PlayFabId, "F1");
    ASSERT_EQ(backend->tagEdits.size(), 1u);
    EXPECT_EQ(backend->tagEdits[0].id, "F1");
    // The whole tag list is sent: invite_reward is replaced by its claimed form and the unrelated
    // tag stays.
    EXPECT_EQ(backend->tagEdits[0].tags, (std::vector<std::string>{"added", "invite_reward_claimed"}));
    EXPECT_TRUE(overlay->IsWaitViewShowing());
    // Nothing is granted until the backend has confirmed the tag, so a refusal has nothing to take
    // back.
    EXPECT_TRUE(granted.empty());
    backend->AnswerTags(true);
    Frame();
    EXPECT_FALSE(overlay->IsWaitViewShowing());
    EXPECT_EQ(granted, (std::vector<Grant>{{R"({"Coins":50})", "InviteFriendReward", 1}}));
    EXPECT_TRUE(invited->Items().empty());
    EXPECT_TRUE(gifts->GetInviteRewards().empty());
    manager->HideAllPopups(false);
    Frame();

    // The inviter's claim is refused: nothing granted, the row's friend keeps the reward for later.
    popup = Open(GiftPopupMode::Claim, {Friend("F1", {"added", "invite_reward_claimed"}, "Ann"), inviter}, {});
    ASSERT_NE(popup, nullptr);
    inviters = ClaimTab(popup)->invitedRewardsScrollView.Get();
    ASSERT_EQ(inviters->Items().size(), 1u);
    inviters->Items()[0]->AcceptButtonClicked.Invoke(*inviters->Items()[0]);
    // The size is 1 again because the earlier edit was taken out when it was answered.
    ASSERT_EQ(backend->tagEdits.size(), 1u);
    EXPECT_EQ(backend->tagEdits[0].tags, (std::vector<std::string>{"added", "invited_reward_claimed"}));
    backend->AnswerTags(false);
    Frame();
    // Still the one grant from Ann's row.
    EXPECT_EQ(granted.size(), 1u);
    EXPECT_FALSE(overlay->IsWaitViewShowing());
    EXPECT_EQ(manager->FindPopup<GiftsPopupController>(), nullptr);
    EXPECT_NE(manager->FindErrorMessage(), nullptr);
    // The refused claim leaves the friend's tag as it was, so the reward can be claimed another
    // time.
    EXPECT_EQ(gifts->GetInvitedRewards().size(), 1u);
}

// An invitation's gift view: the game's gift view with the friend's avatar.
TEST_F(GiftsPopupTest, AnInvitationsGiftViewClaimsThroughItsButtonAndHoldsTheAvatar) {
    // The view's fields name child objects: claimButton is the button on "Claim", textLabel the
    // label on "Text", avatar the controller on "Avatar".
    engine::GameObject* object = engine::Instantiate(engine::Template::Parse(R"({"name": "InvitationGift", "components": [
        {"type": "GiftForInvitationView", "claimButton": "Claim", "textLabel": "Text", "avatar": "Avatar"}], "children": [
        {"name": "Text", "components": [{"type": "UILabel"}]},
        {"name": "Claim", "components": [{"type": "UIWidget", "width": 100, "height": 40}, {"type": "BoxCollider"},
                                        {"type": "UIButton"}]},
        {"name": "Avatar", "components": [{"type": "AvatarController"}]}]})", "InvitationGift"));
    auto* view = object->GetComponent<GiftForInvitationView>();
    ASSERT_NE(view, nullptr);
    // It is also a GiftFromGameView, so code written for the game's gift can work with it.
    EXPECT_NE(dynamic_cast<GiftFromGameView*>(view), nullptr);
    EXPECT_EQ(view->avatar.Get(), object->Find("Avatar")->GetComponent<AvatarController>());
    // Both placeholders are filled from the reward, 30 and 2.
    view->Initialize(Json::parse(R"({"Coins": 30, "Bingos": 2})"), "{@Coins} coins and {@Bingos} chips");
    EXPECT_EQ(view->textLabel->text(), "30 coins and 2 chips");
    int claims = 0;
    engine::Subscription counted = view->ClaimButtonClicked.Add([&] { ++claims; });
    Frame();
    engine::EventDelegate::Execute(view->claimButton->onClick);
    EXPECT_EQ(claims, 1);
    view->Activate(false);
    EXPECT_FALSE(object->activeSelf());
}

// The request tab shares a link that asks the friends for chips or power-ups, with the player's id
// and name in it; a share that fails closes the centre behind the warning.
TEST_F(GiftsPopupTest, TheRequestTabSharesTheRequestLinkOfEachKind) {
    // One shared instance for the process: it is reset here and at the end, so shared links and a
    // planned failure do not reach other tests.
    services::DynamicLinks& links = services::DynamicLinks::Instance();
    links.Reset();
    // The share's answers come back through the main loop.
    Dispatcher::Initialize();
    // Builds a link for one kind; the token tells the two apart in the finished address, and the
    // text is what the friends would read.
    auto link = [](const std::string& token, const std::string& text) {
        ShareLinkConfig share;
        share.Subject = "A request from {@SenderName}";
        share.Title = "{@ApplicationName}";
        share.Text = {text};
        share.DynamicLinkConfig.URIPrefix = "https://bingo.page.link";
        // Token and SenderId are filled in when the link is asked for; the checks below look for
        // them as token and sender_id.
        share.DynamicLinkConfig.Template = "https://bingo.example/request?token={@Token}&sender_id={@SenderId}";
        share.DynamicLinkConfig.Token = token;
        return share;
    };
    config->RequestBingosLink = link("request_bingos", "{@SenderName} asks for bingo chips");
    config->RequestPowerupsLink = link("request_powerups", "{@SenderName} asks for power-ups");
    GiftsPopupController* popup = Open(GiftPopupMode::Request, {}, {});
    ASSERT_NE(popup, nullptr);
    // Opened on its tab, the centre shows that tab alone: the claim tab neither shows nor refreshes.
    ASSERT_TRUE(popup->gameObject().Find("Window/Request")->activeInHierarchy());
    EXPECT_FALSE(popup->gameObject().Find("Window/Claim")->activeInHierarchy());
    EXPECT_FALSE(popup->gameObject().Find("Window/Send")->activeInHierarchy());
    EXPECT_TRUE(backend->inventoryRequests.empty());
    EXPECT_FALSE(overlay->IsWaitViewShowing());
    // Waits for the link service and then runs a frame to deliver its answer. It repeats because
    // one answer can start the next step: the link is requested first and shared after that.
    auto settle = [&] {
        for (int i = 0; i < 3; ++i) {
            links.WaitForIdle();
            Frame();
        }
    };

    Tap(popup, "Window/Request/Bingos");
    // Counted at the tap, before the share has had its answer.
    EXPECT_EQ(analytics.Count("ns_request_bingos_button"), 1);
    settle();
    EXPECT_FALSE(overlay->IsWaitViewShowing());
    ASSERT_EQ(links.SharedLinks().size(), 1u);
    // The sender is "Me", the player name Open gives to the popup.
    EXPECT_EQ(links.SharedLinks()[0].text, "Me asks for bingo chips");
    ASSERT_EQ(links.Requested().size(), 1u);
    EXPECT_EQ(links.Requested()[0].link,
              "https://bingo.example/request?token=request_bingos&sender_id=" + backend->ownId);
    // A share that succeeds leaves the centre open.
    EXPECT_NE(manager->FindPopup<GiftsPopupController>(), nullptr);

    // Planned before the tap, so it strikes the power-up link; the chip link above is already
    // done.
    links.FailNextShortLink("offline");
    Tap(popup, "Window/Request/Powerups");
    EXPECT_EQ(analytics.Count("ns_request_powerups_button"), 1);
    settle();
    EXPECT_FALSE(overlay->IsWaitViewShowing());
    // Still the one from the chips: the failed link was requested but not shared.
    EXPECT_EQ(links.SharedLinks().size(), 1u);
    EXPECT_EQ(links.Requested().back().link,
              "https://bingo.example/request?token=request_powerups&sender_id=" + backend->ownId);
    EXPECT_EQ(manager->FindPopup<GiftsPopupController>(), nullptr);
    EXPECT_NE(manager->FindErrorMessage(), nullptr);
    links.Reset();
    // Drops callbacks still waiting, so nothing from this test runs in a later one.
    Dispatcher::ClearPending();
}

}  // namespace
