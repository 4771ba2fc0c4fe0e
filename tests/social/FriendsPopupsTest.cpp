#include <gtest/gtest.h>

#include <memory>

#include "backend/ManualTimeProvider.h"
#include "core/Persistence.h"
#include "engine/Debug.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIInput.h"
#include "engine/ui/UIWidget.h"
#include "player/DailyPrizes.h"
#include "player/PlayerData.h"
#include "social/FacebookManager.h"
#include "social/FriendsPopups.h"
#include "social/GiftsList.h"
#include "social/ScriptedSocialBackend.h"
#include "ui/PopupsFixture.h"

namespace {

using socialtest::Friend;

// The friends popups from their templates over a scripted backend, a friends list and a gifts list.
class FriendsPopupsTest : public PopupsTest {
protected:
    static constexpr std::int64_t START = 1'800'000'000;

    FriendsPopupsTest() {
        PersistenceManager::SetPersistence(std::make_unique<PreferenceStorePersistance>(store));
        FacebookManager::ResetForTests();
        backend = engine::GameObject::Create("PlayFabManager")->AddComponent<socialtest::ScriptedSocialBackend>();
        backend->SetSessionConnected(true);
        // The overlay's wait view, so the waits can be seen.
        engine::GameObject* wait = engine::GameObject::Create("WaitView");
        wait->SetActive(false);
        overlay->SetWaitView(wait);
        manager->Initialize(nullptr, nullptr, nullptr, backend, nullptr, overlay);
        friends = std::make_unique<FriendsList>(*backend, clock, nullptr, 0);
        config = std::make_shared<SocialConfig>();
        config->SendGiftCooldown = 3600;
        config->FriendHelpRequestPowerupsText = "Send {@Powerups} power-ups";
        config->PowerupsGiftReward = Json::parse(R"({"Powerups": [{"Type": 1, "Count": 3}]})");
        gifts = std::make_unique<GiftsList>(*friends, *backend, prizes, clock, config);
    }
    ~FriendsPopupsTest() override {
        FacebookManager::ResetForTests();
        PersistenceManager::SetPersistence(nullptr);
    }

    void LoadFriends(std::vector<FriendData> entries) { backend->AnswerFriends(std::move(entries)); }
    static bool Active(PopupController* popup, const char* path) {
        engine::GameObject* o = popup->gameObject().Find(path);
        return o && o->activeInHierarchy();
    }
    template <class T>
    static std::vector<std::string> Names(const std::vector<engine::Ref<T>>& items) {
        std::vector<std::string> names;
        for (auto& ref : items)
            if (T* item = ref.Get(); item && item->IsActive()) names.push_back(item->Model()->Name);
        return names;
    }

