/*
 * Credits configured rewards to the player and supplies the coin balance, a screen position for
 * the offers timer and a text report for support. A reward passes through two stages: it is first
 * read whole into a Grant, and only then handed kind by kind to Player, its purchases and
 * VIPManager. The report joins values from the replaceable functions in Sources with the player's
 * state and the configured rooms, and ends early when one of these is absent.
 */
#include "monetization/GameLogicAdapter.h"

#include <limits>
#include <sstream>
#include <utility>
#include <vector>

#include "analytics/Analytic.h"
#include "backend/PlayFabManager.h"
#include "backend/TimeManager.h"
#include "core/GameContext.h"
#include "core/Logger.h"
#include "core/config/GameFlow.h"
#include "core/config/RewardUtility.h"
#include "engine/World.h"
#include "engine/runtime/Format.h"
#include "monetization/VIPManager.h"
#include "player/Player.h"

namespace {

// Clamps instead of wrapping: 1000 times 3,000,000 is 3,000,000,000, which comes out as
// 2,147,483,647 and not as a negative amount.
std::int32_t Saturate(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Everything a reward grants, read and checked before anything is credited.
struct Grant {
    // Zero means nothing of that kind is granted; the optional members below keep "not in the
    // reward" apart from a value that was read.
    std::int32_t coins = 0, bingos = 0, keys = 0, times = 0, autoDaubs = 0, daubHints = 0;
    std::optional<std::vector<Powerups>> powerups;
    std::optional<std::string> frame;
    std::optional<VIPReward> vip;
};

bool ReadGrant(const RewardDictionary& rewards, Grant& grant, std::string& error) {
    using R = RewardUtility;
    // The chain stops at the first field that cannot be read, so after a false result the grant
    // may be half filled and must be discarded.
    return R::TryReadInt(rewards, R::COINS, grant.coins, error) &&
           R::TryReadInt(rewards, R::BINGOS, grant.bingos, error) &&
           R::TryReadInt(rewards, R::KEYS, grant.keys, error) &&
           R::TryReadInt(rewards, R::TIMES, grant.times, error) &&
           R::TryReadInt(rewards, R::AUTO_DAUBS, grant.autoDaubs, error) &&
           R::TryReadInt(rewards, R::DAUB_HINTS, grant.daubHints, error) &&
           R::TryReadPowerups(rewards, grant.powerups, error) && R::TryReadFrame(rewards, grant.frame, error) &&
           R::TryReadVIP(rewards, grant.vip, error);
}

// The end of the VIP time a reward grants; none when it would not lie in the future.
std::optional<engine::DateTime> VipExpiry(const VIPReward& vip) {
    // The clock is read once, so the duration is added to the same instant the result is compared
    // with.
    engine::DateTime now = TimeManager::UtcTime();
    try {
        // A positive Duration wins over ExpirationTime: 3600 read at 12:00 gives 13:00, while 0
        // falls back to the absolute time, which yields nothing if it has already passed.
        engine::DateTime expiry =
            vip.Duration > 0 ? now.AddSeconds(static_cast<double>(vip.Duration)) : TimeManager::FromUnixTime(vip.ExpirationTime);
        if (expiry > now) return expiry;
    } catch (const std::exception& e) {
        // A date outside the representable range throws; catching it here costs only the VIP part,
        // so the rest of the reward stands.
        Logger::LogError(std::string("FAILURE: VIP reward out of range: ") + e.what(), RewardUtility::LOG_GROUP);
    }
    return std::nullopt;
}

// Calling an empty std::function throws std::bad_function_call, so a source nobody has set yields
// an empty string instead.
std::string Call(const std::function<std::string()>& source) {
    return source ? source() : std::string();
}

// Writes the names of the rooms open at the given level: at level 5 a room of level 5 is listed
// and one of level 6 is not. Null entries are skipped.
void AppendRooms(std::ostringstream& out, const GameList& rooms, std::int32_t level) {
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        const auto& room = rooms[i];
        if (!room || room->Level() > level) continue;
        out << room->Name;
        if (i + 1 < rooms.size()) out << ", ";
    }
}

}  // namespace

