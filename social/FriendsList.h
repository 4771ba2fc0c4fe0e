/*
 * Offers the friend lists together with the calls that change them and the events that report the
 * outcome. A caller subscribes first, then calls a method such as AddFriend or RemoveFriend, and
 * learns the result from an event, since the calls return nothing. Outcomes come in pairs of a
 * success event carrying the entry and an error event. The lists are already changed when a
 * success event is raised, so its handlers can read them directly.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/FriendData.h"
#include "engine/Event.h"
#include "services/playfab/PlayFabModels.h"
#include "social/ServerEntity.h"

class IAnalyticHelper;

using FriendPtr = std::shared_ptr<FriendData>;

// The player's friends as the backend keeps them, sorted by their tags into friends, incoming
// invitations and removed friends. Every edit rewrites the entry's tags on the backend and takes
// effect here only when the backend confirmed it.
class FriendsList : public ServerEntity {
public:
    // Decides the list on a refresh, unless the entry also carries REMOVED_TAG, which wins.
    static constexpr const char* INVITATION_TAG = "requester";
    static constexpr const char* REMOVED_TAG = "removed";
    // Restored and accepted entries are sorted as plain friends; these two tags do not affect the
    // choice of list.
    static constexpr const char* RESTORED_TAG = "restored";
    static constexpr const char* ACCEPTED_TAG = "accepted";
    // Replaced by its claimed counterpart once the backend confirms the claim, so
    // GetFriendsWithInviteReward stops returning the entry.
    static constexpr const char* INVITE_REWARD_TAG = "invite_reward";
    static constexpr const char* INVITE_REWARD_CLAIMED_TAG = "invite_reward_claimed";
    static constexpr const char* INVITED_REWARD_TAG = "invited_reward";
    static constexpr const char* INVITED_REWARD_CLAIMED_TAG = "invited_reward_claimed";

    // updated: the same entry was already among the friends.
    engine::Event<FriendPtr, bool> FriendAdded;
    // The code is empty when the failure came without one, as when a restore fails.
    engine::Event<std::optional<services::PlayFabErrorCode>> FriendAddedError;
    engine::Event<FriendPtr> FriendRemoved;
    engine::Event<> FriendRemovedError;
    engine::Event<FriendPtr> InvitationDeclined;
    engine::Event<> InvitationDeclinedError;
    engine::Event<FriendPtr> InvitationAccepted;
    engine::Event<> InvitationAcceptedError;
    engine::Event<FriendPtr> InviteRewardClaimed;
    engine::Event<> InviteRewardClaimedError;
    engine::Event<FriendPtr> InvitedRewardClaimed;
    engine::Event<> InvitedRewardClaimedError;
    engine::Event<FriendPtr> PlayerProfileLoaded;
    // wrongUserId: the backend named no such player.
    engine::Event<bool> PlayerProfileLoadedError;

    // Entries are shared with the views and popups, which pass the same pointer back; edits find
    // it by identity.
    std::vector<FriendPtr> Friends;
    std::vector<FriendPtr> Invitations;
    std::vector<FriendPtr> RemovedFriends;

    FriendsList(PlayFabManager& playFabManager, ITimeProvider& timeProvider, IAnalyticHelper* analyticHelper,
                std::int64_t minUpdateInterval);

    void MakeRequest() override;

    // Removed entries do not count, while a pending invitation alone is enough.
    bool HasFriends() const { return !Friends.empty() || !Invitations.empty(); }
    // Counts neither invitations nor removed entries.
    int GetAllFriendsCount() const { return static_cast<int>(Friends.size()); }
    int GetFacebookFriendsCount() const;
    // Entries of the three lists carrying the tag: friends, invitations, removed, in that order.
    std::vector<FriendPtr> GetFriendsWithTag(const std::string& tag) const;
    std::vector<FriendPtr> GetFriendsWithInviteReward() const { return GetFriendsWithTag(INVITE_REWARD_TAG); }
    std::vector<FriendPtr> GetFriendsWithInvitedReward() const { return GetFriendsWithTag(INVITED_REWARD_TAG); }
    static bool DoesFriendHaveInviteReward(const FriendData& friendData);
    static bool HasTag(const FriendData& friendData, const std::string& tag);

    // Upper case, trimmed of white space at both ends.
    static std::string NormalizePlayfabId(const std::string& id);
    // Whether a normalised id has the backend's id form: 1 to 32 upper-case letters or digits.
    static bool IsValidPlayfabId(const std::string& id);

    // The id must match exactly, letter case included, so typed text goes through
    // NormalizePlayfabId first.
    bool TryGetFriend(const std::string& id, FriendPtr& out) const { return TryGetFriendById(Friends, id, out); }
    bool TryGetInvitationFriend(const std::string& id, FriendPtr& out) const {
        return TryGetFriendById(Invitations, id, out);
    }
    bool TryGetRemovedFriend(const std::string& id, FriendPtr& out) const {
        return TryGetFriendById(RemovedFriends, id, out);
    }
    static bool TryGetFriendById(const std::vector<FriendPtr>& list, const std::string& id, FriendPtr& out);

    // Raises PlayerProfileLoaded or PlayerProfileLoadedError, the former before returning if the
    // player is in one of the lists.
    void LoadPlayerProfile(const std::string& id);
    // Success arrives as FriendAdded, or as InvitationAccepted when the player had already sent an
    // invitation; listen to both.
    void AddFriend(const FriendPtr& friendData);
    void RemoveFriend(const FriendPtr& friendData);
    void AcceptInvitation(const FriendPtr& friendData);
    void DeclineInvitation(const FriendPtr& friendData);
    void ClaimInviteReward(const FriendPtr& friendData);
    void ClaimInvitedReward(const FriendPtr& friendData);

    void OnFriendAdded(const FriendPtr& f, bool updated) { FriendAdded.Invoke(f, updated); }
    void OnFriendAddedError(std::optional<services::PlayFabErrorCode> code) { FriendAddedError.Invoke(code); }
    void OnFriendRemoved(const FriendPtr& f) { FriendRemoved.Invoke(f); }
    void OnFriendRemovedError() { FriendRemovedError.Invoke(); }
    void OnInvitationDeclined(const FriendPtr& f) { InvitationDeclined.Invoke(f); }
    void OnInvitationDeclinedError() { InvitationDeclinedError.Invoke(); }
    void OnInvitationAccepted(const FriendPtr& f) { InvitationAccepted.Invoke(f); }
    void OnInvitationAcceptedError() { InvitationAcceptedError.Invoke(); }
    void OnInviteRewardClaimed(const FriendPtr& f) { InviteRewardClaimed.Invoke(f); }
    void OnInviteRewardClaimedError() { InviteRewardClaimedError.Invoke(); }
    void OnInvitedRewardClaimed(const FriendPtr& f) { InvitedRewardClaimed.Invoke(f); }
    void OnInvitedRewardClaimedError() { InvitedRewardClaimedError.Invoke(); }
    void OnPlayerProfileLoaded(const FriendPtr& f) { PlayerProfileLoaded.Invoke(f); }
    // Virtual, so a derived class can take over the handling of a failed lookup.
    virtual void OnPlayerProfileLoadedError(bool wrongUserId) { PlayerProfileLoadedError.Invoke(wrongUserId); }

private:
    // The list change EditTags makes after a confirmed edit; None leaves the entry where it is.
    enum class Move { None, ToRemoved, ToFriends, RestoreToFriends };
    // Sends the edited copy of the tags; on success applies it, moves the entry and raises.
    void EditTags(const FriendPtr& friendData, std::vector<std::string> tags, Move move,
                  std::function<void(const FriendPtr&)> success, std::function<void()> failure);
    void Restore(const FriendPtr& entry);
    void OnFriendsReceived(const std::optional<std::vector<FriendData>>& friends);

    // Ids with a request under way, one list for each kind of call; an id found here is not
    // requested again.
    std::vector<std::string> loadingProfiles;
    std::vector<std::string> addingFriends;
    // Handed to GetPlayerProfile with each lookup; these codes speak of the id or the player
    // rather than of the connection.
    std::vector<services::PlayFabErrorCode> ignoreCodes{services::PlayFabErrorCode::InvalidParams,
                                                        services::PlayFabErrorCode::PlayerNotInGame,
                                                        services::PlayFabErrorCode::AccountNotFound};
    // Not owned and may be null, in which case no events are sent.
    IAnalyticHelper* analyticHelper;
};
