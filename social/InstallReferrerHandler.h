#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Persistence.h"
#include "engine/Event.h"

// The balances a sister app hands over through the install referrer, in the order of the text.
struct InstallReferrerParams {
    std::int32_t Level = 0;
    std::int64_t BingoChips = 0;
    std::int64_t Coins = 0;
    std::int32_t InstantBingoPowerups = 0;
    std::int32_t MoneyCellPowerups = 0;
    std::int32_t DoubleXpPowerups = 0;
    std::int32_t WildCellPowerups = 0;
    std::int32_t DoubleWildCellPowerups = 0;
    std::int32_t ChestCellPowerups = 0;
    std::int32_t DoubleMoneyPowerups = 0;
    std::int64_t CoinsReward = 0;
    // The sending app's Android id with '.' written as '_'; empty in older texts.
    std::string AppId;

    // The values separated by ';', numbers in decimal, the app id last.
    std::string ConvertToString() const;
    // None (with a log and an analytics error) unless the text holds eleven or twelve values:
    // numbers that are not negative and within GrantBounds (the level, balances and counts a push
    // message may leave), and an app id of letters, digits, '.', '_' or '-' when there is one.
    static std::optional<InstallReferrerParams> FromString(const std::string& value);
};

// Both ends of the hand-over between the maker's apps: the referrer text and the store link that
// carries it, and the one reading of this installation's referrer through the Android bridge.
class InstallReferrerHandler {
public:
    using ReferrerParams = InstallReferrerParams;
    static constexpr const char* KEY = "bingoId";
    static constexpr const char* INSTALL_REFERRER_CHECK_KEY = "InstallReferrerCheck";

    // Raised once per ReadReferrerParamsAsync: none when there is nothing to apply.
    engine::Event<const std::optional<InstallReferrerParams>&> ReferrerRead;

    InstallReferrerHandler() = default;
    virtual ~InstallReferrerHandler() = default;

    static bool WasInstallReferrerChecked() { return PersistenceManager::GetInt(INSTALL_REFERRER_CHECK_KEY, 0) > 0; }

    // At once when this installation was checked, the bridge has the referrer already or there is
    // no bridge; else when the bridge reports it.
    void ReadReferrerParamsAsync();
    // "market://details?id=" + the target app + "&referrer=bingoId" + the encoded text.
    static std::string GenerateUrl(const InstallReferrerParams& referrerParams, const std::string& appId);
    // None when the text has no marker or does not decode.
    static std::optional<InstallReferrerParams> ParseUrl(const std::string& referrerUrl);
    void ProcessReferrer();
    static void SaveCheckedState();

protected:
    virtual void OnReferrerRead(const std::optional<InstallReferrerParams>& params) { ReferrerRead.Invoke(params); }

private:
    engine::Subscription fetched;
};