// False means nothing was credited: the reward was null or unreadable, or there is no player. True
// means it was read and applied, not that an amount was added; a reward holding only negative
// coins also returns true.
bool GameLogicAdapter::AddReward(const RewardDictionary& rewards, const std::string& transactionContext, bool shop,
                                 bool realMoney, std::int32_t multiplier) {
    if (rewards.is_null()) return false;
    Grant grant;
    std::string error;
    // Reading must be finished before the first credit below; otherwise a bad field late in the
    // reward would leave the player with part of it, and a retry would grant that part again.
    if (!ReadGrant(rewards, grant, error)) {
        Logger::LogError(engine::Format("FAILURE: AddReward {0}: {1}; nothing was granted", transactionContext, error),
                         RewardUtility::LOG_GROUP);
        Analytic::SendError("reward_error_add_reward", std::make_exception_ptr(std::runtime_error(error)));
        return false;
    }
    Player* player = Player::Instance();
    if (!player) {
        Logger::LogError("FAILURE: AddReward " + transactionContext + ": no player", RewardUtility::LOG_GROUP);
        return false;
    }
    // Widened to 64 bits before multiplying, because the product of two 32-bit values always fits
    // there and can be clamped afterwards.
    const std::int64_t m = multiplier;
    // A reward only adds: a negative amount (a configuration error) gives nothing of its kind.
    for (auto [kind, amount] : {std::pair{RewardUtility::COINS, grant.coins}, std::pair{RewardUtility::BINGOS, grant.bingos},
                                std::pair{RewardUtility::KEYS, grant.keys}, std::pair{RewardUtility::TIMES, grant.times},
                                std::pair{RewardUtility::AUTO_DAUBS, grant.autoDaubs},
                                std::pair{RewardUtility::DAUB_HINTS, grant.daubHints}})
        if (amount < 0)
            Logger::LogError(engine::Format("FAILURE: AddReward {0}: the negative {1} {2} is not granted", transactionContext,
                                            std::string(kind), amount),
                             RewardUtility::LOG_GROUP);

    // Testing the product also drops a zero multiplier: 3 times 500 credits 1500, 0 times 500
    // makes no call. The shop flag picks the bought or the added variant of the player's method.
    if (std::int64_t n = m * grant.coins; n > 0) {
        if (shop)
            player->CoinsBought(Saturate(n), realMoney);
        else
            player->AddCoins(n, transactionContext, realMoney);
    }
    if (std::int64_t n = m * grant.bingos; n > 0) {
        if (shop)
            player->BingoBought(Saturate(n), realMoney);
        else
            player->AddBingos(n, transactionContext, realMoney);
    }
    // Power-ups come as a list of type and count, so each entry is checked on its own; a negative
    // one is logged and skipped while the others are still granted.
    if (grant.powerups) {
        for (const Powerups& entry : *grant.powerups) {
            if (entry.Count < 0) {
                Logger::LogError(engine::Format("FAILURE: AddReward {0}: the negative power-up count {1} is not granted",
                                                transactionContext, entry.Count),
                                 RewardUtility::LOG_GROUP);
                continue;
            }
            std::int32_t count = Saturate(m * entry.Count);
            if (shop)
                player->PowerUpBought(count, entry.Type, realMoney);
            else
                player->AddPowerups(count, entry.Type, transactionContext, realMoney);
        }
    }
    if (grant.times > 0) player->AddExtraTimes(grant.times, transactionContext, realMoney);
    if (grant.keys > 0) player->AddKeys(grant.keys, transactionContext, realMoney);
    if (grant.frame) player->Purchases().AddFrame(*grant.frame, transactionContext, shop, realMoney);
    if (std::int64_t n = m * grant.autoDaubs; n > 0)
        player->Purchases().AddAutoDaubs(Saturate(n), TimeManager::UnixTime(), transactionContext, shop, realMoney);
    if (std::int64_t n = m * grant.daubHints; n > 0)
        player->Purchases().AddDaubHints(Saturate(n), TimeManager::UnixTime(), transactionContext, shop, realMoney);
    // Without a VIPManager, in a game without VIP or with an end that is not in the future, this
    // part is passed over and the result is still true.
    if (grant.vip) {
        VIPManager* vip = VIPManager::Instance();
        if (vip && VIPManager::IsGameSupportVIP()) {
            if (auto expiry = VipExpiry(*grant.vip)) vip->AddManualSubscription(*expiry);
        }
    }
    return true;
}

