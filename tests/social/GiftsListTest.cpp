/*
 * Drives a GiftsList through a scripted backend and a clock moved by hand. A full refresh is two
 * requests in a row, friends and then inventory, and the tests play the answers themselves, so
 * they can look at the state in between. Claims and sends are booked as times in the shared
 * DailyPrizes, and the cooldown answers come from those times, the settings and the clock. Events
 * are collected in local lists to check how often and in which order they are raised.
 */
#include <gtest/gtest.h>

#include "player/DailyPrizes.h"
#include "social/GiftsList.h"
#include "social/SocialFixture.h"

namespace socialtest {
namespace {

// The list is built from prizes and config and is declared after them, so it is destroyed first.
// Friends, backend and clock come from the base fixture.
class GiftsListTest : public SocialTest {
protected:
    // Must stay longer than FRIENDS_INTERVAL: one test needs a moment when the friends are stale
    // and the gifts are not.
    static constexpr std::int64_t GIFTS_INTERVAL = 120;
    static constexpr std::int64_t CLAIM = 3600;
    static constexpr std::int64_t SEND = 86400;

    void SetUp() override {
        // The base goes first, since the list built at the end takes the base's friends and
        // backend.
        SocialTest::SetUp();
        config = std::make_shared<SocialConfig>();
        config->GiftsMinUpdateInterval = GIFTS_INTERVAL;
        config->ClaimGiftCooldown = CLAIM;
        config->SendGiftCooldown = SEND;
        // The two cooldowns differ from each other and from CLAIM, so a wrong one being used shows
        // in the expected times.
        config->GiftFromGameCooldown = 7200;
        config->GiftFromVIPCooldown = 5000;
        config->BingosGiftItemId = "gift_bingos";
        config->PowerupsGiftItemId = "gift_powerups";
        gifts = std::make_unique<GiftsList>(*friends, *backend, prizes, clock, config);
    }

    // Sender "Ann" gives SenderId "IDAnn" and SenderName "Ann"; without a sender CustomData stays
    // unset and the gift is anonymous.
    static services::ItemInstance Item(const std::string& itemId, const std::string& instance,
                                       std::optional<std::string> sender) {
        services::ItemInstance item;
        item.ItemId = itemId;
        item.ItemInstanceId = instance;
        if (sender) item.CustomData = std::map<std::string, std::string>{{"SenderId", "ID" + *sender}, {"SenderName", *sender}};
        return item;
    }
    // A full refresh: friends, then the inventory.
    void Refresh(std::vector<FriendData> entries, std::vector<services::ItemInstance> items) {
        // Both lists must be due for a refresh here, or there is no request for the answers below;
        // a second call in one test steps the clock first.
        gifts->UpdateFromServer();
        backend->AnswerFriends(std::move(entries));
        services::GetUserInventoryResult inventory;
        inventory.Inventory = std::move(items);
        backend->AnswerInventory(inventory);
    }
    // Takes the first count gifts in list order. The index is unchecked, so count may not exceed
    // the gifts held. A missing sender becomes an empty id.
    static std::vector<GiftItemDTO> Claims(const Gifts& kind, int count, bool sendBack) {
        std::vector<GiftItemDTO> claims;
        for (int i = 0; i < count; ++i) {
            const GiftItem& item = kind.GiftItems[static_cast<std::size_t>(i)];
            claims.push_back({"x", item.SenderId.value_or(""), item.ItemInstanceId, sendBack});
        }
        return claims;
    }

