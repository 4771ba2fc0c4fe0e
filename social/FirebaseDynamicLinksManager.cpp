/*
 * Carries a link from the service's callback to its effect. The URL is queued to the main loop,
 * split into token, sender and subject, and matched with a configuration record. When the record
 * is not loaded yet, the link waits in lastDynamicLinks and is tried again when the configuration
 * is activated. ProcessLink then either shows a message or starts a friend request handler. Both
 * paths share the use times kept in the player's purchases: they are checked before acting and
 * written only once the popup closes or the friend has been added.
 */
#include "social/FirebaseDynamicLinksManager.h"

#include <algorithm>
#include <exception>

#include "analytics/Analytic.h"
#include "analytics/AnalyticEventsHelper.h"
#include "analytics/FirebaseAnalytic.h"
#include "backend/PlayFabManager.h"
#include "backend/TimeManager.h"
#include "core/Dispatcher.h"
#include "core/Logger.h"
#include "core/config/ITagConfigProvider.h"
#include "engine/runtime/TextLimits.h"
#include "engine/runtime/Url.h"
#include "monetization/GameLogicAdapter.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "services/dynamic_links/DynamicLinks.h"
#include "social/FriendsList.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PopupsManager.h"

namespace {

void SendDaysEvent(const std::string& name, AnalyticParameters parameters, Player* player, OffersManager* offers,
                   PlayFabManager* playFab) {
    // Without an offers manager the days since last activity are passed as -1.
    AnalyticEventsHelper::AddDaysParams(parameters, player, offers ? offers->GetDaysFromLastActivity() : -1,
                                        playFab);
    Analytic::SendEvent(name, parameters);
}

}  // namespace

FriendsRequestByDynamicLinkHandler::FriendsRequestByDynamicLinkHandler(
    DynamicLinksParams dynamicLinksParams, std::int64_t time, FriendsList& friendsList, PopupsManager* popupsManager,
    PlayFabManager* playFabManager, Player* player, OffersManager* offersManager, const DynamicLinkPopups* popups)
    : dynamicLinksParams(std::move(dynamicLinksParams)),
      time(time),
      friendsList(&friendsList),
      popupsManager(popupsManager),
      playFabManager(playFabManager),
      player(player),
      offersManager(offersManager),
      popups(popups) {}

void FriendsRequestByDynamicLinkHandler::Start() {
    // The action is a member because it must outlive this call: its result arrives through
    // Completed.
    addFriendByPlayfabIdAction =
        std::make_unique<AddFriendByPlayfabIdAction>(dynamicLinksParams.SenderId(), *friendsList);
    // Subscribed before Execute, so an action that completes at once is still noticed.
    completed = addFriendByPlayfabIdAction->Completed.Add([this] { Completed(); });
    addFriendByPlayfabIdAction->Execute();
}

void FriendsRequestByDynamicLinkHandler::Completed() {
    completed.Reset();
    addFriendByPlayfabIdAction.reset();
    // Set before the friend lookup, so a handler whose request failed also counts as finished and
    // can be removed by the next ProcessLink.
    finished = true;
    FriendPtr entry;
    // The friends list decides whether the request worked. If the sender is not in it, no popup
    // opens and the token is not registered, so the same record stays usable.
    if (!friendsList->TryGetFriend(dynamicLinksParams.SenderId(), entry)) return;
    const std::string& sender = dynamicLinksParams.SenderId();
    if (dynamicLinksParams.Subject().empty()) {
        // A missing IsFriendsPopupShown counts as not shown. The event below is sent whether or
        // not a popup opens.
        if (popups && popups->ShowFriendsPopup && !(popups->IsFriendsPopupShown && popups->IsFriendsPopupShown()))
            popups->ShowFriendsPopup();
        SendDaysEvent("invitation_by_dynamic_link", {{"sender_id", sender}}, player, offersManager, playFabManager);
    } else {
        // Any non-empty subject other than FREE_BINGOS is treated as a power-ups request,
        // including unknown text.
        GiftMode mode = dynamicLinksParams.Subject() == FREE_BINGOS ? GiftMode::Bingos : GiftMode::Powerups;
        SendDaysEvent("help_request_by_dynamic_link", {{"sender_id", sender}, {"subject", dynamicLinksParams.Subject()}},
                      player, offersManager, playFabManager);
        if (popups && popups->ShowFriendHelpRequestPopup) popups->ShowFriendHelpRequestPopup(entry, mode);
    }
    // The time is the one ProcessLink took when it accepted the link, so the cooldown does not
    // depend on how long adding the friend took.
    if (player) player->Purchases().RegisterDynamicLink(dynamicLinksParams.Token(), time);
    Analytic::SendEvent("dynamic_link_processed_empty",
                        AnalyticParameters{{"token", dynamicLinksParams.Token()}, {"show", std::string("2")}});
}