// Without a player the balance reads as 0, the same as for a player with no coins.
std::int64_t GameLogicAdapter::GameBalance() {
    Player* player = Player::Instance();
    return player ? player->Coins() : 0;
}

engine::Vector3 GameLogicAdapter::GetOffersTimerPosition() {
    // The two names differ only in case and are tried in order. Without a world, or with neither
    // button in it, the fixed position below is used.
    if (engine::World* world = engine::World::CurrentOrNull())
        for (const char* name : {"1.Button (Menu)", "1.Button (menu)"})
            if (engine::GameObject* button = world->FindObject(name)) return button->position();
    return {-1.174479f, 0.8294271f, 0};
}

GameLogicAdapter::SupportSources& GameLogicAdapter::Sources() {
    // Created on the first call and shared from then on; the reference lets callers fill in the
    // functions, which must happen before a report that should show their values.
    static SupportSources sources;
    return sources;
}

std::string GameLogicAdapter::GetSmallUserStatistic() {
    const SupportSources& sources = Sources();
    std::string playFabId = Call(sources.playFabId);
    // PlayFabManager is asked only when the source gave nothing; the id is settled here because
    // both the id line and the user URL below need it.
    if (playFabId.empty())
        if (PlayFabManager* playFab = PlayFabManager::Instance()) playFabId = playFab->PlayFabId();
    std::ostringstream out;
    out << "Application: " << Call(sources.applicationModes) << "\n";
    out << "UserInfo: \n";
    out << "CloudMessagingDeviceId: " << Call(sources.cloudMessagingDeviceId) << "\n";
    out << "DeviceUniqueIdentifier: " << Call(sources.deviceId) << "\n";
    out << "PlayFabId: " << playFabId << "\n";
    out << "PlayFabUserURL: " << sources.consoleBaseUrl << "/en-us/r/t/" << Call(sources.titleId) << "/players/"
        << playFabId << "/data\n";

    Player* player = Player::Instance();
    if (!player) {
        out << "player == null";
        return out.str();
    }
    if (player->IsInitialized()) {
        // A failure while formatting the date is written into the report, so the level, balance
        // and room lines still follow. Format finishes before anything is written, so no half line
        // is left behind.
        try {
            out << engine::Format("Player created: {0:dd.MM.yyyy}({1} days ago)",
                                  player->Statistic().GetLaunchDayTime(), player->Statistic().GetDays());
        } catch (const std::exception& e) {
            out << "\nFailed to write creation time " << e.what() << " \n";
        }
    }
    out << ", Level: " << player->Experience().Level() << ", LevelVIP: " << player->Experience().LevelVIP()
        << ", Coins: " << player->Coins() << ", Bingo Chips: " << player->Bingo() << ", Boosters: ";
    // The separator goes before every entry but the first, which avoids a trailing comma without
    // knowing the number of entries.
    bool first = true;
    for (const auto& [type, count] : player->Powerups()) {
        if (!first) out << ", ";
        first = false;
        auto name = JsonIO::EnumName(type);
        // A type without a known name is written as its number, so the entry can still be
        // identified.
        out << (name ? std::string(*name) : std::to_string(static_cast<std::int32_t>(type))) << " - " << count;
    }
    const auto& gameFlow = GameContext::GameFlow();
    // A missing GameFlow ends the report with the same text as a missing BingoConfig; what was
    // written up to here is still returned.
    if (!GameContext::BingoConfig() || !gameFlow) {
        out << "BingoConfig == null";
        return out.str();
    }
    out << ",\n Portals: ";
    // Ordinary rooms are measured against the player's level and VIP rooms against the separate
    // VIP level.
    AppendRooms(out, gameFlow->AllGames(), player->Experience().Level());
    out << ",\n Portals VIP: ";
    AppendRooms(out, gameFlow->AllGamesVIP(), player->Experience().LevelVIP());
    return out.str();
}
