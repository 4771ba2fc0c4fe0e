/*
 * Works through the login data's Facebook invites in a loop: befriend the sender, delete the
 * request on Facebook, take the next. The friends list's Connected event fills the list and starts
 * the loop; the friend action's Completed event and the answer to the deletion carry it on. While
 * the processed flag is set, a further Connected event only replaces the list and starts nothing.
 * Start makes the subscription, so without it no invite is handled.
 */
#include "social/FacebookInvitesHandler.h"

#include "analytics/AnalyticEventsHelper.h"
#include "analytics/IBingoAnalytic.h"
#include "backend/PlayFabManager.h"
#include "core/Logger.h"
#include "engine/runtime/TextLimits.h"
#include "monetization/OffersManager.h"
#include "social/FriendsList.h"

FacebookInvitesHandler::FacebookInvitesHandler(FriendsList& friendsList, PlayFabManager& playFabManager,
                                               IAnalyticHelper* analyticHelper, Player* player,
                                               OffersManager* offersManager)
    : playFabManager(&playFabManager),
      friendsList(&friendsList),
      analyticHelper(analyticHelper),
      player(player),
      offersManager(offersManager) {}

FacebookInvitesHandler::~FacebookInvitesHandler() = default;

void FacebookInvitesHandler::Start() {
    connected = friendsList->Connected.Add([this] { FriendsList_Connected(); });
}

void FacebookInvitesHandler::FriendsList_Connected() {
    PlayFabLoginData* loginData = playFabManager->GetLoginData();
    // The list is a copy, so entries erased here remain in the login data.
    if (loginData && loginData->FacebookFields)
        facebookInvites = loginData->FacebookFields->FacebookInvites;
    else
        facebookInvites.reset();
    if (!processed) ProcessFirstInvite();
}

void FacebookInvitesHandler::ProcessFirstInvite() {
    while (facebookInvites && !facebookInvites->empty()) {
        const FacebookInvite invite = facebookInvites->front();
        // The sender id comes from whoever wrote the app request: only a backend id that is not the
        // player's own is acted on.
        std::string senderId = FriendsList::NormalizePlayfabId(invite.Data.SenderId);
        if (!FriendsList::IsValidPlayfabId(senderId) || senderId == playFabManager->PlayFabId()) {
            Logger::LogError("Ignored a Facebook invite with an unusable sender id \"" +
                                 engine::Excerpt(invite.Data.SenderId) + "\"",
                             "FACEBOOK");
            // An unusable invite is dropped from the local list only, and the loop moves on to the
            // next one without a request to Facebook.
            facebookInvites->erase(facebookInvites->begin());
            continue;
        }
        // Set before Execute, since the action may complete inside that call and its handler
        // clears the flag again.
        processed = true;
        if (analyticHelper) {
            AnalyticParameters parameters{{"playfab_id", senderId}, {"invite_id", invite.Id}};
            AnalyticEventsHelper::AddDaysParams(
                parameters, player, offersManager ? offersManager->GetDaysFromLastActivity() : -1, playFabManager);
            analyticHelper->SendEvent("fb_invite_start_processing", parameters);
        }
        addFriendByPlayfabIdAction = std::make_unique<AddFriendByPlayfabIdAction>(senderId, *friendsList);
        // Subscribed before Execute so that a completion raised at once is not missed.
        completed = addFriendByPlayfabIdAction->Completed.Add([this] { AddFriendByPlayfabIdAction_Completed(); });
        addFriendByPlayfabIdAction->Execute();
        return;
    }
}

void FacebookInvitesHandler::AddFriendByPlayfabIdAction_Completed() {
    // Copied first, because the reset below destroys the action that holds the id.
    std::string senderId = addFriendByPlayfabIdAction->PlayfabId();
    completed.Reset();
    // The action touches nothing of itself after raising Completed, so it may go now.
    addFriendByPlayfabIdAction.reset();
    if (!facebookInvites || facebookInvites->empty()) return;
    // Searched by sender instead of taking the front, because a Connected event may have replaced
    // the list meanwhile. Only the first match goes; a second invite from the same sender gets its
    // own round.
    for (auto it = facebookInvites->begin(); it != facebookInvites->end(); ++it) {
        if (FriendsList::NormalizePlayfabId(it->Data.SenderId) != senderId) continue;
        std::string requestId = it->Id;
        facebookInvites->erase(it);
        // The answer may come after this handler is destroyed. The lifetime member dies with it,
        // so lock() then fails and this is not touched.
        std::weak_ptr<int> alive = lifetime;
        FacebookManager::RemoveInvite(
            requestId,
            [this, alive, senderId](std::string result) {
                if (alive.lock()) OnDeleted(senderId, true, result);
            },
            [this, alive, senderId](std::string error) {
                if (alive.lock()) OnDeleted(senderId, false, error);
            });
        return;
    }
    // No entry matches any more, so there is nothing to delete and the next invite gets its turn.
    processed = false;
    ProcessFirstInvite();
}

void FacebookInvitesHandler::OnDeleted(const std::string& senderId, bool success, const std::string& text) {
    // Cleared after a failure too: the entry has already left the list, so a failed deletion does
    // not hold up the rest.
    processed = false;
    if (success) {
        if (analyticHelper)
            analyticHelper->SendEvent("fb_invite_deleted", AnalyticParameters{{"playfab_id", senderId}, {"result", text}});
    } else {
        if (analyticHelper) analyticHelper->SendError("error_fb_invite_delete", nullptr);
        Logger::LogError("Failed to delete invite from Facebook " + text, "FACEBOOK");
    }
    ProcessFirstInvite();
}
