#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/Dto.h"
#include "core/config/SocialConfig.h"
#include "engine/Event.h"
#include "player/DailyPrizes.h"
#include "social/FriendsList.h"
#include "social/ServerEntity.h"

// One received gift.
struct GiftItem {
    std::string ItemInstanceId;
    std::optional<std::string> SenderId;
    std::optional<std::string> SenderName;
};

// The received gifts of one kind, in inventory order.
class Gifts {
public:
    static constexpr int MAX_ACTIVE_ITEMS_COUNT = 5;

    std::vector<GiftItem> GiftItems;
    // The sender name that occurs most often; none when no gift has a name.
    std::optional<std::string> MainSenderName;
    int SendersCount = 0;

    explicit Gifts(int capacity = 0) { GiftItems.reserve(static_cast<std::size_t>(capacity > 0 ? capacity : 0)); }

    // Only the first five gifts of a kind can be claimed at a time.
    int GetActiveItemsCount() const;
    void RemoveItemsByIds(const std::vector<GiftItemDTO>& ids);
    void ProcessSendersNames();

private:
    std::map<std::string, int> itemsCountBySenders;
};

// The gifts friends sent, the game's and the VIP club's daily gifts, the claim and send cooldowns
// and the gifts badge. Its refresh refreshes the friends list first. Main thread only.
class GiftsList : public ServerEntity {
public:
    // One send request; the same object comes back in GiftsSent or GiftsSentError.
    struct SendingGiftsParams {
        GiftMode mode = GiftMode::Bingos;
        std::vector<std::string> selectedFriends;
        std::string playerName;
    };
    using SendingGiftsParamsPtr = std::shared_ptr<SendingGiftsParams>;

    engine::Event<FriendPtr> FriendWithInviteRewardAdded;
    engine::Event<SendingGiftsParamsPtr> GiftsSent;
    engine::Event<SendingGiftsParamsPtr> GiftsSentError;

    // None until the first successful refresh.
    std::shared_ptr<Gifts> BingoGifts;
    std::shared_ptr<Gifts> PowerupsGifts;

    GiftsList(FriendsList& friendsList, PlayFabManager& playFabManager, IGiftsData& giftsData,
              ITimeProvider& timeProvider, std::shared_ptr<SocialConfig> config);
    ~GiftsList() override;

    const SocialConfig& Config() const { return *config; }

    void SubscribeOnPlayfab() override;
    void UpdateFromServer() override;
    void MakeRequest() override;

    int GetGiftsCount(bool inVip) const;
    std::int64_t GetNextMinGiftTime(bool inVIP) const;
    bool HasGiftFromGame() const;
    bool HasGiftFromVIP() const;
    bool CanClaimGift(GiftMode mode) const;
    bool CanClaimBingo() const;
    bool CanClaimPowerups() const;
    int GetGiftsCount(GiftMode mode) const;
    std::int64_t GetNextGiftsTime(GiftMode mode) const;
    // Strictly more than ClaimGiftCooldown since the last claim, and a gift to claim.
    bool CanClaimGift(std::int64_t lastClaimTime, std::int64_t now, int giftsCount) const;

    void ClaimGiftFromGame();
    void ClaimGiftFromVIP();
    // After a successful "ClaimGifts" call; a kind given as none keeps its last claim time.
    void ClaimGifts(const std::vector<GiftItemDTO>* claimedBingoGifts, const std::vector<GiftItemDTO>* claimedPowerupsGifts);
    void SendGifts(const SendingGiftsParamsPtr& params);
    void ClaimInviteReward(const FriendPtr& friendData) { friendsList->ClaimInviteReward(friendData); }
    void ClaimInvitedReward(const FriendPtr& friendData) { friendsList->ClaimInvitedReward(friendData); }

    std::vector<FriendPtr> GetInviteRewards() const { return friendsList->GetFriendsWithInviteReward(); }
    std::vector<FriendPtr> GetInvitedRewards() const { return friendsList->GetFriendsWithInvitedReward(); }
    // Throws std::out_of_range ("giftMode") for a mode that names no kind.
    const std::string& GetItemIdByGiftMode(GiftMode mode) const;
    const std::map<std::string, std::int64_t>& SentBingosGifts() const { return giftsData->SentBingosGifts(); }
    const std::map<std::string, std::int64_t>& SentPowerupsGifts() const { return giftsData->SentPowerupsGifts(); }
    // The per-friend send cooldown every sender applies: none recorded, or at least SendGiftCooldown
    // since the last gift of that kind.
    bool CanSendGift(const std::string& friendId, GiftMode mode) const;
    // When the friend can get the next gift of that kind; 0 when none was sent.
    std::int64_t GetNextSendTime(const std::string& friendId, GiftMode mode) const;

    // The claimed events of the friends list.
    engine::Event<FriendPtr>& InviteRewardClaimed() { return friendsList->InviteRewardClaimed; }
    engine::Event<>& InviteRewardClaimedError() { return friendsList->InviteRewardClaimedError; }
    engine::Event<FriendPtr>& InvitedRewardClaimed() { return friendsList->InvitedRewardClaimed; }
    engine::Event<>& InvitedRewardClaimedError() { return friendsList->InvitedRewardClaimedError; }

    void OnFriendWithInviteRewardAdded(const FriendPtr& f) { FriendWithInviteRewardAdded.Invoke(f); }
    void OnGiftsSent(const SendingGiftsParamsPtr& p) { GiftsSent.Invoke(p); }
    void OnGiftsSentError(const SendingGiftsParamsPtr& p) { GiftsSentError.Invoke(p); }

private:
    std::int64_t Now() const;
    std::int64_t LastClaimTime(GiftMode mode) const;
    const std::shared_ptr<Gifts>& GiftsOf(GiftMode mode) const;
    void OnInventory(bool success, const services::GetUserInventoryResult* inventory);

    std::shared_ptr<SocialConfig> config;
    IGiftsData* giftsData;
    FriendsList* friendsList;
    engine::Subscription friendsChanged;
    engine::Subscription friendAdded;
    engine::Subscription friendsUpdated;
};
