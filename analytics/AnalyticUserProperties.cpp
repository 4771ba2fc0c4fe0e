/*
 * Turns the state of the player, the friends list and the ad pause into named, typed properties
 * and hands them to a Sink. SetAll sends the full set in a fixed order, while the On... functions
 * resend just the groups touched by a change; both go through the same small group helpers, so a
 * name and its value are built in one place. Follower ties those change functions to the sources'
 * events and asks for fresh Sources at each notice. FirebaseText and LogFailure keep no state and
 * serve the adapters that implement the sinks.
 */
#include "analytics/AnalyticUserProperties.h"

#include <random>
#include <stdexcept>

#include "analytics/AnalyticEventsHelper.h"
#include "analytics/AnalyticRecords.h"
#include "analytics/AnrManager.h"
#include "analytics/IFriendsCounts.h"
#include "backend/TimeUtility.h"
#include "core/Logger.h"
#include "engine/runtime/Format.h"
#include "player/Player.h"

namespace AnalyticUserProperties {

namespace {

// Applies to texts alone: a 64-bit number needs at most 20 characters, sign included, so
// FirebaseText leaves numbers uncut.
constexpr std::size_t FIREBASE_VALUE_LENGTH = 36;

// A value without a registered name falls back to its number, so an unnamed 7 becomes "7" and the
// result is present in both cases.
std::optional<std::string> EnumText(auto value) {
    if (auto name = JsonIO::EnumName(value)) return std::string(*name);
    return std::to_string(static_cast<std::int32_t>(value));
}

// Sends one balance per call, so a change of coins doesn't resend the others. Fields that aren't
// balances fall through to the default and set nothing.
void Balance(Sink& sink, Player& player, PlayerField field) {
    switch (field) {
        case PlayerField::Coins:
            sink.SetProperty("coins", player.Coins());
            break;
        case PlayerField::BingoChips:
            sink.SetProperty("bingo_chips", player.Bingo());
            break;
        case PlayerField::Keys:
            sink.SetProperty("keys", player.Keys());
            break;
        case PlayerField::ExtraTimes:
            sink.SetProperty("extra_times", player.ExtraTimes());
            break;
        case PlayerField::Powerups:
            sink.SetProperty("power_ups", player.PowerupsCount());
            break;
        default:
            break;
    }
}

void Statistics(Sink& sink, Player& player) {
    PlayerStatistic& statistic = player.Statistic();
    sink.SetProperty("first_launch", statistic.LaunchDay());
    sink.SetProperty("first_launch_unix", TimeUtility::ToUnixTime(statistic.GetLaunchDayTime()));
    sink.SetProperty("day", statistic.GetCurrentDay());
    // Derived from the same count as the next property: 0 purchases give false, 1 or more give
    // true.
    sink.SetProperty("purchaser", statistic.PurchaseCount() > 0);
    sink.SetProperty("purchase_count", statistic.PurchaseCount());
    sink.SetProperty("rounds", statistic.RoundsPlayed);
    sink.SetProperty("last_purchase_time", statistic.LastPurchaseTime());
}

void PersonalDataGroup(Sink& sink, Player& player) {
    ::PersonalData& data = player.PersonalData();
    sink.SetProperty("tag_config_description", data.TagConfigDescription());
    sink.SetProperty("tcd_android", data.AndroidTagConfigDescription());
    sink.SetProperty("tcd_ios", data.IOSTagConfigDescription());
    sink.SetProperty("tag_config_url", data.TagConfigUrl());
    sink.SetProperty("tag_config_version", data.TagConfigVersion());
}

void Vip(Service service, Sink& sink, Player& player) {
    // Returning here leaves the whole group unset; nothing is remembered, so it takes a later
    // SetAll or a Purchases change to send it.
    if (!sink.ServiceInitialized()) return;
    PurchasesStatistic& purchases = player.Purchases();
    // Firebase gets the membership under two names, which FirebaseText writes differently: "1"/"0"
    // for this one and "True"/"False" for "in_vip_club".
    if (service == Service::Firebase) sink.SetProperty("VIPsubscriber", player.InVIPClub());
    sink.SetProperty("in_vip_club", player.InVIPClub());
    sink.SetProperty("was_in_vip_club", purchases.WasInVIPClub);
    // Null when there is no current subscription; the state and platform below then come from the
    // values kept in the purchase statistics.
    const PlayerEntities::Subscription* current = purchases.GetCurrentSubscription();
    sink.SetProperty("subscription_state",
                     EnumText(current ? current->State : purchases.CurrentSubscriptionState()));
    std::optional<std::string> platform;
    if (current)
        platform = EnumText(current->Platform);
    else if (auto stored = purchases.CurrentSubscriptionPlatform())
        platform = EnumText(*stored);
    // Sent even when neither source knows the platform, as an absent text, so the sink still hears
    // about the property.
    sink.SetProperty("subscription_platform", platform);
    // Both the subscription and its purchase may be null; either case sends an empty text.
    sink.SetProperty("subscription_id", std::optional<std::string>(current && current->Purchase
                                                                       ? current->Purchase->StoreSpecificId
                                                                       : std::string()));
}

void ExperienceGroup(Sink& sink, Player& player) {
    ::Experience& experience = player.Experience();
    // The level goes out twice, first through the sink's own hook and then as an ordinary
    // property, because the hook does nothing unless a sink overrides it.
    sink.SetCurrentLevel(experience.Level());
    sink.SetProperty("level_vip", experience.LevelVIP());
    sink.SetProperty("level", experience.Level());
}

void Friends(Sink& sink, const Sources& sources) {
    // Counts from a list not yet refreshed are held back rather than sent as if they were current.
    if (!sources.friendsList || !sources.friendsList->WasUpdatedFromServer()) return;
    std::int32_t all = sources.friendsList->GetAllFriendsCount();
    sink.SetProperty("friends", all);
    // Friends who didn't come from Facebook: 12 in all with 5 from Facebook give 7.
    sink.SetProperty("added_friends", all - sources.friendsList->GetFacebookFriendsCount());
}

void AdBlocked(Sink& sink, const Sources& sources) {
    // CanShowAd is more than a read: it can end a pause whose time is up and raise
    // AdStatusChanged. A Follower listening to that event then comes back here before the outer
    // call finishes. The flag has already changed by then, so the nesting stops after one level
    // and both calls send the same value.
    if (sources.anrManager) sink.SetProperty("ad_blocked", !sources.anrManager->CanShowAd());
}

void RandomNumber(Sink& sink) {
    // Seeded once, on the first call, and shared by later draws; both bounds are included, so the
    // result runs from 0 to 99.
    static std::mt19937 generator{std::random_device{}()};
    sink.SetProperty("random_number", std::uniform_int_distribution<std::int32_t>(0, 99)(generator));
}

void GameMode(Sink& sink, ApplicationMode mode) {
    try {
        sink.SetProperty("game_mode", std::optional<std::string>(AnalyticItem::GetGameModeValue(mode)));
    } catch (const std::out_of_range&) {
        // A mode without a name sets nothing.
    }
}

// Picks the text alternative of Value explicitly, so a string or literal doesn't depend on the
// variant's own choice among its alternatives. An empty string stays a present, empty text.
std::optional<std::string> Text(std::string text) { return std::optional<std::string>(std::move(text)); }

}  // namespace

void SetAll(Service service, Sink& sink, const Sources& sources) {
    sink.SetProperty("playfab_id", Text(sources.userId));
    // Firebase gets the mode as a sign-up method; the other two services get it as "game_mode".
    if (service == Service::Firebase)
        sink.SetProperty("sign_up_method", Text(sources.mode == ApplicationMode::Full ? "Playfab" : "LightMode"));
    else
        GameMode(sink, sources.mode);
    Player* player = sources.player;
    // Without a player the groups below are skipped, but the mode, friends and ad properties still
    // go.
    if (player) {
        Balance(sink, *player, PlayerField::Coins);
        Balance(sink, *player, PlayerField::BingoChips);
        // The full set carries these two for Bugsnag alone, whereas OnPlayerChanged sends them to
        // whichever service it is called for.
        if (service == Service::Bugsnag) {
            Balance(sink, *player, PlayerField::Keys);
            Balance(sink, *player, PlayerField::ExtraTimes);
        }
        Balance(sink, *player, PlayerField::Powerups);
        Statistics(sink, *player);
        PersonalDataGroup(sink, *player);
        Vip(service, sink, *player);
        ExperienceGroup(sink, *player);
    }
    if (service == Service::DevToDev) AdBlocked(sink, sources);
    Friends(sink, sources);
    if (service == Service::DevToDev) RandomNumber(sink);
}

void OnPlayerChanged(Service service, Sink& sink, const Sources& sources, const std::vector<PlayerField>& fields) {
    // Drawn before the null check, so a notice that finds no player still renews the number.
    if (service == Service::DevToDev) RandomNumber(sink);
    Player* player = sources.player;
    if (!player) return;
    // A field listed twice sends its group twice; fields without a group are ignored.
    for (PlayerField field : fields) {
        switch (field) {
            case PlayerField::BingoChips:
            case PlayerField::Coins:
            case PlayerField::Keys:
            case PlayerField::ExtraTimes:
            case PlayerField::Powerups:
                Balance(sink, *player, field);
                break;
            case PlayerField::Experience:
                ExperienceGroup(sink, *player);
                break;
            case PlayerField::Statistic:
                Statistics(sink, *player);
                break;
            case PlayerField::PersonalData:
                PersonalDataGroup(sink, *player);
                break;
            case PlayerField::Purchases:
                Vip(service, sink, *player);
                break;
            default:
                break;
        }
    }
}

void OnFriendsChanged(Sink& sink, const Sources& sources) { Friends(sink, sources); }

void OnAdStatusChanged(Sink& sink, const Sources& sources) { AdBlocked(sink, sources); }

void Follower::Listen(Service service, Sink& sink, std::function<Sources()> sources, std::function<bool()> ready) {
    // Drops earlier subscriptions first, so calling Listen again replaces the handlers instead of
    // doubling them.
    Stop();
    // This snapshot just decides what to subscribe to. A source that is null now gets no handler
    // until Listen is called again.
    Sources now = sources();
    // The handler holds the sink by reference, so the sink must outlive the subscription. The two
    // functions are copied and called at each notice, which lets a later user id or player take
    // effect without subscribing again.
    if (now.player)
        player = now.player->EntitiesChanged.Add(
            [service, &sink, sources, ready](const std::vector<PlayerField>& fields, bool) {
                if (ready()) OnPlayerChanged(service, sink, sources(), fields);
            });
    if (now.friendsList)
        friends = now.friendsList->CountsChanged().Add([&sink, sources, ready] {
            if (ready()) OnFriendsChanged(sink, sources());
        });
    if (service == Service::DevToDev && now.anrManager)
        adStatus = now.anrManager->AdStatusChanged.Add([&sink, sources, ready] {
            if (ready()) OnAdStatusChanged(sink, sources());
        });
}

void Follower::Stop() {
    player.Reset();
    friends.Reset();
    adStatus.Reset();
}

void LogFailure(const std::string& service, const std::string& name, std::exception_ptr error) {
    std::string text;
    try {
        // Rethrowing is how the text is got out of the pointer. A null pointer must not be
        // rethrown, so it leaves the text empty.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = "unknown failure";
    }
    Logger::LogError(engine::Format("FAILURE: {0} user property {1} {2}", service, name, text),
                     LoggerGroups::ANALYTIC);
}

std::string FirebaseText(const std::string& name, const Value& value) {
    // An absent text and a present but empty one both come out as an empty string.
    if (const auto* text = std::get_if<std::optional<std::string>>(&value))
        return *text ? AnalyticRecords::Cut(**text, FIREBASE_VALUE_LENGTH) : std::string();
    if (const auto* flag = std::get_if<bool>(&value)) {
        if (name == "purchaser" || name == "VIPsubscriber") return *flag ? "1" : "0";
        return *flag ? "True" : "False";
    }
    if (const auto* wide = std::get_if<std::int64_t>(&value)) return std::to_string(*wide);
    return std::to_string(std::get<std::int32_t>(value));
}

}  // namespace AnalyticUserProperties
