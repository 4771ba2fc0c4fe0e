/*
 * Reads the consent values kept in the shared preference store and condenses them into a GDPRData.
 * Read first decides whether the rules apply; only then are the policy version, the additional
 * consent list and the publisher strings looked at. Results are gathered in the reader's fields,
 * with ReadAdditionalConsent setting the vendor flags, before they are copied into the returned
 * record. Values of an unexpected type are logged and read in the stricter way.
 */
#include "core/GDPRApplicationPreferencesReader.h"

#include <sstream>
#include <variant>
#include <vector>

#include "core/Logger.h"
#include "engine/storage/PreferenceStore.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    // getline drops an empty part at the end, so it is added by hand: "1~" gives "1" and an empty
    // part, while an empty text gives no parts.
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

bool IsOne(const std::string& text, std::size_t index) {
    // A string too short to reach the index counts as a refusal there.
    return index < text.size() && text[index] == '1';
}

// The platform writes these as strings; a number under such a key is no consent string at all.
std::string ReadString(const engine::PreferenceStore& store, const char* key) {
    auto value = store.Get(key);
    if (!value) return {};
    if (auto* text = std::get_if<std::string>(&*value)) return *text;
    Logger::LogError(std::string("The consent value ") + key + " is not a text; read as no consent",
                     LoggerGroups::UMP_CONSENT);
    // The text "0" differs from empty on purpose: two empty publisher strings pass as valid,
    // whereas "0" grants nothing at any position. In the additional consent it has no '~' and so
    // names no vendor.
    return std::string(1, '0');
}

}  // namespace

bool GDPRApplicationPreferencesReader::HasValidPublisherConsent(const std::string& consents,
                                                                const std::string& legitimateInterests) {
    // With neither string stored there is no publisher choice to check, and that counts as valid.
    if (consents.empty() && legitimateInterests.empty()) return true;
    for (std::size_t i = 0; i < PUBLISHER_CONSENTS_COUNT; ++i)
        if (!IsOne(consents, i) && !IsOne(legitimateInterests, i)) return false;
    return true;
}

void GDPRApplicationPreferencesReader::ReadAdditionalConsent(const std::string& text) {
    if (text.empty()) return;
    std::vector<std::string> parts = Split(text, '~');
    if (parts.size() < 2) return;
    // Only the part between the first and second '~' is read, as ids separated by dots: "1~7.12"
    // yields 7 and 12. Whole ids are compared, so 12 never matches 123.
    for (const auto& id : Split(parts[1], '.')) {
        if (id == APPLOVIN_ID) applovinConsent = true;
        if (id == LIFTOFF_ID) liftoffConsent = true;
        if (id == UNITY_ADS_ID) engineAdsConsent = true;
        if (id == CHARTBOOST_ID) chartboostConsent = true;
    }
}

GDPRData GDPRApplicationPreferencesReader::Read() {
    const engine::PreferenceStore& store = engine::PreferenceStore::SharedDefault();
    auto applies = store.Get("IABTCF_gdprApplies");
    // The type is checked before GetInt so that a malformed value is not mistaken for an absent
    // one, which reads as 0 and means the rules do not apply.
    if (applies && !std::holds_alternative<std::int32_t>(*applies)) {
        // The rules' applying cannot be told: the safe reading is that they apply.
        Logger::LogError("The consent value IABTCF_gdprApplies is not an integer; read as applying",
                         LoggerGroups::UMP_CONSENT);
        gdprApplies = true;
    } else {
        gdprApplies = store.GetInt("IABTCF_gdprApplies", 0) == 1;
    }
    if (gdprApplies) {
        policyVersion = store.GetInt("IABTCF_PolicyVersion", 0);
        ReadAdditionalConsent(ReadString(store, "IABTCF_AddtlConsent"));
        hasValidPublisherConsent = HasValidPublisherConsent(ReadString(store, "IABTCF_PublisherConsent"),
                                                            ReadString(store, "IABTCF_PublisherLegitimateInterests"));
    } else {
        policyVersion = 1;
        hasValidPublisherConsent = true;
    }
    return GDPRData(gdprApplies, policyVersion, hasValidPublisherConsent, applovinConsent, liftoffConsent,
                    engineAdsConsent, chartboostConsent);
}
