/*
 * Keeps the gifts received from friends and decides when gifts may be claimed or sent. A refresh
 * runs in two stages: the friends list first, then the player's inventory, from which OnInventory
 * builds one Gifts object for each kind. The times of past claims and sends live in giftsData, and
 * each cooldown is worked out from them and the config when asked. Claims and successful sends
 * update those times first and raise their event afterwards, so listeners see the new state.
 */
#include "social/GiftsList.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "backend/ITimeProvider.h"
#include "backend/PlayFabManager.h"
#include "services/playfab/PlayFabModels.h"

namespace {

std::out_of_range GiftModeOutOfRange() {
    return std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'giftMode')");
}

}  // namespace

// With 7 gifts held this gives 5, with 3 it gives 3. The rest stay in GiftItems and move up once
// earlier ones are removed.
int Gifts::GetActiveItemsCount() const {
    return std::min(static_cast<int>(GiftItems.size()), MAX_ACTIVE_ITEMS_COUNT);
}

// Removes at most one gift for each id and skips ids that aren't held; the others keep their
// order. The sender summary isn't touched, so ProcessSendersNames has to follow.
void Gifts::RemoveItemsByIds(const std::vector<GiftItemDTO>& ids) {
    for (const GiftItemDTO& id : ids) {
        auto it = std::find_if(GiftItems.begin(), GiftItems.end(),
                               [&](const GiftItem& item) { return item.ItemInstanceId == id.InstanceId; });
        if (it != GiftItems.end()) GiftItems.erase(it);
    }
}

// Rebuilds the summary from nothing, so it can be called after any change to GiftItems. Gifts
// without a name count neither for MainSenderName nor for SendersCount.
void Gifts::ProcessSendersNames() {
    itemsCountBySenders.clear();
    MainSenderName.reset();
    int best = 0;
    for (const GiftItem& item : GiftItems) {
        if (!item.SenderName || item.SenderName->empty()) continue;
        int count = ++itemsCountBySenders[*item.SenderName];
        // The comparison is strict, so on a tie the name that reached the count first stays. For
        // A, B, B, A the result is B: it gets to 2 before A does.
        if (count > best) {
            best = count;
            MainSenderName = item.SenderName;
        }
    }
    SendersCount = static_cast<int>(itemsCountBySenders.size());
}

// The base class is initialized before the members, so it reads the interval while the parameter
// still holds the config; the move comes later. A null config gives an interval of 0 and a default
// SocialConfig, so the member is never null.
GiftsList::GiftsList(FriendsList& friendsList, PlayFabManager& playFabManager, IGiftsData& giftsData,
                     ITimeProvider& timeProvider, std::shared_ptr<SocialConfig> config)
    : ServerEntity(playFabManager, timeProvider, config ? config->GiftsMinUpdateInterval : 0),
      config(config ? std::move(config) : std::make_shared<SocialConfig>()),
      giftsData(&giftsData),
      friendsList(&friendsList) {
    friendsChanged = friendsList.Changed.Add([this] {
        // A friends refresh that went on to read the inventory announces its change itself.
        if (!isUpdating) OnChanged();
    });
    friendAdded = friendsList.FriendAdded.Add([this](FriendPtr entry, bool) {
        // Only friends who bring an invite reward are announced; a null entry is ignored.
        if (entry && FriendsList::DoesFriendHaveInviteReward(*entry)) OnFriendWithInviteRewardAdded(entry);
    });
}

GiftsList::~GiftsList() = default;

std::int64_t GiftsList::Now() const { return timeProvider->GetUtcTime(); }

void GiftsList::SubscribeOnPlayfab() {
    // Reset right after the friends list.
    connectedSubscription = friendsList->Connected.Add([this] { PlayFabManager_Connected(); });
}

void GiftsList::UpdateFromServer() {
    if (isUpdating) return;
    isUpdating = true;
    // Connected before the refresh starts, so that even an immediate answer is caught. A missed
    // answer would leave isUpdating set, and later calls would return at the guard above.
    friendsUpdated = friendsList->UpdatedFromServer.Add([this](bool result) {
        // Listens for one answer only. Otherwise a friends refresh started elsewhere would also
        // set off an inventory request.
        friendsUpdated.Reset();
        isUpdating = false;
        // Without fresh friends the inventory isn't read, and the gifts already held stay as they
        // are.
        if (!result) {
            OnUpdated(false);
            return;
        }
        // The qualified name calls the base version. A plain call would enter this override again
        // and refresh the friends in a loop.
        ServerEntity::UpdateFromServer();
    });
    friendsList->UpdateFromServer();
}

