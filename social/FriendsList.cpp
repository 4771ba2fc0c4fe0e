/*
 * Sorts the backend's friend entries into three lists by their tags and edits those tags through
 * asynchronous calls. MakeRequest refills the lists through OnFriendsReceived; an edit copies an
 * entry's tags, sends the copy through EditTags and moves the entry when the answer is a success.
 * AddFriend first looks for an entry that is already known and restores or accepts it instead of
 * asking for a new friendship. Callbacks capture this with a weak token from Alive and do nothing
 * once the token has expired.
 */
#include "social/FriendsList.h"

#include <algorithm>
#include <cctype>

#include "analytics/IBingoAnalytic.h"
#include "backend/Dto.h"
#include "backend/PlayFabManager.h"

namespace {

void RemoveFirst(std::vector<std::string>& tags, const std::string& tag) {
    auto it = std::find(tags.begin(), tags.end(), tag);
    if (it != tags.end()) tags.erase(it);
}

// Compares pointers, not ids: another object with the same PlayFabId stays in the list. An entry
// that is absent changes nothing.
void RemoveEntry(std::vector<FriendPtr>& list, const FriendPtr& entry) {
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
}

void RemoveId(std::vector<std::string>& ids, const std::string& id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it != ids.end()) ids.erase(it);
}

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

FriendsList::FriendsList(PlayFabManager& playFabManager, ITimeProvider& timeProvider, IAnalyticHelper* analyticHelper,
                         std::int64_t minUpdateInterval)
    : ServerEntity(playFabManager, timeProvider, minUpdateInterval), analyticHelper(analyticHelper) {}

void FriendsList::MakeRequest() {
    std::weak_ptr<int> alive = Alive();
    playFabManager->GetFriendsList([this, alive](std::optional<std::vector<FriendData>> friends) {
        if (alive.lock()) OnFriendsReceived(friends);
    });
}

void FriendsList::OnFriendsReceived(const std::optional<std::vector<FriendData>>& friends) {
    // No value means the request failed: the lists keep their last contents, and ProcessResponse
    // still hears of the failure. An empty vector is a success and leaves all three lists empty.
    if (friends) {
        Friends.clear();
        Invitations.clear();
        RemovedFriends.clear();
        for (const FriendData& received : *friends) {
            // A refresh makes new shared objects, so a pointer kept from before it is no longer
            // the one in the lists.
            auto entry = std::make_shared<FriendData>(received);
            // The removed tag is tested first: an entry tagged both "requester" and "removed" goes
            // to RemovedFriends, not to the invitations.
            if (HasTag(*entry, REMOVED_TAG))
                RemovedFriends.push_back(entry);
            else if (HasTag(*entry, INVITATION_TAG))
                Invitations.push_back(entry);
            else
                Friends.push_back(entry);
        }
    }
    ProcessResponse(friends.has_value());
}

int FriendsList::GetFacebookFriendsCount() const {
    return static_cast<int>(std::count_if(Friends.begin(), Friends.end(),
                                          [](const FriendPtr& f) { return f->IsOnlyFacebookFriend(); }));
}

std::vector<FriendPtr> FriendsList::GetFriendsWithTag(const std::string& tag) const {
    std::vector<FriendPtr> result;
    for (const auto* list : {&Friends, &Invitations, &RemovedFriends})
        for (const FriendPtr& entry : *list)
            if (HasTag(*entry, tag)) result.push_back(entry);
    return result;
}

bool FriendsList::HasTag(const FriendData& friendData, const std::string& tag) {
    return Contains(friendData.Tags, tag);
}

bool FriendsList::DoesFriendHaveInviteReward(const FriendData& friendData) {
    return HasTag(friendData, INVITE_REWARD_TAG);
}

std::string FriendsList::NormalizePlayfabId(const std::string& id) {
    std::string upper = id;
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The two searches find the first non-blank from each end: " ab12 " gives "AB12". For blank or
    // empty text first is the end and last the beginning, so the comparison below yields an empty
    // string.
    auto first = std::find_if(upper.begin(), upper.end(), [](unsigned char c) { return !std::isspace(c); });
    auto last = std::find_if(upper.rbegin(), upper.rend(), [](unsigned char c) { return !std::isspace(c); }).base();
    return first < last ? std::string(first, last) : std::string();
}

