#pragma once

#include <cstdint>
#include <string>

#include "core/GDPRData.h"

// Reads the IAB TCF keys that the consent platform leaves in the application's default shared
// preferences into a GDPRData. A new reader is used for every read.
class GDPRApplicationPreferencesReader {
public:
    static constexpr int PUBLISHER_CONSENTS_COUNT = 11;
    // The ad networks' ids in the additional-consent string.
    static constexpr const char* APPLOVIN_ID = "1301";
    static constexpr const char* LIFTOFF_ID = "1423";
    static constexpr const char* UNITY_ADS_ID = "3234";
    static constexpr const char* CHARTBOOST_ID = "2898";

    // Values that cannot be read count as no consent: a "IABTCF_gdprApplies" that is not an integer
    // is logged and read as applying, and consent strings are read character by character.
    GDPRData Read();

    // Whether every publisher purpose has consent or legitimate interest in the two strings ("1" at
    // its index in either); two empty strings count as valid.
    static bool HasValidPublisherConsent(const std::string& consents, const std::string& legitimateInterests);

private:
    void ReadAdditionalConsent(const std::string& text);

    bool gdprApplies = false;
    std::int32_t policyVersion = 0;
    bool applovinConsent = false;
    bool liftoffConsent = false;
    bool engineAdsConsent = false;
    bool chartboostConsent = false;
    bool hasValidPublisherConsent = false;
};