FirebaseDynamicLinksManager::FirebaseDynamicLinksManager(Player* player, PopupsManager* popupsManager,
                                                         ITagConfigProvider& tagConfigProvider,
                                                         OffersManager* offersManager, PlayFabManager* playFabManager,
                                                         FriendsList* friendsList, GiftsList* giftsList)
    : player(player),
      popupsManager(popupsManager),
      tagConfigProvider(&tagConfigProvider),
      offersManager(offersManager),
      playFabManager(playFabManager),
      friendsList(friendsList),
      giftsList(giftsList) {}

FirebaseDynamicLinksManager::~FirebaseDynamicLinksManager() {
    // Zero means that no callback was registered.
    if (linkToken) services::DynamicLinks::Instance().RemoveLinkReceived(linkToken);
}

void FirebaseDynamicLinksManager::Start() {
    if (!FirebaseAnalytic::IsFirebaseAvailable()) return;
    if (FirebaseAnalytic::IsFirebaseAppStarted()) {
        Subscribe();
        return;
    }
    firebaseStarted = FirebaseAnalytic::FirebaseAppStarted().Add([this] {
        firebaseStarted.Reset();
        Subscribe();
    });
}

void FirebaseDynamicLinksManager::Subscribe() {
    // A non-zero token marks the subscription as done, so a second Start does not register the
    // callback twice.
    if (linkToken) return;
    // The manager may be destroyed while a link is still queued. Its lifetime pointer dies with
    // it, so lock() then gives null and the queued call never touches this.
    std::weak_ptr<int> alive = lifetime;
    // The service calls on its own thread: the link is handed to the main loop first.
    linkToken = services::DynamicLinks::Instance().AddLinkReceived([this, alive](const std::string& url) {
        Dispatcher::ExecuteInUpdate(
            [this, alive, url] {
                if (alive.lock()) OnDynamicLink(url);
            },
            0);
    });
    firebaseActivated = tagConfigProvider->FirebaseActivated().Add([this] { OnFirebaseActivated(); });
}

std::map<std::string, std::string> FirebaseDynamicLinksManager::ParseQueryString(const std::string& query) {
    std::map<std::string, std::string> result;
    std::string_view rest = query;
    if (!rest.empty() && rest.front() == '?') rest.remove_prefix(1);
    while (!rest.empty()) {
        std::size_t end = rest.find('&');
        std::string_view part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::size_t equals = part.find('=');
        if (equals == std::string_view::npos) continue;
        // Splitting comes before unescaping, so an escaped separator stays inside its value:
        // "a=1%262&b=x=y" gives a as "1&2" and b as "x=y", since only the first '=' divides a
        // part.
        result[engine::UrlUnescape(part.substr(0, equals))] = engine::UrlUnescape(part.substr(equals + 1));
    }
    return result;
}

void FirebaseDynamicLinksManager::OnDynamicLink(const std::string& url) {
    // Taken before the duplicate check, so a repeated link still moves LastDynamicLinkTime.
    lastDynamicLinkTime = TimeManager::UnixTime();
    try {
        for (const auto& seen : processedUrlsInCurrentSession)
            if (seen == url) return;
        // Remembered before parsing, so a link without a token or one that fails is not tried
        // again by this manager. The whole text is compared, so one different parameter makes it a
        // new link.
        processedUrlsInCurrentSession.push_back(url);
        std::size_t question = url.find('?');
        std::string query = question == std::string::npos ? "" : url.substr(question);
        // Cuts the fragment, which would otherwise join the last value: "?token=abc#top" becomes
        // "?token=abc".
        if (std::size_t hash = query.find('#'); hash != std::string::npos) query.resize(hash);
        auto values = ParseQueryString(query);
        auto token = values.find(TOKEN_KEY);
        if (token == values.end()) return;
        std::string senderId;
        if (auto it = values.find(SENDER_ID_KEY); it != values.end()) {
            senderId = FriendsList::NormalizePlayfabId(it->second);
            // The sender is whoever wrote the link: only a backend id that is not the player's own
            // is acted on; anything else leaves the link without a sender.
            bool own = playFabManager && !senderId.empty() && senderId == playFabManager->PlayFabId();
            if (!senderId.empty() && (!FriendsList::IsValidPlayfabId(senderId) || own)) {
                Logger::LogError("Ignored the sender of a dynamic link: \"" + engine::Excerpt(it->second, 40) + "\"",
                                 "DYNAMIC_LINKS");
                senderId.clear();
            }
        }
        std::string subject;
        if (auto it = values.find(SUBJECT); it != values.end()) subject = it->second;
        // The prefixed token is the key everywhere after this: a link with "token=spring" looks up
        // the record "dl_spring" and registers its use under that name.
        DynamicLinksParams params("dl_" + token->second, senderId, subject);
        AnalyticParameters parameters{{"token", params.Token()}};
        if (!senderId.empty()) parameters.emplace_back("sender_id", senderId);
        Analytic::SendEvent("dynamic_link_received", parameters);
        std::string record;
        if (tagConfigProvider->TryGetValueFromFirebase(params.Token(), record)) {
            // A link that can be handled now also drops an older one still waiting for its record.
            lastDynamicLinks.reset();
            ProcessLink(record, params);
        } else {
            // Only one link can wait, and a newer one replaces it. It is stored before LoadConfig
            // so that an activation raised during the load already finds it.
            lastDynamicLinks = params;
            tagConfigProvider->LoadConfig();
        }
    } catch (const std::exception&) {
        Analytic::SendError("error_dl_link_received", std::current_exception());
    }
}