bool FriendsList::IsValidPlayfabId(const std::string& id) {
    // Nothing is normalised here: "AB12" passes, while "ab12", "AB 12" and an empty id fail.
    if (id.empty() || id.size() > 32) return false;
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); });
}

bool FriendsList::TryGetFriendById(const std::vector<FriendPtr>& list, const std::string& id, FriendPtr& out) {
    for (const FriendPtr& entry : list)
        if (entry->PlayFabId == id) {
            out = entry;
            return true;
        }
    // A miss clears out, so a caller that tries several lists in turn never keeps a stale entry.
    out = nullptr;
    return false;
}

void FriendsList::EditTags(const FriendPtr& friendData, std::vector<std::string> tags, Move move,
                           std::function<void(const FriendPtr&)> success, std::function<void()> failure) {
    std::weak_ptr<int> alive = Alive();
    // The entry itself is untouched until the answer comes, so a failure has nothing to undo.
    playFabManager->SetFriendTags(
        friendData->PlayFabId, tags,
        [this, alive, friendData, tags, move, success = std::move(success), failure = std::move(failure)](bool ok) {
            if (!alive.lock()) return;
            if (!ok) {
                failure();
                return;
            }
            friendData->Tags = tags;
            switch (move) {
                case Move::ToRemoved:
                    // The entry may come from the friends or from the invitations, so it is erased
                    // from both; the list without it is unaffected.
                    RemovedFriends.push_back(friendData);
                    RemoveEntry(Friends, friendData);
                    RemoveEntry(Invitations, friendData);
                    break;
                case Move::ToFriends:
                    RemoveEntry(Invitations, friendData);
                    Friends.push_back(friendData);
                    break;
                case Move::RestoreToFriends:
                    RemoveEntry(RemovedFriends, friendData);
                    Friends.push_back(friendData);
                    break;
                case Move::None:
                    break;
            }
            // Runs after the tags and lists are changed, so handlers that read the lists, for
            // example through HasFriends, see the new state. OnChanged comes last.
            success(friendData);
            OnChanged();
        });
}

void FriendsList::RemoveFriend(const FriendPtr& friendData) {
    if (!friendData) return;
    // The other tags stay: {"accepted"} becomes {"accepted", "removed"}, which the next refresh
    // sorts into RemovedFriends.
    std::vector<std::string> tags = friendData->Tags;
    tags.push_back(REMOVED_TAG);
    EditTags(friendData, std::move(tags), Move::ToRemoved, [this](const FriendPtr& f) { OnFriendRemoved(f); },
             [this] { OnFriendRemovedError(); });
}

void FriendsList::DeclineInvitation(const FriendPtr& friendData) {
    if (!friendData) return;
    std::vector<std::string> tags = friendData->Tags;
    // Dropping the invitation tag matters for a later Restore: {"requester"} becomes {"removed"},
    // and restoring that gives a friend instead of an invitation again.
    RemoveFirst(tags, INVITATION_TAG);
    tags.push_back(REMOVED_TAG);
    EditTags(friendData, std::move(tags), Move::ToRemoved, [this](const FriendPtr& f) { OnInvitationDeclined(f); },
             [this] { OnInvitationDeclinedError(); });
}

void FriendsList::AcceptInvitation(const FriendPtr& friendData) {
    if (!friendData) return;
    std::vector<std::string> tags = friendData->Tags;
    // {"requester"} becomes {"accepted"}. Without the removal the next refresh would sort the
    // entry back into the invitations.
    RemoveFirst(tags, INVITATION_TAG);
    tags.push_back(ACCEPTED_TAG);
    EditTags(friendData, std::move(tags), Move::ToFriends, [this](const FriendPtr& f) { OnInvitationAccepted(f); },
             [this] { OnInvitationAcceptedError(); });
}

void FriendsList::Restore(const FriendPtr& entry) {
    // The entry must not be null; AddFriend passes one it has just found. {"accepted", "removed"}
    // becomes {"accepted", "restored"}, and a second restore does not double the "restored" tag.
    std::vector<std::string> tags = entry->Tags;
    RemoveFirst(tags, REMOVED_TAG);
    if (!Contains(tags, RESTORED_TAG)) tags.push_back(RESTORED_TAG);
    EditTags(entry, std::move(tags), Move::RestoreToFriends, [this](const FriendPtr& f) { OnFriendAdded(f, false); },
             [this] { OnFriendAddedError(std::nullopt); });
}

