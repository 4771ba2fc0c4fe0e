/*
 * Pays a decoded referrer into the player's profile, at most once per installation as recorded by
 * a persisted flag. Apply sets and saves that flag, records the sending app if its id is
 * acceptable, tops up coins, chips and power-ups, and adds the promised coins on top.
 */
#include "social/InstallReferrerApplier.h"

#include <utility>

#include "analytics/Analytic.h"
#include "core/Logger.h"
#include "engine/runtime/TextLimits.h"
#include "player/Player.h"

// Tighter than the decoder, which takes up to 128 characters: an id of 65 to 128 is refused here,
// yet the balances that came with it are still applied.
bool InstallReferrerApplier::IsValidAppId(const std::string& appId) {
    if (appId.empty() || appId.size() > 64) return false;
    for (char c : appId) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool InstallReferrerApplier::Apply(const InstallReferrerParams& p) {
    if (!player) return false;
    if (PersistenceManager::GetInt(APPLIED_KEY, 0) > 0) {
        Logger::Log("The install referrer was applied on this installation already", LoggerGroups::UNGROUPED);
        return false;
    }
    // Marked first: a failure halfway must not pay the reward twice on the next launch.
    PersistenceManager::SetInt(APPLIED_KEY, 1);
    PersistenceManager::Save();
    if (!p.AppId.empty()) {
        if (IsValidAppId(p.AppId)) {
            Analytic::SendEvent("install_from_" + p.AppId);
            player->PersonalData().SetInstallSource(p.AppId);
        } else {
            Logger::LogError("The install referrer's app id is not a valid name: " + engine::Excerpt(p.AppId),
                             LoggerGroups::UNGROUPED);
        }
    }
    // Top-up comes before reward. With 300 coins held, 1000 handed over and a reward of 50, the
    // player gets 700 and then 50, ending at 1050; in the other order the reward would vanish into
    // the top-up and leave 1000.
    if (p.Coins > player->Coins()) player->AddCoins(p.Coins - player->Coins(), std::string(SOURCE), false);
    if (p.CoinsReward >= 0) player->AddCoins(p.CoinsReward, std::string(SOURCE), false);
    if (p.BingoChips > player->Bingo()) player->AddBingos(p.BingoChips - player->Bingo(), std::string(SOURCE), false);
    const std::pair<PowerUpType, std::int32_t> powerUps[] = {
        {PowerUpType::InstantBingo, p.InstantBingoPowerups}, {PowerUpType::MoneyCell, p.MoneyCellPowerups},
        {PowerUpType::DoubleXp, p.DoubleXpPowerups},         {PowerUpType::WildCell, p.WildCellPowerups},
        {PowerUpType::DoubleWildCell, p.DoubleWildCellPowerups}, {PowerUpType::ChestCell, p.ChestCellPowerups},
        {PowerUpType::DoubleMoney, p.DoubleMoneyPowerups},
    };
    for (const auto& [type, count] : powerUps) {
        // A kind the player has no entry for counts as 0 held.
        auto held = player->Powerups().find(type);
        std::int32_t have = held == player->Powerups().end() ? 0 : held->second;
        if (count > have) player->AddPowerups(count - have, type, std::string(SOURCE), false);
    }
    return true;
}