    DailyPrizes prizes;
    std::shared_ptr<SocialConfig> config;
    std::unique_ptr<GiftsList> gifts;
};

TEST_F(GiftsListTest, ARefreshReadsFriendsThenTheInventoryAndSortsTheGifts) {
    // The kinds are null until the first inventory has been read.
    EXPECT_EQ(gifts->BingoGifts, nullptr);
    int changes = 0;
    std::vector<bool> answers;
    auto c = gifts->Changed.Add([&] { ++changes; });
    auto u = gifts->UpdatedFromServer.Add([&](bool ok) { answers.push_back(ok); });
    std::vector<services::ItemInstance> items;
    // b0 to b3 are Ann's and b4 to b6 Bob's: Ann leads by four to three.
    for (int i = 0; i < 7; ++i) items.push_back(Item("gift_bingos", "b" + std::to_string(i), i < 4 ? "Ann" : "Bob"));
    items.push_back(Item("gift_powerups", "p0", std::nullopt));
    // Not one of the two gift ids, so it adds to neither kind although it names a sender.
    items.push_back(Item("coins_pack", "c0", "Ann"));
    gifts->UpdateFromServer();
    EXPECT_TRUE(backend->inventoryRequests.empty());  // friends first
    backend->AnswerFriends(std::vector<FriendData>{Friend("F1", {"invite_reward"}), Friend("F2", {"invited_reward"})});
    EXPECT_EQ(changes, 0);  // the friends' change waits for the inventory
    services::GetUserInventoryResult inventory;
    inventory.Inventory = items;
    backend->AnswerInventory(inventory);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(answers, std::vector<bool>{true});
    ASSERT_NE(gifts->BingoGifts, nullptr);
    EXPECT_EQ(gifts->BingoGifts->GiftItems.size(), 7u);
    EXPECT_EQ(gifts->BingoGifts->MainSenderName, "Ann");
    EXPECT_EQ(gifts->BingoGifts->SendersCount, 2);
    // Seven are held, but the count stops at five, the size of the claim made below.
    EXPECT_EQ(gifts->GetGiftsCount(GiftMode::Bingos), 5);
    // An anonymous gift is kept, yet it counts as no sender and gives the kind no main name.
    const GiftItem& anonymous = gifts->PowerupsGifts->GiftItems.at(0);
    EXPECT_FALSE(anonymous.SenderId.has_value());
    EXPECT_FALSE(anonymous.SenderName.has_value());
    EXPECT_EQ(gifts->PowerupsGifts->SendersCount, 0);
    EXPECT_FALSE(gifts->PowerupsGifts->MainSenderName.has_value());

    // Badge at the clock's start (nothing ever claimed): game gift 1, five bingos, one power-up,
    // one invite and one invited reward; VIP adds its gift.
    EXPECT_EQ(gifts->GetGiftsCount(false), 1 + 5 + 1 + 1 + 1);
    // Ten in the club against nine outside it.
    EXPECT_EQ(gifts->GetGiftsCount(true), 1 + 1 + 5 + 1 + 1 + 1);

    // Claiming five leaves two; the kind's claim time moves, the other's does not.
    auto claims = Claims(*gifts->BingoGifts, 5, true);
    // The kind follows from the argument's place: chips first, power-ups second. b0 to b4 go,
    // which leaves b5 and b6, both Bob's.
    gifts->ClaimGifts(&claims, nullptr);
    EXPECT_EQ(gifts->BingoGifts->GiftItems.size(), 2u);
    EXPECT_EQ(gifts->BingoGifts->MainSenderName, "Bob");
    EXPECT_EQ(prizes.LastClaimBingosGiftsTime(), START);
    EXPECT_EQ(prizes.LastClaimPowerupsGiftsTime(), 0);
    EXPECT_EQ(prizes.SentBingosGifts().at("IDAnn"), START);  // sent back
    // One change from the refresh and one from the claim.
    EXPECT_EQ(changes, 2);
}

TEST_F(GiftsListTest, RefreshFailuresAndTheIntervalPassingOnTheFriendsChange) {
    // Done before subscribing, so its events are not in heard.
    Refresh({}, {Item("gift_bingos", "b0", "Ann")});
    std::vector<std::string> heard;
    auto c = gifts->Changed.Add([&] { heard.push_back("changed"); });
    auto u = gifts->UpdatedFromServer.Add([&](bool ok) { heard.push_back(ok ? "true" : "false"); });

    // The friends list is stale, the gifts are not: answered at once, then the friends' change.
    clock.StepSeconds(FRIENDS_INTERVAL);
    gifts->UpdateFromServer();
    backend->AnswerFriends(std::vector<FriendData>{});
    EXPECT_TRUE(backend->inventoryRequests.empty());
    EXPECT_EQ(heard, (std::vector<std::string>{"true", "changed"}));

    // A failed friends refresh asks for no inventory.
    heard.clear();
    // Both lists are stale again, so this time the friends' answer decides the outcome.
    clock.StepSeconds(GIFTS_INTERVAL);
    gifts->UpdateFromServer();
    backend->AnswerFriends(std::nullopt);
    EXPECT_TRUE(backend->inventoryRequests.empty());
    EXPECT_EQ(heard, std::vector<std::string>{"false"});

    // A failed inventory read keeps the gifts.
    heard.clear();
    // The clock has not moved: a failed refresh does not count as an update, so the friends are
    // asked for again.
    gifts->UpdateFromServer();
    backend->AnswerFriends(std::vector<FriendData>{});
    backend->AnswerInventory(std::nullopt);
    EXPECT_EQ(heard, std::vector<std::string>{"false"});
    EXPECT_EQ(gifts->BingoGifts->GiftItems.size(), 1u);

    // Edits of the friends list outside a refresh reach the gifts badge.
    heard.clear();
    // Pushed straight into the list, past AddFriend, so the one change heard belongs to the
    // removal.
    friends->Friends.push_back(std::make_shared<FriendData>(Friend("F1", {})));
    friends->RemoveFriend(friends->Friends.back());
    backend->AnswerTags(true);
    EXPECT_EQ(heard, std::vector<std::string>{"changed"});
}

TEST_F(GiftsListTest, ClaimsWaitStrictlyLongerThanTheirCooldowns) {
    Refresh({}, {Item("gift_bingos", "b0", "Ann"), Item("gift_powerups", "p0", "Ann")});
    // These claims are booked at START, the zero point of the cases below.
    gifts->ClaimGiftFromGame();
    gifts->ClaimGiftFromVIP();
    std::vector<GiftItemDTO> bingo = Claims(*gifts->BingoGifts, 0, false);
    gifts->ClaimGifts(&bingo, nullptr);  // an empty claim still books the time
    // Seconds since the claims, then whether each gift may be claimed at that moment.
    struct Case {
        std::int64_t after;
        bool game, vip, bingo;
    };
    // The offsets come in pairs, the exact cooldown and one second more: 3600 is still too early
    // for the chips, 3601 is enough.
    for (const Case& c : {Case{CLAIM, false, false, false}, Case{CLAIM + 1, false, false, true},
                          Case{5000, false, false, true}, Case{5001, false, true, true}, Case{7200, false, true, true},
                          Case{7201, true, true, true}}) {
        SCOPED_TRACE(c.after);
        // Set from START and not stepped, so the offsets do not add up.
        clock.SetUtc(engine::DateTime::FromUnixSeconds(START + c.after));
        EXPECT_EQ(gifts->HasGiftFromGame(), c.game);
        EXPECT_EQ(gifts->HasGiftFromVIP(), c.vip);
        EXPECT_EQ(gifts->CanClaimBingo(), c.bingo);
    }
    // This is the last second of the wait: at START + 3600 itself the claim is still refused.
    EXPECT_EQ(gifts->GetNextGiftsTime(GiftMode::Bingos), START + CLAIM);
    // Last claim, now and gifts held: 3601 seconds have passed in both calls, but without a gift
    // there is nothing to claim.
    EXPECT_TRUE(gifts->CanClaimGift(0, CLAIM + 1, 1));
    EXPECT_FALSE(gifts->CanClaimGift(0, CLAIM + 1, 0));
    // A value outside the enum throws instead of falling back to one of the kinds.
    EXPECT_THROW(gifts->GetGiftsCount(static_cast<GiftMode>(2)), std::out_of_range);
    EXPECT_THROW(gifts->GetItemIdByGiftMode(static_cast<GiftMode>(-1)), std::out_of_range);
}

TEST_F(GiftsListTest, TheNextGiftTimeIsTheEarliestClaimableKind) {
    // With no gifts held, chips and power-ups are left out although they were never claimed; the
    // game's 7200 and the club's 5000 seconds decide.
    prizes.SetLastClaimGameGiftTime(START);
    prizes.SetLastClaimVIPGiftTime(START);
    Refresh({}, {});
    EXPECT_EQ(gifts->GetNextMinGiftTime(false), START + 7200);
    EXPECT_EQ(gifts->GetNextMinGiftTime(true), START + 5000);
    // With a power-up held its time counts: START - 1000 + 3600 is START + 2600, earlier than the
    // club's START + 5000.
    prizes.SetLastClaimPowerupsGiftsTime(START - 1000);
    clock.StepSeconds(GIFTS_INTERVAL);
    Refresh({}, {Item("gift_powerups", "p0", "Ann")});
    EXPECT_EQ(gifts->GetNextMinGiftTime(true), START - 1000 + CLAIM);
}

TEST_F(GiftsListTest, SendingRecordsTheFriendsOnlyOnSuccessAndTheSendCooldownIncludesItsEnd) {
    std::vector<GiftsList::SendingGiftsParamsPtr> sent, failed;
    auto a = gifts->GiftsSent.Add([&](auto p) { sent.push_back(p); });
    auto b = gifts->GiftsSentError.Add([&](auto p) { failed.push_back(p); });
    auto params = std::make_shared<GiftsList::SendingGiftsParams>();
    params->mode = GiftMode::Powerups;
    params->selectedFriends = {"F1", "F2"};
    params->playerName = "Me";
    gifts->SendGifts(params);
    auto refused = backend->TakeSend();
    EXPECT_EQ(refused.itemId, "gift_powerups");
    EXPECT_EQ(refused.senderName, "Me");
    refused.error();
    // Compared by pointer: the event hands back the very object that was sent.
    EXPECT_EQ(failed, std::vector<GiftsList::SendingGiftsParamsPtr>{params});
    EXPECT_TRUE(prizes.SentPowerupsGifts().empty());
    EXPECT_TRUE(gifts->CanSendGift("F1", GiftMode::Powerups));

    // A refused send books nothing, so the same parameters can be sent again at once.
    gifts->SendGifts(params);
    backend->TakeSend().done();
    EXPECT_EQ(sent, std::vector<GiftsList::SendingGiftsParamsPtr>{params});
    EXPECT_EQ(gifts->SentPowerupsGifts().at("F2"), START);
    EXPECT_TRUE(gifts->SentBingosGifts().empty());
    EXPECT_EQ(gifts->GetNextSendTime("F1", GiftMode::Powerups), START + SEND);
    // Never sent in this mode gives 0; the two modes keep separate times.
    EXPECT_EQ(gifts->GetNextSendTime("F1", GiftMode::Bingos), 0);
    clock.StepSeconds(SEND - 1);
    EXPECT_FALSE(gifts->CanSendGift("F1", GiftMode::Powerups));
    EXPECT_TRUE(gifts->CanSendGift("F1", GiftMode::Bingos));
    // Exactly 86400 seconds are enough here, unlike a claim, which needs one second more.
    clock.StepSeconds(1);
    EXPECT_TRUE(gifts->CanSendGift("F1", GiftMode::Powerups));
}

TEST_F(GiftsListTest, AFriendAddedWithAnInviteRewardIsAnnouncedAndConnectionsResetBothLists) {
    std::vector<std::string> announced;
    auto a = gifts->FriendWithInviteRewardAdded.Add([&](FriendPtr f) { announced.push_back(f->PlayFabId); });
    friends->AddFriend(std::make_shared<FriendData>(Friend("N1", {})));
    // The tags in the backend's answer decide: N1 comes back with the reward and is announced, N2
    // without it is not.
    backend->TakeAddition().answer(AddAnswer(true, std::nullopt, {"invite_reward"}));
    friends->AddFriend(std::make_shared<FriendData>(Friend("N2", {})));
    backend->TakeAddition().answer(AddAnswer(true, std::nullopt, {}));
    EXPECT_EQ(announced, std::vector<std::string>{"N1"});

    friends->Start();
    gifts->Start();
    // A finished refresh first, so that the connection below has something to reset.
    Refresh({}, {});
    // The gifts list is reset from the friends list's Connected, so the friends are reset first.
    bool friendsResetFirst = false;
    auto g = gifts->Connected.Add([&] { friendsResetFirst = !friends->WasUpdatedFromServer(); });
    Connect();
    EXPECT_TRUE(friendsResetFirst);
    EXPECT_FALSE(gifts->WasUpdatedFromServer());
    // No time has passed since the refresh; the inventory is asked for again because the
    // connection cleared the updated state.
    gifts->UpdateFromServer();
    backend->AnswerFriends(std::vector<FriendData>{});
    EXPECT_EQ(backend->inventoryRequests.size(), 1u);
}

}  // namespace
}  // namespace socialtest