    engine::PreferenceStore store;
    ManualTimeProvider clock{engine::DateTime::FromUnixSeconds(START)};
    socialtest::ScriptedSocialBackend* backend = nullptr;
    std::unique_ptr<FriendsList> friends;
    std::shared_ptr<SocialConfig> config;
    DailyPrizes prizes;
    std::unique_ptr<GiftsList> gifts;
};

TEST_F(FriendsPopupsTest, TheFriendsPopupSwitchesBetweenTheListsAndTheNoFriendsView) {
    FriendsPopupController* popup = manager->ShowFriendsPopup(friends.get());
    ASSERT_NE(popup, nullptr);
    Frame();
    // Nobody at all: the no-friends view.
    LoadFriends({});
    Frame();
    EXPECT_TRUE(Active(popup, "Window/NoFriends"));
    EXPECT_FALSE(Active(popup, "Window/Center"));
    EXPECT_FALSE(Active(popup, "Window/Loading"));

    // Ann comes in as an invitation and Bob as a friend (from the add-friends popup): the lists show.
    FriendsPopupView* view = popup->view.Get();
    ASSERT_NE(view, nullptr);
    auto bob = std::make_shared<FriendData>(Friend("BOB", {"added"}, "Bob"));
    friends->Friends.push_back(bob);
    friends->OnFriendAdded(bob, false);
    Frame();
    EXPECT_FALSE(Active(popup, "Window/NoFriends"));
    EXPECT_TRUE(Active(popup, "Window/Center"));
    EXPECT_EQ(Names(view->friendsScrollView->Items()), std::vector<std::string>{"Bob"});
    // The same entry turned from Facebook-only into a game friend is not a second row.
    friends->OnFriendAdded(bob, true);
    EXPECT_EQ(Names(view->friendsScrollView->Items()), std::vector<std::string>{"Bob"});

    // Bob is removed: nobody left, the no-friends view again.
    friends->Friends.clear();
    friends->OnFriendRemoved(bob);
    Frame();
    EXPECT_TRUE(Active(popup, "Window/NoFriends"));
    EXPECT_TRUE(Names(view->friendsScrollView->Items()).empty());
}

TEST_F(FriendsPopupsTest, AcceptingMovesTheRowAndTheInvitationBackgroundFollowsTheVisibleRows) {
    FriendsPopupController* popup = manager->ShowFriendsPopup(friends.get());
    Frame();
    LoadFriends({Friend("ANN", {"requester"}, "Ann"), Friend("CID", {"requester"}, "Cid"),
                 Friend("DEB", {"requester"}, "Deb"), Friend("BOB", {"added"}, "Bob")});
    Frame();
    FriendsPopupView* view = popup->view.Get();
    InvitationsScrollView* invitations = view->invitationsScrollView.Get();
    ASSERT_EQ(Names(invitations->Items()), (std::vector<std::string>{"Ann", "Cid", "Deb"}));
    auto* background = invitations->background.Get();
    const int row = static_cast<int>(invitations->grid->cellHeight);
    EXPECT_EQ(background->height(), invitations->oneItemBackgroundSize + 2 * row);
    std::vector<bool> lines;
    for (auto& ref : invitations->Items()) lines.push_back(ref->HasLine());
    EXPECT_EQ(lines, (std::vector<bool>{true, true, false}));

    // A search in upper case finds the names containing it; the background shrinks with it.
    view->ApplyFilter("E");
    EXPECT_EQ(Names(invitations->Items()), std::vector<std::string>{"Deb"});
    EXPECT_EQ(background->height(), invitations->oneItemBackgroundSize);
    EXPECT_FALSE(invitations->Items()[2]->HasLine());
    view->ApplyFilter("");

    // Accepting Ann moves her row into the friends list without a refresh, once the backend agreed.
    FriendPtr ann = friends->Invitations[0];
    invitations->Accepted.Invoke(ann);
    EXPECT_TRUE(overlay->IsWaitViewShowing());
    backend->AnswerTags(true);
    Frame();
    EXPECT_FALSE(overlay->IsWaitViewShowing());
    EXPECT_EQ(Names(invitations->Items()), (std::vector<std::string>{"Cid", "Deb"}));
    EXPECT_EQ(Names(view->friendsScrollView->Items()), (std::vector<std::string>{"Bob", "Ann"}));
    EXPECT_EQ(background->height(), invitations->oneItemBackgroundSize + row);

    // A refused decline closes the popup behind the connection message.
    invitations->Declined.Invoke(friends->Invitations[0]);
    backend->AnswerTags(false);
    Frame();
    EXPECT_EQ(manager->FindPopup<FriendsPopupController>(), nullptr);
    EXPECT_FALSE(overlay->IsWaitViewShowing());
}

TEST_F(FriendsPopupsTest, TheAddFriendsSearchChecksTheIdBeforeAskingTheBackend) {
    auto fb = std::make_shared<FriendData>(Friend("FBONLY", {}, "Fay"));
    friends->Friends.push_back(fb);
    AddFriendsPopupController* popup = manager->ShowAddFriendsPopup(friends.get(), nullptr);
    ASSERT_NE(popup, nullptr);
    Frame();
    AddFriendsPopupView* view = popup->view.Get();
    struct Case {
        std::string typed;
        std::string error;
    };
    const std::vector<Case> cases{
        {"   ", AddFriendsPopupController::EMPTY_USER_ID_ERROR},
        {"  own0000000000001 ", AddFriendsPopupController::OWN_USER_ID_ERROR},
        {"fbonly", AddFriendsPopupController::ALREADY_FRIENDS_ERROR},
    };
    for (const Case& c : cases) {
        view->SearchUserClicked.Invoke(c.typed);
        EXPECT_TRUE(view->InErrorState()) << c.typed;
        EXPECT_EQ(view->errorMessageLabel->text(), c.error) << c.typed;
    }
    EXPECT_TRUE(backend->lookups.empty());
    // Typing again brings the help text back.
    view->newFriendInput->SetValue("x");
    EXPECT_FALSE(view->InErrorState());

    // A search goes out trimmed and upper-cased; an answer about another id is ignored.
    view->SearchUserClicked.Invoke(" zed42 ");
    ASSERT_EQ(backend->lookups.size(), 1u);
    EXPECT_EQ(backend->lookups[0].id, "ZED42");
    friends->OnPlayerProfileLoaded(std::make_shared<FriendData>(Friend("OTHER", {}, "Other")));
    EXPECT_FALSE(Active(popup, "Window/Preview"));
    backend->lookups[0].found(Friend("ZED42", {}, "Zed"));
    Frame();
    EXPECT_TRUE(Active(popup, "Window/Preview"));
    EXPECT_EQ(Text(popup, "Window/Preview/Name"), "Zed");

    // Adding: the backend says they already are friends.
    view->AddFriendButtonClicked().Invoke();
    ASSERT_EQ(backend->additions.size(), 1u);
    EXPECT_EQ(backend->additions[0].friendId, "ZED42");
    backend->additions[0].answer(socialtest::AddAnswer(true, services::PlayFabErrorCode::UsersAlreadyFriends));
    Frame();
    EXPECT_EQ(view->errorMessageLabel->text(), AddFriendsPopupController::ALREADY_FRIENDS_ERROR);
    EXPECT_FALSE(overlay->IsWaitViewShowing());

    // Without Facebook its button is hidden and the share button takes the place given.
    EXPECT_FALSE(Active(popup, "Window/Facebook"));
    EXPECT_EQ(popup->gameObject().Find("Window/Share")->localPosition().x, view->shareButtonPosition.x);
}

TEST_F(FriendsPopupsTest, TheHelpRequestWaitsForTheKindsOwnCooldownAndClosesOnlyOnItsOwnSend) {
    auto ann = std::make_shared<FriendData>(Friend("ANN", {"added"}, "Ann"));
    prizes.SetSentPowerupsGifts({{"ANN", START - 600}});
    // Made as the popups manager makes it, on the test's clock instead of the game's.
    auto* popup = manager->GetPopup<FriendHelpRequestPopupController>("Popups/Social/FriendHelpRequest", PopupMode::Unique);
    ASSERT_NE(popup, nullptr);
    popup->Setup(ann, "Me", gifts.get(), GiftMode::Powerups, &clock, overlay, manager, nullptr);
    manager->ShowPopup(popup, PopupMode::Unique);
    FriendHelpRequestPopupView* view = popup->view.Get();
    Frame();
    EXPECT_FALSE(view->IsButtonEnabled());
    EXPECT_EQ(Text(popup, "Window/Text"), "Send 3 power-ups");
    EXPECT_EQ(Text(popup, "Window/Powerups/Value"), "3");
    EXPECT_TRUE(Active(popup, "Window/Powerups"));
    EXPECT_FALSE(Active(popup, "Window/Bingos"));

    // The bingo-chip request of the same friend is not held by the power-up cooldown.
    auto model = FriendHelpRequestPopupController::CreateModel(ann, *gifts);
    EXPECT_TRUE(model->GetCooldown(GiftMode::Powerups, START));
    EXPECT_FALSE(model->GetCooldown(GiftMode::Bingos, START));
    EXPECT_EQ(model->GetNextTime(GiftMode::Powerups), START - 600 + 3600);
    EXPECT_THROW(model->GetCooldown(static_cast<GiftMode>(7), START), std::out_of_range);

    // A send of another sender (the gifts popup) leaves this popup open.
    auto other = std::make_shared<GiftsList::SendingGiftsParams>();
    gifts->OnGiftsSent(other);
    Frame();
    EXPECT_NE(manager->FindPopup<FriendHelpRequestPopupController>(), nullptr);

    // The countdown reaches its moment: the button turns on without reopening the popup.
    clock.StepSeconds(3000);
    Frame(1.0);
    Frame(1.0);
    EXPECT_TRUE(view->IsButtonEnabled());

    // Its own send: one gift of the kind to that friend, then the popup closes.
    view->SendButtonClicked.Invoke();
    ASSERT_EQ(backend->sends.size(), 1u);
    EXPECT_EQ(backend->sends[0].friends, std::vector<std::string>{"ANN"});
    EXPECT_TRUE(overlay->IsWaitViewShowing());
    backend->sends[0].done();
    Frame();
    EXPECT_FALSE(overlay->IsWaitViewShowing());
    EXPECT_EQ(manager->FindPopup<FriendHelpRequestPopupController>(), nullptr);
}

TEST_F(FriendsPopupsTest, TheHelpRequestCountsPowerupsGivenAsAListOrAsItsJsonText) {
    auto ann = std::make_shared<FriendData>(Friend("ANN", {"added"}, "Ann"));
    auto* popup = manager->GetPopup<FriendHelpRequestPopupController>("Popups/Social/FriendHelpRequest", PopupMode::Unique);
    ASSERT_NE(popup, nullptr);
    popup->Setup(ann, "Me", gifts.get(), GiftMode::Powerups, &clock, overlay, manager, nullptr);
    manager->ShowPopup(popup, PopupMode::Unique);
    Frame();
    const struct {
        const char* reward;
        const char* count;
    } cases[] = {
        {R"({"Powerups": [{"Type": 1, "Count": 2}, {"Type": 1, "Count": 1}]})", "3"},
        {R"({"Powerups": "[{\"Type\": 1, \"Count\": 2}, {\"Type\": 1, \"Count\": 1}]"})", "3"},
        {R"({"Coins": 10})", "0"},
        {R"({"Powerups": 5})", "0"},
        {R"({"Powerups": "[{\"Type\": 1,"})", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reward);
        auto changed = std::make_shared<SocialConfig>(*config);
        changed->PowerupsGiftReward = Json::parse(c.reward);
        popup->view->Initialize(FriendHelpRequestPopupController::CreateModel(ann, *gifts), GiftMode::Powerups, &clock,
                                changed);
        EXPECT_EQ(Text(popup, "Window/Powerups/Value"), c.count);
        EXPECT_EQ(Text(popup, "Window/Text"), std::string("Send ") + c.count + " power-ups");
    }

    // A text that is not JSON, or one nested past the limit around a real entry, counts as none, and the
    // log says why.
    const std::string deep = std::string(300, '[') + R"({"Type": 1, "Count": 2})" + std::string(300, ']');
    const struct {
        std::string text;
        const char* error;
    } refused[] = {
        {R"([{"Type": 1,)", "is not JSON"},
        {deep, "nests deeper than 256 levels"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.error);
        auto changed = std::make_shared<SocialConfig>(*config);
        changed->PowerupsGiftReward = Json::object({{"Powerups", c.text}});
        engine::LogCapture log;
        popup->view->Initialize(FriendHelpRequestPopupController::CreateModel(ann, *gifts), GiftMode::Powerups, &clock,
                                changed);
        EXPECT_EQ(Text(popup, "Window/Powerups/Value"), "0");
        EXPECT_EQ(Text(popup, "Window/Text"), "Send 0 power-ups");
        EXPECT_TRUE(log.ContainsError(c.error));
    }
}

}  // namespace

TEST_F(FriendsPopupsTest, TheFriendInfoPopupShowsTheFriendsStatistics) {
    auto shown = std::make_shared<PlayerData>();
    shown->Statistic().SetBingo(42);
    shown->Statistic().CardsPlayed = 17;
    shown->Experience().SetLevel(7);
    shown->SetPuzzles({{"Rome", 4095}, {"Paris", 5}, {"Oslo", 4095}});
    shown->PersonalData().SetName("Pal", true);
    auto entry = std::make_shared<FriendData>(Friend("F-7", {"Friends"}, "Pal"));
    FriendInfoPopupController* popup = manager->ShowFriendInfoPopup(shown, entry, false, friends.get());
    ASSERT_NE(popup, nullptr);
    Frame();
    EXPECT_EQ(Text(popup, "Window/Name"), "Pal");
    EXPECT_EQ(Text(popup, "Window/UserId/Value"), "F-7");
    EXPECT_EQ(Text(popup, "Window/Stats/Bingos/Value"), "42");
    EXPECT_EQ(Text(popup, "Window/Stats/Cards/Value"), "17");
    // The first skin writes the completed collections alone.
    EXPECT_EQ(Text(popup, "Window/Stats/Collections/Value"), "2");
    EXPECT_EQ(Text(popup, "Window/Levels/Classic/Level"), "7");
    EXPECT_FALSE(popup->gameObject().Find("Window/Levels/VIP")->activeSelf());
    EXPECT_FALSE(popup->gameObject().Find("Window/Remove")->activeSelf());
}
