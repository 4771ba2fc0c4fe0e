/*
 * Encodes balances into a store link for another app and, on the receiving side, decodes this
 * installation's own referrer. Sending goes from ConvertToString through GenerateUrl; receiving
 * goes from ReadReferrerParamsAsync through ProcessReferrer, ParseUrl and FromString to the
 * ReferrerRead event. A persisted flag marks the referrer as processed, so later runs report none
 * without decoding it again. Text that cannot be decoded ends as none, with a log entry and an
 * analytics error, and does not reach the caller as an exception.
 */
#include "social/InstallReferrerHandler.h"

#include <charconv>
#include <exception>
#include <limits>
#include <stdexcept>
#include <vector>

#include "analytics/Analytic.h"
#include "core/FormatUtility.h"
#include "core/Logger.h"
#include "core/ZizoBridge.h"
#include "engine/runtime/TextLimits.h"
#include "social/GrantBounds.h"

namespace {

// Decimal digits only: no sign, no blanks, nothing after the number; and no more than the game grants
// from outside (GrantBounds).
template <class T>
T ParseCount(const std::string& part, const char* name, std::int64_t maximum) {
    T value = 0;
    const char* end = part.data() + part.size();
    auto [ptr, error] = std::from_chars(part.data(), end, value);
    // from_chars accepts a leading '-' and stops without an error at the first foreign character,
    // so "-0" is caught by the sign test and "12a" by ptr != end. A number too large for T comes
    // back in error.
    if (part.empty() || part[0] == '-' || error != std::errc() || ptr != end)
        throw std::invalid_argument(std::string(name) + " is not a count: \"" + engine::Excerpt(part, 24) + "\"");
    // Throws std::out_of_range, which FromString catches together with the invalid_argument above.
    GrantBounds::Checked(name, value, 0, maximum);
    return value;
}

bool IsAppIdText(const std::string& appId) {
    if (appId.empty() || appId.size() > 128) return false;
    for (char c : appId)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

}  // namespace

// The order here must match the indexes in FromString, since the text carries no field names.
// Every number is followed by ';', so without an app id the text ends in ';' and FromString reads
// eleven values. The numbers are widened to one type because the braced list needs it.
std::string InstallReferrerParams::ConvertToString() const {
    std::string text;
    for (std::int64_t number : {std::int64_t{Level}, BingoChips, Coins, std::int64_t{InstantBingoPowerups},
                                std::int64_t{MoneyCellPowerups}, std::int64_t{DoubleXpPowerups},
                                std::int64_t{WildCellPowerups}, std::int64_t{DoubleWildCellPowerups},
                                std::int64_t{ChestCellPowerups}, std::int64_t{DoubleMoneyPowerups}, CoinsReward})
        text += std::to_string(number) + ";";
    return text + AppId;
}

std::optional<InstallReferrerParams> InstallReferrerParams::FromString(const std::string& value) {
    try {
        std::vector<std::string> parts;
        std::size_t start = 0;
        // Empty pieces are dropped, so "1;;3" yields two values and a trailing ';' adds none. The
        // last piece sets start to size + 1, which ends the loop.
        while (start <= value.size()) {
            std::size_t end = value.find(';', start);
            if (end == std::string::npos) end = value.size();
            if (end > start) parts.push_back(value.substr(start, end - start));
            start = end + 1;
        }
        // The count is settled before any indexing, as parts[0] to parts[10] are read
        // unconditionally below. The throw lands in this method's own catch, so a wrong count is
        // logged and reported like a bad number.
        if (parts.size() < 11) throw std::invalid_argument("the text holds " + std::to_string(parts.size()) + " values");
        // Anything beyond the app id is not ours to guess at.
        if (parts.size() > 12) throw std::invalid_argument("the text holds " + std::to_string(parts.size()) + " values");
        InstallReferrerParams params;
        constexpr std::int64_t balance = GrantBounds::MAX_BALANCE, count = GrantBounds::MAX_COUNT;
        params.Level = ParseCount<std::int32_t>(parts[0], "Level", GrantBounds::MAX_LEVEL);
        params.BingoChips = ParseCount<std::int64_t>(parts[1], "BingoChips", balance);
        params.Coins = ParseCount<std::int64_t>(parts[2], "Coins", balance);
        params.InstantBingoPowerups = ParseCount<std::int32_t>(parts[3], "InstantBingoPowerups", count);
        params.MoneyCellPowerups = ParseCount<std::int32_t>(parts[4], "MoneyCellPowerups", count);
        params.DoubleXpPowerups = ParseCount<std::int32_t>(parts[5], "DoubleXpPowerups", count);
        params.WildCellPowerups = ParseCount<std::int32_t>(parts[6], "WildCellPowerups", count);
        params.DoubleWildCellPowerups = ParseCount<std::int32_t>(parts[7], "DoubleWildCellPowerups", count);
        params.ChestCellPowerups = ParseCount<std::int32_t>(parts[8], "ChestCellPowerups", count);
        params.DoubleMoneyPowerups = ParseCount<std::int32_t>(parts[9], "DoubleMoneyPowerups", count);
        params.CoinsReward = ParseCount<std::int64_t>(parts[10], "CoinsReward", balance);
        if (parts.size() == 12) {
            if (!IsAppIdText(parts[11])) throw std::invalid_argument("the app id is not an application id");
            params.AppId = parts[11];
        }
        return params;
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Failed to decode Install referrer error ") + e.what(), "UNGROUPED");
        Analytic::SendError("error_install_referrer_decode", std::current_exception());
        return std::nullopt;
    }
}

// The saved flag is tested first, so an installation already processed is not decoded again even
// when the bridge still holds the text. Listeners must be added to ReferrerRead before this call,
// because three of its four paths can raise the event before it returns.
void InstallReferrerHandler::ReadReferrerParamsAsync() {
    if (WasInstallReferrerChecked()) {
        OnReferrerRead(std::nullopt);
        return;
    }
    if (ZizoBridge::IsReferrerFetched()) {
        ProcessReferrer();
        return;
    }
    // Without the bridge nobody asks the platform: nothing to apply, and the installation stays
    // unchecked for a run that has one.
    if (!ZizoBridge::Instance()) {
        OnReferrerRead(std::nullopt);
        return;
    }
    // The subscription is dropped before processing, so a further report from the bridge does not
    // process the referrer a second time.
    fetched = ZizoBridge::InstallReferrerFetched().Add([this] {
        fetched.Reset();
        ProcessReferrer();
    });
}

std::string InstallReferrerHandler::GenerateUrl(const InstallReferrerParams& referrerParams, const std::string& appId) {
    return "market://details?id=" + appId + "&referrer=" + KEY +
           FormatUtility::ToBase64EscapedString(referrerParams.ConvertToString());
}

std::optional<InstallReferrerParams> InstallReferrerHandler::ParseUrl(const std::string& referrerUrl) {
    std::size_t marker = referrerUrl.find(KEY);
    if (marker == std::string::npos) return std::nullopt;
    std::string text;
    try {
        // 7 is the length of KEY, "bingoId", and must change with it. GenerateUrl puts no
        // separator after the marker, so everything from there to the end of the string is taken
        // as encoded text.
        text = FormatUtility::FromBase64EscapedString(std::string_view(referrerUrl).substr(marker + 7));
    } catch (const std::exception& e) {
        Logger::LogError("Failed to parse ReferrerUrl " + engine::Excerpt(referrerUrl) + " " + e.what(), "UNGROUPED");
        Analytic::SendError("error_install_referrer_parse_url", std::current_exception());
        return std::nullopt;
    }
    return InstallReferrerParams::FromString(text);
}

// Listeners hear the result before the flag is saved: if the run ends while they work, the next
// one reads the referrer again, and InstallReferrerApplier's own flag prevents a second payment.
// The flag is also saved when the result is none, so unreadable text is not retried.
void InstallReferrerHandler::ProcessReferrer() {
    const auto& text = ZizoBridge::ReferrerString();
    std::optional<InstallReferrerParams> result;
    if (text && !text->empty()) result = ParseUrl(*text);
    OnReferrerRead(result);
    SaveCheckedState();
}

void InstallReferrerHandler::SaveCheckedState() {
    PersistenceManager::SetInt(INSTALL_REFERRER_CHECK_KEY, 1);
    PersistenceManager::Save();
}