void FriendsList::ClaimInviteReward(const FriendPtr& friendData) {
    if (!friendData) return;
    // Swaps the reward tag for its claimed form. These tags play no part in the sorting, hence
    // Move::None.
    std::vector<std::string> tags = friendData->Tags;
    RemoveFirst(tags, INVITE_REWARD_TAG);
    tags.push_back(INVITE_REWARD_CLAIMED_TAG);
    EditTags(friendData, std::move(tags), Move::None, [this](const FriendPtr& f) { OnInviteRewardClaimed(f); },
             [this] { OnInviteRewardClaimedError(); });
}

void FriendsList::ClaimInvitedReward(const FriendPtr& friendData) {
    if (!friendData) return;
    std::vector<std::string> tags = friendData->Tags;
    RemoveFirst(tags, INVITED_REWARD_TAG);
    tags.push_back(INVITED_REWARD_CLAIMED_TAG);
    EditTags(friendData, std::move(tags), Move::None, [this](const FriendPtr& f) { OnInvitedRewardClaimed(f); },
             [this] { OnInvitedRewardClaimedError(); });
}

void FriendsList::AddFriend(const FriendPtr& friendData) {
    if (!friendData) return;
    // Copied, because the callbacks need the id after this call has returned.
    const std::string id = friendData->PlayFabId;
    FriendPtr existing;
    // A removed friend is still known to the backend, so a tag edit brings it back. This path
    // reports through FriendAdded, the invitation path below through InvitationAccepted.
    if (TryGetRemovedFriend(id, existing)) {
        Restore(existing);
        return;
    }
    if (TryGetInvitationFriend(id, existing)) {
        AcceptInvitation(existing);
        return;
    }
    // A second call while the first is pending sends nothing; the pending answer reports for both.
    if (Contains(addingFriends, id)) return;
    addingFriends.push_back(id);
    std::weak_ptr<int> alive = Alive();
    playFabManager->AddFriend(
        playFabManager->PlayFabId(), id,
        [this, alive, friendData, id](const AddFriendResponseDto& answer) {
            if (!alive.lock()) return;
            // Released before the events are raised, so a handler may try the same id again at
            // once.
            RemoveId(addingFriends, id);
            if (!answer.Result || answer.ErrorCode) {
                OnFriendAddedError(answer.ErrorCode);
                return;
            }
            if (analyticHelper) analyticHelper->SendEvent("friend_added", AnalyticParameters{{"id", id}});
            friendData->Tags = answer.FriendTags;
            // Looks for this very object, not its id, so an entry already listed is reported as
            // updated and not added twice.
            if (std::find(Friends.begin(), Friends.end(), friendData) != Friends.end()) {
                OnFriendAdded(friendData, true);
            } else {
                Friends.push_back(friendData);
                OnFriendAdded(friendData, false);
            }
            OnChanged();
        },
        [this, alive, id] {
            if (!alive.lock()) return;
            RemoveId(addingFriends, id);
            OnFriendAddedError(std::nullopt);
        });
}

void FriendsList::LoadPlayerProfile(const std::string& id) {
    FriendPtr entry;
    // A known entry is reported at once, before this method returns, so callers must be ready for
    // the event before they call.
    if (TryGetFriend(id, entry) || TryGetInvitationFriend(id, entry) || TryGetRemovedFriend(id, entry)) {
        OnPlayerProfileLoaded(entry);
        return;
    }
    if (Contains(loadingProfiles, id)) return;
    loadingProfiles.push_back(id);
    std::weak_ptr<int> alive = Alive();
    playFabManager->GetPlayerProfile(
        id,
        [this, alive, id](const FriendData& profile) {
            if (!alive.lock()) return;
            RemoveId(loadingProfiles, id);
            // An answer without an id counts as an unknown player, though the call itself
            // succeeded.
            if (profile.PlayFabId.empty()) {
                OnPlayerProfileLoadedError(true);
                return;
            }
            auto found = std::make_shared<FriendData>(profile);
            // A profile found by search is in none of the lists, so it starts without tags;
            // AddFriend later sets those of the answer.
            found->Tags.clear();
            OnPlayerProfileLoaded(found);
        },
        [this, alive, id] {
            if (!alive.lock()) return;
            RemoveId(loadingProfiles, id);
            OnPlayerProfileLoadedError(true);
        },
        [this, alive, id] {
            if (!alive.lock()) return;
            RemoveId(loadingProfiles, id);
            OnPlayerProfileLoadedError(false);
        },
        ignoreCodes);
}
