#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Persistence.h"
#include "engine/Event.h"

// The balances a sister app hands over through the install referrer.
struct InstallReferrerParams {
    std::string AppId;
    std::int64_t Coins = 0;
    std::int64_t CoinsReward = 0;
    std::int64_t BingoChips = 0;
    std::int32_t InstantBingoPowerups = 0;
    std::int32_t MoneyCellPowerups = 0;
    std::int32_t DoubleXpPowerups = 0;
    std::int32_t WildCellPowerups = 0;
    std::int32_t DoubleWildCellPowerups = 0;
    std::int32_t ChestCellPowerups = 0;
    std::int32_t DoubleMoneyPowerups = 0;
    std::int32_t Level = 0;
};

// The install referrer's hand-over to the player: whether this installation's referrer was checked
// already (the preference "InstallReferrerCheck" above 0), and the read the lobby asks for. Reading
// and decoding the referrer arrive with the social features; until then the read answers that there
// is nothing to apply, on this platform as when the referrer was checked already.
class InstallReferrerHandler {
public:
    static constexpr const char* INSTALL_REFERRER_CHECK_KEY = "InstallReferrerCheck";
    static bool WasInstallReferrerChecked() { return PersistenceManager::GetInt(INSTALL_REFERRER_CHECK_KEY, 0) > 0; }

    engine::Event<const std::optional<InstallReferrerParams>&> ReferrerRead;
    void ReadReferrerParamsAsync() { ReferrerRead.Invoke(std::nullopt); }
};