void GiftsList::MakeRequest() {
    // The answer can come after this object is gone, so the callback checks the token before it
    // touches this.
    std::weak_ptr<int> alive = Alive();
    playFabManager->GetUserInventory([this, alive](bool success, const services::GetUserInventoryResult* inventory) {
        if (alive.lock()) OnInventory(success, inventory);
    });
}

void GiftsList::OnInventory(bool success, const services::GetUserInventoryResult* inventory) {
    // A success without an inventory counts as a failure.
    success = success && inventory;
    if (success) {
        // Both lists are built aside and replace the old ones only when complete, so a failed
        // answer keeps the previous gifts. The inventory size is an upper limit for either list.
        auto bingos = std::make_shared<Gifts>(static_cast<int>(inventory->Inventory.size()));
        auto powerups = std::make_shared<Gifts>(static_cast<int>(inventory->Inventory.size()));
        for (const services::ItemInstance& item : inventory->Inventory) {
            Gifts* target = nullptr;
            if (item.ItemId == config->BingosGiftItemId)
                target = bingos.get();
            else if (item.ItemId == config->PowerupsGiftItemId)
                target = powerups.get();
            // The inventory holds other items too; only the two configured gift ids are taken.
            if (!target) continue;
            GiftItem gift{item.ItemInstanceId, std::nullopt, std::nullopt};
            if (item.CustomData) {
                if (auto it = item.CustomData->find("SenderId"); it != item.CustomData->end()) gift.SenderId = it->second;
                if (auto it = item.CustomData->find("SenderName"); it != item.CustomData->end())
                    gift.SenderName = it->second;
            }
            target->GiftItems.push_back(std::move(gift));
        }
        bingos->ProcessSendersNames();
        powerups->ProcessSendersNames();
        BingoGifts = std::move(bingos);
        PowerupsGifts = std::move(powerups);
    }
    ProcessResponse(success);
}

// The pointer returned is null until the first successful refresh, so callers check it.
const std::shared_ptr<Gifts>& GiftsList::GiftsOf(GiftMode mode) const {
    switch (mode) {
        case GiftMode::Bingos: return BingoGifts;
        case GiftMode::Powerups: return PowerupsGifts;
    }
    // Reached only with a value outside the enum's named modes, such as one made by a cast.
    throw GiftModeOutOfRange();
}

std::int64_t GiftsList::LastClaimTime(GiftMode mode) const {
    switch (mode) {
        case GiftMode::Bingos: return giftsData->LastClaimBingosGiftsTime();
        case GiftMode::Powerups: return giftsData->LastClaimPowerupsGiftsTime();
    }
    throw GiftModeOutOfRange();
}

const std::string& GiftsList::GetItemIdByGiftMode(GiftMode mode) const {
    switch (mode) {
        case GiftMode::Bingos: return config->BingosGiftItemId;
        case GiftMode::Powerups: return config->PowerupsGiftItemId;
    }
    throw GiftModeOutOfRange();
}

bool GiftsList::HasGiftFromGame() const {
    // Strict: with a last claim at 1000 and a cooldown of 100, the gift is not ready at 1100 but
    // is at 1101.
    return Now() - giftsData->LastClaimGameGiftTime() > config->GiftFromGameCooldown;
}

bool GiftsList::HasGiftFromVIP() const {
    return Now() - giftsData->LastClaimVIPGiftTime() > config->GiftFromVIPCooldown;
}

bool GiftsList::CanClaimGift(std::int64_t lastClaimTime, std::int64_t now, int giftsCount) const {
    return now - lastClaimTime > config->ClaimGiftCooldown && giftsCount > 0;
}

int GiftsList::GetGiftsCount(GiftMode mode) const {
    const auto& gifts = GiftsOf(mode);
    return gifts ? gifts->GetActiveItemsCount() : 0;
}

bool GiftsList::CanClaimGift(GiftMode mode) const {
    return CanClaimGift(LastClaimTime(mode), Now(), GetGiftsCount(mode));
}

bool GiftsList::CanClaimBingo() const { return CanClaimGift(GiftMode::Bingos); }
bool GiftsList::CanClaimPowerups() const { return CanClaimGift(GiftMode::Powerups); }

std::int64_t GiftsList::GetNextGiftsTime(GiftMode mode) const {
    return LastClaimTime(mode) + config->ClaimGiftCooldown;
}

// The number for the badge. With the game's gift ready, no VIP, 7 bingo gifts claimable, powerups
// cooling down and 2 invite rewards it is 1 + 5 + 0 + 2 = 8.
int GiftsList::GetGiftsCount(bool inVip) const {
    int count = 0;
    if (HasGiftFromGame()) ++count;
    if (inVip && HasGiftFromVIP()) ++count;
    if (CanClaimBingo()) count += GetGiftsCount(GiftMode::Bingos);
    if (CanClaimPowerups()) count += GetGiftsCount(GiftMode::Powerups);
    // The two tags are counted separately, so a friend who has both adds two.
    count += static_cast<int>(friendsList->GetFriendsWithTag(FriendsList::INVITED_REWARD_TAG).size());
    count += static_cast<int>(friendsList->GetFriendsWithTag(FriendsList::INVITE_REWARD_TAG).size());
    return count;
}