void FirebaseDynamicLinksManager::OnFirebaseActivated() {
    if (!lastDynamicLinks) return;
    std::string record;
    // When the activated configuration still lacks the record, the link keeps waiting for the next
    // activation.
    if (!tagConfigProvider->TryGetValueFromFirebase(lastDynamicLinks->Token(), record)) return;
    // Copied because the reset destroys the stored link, which ProcessLink still needs.
    DynamicLinksParams params = *lastDynamicLinks;
    lastDynamicLinks.reset();
    ProcessLink(record, params);
}

void FirebaseDynamicLinksManager::ProcessLink(const std::string& record, const DynamicLinksParams& params) {
    try {
        DynamicLinkInfo info;
        JsonIO::Read(JsonIO::Parse(record), info);
        std::int64_t now = TimeManager::UnixTime();
        if (!CanShowDynamicLink(info, params.Token(), now)) {
            Analytic::SendEvent("dynamic_link_processed",
                                AnalyticParameters{{"token", params.Token()}, {"show", std::string("0")}});
            return;
        }
        // A message takes precedence over the sender: a record with text never starts a friend
        // request. With neither a message nor a usable sender, nothing happens.
        if (!info.Message.empty()) {
            ShowMessage(info, params, now);
        } else if (!params.SenderId().empty() && friendsList) {
            // Finished handlers are removed here and not in their own Completed, where erasing one
            // would destroy the object whose method is running.
            friendRequests.erase(std::remove_if(friendRequests.begin(), friendRequests.end(),
                                                [](const auto& handler) { return handler->IsFinished(); }),
                                 friendRequests.end());
            // Each handler sits behind a pointer because its subscription captures its address,
            // which must not change when the vector grows.
            friendRequests.push_back(std::make_unique<FriendsRequestByDynamicLinkHandler>(
                params, now, *friendsList, popupsManager, playFabManager, player, offersManager, &popups));
            friendRequests.back()->Start();
        }
    } catch (const std::exception&) {
        Analytic::SendError("error_dl_process_link", std::current_exception());
    }
}

bool FirebaseDynamicLinksManager::CanShowDynamicLink(const DynamicLinkInfo& info, const std::string& recordKey,
                                                     std::int64_t now) const {
    std::int64_t lastUse = 0;
    // With a cooldown of 3600 and a last use at 1000, a repeat is refused at 4600 and allowed from
    // 4601. A one-off record is refused after its first use whatever its cooldown, and without a
    // player there is no limit.
    return !player || !player->Purchases().TryGetDynamicLink(recordKey, lastUse) ||
           (!info.OneOff && now - lastUse > info.Cooldown);
}

void FirebaseDynamicLinksManager::ShowMessage(const DynamicLinkInfo& info, const DynamicLinksParams& params,
                                              std::int64_t now) {
    Analytic::SendEvent("dynamic_link_processed", AnalyticParameters{{"token", params.Token()}, {"show", std::string("1")}});
    // A null, empty or non-object reward counts as none.
    bool hasReward = info.Reward.is_object() && !info.Reward.empty();
    // Everything needed is captured by value and the player is looked up when the popup closes, so
    // this step does not depend on the manager still existing. The captured time makes the
    // cooldown run from the link's processing, not from the closing.
    auto register_ = [token = params.Token(), now, reward = info.Reward, hasReward] {
        if (hasReward) GameLogicAdapter::AddReward(reward, "DynamicLink", false, false, 1);
        if (Player* current = Player::Instance(); current && !token.empty())
            current->Purchases().RegisterDynamicLink(token, now);
    };
    NotificationPopupController* popup =
        popupsManager ? popupsManager->ShowNotificationMessageBox(info.Message, info.Button, info.Title,
                                                                  hasReward ? info.Reward : RewardDictionary::object(),
                                                                  PopupMode::WaitingInQueue)
                      : nullptr;
    // Without a popup there is no reward and no registration, so the record can be used again.
    if (!popup) return;
    // Shared with the handler so that the reward is given and the use registered once, even if
    // Hidden is raised repeatedly.
    auto done = std::make_shared<bool>(false);
    popup->Hidden.AddToken([done, register_](PopupController&, const EventArgs&) {
        if (*done) return;
        *done = true;
        register_();
    });
}
