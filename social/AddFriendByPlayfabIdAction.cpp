/*
 * Leads one player id through refresh, lookup and addition as a chain of event subscriptions, each
 * answer starting the next step. Execute leads to Refresh, and OnUpdated then picks a profile
 * lookup, an addition or immediate completion. Each step subscribes before it calls the list, so
 * an answer raised during that call is not missed. The handlers capture this, which is why the
 * destructor also goes through Dispose.
 */
#include "social/AddFriendByPlayfabIdAction.h"

AddFriendByPlayfabIdAction::AddFriendByPlayfabIdAction(std::string playfabId, FriendsList& friendsList)
    : playfabId(std::move(playfabId)), friendsList(&friendsList) {}

void AddFriendByPlayfabIdAction::Execute() {
    if (friendsList->IsConnected()) {
        Refresh();
    } else {
        connected = friendsList->Connected.Add([this] { Refresh(); });
    }
}

void AddFriendByPlayfabIdAction::Dispose() {
    connected.Reset();
    updated.Reset();
    profileLoaded.Reset();
    profileLoadedError.Reset();
    friendAdded.Reset();
    friendAddedError.Reset();
}

void AddFriendByPlayfabIdAction::Refresh() {
    updated = friendsList->UpdatedFromServer.Add([this](bool result) {
        // One answer is enough: without this, later refreshes of the shared list would run the
        // step again.
        updated.Reset();
        OnUpdated(result);
    });
    friendsList->UpdateFromServer();
}

void AddFriendByPlayfabIdAction::OnUpdated(bool result) {
    if (!result) return;
    FriendPtr entry;
    if (!friendsList->TryGetFriend(playfabId, entry)) {
        profileLoaded = friendsList->PlayerProfileLoaded.Add([this](FriendPtr loaded) {
            // The list raises this event for other players' profiles too; those are passed over
            // and the wait goes on.
            if (!loaded || loaded->PlayFabId != playfabId) return;
            profileLoaded.Reset();
            profileLoadedError.Reset();
            Add(loaded);
        });
        profileLoadedError = friendsList->PlayerProfileLoadedError.Add([this](bool wrongUserId) {
            profileLoaded.Reset();
            profileLoadedError.Reset();
            if (wrongUserId) OnCompleted();
        });
        friendsList->LoadPlayerProfile(playfabId);
    } else if (entry->IsOnlyFacebookFriend()) {
        Add(entry);
    } else {
        OnCompleted();
    }
}

void AddFriendByPlayfabIdAction::Add(const FriendPtr& entry) {
    friendAdded = friendsList->FriendAdded.Add([this](FriendPtr added, bool) {
        if (!added || added->PlayFabId != playfabId) return;
        friendAdded.Reset();
        friendAddedError.Reset();
        OnCompleted();
    });
    friendAddedError = friendsList->FriendAddedError.Add([this](std::optional<services::PlayFabErrorCode>) {
        friendAdded.Reset();
        friendAddedError.Reset();
    });
    friendsList->AddFriend(entry);
}