std::int64_t GiftsList::GetNextMinGiftTime(bool inVIP) const {
    // Starts from the game's gift, which depends on no one else. The other sources can only bring
    // the time forward, and a kind with no gifts is left out because its cooldown would end with
    // nothing to claim.
    std::int64_t next = giftsData->LastClaimGameGiftTime() + config->GiftFromGameCooldown;
    if (BingoGifts && !BingoGifts->GiftItems.empty())
        next = std::min(next, giftsData->LastClaimBingosGiftsTime() + config->ClaimGiftCooldown);
    if (PowerupsGifts && !PowerupsGifts->GiftItems.empty())
        next = std::min(next, giftsData->LastClaimPowerupsGiftsTime() + config->ClaimGiftCooldown);
    if (inVIP) next = std::min(next, giftsData->LastClaimVIPGiftTime() + config->GiftFromVIPCooldown);
    return next;
}

void GiftsList::ClaimGiftFromGame() {
    giftsData->SetLastClaimGameGiftTime(Now());
    OnChanged();
}

void GiftsList::ClaimGiftFromVIP() {
    giftsData->SetLastClaimVIPGiftTime(Now());
    OnChanged();
}

void GiftsList::ClaimGifts(const std::vector<GiftItemDTO>* claimedBingoGifts,
                           const std::vector<GiftItemDTO>* claimedPowerupsGifts) {
    auto toClaimed = [](const std::vector<GiftItemDTO>* gifts) {
        std::vector<ClaimedGift> claimed;
        if (gifts)
            for (const GiftItemDTO& gift : *gifts) claimed.push_back(ClaimedGift{gift.SenderId, gift.SendBack});
        return claimed;
    };
    // The server call has already succeeded, so the gifts are taken out locally without a new
    // refresh. If no list has been loaded, only the claim time is recorded.
    if (claimedBingoGifts && BingoGifts) {
        BingoGifts->RemoveItemsByIds(*claimedBingoGifts);
        BingoGifts->ProcessSendersNames();
    }
    if (claimedPowerupsGifts && PowerupsGifts) {
        PowerupsGifts->RemoveItemsByIds(*claimedPowerupsGifts);
        PowerupsGifts->ProcessSendersNames();
    }
    std::vector<ClaimedGift> bingos = toClaimed(claimedBingoGifts);
    std::vector<ClaimedGift> powerups = toClaimed(claimedPowerupsGifts);
    // Null and empty differ: null leaves out a kind, while an empty list is still passed on as a
    // claim of that kind. The pointers lead to local vectors and are valid only during this call.
    giftsData->UpdateClaimGiftsTime(claimedBingoGifts ? &bingos : nullptr, claimedPowerupsGifts ? &powerups : nullptr,
                                    Now());
    OnChanged();
}

void GiftsList::SendGifts(const SendingGiftsParamsPtr& params) {
    if (!params) return;
    // Looked up before the request, so an invalid mode throws before anything is sent.
    const std::string& itemId = GetItemIdByGiftMode(params->mode);
    std::weak_ptr<int> alive = Alive();
    playFabManager->SendGifts(
        params->selectedFriends, itemId, params->playerName,
        [this, alive, params] {
            if (!alive.lock()) return;
            // The cooldown starts only after a confirmed send, at the time of the answer; a failed
            // one can be repeated at once. It is recorded before the event, so a listener calling
            // CanSendGift already sees it.
            giftsData->UpdateSendGifts(params->selectedFriends, Now(), params->mode);
            OnGiftsSent(params);
        },
        [this, alive, params] {
            if (alive.lock()) OnGiftsSentError(params);
        });
}

bool GiftsList::CanSendGift(const std::string& friendId, GiftMode mode) const {
    std::int64_t next = GetNextSendTime(friendId, mode);
    // Zero stands for no gift on record, which makes the friend available whatever the clock says.
    return next == 0 || Now() >= next;
}

std::int64_t GiftsList::GetNextSendTime(const std::string& friendId, GiftMode mode) const {
    // Both branches give references to the stored maps, so nothing is copied. An invalid mode
    // throws here, before the lookup.
    const auto& sent = mode == GiftMode::Bingos ? SentBingosGifts()
                       : mode == GiftMode::Powerups ? SentPowerupsGifts()
                                                    : throw GiftModeOutOfRange();
    auto it = sent.find(friendId);
    return it == sent.end() ? 0 : it->second + config->SendGiftCooldown;
}
