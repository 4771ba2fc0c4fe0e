#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "backend/DeviceIdentity.h"
#include "backend/LoginStates.h"
#include "backend/ManualTimeProvider.h"
#include "backend/PlayFabManager.h"
#include "backend/PlayFabPlayerConverter.h"
#include "core/Dispatcher.h"
#include "player/PlayerFixture.h"
#include "server/BackendServer.h"
#include "services/playfab/PlayFabClient.h"
#include "social/FacebookManager.h"
#include "social/GiftsList.h"

namespace {

using player_test::PlayerFixture;
using player_test::TempFolder;

// Two players, each a game with a data folder and a phone of its own, against one backend server.
// The games take turns on this process (one world at a time), as two phones would over time.
class TwoPlayersTest : public PlayerFixture {
protected:
    struct Phone {
        TempFolder folder;
        std::string device;
        std::string account;
    };

    void SetUp() override {
        PlayerFixture::SetUp();
        ResetStatics();
        backendserver::ServiceOptions options;
        options.databasePath = (folder.path() / "server.db").string();
        server = std::make_unique<backendserver::BackendServer>(options);
        ASSERT_GT(server->Start(0), 0);
        ann.device = "phone-ann";
        bob.device = "phone-bob";
    }
    void TearDown() override {
        Close();
        server.reset();
        ResetStatics();
        PlayerFixture::TearDown();
    }
    static void ResetStatics() {
        DeviceIdentity::ResetForTests();
        PlayFabDeviceUtility::ResetForTests();
        OfflineState::ResetForTests();
        FacebookManager::ResetForTests();
        Dispatcher::ClearPending();
    }

    // Starts the phone's game up to a logged-in backend with its friends and gifts lists.
    void Open(Phone& phone) {
        Close();
        PersistenceManager::SetPersistence(nullptr);
        world.reset();
        engine::WorldOptions options;
        options.clock = std::make_unique<engine::ManualClock>();
        world = std::make_unique<engine::World>(std::move(options));
        world->SetDataPath(phone.folder.path().string());
        ResetStatics();
        world->Device().deviceUniqueIdentifier = phone.device;
        client = std::make_shared<services::PlayFabClient>();
        client->SetServerUrl(server->Url());
        Player& player = StartPlayer();
        GameContext::SetBingoConfig(config);
        Dispatcher::Initialize();
        manager = engine::GameObject::Create("PlayFabManager")->AddComponent<PlayFabManager>();
        manager->SetClient(client);
        manager->SetCanPauseGame(true);
        manager->Initialize(20, &player, nullptr, nullptr, config, PlayfabMode::Enabled);
        ASSERT_TRUE(WaitUntil([&] { return manager->IsConnected(); }));
        phone.account = manager->PlayFabId();
        friends = std::make_unique<FriendsList>(*manager, clock, nullptr, 0);
        gifts = std::make_unique<GiftsList>(*friends, *manager, player.DailyPrizes(), clock, config->SocialConfig());
    }
    void Close() {
        gifts.reset();
        friends.reset();
        if (client) client->WaitForIdle();
        if (PlayFabManager* m = PlayFabManager::Instance()) engine::DestroyImmediate(&m->gameObject());
        manager = nullptr;
    }

