/*
 * Parses dotted versions and compares the stored one with the running one to detect an update.
 * IsUpdate has to be asked before SaveVersion, which overwrites the stored text and makes both
 * sides equal.
 */
#include "core/UpdateUtilities.h"

#include <limits>
#include <vector>

#include "core/config/Configuration.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "engine/runtime/FormatException.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// One component as an invariant integer: blanks around it and a sign allowed.
int ParseComponent(std::string_view text) {
    std::size_t i = 0, n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    while (n > i && IsBlank(text[n - 1])) --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == n) throw engine::FormatException(engine::kInputStringNotInCorrectFormat);
    std::int64_t value = 0;
    for (; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw engine::FormatException(engine::kInputStringNotInCorrectFormat);
        value = value * 10 + (text[i] - '0');
        // One past the maximum is let through until the sign is applied, so "-2147483648" is
        // reported as negative while "2147483648" fails the size check below. Testing after each
        // digit also keeps the 64-bit sum from overflowing.
        if (value > std::numeric_limits<std::int32_t>::max() + std::int64_t{1})
            throw std::out_of_range("Value was either too large or too small for an Int32.");
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        throw std::out_of_range("Value was either too large or too small for an Int32.");
    // "-0" passes, because its value is zero.
    if (value < 0) throw std::out_of_range("Version's parameters must be greater than or equal to zero.");
    return static_cast<int>(value);
}

}  // namespace

AppVersion AppVersion::Parse(std::string_view text) {
    // The number of components is checked before any of them is read.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        // Empty pieces are kept, so "1..2" counts as three components and fails when the blank one
        // is parsed.
        parts.push_back(
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (parts.size() < 2 || parts.size() > 4)
        throw std::invalid_argument("Version string portion was too short or too long.");
    AppVersion version;
    // Components not given keep their default of -1: "1.2" becomes 1, 2, -1, -1 and so ranks below
    // "1.2.0".
    for (std::size_t i = 0; i < parts.size(); ++i) version.parts_[i] = ParseComponent(parts[i]);
    return version;
}

std::string AppVersion::ToString() const {
    std::string text = std::to_string(parts_[0]) + "." + std::to_string(parts_[1]);
    if (parts_[2] >= 0) text += "." + std::to_string(parts_[2]);
    if (parts_[3] >= 0) text += "." + std::to_string(parts_[3]);
    return text;
}

bool UpdateUtilities::IsUpdate() {
    const std::string& current = Configuration::Instance().applicationVersion;
    // With nothing stored the current version is compared with itself, so a first run is not an
    // update.
    std::string stored = PersistenceManager::GetString(PREVIOUS_VERSION_KEY, current);
    try {
        return AppVersion::Parse(stored) < AppVersion::Parse(current);
    } catch (const std::exception& e) {
        Logger::LogError("Cannot compare the versions " + stored + " and " + current + ": " + e.what(),
                         LoggerGroups::UNGROUPED);
        return false;
    }
}

void UpdateUtilities::SaveVersion() {
    PersistenceManager::SetString(PREVIOUS_VERSION_KEY, Configuration::Instance().applicationVersion);
}
