#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The ad consent as the consent platform left it in the IAB TCF keys: whether GDPR applies, the
// policy version, the consent of four ad networks, and whether every publisher purpose has consent
// or legitimate interest (without it the game runs without ads, backend and analytics).
struct GDPRData {
    bool GDPRApplies = false;
    std::int32_t PolicyVersion = 0;
    bool ApplovinConsent = false;
    bool LiftoffConsent = false;
    bool EngineAdsConsent = false;
    bool ChartboostConsent = false;
    bool HasValidPublisherConsent = false;

    GDPRData() = default;
    GDPRData(bool gdprApplies, std::int32_t policyVersion, bool hasValidPublisherConsent, bool applovinConsent,
             bool liftoffConsent, bool engineAdsConsent, bool chartboostConsent);

    // All seven fields.
    bool Equals(const GDPRData& other) const;
    bool operator==(const GDPRData& other) const { return Equals(other); }
    // Of the first six fields.
    std::size_t GetHashCode() const;
    // "v1.0.0" when GDPR does not apply, else "v<PolicyVersion>.0.0" (for the ad networks).
    std::string GetPolicyVersionString() const;
};

template <>
struct std::hash<GDPRData> {
    std::size_t operator()(const GDPRData& data) const noexcept { return data.GetHashCode(); }
};
