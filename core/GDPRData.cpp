/*
 * Gives a consent record value equality, a hash consistent with it and the policy version as text,
 * all computed from its own fields.
 */
#include "core/GDPRData.h"

// The parameters do not follow the field order: publisher consent is third here but the last
// field. Five neighbouring bools convert silently, so a swapped argument still compiles.
GDPRData::GDPRData(bool gdprApplies, std::int32_t policyVersion, bool hasValidPublisherConsent,
                   bool applovinConsent, bool liftoffConsent, bool engineAdsConsent, bool chartboostConsent)
    : GDPRApplies(gdprApplies),
      PolicyVersion(policyVersion),
      ApplovinConsent(applovinConsent),
      LiftoffConsent(liftoffConsent),
      EngineAdsConsent(engineAdsConsent),
      ChartboostConsent(chartboostConsent),
      HasValidPublisherConsent(hasValidPublisherConsent) {}

bool GDPRData::Equals(const GDPRData& other) const {
    return GDPRApplies == other.GDPRApplies && PolicyVersion == other.PolicyVersion &&
           ApplovinConsent == other.ApplovinConsent && LiftoffConsent == other.LiftoffConsent &&
           EngineAdsConsent == other.EngineAdsConsent && ChartboostConsent == other.ChartboostConsent &&
           HasValidPublisherConsent == other.HasValidPublisherConsent;
}

// Records differing only in publisher consent share a hash and are told apart by Equals. A field
// hashed here must also be compared there, or equal records could hash differently.
std::size_t GDPRData::GetHashCode() const {
    std::size_t hash = 17;
    auto combine = [&hash](std::size_t value) { hash = hash * 31 + value; };
    combine(std::hash<bool>{}(GDPRApplies));
    combine(std::hash<std::int32_t>{}(PolicyVersion));
    combine(std::hash<bool>{}(ApplovinConsent));
    combine(std::hash<bool>{}(LiftoffConsent));
    combine(std::hash<bool>{}(EngineAdsConsent));
    combine(std::hash<bool>{}(ChartboostConsent));
    return hash;
}

std::string GDPRData::GetPolicyVersionString() const {
    // The stored version is ignored here; when GDPR applies, version 4 gives "v4.0.0".
    if (!GDPRApplies) return "v1.0.0";
    return "v" + std::to_string(PolicyVersion) + ".0.0";
}
