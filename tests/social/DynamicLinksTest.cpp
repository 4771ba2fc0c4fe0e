/*
 * Drives incoming and outgoing dynamic links from the raw address to the reward, the friend
 * request or the shared text. An incoming link names a token, and the manager looks up the remote
 * record "dl_" plus that token to decide what to do. The fixture supplies those records, a
 * scripted backend for friends and a recorder for analytics events, so a test plays every answer
 * by hand. Much of this hangs on process-wide services, so the fixture sets them up in its
 * constructor and clears them in its destructor.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "analytics/FirebaseAnalytic.h"
#include "backend/DeviceClock.h"
#include "backend/ManualTimeProvider.h"
#include "core/Dispatcher.h"
#include "core/Persistence.h"
#include "engine/storage/PreferenceStore.h"
#include "core/GameContext.h"
#include "core/config/BingoConfig.h"
#include "core/config/LocalTagConfigProvider.h"
#include "engine/Debug.h"
#include "player/Player.h"
#include "services/dynamic_links/DynamicLinks.h"
#include "social/FirebaseDynamicLinksManager.h"
#include "social/ScriptedSocialBackend.h"
#include "social/ShareDynamicLinksHelper.h"
#include "support/RecordingAnalytic.h"
#include "ui/PopupsFixture.h"

namespace socialtest {
namespace {

// Remote records given by the test; a load only counts.
class RecordsProvider : public LocalTagConfigProvider {
public:
    using LocalTagConfigProvider::LocalTagConfigProvider;
    std::map<std::string, std::string> remote;
    int loads = 0;
    // On a missing key the output value is left untouched and false is returned, which is how a
    // test keeps a record "not yet arrived" until it fills the map.
    bool TryGetValueFromFirebase(const std::string& key, std::string& value) override {
        auto it = remote.find(key);
        if (it == remote.end()) return false;
        value = it->second;
        return true;
    }
    void LoadConfig() override { ++loads; }
};

// Builds the links manager on top of the popup fixture, so message boxes are really shown and can
// be closed, while friend popups are replaced by counters.
class DynamicLinksTest : public PopupsTest {
protected:
    static constexpr const char* SENDER = "AB12CD34EF56AB78";

    DynamicLinksTest() {
        // Persistence and analytics are installed before the configuration and the player are
        // created, so that both start on this test's store and recorder.
        PersistenceManager::SetPersistence(std::make_unique<PreferenceStorePersistance>(world.Preferences()));
        events = std::make_shared<testsupport::RecordingAnalytic>();
        Analytic::SetServices({events});
        tags = std::make_unique<RecordsProvider>(*engine::TextResources::Load("Configuration/TagConfig"));
        config = std::make_shared<BingoConfig>();
        config->Initialize(*tags);
        GameContext::SetBingoConfig(config);
        Dispatcher::Initialize();
        player = engine::GameObject::Create("Player")->AddComponent<Player>();
        player->Initialize(*config, false);
        backend = engine::GameObject::Create("PlayFabManager")->AddComponent<ScriptedSocialBackend>();
        backend->SetSessionConnected(true);
        // The list refreshes from the backend at most once in 60 seconds of the manual clock;
        // tests step the clock by that much when they want another refresh.
        friends = std::make_unique<FriendsList>(*backend, clock, nullptr, 60);
        links.Reset();
        manager_ = std::make_unique<FirebaseDynamicLinksManager>(player, manager, *tags, nullptr, backend,
                                                                 friends.get(), nullptr);
        // These two callbacks stand in for the real popups: one counts, the other notes the
        // friend's id and the kind of gift asked for, as in "AB12CD34EF56AB78:bingos".
        manager_->Popups().ShowFriendsPopup = [this] { ++friendsPopups; };
        manager_->Popups().ShowFriendHelpRequestPopup = [this](const FriendPtr& f, GiftMode mode) {
            helpRequests.push_back(f->PlayFabId + (mode == GiftMode::Bingos ? ":bingos" : ":powerups"));
        };
        FirebaseAnalytic::ResetForTests();
        manager_->Start();
        FirebaseAnalytic::FirebaseAppStarted().Invoke();  // subscribes once Firebase started
    }
    ~DynamicLinksTest() override {
        // The manager goes first, while the links service, the tags and the friends list it was
        // given still exist. Only then are the global services cleared.
        manager_.reset();
        links.Reset();
        Dispatcher::ClearPending();
        Analytic::ClearServices();
        GameContext::Reset();
        PersistenceManager::SetPersistence(nullptr);
    }
    // Delivers a link as if the system had opened it. The service is drained before the frames are
    // stepped, so the manager has reacted by the time this returns.
    void Open(const std::string& url) {
        links.Receive(url);
        links.WaitForIdle();
        Frames(2);
    }
    // Matches by the start of the event, so a caller can leave out trailing fields it does not
    // care about, such as what follows the sender's id.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& e : events->events) n += e.rfind(prefix, 0) == 0;
        return n;
    }

    services::DynamicLinks& links = services::DynamicLinks::Instance();
    // Drives the friends list only. The cooldown of a record runs on the device clock, which the
    // cooldown test replaces separately.
    ManualTimeProvider clock{engine::DateTime::FromUnixSeconds(1'800'000'000)};
    std::shared_ptr<testsupport::RecordingAnalytic> events;
    std::unique_ptr<RecordsProvider> tags;
    std::shared_ptr<BingoConfig> config;
    // The player and the backend are components that belong to their game objects, so these plain
    // pointers are not deleted here.
    Player* player = nullptr;
    ScriptedSocialBackend* backend = nullptr;
    std::unique_ptr<FriendsList> friends;
    // Not to be confused with the inherited manager without the underscore, which is the popups
    // manager that shows and closes the boxes.
    std::unique_ptr<FirebaseDynamicLinksManager> manager_;
    int friendsPopups = 0;
    std::vector<std::string> helpRequests;
};

TEST_F(DynamicLinksTest, QueriesParseAsTheLinksWriteThem) {
    // For a repeated name the last value wins, a name without "=" is dropped and "x=" is kept with
    // an empty value. Decoding happens after the split: "%20ab%2612" becomes " ab&12" and the
    // decoded "&" does not start a new pair.
    auto q = FirebaseDynamicLinksManager::ParseQueryString("?token=a&token=b&bare&sender_id=%20ab%2612&x=");
    EXPECT_EQ(q.at("token"), "b");
    EXPECT_EQ(q.at("sender_id"), " ab&12");
    EXPECT_EQ(q.at("x"), "");
    EXPECT_FALSE(q.count("bare"));
    EXPECT_TRUE(FirebaseDynamicLinksManager::ParseQueryString("?").empty());
}

TEST_F(DynamicLinksTest, AMessageLinkWaitsForItsRecordAndRewardsWhenTheBoxCloses) {
    std::int64_t coins = player->Coins();
    // The record does not exist yet, so the link asks for one configuration load and waits without
    // showing a box.
    Open("https://bingo.page.link/open?token=spring");
    EXPECT_EQ(tags->loads, 1);
    EXPECT_TRUE(shownNames.empty());
    tags->remote["dl_spring"] = R"({"Title":"Spring","Message":"Welcome back","Button":"Take","Reward":{"Coins":"300"},"OneOff":true})";
    // Activation is the signal on which the waiting link looks for its record again; filling the
    // map alone does nothing.
    tags->FirebaseActivated().Invoke();
    Frames(2);
    ASSERT_EQ(shownNames.size(), 1u);
    EXPECT_EQ(player->Coins(), coins);
    std::int64_t used = 0;
    // Showing the box neither pays the coins nor marks the record as used. Both happen on closing
    // it, as the checks after the escape button show.
    EXPECT_FALSE(player->Purchases().TryGetDynamicLink("dl_spring", used));
    EXPECT_TRUE(manager->HideCurrentPopupWithEscapeButton());
    Frames(2);
    EXPECT_EQ(player->Coins(), coins + 300);
    EXPECT_TRUE(player->Purchases().TryGetDynamicLink("dl_spring", used));

    // The same link again in this run is not handled; another one of the one-off record is refused.
    Open("https://bingo.page.link/open?token=spring");
    Open("https://bingo.page.link/open?token=spring&x=1");
    EXPECT_EQ(shownNames.size(), 1u);
    // One refusal for two links: the identical address is dropped before it is processed, while
    // "&x=1" makes the other a new address that gets as far as the one-off check and is reported
    // with show=0.
    EXPECT_EQ(Count("dynamic_link_processed{token=dl_spring,show=0}"), 1);
    EXPECT_EQ(player->Coins(), coins + 300);
}

// A record that is not one-off is usable again once strictly more than its cooldown has passed
// since its last use on the game clock.
TEST_F(DynamicLinksTest, ARepeatableRecordIsUsableAgainOnlyAfterItsCooldown) {
    // Time stands still unless the test advances it, so the limit can be hit to the second.
    auto device = std::make_shared<ManualDeviceClock>(engine::DateTime(2027, 3, 1, engine::DateTimeKind::Utc));
    ScopedDeviceClock scoped(device);
    tags->remote["dl_hello"] = R"({"Title":"Hello","Message":"Hello again","Button":"Ok","Reward":{"Coins":"10"},"Cooldown":60})";
    const std::int64_t coins = player->Coins();
    int opened = 0;
    // The growing n makes each address different. Without it the second link would be dropped as a
    // repeat and the cooldown would not be tested.
    auto open = [&] { Open("https://bingo.page.link/h?token=hello&n=" + std::to_string(++opened)); };
    auto closeBox = [&] {
        EXPECT_TRUE(manager->HideCurrentPopupWithEscapeButton());
        Frames(2);
    };
    open();
    ASSERT_EQ(shownNames.size(), 1u);
    closeBox();
    EXPECT_EQ(player->Coins(), coins + 10);
    // The box was closed at second 0 and the cooldown is 60. At 60 the link is still refused, at
    // 61 it is accepted and pays another 10 coins.
    device->AdvanceSeconds(60);
    open();
    EXPECT_EQ(shownNames.size(), 1u);
    EXPECT_EQ(Count("dynamic_link_processed{token=dl_hello,show=0}"), 1);
    device->AdvanceSeconds(1);
    open();
    ASSERT_EQ(shownNames.size(), 2u);
    closeBox();
    EXPECT_EQ(player->Coins(), coins + 20);
}

TEST_F(DynamicLinksTest, AFriendLinkAddsTheSenderAndOpensThePopupItAsksFor) {
    // A record without a message shows no box, but the sender in the link is still handled and the
    // link is reported with the "_empty" event.
    tags->remote["dl_invite"] = R"({"Cooldown":0})";
    // The id arrives in lower case with an encoded space on each side; the lookup below must carry
    // it trimmed and in upper case.
    Open(std::string("https://bingo.page.link/i?token=invite&sender_id=%20") + "ab12cd34ef56ab78" + "%20");
    // The order is fixed: the friends are refreshed first, an unknown sender is looked up next,
    // and only a found one is added. Each step waits for the answer to the one before.
    backend->AnswerFriends(std::vector<FriendData>{});
    auto lookup = backend->TakeLookup();
    EXPECT_EQ(lookup.id, SENDER);
    lookup.found(Friend(SENDER, {}));
    backend->TakeAddition().answer(AddAnswer(true, std::nullopt, {"added"}));
    EXPECT_EQ(friendsPopups, 1);
    EXPECT_EQ(Count("invitation_by_dynamic_link{sender_id=AB12CD34EF56AB78"), 1);
    EXPECT_EQ(Count("dynamic_link_processed_empty{token=dl_invite,show=2}"), 1);

    // A help request from the friend: no addition, the popup for the kind asked.
    tags->remote["dl_help"] = R"({})";
    // Steps past the refresh interval, so this link asks the backend for the friends again. The
    // second help link falls inside the new interval and needs no answer.
    clock.StepSeconds(60);
    Open(std::string("https://bingo.page.link/h?token=help&subject=free_bingos&sender_id=") + SENDER);
    std::vector<FriendData> listed{*friends->Friends.front()};
    backend->AnswerFriends(listed);
    tags->remote["dl_help2"] = R"({})";
    Open(std::string("https://bingo.page.link/h?token=help2&subject=other&sender_id=") + SENDER);
    EXPECT_TRUE(backend->additions.empty());
    // The subject "free_bingos" selects bingos and the other subject ends up as powerups.
    EXPECT_EQ(helpRequests, (std::vector<std::string>{std::string(SENDER) + ":bingos", std::string(SENDER) + ":powerups"}));
}

TEST_F(DynamicLinksTest, ASenderThatIsNotABackendIdOrThePlayerIsIgnored) {
    tags->remote["dl_invite"] = R"({})";
    // In turn: text that decodes to "x&token=evil", a path that decodes to "../../etc", the
    // player's own id and an id of 40 characters. Each must be refused before the friends list or
    // a lookup is asked for.
    for (std::string sender : {std::string("x%26token%3Devil"), std::string("..%2F..%2Fetc"), backend->ownId,
                               std::string(40, 'A')}) {
        SCOPED_TRACE(sender);
        engine::LogCapture log;
        Open("https://bingo.page.link/i?token=invite&sender_id=" + sender);
        EXPECT_TRUE(log.ContainsError("[DYNAMIC_LINKS] Ignored the sender of a dynamic link"));
        EXPECT_TRUE(backend->friendsRequests.empty());
        EXPECT_TRUE(backend->lookups.empty());
    }
}

TEST_F(DynamicLinksTest, GeneratedLinksNeverCrashOrChangeABalance) {
    // The three records are broken in different ways: an empty message with a negative cooldown,
    // JSON that ends too early, and an array where an object is expected.
    tags->remote["dl_a"] = R"({"Message":"","Cooldown":-5})";
    tags->remote["dl_b"] = R"({"Message":)";
    tags->remote["dl_c"] = R"([1,2,3])";
    // The fixed seed produces the same 300 addresses on every run, so a failure can be repeated.
    std::mt19937 random(5);
    const char* pieces[] = {"token=", "a", "b", "c", "&", "=", "?", "%", "%2", "%zz", "sender_id=", "subject=",
                            "free_bingos", "#", " ", "\xff", "AB12", ";"};
    std::int64_t coins = player->Coins(), chips = player->Bingo();
    engine::LogCapture quiet;
    for (int i = 0; i < 300; ++i) {
        std::string url = "https://bingo.page.link/x?";
        // Joins 0 to 11 random pieces, among them cut-off escapes such as "%2" and a byte that is
        // not valid UTF-8.
        for (std::size_t k = random() % 12; k > 0; --k) url += pieces[random() % std::size(pieces)];
        // Calls the handler directly instead of going through Open, so no frames are needed per
        // address. Collected friend requests are thrown away after each one.
        manager_->OnDynamicLink(url);
        backend->friendsRequests.clear();
    }
    EXPECT_EQ(player->Coins(), coins);
    EXPECT_EQ(player->Bingo(), chips);
}

TEST_F(DynamicLinksTest, ASharedLinkKeepsEveryValueInsideItsQueryValue) {
    DynamicLinkConfig link;
    link.Template = "https://bingo.example/invite?token={@Token}&sender_id={@SenderId}&name={@SenderName}";
    link.Token = "t1";
    link.URIPrefix = "https://bingo.page.link";
    link.AndroidMinimumVersion = 12;
    // The name holds the characters that end or split a query value. They are escaped when the
    // template is filled, "&" as %26, "=" as %3D, "#" as %23 and the space as %20, so the name
    // cannot add a second sender_id.
    std::string deep = ShareDynamicLinksHelper::BuildDeepLink(link, "AB12", "Ann&sender_id=EVIL#x y");
    EXPECT_EQ(deep, "https://bingo.example/invite?token=t1&sender_id=AB12&name=Ann%26sender_id%3DEVIL%23x%20y");
    auto q = FirebaseDynamicLinksManager::ParseQueryString(deep.substr(deep.find('?')));
    EXPECT_EQ(q.at("sender_id"), "AB12");
    EXPECT_EQ(q.at("name"), "Ann&sender_id=EVIL#x y");

    ShareLinkConfig share;
    share.Subject = "Join {@SenderName}";
    share.Title = "{@ApplicationName}";
    share.Text = {"Play {@ApplicationName} with {@SenderName}"};
    share.DynamicLinkConfig = link;
    ShareDynamicLinksHelper helper(share, "ios.id", "123", "com.maker.bingo", "AB12", "Ann", "Bingo", nullptr);
    std::vector<bool> finished;
    auto f = helper.Finished.Add([&](bool ok) { finished.push_back(ok); });
    helper.Share();
    // Two rounds are run because sharing has two steps that follow each other: the short link is
    // requested, and only its answer leads to the share itself.
    links.WaitForIdle();
    Frames(2);
    links.WaitForIdle();
    Frames(2);
    EXPECT_EQ(finished, std::vector<bool>{true});
    ASSERT_EQ(links.SharedLinks().size(), 1u);
    EXPECT_EQ(links.SharedLinks()[0].text, "Play Bingo with Ann");
    EXPECT_EQ(links.SharedLinks()[0].url, "https://bingo.page.link/s1");
    ASSERT_TRUE(links.Requested()[0].androidParameters);
    // iOS ids are passed to the helper as well, yet the request holds parameters for Android only.
    EXPECT_FALSE(links.Requested()[0].iosParameters);

    ShareDynamicLinksHelper failing(share, "", "", "", "AB12", "Ann", "Bingo", nullptr);
    auto g = failing.Finished.Add([&](bool ok) { finished.push_back(ok); });
    // Without a short link nothing can be shared, so Finished reports false. Both helpers write to
    // the same vector, which is why the expected list holds true and then false.
    links.FailNextShortLink("offline");
    failing.Share();
    links.WaitForIdle();
    Frames(2);
    EXPECT_EQ(finished, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace socialtest