    // Frames without game time until done (the answers come over the network).
    bool WaitUntil(const std::function<bool()>& done, double limit = 20) {
        auto start = std::chrono::steady_clock::now();
        while (!done()) {
            if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(limit)) return false;
            world->Step(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A refresh of the list, answered.
    bool Refresh(ServerEntity& list) {
        std::optional<bool> result;
        auto s = list.UpdatedFromServer.Add([&](bool ok) { result = ok; });
        list.Invalidate();
        list.UpdateFromServer();
        return WaitUntil([&] { return result.has_value(); }) && *result;
    }
    // The claim of the received gifts of a kind through the backend; whether it succeeded.
    std::optional<bool> Claim(const std::vector<GiftItemDTO>& items) {
        std::optional<bool> result;
        manager->ClaimGifts(items, "Bob", [&] { result = true; }, [&] { result = false; });
        WaitUntil([&] { return result.has_value(); });
        return result;
    }
    std::vector<GiftItemDTO> BingoClaims() const {
        std::vector<GiftItemDTO> items;
        if (!gifts->BingoGifts) return items;
        for (const GiftItem& gift : gifts->BingoGifts->GiftItems)
            items.push_back({gifts->Config().BingosGiftItemId, gift.SenderId.value_or(""), gift.ItemInstanceId, false});
        return items;
    }

    std::unique_ptr<backendserver::BackendServer> server;
    std::shared_ptr<services::PlayFabClient> client;
    PlayFabManager* manager = nullptr;
    ManualTimeProvider clock{engine::DateTime::FromUnixSeconds(1'800'000'000)};
    std::unique_ptr<FriendsList> friends;
    std::unique_ptr<GiftsList> gifts;
    Phone ann, bob;
};

TEST_F(TwoPlayersTest, OnePlayerAddsAndGivesTheOtherAcceptsAndClaimsOnce) {
    Open(bob);
    const std::string bobId = bob.account;
    ASSERT_FALSE(bobId.empty());

    // Ann finds Bob by his id as he would read it to her, adds him and sends him bingo chips.
    Open(ann);
    ASSERT_NE(ann.account, bobId);
    FriendPtr found;
    auto loaded = friends->PlayerProfileLoaded.Add([&](FriendPtr f) { found = f; });
    friends->LoadPlayerProfile(FriendsList::NormalizePlayfabId("  " + bobId + " "));
    ASSERT_TRUE(WaitUntil([&] { return found != nullptr; }));
    EXPECT_EQ(found->PlayFabId, bobId);
    bool added = false;
    auto addedSub = friends->FriendAdded.Add([&](FriendPtr, bool) { added = true; });
    friends->AddFriend(found);
    ASSERT_TRUE(WaitUntil([&] { return added; }));
    ASSERT_TRUE(Refresh(*friends));
    ASSERT_EQ(friends->Friends.size(), 1u);
    EXPECT_EQ(friends->Friends[0]->PlayFabId, bobId);

    auto params = std::make_shared<GiftsList::SendingGiftsParams>();
    params->mode = GiftMode::Bingos;
    params->selectedFriends = {bobId};
    params->playerName = "Ann";
    bool sent = false;
    auto sentSub = gifts->GiftsSent.Add([&](GiftsList::SendingGiftsParamsPtr p) { sent = p == params; });
    gifts->SendGifts(params);
    ASSERT_TRUE(WaitUntil([&] { return sent; }));
    // The per-friend cooldown starts from the moment of sending.
    EXPECT_FALSE(gifts->CanSendGift(bobId, GiftMode::Bingos));
    EXPECT_TRUE(gifts->CanSendGift(bobId, GiftMode::Powerups));
    clock.StepSeconds(static_cast<double>(gifts->Config().SendGiftCooldown));
    EXPECT_TRUE(gifts->CanSendGift(bobId, GiftMode::Bingos));

    // Bob sees Ann's invitation and her gift; he accepts and claims it.
    Open(bob);
    ASSERT_TRUE(Refresh(*friends));
    ASSERT_EQ(friends->Invitations.size(), 1u);
    FriendPtr inviter = friends->Invitations[0];
    EXPECT_EQ(inviter->PlayFabId, ann.account);
    bool accepted = false;
    auto acceptedSub = friends->InvitationAccepted.Add([&](FriendPtr) { accepted = true; });
    friends->AcceptInvitation(inviter);
    ASSERT_TRUE(WaitUntil([&] { return accepted; }));
    ASSERT_TRUE(Refresh(*friends));
    EXPECT_TRUE(friends->Invitations.empty());
    ASSERT_EQ(friends->Friends.size(), 1u);

    ASSERT_TRUE(Refresh(*gifts));
    ASSERT_TRUE(gifts->BingoGifts);
    ASSERT_EQ(gifts->BingoGifts->GiftItems.size(), 1u);
    EXPECT_EQ(gifts->BingoGifts->GiftItems[0].SenderId, ann.account);
    EXPECT_EQ(gifts->BingoGifts->MainSenderName, "Ann");
    std::vector<GiftItemDTO> claims = BingoClaims();
    EXPECT_EQ(Claim(claims), true);
    gifts->ClaimGifts(&claims, nullptr);
    EXPECT_TRUE(gifts->BingoGifts->GiftItems.empty());
    // The same gift claimed again (an answer lost, a second phone) is refused, so nothing is granted twice.
    EXPECT_EQ(Claim(claims), false);
    ASSERT_TRUE(Refresh(*gifts));
    EXPECT_TRUE(gifts->BingoGifts->GiftItems.empty());

    // Bob cannot claim, in Ann's name, a gift that is hers.
    std::vector<GiftItemDTO> hers{{gifts->Config().BingosGiftItemId, bobId, "no-such-gift", false}};
    EXPECT_EQ(Claim(hers), false);
}

}  // namespace
